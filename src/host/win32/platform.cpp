#include "platform.h"

// Without an extension the system adds ".dll".
REMOVER_CODE_CONSTANT static const char KERNEL32_NAME[] = "kernel32";
REMOVER_CODE_CONSTANT static const char GET_FILE_INFORMATION_EX_NAME[] = "GetFileInformationByHandleEx";
REMOVER_CODE_CONSTANT static const char GET_VOLUME_INFORMATION_NAME[] = "GetVolumeInformationByHandleW";

void* KernelFunctionAddress(const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(KERNEL32_NAME), name));
}

static BOOL ReadInformation(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD size)
{
    typedef BOOL(WINAPI * GetInformationFunction)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*, DWORD);
    GetInformationFunction get = KernelFunction<GetInformationFunction>(GET_FILE_INFORMATION_EX_NAME);
    return get != nullptr && get(handle, kind, information, size);
}

BOOL ReadFileId(HANDLE handle, FILE_ID_INFO* id)
{
    return ReadInformation(handle, FileIdInfo, id, sizeof *id);
}

BOOL ReadChangeTime(HANDLE handle, LARGE_INTEGER* changeTime)
{
    FILE_BASIC_INFO basic;
    if (!ReadInformation(handle, FileBasicInfo, &basic, sizeof basic))
        return FALSE;
    *changeTime = basic.ChangeTime;
    return TRUE;
}

BOOL IsOnReadOnlyVolume(HANDLE handle)
{
    typedef BOOL(WINAPI * GetVolumeFunction)(HANDLE, wchar_t*, DWORD, DWORD*, DWORD*, DWORD*, wchar_t*, DWORD);
    GetVolumeFunction get = KernelFunction<GetVolumeFunction>(GET_VOLUME_INFORMATION_NAME);
    DWORD flags = 0;
    return get != nullptr && get(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_READ_ONLY_VOLUME) != 0;
}
