/* The recipe built against a Windows that behaves as the environment
   variables below say, where the system's own cannot show it (Wine
   reports no job's limits, takes any path for a short form, and has no
   network shares):
     REMOVER_FAKE_JOB           the jobs:
       refused-kills  the breakaway is refused; the caller's job kills on close
       refused-keeps  the breakaway is refused; the caller's job kills nothing
       outer-kills    the breakaway succeeds, but the child is still in a job
                      (an outer one); the caller's own job kills on close
       keeps          the breakaway succeeds; the caller's job kills nothing
       keeps-ui       the same, and the job keeps its processes from the
                      handles of windows outside it (JOB_OBJECT_UILIMIT_HANDLES;
                      Wine reports no UI limits)
     REMOVER_FAKE_RECORD_STARTS  the file that each program started is
                                named in (a test's record, no fake)
     REMOVER_FAKE_HOLD_BACK_MS  the caller loses the CPU for this long right
                                after it has resumed remover.exe
     REMOVER_FAKE_REMOTE        every volume is a network share
     REMOVER_FAKE_NO_WINDOWS    the desktop makes no window, as Wine's when
                                its desktop process failed to start
     REMOVER_FAKE_NOT_ELEVATED  the caller's token is not elevated, and no
                                deletion at the next reboot is granted, as
                                Windows grants it only to an elevated
                                caller (Wine runs every test elevated, and
                                grants it to every one)
     REMOVER_FAKE_UTF8_SHORT_NAMES  short forms of 200 letters é, 400 bytes
                                in UTF-8 (Wine's are ASCII)
     REMOVER_FAKE_FOLDER_INDEX  folders' file indices differ in their high
                                words only, as NTFS's may (the low word 1,
                                the high word the real low one)
     REMOVER_FAKE_DELETE_ERROR  every open for the right to delete alone
                                fails with this error (5 an access list, 19
                                a read-only medium; Wine as root grants all)
     REMOVER_FAKE_BACKUP_ONLY   an open for the right to delete alone
                                succeeds only with backup semantics, as
                                for a caller whose backup privilege is
                                enabled and whom the access list denies
     REMOVER_FAKE_READ_ONLY_VOLUME  every volume says it is read-only
     REMOVER_FAKE_DELETE_PENDING  this file's deletion is pending: every open
                                of it, and the read of its attributes, fail
                                with ERROR_ACCESS_DENIED, as Windows's do
                                (Microsoft's DeleteFile documentation; Wine
                                opens such a file)
     REMOVER_FAKE_SLOW_START_MS  CreateProcessW takes this long first, as on
                                a starved machine
     REMOVER_FAKE_DELETE_AT_COPY  this file is deleted while remover.exe is
                                copied, as by another process in a race
     REMOVER_FAKE_DELETE_COPY_AT_START  the copy of remover.exe is deleted
                                right before it is started, as by another
                                hand-over's sweep in a race
     REMOVER_FAKE_TAKEN_ONCE    the first new folder, and the first new name
                                of a rename, are taken already
                                (ERROR_ALREADY_EXISTS), as another
                                process's may be
     REMOVER_FAKE_SHARE         \\server\share exists, with a file of any
                                name, whose short form keeps the server and
                                the share and makes the rest SHORT~1\FILE~1.EXE
     REMOVER_FAKE_FOLDER_SECURITY  a folder's owner and access list are read
                                as Windows reads back the private folders'
                                (O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA),
                                sources in fake_windows.c), or as the SDDL
                                in REMOVER_FAKE_SECURITY_OF_<its name>
                                says: Wine reads no list back as it was set
     REMOVER_FAKE_LINKED        a file in the folder of this name has a
                                second link to its data (Wine makes no
                                links, and says it did)
     REMOVER_FAKE_RECORD_ACCESS_LIST  a file that the access list asked for
                                each new folder is written to, in SDDL as
                                UTF-16, or "none" (Wine reads a protected
                                list back as unprotected)
   GetShortPathNameW, CreateFileW, GetFileAttributesW and MoveFileExW take
   no path of MAX_PATH characters or more but in its \\?\ form
   (ERROR_PATH_NOT_FOUND), and GetFileAttributesW no name with a
   reserved character (ERROR_INVALID_NAME), as Windows documents. Forced into every file of the
   build, after <windows.h>. */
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
