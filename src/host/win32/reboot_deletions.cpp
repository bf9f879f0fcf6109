#include "reboot_deletions.h"

#include "removal_attempt.h"

// Looked up by name, as the import table has no room left: the registry
// calls from advapi32, which every Windows has, loaded from the system
// folder only; the other two from kernel32.
REMOVER_CODE_CONSTANT static const char LOAD_LIBRARY_NAME[] = "LoadLibraryA";
REMOVER_CODE_CONSTANT static const char ADVAPI32_NAME[] = "advapi32";
REMOVER_CODE_CONSTANT static const char REGISTRY_NAMES[] =
    "RegOpenKeyExA\0RegQueryValueExW\0RegSetValueExW\0RegDeleteValueW\0";
REMOVER_CODE_CONSTANT static const char SHORT_PATH_NAME[] = "GetShortPathNameW";
REMOVER_CODE_CONSTANT static const char COMPARE_ORDINAL_NAME[] = "CompareStringOrdinal";
REMOVER_CODE_CONSTANT static const char SESSION_MANAGER[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
REMOVER_CODE_CONSTANT static const wchar_t PENDING_RENAMES[] = L"PendingFileRenameOperations";

// The target's full form and its short form, each also cut to its folder:
// the file's name, its folder's, the file's short name, its folder's.
constexpr DWORD NOTED_NAME_SIZE = 1024;
static wchar_t FullName[NOTED_NAME_SIZE], ShortName[NOTED_NAME_SIZE];
static int NotedLengths[4];

// The value as read, as read again before it is written (the two swap
// where it changed in between), and as written.
constexpr DWORD PENDING_BYTES = 256 * 1024;
static BYTE PendingRead[PENDING_BYTES], PendingReadAgain[PENDING_BYTES], PendingKept[PENDING_BYTES];
// Another program may write the value between a read and the write.
constexpr int WRITE_TRIES = 4;

typedef LONG(WINAPI* OpenKeyFunction)(HKEY, const char*, DWORD, REGSAM, HKEY*);
typedef LONG(WINAPI* QueryValueFunction)(HKEY, const wchar_t*, DWORD*, DWORD*, BYTE*, DWORD*);
typedef LONG(WINAPI* SetValueFunction)(HKEY, const wchar_t*, DWORD, DWORD, const BYTE*, DWORD);
typedef LONG(WINAPI* DeleteValueFunction)(HKEY, const wchar_t*);
typedef DWORD(WINAPI* ShortPathFunction)(const wchar_t*, wchar_t*, DWORD);
typedef int(WINAPI* CompareOrdinalFunction)(const wchar_t*, int, const wchar_t*, int, BOOL);
typedef HMODULE(WINAPI* LoadLibraryFunction)(const char*);

// In REGISTRY_NAMES' order.
enum { OPEN_KEY, QUERY_VALUE, SET_VALUE, DELETE_VALUE, REGISTRY_CALLS };
static void* Registry[REGISTRY_CALLS];

// The length of path and of its folder's path, the last backslash cut.
static void NoteLengths(const wchar_t* path, int* lengths)
{
    int length = 0, folder = 0;
    for (; path[length] != L'\0'; ++length) {
        if (path[length] == L'\\')
            folder = length;
    }
    lengths[0] = length;
    lengths[1] = folder;
}

void NoteRebootNames(const wchar_t* wideTail)
{
    ShortPathFunction toShort = KernelFunction<ShortPathFunction>(SHORT_PATH_NAME);
    // None noted (all lengths 0) where it does not fit.
    if (GetFullPathNameW(wideTail, NOTED_NAME_SIZE, FullName, nullptr) >= NOTED_NAME_SIZE)
        return;
    NoteLengths(FullName, NotedLengths);
    if (toShort(FullName, ShortName, NOTED_NAME_SIZE) < NOTED_NAME_SIZE)
        NoteLengths(ShortName, NotedLengths + 2);
}

// Whether source, a pending pair's first string of length characters, is
// \??\ and a noted name, of the file or, where folderGone, of its folder,
// compared as Windows compares names: ordinally, in any case.
static bool NamesNoted(const wchar_t* source, int length, bool folderGone)
{
    // Vista and later have it.
    CompareOrdinalFunction compare = KernelFunction<CompareOrdinalFunction>(COMPARE_ORDINAL_NAME);
    // "\?" and "?\", two UTF-16 units at a time. A shorter source ends
    // before its fourth unit, where its pair's target has begun: no such name.
    const DWORD* units = reinterpret_cast<const DWORD*>(source);
    if (units[0] != 0x003F005C || units[1] != 0x005C003F)
        return false;
    for (int i = 0; i < 4; i += folderGone ? 1 : 2) {
        const int noted = NotedLengths[i];
        if (noted > 0 && compare(source + 4, length - 4, i < 2 ? FullName : ShortName, noted, TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

// No C runtime: no memcpy.
static void CopyBytes(BYTE* to, const BYTE* from, DWORD size)
{
    for (DWORD i = 0; i < size; ++i)
        to[i] = from[i];
}

// The length of the string at text, or count where none ends within count
// characters.
static DWORD StringLength(const wchar_t* text, DWORD count)
{
    DWORD length = 0;
    while (length < count && text[length] != L'\0')
        ++length;
    return length;
}

bool WithoutNeedlessDeletions(const BYTE* value, DWORD size, bool folderGone, BYTE* kept, DWORD* keptSize)
{
    const wchar_t* strings = reinterpret_cast<const wchar_t*>(value);
    const DWORD count = size / sizeof(wchar_t);
    DWORD at = 0, out = 0;
    bool withdrew = false;
    // Pair by pair, up to an empty source (the list's end) or a string
    // that does not end: from there on all is kept as it is.
    while (at < count && strings[at] != L'\0') {
        const DWORD sourceLength = StringLength(strings + at, count - at);
        const DWORD target = at + sourceLength + 1;
        if (target >= count)
            break;
        const DWORD next = target + StringLength(strings + target, count - target) + 1;
        if (next > count)
            break;
        if (next == target + 1 && NamesNoted(strings + at, static_cast<int>(sourceLength), folderGone)) {
            withdrew = true;
        } else {
            CopyBytes(kept + out, value + at * sizeof(wchar_t), (next - at) * sizeof(wchar_t));
            out += (next - at) * sizeof(wchar_t);
        }
        at = next;
    }
    at *= sizeof(wchar_t);
    CopyBytes(kept + out, value + at, size - at);
    *keptSize = out + size - at;
    return withdrew;
}

// The value's bytes, or 0 where it is missing, of another type, or larger
// than the buffer.
static DWORD ReadPending(HKEY key, BYTE* value)
{
    DWORD type = 0, size = PENDING_BYTES;
    if (reinterpret_cast<QueryValueFunction>(Registry[QUERY_VALUE])(key, PENDING_RENAMES, nullptr, &type, value,
                                                                    &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ)
        return 0;
    return size;
}

static bool SameBytes(const BYTE* a, const BYTE* b, DWORD size)
{
    for (DWORD i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Nothing but terminators.
static bool HoldsNoPair(const BYTE* value, DWORD size)
{
    for (DWORD i = 0; i < size; ++i) {
        if (value[i] != 0)
            return false;
    }
    return true;
}

static bool FoundRegistryCalls()
{
    HMODULE advapi32 = KernelFunction<LoadLibraryFunction>(LOAD_LIBRARY_NAME)(ADVAPI32_NAME);
    const char* name = REGISTRY_NAMES;
    if (advapi32 == nullptr)
        return false;
    for (int i = 0; i < REGISTRY_CALLS; ++i) {
        if ((Registry[i] = reinterpret_cast<void*>(GetProcAddress(advapi32, name))) == nullptr)
            return false;
        while (*name++ != '\0') {
        }
    }
    return true;
}

void WithdrawRebootDeletions()
{
    HKEY key;
    if (!DeletedTheTarget() || !FoundRegistryCalls() ||
        reinterpret_cast<OpenKeyFunction>(Registry[OPEN_KEY])(HKEY_LOCAL_MACHINE, SESSION_MANAGER, 0,
                                                              KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    BYTE *read = PendingRead, *again = PendingReadAgain;
    DWORD size = ReadPending(key, read), keptSize;
    for (int tries = 0; tries < WRITE_TRIES && size != 0; ++tries) {
        if (!WithoutNeedlessDeletions(read, size, RemovedTheFolder(), PendingKept, &keptSize))
            break;
        const DWORD sizeAgain = ReadPending(key, again);
        if (sizeAgain == size && SameBytes(read, again, size)) {
            if (HoldsNoPair(PendingKept, keptSize))
                reinterpret_cast<DeleteValueFunction>(Registry[DELETE_VALUE])(key, PENDING_RENAMES);
            else
                reinterpret_cast<SetValueFunction>(Registry[SET_VALUE])(key, PENDING_RENAMES, 0, REG_MULTI_SZ,
                                                                        PendingKept, keptSize);
            break;
        }
        BYTE* swapped = read;
        read = again, again = swapped;
        size = sizeAgain;
    }
    // The key closes with the process, which ends right after.
}
