#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static char CommandLine[32768];

// Joins /proc/self/cmdline's arguments with spaces, quoting those that hold one.
static void BuildCommandLine()
{
    static char arguments[sizeof CommandLine];
    int file = open("/proc/self/cmdline", O_RDONLY);
    if (file < 0)
        return;
    ssize_t size = read(file, arguments, sizeof arguments - 1);
    close(file);
    if (size <= 0)
        return;

    size_t out = 0;
    const char* argument = arguments;
    const char* end = arguments + size;
    while (argument < end && out + 4 < sizeof CommandLine) {
        size_t length = 0;
        bool hasSpace = false;
        while (argument + length < end && argument[length] != '\0')
            hasSpace |= argument[length++] == ' ';
        if (out != 0)
            CommandLine[out++] = ' ';
        if (hasSpace)
            CommandLine[out++] = '"';
        for (size_t i = 0; i < length && out + 2 < sizeof CommandLine; ++i)
            CommandLine[out++] = argument[i];
        if (hasSpace)
            CommandLine[out++] = '"';
        argument += length + 1;
    }
    CommandLine[out] = '\0';
}

char* GetCommandLineA()
{
    if (CommandLine[0] == '\0')
        BuildCommandLine();
    return CommandLine;
}

BOOL DeleteFileA(const char* path)
{
    // unlink refuses folders, as DeleteFileA does.
    return unlink(path) == 0;
}

BOOL RemoveDirectoryA(const char* path)
{
    return rmdir(path) == 0;
}

DWORD GetFileAttributesA(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesA(const char* path, DWORD attributes)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return 0;
    mode_t mode = status.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    return chmod(path, mode) == 0;
}

DWORD GetLastError()
{
    switch (errno) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

BOOL IsDBCSLeadByte(BYTE)
{
    return 0;
}
