/* The Windows facts that remover and its callers rely on, checked on the
   machine this runs on: a line for each, with what Microsoft documents and
   what this machine answered.
     windows_facts
   Each line: "<fact>: documented <answer> (<source>); here <answer>". The
   suite holds
   Wine's answers to the differences the project knows (wine_facts.txt). */

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

/* Probes how the running Windows really behaves and prints each answer beside the documented one,
   without judging whether they agree. main names and creates one scratch folder, then runs the
   probes in turn; those that need a file or subfolder build its path from Folder, so Folder must
   be set first. Each probe performs the real operation, turns the outcome into a short phrase and
   hands it to Fact. A probe also deletes what it made, because the folder can only be removed at
   the end once it is empty. */
static wchar_t Folder[MAX_PATH];

/* Prints both answers as given and compares nothing, so a mismatch changes neither the control
   flow nor the exit code. Whoever reads the output has to match these exact phrases, so rewording
   one changes the result. */
static void Fact(const char* fact, const char* documented, const char* source, const char* here)
{
    printf("%s: documented %s (%s); here %s\n", fact, documented, source, here);
}

/* Picks which documented answer applies, since ownership and reboot deletions depend on elevation.
   The structure starts zeroed, so a failed query reads as not elevated, the same as a token that
   can't be opened. */
static BOOL IsElevated(void)
{
    TOKEN_ELEVATION elevation = {0};
    DWORD size = sizeof elevation;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return FALSE;
    GetTokenInformation(token, TokenElevation, &elevation, size, &size);
    CloseHandle(token);
    return elevation.TokenIsElevated != 0;
}

/* The SDDL of a folder made with the recipe's descriptor, as read back,
   with this process's user written <user>. */
static void PrivateFolderSecurity(void)
{
    static char answer[1024];
    wchar_t path[MAX_PATH], user[256] = L"";
    SECURITY_ATTRIBUTES security = {sizeof security, NULL, FALSE};
    PSECURITY_DESCRIPTOR descriptor = NULL;
    wchar_t *text = NULL, *sid = NULL, *at;
    BYTE buffer[256];
    DWORD size = sizeof buffer;
    HANDLE token, folder;
    /* The user's SID differs on each machine and account, so it is fetched as text to be masked
       below. If any step fails, user stays empty and the SDDL is printed unmasked. */
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        if (GetTokenInformation(token, TokenUser, buffer, size, &size) &&
            ConvertSidToStringSidW(((TOKEN_USER*)buffer)->User.Sid, &sid)) {
            lstrcpynW(user, sid, 256);
            LocalFree(sid);
        }
        CloseHandle(token);
    }
    swprintf(path, MAX_PATH, L"%ls\\private", Folder);
    /* D:P blocks entries inherited from the parent, leaving full access for SYSTEM and
       Administrators alone, passed on to files and subfolders by OICI. No owner is given, so
       Windows fills in the token's default one, which is part of what is being observed. */
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                         &security.lpSecurityDescriptor, NULL);
    CreateDirectoryW(path, &security);
    LocalFree(security.lpSecurityDescriptor);
    /* CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. READ_CONTROL is enough
       to read the owner and the list, and an owner holds that right even when the list doesn't
       name them. */
    folder = CreateFileW(path, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    /* Stands as the answer unless both the read and the conversion to text succeed. */
    strcpy(answer, "unreadable");
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, NULL, NULL,
                        NULL, NULL, &descriptor) == ERROR_SUCCESS &&
        ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, NULL)) {
        char* out = answer;
        /* Copies the SDDL to narrow characters, which loses nothing as it is plain ASCII. The
           margin of 8 leaves room for a whole "<user>" and the terminator: starting at the last
           permitted offset, 1015, the six characters end at 1020 and the terminator lands at 1021
           of 1024. */
        for (at = text; *at != L'\0' && out < answer + sizeof answer - 8;) {
            if (user[0] != L'\0' && wcsncmp(at, user, wcslen(user)) == 0) {
                out += sprintf(out, "<user>");
                at += wcslen(user);
            } else {
                *out++ = (char)*at++;
            }
        }
        *out = '\0';
        LocalFree(text);
    }
    LocalFree(descriptor);
    CloseHandle(folder);
    RemoveDirectoryW(path);
    Fact(IsElevated() ? "private folder's security, elevated" : "private folder's security, unelevated",
         IsElevated() ? "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)" : "O:<user>D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
         "Microsoft's TOKEN_OWNER: an elevated administrator's default owner is Administrators; NTFS marks a new "
         "list auto-inherited, as read back from Windows",
         answer);
}

