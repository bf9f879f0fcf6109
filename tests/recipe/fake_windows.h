/* The recipe built against a Windows that answers as Windows documents
   where Wine does not, or as a test asks: this header is forced into
   every file of the build (-include, after <windows.h>), so each call
   below is the fake's. Each faked call, when it is faked (an environment
   variable, or always), what it answers, and the source of that answer.

   Always:
     CreateFileW, GetFileAttributesW, GetShortPathNameW, MoveFileExW
       no path of MAX_PATH characters or more but in its \\?\ form
       (ERROR_PATH_NOT_FOUND): Microsoft's "Maximum Path Length Limitation";
       the error as a reading reported from Windows gives it, assumed for
       MoveFileExW. Wine takes any.
     GetFileAttributesW
       a name with < > " | ? * or a character below 32 is
       ERROR_INVALID_NAME: Microsoft's "Naming Files, Paths, and
       Namespaces". Wine says such a name names nothing.

   By environment variable:
     REMOVER_FAKE_JOB (QueryInformationJobObject, IsProcessInJob,
       CreateProcessW): the jobs, as their limits say (Microsoft's
       JOBOBJECT_EXTENDED_LIMIT_INFORMATION, JOBOBJECT_BASIC_UI_RESTRICTIONS;
       Wine reports zeros and never refuses a breakaway):
         refused-kills  the breakaway is refused; the caller's job kills on close
         refused-keeps  the breakaway is refused; the caller's job kills nothing
         outer-kills    the breakaway succeeds, but the child is still in a job
                        (an outer one); the caller's own job kills on close
         keeps          the breakaway succeeds; the caller's job kills nothing
         keeps-ui       the same, and JOB_OBJECT_UILIMIT_HANDLES
     REMOVER_FAKE_NOT_ELEVATED (GetTokenInformation, MoveFileExW): the token
       is not elevated, and no deletion at the next reboot is granted
       (Microsoft's MoveFileEx: MOVEFILE_DELAY_UNTIL_REBOOT needs an
       administrator). Wine runs every test elevated, and grants it to all.
     REMOVER_FAKE_FOLDER_SECURITY (GetSecurityInfo): a folder's owner and
       list as Windows reads back the private folders',
       O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA) (sources in
       fake_windows.c), or the SDDL in REMOVER_FAKE_SECURITY_OF_<its name>.
       Wine keeps no list as set.
     REMOVER_FAKE_DELETE_PENDING=<file> (CreateFileW, GetFileAttributesW):
       every open of the file fails with ERROR_ACCESS_DENIED (Microsoft's
       DeleteFile: a file whose deletion is pending), and so does the read
       of its attributes (assumed alike). Wine opens it.
     REMOVER_FAKE_DELETE_ERROR=<error> (CreateFileW): every open for the
       right to delete alone fails so (5 an access list, 19 a read-only
       medium; assumed). Wine as root grants all.
     REMOVER_FAKE_BACKUP_ONLY (CreateFileW): an open for the right to
       delete alone succeeds only with backup semantics, as for a caller
       with backup privilege enabled whom the list denies (Microsoft's
       CreateFile: FILE_FLAG_BACKUP_SEMANTICS).
     REMOVER_FAKE_READ_ONLY_VOLUME (GetVolumeInformationByHandleW): every
       volume says FILE_READ_ONLY_VOLUME. Wine's read-only mounts look
       writable.
     REMOVER_FAKE_REMOTE (GetDriveTypeW): every volume is DRIVE_REMOTE.
       Wine has no network shares.
     REMOVER_FAKE_SHARE (GetFileAttributesW, GetShortPathNameW):
       \\server\share exists, with a file of any name, whose short form
       keeps the server and the share and makes the rest
       SHORT~1\FILE~1.EXE (assumed).
     REMOVER_FAKE_UTF8_SHORT_NAMES (GetShortPathNameW): short forms of 200
       letters é, 400 bytes in UTF-8 (assumed). Wine's are ASCII.
     REMOVER_FAKE_FOLDER_INDEX (GetFileInformationByHandle): folders' file
       indices differ in their high words only, as NTFS's may (the low
       word 1, the high word the real low one; assumed).
     REMOVER_FAKE_LINKED=<folder name> (GetFileInformationByHandle): a file
       in that folder has a second link to its data. Wine makes no links,
       and says it did.
     REMOVER_FAKE_NO_WINDOWS (CreateWindowExW): no window, as on a desktop
       that has none to give (seen under Wine, whose desktop process failed
       to start).
     REMOVER_FAKE_TAKEN_ONCE (CreateDirectoryW, MoveFileExW): the first new
       folder, and the first new name of a rename, are taken already
       (ERROR_ALREADY_EXISTS), as another process's may be.
     Races and a starved machine, as a test asks: REMOVER_FAKE_SLOW_START_MS
       (CreateProcessW takes this long first), REMOVER_FAKE_HOLD_BACK_MS
       (ResumeThread: the caller then loses the CPU this long),
       REMOVER_FAKE_DELETE_AT_COPY=<file> (CreateFileW: deleted as the copy
       is made), REMOVER_FAKE_DELETE_COPY_AT_START (CreateProcessW: the copy
       is deleted right before it starts, as by another hand-over's sweep).
     Records, no fakes: REMOVER_FAKE_RECORD_STARTS=<file> (CreateProcessW:
       each program started is named in it), REMOVER_FAKE_RECORD_ACCESS_LIST
       =<file> (CreateDirectoryW: the list asked for, in SDDL as UTF-16, or
       "none"). */
