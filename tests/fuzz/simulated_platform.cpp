// The simulated file system of the removal fuzzer. The program's calls get
// Windows' answers; other processes act only through ApplyEvent.

#include "simulated_platform.h"

#include <cstring>

namespace {

World TheWorld;
DWORD LastError;

struct Handle {
    int object;
    DWORD access;
    bool open;
};
Handle Handles[16];

bool HeldBy(int object)
{
    return TheWorld.holder == object && TheWorld.holderSharing != NO_HOLDER;
}

// A pending deletion takes the name once no handle and no holder is left.
void RemoveIfDone(int object)
{
    Object& o = TheWorld.objects[object];
    if (!o.pending || o.handles > 0 || HeldBy(object))
        return;
    if (TheWorld.target == object)
        TheWorld.target = -1;
    if (TheWorld.folder == object)
        TheWorld.folder = -1;
}

int AddObject(Object object)
{
    if (TheWorld.count == static_cast<int>(sizeof TheWorld.objects / sizeof TheWorld.objects[0]))
        return -1;
    TheWorld.objects[TheWorld.count] = object;
    return TheWorld.count++;
}

Handle* HandleOf(HANDLE handle)
{
    return static_cast<Handle*>(handle);
}

} // namespace

World& ResetWorld()
{
    TheWorld = World{};
    TheWorld.target = -1;
    TheWorld.folder = -1;
    TheWorld.holder = -1;
    TheWorld.holderSharing = NO_HOLDER;
    for (Handle& handle : Handles)
        handle.open = false;
    return TheWorld;
}

const World& LastWorld()
{
    return TheWorld;
}

int NewObject(bool folder, bool readOnly)
{
    Object object{};
    object.folder = folder;
    object.readOnly = readOnly;
    object.index = 1000 + static_cast<DWORD>(TheWorld.count);
    object.time = 5000 + static_cast<DWORD>(TheWorld.count);
    object.changeTime = 9000 + static_cast<DWORD>(TheWorld.count);
    object.size = folder ? 0 : 100;
    return AddObject(object);
}

int NewDevice()
{
    int device = NewObject(false, false);
    TheWorld.objects[device].device = true;
    return device;
}

// The holder lets go, another process deletes the name, and a new file
// takes it at once, with the old one's index, times and size (a copy that
// sets its change time too), and with the
// high word of its index and the high half of its id moved on by these.
static void NameTakenAtOnce(DWORD indexHighStep, DWORD idHighStep)
{
    World& w = TheWorld;
    const int old = w.target;
    Object* target = &w.objects[old];
    w.holder = -1;
    w.holderSharing = NO_HOLDER;
    if (!target->pending) {
        target->pending = true;
        target->pendingByOthers = true;
        target->changedByOthers = true;
    }
    RemoveIfDone(old);
    int made = w.target < 0 ? NewObject(false, false) : -1;
    if (made >= 0) {
        w.objects[made].index = w.objects[old].index;
        w.objects[made].indexHigh = w.objects[old].indexHigh + indexHighStep;
        w.objects[made].time = w.objects[old].time;
        w.objects[made].changeTime = w.objects[old].changeTime;
        w.objects[made].size = w.objects[old].size;
        w.objects[made].idHigh = w.objects[old].idHigh + idHighStep;
        w.target = made;
    }
}

