#include "removal_attempt.h"

#include "path_split.h"
#include "platform.h"
#include "remover_contract.h"
#include "target_path.h"

static char PathDrive[16];
static char PathDir[TARGET_PATH_SIZE];
static char PathName[TARGET_PATH_SIZE];
static char PathExt[TARGET_PATH_SIZE];

// The folder that held the target at start, and the identities of both.
static char FolderPath[TARGET_PATH_SIZE];
static BY_HANDLE_FILE_INFORMATION TargetFile;
static BY_HANDLE_FILE_INFORMATION TargetFolder;
static bool FolderIdentified;

// Set once the deletion was accepted: from then on the attempts only wait
// for the name to go, which a holder with delete sharing delays.
static bool TargetDeleted;

// The right to write attributes is asked for only where the read-only flag
// must go, as a user may be allowed to delete a file but not that: for a
// file read-only at start, or made so since and refused for it.
static DWORD AttributeRight;

// Once the file's name has gone, the tries left for its folder: one at
// once, then one a tick for FOLDER_RETRY_MS.
constexpr int FOLDER_TRIES = FOLDER_RETRY_MS / REMOVE_TIMER_MS + 1;
static int FolderTicksLeft;

// What the target's name names now: nothing, another file or new content,
// the target (its identity read), or cannot tell (a pending deletion on
// Windows refuses every open).
enum NameState { NAME_GONE, NAME_OF_ANOTHER, NAME_OF_TARGET, NAME_UNREADABLE };

static char* AppendText(char* out, const char* text)
{
    while (*text != '\0')
        *out++ = *text++;
    return out;
}

// The name itself, never what a link points to, and shared in every way,
// so that no holder's share mode refuses it for that reason alone.
static HANDLE OpenName(const char* path, DWORD access, DWORD flags)
{
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
}

// The identity of what path names, through a handle that asks for no
// access, so that it opens even a file held without any sharing. 0 on
// success, else why the name could not be opened (ERROR_FILE_NOT_FOUND,
// say), or ERROR_INVALID_FUNCTION for a device.
static DWORD ReadIdentityOf(const char* path, DWORD flags, BY_HANDLE_FILE_INFORMATION* identity)
{
    HANDLE handle = OpenName(path, 0, flags);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    // A device's information means nothing here.
    bool read = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, identity);
    DWORD error = read ? 0 : ERROR_INVALID_FUNCTION;
    CloseHandle(handle);
    return error;
}

// The same object: the volume serial number and the file index.
static bool SameObject(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexLow == b.nFileIndexLow &&
           a.nFileIndexHigh == b.nFileIndexHigh;
}

// The same file with the same content: a file written over in place keeps
// its index but not its last-write time or size, and a new file may get
// the index of one just deleted (Wine reuses inodes).
static bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return SameObject(a, b) && a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
           a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime &&
           a.nFileSizeLow == b.nFileSizeLow && a.nFileSizeHigh == b.nFileSizeHigh;
}

// How a recorded identity is compared: a file's with its content, a
// folder's by the object alone, as its last-write time changes when the
// file goes.
typedef bool (*Comparison)(const BY_HANDLE_FILE_INFORMATION&, const BY_HANDLE_FILE_INFORMATION&);

// The name goes when the last handle of the object closes.
static bool MarkForDeletion(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

// Its times are never set: times of zero stay as they are, and so does the identity.
static FILE_BASIC_INFO BasicInfo;

static BOOL SetAttributes(HANDLE handle, DWORD attributes)
{
    BasicInfo.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &BasicInfo, sizeof BasicInfo);
}

// A read-only file refuses deletion; the caller asked for it to go, so the
// flag goes too, as with del /f. A file still refused (a running exe, say)
// gets it back. A handle without the right to clear it asks for it the
// next time.
static bool DeleteThroughHandle(HANDLE file, DWORD attributes)
{
    if (MarkForDeletion(file))
        return true;
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return false;
    if (!SetAttributes(file, attributes & ~FILE_ATTRIBUTE_READONLY)) {
        AttributeRight = FILE_WRITE_ATTRIBUTES;
        return false;
    }
    if (MarkForDeletion(file))
        return true;
    SetAttributes(file, attributes);
    return false;
}

static bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Windows refuses every open of a file whose deletion is pending; Wine opens it.
static NameState TargetNameState()
{
    BY_HANDLE_FILE_INFORMATION now;
    DWORD error = ReadIdentityOf(TargetPath, FILE_FLAG_BACKUP_SEMANTICS, &now);
    if (error == 0)
        return SameFile(now, TargetFile) ? NAME_OF_TARGET : NAME_OF_ANOTHER;
    return IsNotFound(error) ? NAME_GONE : NAME_UNREADABLE;
}

bool NamesTheTarget(const char* path)
{
    BY_HANDLE_FILE_INFORMATION now;
    return ReadIdentityOf(path, 0, &now) == 0 && SameFile(now, TargetFile);
}

// Where the walk up from the target has got to.
static char ViewPath[TARGET_PATH_SIZE];

// ViewPath becomes the folder that holds what it names, without its final
// separator (a folder's name ends where a split finds it) unless that is
// the root's own. False when nothing is above it.
static bool CutViewPathToFolder()
{
    SplitPath(ViewPath, PathDrive, PathDir, PathName, PathExt);
    if (PathName[0] == '\0' && PathExt[0] == '\0')
        return false;
    char* end = AppendText(AppendText(ViewPath, PathDrive), PathDir);
    if (PathDir[0] != '\0' && PathDir[1] != '\0')
        --end;
    *end = '\0';
    return true;
}