/* Reads the change time through an open handle, because GetFileTime doesn't report it. A failed
   query gives 0, so two failures in a row compare as equal and would read as "stays". */
static LONGLONG ChangeTime(HANDLE file)
{
    FILE_BASIC_INFO basic = {0};
    GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    return basic.ChangeTime.QuadPart;
}

/* FILE_BASIC_INFO.ChangeTime after an attribute change through a handle,
   after SetFileTime, and after the same bytes written again. */
static void ChangeTimes(void)
{
    wchar_t path[MAX_PATH];
    FILE_BASIC_INFO basic = {0};
    BY_HANDLE_FILE_INFORMATION before, after;
    FILETIME written;
    LONGLONG was, now;
    DWORD put;
    HANDLE file;
    swprintf(path, MAX_PATH, L"%ls\\changed.txt", Folder);
    file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, NULL, CREATE_ALWAYS, 0, NULL);
    WriteFile(file, "bytes", 5, &put, NULL);
    was = ChangeTime(file);
    /* File times come from a clock that advances in steps of several milliseconds, so without a
       pause a new stamp could equal the old one and look unmoved. */
    Sleep(50);
    /* The time fields stay zero, which tells Windows to leave those times alone, so only the
       attributes are set. */
    basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    now = ChangeTime(file);
    CloseHandle(file);
    /* Reopening separates a change time that moves at once from one that is only written when the
       first handle closes: the second reading is used only if the first hadn't moved. */
    file = CreateFileW(path, GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    Fact("change time after an attribute change through the handle", "moves", "Microsoft's FILE_BASIC_INFO",
         now != was ? "moves at once" : ChangeTime(file) != was ? "moves at close" : "stays");
    was = ChangeTime(file);
    GetFileTime(file, NULL, NULL, &written);
    Sleep(50);
    /* Sets the last write time to the value it already has, so the write time itself doesn't
       change and only the change time can show an effect. */
    SetFileTime(file, NULL, NULL, &written);
    now = ChangeTime(file);
    GetFileInformationByHandle(file, &before);
    CloseHandle(file);
    Fact("change time after SetFileTime", "moves", "Microsoft's FILE_BASIC_INFO", now != was ? "moves" : "stays");
    Sleep(50);
    /* Clears the hidden attribute set earlier. CREATE_ALWAYS fails with access denied on an
       existing hidden file unless the call asks for that attribute too. */
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    WriteFile(file, "bytes", 5, &put, NULL);
    SetFileTime(file, NULL, NULL, &written);
    GetFileInformationByHandle(file, &after);
    now = ChangeTime(file);
    CloseHandle(file);
    /* The file id is split over two 32-bit halves, and both must match for it to count as the same
       file. */
    Fact("CREATE_ALWAYS on the same file, the same bytes and time", "keeps the id, moves the change time",
         "Microsoft's CreateFile: CREATE_ALWAYS overwrites the existing file",
         after.nFileIndexLow == before.nFileIndexLow && after.nFileIndexHigh == before.nFileIndexHigh
             ? (now != was ? "keeps the id, moves the change time" : "keeps the id, keeps the change time")
             : "another id");
    DeleteFileW(path);
}

