#pragma once

// The Windows operations that the removal logic calls, provided on Linux
// so that the same logic runs natively under the unit tests. Each keeps
// only what the program relies on: the ANSI command line, a file deletion,
// a folder removal that needs an empty folder, a file's attributes with the
// reason a lookup failed, and the lead-byte test.

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned int DWORD;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;

// The process's command line, rebuilt from its arguments: the program's
// name first, in double quotes when it holds a space.
char* GetCommandLineA();

// Non-zero once the file is deleted; zero for a folder or an absent path.
BOOL DeleteFileA(const char* path);

// Non-zero once the folder is removed; zero unless it was empty.
BOOL RemoveDirectoryA(const char* path);

// The read-only and folder attributes, read from the mode; a file that
// nobody may write is read-only. INVALID_FILE_ATTRIBUTES on failure.
DWORD GetFileAttributesA(const char* path);

// Read-only takes write permission away; without it, the owner gets it back.
BOOL SetFileAttributesA(const char* path, DWORD attributes);

// Why the last call failed: ERROR_FILE_NOT_FOUND for an absent name,
// ERROR_PATH_NOT_FOUND when a folder on the way is not one, else ERROR_ACCESS_DENIED.
DWORD GetLastError();

// Always zero: Linux paths are read as a single-byte code page.
BOOL IsDBCSLeadByte(BYTE testChar);
