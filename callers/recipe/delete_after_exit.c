/* DeleteAfterExit and DeleteAtReboot, declared in delete_after_exit.h: an
   uninstaller's last step, which hands its own exe to remover.exe before it
   exits, and the fall-back where remover.exe cannot help. remover.nsh runs
   this same code as an NSIS plug-in.
   remover.exe, installed beside the uninstaller, is first copied into a new
   folder of its own, made for this run with a unique name, and started
   from there: never from a fixed name in a shared temporary folder, where
   another process could have put a program of its own first. Elevated, the
   folder is made under the Windows temporary folder with an access list
   that lets only administrators and SYSTEM in, so no unelevated process can
   add or swap a file there. Link with advapi32. It calls no C runtime, so
   that it builds as a plug-in without one. */

#include "delete_after_exit.h"

#include <aclapi.h>
#include <sddl.h>

/* What remover.exe promises its callers: its one window, top-level and
   hidden, has this class, and it makes it only once it has identified
   its target; it tries the deletion at every tick of this period. */
#define REMOVER_CLASS L"..:: Uninstall"
#define REMOVER_PERIOD_MS 250
/* remover.exe takes a path of at most 255 bytes, in UTF-8 where Windows
   reads its command line so; the ANSI code page never needs more. So a
   path it takes has at most 255 characters. */
#define REMOVER_PATH_BYTES 256
#define REMOVER_NAME_SIZE 256
/* The longest path this recipe works on, with its terminator: longer ones
   are too long for remover.exe in every form. */
#define FORM_SIZE 1024
/* "\\?\UNC\" less the "\\" it stands for: the most that the long form of
   a path, which the wide calls take past MAX_PATH, adds to it. */
#define LONG_PREFIX_MORE 6

/* The last backslash in path, or NULL. */
static wchar_t* LastBackslash(wchar_t* path)
{
    wchar_t* last = NULL;
    for (; *path != L'\0'; ++path) {
        if (*path == L'\\')
            last = path;
    }
    return last;
}

/* out = a, b and c joined, when that fits in size characters with its
   terminator; else FALSE, and out is unchanged. */
static BOOL Joined(wchar_t* out, int size, const wchar_t* a, const wchar_t* b, const wchar_t* c)
{
    const int lengthA = lstrlenW(a), lengthB = lstrlenW(b), lengthC = lstrlenW(c);
    if (lengthA >= size || lengthB >= size - lengthA || lengthC >= size - lengthA - lengthB)
        return FALSE;
    CopyMemory(out, a, lengthA * sizeof(wchar_t));
    CopyMemory(out + lengthA, b, lengthB * sizeof(wchar_t));
    CopyMemory(out + lengthA + lengthB, c, (lengthC + 1) * sizeof(wchar_t));
    return TRUE;
}

static BOOL IsElevated(void)
{
    TOKEN_ELEVATION elevation = {0};
    DWORD size = sizeof elevation;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return FALSE;
    if (!GetTokenInformation(token, TokenElevation, &elevation, size, &size))
        elevation.TokenIsElevated = 0;
    CloseHandle(token);
    return elevation.TokenIsElevated != 0;
}

/* The private folders' access list: full access for SYSTEM and
   Administrators, nothing inherited. */
#define PRIVATE_FOLDER_ACCESS L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
/* What the private folders' names start with, and their copy's name. */
#define PRIVATE_FOLDER_PREFIX L"remover-"
#define COPY_NAME L"remover.exe"
/* An empty private folder younger than this may be a hand-over's that
   is about to copy remover.exe into it. */
#define SWEEP_EMPTY_AFTER_MS 60000

/* base gets where the private folders are made, with its final backslash:
   the Windows temporary folder when elevated, else the user's. */
static BOOL PrivateFoldersBase(BOOL elevated, wchar_t base[MAX_PATH])
{
    if (elevated) {
        UINT length = GetSystemWindowsDirectoryW(base, MAX_PATH - 40);
        if (length == 0 || length >= MAX_PATH - 40)
            return FALSE;
        lstrcatW(base, L"\\Temp\\");
        return TRUE;
    }
    {
        DWORD length = GetTempPathW(MAX_PATH - 40, base);
        return length != 0 && length < MAX_PATH - 40;
    }
}

/* Whether name has the private folders' form exactly: the prefix, a
   process number, a dash and a tick count, in decimal digits. */
static BOOL IsPrivateFolderName(const wchar_t* name)
{
    int numbers;
    if (CompareStringOrdinal(name, 8, PRIVATE_FOLDER_PREFIX, 8, FALSE) != CSTR_EQUAL)
        return FALSE;
    name += 8;
    for (numbers = 1;; ++numbers) {
        const wchar_t* digits = name;
        while (*name >= L'0' && *name <= L'9')
            ++name;
        if (name == digits || name - digits > 10)
            return FALSE;
        if (numbers == 2)
            return *name == L'\0';
        if (*name++ != L'-')
            return FALSE;
    }
}

