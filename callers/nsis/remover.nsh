; remover.nsh: hands a file that is still in use, usually the uninstaller's
; own exe, to remover.exe, which deletes it the moment it is released and
; then its folder, if that is empty by then.
;
;   !define REMOVER_EXE "path\to\remover.exe"  ; optional: by default the
;                                              ; remover.exe beside this file
;   !define REMOVER_PLUGINS "path\to\Plugins"  ; optional: by default the
;                                              ; Plugins folder beside this file
;   !include "remover.nsh"
;
;   Section "Uninstall"
;       ...
;       ${RemoverDeleteAfterExit} "$EXEPATH"
;   SectionEnd
;
; REMOVER_EXE may be defined before or after the !include: it is read where
; ${RemoverDeleteAfterExit} is first used, and compiling stops there with
; an error that names it when no file is there. A relative REMOVER_EXE is
; taken from the folder of the script that makensis compiles (makensis
; works from there), not from this file's folder.
;
; The hand-over is the C recipe's (delete_after_exit.c), which this header
; calls as the NSIS plug-in RemoverPlugin: Plugins\<target>\RemoverPlugin.dll
; beside this file, for x86-unicode, x86-ansi and amd64-unicode, as the
; release zip lays them out; or below REMOVER_PLUGINS, a folder laid out so
; (defined before or after the !include, as REMOVER_EXE); or in makensis's
; own plug-in folders, where an author merged it. Compiling stops with an
; error that names every path tried where it is missing for the target
; being built.
;
; remover.exe is embedded in the uninstaller when it is compiled; the
; installer never installs it. At each call it is extracted anew into the
; uninstaller's own temporary folder ($PLUGINSDIR), under a name of its own
; (RemoverPlugin-remover.exe, whatever the script keeps there), and the plug-in copies
; it from there into a new folder of its own, made for the call with a
; unique name (under the Windows temporary folder, with an access list for
; SYSTEM and Administrators only, when elevated), and starts it there. So
; $PLUGINSDIR holds no running program when NSIS removes it at exit.
;
; Each ${RemoverDeleteAfterExit} starts remover.exe on its path, unquoted,
; and returns as soon as remover.exe has taken note of the file, once its
; window exists (the recipe waits at most 5 s for the window, from the
; call; for a read-only file, then 400 ms for its first attempt). A
; deletion that Windows denies for good is told before remover.exe starts.
; remover.exe deletes
; the file that the path names when it starts, and only that file, with
; the content it had then: the uninstaller must not let go of it before,
; and must not write to it after. Hand a file over after its last write
; and close; a log kept open until exit cannot be handed over this way.
; Several paths may each have their own; the same path twice is harmless.
;
;   ${RemoverDeleteAfterExitOutcome} "$EXEPATH" $R0
;
; does the same and puts the outcome in $R0 (any variable): "handed over"
; (remover.exe has the file, or has deleted it already); "handed over, in
; a job" (remover.exe could not leave a job, which may end it with the
; uninstaller); "refused" (remover.exe ended at once on the path, which
; could name another file than the one meant: nothing is deleted);
; "denied" (Windows denies the file's deletion for good, a read-only medium
; or an access list: nothing is deleted); "nothing to hand over" (the path
; names no file); "not a file" (it names a folder); "left to the reboot";
; or "not possible" (among others
; where the path may mean another file: see below). Every outcome but the
; first is also written with DetailPrint, into the uninstaller's details.
;
; On 64-bit Windows a System32 path is handed over as the file this
; uninstaller means by it: the twin (as SysWOW64) while redirection is on,
; but in the folders that are never redirected; the 64-bit file (as
; Sysnative) for a 64-bit uninstaller, or an x86 one that turned its
; redirection off (${DisableX64FSRedirection}) on Windows 10 1511 or
; later, where IsWow64Process2 says so. Elsewhere it goes as it is, and
; remover.exe refuses it: a System32 path means another file to a 64-bit
; program than to itself.
;
; remover.exe is started out of the uninstaller's job, where the job lets
; it leave: a job that kills its processes when it closes (deployment
; agents and CI runners use such jobs) would otherwise end it with the
; uninstaller. Where the job lets nothing leave and kills on close, it is
; ended, and the header falls back.
;
; A path longer than remover.exe takes (255 bytes in UTF-8) goes by its
; short (8.3) form where that fits. Where remover.exe cannot have the file
; (too long, no start, no window in time or none the desktop can make, a
; job it would die with), the
; header falls back to a deletion at the next reboot, which Windows grants
; only to an elevated uninstaller and carries out by name, whatever bears
; the name then: so the file is first renamed to a new name in its folder,
; and only that name is asked for ("left to the reboot"), then the folder.
; A file that cannot be renamed is left as it is, with nothing asked ("not
; possible"): NSIS holds its own exe so, in both modes. So is a folder, a
; device or a file on a network share, which Windows does not delete at
; boot. Upgrades keep the new uninstaller either way.
;
; No register, variable, the stack, the error flag or $OUTDIR of the
; caller's changes; "left to the reboot" sets the reboot flag, as
; /REBOOTOK does.
;
; A silent uninstall shows no details. For a deployment tool to read the
; outcome, define before the first use:
;
;   !define REMOVER_ERRORLEVEL          ; the uninstaller's exit code: 3010
;                                       ; (ERROR_SUCCESS_REBOOT_REQUIRED) for
;                                       ; "left to the reboot", 1 for any
;                                       ; other outcome but "handed over"
;   !define REMOVER_OUTCOME_KEY "Software\Vendor\Product"
;                                       ; each outcome's words written to
;                                       ; this key of SHCTX, as the value
;                                       ; REMOVER_OUTCOME_VALUE (by default
;                                       ; "RemoverOutcome")
;
; It works in both of NSIS's uninstall modes: run in place
; (uninstall.exe _?=<install folder>), where $EXEPATH is the installed
; uninstall.exe, and the usual mode, where $EXEPATH is NSIS's temporary copy
; of the uninstaller, which NSIS itself leaves behind. In the usual mode the
; install folder is the uninstaller's own to remove (RMDir "$INSTDIR"), and
; the output folder must not be in it then: SetOutPath makes it the
; uninstaller's current directory, which keeps it. So does a console or an
; Explorer window whose current folder is the install folder.
;
; A relative path is made full against the uninstaller's current folder
; (the output folder), and only that full form is handed over, checked and
; renamed; where the full form could name another file, or cannot be
; made, the outcome is "not possible", with nothing started. So is a path
; of NSIS's string size less one or longer, which NSIS may have cut from a
; longer one, and, in an ANSI uninstaller, a path that may be the best-fit
; look-alike of a name outside the ANSI code page.
;
; Only the folder that holds the path goes: an uninstaller in a subfolder
; ($INSTDIR\bin\uninstall.exe) run in place removes bin, and the install
; folder needs an RMDir of the caller's own.
;
; Upgrades are safe: a new installer that runs the old uninstaller in place
; (ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'), then deletes it or
; not, and writes its own uninstaller at the same path keeps the new one:
; that is another file, or new content, and the old uninstaller's
; remover.exe leaves it alone, as does a fall-back. So is the same
; uninstaller written again with File, the same bytes and time: its change
; time tells it, but on FAT and exFAT, which keep none.
;
; What stays: remover.exe's own copy in its private folder, which it cannot
; delete as it runs, until the next hand-over of any uninstaller that uses
; remover removes it; nothing is asked of the next reboot for it. Elevated,
; a confirmed hand-over withdraws the deletions at the next reboot that
; NSIS's usual mode asks for its copy of the uninstaller and its folder.

!ifndef REMOVER_NSH_INCLUDED
!define REMOVER_NSH_INCLUDED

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
    ; The caller's error flag, which IfErrors clears, on the stack.
    IfErrors 0 +3
        Push 1
        Goto +2
        Push 0
    InitPluginsDir
    Delete "$PLUGINSDIR\RemoverPlugin-remover.exe"
    File "/oname=$PLUGINSDIR\RemoverPlugin-remover.exe" "${REMOVER_EXE}"
    RemoverPlugin::HandOver "$PLUGINSDIR\RemoverPlugin-remover.exe" "${PATH}"
    ; The stack: the outcome, a line for the details, the error flag.
    Exch
    Exch $0
    StrCmp $0 "" +2
        DetailPrint $0
    Pop $0
    ; The stack: the outcome, the error flag.
    Exch $0
    StrCmp $0 "left to the reboot" 0 +2
        SetRebootFlag true
!ifdef REMOVER_OUTCOME_KEY
    WriteRegStr SHCTX "${REMOVER_OUTCOME_KEY}" "${REMOVER_OUTCOME_VALUE}" $0
!endif
!ifdef REMOVER_ERRORLEVEL
    StrCmp $0 "handed over" +5
    StrCmp $0 "left to the reboot" 0 +3
        SetErrorLevel 3010
        Goto +2
        SetErrorLevel 1
!endif
    Exch $0
    ; The error flag as it was, last, as WriteRegStr may set it.
    Exch
    Exch $0
    ClearErrors
    StrCmp $0 1 0 +2
        SetErrors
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
