#pragma once

// The Windows operations that the removal logic calls, provided on Linux
// so that the same logic runs natively under the unit tests. Each keeps
// only what the program relies on: the ANSI command line; a handle opened
// on a name (a symbolic link itself, when asked) that tells what it names,
// a file or folder's identity, and deletes that very object; the reason a
// call failed; and the lead-byte test of a chosen code page. Linux has no
// share modes, so nothing here is ever held; a deletion takes the name at once.

typedef int BOOL;
typedef unsigned int UINT;
typedef unsigned char BOOLEAN;
typedef unsigned char BYTE;
typedef unsigned int DWORD;
typedef long long LONGLONG;
typedef unsigned long long ULONGLONG;
typedef void* HANDLE;

union LARGE_INTEGER {
    LONGLONG QuadPart;
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};

struct FILE_BASIC_INFO {
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    DWORD FileAttributes;
};

struct FILE_DISPOSITION_INFO {
    BOOLEAN DeleteFile;
};

struct FILE_DISPOSITION_INFO_EX {
    DWORD Flags;
};

struct FILE_ID_128 {
    BYTE Identifier[16];
};

struct FILE_ID_INFO {
    ULONGLONG VolumeSerialNumber;
    FILE_ID_128 FileId;
};

enum FILE_INFO_BY_HANDLE_CLASS {
    FileBasicInfo = 0,
    FileDispositionInfo = 4,
    FileIdInfo = 18,
    FileDispositionInfoEx = 21
};

// The calling convention of system calls, which Linux does not distinguish.
#define WINAPI

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);
constexpr BOOLEAN FALSE = 0;
constexpr BOOLEAN TRUE = 1;
constexpr DWORD DELETE = 0x00010000;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x100;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr DWORD FILE_TYPE_DISK = 1;
constexpr DWORD FILE_TYPE_CHAR = 2;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_DISPOSITION_FLAG_DELETE = 0x1;
constexpr DWORD FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE = 0x10;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_UNEXP_NET_ERR = 59;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

// The process's command line, rebuilt from its arguments: the program's
// name first, in double quotes when it holds a space.
char* GetCommandLineA();

// Opens an existing name: with FILE_FLAG_OPEN_REPARSE_POINT a symbolic link
// itself (a trailing separator too, as on Windows), else what it points to.
// A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, as on Windows.
// Sharing is not checked, nor Linux's permissions; but as Windows checks
// the access asked for at the open, an access list can be faked for the
// tests: the environment variable REMOVER_FAKE_DENIED, "MASK:PATH" with
// MASK in hexadecimal, refuses every open of PATH that asks for a right in
// MASK (DELETE, FILE_WRITE_ATTRIBUTES) with access denied, or with the
// error ERROR, in decimal, given as "MASK/ERROR:PATH" (a network share's
// ERROR_BAD_NETPATH, 53, say). INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(const char* path, DWORD access, DWORD sharing, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile);
// The same for a wide path, converted to UTF-8.
HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD sharing, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);

// FILE_TYPE_CHAR for a character device, FILE_TYPE_DISK for the rest.
DWORD GetFileType(HANDLE handle);

// The device and inode as volume and index, the modification time, the
// size, and the folder, read-only (nobody may write) and reparse-point (a
// symbolic link; a folder too when it points to one) attributes; the
// volume moved on by REMOVER_FAKE_VOLUME, "N:PATH", for a handle opened
// on PATH, as another volume's object of the same index would be. While
// REMOVER_FAKE_INFO_HICCUP is set, it fails on a handle opened for deletion
// with ERROR_UNEXP_NET_ERR, as a redirector may for a moment.
BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information);

// FileIdInfo, as Windows 8 and later answer it: the device (moved on as
// for GetFileInformationByHandle) as the volume,
// the inode in the low half of the 128-bit id and, for the tests, a high
// half faked by REMOVER_FAKE_ID_HIGH, "N:PATH", for a handle opened on
// PATH, as ReFS tells apart objects whose low halves match. FALSE, as
// before Windows 8, when REMOVER_FAKE_NO_FILE_ID is set.
BOOL ReadFileId(HANDLE handle, FILE_ID_INFO* id);

// Whether the handle's object is on a file system mounted read-only, or
// REMOVER_FAKE_READ_ONLY_VOLUME is set, as a volume that says so.
BOOL IsOnReadOnlyVolume(HANDLE handle);

// The inode's change time, which Linux moves on every write and every
// change of its mode or times, as Windows moves FILE_BASIC_INFO's
// ChangeTime; it cannot be set back.
BOOL ReadChangeTime(HANDLE handle, LARGE_INTEGER* changeTime);

// FileBasicInfo sets or clears the read-only attribute through the write
// bits, with a handle opened with FILE_WRITE_ATTRIBUTES; FileDispositionInfo
// removes the open object, with a handle opened with DELETE, if its name
// still names it: only when it is not read-only, and a folder only when
// empty. FileDispositionInfoEx, as Windows 10 1809 and later take it when
// REMOVER_FAKE_DISPOSITION_EX is set, does the same, read-only or not with
// FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE; else it fails as a
// system that cannot take the class does: with the error that
// REMOVER_FAKE_DISPOSITION_EX_REFUSAL gives (1 as Windows 10 1607, 50 as a
// file system without it), by default ERROR_INVALID_PARAMETER, as older
// Windows and Wine.
BOOL SetFileInformationByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, void* information,
                                DWORD size);

// Why the last call failed: ERROR_FILE_NOT_FOUND for an absent name,
// ERROR_PATH_NOT_FOUND when a folder on the way is not one or, as on
// Windows, the name's own folder is gone too,
// ERROR_DIR_NOT_EMPTY, ERROR_ACCESS_DENIED for a refusal, ERROR_WRITE_PROTECT
// for a read-only file system,
// ERROR_SHARING_VIOLATION for a busy file, ERROR_INVALID_PARAMETER for a
// class not taken, the faked error of REMOVER_FAKE_DENIED, else
// ERROR_GEN_FAILURE.
DWORD GetLastError();

// The ANSI code page: UTF-8, as Windows 10 1903 and later make it for a
// program whose manifest asks for it.
UINT GetACP();

// Converts UTF-16 (one code unit in each wchar_t; a value above 0xFFFF is
// taken as a whole character) to UTF-8, as Windows does, and with Windows'
// rules for its arguments: CP_UTF8 (or CP_ACP, which is UTF-8 here) takes
// only the flag WC_ERR_INVALID_CHARS, which refuses an unpaired surrogate
// (else it becomes U+FFFD), and no default character or used-default flag;
// the call fails on anything else. Other code pages hold ASCII only here:
// anything else becomes '?' and sets the used-default flag, and
// WC_ERR_INVALID_CHARS is refused. 0 on failure, also when the output does
// not fit; else the bytes written, with the terminator of a length of -1.
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* wide, int length, char* out, int size,
                        const char* defaultChar, BOOL* usedDefault);

// The lead bytes of a double-byte code page: none, as in code page 1252,
// or those of code page 932 when the environment variable
// REMOVER_FAKE_CODE_PAGE is 932.
BOOL IsDBCSLeadByte(BYTE testChar);
