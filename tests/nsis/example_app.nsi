; A small installer of the kind remover.exe is shipped with: it installs a
; dummy application, remover.exe and an uninstaller. The uninstaller, run in
; place (_?=), hands its own exe to remover.exe and exits; remover.exe then
; deletes it and the install folder, which is empty by then.
;   makensis -DREMOVER_EXE=... -DDUMMY_APP=... -DOUT_FILE=... example_app.nsi

Unicode true
Name "Example App"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Example App"
SilentInstall silent
SilentUnInstall silent

Section "Install"
    SetOutPath "$INSTDIR"
    File "/oname=app.exe" "${DUMMY_APP}"
    File "${REMOVER_EXE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
    ; The output folder is the install folder, so remover.exe starts there.
    SetOutPath "$INSTDIR"
    Delete "$INSTDIR\app.exe"
    CopyFiles /SILENT "$INSTDIR\remover.exe" "$TEMP\remover.exe"
    Delete "$INSTDIR\remover.exe"
    ; The path goes unquoted, as the whole rest of the command line.
    Exec '"$TEMP\remover.exe" $INSTDIR\uninstall.exe'
SectionEnd
