/* An uninstaller's last step, with the rest of its work done: remover.exe,
   installed beside it, goes now, as the copy runs; then its own exe, and
   the install folder when that is empty. Where remover.exe cannot start or
   cannot outlive the uninstaller, Windows is asked to delete both at the
   next reboot (it grants that only to an elevated uninstaller); where it
   refused the path, or Windows denies its deletion, nothing is. The exit status is DeleteAfterExit's
   result. Built with delete_after_exit.c. */

#include "delete_after_exit.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR arguments, int show)
{
    static const wchar_t removerName[] = L"remover.exe";
    wchar_t self[MAX_PATH], remover[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
    wchar_t* name;
    int result;
    (void)instance, (void)previous, (void)arguments, (void)show;
    if (length == 0 || length == MAX_PATH)
        return REMOVER_NOT_STARTED;
    lstrcpyW(remover, self);
    name = wcsrchr(remover, L'\\') + 1;
    if (name - remover + lstrlenW(removerName) >= MAX_PATH)
        return REMOVER_NOT_STARTED;
    lstrcpyW(name, removerName);
    result = DeleteAfterExit(remover, self);
    DeleteFileW(remover);
    if (MayDeleteAtReboot(result))
        DeleteAtReboot(self);
    return result;
}
