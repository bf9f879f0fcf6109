; A small installer of the kind remover.exe is shipped with: it installs a
; dummy application and an uninstaller, and not remover.exe, which the
; uninstaller carries through remover.nsh. The uninstaller hands its own
; exe to remover.exe and exits, in either of NSIS's uninstall modes.
; With UPGRADE it is the next version, which first runs the installed
; uninstaller in place, as NSIS's documentation shows for upgrades, and
; with DELETE_OLD_UNINSTALLER then deletes it before writing its own.
; With HAND_OVER_EACH its uninstaller hands app.exe to remover.exe too, and
; its own exe twice, and writes down whether its own state was kept. With
; REPORT_OUTCOME it reports the outcome in its exit code and the registry,
; and hands over a path that names nothing last.
;   makensis -X"!addincludedir <folder of remover.nsh>" [-DREMOVER_EXE=...]
;            -DDUMMY_APP=... -DOUT_FILE=... [-DUPGRADE [-DDELETE_OLD_UNINSTALLER]]
;            [-DHAND_OVER_EACH] [-DREPORT_OUTCOME] [-DANSI_NSIS | -DAMD64] example_app.nsi

; With ANSI_NSIS it is an ANSI installer, as "Unicode false" makes it; with
; AMD64 a 64-bit one.
!ifdef ANSI_NSIS
Unicode false
!else ifdef AMD64
Target amd64-unicode
!else
Unicode true
!endif
Name "Example App"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Example App"
SilentInstall silent
SilentUnInstall silent

!ifdef REPORT_OUTCOME
!define REMOVER_ERRORLEVEL
!define REMOVER_OUTCOME_KEY "Software\remover tests\Example App"
!endif
!ifdef HAND_OVER_EACH
; The caller's state kept with the outcome's registry write too.
!define REMOVER_OUTCOME_KEY "Software\remover tests\Hand Over Each"
!endif
!include "remover.nsh"

Section "Install"
!ifdef UPGRADE
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  !ifdef DELETE_OLD_UNINSTALLER
    Delete "$INSTDIR\uninstall.exe"
  !endif
!endif
    SetOutPath "$INSTDIR"
    File "/oname=app.exe" "${DUMMY_APP}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
    SetOutPath "$INSTDIR"
!ifndef HAND_OVER_EACH
    Delete "$INSTDIR\app.exe"
!endif
    ; Fails when run in place: then it is the running exe, $EXEPATH.
    Delete "$INSTDIR\uninstall.exe"
    ; The output folder is the uninstaller's current directory, which would
    ; keep the install folder.
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"
    ${RemoverDeleteAfterExit} "$EXEPATH"
!ifdef REPORT_OUTCOME
    ; The last outcome is what a deployment tool reads.
    ${RemoverDeleteAfterExit} "$INSTDIR\no such file.exe"
!endif
!ifdef HAND_OVER_EACH
    ; The caller's registers, stack, error flag and output folder stay as
    ; they were; what became of them goes to $TEMP\remover-nsh-state.txt.
    StrCpy $0 "r0"
    StrCpy $1 "r1"
    StrCpy $2 "r2"
    StrCpy $3 "r3"
    StrCpy $4 "r4"
    StrCpy $5 "r5"
    StrCpy $6 "r6"
    StrCpy $7 "r7"
    StrCpy $8 "r8"
    StrCpy $9 "r9"
    Push "sentinel"
    ; Each call alone keeps the error flag as it was, set or clear.
    SetErrors
    ${RemoverDeleteAfterExitOutcome} "$INSTDIR\app.exe" $R2
    StrCpy $R0 "kept"
    IfErrors +2
        StrCpy $R0 "error flag lost"
    ClearErrors
    ${RemoverDeleteAfterExit} "$EXEPATH"
    IfErrors 0 +2
        StrCpy $R0 "error flag set"
    Pop $R1
    StrCmp $R1 "sentinel" +2
        StrCpy $R0 "stack changed"
    StrCmp "$0$1$2$3$4$5$6$7$8$9" "r0r1r2r3r4r5r6r7r8r9" +2
        StrCpy $R0 "registers changed"
    StrCmp $OUTDIR $TEMP +2
        StrCpy $R0 "output folder changed"
    StrCmp $R2 "handed over" +2
        StrCpy $R0 "outcome $R2"
    FileOpen $R1 "$TEMP\remover-nsh-state.txt" w
    FileWrite $R1 $R0
    FileClose $R1
!endif
SectionEnd
