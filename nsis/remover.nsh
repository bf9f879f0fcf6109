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
; REMOVER_EXE may be defined before or after the !include: it is read where
; ${RemoverDeleteAfterExit} is first used, and compiling stops there with
; an error that names it when no file is there. A relative REMOVER_EXE is
; taken from the folder of the script that makensis compiles (makensis
; works from there), not from this file's folder.
;
; remover.exe is embedded in the uninstaller when it is compiled; the
; installer never installs it. At run time it is extracted once into the
; uninstaller's own uniquely named temporary folder ($PLUGINSDIR), where
; NSIS also puts its plug-ins, which it loads from there: remover.exe is as
; safe there as they are. An uninstaller that deployment tools run as
; SYSTEM, whose temporary folder is the Windows one, should be built with
; NSIS 3.12 or later (3.11 fixed a race on the plug-ins folder there,
; CVE-2025-43715; 3.12 a fall-back to the low-integrity temporary folder
; when running as SYSTEM, CVE-2026-42171).
;
; Each ${RemoverDeleteAfterExit} starts remover.exe on its path, unquoted,
; and returns as soon as remover.exe has taken note of the file: once its
; window exists, which it makes only then (a call took 320 to 730 ms under
; Wine, measured inside an NSIS program, no longer than without the look
; for the window). remover.exe deletes the file that
; the path names when it starts, and only that file, with the content it
; had then: the uninstaller must not let go of it before, and must not
; write to it after. Hand a file over after its last write and close; a
; log kept open until exit cannot be handed over this way. Several paths
; may each have their own; the same path twice is harmless.
;
;   ${RemoverDeleteAfterExitOutcome} "$EXEPATH" $R0
;
; does the same and puts the outcome in $R0 (any variable): "handed over";
; "handed over, in a job" (remover.exe could not leave a job, which may
; end it with the uninstaller); "refused" (remover.exe ended at once on
; the path, which could name another file than the one meant: nothing is
; deleted); "left to the reboot"; or "not possible". Every outcome but the
; first is also written with DetailPrint, which the install log records.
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
; uninstaller. Where the job lets nothing leave and kills on close, the
; header ends it and falls back.
;
; A path longer than remover.exe takes (255 bytes in UTF-8) goes by its
; short (8.3) form where that fits. Where remover.exe cannot have the file
; (too long, no start, no window within 5 s, a job it would die with), the
; header falls back to a deletion at the next reboot, which Windows grants
; only to an elevated uninstaller and carries out by name, whatever bears
; the name then: so the file is first renamed to a new name in its folder,
; and only that name is asked for ("left to the reboot"), then the folder.
; A file that cannot be renamed is left as it is, with nothing asked
; ("not possible"): NSIS holds its own exe so, in both modes. Upgrades
; keep the new uninstaller either way.
;
; No register, variable or error flag of the caller's changes; "left to
; the reboot" sets the reboot flag, as /REBOOTOK does.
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
; Only the folder that holds the path goes: an uninstaller in a subfolder
; ($INSTDIR\bin\uninstall.exe) run in place removes bin, and the install
; folder needs an RMDir of the caller's own.
;
; Upgrades are safe: a new installer that runs the old uninstaller in place
; (ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'), then deletes it or
; not, and writes its own uninstaller at the same path keeps the new one:
; that is another file, or new content, and the old uninstaller's
; remover.exe leaves it alone, as does a fall-back.
;
; What stays: remover.exe's own copy in $PLUGINSDIR. NSIS cannot delete it
; at exit, as it is running then, and asks for its removal at the next
; reboot, which Windows grants only to an elevated uninstaller.

!ifndef REMOVER_NSH_INCLUDED
!define REMOVER_NSH_INCLUDED

!include "LogicLib.nsh"

; remover.exe beside this file, written with the separator of the system
; makensis runs on (makensis 3.08 on Linux ends the folder with one).
!ifdef NSIS_WIN32_MAKENSIS
    !define REMOVER_NSH_SEPARATOR "\"
    !define REMOVER_NSH_DEFAULT "${__FILEDIR__}\remover.exe"
!else
    !define REMOVER_NSH_SEPARATOR "/"
    !searchreplace REMOVER_NSH_DEFAULT "${__FILEDIR__}/remover.exe" "//" "/"
!endif

; $5: the volume and file index of FOLDER as this uninstaller sees it
; (BY_HANDLE_FILE_INFORMATION, 52 bytes: the volume at 28, the index at 44).
!macro _RemoverFolderIdentity FOLDER
    System::Call '*(&v52) p .r5'
    System::Call 'kernel32::CreateFile(t "${FOLDER}", i 0, i 7, p 0, i 3, i 0x02000000, p 0) p .r4'
    System::Call 'kernel32::GetFileInformationByHandle(p r4, p r5)'
    System::Call 'kernel32::CloseHandle(p r4)'
    System::Call '*$5(&v28, i .r1, &v12, i .r4, i .r6)'
    System::Free $5
    StrCpy $5 "$1:$4:$6"
!macroend

; Whether the rest of a System32 path, in $2, lies in a folder that 64-bit
; Windows never redirects; $4 is 1 if so.
!macro _RemoverUnredirected FOLDER
    StrLen $1 "${FOLDER}"
    StrCpy $1 $2 $1
    ${If} $1 == "${FOLDER}"
        StrCpy $4 1
    ${EndIf}
!macroend

; remover.exe's promise to its callers: its one window, top-level and
; hidden, has this class, and it makes it only once it has identified its
; target.
!define REMOVER_NSH_CLASS "..:: Uninstall"

; $0 = the form of the path in $9 that remover.exe takes for the file this
; uninstaller means. On 64-bit Windows (it has SysWOW64), a System32 path
; means the 64-bit file to a 64-bit uninstaller or to an x86 one that
; turned redirection off (${DisableX64FSRedirection}): Sysnative to
; remover.exe. With redirection on, where System32 is the very folder
; SysWOW64 is, it means the 32-bit twin, but in the folders that are never
; redirected. remover.exe, 32-bit, takes only a form that means one file
; to all; where the view is not certain (no IsWow64Process2 before Windows
; 10 1511, or an ARM32 uninstaller, whose System32 is SysArm32), the path
; goes as it is, and remover.exe refuses it.
!macro _RemoverForm
    StrCpy $0 $9
    System::Call 'kernel32::GetSystemWow64Directory(t .r8, i ${NSIS_MAX_STRLEN}) i .r4'
    StrLen $1 "$SYSDIR\"
    StrCpy $2 $0 $1
    ${If} $4 <> 0
    ${AndIf} $2 == "$SYSDIR\"
        StrCpy $2 $0 "" $1
        !insertmacro _RemoverFolderIdentity "$SYSDIR"
        Push $5
        !insertmacro _RemoverFolderIdentity "$8"
        Pop $1
        ${If} $1 == $5
            StrCpy $4 0
            !insertmacro _RemoverUnredirected "catroot\"
            !insertmacro _RemoverUnredirected "catroot2\"
            !insertmacro _RemoverUnredirected "driverstore\"
            !insertmacro _RemoverUnredirected "drivers\etc\"
            !insertmacro _RemoverUnredirected "logfiles\"
            !insertmacro _RemoverUnredirected "spool\"
            ${If} $4 = 0
                StrCpy $0 "$8\$2"
            ${EndIf}
        ${Else}
            !if ${NSIS_PTR_SIZE} > 4
                StrCpy $4 1
            !else
                ; IMAGE_FILE_MACHINE_I386 (0x14C) for an x86 process under
                ; WOW64, in the low half of a zeroed 32-bit field; "error"
                ; where Windows lacks the call.
                StrCpy $4 0
                System::Call 'kernel32::IsWow64Process2(p -1, *i 0 r5, *i 0 r6) i .r1'
                ${If} $1 != "error"
                ${AndIf} $1 <> 0
                ${AndIf} $5 = 0x14C
                    StrCpy $4 1
                ${EndIf}
            !endif
            ${If} $4 = 1
                GetFullPathName $1 "$SYSDIR\.."
                StrCpy $0 "$1\Sysnative\$2"
            ${EndIf}
        ${EndIf}
    ${EndIf}
!macroend

; $1 = 1 if the path in $0 fits remover.exe: at most 255 bytes (its
; TARGET_PATH_SIZE of 256 with the terminator), in UTF-8 where Windows
; reads its command line so; the ANSI code page never needs more.
!macro _RemoverFits
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r1'
    ${If} $1 > 0
    ${AndIf} $1 <= 256
        StrCpy $1 1
    ${Else}
        StrCpy $1 0
    ${EndIf}
!macroend

; $4 = 1 if a top-level window of remover.exe's class belongs to the
; process whose id is in $8.
!macro _RemoverHasWindow
    StrCpy $2 0
    StrCpy $4 0
    ${Do}
        System::Call 'user32::FindWindowEx(p 0, p r2, t "${REMOVER_NSH_CLASS}", p 0) p .r2'
        ${If} $2 = 0
            ${Break}
        ${EndIf}
        System::Call 'user32::GetWindowThreadProcessId(p r2, *i 0 r1)'
        ${If} $1 = $8
            StrCpy $4 1
            ${Break}
        ${EndIf}
    ${Loop}
!macroend

; The hand-over of the path in $9; $7 = the outcome.
!macro _RemoverHandOver
    !insertmacro _RemoverForm
    !insertmacro _RemoverFits
    ${If} $1 = 0
        ; Its short (8.3) form, where the volume has one that fits.
        GetFullPathName /SHORT $2 $0
        ${If} $2 != ""
            StrCpy $0 $2
            !insertmacro _RemoverFits
        ${EndIf}
    ${EndIf}
    ${If} $1 = 0
        DetailPrint "remover.nsh: $9 is longer than remover.exe takes (255 bytes in UTF-8), and has no short form that fits"
        !insertmacro _RemoverAtReboot
    ${Else}
        InitPluginsDir
        ${IfNot} ${FileExists} "$PLUGINSDIR\remover.exe"
            File "/oname=$PLUGINSDIR\remover.exe" "${REMOVER_EXE}"
        ${EndIf}
        ; remover.exe's own path quoted, the target unquoted: all of the rest
        ; of the command line is the path. The program is named apart too,
        ; so that the system never searches for it along a path with spaces.
        StrCpy $5 '"$PLUGINSDIR\remover.exe" $0'
        StrCpy $6 "$PLUGINSDIR\remover.exe"
        ; A STARTUPINFO (68 bytes, its size first) and a PROCESS_INFORMATION.
        System::Call '*(&l4, &v64) p .r1'
        System::Call '*(p, p, i, i) p .r2'
        ; Suspended, and out of the caller's job where the job allows it
        ; (CREATE_BREAKAWAY_FROM_JOB): a job that kills its processes when
        ; it closes would otherwise take remover.exe with it once the
        ; uninstaller has exited. Where it does not allow it, in the job;
        ; $3 = 1 then.
        StrCpy $3 0
        System::Call 'kernel32::CreateProcess(t r6, t r5, p 0, p 0, i 0, i 0x01000004, p 0, p 0, p r1, p r2) i .r4'
        ${If} $4 = 0
            StrCpy $3 1
            System::Call 'kernel32::CreateProcess(t r6, t r5, p 0, p 0, i 0, i 4, p 0, p 0, p r1, p r2) i .r4'
        ${EndIf}
        System::Call '*$2(p .r5, p .r6, i .r8)'
        System::Free $1
        System::Free $2
        ${If} $4 = 0
            DetailPrint "remover.nsh: remover.exe could not be started for $9"
            !insertmacro _RemoverAtReboot
        ${Else}
            !insertmacro _RemoverStarted
            System::Call 'kernel32::CloseHandle(p r5)'
            System::Call 'kernel32::CloseHandle(p r6)'
        ${EndIf}
    ${EndIf}
!macroend

; remover.exe started suspended: its process in $5, its thread in $6, its
; id in $8, $3 = 1 if it could not leave the caller's job; $7 = the outcome.
!macro _RemoverStarted
    ; $4 = 1 while in a job, and when that cannot be told.
    StrCpy $4 1
    System::Call 'kernel32::IsProcessInJob(p r5, p 0, *i 0 r1) i .r2'
    ${If} $2 <> 0
        StrCpy $4 $1
    ${EndIf}
    Push $4
    ; Only after a refused breakaway is remover.exe certainly in the
    ; caller's own job, whose limits the caller can read: when it kills its
    ; processes as it closes (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE in the
    ; limits, which JOBOBJECT_EXTENDED_LIMIT_INFORMATION holds 16 bytes in),
    ; remover.exe cannot outlive the uninstaller. After a breakaway, a job
    ; it is still in is an outer one whose limits nobody can read.
    StrCpy $2 0
    ${If} $4 <> 0
    ${AndIf} $3 = 1
        !if ${NSIS_PTR_SIZE} > 4
            System::Call '*(&v144) p .r1'
            System::Call 'kernel32::QueryInformationJobObject(p 0, i 9, p r1, i 144, p 0) i .r4'
        !else
            System::Call '*(&v112) p .r1'
            System::Call 'kernel32::QueryInformationJobObject(p 0, i 9, p r1, i 112, p 0) i .r4'
        !endif
        System::Call '*$1(&v16, i .r2)'
        System::Free $1
        IntOp $2 $2 & 0x2000
    ${EndIf}
    Pop $4
    ${If} $2 <> 0
        System::Call 'kernel32::TerminateProcess(p r5, i 0)'
        System::Call 'kernel32::WaitForSingleObject(p r5, i 10000)'
        DetailPrint "remover.nsh: remover.exe would end with this uninstaller's job, which kills its processes when it closes and lets none leave"
        !insertmacro _RemoverAtReboot
    ${Else}
        Push $4
        System::Call 'kernel32::ResumeThread(p r6)'
        ; Idle is only a first sign: a program may be idle before it has its
        ; window, and under WOW64 the wait may return early. The hand-over
        ; is done once its window exists; it refused the path if it ended;
        ; with neither within 5 s, it is ended.
        System::Call 'user32::WaitForInputIdle(p r5, i 10000)'
        System::Call 'kernel32::GetTickCount() i .r3'
        StrCpy $7 ""
        ${Do}
            !insertmacro _RemoverHasWindow
            ${If} $4 = 1
                StrCpy $7 "handed over"
                ${Break}
            ${EndIf}
            System::Call 'kernel32::WaitForSingleObject(p r5, i 10) i .r4'
            ${If} $4 = 0
                StrCpy $7 "refused"
                ${Break}
            ${EndIf}
            System::Call 'kernel32::GetTickCount() i .r4'
            IntOp $4 $4 - $3
        ${LoopWhile} $4 < 5000
        Pop $4
        ${If} $7 == "refused"
            DetailPrint "remover.nsh: remover.exe refused $9 and ended: nothing is deleted"
        ${ElseIf} $7 == ""
            System::Call 'kernel32::TerminateProcess(p r5, i 0)'
            System::Call 'kernel32::WaitForSingleObject(p r5, i 10000)'
            DetailPrint "remover.nsh: remover.exe did not show that it had taken note of $9 within 5 s, and was ended"
            !insertmacro _RemoverAtReboot
        ${ElseIf} $4 <> 0
            StrCpy $7 "handed over, in a job"
            DetailPrint "remover.nsh: remover.exe has $9, but it runs in a job that may end it with this uninstaller"
        ${EndIf}
    ${EndIf}
!macroend

; What remover.exe cannot do for the path in $9: Windows is asked to
; delete it at the next reboot, and then its folder. Windows deletes by
; name at boot, whatever bears the name then: so the file is first renamed
; to a new name in its folder, and only that name is asked for, and
; nothing at all where it cannot be renamed (NSIS holds its own exe so, in
; both modes). An upgrade that writes a new file at the path keeps it.
; Windows grants the deletion only to an elevated uninstaller; where it
; does not, the file gets its name back. $7 = the outcome.
!macro _RemoverAtReboot
    System::Call 'kernel32::GetCurrentProcessId() i .r1'
    System::Call 'kernel32::GetTickCount() i .r2'
    StrCpy $7 "not possible"
    ; The new name must fit NSIS's strings whole: cut, it could be the old
    ; one, which would then be asked for.
    StrLen $4 "$9.remover-$1-$2"
    IntOp $4 $4 + 1
    ${If} $4 < ${NSIS_MAX_STRLEN}
        StrCpy $1 "$9.remover-$1-$2"
        System::Call 'kernel32::MoveFileEx(t r9, t r1, i 0) i .r4'
    ${Else}
        StrCpy $4 0
    ${EndIf}
    ${If} $4 = 0
        DetailPrint "remover.nsh: $9 could not be renamed for its deletion at the next reboot: it is left in place"
    ${Else}
        ; MOVEFILE_DELAY_UNTIL_REBOOT
        System::Call 'kernel32::MoveFileEx(t r1, p 0, i 4) i .r4'
        ${If} $4 = 0
            System::Call 'kernel32::MoveFileEx(t r1, t r9, i 0)'
            DetailPrint "remover.nsh: Windows did not grant the deletion of $9 at the next reboot (it grants it only to an elevated uninstaller): it is left in place"
        ${Else}
            ; The folder by name: Windows removes it at boot only if it is empty.
            GetFullPathName $2 "$9\.."
            System::Call 'kernel32::MoveFileEx(t r2, p 0, i 4)'
            SetRebootFlag true
            StrCpy $7 "left to the reboot"
            DetailPrint "remover.nsh: $9, renamed to $1, goes at the next reboot, and then its folder if it is empty"
        ${EndIf}
    ${EndIf}
!macroend

; Hands PATH over and leaves its outcome on the stack; every register,
; variable and the error flag are as they were.
!macro _RemoverDeleteAfterExit PATH
    !ifndef REMOVER_EXE
        !define REMOVER_EXE "${REMOVER_NSH_DEFAULT}"
    !endif
    ; /FileExists is true for a folder too; a folder has entries, a file none.
    !if ! /FileExists "${REMOVER_EXE}"
    !else if /FileExists "${REMOVER_EXE}${REMOVER_NSH_SEPARATOR}*"
    !else
        !define REMOVER_NSH_FOUND
    !endif
    !ifndef REMOVER_NSH_FOUND
        !error "remover.nsh: REMOVER_EXE is '${REMOVER_EXE}', and there is no such file. Put remover.exe beside remover.nsh, or !define REMOVER_EXE as its path (a relative one is taken from the folder of the script that makensis compiles) before the first use of RemoverDeleteAfterExit."
    !endif
    !undef REMOVER_NSH_FOUND
    Push $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    Push $8
    Push $9
    StrCpy $9 "${PATH}"
    ; The caller's error flag, kept on the stack and put back at the end.
    StrCpy $1 0
    ${If} ${Errors}
        StrCpy $1 1
    ${EndIf}
    Push $1
    !insertmacro _RemoverHandOver
    Pop $1
    ClearErrors
    ${If} $1 = 1
        SetErrors
    ${EndIf}
    ; The outcome below the saved registers, each put back in turn.
    Push $7
    !insertmacro _RemoverRestore $9
    !insertmacro _RemoverRestore $8
    !insertmacro _RemoverRestore $7
    !insertmacro _RemoverRestore $6
    !insertmacro _RemoverRestore $5
    !insertmacro _RemoverRestore $4
    !insertmacro _RemoverRestore $3
    !insertmacro _RemoverRestore $2
    !insertmacro _RemoverRestore $1
    !insertmacro _RemoverRestore $0
!macroend

!macro _RemoverRestore REGISTER
    Exch
    Pop ${REGISTER}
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
