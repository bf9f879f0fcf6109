# What the release checks share: run a command, package this build, unpack
# a zip, build the release again, compare files. Need SOURCE_DIR and
# BUILD_DIR.

# The NSIS plug-ins that the release holds beside remover.exe, by their
# paths in the zip.
set(RELEASE_PLUGINS Plugins/x86-ansi/RemoverPlugin.dll Plugins/x86-unicode/RemoverPlugin.dll
    Plugins/amd64-unicode/RemoverPlugin.dll)

# run(WHAT COMMAND...): runs the command, or stops the script and says what
# failed; its output is left in OUTPUT.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${output}")
    endif()
    set(OUTPUT "${output}" PARENT_SCOPE)
endfunction()

# package_this_build(FOLDER [VAR=VALUE...]): cpack of BUILD_DIR, into FOLDER,
# made afresh, with those variables in its environment.
function(package_this_build folder)
    file(REMOVE_RECURSE ${folder})
    run("cpack" ${CMAKE_COMMAND} -E env ${ARGN} ${CMAKE_COMMAND} -E chdir ${BUILD_DIR} ${CMAKE_CPACK_COMMAND}
        -G ZIP -B ${folder})
    set(OUTPUT "${OUTPUT}" PARENT_SCOPE)
endfunction()

# unpack_zip(ZIP FOLDER): FOLDER holds what ZIP holds, and nothing else.
function(unpack_zip zip folder)
    file(REMOVE_RECURSE ${folder})
    file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${folder})
endfunction()

# build_release(FOLDER [SOURCE dir] [AS_USER user] [ENVIRONMENT VAR=VALUE...]
#               [OPTIONS -DNAME=VALUE...] [KEEP_GOING]): configures and builds
# the release package of the sources (SOURCE_DIR by default) in FOLDER with
# the release preset, as a builder would, without the tests, as AS_USER when
# given. If either step fails it stops the script, or with KEEP_GOING sets
# RELEASE_ERROR to what it said. OUTPUT is what the build said.
function(build_release folder)
    cmake_parse_arguments(PARSE_ARGV 1 RELEASE "KEEP_GOING" "SOURCE;AS_USER" "ENVIRONMENT;OPTIONS")
    set(RELEASE_ERROR "" PARENT_SCOPE)
    if(NOT RELEASE_SOURCE)
        set(RELEASE_SOURCE ${SOURCE_DIR})
    endif()
    set(run ${CMAKE_COMMAND} -E env ${RELEASE_ENVIRONMENT})
    if(RELEASE_AS_USER)
        set(run runuser -u ${RELEASE_AS_USER} -- ${CMAKE_COMMAND} -E env HOME=${folder} ${RELEASE_ENVIRONMENT})
    endif()
    execute_process(
        COMMAND ${run} ${CMAKE_COMMAND} -S ${RELEASE_SOURCE} --preset release -B ${folder} ${RELEASE_OPTIONS}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        execute_process(COMMAND ${run} ${CMAKE_COMMAND} --build ${folder} --target package
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    endif()
    set(OUTPUT "${output}" PARENT_SCOPE)
    if(NOT result EQUAL 0 AND RELEASE_KEEP_GOING)
        set(RELEASE_ERROR "the release build in ${folder} failed (${result}):\n${output}" PARENT_SCOPE)
    elseif(NOT result EQUAL 0)
        message(FATAL_ERROR "the release build in ${folder} failed (${result}):\n${output}")
    endif()
endfunction()

# same_files(WHAT PAIRS...): each pair "first;second" holds the same bytes,
# or the script stops and names the files that differ.
function(same_files what)
    set(different "")
    foreach(pair IN LISTS ARGN)
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 first)
        list(GET pair 1 second)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second}
            RESULT_VARIABLE differs)
        if(differs)
            list(APPEND different ${second})
        endif()
    endforeach()
    if(different)
        message(FATAL_ERROR "${what}: these differ: ${different}")
    endif()
endfunction()
