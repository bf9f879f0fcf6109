/*
 * Cuts an ANSI path in one forward walk into four adjoining ranges, so that the pieces joined in
 * order give the path back.
 */
#include "path_split.h"

#include "platform.h"

static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

static bool HasDrive(const char* path)
{
    // Bit 0x20 folds 'C' (0x43) to 'c' (0x63), so one range covers both cases.
    char letter = static_cast<char>(path[0] | 0x20);
    return letter >= 'a' && letter <= 'z' && path[1] == ':';
}

static const char* NextChar(const char* cursor)
{
    // A lead byte just before the terminator counts alone, so the walk cannot pass the end.
    if (IsDBCSLeadByte(static_cast<BYTE>(*cursor)) && cursor[1] != '\0')
        return cursor + 2;
    return cursor + 1;
}

static void CopyRange(char* out, const char* from, const char* to)
{
    while (from < to)
        *out++ = *from++;
    *out = '\0';
}

void SplitPath(const char* path, char* drive, char* dir, char* name, char* ext)
{
    const char* dirStart = HasDrive(path) ? path + 2 : path;
    const char* nameStart = dirStart;
    const char* lastDot = nullptr;
    const char* cursor = dirStart;
    for (; *cursor != '\0'; cursor = NextChar(cursor)) {
        if (IsSeparator(*cursor)) {
            nameStart = cursor + 1;
            // A folder's dot starts no extension: C:\a.b\c gives the name c and an empty ext.
            lastDot = nullptr;
        } else if (*cursor == '.') {
            lastDot = cursor;
        }
    }
    const char* extStart = lastDot != nullptr ? lastDot : cursor;
    CopyRange(drive, path, dirStart);
    CopyRange(dir, dirStart, nameStart);
    CopyRange(name, nameStart, extStart);
    CopyRange(ext, extStart, cursor);
}

bool HasFolderPart(const char* path)
{
    // C:a.txt counts even without a separator.
    if (HasDrive(path))
        return true;
    for (const char* cursor = path; *cursor != '\0'; cursor = NextChar(cursor)) {
        if (IsSeparator(*cursor))
            return true;
    }
    return false;
}
