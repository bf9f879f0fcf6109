/* RemoverPlugin, the NSIS plug-in that remover.nsh calls: the C recipe's
   DeleteAfterExit and, where remover.exe cannot have the file, its
   DeleteAtReboot, for an NSIS uninstaller. Built from delete_after_exit.c
   for each of NSIS's targets (x86-ansi, x86-unicode, amd64-unicode), with
   no C runtime; TCHAR is NSIS's character, char or wchar_t.

     RemoverPlugin::HandOver REMOVER PATH

   pops the path of remover.exe, then the path to hand over, and pushes a
   line for the install log ("" when there is nothing to say), then the
   outcome above it: "handed over", "handed over, in a job", "refused",
   "denied", "nothing to hand over", "not a file", "left to the reboot"
   or "not possible". */

#include "delete_after_exit.h"

/* The longest path handed over, with its terminator: delete_after_exit.c
   takes no longer one. */
#define PATH_SIZE 1024
#define LINE_SIZE (PATH_SIZE + 256)

/* An entry of NSIS's stack: GlobalAlloc'ed, with room for string_size
   characters; the caller frees what it pops with GlobalFree. */
typedef struct StackEntry {
    struct StackEntry* next;
    TCHAR text[1];
} StackEntry;

/* The compiler's own calls for clearing and copying memory, which a C
   runtime would have. */
void* memset(void* to, int value, size_t size)
{
    unsigned char* byte = to;
    while (size-- > 0)
        *byte++ = (unsigned char)value;
    return to;
}

void* memcpy(void* to, const void* from, size_t size)
{
    unsigned char* byte = to;
    const unsigned char* source = from;
    while (size-- > 0)
        *byte++ = *source++;
    return to;
}

#ifdef UNICODE
/* out = text, when it fits size characters with its terminator. */
static BOOL ToWide(const TCHAR* text, wchar_t* out, int size)
{
    if (lstrlenW(text) >= size)
        return FALSE;
    lstrcpyW(out, text);
    return TRUE;
}

static void FromWide(const wchar_t* text, TCHAR* out, int size)
{
    lstrcpynW(out, text, size);
}

/* A Unicode uninstaller's paths are the names themselves. */
static BOOL MayBeALookAlike(const wchar_t* path)
{
    (void)path;
    return FALSE;
}
#else
/* out = text, from the ANSI code page, when it fits size characters. */
static BOOL ToWide(const TCHAR* text, wchar_t* out, int size)
{
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, out, size) != 0;
}

/* out = text in the ANSI code page, cut at a character to fit size bytes
   with its terminator: WideCharToMultiByte writes nothing where it does
   not fit whole. */
static void FromWide(const wchar_t* text, TCHAR* out, int size)
{
    int length = lstrlenW(text), written = 0;
    while (length > 0 && (written = WideCharToMultiByte(CP_ACP, 0, text, length, out, size - 1, NULL, NULL)) == 0) {
        --length;
        if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
            --length;
    }
    out[written] = '\0';
}

/* The most bytes a name of MAX_PATH characters takes in a code page. */
#define ANSI_NAME_SIZE (4 * MAX_PATH)

/* name as an ANSI program sees it, best fit included (Ł becomes L, a
   fullwidth ＼ or ／ a separator), back in UTF-16, with \ for every
   separator. */
static BOOL AsAnsiSees(const wchar_t* name, wchar_t seen[MAX_PATH])
{
    static char ansi[ANSI_NAME_SIZE];
    if (WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, ANSI_NAME_SIZE, NULL, NULL) == 0 ||
        MultiByteToWideChar(CP_ACP, 0, ansi, -1, seen, MAX_PATH) == 0)
        return FALSE;
    for (; *seen != L'\0'; ++seen) {
        if (*seen == L'/')
            *seen = L'\\';
    }
    return TRUE;
}

/* path past count names and the separator after each. */
static const wchar_t* PastNames(const wchar_t* path, int count)
{
    for (; count > 0; --count) {
        while (*path != L'\0' && *path != L'\\')
            ++path;
        if (*path == L'\\')
            ++path;
    }
    return path;
}

/* Where the names that a folder lists start in path: past \\?\UNC\server\share\,
   \\?\C:\, \\server\share\ or C:, or at its start. */
