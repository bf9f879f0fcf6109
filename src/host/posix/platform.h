#pragma once

// The Windows operations that the removal logic calls, provided on Linux
// so that the same logic runs natively under the unit tests. Each keeps
// only what the program relies on: the ANSI command line, a file deletion,
// a folder removal that needs an empty folder, and the lead-byte test.

typedef int BOOL;
typedef unsigned char BYTE;

// The process's command line, rebuilt from its arguments: the program's
// name first, in double quotes when it holds a space.
char* GetCommandLineA();

// Non-zero once the file is deleted; zero for a folder or an absent path.
BOOL DeleteFileA(const char* path);

// Non-zero once the folder is removed; zero unless it was empty.
BOOL RemoveDirectoryA(const char* path);

// Always zero: Linux paths are read as a single-byte code page.
BOOL IsDBCSLeadByte(BYTE testChar);