#include <windows.h>

BOOL WINAPI FakeCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                               LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                               LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process);
BOOL WINAPI FakeIsProcessInJob(HANDLE process, HANDLE job, PBOOL inJob);
BOOL WINAPI FakeQueryInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS informationClass, LPVOID information,
                                          DWORD size, LPDWORD returned);
DWORD WINAPI FakeResumeThread(HANDLE thread);
DWORD WINAPI FakeGetShortPathNameW(LPCWSTR path, LPWSTR shortPath, DWORD size);
UINT WINAPI FakeGetDriveTypeW(LPCWSTR root);
BOOL WINAPI FakeMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
BOOL WINAPI FakeGetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
BOOL WINAPI FakeCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
HANDLE WINAPI FakeCreateFileW(LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                              DWORD creation, DWORD flags, HANDLE templateFile);
BOOL WINAPI FakeGetVolumeInformationByHandleW(HANDLE file, LPWSTR name, DWORD nameSize, LPDWORD serial,
                                              LPDWORD componentLength, LPDWORD flags, LPWSTR fileSystem,
                                              DWORD fileSystemSize);
DWORD WINAPI FakeGetFileAttributesW(LPCWSTR path);
#include <aclapi.h>
DWORD WINAPI FakeGetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION information, PSID* owner,
                                 PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
BOOL WINAPI FakeGetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                                    DWORD size, PDWORD returned);
HWND WINAPI FakeCreateWindowExW(DWORD extendedStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                                int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);

#define CreateProcessW FakeCreateProcessW
#define IsProcessInJob FakeIsProcessInJob
#define QueryInformationJobObject FakeQueryInformationJobObject
#define ResumeThread FakeResumeThread
#define GetShortPathNameW FakeGetShortPathNameW
#define GetDriveTypeW FakeGetDriveTypeW
#define CreateWindowExW FakeCreateWindowExW
#define MoveFileExW FakeMoveFileExW
#define GetFileInformationByHandle FakeGetFileInformationByHandle
#define CreateDirectoryW FakeCreateDirectoryW
#define CreateFileW FakeCreateFileW
#define GetVolumeInformationByHandleW FakeGetVolumeInformationByHandleW
#define GetFileAttributesW FakeGetFileAttributesW
#define GetSecurityInfo FakeGetSecurityInfo
#define GetTokenInformation FakeGetTokenInformation