void ApplyEvent(unsigned char event)
{
    World& w = TheWorld;
    Object* target = w.target >= 0 ? &w.objects[w.target] : nullptr;
    switch (event % 10) {
    case 0: // on NTFS, the same in the old one's file record: the low word of its index, with the
            // next sequence number in the high word
        if (target != nullptr && !target->folder && !target->running && !target->readOnly) {
            NameTakenAtOnce(1, 0);
            w.reached.recordReusedUnderTheIndex |= !w.answersFileId && !target->deletedByProgram;
        }
        break;
    case 1: // the holder lets go; a running exe has exited
        if (w.holder >= 0) {
            w.objects[w.holder].running = false;
            int held = w.holder;
            w.holder = -1;
            w.holderSharing = NO_HOLDER;
            RemoveIfDone(held);
        }
        break;
    case 2: // another process deletes the name, as an upgrade does
        if (target != nullptr && !target->pending && !target->folder && !target->running && !target->readOnly &&
            (!HeldBy(w.target) || (w.holderSharing & FILE_SHARE_DELETE) != 0)) {
            target->pending = true;
            target->pendingByOthers = true;
            target->changedByOthers = true;
            RemoveIfDone(w.target);
        }
        break;
    case 3: // another process writes over it in place: the same index, new content; or, in every
            // other such event, the same bytes again with the last-write time set back, as an upgrade
            // that writes the same uninstaller does
        if (target != nullptr && !target->pending && !target->folder && !target->running && !target->readOnly &&
            !HeldBy(w.target)) {
            Object written = *target;
            const DWORD contentChange = event / 10 % 2 == 0 ? 1 : 0;
            written.time += contentChange;
            written.size += contentChange;
            written.changeTime += 1;
            target->changedByOthers = true;
            w.reached.rewrittenAlike |= contentChange == 0;
            int made = AddObject(written);
            if (made >= 0)
                w.target = made;
        }
        break;
    case 4: // a new file under a free name, with the index of the old one (Wine reuses inodes)
        if (target == nullptr) {
            int made = NewObject(false, false);
            if (made >= 0) {
                w.objects[made].index = w.objects[w.originalTarget].index;
                w.target = made;
            }
        }
        break;
    case 5: // a folder under a free name
        if (target == nullptr) {
            int made = NewObject(true, false);
            if (made >= 0)
                w.target = made;
        }
        break;
    case 6: // the folder's other files go
        w.folderHoldsOthers = false;
        break;
    case 7: // the folder, empty, is replaced by another
        if (target == nullptr && !w.folderHoldsOthers && w.folder >= 0 && !w.objects[w.folder].pending) {
            int made = NewObject(true, false);
            if (made >= 0)
                w.folder = made;
        }
        break;
    case 8: // the error that kept it passes
        if (target != nullptr && target->errorPasses)
            target->deleteError = 0;
        break;
    case 9: // on ReFS, the same, with the whole 64-bit index of the old one, but not its id
        if (target != nullptr && w.answersFileId && !target->folder && !target->running && !target->readOnly)
            NameTakenAtOnce(0, 1);
        break;
    default:
        break;
    }
}

char* GetCommandLineA()
{
    static char empty[] = "";
    return empty;
}

HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD, DWORD flags, HANDLE)
{
    World& w = TheWorld;
    int object = std::strcmp(path, TARGET_NAME) == 0   ? w.target
                 : std::strcmp(path, FOLDER_NAME) == 0 ? w.folder
                                                       : -2;
    if (object < 0) {
        LastError = object == -1 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    const Object& o = w.objects[object];
    // Windows refuses every open of an object whose deletion is pending,
    // and checks the access asked for before the share modes.
    if (o.pending || (o.folder && (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) ||
        ((access & DELETE) != 0 && o.deniesDelete) ||
        ((access & FILE_WRITE_ATTRIBUTES) != 0 && o.deniesWriteAttributes)) {
        LastError = ERROR_ACCESS_DENIED;
        return INVALID_HANDLE_VALUE;
    }
    if ((access & DELETE) != 0 && o.deleteError != 0) {
        LastError = o.deleteError;
        return INVALID_HANDLE_VALUE;
    }
    if ((access & DELETE) != 0 && HeldBy(object) && (w.holderSharing & FILE_SHARE_DELETE) == 0) {
        LastError = ERROR_SHARING_VIOLATION;
        return INVALID_HANDLE_VALUE;
    }
    for (Handle& handle : Handles) {
        if (!handle.open) {
            handle = Handle{object, access, true};
            w.objects[object].handles++;
            return &handle;
        }
    }
    LastError = ERROR_GEN_FAILURE;
    return INVALID_HANDLE_VALUE;
}

HANDLE CreateFileW(const wchar_t*, DWORD, DWORD, void*, DWORD, DWORD, HANDLE)
{
    // The program's own image is no name of this world.
    LastError = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
}

BOOL CloseHandle(HANDLE handle)
{
    Handle& h = *HandleOf(handle);
    h.open = false;
    TheWorld.objects[h.object].handles--;
    RemoveIfDone(h.object);
    return 1;
}

DWORD GetFileType(HANDLE handle)
{
    return TheWorld.objects[HandleOf(handle)->object].device ? FILE_TYPE_CHAR : FILE_TYPE_DISK;
}

BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information)
{
    const Object& o = TheWorld.objects[HandleOf(handle)->object];
    if ((HandleOf(handle)->access & DELETE) != 0 && !o.folder && TheWorld.informationHiccups > 0) {
        --TheWorld.informationHiccups;
        LastError = ERROR_UNEXP_NET_ERR;
        return 0;
    }
    *information = {};
    information->dwFileAttributes = (o.folder ? FILE_ATTRIBUTE_DIRECTORY : 0) |
                                    (o.readOnly ? FILE_ATTRIBUTE_READONLY : 0) |
                                    (o.reparsePoint ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
    if (information->dwFileAttributes == 0)
        information->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    information->ftLastWriteTime.dwLowDateTime = o.time;
    information->dwVolumeSerialNumber = 7;
    information->nFileSizeLow = o.size;
    information->nNumberOfLinks = 1;
    information->nFileIndexLow = o.index;
    information->nFileIndexHigh = o.indexHigh;
    return 1;
}

BOOL ReadFileId(HANDLE handle, FILE_ID_INFO* id)
{
    const Object& o = TheWorld.objects[HandleOf(handle)->object];
    if (!TheWorld.answersFileId) {
        LastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    *id = {};
    id->VolumeSerialNumber = 7;
    const DWORD words[4] = {o.index, o.indexHigh, o.idHigh, 0};
    std::memcpy(id->FileId.Identifier, words, sizeof words);
    return 1;
}

BOOL IsOnReadOnlyVolume(HANDLE)
{
    return TheWorld.readOnlyVolume;
}

BOOL ReadChangeTime(HANDLE handle, LARGE_INTEGER* changeTime)
{
    changeTime->QuadPart = TheWorld.objects[HandleOf(handle)->object].changeTime;
    return 1;
}

BOOL SetFileInformationByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD)
{
    World& w = TheWorld;
    const Handle& h = *HandleOf(handle);
    Object& o = w.objects[h.object];
    bool ignoreReadOnly = false;
    if (kind == FileDispositionInfoEx) {
        const DWORD flags = static_cast<FILE_DISPOSITION_INFO_EX*>(information)->Flags;
        if (!w.takesDispositionEx) {
            LastError = w.dispositionExRefusal;
            return 0;
        }
        if ((flags & FILE_DISPOSITION_FLAG_DELETE) == 0)
            return 1;
        ignoreReadOnly = (flags & FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE) != 0;
    }
    if (kind == FileBasicInfo) {
        const DWORD attributes = static_cast<FILE_BASIC_INFO*>(information)->FileAttributes;
        if ((h.access & FILE_WRITE_ATTRIBUTES) == 0) {
            LastError = ERROR_ACCESS_DENIED;
            return 0;
        }
        if (attributes != 0)
            o.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        o.changeTime += 1;
        return 1;
    }
    if ((h.access & DELETE) == 0 || (o.readOnly && !ignoreReadOnly) || o.running) {
        LastError = ERROR_ACCESS_DENIED;
        return 0;
    }
    if (o.folder && (w.folderHoldsOthers || w.target >= 0)) {
        LastError = ERROR_DIR_NOT_EMPTY;
        return 0;
    }
    o.pending = true;
    w.programDeletions++;
    if (h.object == w.originalTarget)
        o.deletedByProgram = true;
    else if (h.object == w.originalFolder)
        w.folderDeletedByProgram = true;
    else
        w.wrongDeletions++;
    return 1;
}

DWORD GetLastError()
{
    return LastError;
}

BOOL IsDBCSLeadByte(BYTE)
{
    return 0;
}
