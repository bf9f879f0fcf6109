# Builds the release package into a scratch folder and checks that the zip
# holds exactly the exe that was built, the NSIS header, the CPack module,
# the C recipe, the integrator's guide, BUILD-INFO.txt and the licence; that
# SHA256SUMS vouches for the zip and the files taken out of it; and that the
# header finds the exe beside it.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DVERSION=... -P check_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_helpers.cmake)
set(scratch ${BUILD_DIR}/package-check)
package_this_build(${scratch})

set(zip ${scratch}/remover-${VERSION}-win32.zip)
if(NOT EXISTS ${zip})
    message(FATAL_ERROR "no ${zip}")
endif()
unpack_zip(${zip} ${scratch}/contents)
file(GLOB_RECURSE contents RELATIVE ${scratch}/contents ${scratch}/contents/*)
list(SORT contents)
set(expected)
foreach(name BUILD-INFO.txt LICENSE README.md delete_after_exit.c remover.cmake remover.exe remover.nsh)
    list(APPEND expected remover-${VERSION}-win32/${name})
endforeach()
if(NOT contents STREQUAL expected)
    message(FATAL_ERROR "package holds: ${contents}")
endif()

set(packaged ${scratch}/contents/remover-${VERSION}-win32)
same_files("the packaged files and their sources"
    "${BUILD_DIR}/remover.exe|${packaged}/remover.exe"
    "${SOURCE_DIR}/nsis/remover.nsh|${packaged}/remover.nsh"
    "${SOURCE_DIR}/nsis/remover.cmake|${packaged}/remover.cmake"
    "${SOURCE_DIR}/examples/delete_after_exit.c|${packaged}/delete_after_exit.c"
    "${SOURCE_DIR}/docs/integrating.md|${packaged}/README.md"
    "${SOURCE_DIR}/LICENSE|${packaged}/LICENSE")

# SHA256SUMS vouches for the zip and for the files that installer authors
# copy out of it, as they lie beside it.
foreach(name ${packaged}/remover.exe ${packaged}/remover.nsh ${packaged}/remover.cmake ${zip}
             ${scratch}/SHA256SUMS)
    file(COPY ${name} DESTINATION ${scratch}/vouched)
endforeach()
execute_process(COMMAND sha256sum -c --strict SHA256SUMS WORKING_DIRECTORY ${scratch}/vouched
    RESULT_VARIABLE result OUTPUT_VARIABLE checked ERROR_VARIABLE checked)
set(vouched "remover-${VERSION}-win32.zip: OK\nremover.exe: OK\nremover.nsh: OK\nremover.cmake: OK\n")
if(NOT result EQUAL 0 OR NOT checked STREQUAL vouched)
    message(FATAL_ERROR "SHA256SUMS does not vouch for the zip and its files: ${checked}")
endif()

# BUILD-INFO.txt names the version, the commit and what built it.
file(READ ${packaged}/BUILD-INFO.txt info)
foreach(line "remover ${VERSION}\ncommit: " "\nsource date epoch: " "\ncompiler: " "\nbinutils: GNU ld"
             "\nmingw-w64 headers: " "\ncmake: ${CMAKE_VERSION}")
    string(FIND "${info}" "${line}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "BUILD-INFO.txt lacks \"${line}\":\n${info}")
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
