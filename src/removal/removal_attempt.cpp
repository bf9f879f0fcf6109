#include "removal_attempt.h"

#include "path_split.h"
#include "platform.h"
#include "target_path.h"

static char PathDrive[16];
static char PathDir[TARGET_PATH_SIZE];
static char PathName[TARGET_PATH_SIZE];
static char PathExt[TARGET_PATH_SIZE];

// Set once DeleteFileA has succeeded: from then on the attempts only wait
// for the name to go, since a second deletion of a marked file fails.
static bool TargetDeleted;

static char* AppendText(char* out, const char* text)
{
    while (*text != '\0')
        *out++ = *text++;
    return out;
}

// TargetPath becomes the drive followed directly by the directory: never
// longer than the file's path it came from, so it always fits.
static void StoreFolderPath()
{
    *AppendText(AppendText(TargetPath, PathDrive), PathDir) = '\0';
}

// DeleteFileA refuses a read-only file for ever; the caller asked for it to
// go, so the flag goes, as with del /f, and the next attempt deletes it.
// Folders are left alone, and so is every other attribute.
static void ClearReadOnlyTarget()
{
    DWORD attributes = GetFileAttributesA(TargetPath);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != FILE_ATTRIBUTE_READONLY)
        return;
    SetFileAttributesA(TargetPath, attributes & ~FILE_ATTRIBUTE_READONLY);
}

// A file that another process holds with delete sharing is only marked by
// DeleteFileA: its name, and with it the folder, stays until that handle
// closes. Any answer but "not found" means the name is still there.
static bool TargetNameRemains()
{
    if (GetFileAttributesA(TargetPath) != INVALID_FILE_ATTRIBUTES)
        return true;
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool TryRemoveTarget()
{
    if (!TargetDeleted) {
        // In use, absent or not a file: all alike, the next tick tries again.
        // Only a refusal can be the read-only flag; a file in use is a
        // sharing violation.
        if (!DeleteFileA(TargetPath)) {
            if (GetLastError() == ERROR_ACCESS_DENIED)
                ClearReadOnlyTarget();
            return false;
        }
        TargetDeleted = true;
    }
    if (TargetNameRemains())
        return false;
    // This target is done; whatever TargetPath names next starts afresh.
    TargetDeleted = false;
    SplitPath(TargetPath, PathDrive, PathDir, PathName, PathExt);
    StoreFolderPath();
    // Goes only when empty, and is never tried again; an empty path removes nothing.
    RemoveDirectoryA(TargetPath);
    return true;
}
