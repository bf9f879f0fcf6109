/* The recipe's DeleteAfterExit as a test calls it: on any target, from a
   32-bit or a 64-bit build, with the caller's file system redirection on
   or off, and with the fall-back after it.
     recipe_driver REMOVER TARGET [unredirected] [fall-back | reboot-only]
   The exit status is DeleteAfterExit's result; with fall-back, where that
   result leaves the file to DeleteAtReboot, FALL_BACK_STATUS and
   DeleteAtReboot's result; with reboot-only, that of DeleteAtReboot alone. */

#include "delete_after_exit.h"
#include "recipe_driver.h"

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR arguments, int show)
{
    int count = 0, i, result;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    void* redirection = NULL;
    BOOL fallBack = FALSE, rebootOnly = FALSE;
    (void)instance, (void)previous, (void)arguments, (void)show;
    if (argv == NULL || count < 3)
        return 100;
    for (i = 3; i < count; ++i) {
        if (lstrcmpW(argv[i], L"unredirected") == 0 && !Wow64DisableWow64FsRedirection(&redirection))
            return 101;
        if (lstrcmpW(argv[i], L"fall-back") == 0)
            fallBack = TRUE;
        if (lstrcmpW(argv[i], L"reboot-only") == 0)
            rebootOnly = TRUE;
    }
    if (rebootOnly)
        return FALL_BACK_STATUS + DeleteAtReboot(argv[2]);
    result = DeleteAfterExit(argv[1], argv[2]);
    if (fallBack && MayDeleteAtReboot(result))
        return FALL_BACK_STATUS + DeleteAtReboot(argv[2]);
    return result;
}