/* The error of a disposition through a handle, as text. */
static const char* DispositionOf(HANDLE file, char* answer)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
        return "accepted";
    sprintf(answer, "refused with %lu", GetLastError());
    return answer;
}

/* A running exe opens for DELETE and refuses the disposition; a file whose
   deletion is pending refuses every open. */
static void Deletions(void)
{
    static char answer[64], opened[96];
    wchar_t self[MAX_PATH], path[MAX_PATH];
    FILE_DISPOSITION_INFO disposition = {TRUE};
    HANDLE file, again;
    GetModuleFileNameW(NULL, self, MAX_PATH);
    file = CreateFileW(self, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0,
                       NULL);
    if (file == INVALID_HANDLE_VALUE) {
        sprintf(opened, "not opened for DELETE (%lu)", GetLastError());
    } else {
        sprintf(opened, "opened for DELETE, disposition %s", DispositionOf(file, answer));
        /* Withdraws the deletion in case it was accepted; otherwise closing the handle would
           delete the program that is running. */
        disposition.DeleteFile = FALSE;
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
        CloseHandle(file);
    }
    Fact("a running exe", "opened for DELETE, disposition refused with 5",
         "a reading reported from Windows; Microsoft's DeleteFile", opened);

    swprintf(path, MAX_PATH, L"%ls\\pending.txt", Folder);
    file = CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, CREATE_ALWAYS, 0,
                       NULL);
    /* The mark only takes effect when the last handle closes, so the second open has to come while
       this one is still held. Both opens share everything, so a refusal can't come from a sharing
       conflict. */
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    again = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL);
    if (again == INVALID_HANDLE_VALUE)
        sprintf(answer, "refused with %lu", GetLastError());
    else
        strcpy(answer, "opened");
    CloseHandle(again);
    /* Closing this handle carries out the pending deletion, so no DeleteFileW is needed here. */
    CloseHandle(file);
    Fact("an open, with no access, of a file whose deletion is pending", "refused with 5",
         "Microsoft's DeleteFile: an open of a file marked for deletion fails with ERROR_ACCESS_DENIED", answer);
}

/* Three separate questions about paths, text conversion and redirection, none of which creates a
   file. The path in the first is only handled as text and needn't exist. */
