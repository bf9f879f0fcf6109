/* Stands in for remover.exe where a test needs the exact command line that
   the header starts it with: writes it, as UTF-16, to the file that the
   environment variable REMOVER_RECORD names, and exits. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show)
{
    wchar_t path[MAX_PATH];
    const wchar_t* line = GetCommandLineW();
    DWORD written = 0;
    HANDLE file;
    (void)instance, (void)previous, (void)arguments, (void)show;
    if (GetEnvironmentVariableW(L"REMOVER_RECORD", path, MAX_PATH) == 0)
        return 1;
    file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    WriteFile(file, line, (DWORD)(lstrlenW(line) * sizeof(wchar_t)), &written, NULL);
    CloseHandle(file);
    return 0;
}
