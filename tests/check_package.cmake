# Builds the release package into a scratch folder and checks that it holds
# exactly the exe that was built, the README and the licence.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -P check_package.cmake
set(scratch ${BUILD_DIR}/package-check)
file(REMOVE_RECURSE ${scratch})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP -B ${scratch}
    WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${result}")
endif()

set(zip ${scratch}/remover-${VERSION}-win32.zip)
if(NOT EXISTS ${zip})
    message(FATAL_ERROR "no ${zip}")
endif()
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${scratch}/contents)
file(GLOB_RECURSE contents RELATIVE ${scratch}/contents ${scratch}/contents/*)
list(SORT contents)
set(expected remover-${VERSION}-win32/LICENSE remover-${VERSION}-win32/README.md
    remover-${VERSION}-win32/remover.exe)
if(NOT contents STREQUAL expected)
    message(FATAL_ERROR "package holds: ${contents}")
endif()

set(packaged ${scratch}/contents/remover-${VERSION}-win32)
foreach(pair "remover.exe;${BUILD_DIR}/remover.exe" "README.md;${SOURCE_DIR}/README.md"
             "LICENSE;${SOURCE_DIR}/LICENSE")
    list(GET pair 0 name)
    list(GET pair 1 original)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${packaged}/${name} ${original}
        RESULT_VARIABLE different)
    if(different)
        message(FATAL_ERROR "packaged ${name} differs from ${original}")
    endif()
endforeach()
message(STATUS "${zip}: ${contents}")
