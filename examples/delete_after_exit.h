/* Hands a file that is still in use, usually the uninstaller's own exe, to
   remover.exe, which deletes it once it is released, then its folder if
   that is empty by then. Build delete_after_exit.c with your uninstaller,
   as 32-bit or 64-bit as it is, and link advapi32. */

#ifndef DELETE_AFTER_EXIT_H
#define DELETE_AFTER_EXIT_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

/* What DeleteAfterExit came to. Only the two "started" results mean that
   remover.exe has the file; after any other, it is not left running, and
   DeleteAtReboot may ask Windows for the deletion instead, but after
   REMOVER_REFUSED it should not: remover.exe ends at once on a path that
   could name another file than the one meant. */
enum {
    REMOVER_STARTED = 0,            /* remover.exe has taken note of the file */
    REMOVER_NOT_STARTED = 1,        /* no private folder, no copy, no process,
                                       or no window in time */
    REMOVER_PATH_TOO_LONG = 2,      /* over 255 bytes, and no short form that fits */
    REMOVER_WOULD_DIE_WITH_JOB = 3, /* the caller's job kills on close and
                                       lets nothing leave */
    REMOVER_REFUSED = 4,            /* remover.exe ended at once on the path */
    REMOVER_STARTED_IN_JOB = 5      /* taken note of, but still in a job: the
                                       caller's, which kills nothing on close,
                                       or an outer one, whose limits nobody
                                       can read and which may end it */
};

/* Starts remover (the path of remover.exe, which is copied first into a
   new private folder) on target and returns REMOVER_STARTED once
   remover.exe's window exists, which it makes only once it has identified
   the file; else one of the results above. */
int DeleteAfterExit(const wchar_t* remover, const wchar_t* target);

/* What DeleteAtReboot came to. */
enum {
    REBOOT_SCHEDULED = 0,   /* renamed, and the new name is to go at the next reboot */
    REBOOT_NOT_RENAMED = 1, /* target could not be renamed: nothing is scheduled */
    REBOOT_NOT_GRANTED = 2  /* Windows refused the deletion at reboot (it grants
                               it only to an elevated caller): target is left
                               as it was */
};

/* Asks Windows to delete target at the next reboot, and then its folder if
   that is empty by then. Windows deletes by name at boot, whatever bears
   the name then, so target is first renamed to a new name of its own in
   the same folder, and only that name is scheduled: an upgrade that writes
   a new file at target's path keeps it. */
int DeleteAtReboot(const wchar_t* target);

#endif
