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
bool FitsTargetPath(const char* tail);

// Copies a tail that FitsTargetPath accepts into TargetPath, byte for byte.
void StoreTarget(const char* tail);
