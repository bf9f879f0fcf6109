/* RemoverPlugin, the NSIS plug-in that remover.nsh calls: the C recipe's
   DeleteAfterExit and, where remover.exe cannot have the file, its
   DeleteAtReboot, for an NSIS uninstaller. Built from delete_after_exit.c
   for each of NSIS's targets (x86-ansi, x86-unicode, amd64-unicode), with
   no C runtime; TCHAR is NSIS's character, char or wchar_t.

     RemoverPlugin::HandOver REMOVER PATH

   pops the path of remover.exe, then the path to hand over, and pushes a
   line for the install log ("" when there is nothing to say), then the
   outcome above it: "handed over", "handed over, in a job", "refused",
   "denied", "left to the reboot" or "not possible". */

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
#else
/* out = text, from the ANSI code page, when it fits size characters. */
static BOOL ToWide(const TCHAR* text, wchar_t* out, int size)
{
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, out, size) != 0;
}

static void FromWide(const wchar_t* text, TCHAR* out, int size)
{
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, NULL, NULL) == 0)
        out[0] = '\0';
}
#endif

/* Pops the top entry into out; FALSE when there is none, or it does not
   fit: a path cut short could name another file. */
static BOOL Pop(StackEntry** top, wchar_t* out, int size)
{
    StackEntry* entry = *top;
    BOOL fits;
    if (entry == NULL)
        return FALSE;
    *top = entry->next;
    fits = ToWide(entry->text, out, size);
    GlobalFree(entry);
    return fits;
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

/* Why remover.exe could not have the file, for each result that leaves it
   to the fall-back. */
static const char* WhyNotHandedOver(int result)
{
    switch (result) {
    case REMOVER_PATH_TOO_LONG:
        return "longer than remover.exe takes (255 bytes in UTF-8), with no short form that fits";
    case REMOVER_WOULD_DIE_WITH_JOB:
        return "remover.exe would end with this uninstaller's job, which kills on close and lets none leave";
    default:
        return "remover.exe could not start, or showed no window in time, or none could be made";
    }
}

/* What the fall-back came to, and its outcome. */
static const char* AfterFallBack(int reboot, const wchar_t** outcome)
{
    *outcome = L"not possible";
    switch (reboot) {
    case REBOOT_SCHEDULED:
        *outcome = L"left to the reboot";
        return "; renamed, it goes at the next reboot, then its folder if empty";
    case REBOOT_NOT_GRANTED:
        return "; Windows did not grant its deletion at the next reboot (only an elevated uninstaller gets "
               "it): left in place";
    case REBOOT_NOT_A_LOCAL_FILE:
        return "; no file that Windows deletes at the next reboot (a folder, a device, a network share): "
               "left in place";
    default:
        return "; it could not be renamed for a deletion at the next reboot: left in place";
    }
}

__declspec(dllexport) void __cdecl HandOver(HWND parent, int stringSize, TCHAR* variables, StackEntry** top,
                                            void* extra)
{
    static wchar_t remover[PATH_SIZE], target[PATH_SIZE], line[LINE_SIZE];
    const wchar_t* outcome = L"handed over";
    const BOOL removerFits = Pop(top, remover, PATH_SIZE);
    const BOOL targetFits = Pop(top, target, PATH_SIZE);
    int result = REMOVER_STARTED;
    (void)parent, (void)variables, (void)extra;
    line[0] = L'\0';
    if (!removerFits || !targetFits) {
        outcome = L"not possible";
        Line(line, L"", "a path too long for the plug-in, or not in the ANSI code page, is not handed over",
             "");
    } else {
        result = DeleteAfterExit(remover, target);
    }
    if (result == REMOVER_STARTED_IN_JOB) {
        outcome = L"handed over, in a job";
        Line(line, target, "remover.exe has it, but runs in a job that may end it with this uninstaller", "");
    } else if (result == REMOVER_REFUSED) {
        outcome = L"refused";
        Line(line, target, "remover.exe refused it and ended: nothing is deleted", "");
    } else if (result == REMOVER_DENIED) {
        outcome = L"denied";
        Line(line, target, "Windows denies its deletion for good (a read-only medium, an access list): nothing is deleted",
             "");
    } else if (MayDeleteAtReboot(result)) {
        Line(line, target, WhyNotHandedOver(result), AfterFallBack(DeleteAtReboot(target), &outcome));
    }
    Push(top, stringSize, line);
    Push(top, stringSize, outcome);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance, (void)reason, (void)reserved;
    return TRUE;
}
