/* DeleteAfterExit, declared in delete_after_exit.h: an uninstaller's last
   step, which hands its own exe to remover.exe before it exits.
   remover.exe, installed beside the uninstaller, is first copied into a new
   folder of its own, made for this run with a unique name, and started
   from there: never from a fixed name in a shared temporary folder, where
   another process could have put a program of its own first. Elevated, the
   folder is made under the Windows temporary folder with an access list
   that lets only administrators and SYSTEM in, so no unelevated process can
   add or swap a file there. Link with advapi32. */

#include "delete_after_exit.h"

#include <sddl.h>

static BOOL IsElevated(void)
{
    TOKEN_ELEVATION elevation = {0};
    DWORD size = sizeof elevation;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return FALSE;
    if (!GetTokenInformation(token, TokenElevation, &elevation, size, &size))
        elevation.TokenIsElevated = 0;
    CloseHandle(token);
    return elevation.TokenIsElevated != 0;
}

/* A new folder, never one that exists already: CreateDirectoryW fails on
   those, whoever made them. */
static BOOL MakePrivateFolder(wchar_t folder[MAX_PATH])
{
    wchar_t base[MAX_PATH];
    SECURITY_ATTRIBUTES security = {sizeof security, NULL, FALSE};
    BOOL made = FALSE;
    DWORD attempt;
    if (IsElevated()) {
        UINT length = GetSystemWindowsDirectoryW(base, MAX_PATH - 40);
        if (length == 0 || length >= MAX_PATH - 40)
            return FALSE;
        lstrcatW(base, L"\\Temp\\");
        /* Full access for SYSTEM and Administrators, nothing inherited. */
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                &security.lpSecurityDescriptor, NULL))
            return FALSE;
    } else {
        DWORD length = GetTempPathW(MAX_PATH - 40, base);
        if (length == 0 || length >= MAX_PATH - 40)
            return FALSE;
    }
    for (attempt = 0; attempt < 100 && !made; ++attempt) {
        wsprintfW(folder, L"%sremover-%lu-%lu", base, GetCurrentProcessId(),
                  GetTickCount() + attempt);
        made = CreateDirectoryW(folder, &security);
        if (!made && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    LocalFree(security.lpSecurityDescriptor);
    return made;
}

/* remover.exe is a 32-bit program. On 64-bit Windows a System32 path means
   the 64-bit file to a 64-bit caller, or to a 32-bit one that has turned
   redirection off, and the 32-bit twin to
   a 32-bit caller with redirection on (its System32 is then its SysWOW64),
   but in the few folders that are never redirected. remover.exe takes only a form that means one file to
   every caller: Sysnative for the 64-bit file, SysWOW64 for the twin, and
   ends at once on a System32 one. name gets target in that form. */
static const wchar_t* const NEVER_REDIRECTED[] = {
    L"catroot\\", L"catroot2\\", L"driverstore\\", L"drivers\\etc\\", L"logfiles\\", L"spool\\",
};

static BOOL StartsWith(const wchar_t* text, const wchar_t* prefix)
{
    wchar_t head[MAX_PATH];
    int length = lstrlenW(prefix);
    if (length >= MAX_PATH || lstrlenW(text) < length)
        return FALSE;
    lstrcpynW(head, text, length + 1);
    return lstrcmpiW(head, prefix) == 0;
}

/* The volume and index of a folder, as this process sees it; FALSE when it
   cannot be opened. */
static BOOL FolderIdentity(const wchar_t* folder, BY_HANDLE_FILE_INFORMATION* identity)
{
    BOOL read;
    HANDLE handle = CreateFileW(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return FALSE;
    read = GetFileInformationByHandle(handle, identity);
    CloseHandle(handle);
    return read;
}

/* True when this process's System32 is SysWOW64: a 32-bit process whose
   file system redirection is on. */
static BOOL SeesTheTwins(const wchar_t* system32, const wchar_t* syswow64)
{
    BY_HANDLE_FILE_INFORMATION a, b;
    return FolderIdentity(system32, &a) && FolderIdentity(syswow64, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

static void NameForRemover(const wchar_t* target, wchar_t name[MAX_PATH + 20])
{
    wchar_t windows[MAX_PATH], system32[MAX_PATH + 20], syswow64[MAX_PATH];
    const wchar_t* rest;
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    size_t i;
    lstrcpynW(name, target, MAX_PATH + 20);
    if (length == 0 || length >= MAX_PATH || GetSystemWow64DirectoryW(syswow64, MAX_PATH) == 0)
        return; /* 32-bit Windows: nothing is redirected */
    wsprintfW(system32, L"%s\\System32\\", windows);
    if (!StartsWith(target, system32))
        return;
    rest = target + lstrlenW(system32);
    if (!SeesTheTwins(system32, syswow64)) {
        wsprintfW(name, L"%s\\Sysnative\\%s", windows, rest);
        return;
    }
    for (i = 0; i < sizeof NEVER_REDIRECTED / sizeof NEVER_REDIRECTED[0]; ++i) {
        if (StartsWith(rest, NEVER_REDIRECTED[i]))
            return;
    }
    wsprintfW(name, L"%s\\SysWOW64\\%s", windows, rest);
}

/* True when process, started in the caller's job because the job lets no
   process leave it, will be killed when the job closes, which may be as
   soon as the caller has exited (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE). The
   limits are those of the caller's own job, which process shares. */
static BOOL DiesWithCallersJob(HANDLE process)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    BOOL inJob = FALSE;
    ZeroMemory(&limits, sizeof limits);
    if (!IsProcessInJob(process, NULL, &inJob) || !inJob)
        return FALSE;
    if (!QueryInformationJobObject(NULL, JobObjectExtendedLimitInformation, &limits, sizeof limits, NULL))
        return FALSE;
    return (limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0;
}

int DeleteAfterExit(const wchar_t* remover, const wchar_t* target)
{
    wchar_t folder[MAX_PATH], copy[MAX_PATH], name[MAX_PATH + 20], commandLine[2 * MAX_PATH + 40];
    STARTUPINFOW startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    NameForRemover(target, name);
    /* remover.exe takes at most 255 bytes (its TARGET_PATH_SIZE of 256 with
       the terminator), in UTF-8 where Windows reads its command line so;
       the ANSI code page never needs more. */
    if (WideCharToMultiByte(CP_UTF8, 0, name, -1, NULL, 0, NULL, NULL) > 256)
        return REMOVER_PATH_TOO_LONG;
    if (!MakePrivateFolder(folder))
        return REMOVER_NOT_STARTED;
    wsprintfW(copy, L"%s\\remover.exe", folder);
    /* remover.exe's own path quoted, the target unquoted: all of the rest of
       the command line is the path. */
    wsprintfW(commandLine, L"\"%s\" %s", copy, name);
    /* Suspended, and out of the caller's job where the job allows it: one
       that kills its processes when it closes would otherwise take
       remover.exe with it. Where it does not allow it, in the job. */
    if (!CopyFileW(remover, copy, TRUE) ||
        (!CreateProcessW(copy, commandLine, NULL, NULL, FALSE, CREATE_SUSPENDED | CREATE_BREAKAWAY_FROM_JOB,
                         NULL, folder, &startup, &process) &&
         !CreateProcessW(copy, commandLine, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, folder, &startup,
                         &process))) {
        DeleteFileW(copy);
        RemoveDirectoryW(folder);
        return REMOVER_NOT_STARTED;
    }
    if (DiesWithCallersJob(process.hProcess)) {
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        DeleteFileW(copy);
        RemoveDirectoryW(folder);
        return REMOVER_WOULD_DIE_WITH_JOB;
    }
    /* remover.exe deletes the file that the path names when it starts, and
       only that file: it is idle once it has identified it, and only then
       may the caller let go of the file. */
    ResumeThread(process.hThread);
    WaitForInputIdle(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return REMOVER_STARTED;
}
