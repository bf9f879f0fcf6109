/* The recipe's DeleteAfterExit as a test calls it: on any target, from a
   32-bit or a 64-bit build, with the caller's file system redirection on
   or off.
     recipe_driver REMOVER TARGET [unredirected]
   The exit status is DeleteAfterExit's result. */

#include "delete_after_exit.h"

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR arguments, int show)
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    void* redirection = NULL;
    (void)instance, (void)previous, (void)arguments, (void)show;
    if (argv == NULL || count < 3)
        return 100;
    if (count > 3 && !Wow64DisableWow64FsRedirection(&redirection))
        return 101;
    return DeleteAfterExit(argv[1], argv[2]);
}
