# remover.cmake: CPack's NSIS generator hands the package's uninstaller to
# remover.exe, through remover.nsh. remover.exe, remover.nsh and this file
# lie side by side, as in the release zip.
#
#   include(path/to/remover/remover.cmake)   # after any CPACK_VERBATIM_VARIABLES
#   include(CPack)
#
# It adds to CPACK_NSIS_DEFINES, which CPack writes at the top of its
# script, the lines that include remover.nsh and hand the uninstaller's own
# exe ($EXEPATH) to remover.exe in un.onUninstSuccess, which NSIS calls once
# the uninstall is done: after CPack's own Delete of Uninstall.exe, which
# sets the file's attributes first, and which remover.exe would take for a
# change of the file handed over. Once the uninstaller has exited,
# remover.exe deletes Uninstall.exe, then the install folder if that is
# empty by then. Upgrades with CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL
# keep the new Uninstall.exe. A project of its own un.onUninstSuccess gets
# makensis's error that the function exists: call ${RemoverDeleteAfterExit}
# "$EXEPATH" at its end instead, and include remover.nsh so.
# CPACK_VERBATIM_VARIABLES may be on or off: the lines are written for the
# value it has when this file is included.
#
# For a deployment tool to read the outcome of a silent uninstall, set
# before the include:
#   set(REMOVER_ERRORLEVEL ON)       the uninstaller's exit code: 3010 for
#                                    "left to the reboot", 1 for any other
#                                    outcome but "handed over"
#   set(REMOVER_OUTCOME_KEY "Software\\Vendor\\Product")
#                                    the outcome's words in this key of
#                                    SHCTX, as the value RemoverOutcome

set(_remover_commands "")
if(REMOVER_ERRORLEVEL)
    string(APPEND _remover_commands "!define REMOVER_ERRORLEVEL\n")
endif()
if(REMOVER_OUTCOME_KEY)
    string(APPEND _remover_commands "!define REMOVER_OUTCOME_KEY \"${REMOVER_OUTCOME_KEY}\"\n")
endif()
string(APPEND _remover_commands "!define REMOVER_EXE \"${CMAKE_CURRENT_LIST_DIR}/remover.exe\"
!include \"${CMAKE_CURRENT_LIST_DIR}/remover.nsh\"
Function un.onUninstSuccess
    \${RemoverDeleteAfterExit} \"$EXEPATH\"
FunctionEnd")
if(NOT CPACK_VERBATIM_VARIABLES)
    # CPack writes the value into its configuration file as it stands, and
    # reads it back: its quotes, backslashes and dollars need escaping, as
    # CPack itself escapes them when the variables are verbatim.
    string(REGEX REPLACE "([\\\$\"])" "\\\\\\1" _remover_commands "${_remover_commands}")
endif()
if(CPACK_NSIS_DEFINES)
    string(APPEND CPACK_NSIS_DEFINES "\n")
endif()
string(APPEND CPACK_NSIS_DEFINES "${_remover_commands}")
unset(_remover_commands)
