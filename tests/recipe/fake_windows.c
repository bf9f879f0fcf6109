/* The Windows of fake_windows.h, over the system's own calls. */
#include "fake_windows.h"

#include <sddl.h>

#undef CreateProcessW
#undef IsProcessInJob
#undef QueryInformationJobObject
#undef ResumeThread
#undef GetShortPathNameW
#undef GetDriveTypeW
#undef CreateWindowExW
#undef MoveFileExW
#undef GetFileInformationByHandle
#undef CreateDirectoryW
#undef CreateFileW
#undef GetVolumeInformationByHandleW
#undef GetFileAttributesW
#undef GetSecurityInfo
#undef GetTokenInformation

/* Puts a thin layer between the build and the system: each replacement reads its environment
   variable at the time of the call, then refuses, alters the answer, or passes the call on. The
   macros are undefined above so that these bodies reach the real functions instead of calling
   themselves. Nothing is kept between calls, so the switches can be combined, and those left unset
   mostly give the system's own behaviour. The job answers are the exception, as they never consult
   the system. */
static BOOL FakeIs(const char* name, const char* value)
{
    char set[32] = "";
    GetEnvironmentVariableA(name, set, sizeof set);
    return lstrcmpA(set, value) == 0;
}

/* The number that the variable name holds, or 0. */
static DWORD FakeNumber(const char* name)
{
    char value[16] = "";
    DWORD number = 0;
    const char* digit;
    GetEnvironmentVariableA(name, value, sizeof value);
    for (digit = value; *digit >= '0' && *digit <= '9'; ++digit)
        number = number * 10 + (DWORD)(*digit - '0');
    return number;
}

static BOOL JobIs(const char* jobs)
{
    return FakeIs("REMOVER_FAKE_JOB", jobs);
}

static BOOL BreakawayRefused(void)
{
    return JobIs("refused-kills") || JobIs("refused-keeps");
}

/* Whether the last process started here asked to leave the job. */
static BOOL LastBrokeAway;

/* Whether a name of the kind is taken, once, as REMOVER_FAKE_TAKEN_ONCE
   asks: each kind's first. */
static BOOL TakenOnce(BOOL* taken)
{
    if (*taken || !FakeIs("REMOVER_FAKE_TAKEN_ONCE", "1"))
        return FALSE;
    *taken = TRUE;
    SetLastError(ERROR_ALREADY_EXISTS);
    return TRUE;
}
static BOOL FolderTaken, NameTaken;

BOOL WINAPI FakeCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                               LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                               LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process)
{
    wchar_t starts[MAX_PATH];
    if (GetEnvironmentVariableW(L"REMOVER_FAKE_RECORD_STARTS", starts, MAX_PATH) != 0) {
        HANDLE record = CreateFileW(starts, FILE_APPEND_DATA, 0, NULL, OPEN_ALWAYS, 0, NULL);
        DWORD written;
        WriteFile(record, application, (DWORD)(lstrlenW(application) * sizeof(wchar_t)), &written, NULL);
        CloseHandle(record);
    }
    Sleep(FakeNumber("REMOVER_FAKE_SLOW_START_MS"));
    if (FakeIs("REMOVER_FAKE_DELETE_COPY_AT_START", "1"))
        DeleteFileW(application);
    LastBrokeAway = (flags & CREATE_BREAKAWAY_FROM_JOB) != 0;
    if ((flags & CREATE_BREAKAWAY_FROM_JOB) != 0 && BreakawayRefused()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return CreateProcessW(application, commandLine, processAttributes, threadAttributes, inherit,
                          flags & ~CREATE_BREAKAWAY_FROM_JOB, environment, folder, startup, process);
}

BOOL WINAPI FakeIsProcessInJob(HANDLE process, HANDLE job, PBOOL inJob)
{
    (void)process, (void)job;
    *inJob = BreakawayRefused() || JobIs("outer-kills") || ((JobIs("keeps") || JobIs("keeps-ui")) && !LastBrokeAway);
    return TRUE;
}

BOOL WINAPI FakeQueryInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS informationClass, LPVOID information,
                                          DWORD size, LPDWORD returned)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION* limits = (JOBOBJECT_EXTENDED_LIMIT_INFORMATION*)information;
    JOBOBJECT_BASIC_UI_RESTRICTIONS* ui = (JOBOBJECT_BASIC_UI_RESTRICTIONS*)information;
    const BOOL keeps = JobIs("refused-keeps") || JobIs("keeps") || JobIs("keeps-ui");
    (void)job, (void)returned;
    if (informationClass == JobObjectBasicUIRestrictions && size >= sizeof *ui) {
        ui->UIRestrictionsClass = JobIs("keeps-ui") ? JOB_OBJECT_UILIMIT_HANDLES : 0;
        return TRUE;
    }
    if (informationClass != JobObjectExtendedLimitInformation || size < sizeof *limits)
        return FALSE;
    ZeroMemory(limits, sizeof *limits);
    if (!keeps)
        limits->BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    return TRUE;
}

