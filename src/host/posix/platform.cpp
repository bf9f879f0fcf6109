#include "platform.h"

#include <fcntl.h>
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

BOOL IsDBCSLeadByte(BYTE)
{
    return 0;
}
