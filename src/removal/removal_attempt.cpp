#include "removal_attempt.h"

#include "path_split.h"
#include "platform.h"
#include "target_path.h"

static char PathDrive[16];
static char PathDir[TARGET_PATH_SIZE];
static char PathName[TARGET_PATH_SIZE];
static char PathExt[TARGET_PATH_SIZE];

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

bool TryRemoveTarget()
{
    // In use, absent or not a file: all alike, the next tick tries again.
    if (!DeleteFileA(TargetPath))
        return false;
    SplitPath(TargetPath, PathDrive, PathDir, PathName, PathExt);
    StoreFolderPath();
    // Goes only when empty, and is never tried again; an empty path removes nothing.
    RemoveDirectoryA(TargetPath);
    return true;
}
