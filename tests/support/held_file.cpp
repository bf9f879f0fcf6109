/*
 * Creates or empties a file and returns its open handle, which the caller must close.
 */
#include "held_file.h"

HANDLE HoldNewFile(const std::string& path, DWORD sharing, DWORD access)
{
    return CreateFileA(path.c_str(), access, sharing, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
