/* An uninstaller's last step: hand its own exe to remover.exe and exit.
   remover.exe, installed beside the uninstaller, is first copied into a new
   folder of its own, made for this run with a unique name, and started
   from there: never from a fixed name in a shared temporary folder, where
   another process could have put a program of its own first. Elevated, the
   folder is made under the Windows temporary folder with an access list
   that lets only administrators and SYSTEM in, so no unelevated process can
   add or swap a file there. Link with advapi32. */

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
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

/* Starts remover.exe on target and returns once it has taken note of the
   file; FALSE if it could not start it. */
BOOL DeleteAfterExit(const wchar_t* remover, const wchar_t* target)
{
    wchar_t folder[MAX_PATH], copy[MAX_PATH], commandLine[MAX_PATH + 300];
    STARTUPINFOW startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    /* remover.exe takes at most 255 bytes, in UTF-8 where Windows reads its
       command line so; the ANSI code page never needs more. */
    if (WideCharToMultiByte(CP_UTF8, 0, target, -1, NULL, 0, NULL, NULL) > 256)
        return FALSE;
    if (!MakePrivateFolder(folder))
        return FALSE;
    wsprintfW(copy, L"%s\\remover.exe", folder);
    /* remover.exe's own path quoted, the target unquoted: all of the rest of
       the command line is the path. */
    wsprintfW(commandLine, L"\"%s\" %s", copy, target);
    if (!CopyFileW(remover, copy, TRUE) ||
        !CreateProcessW(copy, commandLine, NULL, NULL, FALSE, 0, NULL, folder,
                        &startup, &process)) {
        DeleteFileW(copy);
        RemoveDirectoryW(folder);
        return FALSE;
    }
    /* remover.exe deletes the file that the path names when it starts, and
       only that file: it is idle once it has identified it, and only then
       may the caller let go of the file. */
    WaitForInputIdle(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return TRUE;
}

/* The uninstaller, with the rest of its work done: remover.exe, installed
   beside it, goes now, as the copy runs; then its own exe, and the install
   folder when that is empty. */
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR arguments, int show)
{
    wchar_t self[MAX_PATH], remover[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
    (void)instance, (void)previous, (void)arguments, (void)show;
    if (length == 0 || length == MAX_PATH)
        return 1;
    lstrcpyW(remover, self);
    lstrcpyW(wcsrchr(remover, L'\\') + 1, L"remover.exe");
    if (!DeleteAfterExit(remover, self))
        return 1;
    DeleteFileW(remover);
    return 0;
}
