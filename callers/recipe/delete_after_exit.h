/* Hands a file that is still in use, usually the uninstaller's own exe, to
   remover.exe, which deletes it once it is released, then its folder if
   that is empty by then. Build delete_after_exit.c with your uninstaller,
   as 32-bit or 64-bit as it is, and link advapi32. Windows Vista and later. */

#ifndef DELETE_AFTER_EXIT_H
#define DELETE_AFTER_EXIT_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

/* What DeleteAfterExit came to, one row each (the guide's table of
   outcomes gives each its meaning): the result and its value; whether
   DeleteAtReboot may take the file then (MayDeleteAtReboot); and what
   remover.nsh tells of it, its words and its details' line ("" where the
   fall-back's outcome tells it). Only the two "handed over" results mean
   that remover.exe has the file, or has already deleted it; after any
   other, it is not left running.
   A relative path (a drive-relative D:file too) means what it means to
   the caller, as to DeleteFileW: it is made full against the caller's
   current folder first, and only that full form is handed over, checked
   and renamed. */
#define REMOVER_RESULTS(ROW) \
    /* remover.exe has taken note of the file, or has deleted it already */ \
    ROW(REMOVER_HANDED_OVER, 0, FALSE, "handed over", "") \
    /* no private folder, no copy, no process, no window in time, or none \
       that this desktop can make */ \
    ROW(REMOVER_NOT_STARTED, 1, TRUE, "", "remover.exe did not start, or made no window in time") \
    /* over 255 bytes, and no short form that fits */ \
    ROW(REMOVER_PATH_TOO_LONG, 2, TRUE, "", "over 255 bytes in UTF-8, with no short form that fits") \
    /* the caller's job kills on close and lets nothing leave */ \
    ROW(REMOVER_WOULD_DIE_WITH_JOB, 3, TRUE, "", \
        "remover.exe would end with this job, which kills on close and lets none leave") \
    /* remover.exe ended at once on the path: it could name another file */ \
    ROW(REMOVER_REFUSED, 4, FALSE, "refused", "remover.exe refused it: nothing is deleted") \
    /* taken note of, but still in a job: the caller's, which kills \
       nothing on close, or an outer one, whose limits nobody can read and \
       which may end it */ \
    ROW(REMOVER_HANDED_OVER_IN_JOB, 5, FALSE, "handed over, in a job", \
        "remover.exe has it, in a job that may end it with this uninstaller") \
    /* Windows denies the file's deletion for good (an access list, a \
       read-only medium or volume), as told before remover.exe starts, or, \
       for a read-only file, at its first attempt: the file stays */ \
    ROW(REMOVER_DENIED, 6, FALSE, "denied", \
        "its deletion is denied for good (a read-only medium, an access list): nothing is deleted") \
    /* the path's full form, read against the caller's current folder, \
       cannot be made, or names another file than the path as given: \
       nothing is started */ \
    ROW(REMOVER_NO_FULL_FORM, 7, FALSE, "not possible", \
        "its full form from the current folder names another file, or none: nothing is deleted") \
    /* the path names nothing at the call, or is a name no file may bear: \
       nothing is started */ \
    ROW(REMOVER_NOTHING_THERE, 8, FALSE, "nothing to hand over", "no such file: nothing to hand over") \
    /* the path names a folder: nothing is started */ \
    ROW(REMOVER_NOT_A_FILE, 9, FALSE, "not a file", "a folder, no file: nothing is deleted")

#define REMOVER_RESULT_VALUE(result, value, fallsBack, words, line) result = value,
enum { REMOVER_RESULTS(REMOVER_RESULT_VALUE) };
#undef REMOVER_RESULT_VALUE

/* The bound on DeleteAfterExit's wait for remover.exe's window, counted
   from the call, copying and starting included: a scanner that looks at
   a new program first may take seconds. */
#define HAND_OVER_MS 5000

/* Starts remover (the path of remover.exe, which is copied first into a
   new private folder) on target and returns REMOVER_HANDED_OVER once
   remover.exe's window exists, which it makes only once it has identified
   the file (for a read-only file, once its first attempt has not given
   the file up); else one of the results above. It returns within
   HAND_OVER_MS of the call, and for a read-only file
   FIRST_ATTEMPT_MS more once the window exists. */
/* One retry period of remover.exe's, 250 ms, and a little more: its
   first attempt, which ends it where a read-only file's deletion is
   denied for good. */
#define FIRST_ATTEMPT_MS 400
int DeleteAfterExit(const wchar_t* remover, const wchar_t* target);
/* Once remover.exe has deleted the file, it withdraws, where it runs
   elevated, the deletions of that very name pending at the next reboot,
   and its folder's once it has removed that too (NSIS's usual mode asks
   for both): none before, so that a remover.exe ended before the release
   leaves the file to the reboot. */

/* TRUE for the results of DeleteAfterExit after which remover.exe cannot
   have the file and DeleteAtReboot may ask Windows for it instead. */
BOOL MayDeleteAtReboot(int result);

/* What DeleteAtReboot came to. */
enum {
    REBOOT_SCHEDULED = 0,      /* renamed, and the new name is to go at the next reboot */
    REBOOT_NOT_RENAMED = 1,    /* target could not be renamed: nothing is scheduled */
    REBOOT_NOT_GRANTED = 2,    /* Windows refused the deletion at reboot (it grants
                                  it only to an elevated caller): target is left
                                  as it was */
    REBOOT_NOT_A_LOCAL_FILE = 3 /* target is a folder, a device or a file on a
                                   network share, which Windows does not delete
                                   at boot: nothing is renamed or scheduled */
};

/* Asks Windows to delete target, a file on a local volume, at the next
   reboot, and then its folder if that is empty by then. Windows deletes by
   name at boot, whatever bears the name then, so target is first renamed
   to a new name of its own in the same folder, and only that name is
   scheduled: an upgrade that writes a new file at target's path keeps it.
   A relative target is made full as DeleteAfterExit makes it, and where
   that cannot be, nothing is renamed (REBOOT_NOT_RENAMED). */
int DeleteAtReboot(const wchar_t* target);

#endif
