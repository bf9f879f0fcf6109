# Builds the release package a second time, from the same sources, in
# another build folder (on tmpfs where /dev/shm is one) and in another time
# zone, and checks that the exe, the zip and SHA256SUMS come out byte for
# byte the same as this build's.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -P check_reproducible.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_build.cmake)
set(scratch ${BUILD_DIR}/reproducible)
file(REMOVE_RECURSE ${scratch})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP -B ${scratch}/first
    WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${result}")
endif()

string(RANDOM LENGTH 8 suffix)
set(second /dev/shm/remover-reproducible-${suffix})
execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory ${second} RESULT_VARIABLE no_tmpfs
    ERROR_QUIET)
if(no_tmpfs)
    set(second ${scratch}/second-build)
endif()
build_release(${second} ENVIRONMENT TZ=Asia/Tokyo)

set(zip remover-${VERSION}-win32.zip)
set(different "")
foreach(pair "${BUILD_DIR}/remover.exe;${second}/remover.exe"
             "${scratch}/first/${zip};${second}/package/${zip}"
             "${scratch}/first/SHA256SUMS;${second}/package/SHA256SUMS")
    list(GET pair 0 first)
    list(GET pair 1 other)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${other}
        RESULT_VARIABLE differs)
    if(differs)
        list(APPEND different ${other})
    endif()
endforeach()
file(REMOVE_RECURSE ${second})
if(different)
    message(FATAL_ERROR "built again in ${second}, these differ from this build's: ${different}")
endif()
message(STATUS "built again in ${second} under TZ=Asia/Tokyo: remover.exe, ${zip} and SHA256SUMS are the same")
