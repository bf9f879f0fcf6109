# build_release(FOLDER [ENVIRONMENT VAR=VALUE...] [OPTIONS -DNAME=VALUE...]):
# configures and builds the release package of these sources in FOLDER, as
# a builder would, without the tests; stops the script if either step fails.
# Needs SOURCE_DIR.
function(build_release folder)
    cmake_parse_arguments(PARSE_ARGV 1 RELEASE "" "" "ENVIRONMENT;OPTIONS")
    set(with_environment ${CMAKE_COMMAND} -E env ${RELEASE_ENVIRONMENT})
    execute_process(
        COMMAND ${with_environment} ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${folder} -G "Unix Makefiles"
                -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/i686-w64-mingw32.cmake
                -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF ${RELEASE_OPTIONS}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        execute_process(COMMAND ${with_environment} ${CMAKE_COMMAND} --build ${folder} --target package
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    endif()
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the release build in ${folder} failed (${result}):\n${output}")
    endif()
endfunction()
