/* Starts a program with exactly the command line it is given, as an
   uninstaller's CreateProcess would, waits for it and exits with its exit
   status. Both come in the environment, which Wine passes on unchanged,
   not as arguments, which it would quote:
     START_EXACT_PROGRAM   the program's Windows path
     START_EXACT_LINE      its whole command line, its own name first
   tools/wine-session builds it for its exact verb. */

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

static wchar_t Program[32768];
static wchar_t Line[32768];

int wmain(void)
{
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process;
    DWORD status = 0;
    if (!GetEnvironmentVariableW(L"START_EXACT_PROGRAM", Program, 32768) ||
        !GetEnvironmentVariableW(L"START_EXACT_LINE", Line, 32768))
        return 125;
    if (!CreateProcessW(Program, Line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return 126;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    return (int)status;
}