static const wchar_t* PastRoot(const wchar_t* path)
{
    if (path[0] == L'\\' && path[1] == L'\\') {
        if ((path[2] == L'?' || path[2] == L'.') && path[3] == L'\\')
            return PastNames(path + 4, CompareStringOrdinal(path + 4, 4, L"UNC\\", 4, TRUE) == CSTR_EQUAL ? 3 : 1);
        return PastNames(path + 2, 2);
    }
    return path[0] != L'\0' && path[1] == L':' ? path + 2 : path;
}

/* An ANSI uninstaller holds its strings in the ANSI code page, so a name
   outside it (read from the registry, say) reaches it as its best-fit
   look-alike, which may name another file. A path is no look-alike where
   each of its names names an entry of its folder whose name on disk the
   code page holds exactly, with no best fit and no default character (its
   short name will do), and no other entry of
   that folder becomes that name by best fit, nor that name and those
   after it. Its root is ASCII. */
static BOOL MayBeALookAlike(const wchar_t* path)
{
    static wchar_t given[PATH_SIZE], pattern[PATH_SIZE + 2], seen[MAX_PATH];
    WIN32_FIND_DATAW entry;
    const wchar_t* name;
    wchar_t* at;
    DWORD error;
    /* A path that names nothing is the look-alike of nothing either; one
       that no file may bear is, as ? is the code page's default
       character for what it cannot hold. */
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
        ((error = GetLastError()) == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
        return FALSE;
    lstrcpynW(given, path, PATH_SIZE);
    for (at = given; *at != L'\0'; ++at) {
        if (*at == L'/')
            *at = L'\\';
    }
    name = PastRoot(given);
    for (at = given; at < name; ++at) {
        if (*at >= 0x80)
            return TRUE;
    }
    while (*name != L'\0') {
        const wchar_t* end = name;
        int matches = 0;
        BOOL exact = FALSE;
        HANDLE find;
        while (*end != L'\0' && *end != L'\\')
            ++end;
        if (end == name) {
            ++name;
            continue;
        }
        lstrcpynW(pattern, given, (int)(name - given) + 1);
        lstrcatW(pattern, L"*");
        find = FindFirstFileW(pattern, &entry);
        if (find == INVALID_HANDLE_VALUE)
            return TRUE;
        do {
            const wchar_t* names[2] = {entry.cFileName, entry.cAlternateFileName};
            BOOL matched = FALSE;
            int i;
            for (i = 0; i < 2; ++i) {
                int length;
                if (names[i][0] == L'\0' || !AsAnsiSees(names[i], seen))
                    continue;
                length = lstrlenW(seen);
                if (length > lstrlenW(name) || (name[length] != L'\0' && name[length] != L'\\') ||
                    CompareStringOrdinal(seen, length, name, length, TRUE) != CSTR_EQUAL)
                    continue;
                matched = TRUE;
                /* The code page holds it exactly where it comes back as it was. */
                exact |= name + length == end && CompareStringOrdinal(seen, -1, names[i], -1, FALSE) == CSTR_EQUAL;
            }
            matches += matched;
        } while (FindNextFileW(find, &entry));
        FindClose(find);
        if (matches != 1 || !exact)
            return TRUE;
        name = end;
    }
    return FALSE;
}
#endif

/* What popping a path came to. */
enum { POPPED, POPPED_NOTHING, POPPED_CUT, POPPED_TOO_LONG };

/* Pops the top entry into out. NSIS cuts every string at its string size
   less one, silently: a path that long may be the start of a longer one,
   and so may name another file; so may one that does not fit out. */
static int Pop(StackEntry** top, int stringSize, wchar_t* out, int size)
{
    StackEntry* entry = *top;
    int popped = POPPED;
    if (entry == NULL)
        return POPPED_NOTHING;
    *top = entry->next;
    if (lstrlen(entry->text) >= stringSize - 1)
        popped = POPPED_CUT;
    else if (!ToWide(entry->text, out, size))
        popped = POPPED_TOO_LONG;
    GlobalFree(entry);
    return popped;
}

static void Push(StackEntry** top, int stringSize, const wchar_t* text)
{
    StackEntry* entry = (StackEntry*)GlobalAlloc(GPTR, sizeof(StackEntry) + stringSize * sizeof(TCHAR));
    if (entry == NULL)
        return;
    FromWide(text, entry->text, stringSize);
    entry->next = *top;
    *top = entry;
}

/* line = "remover.nsh: ", path, ": " and each of the texts, which are
   ASCII, cut to fit. */
static void Line(wchar_t line[LINE_SIZE], const wchar_t* path, const char* text, const char* more)
{
    const char* texts[] = {text, more};
    int length;
    size_t i;
    lstrcpyW(line, L"remover.nsh: ");
    if (path[0] != L'\0') {
        lstrcpynW(line + 13, path, LINE_SIZE - 16);
        lstrcatW(line, L": ");
    }
    length = lstrlenW(line);
    for (i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        const char* at;
        for (at = texts[i]; *at != '\0' && length < LINE_SIZE - 1; ++at)
            line[length++] = (wchar_t)*at;
    }
    line[length] = L'\0';
}

/* What the fall-back came to, and its outcome. */
static const char* AfterFallBack(int reboot, const wchar_t** outcome)
{
    *outcome = L"not possible";
    switch (reboot) {
    case REBOOT_SCHEDULED:
        *outcome = L"left to the reboot";
        return "; renamed, to go at the next reboot, then its folder if empty";
    case REBOOT_NOT_GRANTED:
        return "; a deletion at the next reboot is granted only when elevated: left in place";
    case REBOOT_NOT_A_LOCAL_FILE:
        return "; a folder, device or network file, which no reboot deletes: left in place";
    default:
        return "; it could not be renamed for the reboot: left in place";
    }
}

/* Why a path was not handed over, before any hand-over, for each way
   that popping it or reading it can fail. */
static const char* WhyNotTaken(int remover, int target)
{
    if (remover == POPPED_NOTHING || target == POPPED_NOTHING)
        return "no path given: not handed over";
    if (remover == POPPED_CUT || target == POPPED_CUT)
        return "a path as long as NSIS's strings less one may be cut: not handed over";
    if (remover != POPPED || target != POPPED)
        return "a path too long for the plug-in, or not in the ANSI code page: not handed over";
    return "a name in it may be the ANSI look-alike of another: not handed over";
}

/* The outcome and the line of each result, from the recipe's rows: the
   words are "" where the fall-back's outcome tells it. */
static const struct {
    int result;
    const wchar_t* outcome;
    const char* line;
} TOLD[] = {
#define REMOVER_TOLD(name, value, fallsBack, words, line) {name, L"" words, line},
    REMOVER_RESULTS(REMOVER_TOLD)
#undef REMOVER_TOLD
};

__declspec(dllexport) void __cdecl HandOver(HWND parent, int stringSize, TCHAR* variables, StackEntry** top,
                                            void* extra)
{
    static wchar_t remover[PATH_SIZE], target[PATH_SIZE], line[LINE_SIZE];
    const wchar_t* outcome = L"not possible";
    const int removerPopped = Pop(top, stringSize, remover, PATH_SIZE);
    const int targetPopped = Pop(top, stringSize, target, PATH_SIZE);
    size_t i;
    (void)parent, (void)variables, (void)extra;
    line[0] = L'\0';
    if (removerPopped != POPPED || targetPopped != POPPED || MayBeALookAlike(target)) {
        Line(line, removerPopped == POPPED && targetPopped == POPPED ? target : L"",
             WhyNotTaken(removerPopped, targetPopped), "");
    } else {
        const int result = DeleteAfterExit(remover, target);
        for (i = 0; i < sizeof TOLD / sizeof TOLD[0]; ++i) {
            if (TOLD[i].result != result)
                continue;
            outcome = TOLD[i].outcome;
            if (TOLD[i].line[0] != '\0')
                Line(line, target, TOLD[i].line,
                     MayDeleteAtReboot(result) ? AfterFallBack(DeleteAtReboot(target), &outcome) : "");
        }
    }
    Push(top, stringSize, line);
    Push(top, stringSize, outcome);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance, (void)reason, (void)reserved;
    return TRUE;
}
