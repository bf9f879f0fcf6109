#include "target_path.h"

#include "platform.h"

char TargetPath[TARGET_PATH_SIZE];

// The length of text, or TARGET_PATH_SIZE when it does not fit TargetPath.
static int BoundedLength(const char* text)
{
    int length = 0;
    while (length < TARGET_PATH_SIZE && text[length] != '\0')
        ++length;
    return length;
}

// One rule for both forms of the command line: the start-up check reads the
// wide one by the very rule that cuts the ANSI one.
template <typename Char>
static Char* FindTail(Char* commandLine)
{
    Char* cursor = commandLine;
    if (*cursor == '"') {
        ++cursor;
        while (*cursor != '\0' && *cursor != '"')
            ++cursor;
        // A quote that never closes leaves the whole line as the tail.
        if (*cursor == '\0')
            return commandLine;
        ++cursor;
    } else {
        // Only a space ends an unquoted name; a tab is part of it.
        while (*cursor != '\0' && *cursor != ' ')
            ++cursor;
    }
    while (*cursor == ' ')
        ++cursor;
    return cursor;
}

char* FindCommandTail(char* commandLine)
{
    return FindTail(commandLine);
}

wchar_t* FindCommandTail(wchar_t* commandLine)
{
    return FindTail(commandLine);
}

char* GetCommandTail()
{
    return FindCommandTail(GetCommandLineA());
}

bool FitsTargetPath(const char* tail)
{
    if (tail == nullptr)
        return false;
    int length = BoundedLength(tail);
    return length > 0 && length < TARGET_PATH_SIZE;
}

void StoreTarget(const char* tail)
{
    int length = BoundedLength(tail);
    // Never store a truncated path; an empty one names nothing.
    if (length == TARGET_PATH_SIZE)
        length = 0;
    for (int i = 0; i < length; ++i)
        TargetPath[i] = tail[i];
    TargetPath[length] = '\0';
}