/* Whether name, of length characters and not ended, is text. */
static BOOL IsName(const wchar_t* name, DWORD length, const wchar_t* text)
{
    return CompareStringOrdinal(name, (int)length, text, -1, FALSE) == CSTR_EQUAL;
}

/* What the folder open as handle holds: nothing, COPY_NAME alone, or
   anything else; listed through the handle, as the folder it names. */
enum { HOLDS_NOTHING, HOLDS_THE_COPY, HOLDS_OTHERS };
static int Holding(HANDLE folder)
{
    static BYTE listing[4096];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    int named = 0, others = 0;
    while (GetFileInformationByHandleEx(folder, kind, listing, sizeof listing)) {
        const FILE_ID_BOTH_DIR_INFO* entry = (const FILE_ID_BOTH_DIR_INFO*)listing;
        kind = FileIdBothDirectoryInfo;
        for (;;) {
            const DWORD length = entry->FileNameLength / sizeof(wchar_t);
            if (IsName(entry->FileName, length, COPY_NAME))
                ++named;
            else if (!IsName(entry->FileName, length, L".") && !IsName(entry->FileName, length, L".."))
                ++others;
            if (entry->NextEntryOffset == 0)
                break;
            entry = (const FILE_ID_BOTH_DIR_INFO*)((const BYTE*)entry + entry->NextEntryOffset);
        }
    }
    if (GetLastError() != ERROR_NO_MORE_FILES || others != 0 || named > 1)
        return HOLDS_OTHERS;
    return named == 1 ? HOLDS_THE_COPY : HOLDS_NOTHING;
}

/* Whether entry index of list lets trustee, alone, do anything to the
   folder and to all it holds, as the private folders' list asks. */
static BOOL IsPrivateEntry(PACL list, DWORD index, WELL_KNOWN_SID_TYPE trustee)
{
    ACCESS_ALLOWED_ACE* entry;
    return GetAce(list, index, (void**)&entry) && entry->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
           entry->Header.AceFlags == (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) &&
           entry->Mask == FILE_ALL_ACCESS && IsWellKnownSid((PSID)&entry->SidStart, trustee);
}

/* Whether the folder open as handle is owned by SYSTEM or Administrators
   and has the private folders' protected list, entry for entry, as no
   unelevated user can make one: an elevated sweep must never act on a
   folder that a user made to point it elsewhere. Control bits that
   Windows sets itself (NTFS marks every new list auto-inherited) say
   nothing of who made the folder. */
static BOOL HasPrivateFolderSecurity(HANDLE folder)
{
    PSECURITY_DESCRIPTOR descriptor = NULL;
    PSID owner = NULL;
    PACL list = NULL;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL private;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        NULL, &list, NULL, &descriptor) != ERROR_SUCCESS)
        return FALSE;
    private = owner != NULL &&
              (IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) &&
              GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED) != 0 &&
              list != NULL && list->AceCount == 2 &&
              ((IsPrivateEntry(list, 0, WinLocalSystemSid) && IsPrivateEntry(list, 1, WinBuiltinAdministratorsSid)) ||
               (IsPrivateEntry(list, 1, WinLocalSystemSid) && IsPrivateEntry(list, 0, WinBuiltinAdministratorsSid)));
    LocalFree(descriptor);
    return private;
}

/* The name goes when the last handle of the object closes; a folder's
   only where it is empty. */
