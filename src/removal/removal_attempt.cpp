#include "removal_attempt.h"

#include "path_split.h"
#include "platform.h"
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

// What the target's name names now: nothing, another file or new content,
// or still the target as far as can be told.
enum NameState { NAME_GONE, NAME_OF_ANOTHER, NAME_OF_TARGET };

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

static bool SameWords(const DWORD* a, const DWORD* b, int count)
{
    while (count-- > 0) {
        if (*a++ != *b++)
            return false;
    }
    return true;
}

// The same object: the volume serial number and the file index. For a
// file, also the same content: a file written over in place keeps its
// index but not its last-write time or size, and a new file may get the
// index of one just deleted (Wine reuses inodes). The time, the volume and
// the size follow each other in the record.
constexpr int CONTENT_WORDS = 5;

static bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b,
                         int contentWords)
{
    return SameWords(&a.ftLastWriteTime.dwLowDateTime, &b.ftLastWriteTime.dwLowDateTime, contentWords) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && SameWords(&a.nFileIndexHigh, &b.nFileIndexHigh, 2);
}

// The name goes when the last handle of the object closes.
static bool MarkForDeletion(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

// Its times are never set: times of zero stay as they are, and so does the identity.
static FILE_BASIC_INFO BasicInfo;

static void SetAttributes(HANDLE handle, DWORD attributes)
{
    BasicInfo.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &BasicInfo, sizeof BasicInfo);
}

// A read-only file refuses deletion; the caller asked for it to go, so the
// flag goes too, as with del /f. A file still refused (a running exe, say)
// gets it back.
static bool DeleteThroughHandle(HANDLE file, DWORD attributes)
{
    if (MarkForDeletion(file))
        return true;
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return false;
    SetAttributes(file, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MarkForDeletion(file))
        return true;
    SetAttributes(file, attributes);
    return false;
}

// Windows refuses every open of a file whose deletion is pending; Wine opens it.
static NameState TargetNameState()
{
    BY_HANDLE_FILE_INFORMATION now;
    DWORD error = ReadIdentityOf(TargetPath, FILE_FLAG_BACKUP_SEMANTICS, &now);
    if (error == 0)
        return SameIdentity(now, TargetFile, CONTENT_WORDS) ? NAME_OF_TARGET : NAME_OF_ANOTHER;
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NAME_GONE : NAME_OF_TARGET;
}

bool IdentifyTarget()
{
    TargetDeleted = false;
    // A folder opens only with backup semantics: here it fails to open.
    if (ReadIdentityOf(TargetPath, 0, &TargetFile) != 0 ||
        (TargetFile.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;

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
// name mean some other file or folder. The handle may change attributes;
// a folder's is opened without that right, so its read-only flag stays.
static DeletionOutcome DeleteIfRecorded(const char* path, DWORD access, DWORD flags,
                                        const BY_HANDLE_FILE_INFORMATION& recorded, int contentWords)
{
    HANDLE handle = OpenName(path, DELETE | access, flags);
    if (handle == INVALID_HANDLE_VALUE)
        return NOT_OPENED;
    BY_HANDLE_FILE_INFORMATION now;
    DeletionOutcome outcome = NOT_THE_RECORDED;
    if (GetFileInformationByHandle(handle, &now) && SameIdentity(now, recorded, contentWords))
        outcome = DeleteThroughHandle(handle, now.dwFileAttributes) ? DELETION_ACCEPTED : DELETION_REFUSED;
    CloseHandle(handle);
    return outcome;
}

// The recorded folder, which the system deletes only when it is empty.
// Tried once, whatever the outcome.
static void RemoveTargetFolder()
{
    StoreTarget(FolderPath);
    if (FolderIdentified)
        DeleteIfRecorded(TargetPath, 0, FILE_FLAG_BACKUP_SEMANTICS, TargetFolder, 0);
}

// Not opened for deletion: held without delete sharing, as a running
// program holds its exe, or, whatever the reason, still the target: the
// deletion waits. Gone, or another object under the name: not the target.
static DeletionOutcome DeleteTarget()
{
    DeletionOutcome outcome = DeleteIfRecorded(TargetPath, FILE_WRITE_ATTRIBUTES, 0, TargetFile, CONTENT_WORDS);
    if (outcome != NOT_OPENED)
        return outcome;
    if (GetLastError() == ERROR_SHARING_VIOLATION)
        return DELETION_REFUSED;
    return TargetNameState() == NAME_OF_TARGET ? DELETION_REFUSED : NOT_THE_RECORDED;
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
    // Still there: a holder with delete sharing keeps the name. Made anew
    // once that holder let go: not this file, so it stays, and so does the folder.
    NameState state = TargetNameState();
    if (state == NAME_GONE)
        RemoveTargetFolder();
    return state != NAME_OF_TARGET;
}
