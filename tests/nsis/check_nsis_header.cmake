# remover.nsh as an installer author meets it at compile time: a REMOVER_EXE
# that names no file, or a folder, stops makensis with a message that names
# REMOVER_EXE and the path tried, wherever the header is, and so does a
# plug-in missing beside it for the target built, naming every path tried;
# REMOVER_EXE may be defined after the !include, and a relative one is
# taken from the script's folder; REMOVER_PLUGINS, before or after the
# !include, names a folder laid out as the release's Plugins.
#   cmake -DMAKENSIS=... -DHEADER=.../remover.nsh -DREMOVER_EXE=.../remover.exe
#         -DPLUGINS=.../Plugins -DSCRATCH=... -P check_nsis_header.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/expect_run.cmake)

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/alone ${SCRATCH}/beside ${SCRATCH}/script/third-party ${SCRATCH}/elsewhere
     ${SCRATCH}/empty)
file(COPY ${HEADER} DESTINATION ${SCRATCH}/alone)
file(COPY ${HEADER} ${PLUGINS} DESTINATION ${SCRATCH}/beside)
file(COPY ${REMOVER_EXE} DESTINATION ${SCRATCH}/script/third-party)
file(COPY ${PLUGINS} DESTINATION ${SCRATCH}/elsewhere)

# check(NAME PREAMBLE SHOULD_COMPILE [TEXT]): compiles a script that starts
# with PREAMBLE (defines and the !include of the header in HEADER_FOLDER,
# by default the one with the plug-ins beside it) and uses the macro
# twice; it must compile, or fail with every TEXT in makensis's output.
set(HEADER_FOLDER ${SCRATCH}/beside)
function(check name preamble should_compile)
    file(WRITE ${SCRATCH}/script/${name}.nsi "${preamble}
OutFile \"${name}.exe\"
RequestExecutionLevel user
Section
    WriteUninstaller \"$EXEDIR\\uninstall.exe\"
SectionEnd
Section \"Uninstall\"
    \${RemoverDeleteAfterExit} \"$INSTDIR\\app.exe\"
    \${RemoverDeleteAfterExit} \"$EXEPATH\"
SectionEnd
")
    execute_process(COMMAND ${MAKENSIS} -V2 "-X!addincludedir ${HEADER_FOLDER}" ${name}.nsi
        WORKING_DIRECTORY ${SCRATCH}/script RESULT_VARIABLE result OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    expect_run(${name} makensis "${result}" "${output}" ${should_compile} ${ARGN})
endfunction()

# The default path is written with one kind of separator.
check(header_alone "!include \"remover.nsh\"" FALSE
    "!error: remover.nsh: REMOVER_EXE is '${SCRATCH}/beside/remover.exe'" "no such file" "!define REMOVER_EXE")
# Each target's own plug-in: found beside the header, else named.
foreach(target IN ITEMS "x86-unicode;Unicode true" "x86-ansi;Unicode false" "amd64-unicode;Target amd64-unicode")
    list(GET target 0 name)
    list(GET target 1 directive)
    set(preamble "${directive}
!define REMOVER_EXE \"${SCRATCH}/script/third-party/remover.exe\"
!include \"remover.nsh\"")
    check(plugin_${name} "${preamble}" TRUE)
    set(HEADER_FOLDER ${SCRATCH}/alone)
    check(no_plugin_${name} "${preamble}" FALSE
        "!error: remover.nsh: there is no plug-in for ${name} at '${SCRATCH}/alone/Plugins/${name}/RemoverPlugin.dll'")
    set(HEADER_FOLDER ${SCRATCH}/beside)
endforeach()
# A folder is no remover.exe: the header's own message, not makensis's "no files found".
check(a_folder "!define REMOVER_EXE \"${SCRATCH}/script/third-party\"
!include \"remover.nsh\"" FALSE "remover.nsh: REMOVER_EXE is '${SCRATCH}/script/third-party'" "no such file")
check(wrong_path "!define REMOVER_EXE \"..\\third-party\\remover\\remover.exe\"
!include \"remover.nsh\"" FALSE "REMOVER_EXE is '..\\third-party\\remover\\remover.exe'")
check(relative_path "!define REMOVER_EXE \"third-party\\remover.exe\"
!include \"remover.nsh\"" TRUE)
check(defined_after "!include \"remover.nsh\"
!define REMOVER_EXE \"${SCRATCH}/script/third-party/remover.exe\"" TRUE)
# The plug-ins where an author keeps them: REMOVER_PLUGINS, before or after
# the !include; one that holds none is named in the error, with makensis's
# own plug-in folder.
set(HEADER_FOLDER ${SCRATCH}/alone)
check(plugins_defined_before "!define REMOVER_EXE \"${SCRATCH}/script/third-party/remover.exe\"
!define REMOVER_PLUGINS \"${SCRATCH}/elsewhere/Plugins\"
!include \"remover.nsh\"" TRUE)
check(plugins_defined_after "!define REMOVER_EXE \"${SCRATCH}/script/third-party/remover.exe\"
!include \"remover.nsh\"
!define REMOVER_PLUGINS \"${SCRATCH}/elsewhere/Plugins\"" TRUE)
check(plugins_elsewhere_missing "Unicode true
!define REMOVER_EXE \"${SCRATCH}/script/third-party/remover.exe\"
!define REMOVER_PLUGINS \"${SCRATCH}/empty\"
!include \"remover.nsh\"" FALSE
    "there is no plug-in for x86-unicode at '${SCRATCH}/empty/x86-unicode/RemoverPlugin.dll'"
    "nor in makensis's own plug-ins at" "REMOVER_PLUGINS")
