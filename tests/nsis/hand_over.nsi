; A silent installer whose one section hands a path to remover.exe through
; remover.nsh, as an uninstaller does, with the file system redirection of
; this 32-bit program on, or off as ${DisableX64FSRedirection} turns it.
;   hand-over.exe /S /TARGET=<path> [/UNREDIRECTED]
;   makensis -X"!addincludedir <folder of remover.nsh>" -DREMOVER_EXE=...
;            -DOUT_FILE=... hand_over.nsi
Unicode true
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
    ${GetOptions} $R0 "/UNREDIRECTED" $R2
    ${IfNot} ${Errors}
        ${DisableX64FSRedirection}
    ${EndIf}
    ${RemoverDeleteAfterExit} $R1
    ${EnableX64FSRedirection}
SectionEnd
