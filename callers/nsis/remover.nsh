; remover.nsh: hands a file that is still in use, usually the uninstaller's
; own exe, to remover.exe, which deletes it the moment it is released and
; then its folder, if that is empty by then. The guide (the release zip's
; README.md) says what each step, outcome and limit means.
;
;   !define REMOVER_EXE "path\to\remover.exe"  ; optional: by default the
;                                              ; remover.exe beside this file
;   !define REMOVER_PLUGINS "path\to\Plugins"  ; optional: by default the
;                                              ; Plugins folder beside this file
;   !include "remover.nsh"
;
;   Section "Uninstall"
;       ...                                    ; every Delete and write first
;       SetOutPath "$TEMP"
;       RMDir "$INSTDIR"
;       ${RemoverDeleteAfterExit} "$EXEPATH"
;   SectionEnd
;
;   ${RemoverDeleteAfterExitOutcome} "$EXEPATH" $R0
;
; does the same and puts the outcome in $R0: "handed over", "handed over,
; in a job", "refused", "denied", "nothing to hand over", "not a file",
; "left to the reboot" or "not possible". Every outcome but the first is
; also written into the uninstaller's details. The call returns once
; remover.exe's window exists: it waits at most 5 s for the window, from
; the call, and for a read-only file 400 ms more, for its first attempt.
;
; For a silent uninstall, define before the first use:
;
;   !define REMOVER_ERRORLEVEL          ; exit code 3010 for "left to the
;                                       ; reboot", 1 for any other outcome
;                                       ; but "handed over"
;   !define REMOVER_OUTCOME_KEY "Software\Vendor\Product"
;                                       ; the outcome's words in this key of
;                                       ; SHCTX, as REMOVER_OUTCOME_VALUE
;                                       ; (by default "RemoverOutcome")
;
; No register, variable, the stack, the error flag or $OUTDIR of the
; caller's changes; "left to the reboot" sets the reboot flag.

!ifndef REMOVER_NSH_INCLUDED
!define REMOVER_NSH_INCLUDED

!include "LogicLib.nsh"

; What is beside this file, written with the separator of the system
; makensis runs on (makensis 3.08 on Linux ends the folder with one).
!ifdef NSIS_WIN32_MAKENSIS
    !define REMOVER_NSH_SEPARATOR "\"
    !define REMOVER_NSH_DEFAULT "${__FILEDIR__}\remover.exe"
    !define REMOVER_NSH_PLUGINS "${__FILEDIR__}\Plugins"
!else
    !define REMOVER_NSH_SEPARATOR "/"
    !searchreplace REMOVER_NSH_DEFAULT "${__FILEDIR__}/remover.exe" "//" "/"
    !searchreplace REMOVER_NSH_PLUGINS "${__FILEDIR__}/Plugins" "//" "/"
!endif

; Stops the compile where FILE is no file: /FileExists is true for a folder
; too, and a folder has entries, a file none.
!macro _RemoverRequireFile FILE MESSAGE
    !if ! /FileExists "${FILE}"
        !error "${MESSAGE}"
    !else if /FileExists "${FILE}${REMOVER_NSH_SEPARATOR}*"
        !error "${MESSAGE}"
    !endif
!macroend

