#include "removal_attempt.h"

#include "path_split.h"
#include "platform.h"
#include "remover_contract.h"
#include "target_path.h"

static char PathDrive[16];
static char PathDir[TARGET_PATH_SIZE];
static char PathName[TARGET_PATH_SIZE];
static char PathExt[TARGET_PATH_SIZE];

// What makes an object that object: the volume and the 128-bit file id
// (FileIdInfo: ReFS's ids do not fit the 64-bit index), where the system
// answers it (Windows 8 and later), and the volume serial number and the
// file index, which stand in where one read has no id; and what tells a
// file's content: its last-write time and size, and its change time, which
// moves on every write, also where the last-write time is set back.
struct Identity {
    BY_HANDLE_FILE_INFORMATION information;
    FILE_ID_INFO id;
    bool hasFileId;
    LARGE_INTEGER changeTime;
};

// The folder that held the target at start, and the identities of both.
static char FolderPath[TARGET_PATH_SIZE];
static Identity TargetFile;
static Identity TargetFolder;
static bool FolderIdentified;

// Set once the deletion was accepted: from then on the attempts only wait
// for the name to go, which a holder with delete sharing delays.
static bool TargetDeleted;
// And then its name went; and then its folder.
static bool TargetNameGone;
static bool FolderRemoved;

// The right to write attributes is asked for only where the read-only flag
// must go, as a user may be allowed to delete a file but not that: for a
// file read-only at start (one made so since has changed, and is another
// content). Once an open that asks for it is denied, only DELETE is asked
// for, and a read-only file goes only where the system deletes it so.
static DWORD AttributeRight;
static bool AttributeRightDenied;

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

// The identity of the open object. A device's information means nothing here.
static bool ReadIdentity(HANDLE handle, Identity* identity)
{
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &identity->information) ||
        !ReadChangeTime(handle, &identity->changeTime))
        return false;
    identity->hasFileId = ReadFileId(handle, &identity->id) != 0;
    return true;
}

// The identity of what a handle from open names, closed again; 0 on
// success, else why it could not be opened (ERROR_FILE_NOT_FOUND, say), or
// ERROR_INVALID_FUNCTION for a device.
static DWORD ReadIdentityThrough(HANDLE handle, Identity* identity)
{
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD error = ReadIdentity(handle, identity) ? 0 : ERROR_INVALID_FUNCTION;
    CloseHandle(handle);
    return error;
}

// The identity of what path names, through a handle that asks for no
// access, so that it opens even a file held without any sharing.
static DWORD ReadIdentityOf(const char* path, DWORD flags, Identity* identity)
{
    return ReadIdentityThrough(OpenName(path, 0, flags), identity);
}

