#pragma once

// The file to remove, cut out of the command line. After a successful
// deletion the removal attempt overwrites it with the path of its folder.
constexpr int TARGET_PATH_SIZE = 256;
extern char TargetPath[TARGET_PATH_SIZE];

// The rest of commandLine after the program's own name (quoted or not) and
// the spaces that follow it. Points into commandLine; copies nothing.
char* FindCommandTail(char* commandLine);
wchar_t* FindCommandTail(wchar_t* commandLine);

// FindCommandTail applied to the process's own command line.
char* GetCommandTail();

// True when the tail names a target that fits TargetPath. A tail too long
// for it is no target: cut short, it could name some other, existing file.
bool HasTarget(const char* tail);

// Copies a tail that HasTarget accepts into TargetPath, byte for byte.
void StoreTarget(const char* tail);

// wide in the ANSI code page into exact (TARGET_PATH_SIZE bytes), or false
// when a character has no exact form there or the result does not fit.
bool ConvertExactly(const wchar_t* wide, char* exact);

// True when wideTail, the tail of the wide command line cut by the
// program's own rule, converts to the ANSI code page exactly, and into the
// bytes of tail, the ANSI command line's. Best fit would turn Łukasz into
// Lukasz or a full-width backslash into a real one, and so name some other
// file; a character with no fit at all becomes '?'. In UTF-8 every
// character has its exact form but an unpaired surrogate, which the ANSI
// line carries as U+FFFD, the name of another file.
bool TailIsExactInCodePage(const wchar_t* wideTail, const char* tail);