; Checks, where the macros are first used, what the uninstaller embeds:
; remover.exe and the plug-in for the target being built.
!macro _RemoverRequireFiles
    !ifndef REMOVER_EXE
        !define REMOVER_EXE "${REMOVER_NSH_DEFAULT}"
    !endif
    !ifdef REMOVER_OUTCOME_KEY
        !ifndef REMOVER_OUTCOME_VALUE
            !define REMOVER_OUTCOME_VALUE "RemoverOutcome"
        !endif
    !endif
    !insertmacro _RemoverRequireFile "${REMOVER_EXE}" "remover.nsh: REMOVER_EXE is '${REMOVER_EXE}', and there is no such file. Put remover.exe beside remover.nsh, or !define REMOVER_EXE as its path (a relative one is taken from the folder of the script that makensis compiles) before the first use of RemoverDeleteAfterExit."
    !if ${NSIS_PTR_SIZE} > 4
        !define /redef REMOVER_NSH_TARGET amd64-unicode
    !else ifdef NSIS_UNICODE
        !define /redef REMOVER_NSH_TARGET x86-unicode
    !else
        !define /redef REMOVER_NSH_TARGET x86-ansi
    !endif
    ; The plug-in: in REMOVER_PLUGINS, a folder laid out as the release's
    ; Plugins, where that is defined; else beside this file; else where
    ; makensis finds its own plug-ins.
    !ifdef REMOVER_PLUGINS
        !define /redef REMOVER_NSH_FOLDER "${REMOVER_PLUGINS}${REMOVER_NSH_SEPARATOR}${REMOVER_NSH_TARGET}"
    !else
        !define /redef REMOVER_NSH_FOLDER "${REMOVER_NSH_PLUGINS}${REMOVER_NSH_SEPARATOR}${REMOVER_NSH_TARGET}"
    !endif
    !define /redef REMOVER_NSH_OWN "${NSISDIR}${REMOVER_NSH_SEPARATOR}Plugins${REMOVER_NSH_SEPARATOR}${REMOVER_NSH_TARGET}${REMOVER_NSH_SEPARATOR}RemoverPlugin.dll"
    !if /FileExists "${REMOVER_NSH_FOLDER}${REMOVER_NSH_SEPARATOR}RemoverPlugin.dll"
        !insertmacro _RemoverRequireFile "${REMOVER_NSH_FOLDER}${REMOVER_NSH_SEPARATOR}RemoverPlugin.dll" "remover.nsh: '${REMOVER_NSH_FOLDER}${REMOVER_NSH_SEPARATOR}RemoverPlugin.dll' is a folder, no plug-in."
        !ifndef REMOVER_NSH_PLUGIN_ADDED
            !define REMOVER_NSH_PLUGIN_ADDED
            !addplugindir /${REMOVER_NSH_TARGET} "${REMOVER_NSH_FOLDER}"
        !endif
    !else if ! /FileExists "${REMOVER_NSH_OWN}"
        !error "remover.nsh: there is no plug-in for ${REMOVER_NSH_TARGET} at '${REMOVER_NSH_FOLDER}${REMOVER_NSH_SEPARATOR}RemoverPlugin.dll', nor in makensis's own plug-ins at '${REMOVER_NSH_OWN}'. Keep the Plugins folder of remover's release beside remover.nsh, or !define REMOVER_PLUGINS as a folder laid out as it is."
    !endif
!macroend

; Hands PATH over and leaves its outcome on the stack; the registers, the
; stack below, the error flag and $OUTDIR are as they were.
!macro _RemoverDeleteAfterExit PATH
    !insertmacro _RemoverRequireFiles
    ; The stack: the error flag as it was, 1 set or 0 clear.
    ${If} ${Errors}
        Push 1
    ${Else}
        Push 0
    ${EndIf}
    ; Extracted anew under a name of its own: a file the script keeps in
    ; $PLUGINSDIR is never what is started.
    InitPluginsDir
    Delete "$PLUGINSDIR\RemoverPlugin-remover.exe"
    File "/oname=$PLUGINSDIR\RemoverPlugin-remover.exe" "${REMOVER_EXE}"
    RemoverPlugin::HandOver "$PLUGINSDIR\RemoverPlugin-remover.exe" "${PATH}"
    ; The stack: the outcome, the details' line, the error flag.
    Exch
    Exch $0
    ${If} $0 != ""
        DetailPrint $0
    ${EndIf}
    Pop $0
    ; The stack: the outcome, the error flag.
    Exch $0
    ${If} $0 == "left to the reboot"
        SetRebootFlag true
    ${EndIf}
!ifdef REMOVER_OUTCOME_KEY
    WriteRegStr SHCTX "${REMOVER_OUTCOME_KEY}" "${REMOVER_OUTCOME_VALUE}" $0
!endif
!ifdef REMOVER_ERRORLEVEL
    ${If} $0 == "left to the reboot"
        SetErrorLevel 3010
    ${ElseIf} $0 != "handed over"
        SetErrorLevel 1
    ${EndIf}
!endif
    Exch $0
    ; The error flag as it was, last, as WriteRegStr may set it.
    Exch
    Exch $0
    ClearErrors
    ${If} $0 == 1
        SetErrors
    ${EndIf}
    Pop $0
!macroend

!macro RemoverDeleteAfterExit PATH
    !insertmacro _RemoverDeleteAfterExit "${PATH}"
    Exch $0
    Pop $0
!macroend

!macro RemoverDeleteAfterExitOutcome PATH OUTCOME
    !insertmacro _RemoverDeleteAfterExit "${PATH}"
    Pop ${OUTCOME}
!macroend

!define RemoverDeleteAfterExit "!insertmacro RemoverDeleteAfterExit"
!define RemoverDeleteAfterExitOutcome "!insertmacro RemoverDeleteAfterExitOutcome"

!endif
