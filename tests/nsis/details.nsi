; An installer with its details shown, whose one section hands a path that
; names nothing, then one that names a file nobody holds, to remover.exe
; through remover.nsh, and writes its details down, a line each, then
; closes. The details are what an author reads of a hand-over.
;   details.exe /FIRST=<path> /SECOND=<path> /DETAILS=<file>
; The environment variable DETAILS_APPEND, where set, is added to the
; second path.
;   makensis -X"!addincludedir <folder of remover.nsh>" -DREMOVER_EXE=...
;            -DOUT_FILE=... [-DANSI_NSIS] details.nsi
; With ANSI_NSIS it is an ANSI installer: its details, and so the file, are
; in the ANSI code page; else the file is UTF-16.
!ifdef ANSI_NSIS
Unicode false
!else
Unicode true
!endif
Name "Details"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
ShowInstDetails show
AutoCloseWindow true
Page instfiles

!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "remover.nsh"

; Writes each line of the details list to the file on the stack.
Function WriteDetails
    Exch $5
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $0 $0 1016
    SendMessage $0 ${LVM_GETITEMCOUNT} 0 0 $6
    System::Call "*(&t${NSIS_MAX_STRLEN})p.r3"
    System::Call "*(i, i, i, i, i, p, i, i, i)p(0, 0, 0, 0, 0, r3, ${NSIS_MAX_STRLEN}).r1"
    FileOpen $5 $5 w
    StrCpy $2 0
    loop:
        StrCmp $2 $6 done
        System::Call "user32::SendMessage(p r0, i ${LVM_GETITEMTEXT}, p r2, p r1)"
        System::Call "*$3(&t${NSIS_MAX_STRLEN}.r4)"
!ifdef ANSI_NSIS
        FileWrite $5 "$4$\r$\n"
!else
        FileWriteUTF16LE $5 "$4$\r$\n"
!endif
        IntOp $2 $2 + 1
        Goto loop
    done:
    FileClose $5
    System::Free $1
    System::Free $3
    Pop $5
FunctionEnd

Section
    ${GetParameters} $R0
    ${GetOptions} $R0 "/FIRST=" $R1
    ${GetOptions} $R0 "/SECOND=" $R2
    ${GetOptions} $R0 "/DETAILS=" $R3
    ; As a script adds strings, which NSIS cuts at its string size less one.
    ReadEnvStr $R4 DETAILS_APPEND
    StrCpy $R2 "$R2$R4"
    ${RemoverDeleteAfterExit} $R1
    ${RemoverDeleteAfterExit} $R2
    Push $R3
    Call WriteDetails
SectionEnd
