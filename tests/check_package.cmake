# Builds the release package into a scratch folder and checks that
# SHA256SUMS vouches for the zip, that the zip holds exactly the exe that
# was built, the NSIS header, the CPack module, the C recipe, the
# integrator's guide and the licence, and that the header finds the exe
# beside it.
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
execute_process(COMMAND sha256sum -c SHA256SUMS WORKING_DIRECTORY ${scratch}
    RESULT_VARIABLE result OUTPUT_VARIABLE checked ERROR_VARIABLE checked)
if(NOT result EQUAL 0 OR NOT checked STREQUAL "remover-${VERSION}-win32.zip: OK\n")
    message(FATAL_ERROR "SHA256SUMS does not vouch for the zip: ${checked}")
endif()
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${scratch}/contents)
file(GLOB_RECURSE contents RELATIVE ${scratch}/contents ${scratch}/contents/*)
list(SORT contents)
set(expected)
foreach(name LICENSE README.md delete_after_exit.c remover.cmake remover.exe remover.nsh)
    list(APPEND expected remover-${VERSION}-win32/${name})
endforeach()
if(NOT contents STREQUAL expected)
    message(FATAL_ERROR "package holds: ${contents}")
endif()

set(packaged ${scratch}/contents/remover-${VERSION}-win32)
foreach(pair "remover.exe;${BUILD_DIR}/remover.exe" "remover.nsh;${SOURCE_DIR}/nsis/remover.nsh"
             "remover.cmake;${SOURCE_DIR}/nsis/remover.cmake"
             "delete_after_exit.c;${SOURCE_DIR}/examples/delete_after_exit.c"
             "README.md;${SOURCE_DIR}/docs/integrating.md" "LICENSE;${SOURCE_DIR}/LICENSE")
    list(GET pair 0 name)
    list(GET pair 1 original)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${packaged}/${name} ${original}
        RESULT_VARIABLE different)
    if(different)
        message(FATAL_ERROR "packaged ${name} differs from ${original}")
    endif()
endforeach()
# An installer script that includes the packaged header, with no REMOVER_EXE
# of its own, compiles: the header takes the remover.exe beside it.
file(WRITE ${scratch}/uses-header.nsi [[
!include "remover.nsh"
OutFile "uses-header.exe"
RequestExecutionLevel user
Section
    WriteUninstaller "$EXEDIR\uninstall.exe"
SectionEnd
Section "Uninstall"
    ${RemoverDeleteAfterExit} "$EXEPATH"
SectionEnd
]])
execute_process(COMMAND ${MAKENSIS} -V2 "-X!addincludedir ${packaged}" uses-header.nsi
    WORKING_DIRECTORY ${scratch} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "an installer using the packaged remover.nsh does not compile: ${result}")
endif()
message(STATUS "${zip}: ${contents}; the packaged remover.nsh compiles with its own remover.exe")
