; A silent installer whose one section hands a path to remover.exe through
; remover.nsh, as an uninstaller does, with the file system redirection of
; this 32-bit program on, or off as ${DisableX64FSRedirection} turns it.
; Its exit status is the outcome: 0 handed over, 4 refused, 5 handed over
; in a job, 6 left to the reboot (10 if the reboot flag was not set with
; it), 7 not possible, 9 denied, 11 nothing to hand over, 12 not a file,
; 13 (with /EMPTYSTACK) no path given;
; 8 anything else.
;   hand-over.exe /S /TARGET=<path> | /TARGETFILE=<file> [/UNREDIRECTED] [/OWNHELPER]
;                [/EMPTYSTACK]
; /OWNHELPER puts a file of the script's own into $PLUGINSDIR first;
; /EMPTYSTACK then calls the plug-in with nothing on the stack (13 where
; it says "no path given").
; /TARGETFILE reads the path from the file's first line, byte for byte, as
; an uninstaller reads what it wrote.
; The environment variable HAND_OVER_APPEND, where set, is added to the
; path as a script adds strings, which NSIS cuts at its string size less
; one (a command line that long would be cut itself).
;   makensis -X"!addincludedir <folder of remover.nsh>" -DREMOVER_EXE=...
;            -DOUT_FILE=... [-DANSI_NSIS] hand_over.nsi
; With ANSI_NSIS it is an ANSI installer, whose strings are in the ANSI
; code page: a name outside it arrives as its best-fit look-alike. With
; REMOVER_ERRORLEVEL and KEEP_ERRORLEVEL its exit status is the header's.
!ifdef ANSI_NSIS
Unicode false
!else
Unicode true
!endif
Name "Hand-over"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
SilentInstall silent

!include "FileFunc.nsh"
!include "x64.nsh"
!include "remover.nsh"

Section
    ${GetParameters} $R0
    ${GetOptions} $R0 "/TARGET=" $R1
    ClearErrors
    ${GetOptions} $R0 "/TARGETFILE=" $R4
    ${IfNot} ${Errors}
        FileOpen $R5 $R4 r
        FileRead $R5 $R1
        FileClose $R5
    ${EndIf}
    ReadEnvStr $R2 HAND_OVER_APPEND
    StrCpy $R1 "$R1$R2"
    ClearErrors
    ${GetOptions} $R0 "/UNREDIRECTED" $R2
    ${IfNot} ${Errors}
        ${DisableX64FSRedirection}
    ${EndIf}
    ; A script's own helper in $PLUGINSDIR, under the names the header
    ; might take, is never what it starts.
    ClearErrors
    ${GetOptions} $R0 "/OWNHELPER" $R2
    ${IfNot} ${Errors}
        InitPluginsDir
        FileOpen $R5 "$PLUGINSDIR\remover.exe" w
        FileWrite $R5 "a helper of the script's own, no program"
        FileClose $R5
        CopyFiles /SILENT "$PLUGINSDIR\remover.exe" "$PLUGINSDIR\RemoverPlugin-remover.exe"
    ${EndIf}
    ; As a script that keeps the files it finds: the header's copy is
    ; written all the same.
    SetOverwrite off
    ${RemoverDeleteAfterExitOutcome} $R1 $R3
    ; The plug-in called with nothing on the stack, as a script that
    ; forgets its arguments does: 13 where it says so, and "not possible".
    ClearErrors
    ${GetOptions} $R0 "/EMPTYSTACK" $R2
    ${IfNot} ${Errors}
        RemoverPlugin::HandOver
        Pop $R3
        Pop $R6
        ${If} $R3 == "not possible"
        ${AndIf} $R6 == "remover.nsh: no path given: not handed over"
            StrCpy $R3 "no path given"
        ${EndIf}
    ${EndIf}
    ${EnableX64FSRedirection}
!ifndef KEEP_ERRORLEVEL
    ${Select} $R3
        ${Case} "handed over"
            SetErrorLevel 0
        ${Case} "refused"
            SetErrorLevel 4
        ${Case} "handed over, in a job"
            SetErrorLevel 5
        ${Case} "left to the reboot"
            ; Only with the reboot flag set, as /REBOOTOK sets it.
            SetErrorLevel 10
            IfRebootFlag 0 +2
                SetErrorLevel 6
        ${Case} "not possible"
            SetErrorLevel 7
        ${Case} "denied"
            SetErrorLevel 9
        ${Case} "nothing to hand over"
            SetErrorLevel 11
        ${Case} "not a file"
            SetErrorLevel 12
        ${Case} "no path given"
            SetErrorLevel 13
        ${CaseElse}
            SetErrorLevel 8
    ${EndSelect}
!endif
SectionEnd
