; remover.nsh: hands a file that is still in use, usually the uninstaller's
; own exe, to remover.exe, which deletes it the moment it is released and
; then its folder, if that is empty by then.
;
;   !define REMOVER_EXE "path\to\remover.exe"  ; optional: by default the
;                                              ; remover.exe beside this file
;   !include "remover.nsh"
;
;   Section "Uninstall"
;       ...
;       ${RemoverDeleteAfterExit} "$EXEPATH"
;   SectionEnd
;
; remover.exe is embedded in the uninstaller when it is compiled; the
; installer never installs it. At run time it is extracted into the
; uninstaller's own uniquely named temporary folder ($PLUGINSDIR), not under
; a fixed name in the shared temporary folder, where another process could
; have put a program of its own first. It is started on the path, unquoted,
; and the macro returns as soon as remover.exe has taken note of the file
; (a few milliseconds): remover.exe deletes the file that the path names
; when it starts, and only that file, so the uninstaller must not let go of
; it before. An upgrade that then deletes the old uninstaller and writes a
; new one at the same path keeps the new one. No register or variable of
; the caller's changes. Use it once per uninstaller, last: the path must not
; be longer than 255 bytes.
;
; It works in both of NSIS's uninstall modes: run in place
; (uninstall.exe _?=<install folder>), where $EXEPATH is the installed
; uninstall.exe, and the usual mode, where $EXEPATH is NSIS's temporary copy
; of the uninstaller, which NSIS itself leaves behind. In the usual mode the
; install folder is the uninstaller's own to remove (RMDir "$INSTDIR"), and
; the output folder must not be in it then: SetOutPath makes it the
; uninstaller's current directory, which keeps it.
;
; What stays: remover.exe's own copy in $PLUGINSDIR. NSIS cannot delete it
; at exit, as it is running then, and asks for its removal at the next
; reboot, which Windows grants only to an elevated uninstaller.

!ifndef REMOVER_NSH_INCLUDED
!define REMOVER_NSH_INCLUDED

!ifndef REMOVER_EXE
    !define REMOVER_EXE "${__FILEDIR__}\remover.exe"
!endif

!macro RemoverDeleteAfterExit PATH
    Push $0
    Push $1
    Push $2
    Push $3
    InitPluginsDir
    File "/oname=$PLUGINSDIR\remover.exe" "${REMOVER_EXE}"
    ; remover.exe's own path quoted, the target unquoted: all of the rest
    ; of the command line is the path.
    StrCpy $0 '"$PLUGINSDIR\remover.exe" ${PATH}'
    ; A STARTUPINFO (68 bytes, its size first) and a PROCESS_INFORMATION.
    System::Call '*(&l4, &v64) p .r1'
    System::Call '*(p, p, i, i) p .r2'
    System::Call 'kernel32::CreateProcess(p 0, t r0, p 0, p 0, i 0, i 0, p 0, p 0, p r1, p r2)'
    ; Idle once it has taken note of the file and waits for its first try.
    ; Had the start failed, the handles are null and these calls do nothing.
    System::Call '*$2(p .r0, p .r3)'
    System::Call 'user32::WaitForInputIdle(p r0, i 10000)'
    System::Call 'kernel32::CloseHandle(p r0)'
    System::Call 'kernel32::CloseHandle(p r3)'
    System::Free $1
    System::Free $2
    Pop $3
    Pop $2
    Pop $1
    Pop $0
!macroend

!define RemoverDeleteAfterExit "!insertmacro RemoverDeleteAfterExit"

!endif
