#pragma once

// A file created and held open as another process holds it: by default
// without delete sharing, as a running program holds its exe.

#include <windows.h>

#include <string>

// Creates path and holds it open with sharing, and with read and write
// access unless asked for other; INVALID_HANDLE_VALUE on failure.
HANDLE HoldNewFile(const std::string& path, DWORD sharing = FILE_SHARE_READ,
                   DWORD access = GENERIC_READ | GENERIC_WRITE);