DWORD WINAPI FakeResumeThread(HANDLE thread)
{
    const DWORD suspended = ResumeThread(thread);
    Sleep(FakeNumber("REMOVER_FAKE_HOLD_BACK_MS"));
    return suspended;
}

/* Whether path is the one REMOVER_FAKE_DELETE_PENDING names. */
static BOOL DeletionPending(LPCWSTR path)
{
    wchar_t pending[MAX_PATH];
    return GetEnvironmentVariableW(L"REMOVER_FAKE_DELETE_PENDING", pending, MAX_PATH) != 0 &&
           lstrcmpiW(path, pending) == 0;
}

/* Whether path is too long for a call that takes it as it is: MAX_PATH
   characters or more, not in its \\?\ form, as Windows limits a path
   where long paths are not enabled (Microsoft's "Maximum Path Length
   Limitation"), answering that the path is not found (the error a reading
   reported from Windows gives; assumed for MoveFileExW); Wine takes any. */
static BOOL TooLongAsItIs(LPCWSTR path)
{
    if (path == NULL || lstrlenW(path) < MAX_PATH ||
        CompareStringOrdinal(path, 4, L"\\\\?\\", 4, FALSE) == CSTR_EQUAL)
        return FALSE;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return TRUE;
}

HANDLE WINAPI FakeCreateFileW(LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                              DWORD creation, DWORD flags, HANDLE templateFile)
{
    const DWORD error = FakeNumber("REMOVER_FAKE_DELETE_ERROR");
    wchar_t gone[MAX_PATH];
    /* A new file is remover.exe's copy. */
    if (creation == CREATE_NEW && GetEnvironmentVariableW(L"REMOVER_FAKE_DELETE_AT_COPY", gone, MAX_PATH) != 0)
        DeleteFileW(gone);
    if (TooLongAsItIs(path))
        return INVALID_HANDLE_VALUE;
    if (DeletionPending(path) || (access == DELETE && (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0 &&
                                  FakeIs("REMOVER_FAKE_BACKUP_ONLY", "1"))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (access == DELETE && error != 0) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(path, access, sharing, security, creation, flags, templateFile);
}

BOOL WINAPI FakeGetVolumeInformationByHandleW(HANDLE file, LPWSTR name, DWORD nameSize, LPDWORD serial,
                                              LPDWORD componentLength, LPDWORD flags, LPWSTR fileSystem,
                                              DWORD fileSystemSize)
{
    if (!GetVolumeInformationByHandleW(file, name, nameSize, serial, componentLength, flags, fileSystem,
                                       fileSystemSize))
        return FALSE;
    if (flags != NULL && FakeIs("REMOVER_FAKE_READ_ONLY_VOLUME", "1"))
        *flags |= FILE_READ_ONLY_VOLUME;
    return TRUE;
}


/* The faked share's name, in its \\?\UNC\ form and as it is. */
#define FAKE_SHARE_LONG L"\\\\?\\UNC\\server\\share\\"
#define FAKE_SHARE L"\\\\server\\share\\"

static BOOL OnFakeShare(LPCWSTR path)
{
    return FakeIs("REMOVER_FAKE_SHARE", "1") &&
           (CompareStringOrdinal(path, 21, FAKE_SHARE_LONG, 21, TRUE) == CSTR_EQUAL ||
            CompareStringOrdinal(path, 15, FAKE_SHARE, 15, TRUE) == CSTR_EQUAL);
}

/* Whether path holds a character that no name may (Microsoft's "Naming
   Files, Paths, and Namespaces": < > " | ? * and those below 32), past a
   leading \\?\ or \\.\. Windows answers ERROR_INVALID_NAME for such a
   path; Wine answers that it names nothing. */
static BOOL HoldsReservedCharacter(LPCWSTR path)
{
    if (path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\')
        path += 4;
    for (; *path != L'\0'; ++path) {
        if (*path < 32 || *path == L'<' || *path == L'>' || *path == L'"' || *path == L'|' || *path == L'?' ||
            *path == L'*')
            return TRUE;
    }
    return FALSE;
}

DWORD WINAPI FakeGetFileAttributesW(LPCWSTR path)
{
    if (TooLongAsItIs(path))
        return INVALID_FILE_ATTRIBUTES;
    if (HoldsReservedCharacter(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (DeletionPending(path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return OnFakeShare(path) ? FILE_ATTRIBUTE_NORMAL : GetFileAttributesW(path);
}

DWORD WINAPI FakeGetShortPathNameW(LPCWSTR path, LPWSTR shortPath, DWORD size)
{
    if (OnFakeShare(path)) {
        const wchar_t* shortForm = FAKE_SHARE_LONG L"SHORT~1\\FILE~1.EXE";
        const DWORD length = (DWORD)lstrlenW(shortForm);
        if (CompareStringOrdinal(path, 21, FAKE_SHARE_LONG, 21, TRUE) != CSTR_EQUAL) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        if (size <= length)
            return length + 1;
        lstrcpyW(shortPath, shortForm);
        return length;
    }
    const BOOL longForm = CompareStringOrdinal(path, 4, L"\\\\?\\", 4, FALSE) == CSTR_EQUAL;
    DWORD length = 0;
    if (TooLongAsItIs(path))
        return 0;
    if (!FakeIs("REMOVER_FAKE_UTF8_SHORT_NAMES", "1"))
        return GetShortPathNameW(path, shortPath, size);
    if (size < 210)
        return 210;
    if (longForm)
        length = (DWORD)lstrlenW(lstrcpyW(shortPath, L"\\\\?\\"));
    lstrcpyW(shortPath + length, L"C:\\");
    for (length += 3; length < (longForm ? 207u : 203u); ++length)
        shortPath[length] = 0x00E9;
    shortPath[length] = L'\0';
    return length;
}

UINT WINAPI FakeGetDriveTypeW(LPCWSTR root)
{
    return FakeIs("REMOVER_FAKE_REMOTE", "1") ? DRIVE_REMOTE : GetDriveTypeW(root);
}

HWND WINAPI FakeCreateWindowExW(DWORD extendedStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                                int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    if (FakeIs("REMOVER_FAKE_NO_WINDOWS", "1")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    return CreateWindowExW(extendedStyle, className, title, style, x, y, width, height, parent, menu, instance,
                           parameter);
}

BOOL WINAPI FakeMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (TooLongAsItIs(from) || TooLongAsItIs(to))
        return FALSE;
    if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) == 0 && TakenOnce(&NameTaken))
        return FALSE;
    if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0 && FakeIs("REMOVER_FAKE_NOT_ELEVATED", "1")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileExW(from, to, flags);
}

BOOL WINAPI FakeCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    wchar_t record[MAX_PATH];
    if (TakenOnce(&FolderTaken))
        return FALSE;
    if (GetEnvironmentVariableW(L"REMOVER_FAKE_RECORD_ACCESS_LIST", record, MAX_PATH) != 0) {
        wchar_t* text = NULL;
        const wchar_t* written = L"none";
        DWORD bytes = 0;
        HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (security != NULL && security->lpSecurityDescriptor != NULL &&
            ConvertSecurityDescriptorToStringSecurityDescriptorW(security->lpSecurityDescriptor, SDDL_REVISION_1,
                                                                 DACL_SECURITY_INFORMATION, &text, NULL))
            written = text;
        WriteFile(file, written, (DWORD)(lstrlenW(written) * sizeof(wchar_t)), &bytes, NULL);
        CloseHandle(file);
        LocalFree(text);
    }
    return CreateDirectoryW(path, security);
}

/* The last name of the open object's path, in name. */
static BOOL LastNameOf(HANDLE handle, wchar_t name[MAX_PATH])
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleW(handle, path, MAX_PATH, 0);
    DWORD start = length;
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    while (start > 0 && path[start - 1] != L'\\')
        --start;
    lstrcpyW(name, path + start);
    return TRUE;
}

/* Whether the open file lies in a folder named as REMOVER_FAKE_LINKED says. */
static BOOL InLinkedFolder(HANDLE handle)
{
    wchar_t path[MAX_PATH], linked[MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleW(handle, path, MAX_PATH, 0);
    DWORD end = length;
    if (length == 0 || length >= MAX_PATH || GetEnvironmentVariableW(L"REMOVER_FAKE_LINKED", linked, MAX_PATH) == 0)
        return FALSE;
    while (end > 0 && path[end - 1] != L'\\')
        --end;
    if (end == 0)
        return FALSE;
    path[end - 1] = L'\0';
    while (end > 1 && path[end - 2] != L'\\')
        --end;
    return lstrcmpiW(path + end - 1, linked) == 0;
}

BOOL WINAPI FakeGetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information)
{
    if (!GetFileInformationByHandle(file, information))
        return FALSE;
    if ((information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && FakeIs("REMOVER_FAKE_FOLDER_INDEX", "1")) {
        information->nFileIndexHigh = information->nFileIndexLow;
        information->nFileIndexLow = 1;
    }
    if ((information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && InLinkedFolder(file))
        information->nNumberOfLinks = 2;
    return TRUE;
}

BOOL WINAPI FakeGetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                                    DWORD size, PDWORD returned)
{
    if (informationClass == TokenElevation && size >= sizeof(TOKEN_ELEVATION) &&
        FakeIs("REMOVER_FAKE_NOT_ELEVATED", "1")) {
        ((TOKEN_ELEVATION*)information)->TokenIsElevated = 0;
        *returned = sizeof(TOKEN_ELEVATION);
        return TRUE;
    }
    return GetTokenInformation(token, informationClass, information, size, returned);
}

/* What Windows reads back from a folder made with the private folders'
   descriptor by an elevated administrator: the owner is Administrators,
   the default owner of an elevated administrator's token (Microsoft's
   documentation of TokenOwner and of "Administrators group" object
   ownership), and NTFS sets SE_DACL_AUTO_INHERITED on every new object's
   list, a protected one too (a reading reported from Windows: D:PAI). */
#define PRIVATE_FOLDER_AS_READ L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"

DWORD WINAPI FakeGetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                                 PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
{
    wchar_t name[MAX_PATH], variable[MAX_PATH + 32], sddl[512];
    BOOL present = FALSE, defaulted = FALSE;
    if (!FakeIs("REMOVER_FAKE_FOLDER_SECURITY", "1"))
        return GetSecurityInfo(handle, type, information, owner, group, dacl, sacl, descriptor);
    lstrcpyW(sddl, PRIVATE_FOLDER_AS_READ);
    if (LastNameOf(handle, name)) {
        lstrcpyW(variable, L"REMOVER_FAKE_SECURITY_OF_");
        lstrcatW(variable, name);
        GetEnvironmentVariableW(variable, sddl, 512);
    }
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor, NULL))
        return GetLastError();
    if (owner != NULL)
        GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
    if (dacl != NULL)
        GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
    if (group != NULL)
        *group = NULL;
    if (sacl != NULL)
        *sacl = NULL;
    return ERROR_SUCCESS;
}
