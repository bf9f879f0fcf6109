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
; and returns as soon as remover.exe has taken note of the file (a call
; took 106 to 426 ms under Wine, measured inside an uninstaller).
; remover.exe deletes the file that the path names when it starts, and only
; that file, with the content it had then: the uninstaller must not let go
; of it before, and must not write to it after. Hand a file over after its
; last write and close; a log kept open until exit cannot be handed over
; this way. Several paths may each have their own; the same path twice is
; harmless.
;
; On 64-bit Windows a System32 path is handed over as the file this
; uninstaller means by it: the 64-bit one (as Sysnative) when its file
; system redirection is off (${DisableX64FSRedirection}), else the 32-bit
; twin (as SysWOW64), but in the folders that are never redirected.
; remover.exe ends at once on a System32 path, which would mean another
; file to a 64-bit program than to itself.
;
; remover.exe is started out of the uninstaller's job, where the job lets
; it leave: a job that kills its processes when it closes (deployment
; agents and CI runners use such jobs) would otherwise end it with the
; uninstaller. Where the job lets nothing leave and kills on close, the
; header says so in the details and leaves the file and its folder to the
; next reboot, as for a path too long. A path longer than remover.exe takes (255 bytes in UTF-8) is
; said so in the details, and deleted, with its folder, by NSIS at the
; next reboot instead (Delete and RMDir /REBOOTOK; Windows grants that only
; to an elevated uninstaller). No register, variable or error flag of the
; caller's changes.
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
; remover.exe leaves it alone.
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

!macro RemoverDeleteAfterExit PATH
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
    ; The caller's error flag, put back at the end.
    StrCpy $3 0
    ${If} ${Errors}
        StrCpy $3 1
    ${EndIf}
    StrCpy $0 "${PATH}"
    ; On 64-bit Windows (it has SysWOW64), a System32 path means the 64-bit
    ; file to a 64-bit uninstaller or to one that turned redirection off
    ; (${DisableX64FSRedirection}). With redirection on, where System32 is
    ; the very folder SysWOW64 is, it means the 32-bit twin, but in the
    ; folders that are never redirected. remover.exe, 32-bit, takes only a
    ; form that means one file to all: Sysnative for the 64-bit file,
    ; SysWOW64 for the twin.
    StrLen $1 "$WINDIR\System32\"
    StrCpy $2 $0 $1
    ${If} $2 == "$WINDIR\System32\"
    ${AndIf} ${FileExists} "$WINDIR\SysWOW64\*.*"
        StrCpy $2 $0 "" $1
        !insertmacro _RemoverFolderIdentity "$WINDIR\System32"
        Push $5
        !insertmacro _RemoverFolderIdentity "$WINDIR\SysWOW64"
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
                StrCpy $0 "$WINDIR\SysWOW64\$2"
            ${EndIf}
        ${Else}
            StrCpy $0 "$WINDIR\Sysnative\$2"
        ${EndIf}
    ${EndIf}
    ; remover.exe takes at most 255 bytes (its TARGET_PATH_SIZE of 256 with
    ; the terminator), in UTF-8 where Windows reads its command line so; the
    ; ANSI code page never needs more.
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r1'
    ${If} $1 > 256
        DetailPrint "remover.nsh: $0 is longer than remover.exe takes (255 bytes in UTF-8): it and its folder go at the next reboot"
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
        ; uninstaller has exited. Where it does not allow it, in the job.
        System::Call 'kernel32::CreateProcess(t r6, t r5, p 0, p 0, i 0, i 0x01000004, p 0, p 0, p r1, p r2) i .r4'
        ${If} $4 = 0
            System::Call 'kernel32::CreateProcess(t r6, t r5, p 0, p 0, i 0, i 4, p 0, p 0, p r1, p r2) i .r4'
        ${EndIf}
        ; Had the start failed, the handles are null and the calls on them do nothing.
        System::Call '*$2(p .r5, p .r6)'
        System::Free $1
        System::Free $2
        ; Still in a job, and the job kills its processes when it closes
        ; (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE in the limits of the
        ; uninstaller's own job, which JOBOBJECT_EXTENDED_LIMIT_INFORMATION
        ; holds 16 bytes in): remover.exe cannot outlive the uninstaller.
        StrCpy $2 0
        System::Call 'kernel32::IsProcessInJob(p r5, p 0, *i 0 r4)'
        ${If} $4 <> 0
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
        ${If} $2 <> 0
            System::Call 'kernel32::TerminateProcess(p r5, i 0)'
            DetailPrint "remover.nsh: remover.exe would end with this uninstaller's job, which kills its processes when it closes and lets none leave: $0 and its folder go at the next reboot"
            !insertmacro _RemoverAtReboot
        ${Else}
            ; Idle once it has taken note of the file and waits for its first try.
            System::Call 'kernel32::ResumeThread(p r6)'
            System::Call 'user32::WaitForInputIdle(p r5, i 10000)'
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r5)'
        System::Call 'kernel32::CloseHandle(p r6)'
    ${EndIf}
    ClearErrors
    ${If} $3 = 1
        SetErrors
    ${EndIf}
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
!macroend

; What remover.exe cannot do for the path in $0: NSIS asks Windows to delete
; it, and then its folder, at the next reboot (Windows grants that only to
; an elevated uninstaller).
!macro _RemoverAtReboot
    Delete /REBOOTOK $0
    GetFullPathName $1 "$0\.."
    RMDir /REBOOTOK $1
!macroend

!define RemoverDeleteAfterExit "!insertmacro RemoverDeleteAfterExit"

!endif