static void Names(void)
{
    wchar_t full[MAX_PATH];
    const wchar_t* verbatim = L"\\\\?\\C:\\Folder\\name.";
    char answer[32];
    BOOL usedDefault = FALSE;
    BOOL isWow64 = FALSE;
    BY_HANDLE_FILE_INFORMATION a, b;
    wchar_t system32[MAX_PATH], syswow64[MAX_PATH];
    HANDLE x, y;
    GetFullPathNameW(verbatim, MAX_PATH, full, NULL);
    Fact("GetFullPathNameW of a \\\\?\\ path with a trailing dot", "kept as it is",
         "Microsoft's \"Naming Files, Paths, and Namespaces\": \\\\?\\ turns off all path parsing",
         wcscmp(full, verbatim) == 0 ? "kept as it is" : "changed");

    /* Success returns the count of bytes written, 2 for "a" and its terminator, so 0 can only mean
       failure. The documented 1004 is ERROR_INVALID_FLAGS. */
    if (WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, L"a", -1, answer, sizeof answer, NULL, &usedDefault) != 0)
        strcpy(answer, "accepted");
    else
        sprintf(answer, "refused with %lu", GetLastError());
    Fact("WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS)", "refused with 1004",
         "Microsoft's WideCharToMultiByte: CP_UTF8 takes no flag but WC_ERR_INVALID_CHARS", answer);

    IsWow64Process(GetCurrentProcess(), &isWow64);
    GetSystemDirectoryW(system32, MAX_PATH);
    GetSystemWow64DirectoryW(syswow64, MAX_PATH);
    /* Access 0 is enough to ask for a folder's identity, and 7 is the three sharing flags added
       up. Under WOW64 the name still says System32, so only comparing the ids of the opened
       folders shows where it leads. The volume serial is compared too, since ids are unique only
       within one volume. */
    x = CreateFileW(system32, 0, 7, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    y = CreateFileW(syswow64, 0, 7, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    Fact("a 32-bit process's System32", isWow64 ? "its SysWOW64, under WOW64" : "the only one, without WOW64",
         "Microsoft's \"File System Redirector\"",
         !isWow64 ? "the only one, without WOW64"
         : GetFileInformationByHandle(x, &a) && GetFileInformationByHandle(y, &b) &&
                 a.nFileIndexLow == b.nFileIndexLow && a.nFileIndexHigh == b.nFileIndexHigh &&
                 a.dwVolumeSerialNumber == b.dwVolumeSerialNumber
             ? "its SysWOW64, under WOW64"
             : "another folder than SysWOW64");
    CloseHandle(x);
    CloseHandle(y);
}

/* MOVEFILE_DELAY_UNTIL_REBOOT, and the pair it writes; the value is put
   back as it was. */
static void RebootDeletion(void)
{
    static BYTE before[65536], after[65536];
    static char answer[256];
    const wchar_t* key = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    wchar_t path[MAX_PATH], expected[MAX_PATH + 8];
    DWORD beforeSize = sizeof before, afterSize = sizeof after;
    BOOL hadValue, granted;
    HKEY session;
    HANDLE file;
    swprintf(path, MAX_PATH, L"%ls\\at-reboot.txt", Folder);
    file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    CloseHandle(file);
    /* Has to be read before MoveFileExW adds to the list. beforeSize comes back as the number of
       bytes stored, which the restore below needs. */
    hadValue = RegGetValueW(HKEY_LOCAL_MACHINE, key, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, NULL,
                            before, &beforeSize) == ERROR_SUCCESS;
    granted = MoveFileExW(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    if (!granted) {
        sprintf(answer, "refused with %lu", GetLastError());
    } else {
        const wchar_t* at;
        BOOL found = FALSE;
        swprintf(expected, MAX_PATH + 8, L"\\??\\%ls", path);
        RegGetValueW(HKEY_LOCAL_MACHINE, key, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, NULL, after,
                     &afterSize);
        for (at = (const wchar_t*)after; *at != L'\0'; at += wcslen(at) + 1) {
            const wchar_t* target = at + wcslen(at) + 1;
            if (wcscmp(at, expected) == 0 && *target == L'\0')
                found = TRUE;
            at = target;
        }
        strcpy(answer, found ? "granted, as \\??\\<path> and an empty target" : "granted, written otherwise");
        /* Restores the earlier list, or removes the value if there was none, so this probe leaves
           no deletion queued for the next start. */
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &session) == ERROR_SUCCESS) {
            if (hadValue)
                RegSetValueExW(session, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, before, beforeSize);
            else
                RegDeleteValueW(session, L"PendingFileRenameOperations");
            RegCloseKey(session);
        }
    }
    DeleteFileW(path);
    Fact(IsElevated() ? "a deletion at the next reboot, elevated" : "a deletion at the next reboot, unelevated",
         IsElevated() ? "granted, as \\??\\<path> and an empty target" : "refused with 5",
         "Microsoft's MoveFileEx: MOVEFILE_DELAY_UNTIL_REBOOT needs an administrator or LocalSystem", answer);
}

int main(void)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    /* GetTempPathW ends its result with a backslash, so none is added here. The process id keeps
       runs at the same time in separate folders. */
    swprintf(Folder, MAX_PATH, L"%lsremover-facts-%lu", temp, GetCurrentProcessId());
    CreateDirectoryW(Folder, NULL);
    PrivateFolderSecurity();
    ChangeTimes();
    Deletions();
    Names();
    RebootDeletion();
    RemoveDirectoryW(Folder);
    return 0;
}