bool SeenAlikeInBothViews(RedirectionSwitch redirect)
{
    *AppendText(ViewPath, TargetPath) = '\0';
    for (;;) {
        // Unredirected first, then as this program sees it, which stays.
        BY_HANDLE_FILE_INFORMATION seen[2];
        DWORD error[2];
        for (BOOLEAN redirected = FALSE; redirected <= TRUE; ++redirected) {
            redirect(redirected);
            error[redirected] = ReadIdentityOf(ViewPath, FILE_FLAG_BACKUP_SEMANTICS, &seen[redirected]);
        }
        if (error[FALSE] == 0)
            return error[TRUE] == 0 && SameObject(seen[FALSE], seen[TRUE]);
        if (!IsNotFound(error[FALSE]) || !CutViewPathToFolder())
            return false;
    }
}

bool IdentifyTarget()
{
    TargetDeleted = false;
    FolderTicksLeft = 0;
    // A folder opens only with backup semantics: here it fails to open.
    if (ReadIdentityOf(TargetPath, 0, &TargetFile) != 0 ||
        (TargetFile.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    AttributeRight = (TargetFile.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? FILE_WRITE_ATTRIBUTES : 0;

    // The drive followed directly by the directory: never longer than the
    // file's path, so it fits. A bare name gives an empty path: no folder.
    SplitPath(TargetPath, PathDrive, PathDir, PathName, PathExt);
    *AppendText(AppendText(FolderPath, PathDrive), PathDir) = '\0';
    FolderIdentified = ReadIdentityOf(FolderPath, FILE_FLAG_BACKUP_SEMANTICS, &TargetFolder) == 0;
    return true;
}

// What one try at deleting a recorded object came to.
enum DeletionOutcome { DELETION_REFUSED, DELETION_ACCEPTED, NOT_THE_RECORDED, NOT_OPENED };

// The check and the deletion are one operation on one handle: between a
// check by name and a deletion by name, another process could make the
// name mean some other file or folder. The handle changes attributes only
// when opened with that right, as a file's may be; a folder's never is, so
// its read-only flag stays, and so does the folder.
static DeletionOutcome DeleteIfRecorded(const char* path, DWORD access, DWORD flags,
                                        const BY_HANDLE_FILE_INFORMATION& recorded, Comparison same)
{
    HANDLE handle = OpenName(path, DELETE | access, flags);
    if (handle == INVALID_HANDLE_VALUE)
        return NOT_OPENED;
    BY_HANDLE_FILE_INFORMATION now;
    DeletionOutcome outcome = NOT_THE_RECORDED;
    if (GetFileInformationByHandle(handle, &now) && same(now, recorded))
        outcome = DeleteThroughHandle(handle, now.dwFileAttributes) ? DELETION_ACCEPTED : DELETION_REFUSED;
    CloseHandle(handle);
    return outcome;
}

// The recorded folder, which the system deletes only when it is empty.
// True once that is settled: the folder is deleted, is not the recorded
// one, or refuses for good (read-only, say). False while it is not empty
// or is in use, which may pass.
static bool RemoveTargetFolder()
{
    DeletionOutcome outcome = DeleteIfRecorded(TargetPath, 0, FILE_FLAG_BACKUP_SEMANTICS, TargetFolder, SameObject);
    if (outcome == DELETION_ACCEPTED || outcome == NOT_THE_RECORDED)
        return true;
    DWORD error = GetLastError();
    return error != ERROR_DIR_NOT_EMPTY && error != ERROR_SHARING_VIOLATION;
}

// Not opened for deletion: held without delete sharing, as a running
// program holds its exe, or its deletion pending (Windows then refuses
// even the look at it): the deletion waits. Gone, or another object under
// the name: not the target. Still the target, its identity read, yet
// refused: a denial that will not pass, so the wait would be for nothing.
static DeletionOutcome DeleteTarget()
{
    DeletionOutcome outcome = DeleteIfRecorded(TargetPath, AttributeRight, 0, TargetFile, SameFile);
    if (outcome != NOT_OPENED)
        return outcome;
    if (GetLastError() == ERROR_SHARING_VIOLATION)
        return DELETION_REFUSED;
    return TargetNameState() == NAME_UNREADABLE ? DELETION_REFUSED : NOT_THE_RECORDED;
}

bool TryRemoveTarget()
{
    if (!TargetDeleted) {
        // Gone without this program's deletion (another process deleted
        // it, and may be about to fill the folder again), or another file
        // or new content under the name: the job is no longer this one's.
        DeletionOutcome outcome = DeleteTarget();
        if (outcome != DELETION_ACCEPTED)
            return outcome == NOT_THE_RECORDED;
        TargetDeleted = true;
    }
    if (FolderTicksLeft == 0) {
        // Still there: a holder with delete sharing keeps the name. Made
        // anew once that holder let go: not this file, so it stays, and so
        // does the folder.
        NameState state = TargetNameState();
        if (state != NAME_GONE)
            return state == NAME_OF_ANOTHER;
        StoreTarget(FolderPath);
        FolderTicksLeft = FOLDER_TRIES;
    }
    return !FolderIdentified || RemoveTargetFolder() || --FolderTicksLeft == 0;
}
