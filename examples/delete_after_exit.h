/* Hands a file that is still in use, usually the uninstaller's own exe, to
   remover.exe, which deletes it once it is released, then its folder if
   that is empty by then. Build delete_after_exit.c with your uninstaller,
   as 32-bit or 64-bit as it is, and link advapi32. */

#ifndef DELETE_AFTER_EXIT_H
#define DELETE_AFTER_EXIT_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

/* What DeleteAfterExit came to. */
enum {
    REMOVER_STARTED = 0,     /* remover.exe has taken note of the file */
    REMOVER_NOT_STARTED = 1, /* no private folder, no copy, or no process */
    REMOVER_PATH_TOO_LONG = 2,
    REMOVER_WOULD_DIE_WITH_JOB = 3
};

/* Starts remover (the path of remover.exe, which is copied first into a
   new private folder) on target and returns REMOVER_STARTED once it has
   taken note of the file; else why not, and remover.exe is not left
   running. */
int DeleteAfterExit(const wchar_t* remover, const wchar_t* target);

#endif
