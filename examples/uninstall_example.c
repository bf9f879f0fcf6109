/* An uninstaller's last step, with the rest of its work done: remover.exe,
   installed beside it, goes now, as the copy runs; then its own exe, and
   the install folder when that is empty. Where remover.exe cannot help,
   Windows is asked to delete both at the next reboot (it grants that only
   to an elevated uninstaller), and the exit status says why. Built with
   delete_after_exit.c. */

#include "delete_after_exit.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR arguments, int show)
{
    wchar_t self[MAX_PATH], remover[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
    int result;
    (void)instance, (void)previous, (void)arguments, (void)show;
    if (length == 0 || length == MAX_PATH)
        return REMOVER_NOT_STARTED;
    lstrcpyW(remover, self);
    lstrcpyW(wcsrchr(remover, L'\\') + 1, L"remover.exe");
    result = DeleteAfterExit(remover, self);
    DeleteFileW(remover);
    if (result != REMOVER_STARTED) {
        MoveFileExW(self, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        *wcsrchr(self, L'\\') = L'\0';
        MoveFileExW(self, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    return result;
}