static BOOL MarkForDeletion(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

/* Whether the files open as a and b hold the same bytes, from where each
   is now. */
static BOOL SameBytes(HANDLE a, HANDLE b)
{
    static BYTE ofA[4096], ofB[4096];
    DWORD readA, readB, i;
    do {
        if (!ReadFile(a, ofA, sizeof ofA, &readA, NULL) || !ReadFile(b, ofB, sizeof ofB, &readB, NULL) ||
            readA != readB)
            return FALSE;
        for (i = 0; i < readA; ++i) {
            if (ofA[i] != ofB[i])
                return FALSE;
        }
    } while (readA != 0);
    return TRUE;
}

/* Deletes copy where it is a copy of remover, the remover.exe handed over
   now, byte for byte: a file of its own, no link to another's data, no
   reparse point. Checked and deleted through one handle, which lets
   nobody write or delete it meanwhile; a copy that runs, or that a
   hand-over holds while it starts it, does not open so, or refuses its
   deletion. The bytes tell for certain: a build of remover.exe bears no
   mark of its own that another program could not bear too. */
static BOOL DeletedIfCopyOf(const wchar_t* copy, const wchar_t* remover)
{
    BY_HANDLE_FILE_INFORMATION information;
    LARGE_INTEGER size;
    BOOL deleted = FALSE;
    HANDLE source, file = CreateFileW(copy, GENERIC_READ | DELETE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    source = CreateFileW(remover, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL);
    if (source != INVALID_HANDLE_VALUE) {
        deleted = GetFileInformationByHandle(file, &information) &&
                  (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                  information.nNumberOfLinks == 1 && GetFileSizeEx(source, &size) &&
                  (DWORD)size.QuadPart == information.nFileSizeLow && size.HighPart == 0 &&
                  information.nFileSizeHigh == 0 && SameBytes(file, source) && MarkForDeletion(file);
        CloseHandle(source);
    }
    CloseHandle(file);
    return deleted;
}

/* Whether time, a file time, is at least SWEEP_EMPTY_AFTER_MS ago. */
static BOOL LongAgo(const FILETIME* time)
{
    FILETIME now;
    ULARGE_INTEGER then, current;
    GetSystemTimeAsFileTime(&now);
    then.LowPart = time->dwLowDateTime, then.HighPart = time->dwHighDateTime;
    current.LowPart = now.dwLowDateTime, current.HighPart = now.dwHighDateTime;
    return current.QuadPart > then.QuadPart && (current.QuadPart - then.QuadPart) / 10000 >= SWEEP_EMPTY_AFTER_MS;
}

/* Removes entry, a folder in base, where an earlier hand-over left it:
   named as the private folders are, no reparse point, elevated with the
   private folders' owner and list, and holding an earlier copy of
   remover.exe alone, or nothing for SWEEP_EMPTY_AFTER_MS. The folder is
   held without delete sharing while it is looked at, so that nobody can
   rename or swap it meanwhile; a remover.exe whose current folder it is
   keeps it from that open. */
static void SweepFolder(const wchar_t* base, const WIN32_FIND_DATAW* entry, BOOL elevated, const wchar_t* remover)
{
    wchar_t folder[MAX_PATH], copy[MAX_PATH + 16];
    BY_HANDLE_FILE_INFORMATION information;
    HANDLE handle;
    int holding;
    if (!IsPrivateFolderName(entry->cFileName) || !Joined(folder, MAX_PATH, base, entry->cFileName, L"") ||
        !Joined(copy, MAX_PATH + 16, folder, L"\\", COPY_NAME))
        return;
    handle = CreateFileW(folder, DELETE | READ_CONTROL | FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    if (GetFileInformationByHandle(handle, &information) &&
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
            FILE_ATTRIBUTE_DIRECTORY &&
        (!elevated || HasPrivateFolderSecurity(handle))) {
        holding = Holding(handle);
        if ((holding == HOLDS_THE_COPY && DeletedIfCopyOf(copy, remover)) ||
            (holding == HOLDS_NOTHING && LongAgo(&information.ftLastWriteTime)))
            MarkForDeletion(handle);
    }
    CloseHandle(handle);
}

/* Removes what earlier hand-overs left in base, as SweepFolder rules: the
   copies that still run stay, and so does everything that a hand-over
   did not make. */
static void SweepEarlierCopies(const wchar_t* base, BOOL elevated, const wchar_t* remover)
{
    wchar_t pattern[MAX_PATH + 16];
    WIN32_FIND_DATAW entry;
    HANDLE find;
    if (!Joined(pattern, MAX_PATH + 16, base, PRIVATE_FOLDER_PREFIX, L"*"))
        return;
    find = FindFirstFileW(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        SweepFolder(base, &entry, elevated, remover);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

/* A new folder, never one that exists already: CreateDirectoryW fails on
   those, whoever made them. What earlier hand-overs of remover left in
   the same base goes first. */
static BOOL MakePrivateFolder(const wchar_t* remover, wchar_t folder[MAX_PATH])
{
    wchar_t base[MAX_PATH];
    SECURITY_ATTRIBUTES security = {sizeof security, NULL, FALSE};
    const BOOL elevated = IsElevated();
    BOOL made = FALSE;
    DWORD attempt;
    if (!PrivateFoldersBase(elevated, base))
        return FALSE;
    SweepEarlierCopies(base, elevated, remover);
    if (elevated && !ConvertStringSecurityDescriptorToSecurityDescriptorW(PRIVATE_FOLDER_ACCESS, SDDL_REVISION_1,
                                                                          &security.lpSecurityDescriptor, NULL))
        return FALSE;
    /* base leaves room for these 29 characters at most. */
    for (attempt = 0; attempt < 100 && !made; ++attempt) {
        wsprintfW(folder, L"%s" PRIVATE_FOLDER_PREFIX L"%lu-%lu", base, GetCurrentProcessId(),
                  GetTickCount() + attempt);
        made = CreateDirectoryW(folder, &security);
        if (!made && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    LocalFree(security.lpSecurityDescriptor);
    return made;
}

/* Copies remover into folder as COPY_NAME, and returns a handle that holds
   the copy against deletion from its first byte until remover.exe runs, so
   that another hand-over's sweep cannot take it in between;
   INVALID_HANDLE_VALUE when it cannot. The copy is written through a
   handle that shares no deletion, then held by one that reads it, which
   the start of a program from it allows. */
static HANDLE HeldCopy(const wchar_t* remover, const wchar_t* folder, wchar_t copy[MAX_PATH + 16])
{
    static BYTE buffer[16384];
    HANDLE source, written, held = INVALID_HANDLE_VALUE;
    DWORD read = 0, put = 0;
    BOOL copied = TRUE;
    Joined(copy, MAX_PATH + 16, folder, L"\\", COPY_NAME);
    source = CreateFileW(remover, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL);
    if (source == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    written = CreateFileW(copy, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW, 0, NULL);
    if (written != INVALID_HANDLE_VALUE) {
        for (;;) {
            if (!ReadFile(source, buffer, sizeof buffer, &read, NULL)) {
                copied = FALSE;
                break;
            }
            if (read == 0)
                break;
            if (!WriteFile(written, buffer, read, &put, NULL) || put != read) {
                copied = FALSE;
                break;
            }
        }
        if (copied)
            held = CreateFileW(copy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
        CloseHandle(written);
        if (held == INVALID_HANDLE_VALUE)
            DeleteFileW(copy);
    }
    CloseHandle(source);
    return held;
}

/* Whether text starts with prefix, in any case, as Windows compares names. */
static BOOL StartsWith(const wchar_t* text, const wchar_t* prefix)
{
    const int length = lstrlenW(prefix);
    return lstrlenW(text) >= length &&
           CompareStringOrdinal(text, length, prefix, length, TRUE) == CSTR_EQUAL;
}


/* out = the long form of path (\\?\C:\..., \\?\UNC\server\...), which the
   wide calls take past MAX_PATH; a \\?\ path, a device's and a relative
   one as they are. The number of characters that stand for path's own
   first ones (4, 7 for a share's, whose "\\?\UNC" stands for "\"), or
   -1 when it does not fit. */
#define LONG_FORM_SIZE (FORM_SIZE + LONG_PREFIX_MORE)
static int LongForm(const wchar_t* path, wchar_t out[LONG_FORM_SIZE])
{
    if (path[0] != L'\0' && path[1] == L':' && path[2] == L'\\')
        return Joined(out, LONG_FORM_SIZE, L"\\\\?\\", path, L"") ? 4 : -1;
    if (StartsWith(path, L"\\\\") && !StartsWith(path, L"\\\\?\\") && !StartsWith(path, L"\\\\.\\"))
        return Joined(out, LONG_FORM_SIZE, L"\\\\?\\UNC", path + 1, L"") ? 7 : -1;
    return Joined(out, LONG_FORM_SIZE, path, L"", L"") ? 0 : -1;
}

/* The volume and index of what path names, as this process sees it, a
   folder too; FALSE when it cannot be opened. */
static BOOL IdentityOf(const wchar_t* path, DWORD flags, BY_HANDLE_FILE_INFORMATION* identity)
{
    BOOL read;
    HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return FALSE;
    read = GetFileInformationByHandle(handle, identity);
    CloseHandle(handle);
    return read;
}

static BOOL SameIdentity(const BY_HANDLE_FILE_INFORMATION* a, const BY_HANDLE_FILE_INFORMATION* b)
{
    return a->dwVolumeSerialNumber == b->dwVolumeSerialNumber && a->nFileIndexHigh == b->nFileIndexHigh &&
           a->nFileIndexLow == b->nFileIndexLow;
}

/* Whether path names nothing now: no such file, no such folder on its
   way, or a name that no file may bear (a wildcard, a quote, |, < or >,
   a control character). */
static BOOL NamesNothing(const wchar_t* path)
{
    DWORD error;
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        return FALSE;
    error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

/* Whether path names a folder now. */
static BOOL NamesFolder(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

/* full gets the full form of path, and longForm its long form, which
   every call that takes a path is given, read against this process's current
   folder (a path relative to it, to its drive's root, or to a drive's own
   current folder, as D:file), where that names the very object that path
   names here: the full form drops trailing dots and spaces and folds . and
   .. by their letters, and so may name another. Else FALSE, and why:
   REMOVER_PATH_TOO_LONG, REMOVER_NOTHING_THERE where path names nothing,
   REMOVER_NOT_A_FILE where it names a folder, or REMOVER_NO_FULL_FORM
   where the full form cannot be made or names another object. */
static BOOL FullForm(const wchar_t* path, wchar_t full[FORM_SIZE], wchar_t longForm[LONG_FORM_SIZE], int* why)
{
    BY_HANDLE_FILE_INFORMATION asGiven, asFull;
    const DWORD length = GetFullPathNameW(path, FORM_SIZE, full, NULL);
    *why = REMOVER_PATH_TOO_LONG;
    if (length >= FORM_SIZE || (length != 0 && LongForm(full, longForm) < 0))
        return FALSE;
    /* Without a full form (an empty path) only the path as given can tell. */
    *why = NamesNothing(length != 0 ? longForm : path) ? REMOVER_NOTHING_THERE : REMOVER_NO_FULL_FORM;
    if (length == 0 || *why == REMOVER_NOTHING_THERE)
        return FALSE;
    *why = REMOVER_NOT_A_FILE;
    if (NamesFolder(longForm))
        return FALSE;
    *why = REMOVER_NO_FULL_FORM;
    if (CompareStringOrdinal(full, -1, path, -1, FALSE) == CSTR_EQUAL)
        return TRUE;
    return IdentityOf(path, FILE_FLAG_OPEN_REPARSE_POINT, &asGiven) &&
           IdentityOf(longForm, FILE_FLAG_OPEN_REPARSE_POINT, &asFull) && SameIdentity(&asGiven, &asFull);
}

/* True when this process's System32 is SysWOW64: a 32-bit process whose
   file system redirection is on. */
static BOOL SeesTheTwins(const wchar_t* system32, const wchar_t* syswow64)
{
    BY_HANDLE_FILE_INFORMATION a, b;
    return IdentityOf(system32, 0, &a) && IdentityOf(syswow64, 0, &b) && SameIdentity(&a, &b);
}

/* True only when this process's System32 is certainly the native one: a
   64-bit build, or an x86 process under WOW64 (IsWow64Process2, Windows 10
   1511 and later, says so) whose redirection is off. An ARM32 process on
   ARM64 has SysArm32 for its System32, and where Windows cannot say, it is
   not known either. */
static BOOL SeesNativeSystem32(void)
{
    typedef BOOL(WINAPI * IsWow64Process2Function)(HANDLE, USHORT*, USHORT*);
    IsWow64Process2Function isWow64Process2;
    USHORT process = 0, native = 0;
    if (sizeof(void*) == 8)
        return TRUE;
    isWow64Process2 = (IsWow64Process2Function)(void (*)(void))GetProcAddress(
        GetModuleHandleW(L"kernel32.dll"), "IsWow64Process2");
    return isWow64Process2 != NULL && isWow64Process2(GetCurrentProcess(), &process, &native) &&
           process == IMAGE_FILE_MACHINE_I386;
}

/* remover.exe is a 32-bit program. On 64-bit Windows a System32 path means
   the 64-bit file to a caller in the native view (a 64-bit one, or a
   32-bit one that has turned redirection off), and the 32-bit twin to a
   32-bit caller with redirection on (its System32 is then its SysWOW64),
   but in the few folders that are never redirected. remover.exe takes only
   a form that means one file to every caller: Sysnative for the 64-bit
   file, SysWOW64 for the twin, and ends at once on a System32 one. form
   gets target in that form, or as it stands where the view is not known;
   FALSE when it does not fit. */
static const wchar_t* const NEVER_REDIRECTED[] = {
    L"catroot\\", L"catroot2\\", L"driverstore\\", L"drivers\\etc\\", L"logfiles\\", L"spool\\",
};

static BOOL FormForRemover(const wchar_t* target, wchar_t form[FORM_SIZE])
{
    wchar_t system32[MAX_PATH], prefix[MAX_PATH + 1], syswow64[MAX_PATH], windows[MAX_PATH];
    const wchar_t* rest;
    wchar_t* parentEnd;
    UINT length = GetSystemDirectoryW(system32, MAX_PATH);
    UINT twinLength = GetSystemWow64DirectoryW(syswow64, MAX_PATH);
    size_t i;
    if (length == 0 || length >= MAX_PATH || twinLength == 0 || twinLength >= MAX_PATH ||
        !Joined(prefix, MAX_PATH + 1, system32, L"\\", L"") || !StartsWith(target, prefix))
        return Joined(form, FORM_SIZE, target, L"", L""); /* 32-bit Windows redirects nothing */
    rest = target + length + 1;
    if (SeesTheTwins(system32, syswow64)) {
        for (i = 0; i < sizeof NEVER_REDIRECTED / sizeof NEVER_REDIRECTED[0]; ++i) {
            if (StartsWith(rest, NEVER_REDIRECTED[i]))
                return Joined(form, FORM_SIZE, target, L"", L"");
        }
        return Joined(form, FORM_SIZE, syswow64, L"\\", rest);
    }
    lstrcpyW(windows, system32);
    parentEnd = LastBackslash(windows);
    if (parentEnd == NULL || !SeesNativeSystem32())
        return Joined(form, FORM_SIZE, target, L"", L"");
    *parentEnd = L'\0';
    return Joined(form, FORM_SIZE, windows, L"\\Sysnative\\", rest);
}

static BOOL FitsRemover(const wchar_t* path)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path, -1, NULL, 0, NULL, NULL);
    return bytes > 0 && bytes <= REMOVER_PATH_BYTES;
}

/* The short (8.3) form of path, where its volume has one: asked for its
   long form, as Windows takes no longer path than MAX_PATH otherwise, and
   given back in the form path has. FALSE when there is none, or it does
   not fit size characters. */
static BOOL ShortForm(const wchar_t* path, wchar_t* out, DWORD size)
{
    wchar_t asked[LONG_FORM_SIZE], given[LONG_FORM_SIZE];
    const int skipped = LongForm(path, asked);
    const DWORD length = GetShortPathNameW(asked, given, LONG_FORM_SIZE);
    /* "\\?\UNC" stands for the first "\" of a share's path. */
    return skipped >= 0 && length != 0 && length < LONG_FORM_SIZE && length >= (DWORD)skipped &&
           (skipped == 0 || CompareStringOrdinal(given, skipped, asked, skipped, TRUE) == CSTR_EQUAL) &&
           Joined(out, size, skipped == 7 ? L"\\" : L"", given + skipped, L"");
}

/* name gets the form of target that remover.exe takes: as FormForRemover
   gives it, else its short (8.3) form where the volume has one that fits.
   FALSE when neither fits. */
static BOOL NameForRemover(const wchar_t* target, wchar_t name[REMOVER_NAME_SIZE])
{
    wchar_t form[FORM_SIZE];
    if (!FormForRemover(target, form))
        return FALSE;
    if (FitsRemover(form))
        return Joined(name, REMOVER_NAME_SIZE, form, L"", L"");
    return ShortForm(form, name, REMOVER_NAME_SIZE) && FitsRemover(name);
}

/* True when process, started in the caller's job because the job lets no
   process leave it, will be killed when the job closes, which may be as
   soon as the caller has exited (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE). The
   limits read are those of the caller's own job: only after a refused
   breakaway is process certainly in that one. */
static BOOL DiesWithCallersJob(void)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    if (!QueryInformationJobObject(NULL, JobObjectExtendedLimitInformation, &limits, sizeof limits, NULL))
        return FALSE;
    return (limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0;
}

/* True when the caller's own job keeps its processes from the handles of
   windows outside it (JOB_OBJECT_UILIMIT_HANDLES): the window of a
   remover.exe that left the job would be one this caller may not use. */
static BOOL JobHidesOutsideWindows(void)
{
    JOBOBJECT_BASIC_UI_RESTRICTIONS restrictions = {0};
    return QueryInformationJobObject(NULL, JobObjectBasicUIRestrictions, &restrictions, sizeof restrictions,
                                     NULL) &&
           (restrictions.UIRestrictionsClass & JOB_OBJECT_UILIMIT_HANDLES) != 0;
}

/* True when a top-level window of remover.exe's class belongs to processId. */
static BOOL HasRemoverWindow(DWORD processId)
{
    HWND window = NULL;
    while ((window = FindWindowExW(NULL, window, REMOVER_CLASS, NULL)) != NULL) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId)
            return TRUE;
    }
    return FALSE;
}


/* What an ended remover.exe came to: a target that was there when it
   started and is gone now it deleted, which takes it a tick, so that a
   caller that looks late sees only the end; else otherwise. */
static int EndedWith(const wchar_t* target, BOOL targetWasThere, int otherwise)
{
    return targetWasThere && NamesNothing(target) ? REMOVER_HANDED_OVER : otherwise;
}

/* Whether this process can make a top-level window, as remover.exe must on
   the same desktop: it cannot where the desktop has none to give (its heap
   spent; under Wine, a desktop process that failed to start on a starved
   machine). */
static BOOL CanMakeWindows(void)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 0, 0, NULL, NULL, NULL, NULL);
    if (window == NULL)
        return FALSE;
    DestroyWindow(window);
    return TRUE;
}

/* What a remover.exe that ended without a window came to: it refused the
   path, unless it deleted the file first, or could not make its window. */
static int EndedWithoutWindow(const wchar_t* target, BOOL targetWasThere)
{
    if (!CanMakeWindows())
        return REMOVER_NOT_STARTED;
    return EndedWith(target, targetWasThere, REMOVER_REFUSED);
}

/* Milliseconds left of the hand-over's bound since start. */
static DWORD LeftOfHandOver(DWORD start)
{
    const DWORD spent = GetTickCount() - start;
    return spent < HAND_OVER_MS ? HAND_OVER_MS - spent : 0;
}

/* Waits until the resumed remover.exe has its window (REMOVER_HANDED_OVER),
   or has ended without one, as it does on a path it refuses
   (REMOVER_REFUSED) and where it cannot make one (REMOVER_NOT_STARTED).
   For a read-only target, whose deletion Windows may refuse for good only
   at remover.exe's first attempt (the class that deletes it with DELETE
   alone is Windows 10 1809's, on NTFS), it waits for that attempt too:
   REMOVER_DENIED where it ended remover.exe with the file left. Idle is
   only a first sign: a program may be idle before it has its window,
   under WOW64 the wait may return early, and under Wine it may last its
   whole time-out. With neither within HAND_OVER_MS of start, remover.exe
   is ended (REMOVER_NOT_STARTED). */
static int AwaitHandOver(const PROCESS_INFORMATION* process, const wchar_t* target, DWORD attributes, DWORD start)
{
    const BOOL targetWasThere = attributes != INVALID_FILE_ATTRIBUTES;
    WaitForInputIdle(process->hProcess, LeftOfHandOver(start));
    do {
        if (HasRemoverWindow(process->dwProcessId)) {
            if (!targetWasThere || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
                WaitForSingleObject(process->hProcess, FIRST_ATTEMPT_MS) != WAIT_OBJECT_0)
                return REMOVER_HANDED_OVER;
            return EndedWith(target, targetWasThere, REMOVER_DENIED);
        }
        if (WaitForSingleObject(process->hProcess, 10) == WAIT_OBJECT_0)
            return EndedWithoutWindow(target, targetWasThere);
    } while (LeftOfHandOver(start) > 0);
    TerminateProcess(process->hProcess, 0);
    WaitForSingleObject(process->hProcess, HAND_OVER_MS);
    return REMOVER_NOT_STARTED;
}

/* Whether Windows denies path's deletion for good to this caller, and so
   to remover.exe, which runs with its token and opens it as this does: an
   access list that refuses the right to delete, a medium that is
   read-only (a CD's file system), or a volume that says it is, read
   through the handle. A sharing violation (NSIS holds its exe with read
   sharing only) says the right is there. A file whose deletion is pending
   refuses every open with ERROR_ACCESS_DENIED, one with no access too
   (Microsoft's DeleteFile documentation): it goes anyway, and is no
   denial. */
static BOOL DeletionDenied(const wchar_t* path)
{
    DWORD flags = 0, error;
    HANDLE handle = CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    BOOL denied;
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, NULL);
        if (handle == INVALID_HANDLE_VALUE)
            return FALSE;
        if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
            CloseHandle(handle);
            return TRUE;
        }
    }
    denied = GetVolumeInformationByHandleW(handle, NULL, 0, NULL, NULL, &flags, NULL, 0) &&
             (flags & FILE_READ_ONLY_VOLUME) != 0;
    CloseHandle(handle);
    return denied;
}

int DeleteAfterExit(const wchar_t* remover, const wchar_t* path)
{
    /* The bound counts from the call, copying and starting included. */
    const DWORD start = GetTickCount();
    wchar_t target[FORM_SIZE], reach[LONG_FORM_SIZE], folder[MAX_PATH], copy[MAX_PATH + 16],
        name[REMOVER_NAME_SIZE], commandLine[MAX_PATH + 16 + REMOVER_NAME_SIZE + 4];
    STARTUPINFOW startup;
    PROCESS_INFORMATION process;
    HANDLE heldCopy;
    BOOL brokeAway, started, inJob = TRUE;
    DWORD attributes;
    int result;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    /* remover.exe runs in its private folder, where a relative path would
       name another file. */
    if (!FullForm(path, target, reach, &result))
        return result;
    if (DeletionDenied(reach))
        return REMOVER_DENIED;
    if (!NameForRemover(target, name))
        return REMOVER_PATH_TOO_LONG;
    if (!MakePrivateFolder(remover, folder))
        return REMOVER_NOT_STARTED;
    heldCopy = HeldCopy(remover, folder, copy);
    if (heldCopy == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(folder);
        return REMOVER_NOT_STARTED;
    }
    /* remover.exe's own path quoted, the target unquoted: all of the rest of
       the command line is the path. Both fit their buffers, as folder and
       name fit theirs. */
    wsprintfW(commandLine, L"\"%s\" %s", copy, name);
    /* Suspended, and out of the caller's job where the job allows it: one
       that kills its processes when it closes would otherwise take
       remover.exe with it. Where it does not allow it, in the job. */
    attributes = GetFileAttributesW(reach);
    /* A job that hides outside windows and kills nothing is stayed in. */
    brokeAway = !(JobHidesOutsideWindows() && !DiesWithCallersJob()) &&
                CreateProcessW(copy, commandLine, NULL, NULL, FALSE, CREATE_SUSPENDED | CREATE_BREAKAWAY_FROM_JOB,
                               NULL, folder, &startup, &process);
    started = brokeAway || CreateProcessW(copy, commandLine, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, folder,
                                          &startup, &process);
    /* Running, the copy cannot be deleted. */
    CloseHandle(heldCopy);
    if (!started) {
        DeleteFileW(copy);
        RemoveDirectoryW(folder);
        return REMOVER_NOT_STARTED;
    }
    /* Still in a job after a breakaway, remover.exe is in an outer one that
       let it go no further, whose limits no caller can read: it may well
       outlive the caller, so it is never ended for that. */
    if (!IsProcessInJob(process.hProcess, NULL, &inJob))
        inJob = TRUE;
    if (inJob && !brokeAway && DiesWithCallersJob()) {
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, HAND_OVER_MS);
        result = REMOVER_WOULD_DIE_WITH_JOB;
    } else {
        /* remover.exe deletes the file that the path names when it starts,
           and only that file: it makes its window once it has identified
           it, and only then may the caller let go of the file. */
        ResumeThread(process.hThread);
        result = AwaitHandOver(&process, reach, attributes, start);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (result != REMOVER_HANDED_OVER) {
        DeleteFileW(copy);
        RemoveDirectoryW(folder);
    } else if (inJob && !NamesNothing(reach)) {
        result = REMOVER_HANDED_OVER_IN_JOB;
    }
    return result;
}

BOOL MayDeleteAtReboot(int result)
{
#define REMOVER_FALLS_BACK(name, value, fallsBack, words, line) \
    if (result == name)                                         \
        return fallsBack;
    REMOVER_RESULTS(REMOVER_FALLS_BACK)
#undef REMOVER_FALLS_BACK
    return FALSE;
}

/* Whether Windows can delete path at boot: REBOOT_SCHEDULED for a file,
   no folder, device or other kind of object, on a volume of this
   machine's, as a deletion at boot cannot reach a network share;
   REBOOT_NOT_A_LOCAL_FILE for the others; REBOOT_NOT_RENAMED where path
   cannot be opened to tell, as it could not be renamed either. */
static int BootCanDelete(const wchar_t* path)
{
    wchar_t volume[FORM_SIZE];
    BY_HANDLE_FILE_INFORMATION information;
    BOOL isFile;
    HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return REBOOT_NOT_RENAMED;
    isFile = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information) &&
             (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    if (!isFile || !GetVolumePathNameW(path, volume, FORM_SIZE) || GetDriveTypeW(volume) == DRIVE_REMOTE)
        return REBOOT_NOT_A_LOCAL_FILE;
    return REBOOT_SCHEDULED;
}

int DeleteAtReboot(const wchar_t* path)
{
    wchar_t target[FORM_SIZE], reach[LONG_FORM_SIZE], renamed[LONG_FORM_SIZE + 32], suffix[32];
    wchar_t* folderEnd;
    DWORD attempt;
    BOOL moved = FALSE;
    int bootCanDelete, why;
    if (!FullForm(path, target, reach, &why))
        return why == REMOVER_NOT_A_FILE ? REBOOT_NOT_A_LOCAL_FILE : REBOOT_NOT_RENAMED;
    bootCanDelete = BootCanDelete(reach);
    if (bootCanDelete != REBOOT_SCHEDULED)
        return bootCanDelete;
    /* A name of its own in the same folder: never over another file. */
    for (attempt = 0; attempt < 100 && !moved; ++attempt) {
        wsprintfW(suffix, L".remover-%lu-%lu", GetCurrentProcessId(), GetTickCount() + attempt);
        if (!Joined(renamed, LONG_FORM_SIZE + 32, reach, suffix, L""))
            return REBOOT_NOT_RENAMED;
        moved = MoveFileExW(reach, renamed, 0);
        if (!moved && GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!moved)
        return REBOOT_NOT_RENAMED;
    if (!MoveFileExW(renamed, NULL, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        /* Back as it was, unless a new file has taken the name meanwhile. */
        MoveFileExW(renamed, reach, 0);
        return REBOOT_NOT_GRANTED;
    }
    /* The folder by name: at boot Windows removes a folder only when it is
       empty. */
    folderEnd = LastBackslash(renamed);
    if (folderEnd != NULL && folderEnd != renamed) {
        *folderEnd = L'\0';
        MoveFileExW(renamed, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    return REBOOT_SCHEDULED;
}
