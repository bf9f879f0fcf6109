# remover.cmake as a CPack project meets it at configure time: a
# CPACK_PROJECT_CONFIG_FILE set after the include, which would drop the
# hand-over, stops the configure with a message that says what to do; one
# set before it is run first, by remover.cmake's own.
#   cmake -DMODULE=.../remover.cmake -DSCRATCH=... -P check_remover_cmake.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/expect_run.cmake)

file(REMOVE_RECURSE ${SCRATCH})

# configure(NAME BODY SHOULD_CONFIGURE [TEXT]): a project of BODY around
# the include; it must configure, or fail with TEXT in cmake's output.
function(configure name body should_configure)
    file(WRITE ${SCRATCH}/${name}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(${name} NONE)
${body}
")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SCRATCH}/${name} -B ${SCRATCH}/${name}/build
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    expect_run(${name} cmake "${result}" "${output}" ${should_configure} ${ARGN})
endfunction()

configure(config_after "include(${MODULE})
set(CPACK_PROJECT_CONFIG_FILE \${CMAKE_CURRENT_SOURCE_DIR}/own.cmake)
include(CPack)" FALSE "remover.cmake: CPACK_PROJECT_CONFIG_FILE" "drops the hand-over")
configure(config_before "set(CPACK_PROJECT_CONFIG_FILE \${CMAKE_CURRENT_SOURCE_DIR}/own.cmake)
include(${MODULE})
include(CPack)" TRUE)
file(READ ${SCRATCH}/config_before/build/remover-cpack-config.cmake generated)
string(FIND "${generated}" "include(\"${SCRATCH}/config_before/own.cmake\")" found)
if(found EQUAL -1)
    message(FATAL_ERROR "config_before: remover.cmake's configuration does not run the project's own:\n${generated}")
endif()
