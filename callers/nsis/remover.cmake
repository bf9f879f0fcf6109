# remover.cmake: CPack's NSIS and NSIS64 generators hand the package's uninstaller to
# remover.exe, through remover.nsh. remover.exe, remover.nsh and this file
# lie side by side, as in the release zip.
#
#   include(path/to/remover/remover.cmake)
#   include(CPack)
#
# When cpack packages, it adds to CPACK_NSIS_DEFINES, which CPack writes at
# the top of its script, the lines that include remover.nsh and hand the
# uninstaller's own exe ($EXEPATH) to remover.exe in un.onUninstSuccess,
# which NSIS calls once the uninstall is done: after CPack's own Delete of
# Uninstall.exe, which sets the file's attributes first, and which
# remover.exe would take for a change of the file handed over. Once the
# uninstaller has exited, remover.exe deletes Uninstall.exe, then the
# install folder if that is empty by then. Upgrades with
# CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL keep the new Uninstall.exe.
#
# The lines are added then, through CPACK_PROJECT_CONFIG_FILE, which cpack
# runs with the project's final values: CPACK_NSIS_DEFINES and
# CPACK_VERBATIM_VARIABLES may be set before or after this file, and need
# no escaping. A CPACK_PROJECT_CONFIG_FILE of the project's own set before
# this file is run first; one set after it would drop the hand-over, so
# the configure stops then and says so. A project of its own
# un.onUninstSuccess gets makensis's error that the function exists: call
# ${RemoverDeleteAfterExit} "$EXEPATH" at its end instead, and include
# remover.nsh so.
#
# For a deployment tool to read the outcome of a silent uninstall, set
# before the include:
#   set(REMOVER_ERRORLEVEL ON)       the uninstaller's exit code: 3010 for
#                                    "left to the reboot", 1 for any other
#                                    outcome but "handed over"
#   set(REMOVER_OUTCOME_KEY "Software\\Vendor\\Product")
#                                    the outcome's words in this key of
#                                    SHCTX, as the value RemoverOutcome

set(_remover_defines "")
if(REMOVER_ERRORLEVEL)
    string(APPEND _remover_defines "!define REMOVER_ERRORLEVEL\n")
endif()
if(REMOVER_OUTCOME_KEY)
    string(APPEND _remover_defines "!define REMOVER_OUTCOME_KEY \"${REMOVER_OUTCOME_KEY}\"\n")
endif()
string(APPEND _remover_defines "!define REMOVER_EXE \"${CMAKE_CURRENT_LIST_DIR}/remover.exe\"
!include \"${CMAKE_CURRENT_LIST_DIR}/remover.nsh\"
Function un.onUninstSuccess
    \${RemoverDeleteAfterExit} \"$EXEPATH\"
FunctionEnd")

set(_remover_config ${CMAKE_BINARY_DIR}/remover-cpack-config.cmake)
set(_remover_project_config "")
if(CPACK_PROJECT_CONFIG_FILE)
    set(_remover_project_config "include(\"${CPACK_PROJECT_CONFIG_FILE}\")\n")
endif()
file(CONFIGURE OUTPUT ${_remover_config} CONTENT [=[
# Written by remover.cmake, and run by cpack as CPACK_PROJECT_CONFIG_FILE.
@_remover_project_config@if(CPACK_GENERATOR STREQUAL "NSIS" OR CPACK_GENERATOR STREQUAL "NSIS64")
    if(CPACK_NSIS_DEFINES)
        string(APPEND CPACK_NSIS_DEFINES "\n")
    endif()
    string(APPEND CPACK_NSIS_DEFINES [==[@_remover_defines@]==])
endif()
]=] @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${_remover_config})

# A CPACK_PROJECT_CONFIG_FILE set after this file would drop the hand-over.
# _remover_config stays set for this check, at the end of the directory.
function(_remover_check_project_config)
    if(NOT CPACK_PROJECT_CONFIG_FILE STREQUAL _remover_config)
        message(FATAL_ERROR "remover.cmake: CPACK_PROJECT_CONFIG_FILE was set after include(remover.cmake), "
            "which drops the hand-over to remover.exe. Set it before the include: remover.cmake runs it first.")
    endif()
endfunction()
cmake_language(DEFER CALL _remover_check_project_config)
unset(_remover_defines)
unset(_remover_project_config)
