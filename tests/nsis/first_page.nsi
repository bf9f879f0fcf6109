; An installer whose uninstaller is the guide's first page's NSIS snippet,
; as printed there: the build writes the snippet to the file SNIPPET names.
;   makensis -X"!addincludedir <folder of remover.nsh>" -DSNIPPET=...
;            -DDUMMY_APP=... -DOUT_FILE=... first_page.nsi
Unicode true
Name "First Page"
OutFile "${OUT_FILE}"
InstallDir "$TEMP\First Page"
RequestExecutionLevel user
SilentInstall silent
SilentUnInstall silent

!include "${SNIPPET}"

Section
    SetOutPath $INSTDIR
    File "/oname=app.exe" "${DUMMY_APP}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
SectionEnd
