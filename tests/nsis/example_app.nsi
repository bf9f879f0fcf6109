; A small installer of the kind remover.exe is shipped with: it installs a
; dummy application and an uninstaller, and not remover.exe, which the
; uninstaller carries through remover.nsh. The uninstaller hands its own
; exe to remover.exe and exits, in either of NSIS's uninstall modes.
; With UPGRADE it is the next version, which first runs the installed
; uninstaller in place, as NSIS's documentation shows for upgrades, and
; with DELETE_OLD_UNINSTALLER then deletes it before writing its own.
; With HAND_OVER_EACH its uninstaller hands app.exe to remover.exe too, and
; its own exe twice.
;   makensis -X"!addincludedir <folder of remover.nsh>" -DREMOVER_EXE=...
;            -DDUMMY_APP=... -DOUT_FILE=... [-DUPGRADE [-DDELETE_OLD_UNINSTALLER]]
;            [-DHAND_OVER_EACH] example_app.nsi

Unicode true
Name "Example App"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Example App"
SilentInstall silent
SilentUnInstall silent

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
!ifdef HAND_OVER_EACH
    ${RemoverDeleteAfterExit} "$INSTDIR\app.exe"
    ${RemoverDeleteAfterExit} "$EXEPATH"
!endif
SectionEnd