// The same object: the volume and the file id, all 128 bits of it, where
// both reads have it; else what both have, the volume serial number and
// the 64-bit file index (a system may answer FileIdInfo at one read and not
// at the next, as over a redirector).
static bool SameObject(const Identity& a, const Identity& b)
{
    if (a.hasFileId && b.hasFileId) {
        const BYTE* x = reinterpret_cast<const BYTE*>(&a.id);
        const BYTE* y = reinterpret_cast<const BYTE*>(&b.id);
        for (unsigned i = 0; i < sizeof a.id; ++i) {
            if (x[i] != y[i])
                return false;
        }
        return true;
    }
    const BY_HANDLE_FILE_INFORMATION& x = a.information;
    const BY_HANDLE_FILE_INFORMATION& y = b.information;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

// The same file with the same content: a file written over in place keeps
// its index, and may keep its size and, set back, its last-write time (an
// upgrade that writes the same uninstaller again), but not its change
// time; and a new file may get the index of one just deleted (Wine reuses
// inodes). A file system that keeps no change time of its own (FAT)
// cannot tell such a rewrite.
static bool SameFile(const Identity& x, const Identity& y)
{
    const BY_HANDLE_FILE_INFORMATION& a = x.information;
    const BY_HANDLE_FILE_INFORMATION& b = y.information;
    return SameObject(x, y) && x.changeTime.QuadPart == y.changeTime.QuadPart &&
           a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
           a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime &&
           a.nFileSizeLow == b.nFileSizeLow && a.nFileSizeHigh == b.nFileSizeHigh;
}

// How a recorded identity is compared: a file's with its content, a
// folder's by the object alone, as its last-write time changes when the
// file goes.
typedef bool (*Comparison)(const Identity&, const Identity&);

// What one try at deleting a recorded object came to: not yet (the system
// refuses it for now), accepted, denied for good, or not the recorded
// object under the name; or the name could not be opened for it.
enum DeletionOutcome { DELETION_NOT_YET, DELETION_ACCEPTED, DELETION_DENIED, NOT_THE_RECORDED, NOT_OPENED };

// The name goes when the last handle of the object closes.
static bool MarkForDeletion(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

// The same, read-only or not, with DELETE alone: Windows 10 1809 and later,
// on NTFS.
static bool MarkForDeletionIgnoringReadOnly(HANDLE handle)
{
    FILE_DISPOSITION_INFO_EX disposition = {FILE_DISPOSITION_FLAG_DELETE |
                                            FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE};
    return SetFileInformationByHandle(handle, FileDispositionInfoEx, &disposition, sizeof disposition);
}

// Its times are never set: times of zero stay as they are, and so does the identity.
static FILE_BASIC_INFO BasicInfo;

// The class itself refused, as this system or file system cannot take it:
// ERROR_INVALID_PARAMETER before Windows 10 1809 (and under Wine),
// ERROR_INVALID_FUNCTION on Windows 10 1607, ERROR_NOT_SUPPORTED on a file
// system without it.
static bool ClassRefused(DWORD error)
{
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

// A change of the target's attributes moves its change time: this
// program's own changes are recorded, so that they do not count as
// another's.
static BOOL SetAttributes(HANDLE handle, DWORD attributes)
{
    BasicInfo.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    const BOOL set = SetFileInformationByHandle(handle, FileBasicInfo, &BasicInfo, sizeof BasicInfo);
    ReadChangeTime(handle, &TargetFile.changeTime);
    return set;
}

static DeletionOutcome Marked(bool marked)
{
    return marked ? DELETION_ACCEPTED : DELETION_NOT_YET;
}

// A file on a read-only volume stays for good: it may take the deletion and
// skip it. A read-only file refuses deletion; the caller asked for it to
// go, so it goes all the same, as with del /f: where the system can, with
// the flag left as it is, else with the flag cleared first. A file still
// refused (a running exe, say) gets it back. Where the right to clear it
// was denied and the system cannot delete it without, nothing more can be
// tried.
static DeletionOutcome DeleteFileThroughHandle(HANDLE file, DWORD attributes)
{
    if (IsOnReadOnlyVolume(file))
        return DELETION_DENIED;
    if (MarkForDeletion(file))
        return DELETION_ACCEPTED;
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return DELETION_NOT_YET;
    if (MarkForDeletionIgnoringReadOnly(file))
        return DELETION_ACCEPTED;
    // Where that is refused for now (a running exe), it may pass.
    if (AttributeRightDenied)
        return ClassRefused(GetLastError()) ? DELETION_DENIED : DELETION_NOT_YET;
    if (!SetAttributes(file, attributes & ~FILE_ATTRIBUTE_READONLY))
        return DELETION_NOT_YET;
    if (MarkForDeletion(file))
        return DELETION_ACCEPTED;
    SetAttributes(file, attributes);
    return DELETION_NOT_YET;
}

// A folder keeps its read-only flag, as the handle has no right to clear
// it, and then stays. A junction or a directory link stays too: deleting
// it would take the link, whatever the folder it points to still holds.
static DeletionOutcome DeleteFolderThroughHandle(HANDLE folder, DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return DELETION_DENIED;
    return Marked(MarkForDeletion(folder));
}

static bool IsLastingDenial(DWORD error)
{
    for (const DWORD denial : LASTING_DENIALS) {
        if (error == denial)
            return true;
    }
    return false;
}

static bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Windows refuses every open of a file whose deletion is pending; Wine opens it.
static NameState TargetNameState()
{
    Identity now;
    DWORD error = ReadIdentityOf(TargetPath, FILE_FLAG_BACKUP_SEMANTICS, &now);
    if (error == 0)
        return SameFile(now, TargetFile) ? NAME_OF_TARGET : NAME_OF_ANOTHER;
    return IsNotFound(error) ? NAME_GONE : NAME_UNREADABLE;
}

bool NamesTheTarget(const char* path)
{
    Identity now;
    return ReadIdentityOf(path, 0, &now) == 0 && SameFile(now, TargetFile);
}

bool NamesTheTargetWide(const wchar_t* path)
{
    Identity now;
    HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return ReadIdentityThrough(handle, &now) == 0 && SameFile(now, TargetFile);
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
        Identity seen[2];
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
    TargetNameGone = false;
    FolderRemoved = false;
    FolderTicksLeft = 0;
    AttributeRightDenied = false;
    // A folder opens only with backup semantics: here it fails to open.
    const DWORD& attributes = TargetFile.information.dwFileAttributes;
    if (ReadIdentityOf(TargetPath, 0, &TargetFile) != 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    AttributeRight = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? FILE_WRITE_ATTRIBUTES : 0;

    // The drive followed directly by the directory: never longer than the
    // file's path, so it fits. A bare name gives an empty path: no folder.
    SplitPath(TargetPath, PathDrive, PathDir, PathName, PathExt);
    *AppendText(AppendText(FolderPath, PathDrive), PathDir) = '\0';
    FolderIdentified = ReadIdentityOf(FolderPath, FILE_FLAG_BACKUP_SEMANTICS, &TargetFolder) == 0;
    return true;
}

// How an object that is the recorded one is deleted through its handle.
typedef DeletionOutcome (*Deletion)(HANDLE handle, DWORD attributes);

// The check and the deletion are one operation on one handle: between a
// check by name and a deletion by name, another process could make the
// name mean some other file or folder. The handle changes attributes only
// when opened with that right, as a file's may be; a folder's never is. A
// device under the name is not the recorded object; an identity that the
// system cannot read now (a redirector's hiccup) is no answer yet, and the
// next tick asks again.
static DeletionOutcome DeleteIfRecorded(const char* path, DWORD access, DWORD flags, const Identity& recorded,
                                        Comparison same, Deletion deletion)
{
    HANDLE handle = OpenName(path, DELETE | access, flags);
    if (handle == INVALID_HANDLE_VALUE)
        return NOT_OPENED;
    Identity now;
    DeletionOutcome outcome = GetFileType(handle) > FILE_TYPE_DISK ? NOT_THE_RECORDED : DELETION_NOT_YET;
    if (ReadIdentity(handle, &now))
        outcome = same(now, recorded) ? deletion(handle, now.information.dwFileAttributes) : NOT_THE_RECORDED;
    CloseHandle(handle);
    return outcome;
}

// The recorded folder, which the system deletes only when it is empty.
// True once that is settled: the folder is deleted, is not the recorded
// one, or stays for good (read-only, or a link). False while it is not
// empty or is in use, which may pass.
static bool RemoveTargetFolder()
{
    DeletionOutcome outcome = DeleteIfRecorded(TargetPath, 0, FILE_FLAG_BACKUP_SEMANTICS, TargetFolder, SameObject,
                                               DeleteFolderThroughHandle);
    FolderRemoved = outcome == DELETION_ACCEPTED;
    if (outcome != DELETION_NOT_YET && outcome != NOT_OPENED)
        return true;
    DWORD error = GetLastError();
    return error != ERROR_DIR_NOT_EMPTY && error != ERROR_SHARING_VIOLATION;
}

// Not opened for deletion: held without delete sharing, as a running
// program holds its exe, or its deletion pending (Windows then refuses
// even the look at it): the deletion waits. Gone, or another object under
// the name: not the target. Still the target, its identity read, yet
// denied for good: the wait would be for nothing, unless it was the right
// to write attributes that was denied, and DELETE alone may still do.
static DeletionOutcome DeleteTarget()
{
    for (;;) {
        DeletionOutcome outcome =
            DeleteIfRecorded(TargetPath, AttributeRight, 0, TargetFile, SameFile, DeleteFileThroughHandle);
        if (outcome != NOT_OPENED)
            return outcome;
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            return DELETION_NOT_YET;
        const NameState state = TargetNameState();
        if (state != NAME_OF_TARGET)
            return state == NAME_UNREADABLE ? DELETION_NOT_YET : NOT_THE_RECORDED;
        if (!IsLastingDenial(error))
            return DELETION_NOT_YET;
        if (AttributeRight == 0)
            return DELETION_DENIED;
        AttributeRight = 0;
        AttributeRightDenied = true;
    }
}

bool TryRemoveTarget()
{
    if (!TargetDeleted) {
        // Gone without this program's deletion (another process deleted
        // it, and may be about to fill the folder again), or another file
        // or new content under the name: the job is no longer this one's.
        DeletionOutcome outcome = DeleteTarget();
        if (outcome != DELETION_ACCEPTED)
            return outcome != DELETION_NOT_YET;
        TargetDeleted = true;
    }
    if (FolderTicksLeft == 0) {
        // Still there: a holder with delete sharing keeps the name. Made
        // anew once that holder let go: not this file, so it stays, and so
        // does the folder.
        NameState state = TargetNameState();
        if (state != NAME_GONE)
            return state == NAME_OF_ANOTHER;
        TargetNameGone = true;
        StoreTarget(FolderPath);
        FolderTicksLeft = FOLDER_TRIES;
    }
    return !FolderIdentified || RemoveTargetFolder() || --FolderTicksLeft == 0;
}

bool DeletedTheTarget()
{
    return TargetNameGone;
}

bool RemovedTheFolder()
{
    return FolderRemoved;
}
