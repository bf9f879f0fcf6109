#pragma once

// On Windows the program calls the system's own ANSI operations.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// FileDispositionInfoEx (Windows 10 1607 and later), which mingw-w64's
// headers declare only for a _WIN32_WINNT beyond any they define.
constexpr FILE_INFO_BY_HANDLE_CLASS FileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

// Constants that live in the code section: the image then needs no
// read-only data section of its own, 512 bytes of a file of a few KB.
#define REMOVER_CODE_CONSTANT __attribute__((section(".text$constants")))

// The address of a function of kernel32 looked up by name, or null where it
// has none: looked up, not imported, where the program must start without
// it, or where the name would cost the import table a block of its own.
void* KernelFunctionAddress(const char* name);

template <typename Function>
Function KernelFunction(const char* name)
{
    return reinterpret_cast<Function>(KernelFunctionAddress(name));
}

// The volume and 128-bit file id of the handle's object
// (GetFileInformationByHandleEx with FileIdInfo, Windows 8 and later);
// false where the system or the file system does not answer it.
BOOL ReadFileId(HANDLE handle, FILE_ID_INFO* id);

// Whether the handle's object is on a volume that says it is read-only
// (GetVolumeInformationByHandleW, Vista and later): a write-protected FAT
// volume takes a deletion and skips it when the handle closes, silently.
BOOL IsOnReadOnlyVolume(HANDLE handle);

// The time of the handle's object's last change (FILE_BASIC_INFO's
// ChangeTime, Vista and later), which the file system moves on every
// write and every change of its times or attributes, and which nothing
// sets back; false where it cannot be read.
BOOL ReadChangeTime(HANDLE handle, LARGE_INTEGER* changeTime);
