#include "startup.h"

#include "path_split.h"
#include "target_path.h"

// Without an extension the system adds ".dll".
REMOVER_CODE_CONSTANT static const char KERNEL32_NAME[] = "kernel32";
REMOVER_CODE_CONSTANT static const char SET_DEFAULT_DLL_DIRECTORIES_NAME[] = "SetDefaultDllDirectories";

static char ExactPath[TARGET_PATH_SIZE];
// No full path longer than this has an ANSI form that fits TargetPath.
static wchar_t FullPath[TARGET_PATH_SIZE];
static char SystemFolder[MAX_PATH];

void LoadDllsFromSystemFolderOnly()
{
    // Looked up, not imported: Vista and 7 without KB2533623 lack it, and
    // the program must still start there.
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
    FARPROC found = GetProcAddress(GetModuleHandleA(KERNEL32_NAME), SET_DEFAULT_DLL_DIRECTORIES_NAME);
    if (found != nullptr)
        reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(found))(
            LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// wide in the ANSI code page into ExactPath, or false when a character has
// no exact form there or the result does not fit TargetPath. UTF-8 refuses
// the no-best-fit flag; its own flag refuses an unpaired surrogate.
static bool ConvertExactly(const wchar_t* wide)
{
    UINT codePage = GetACP();
    bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    int size = WideCharToMultiByte(codePage, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, wide, -1,
                                   ExactPath, TARGET_PATH_SIZE, nullptr, utf8 ? nullptr : &usedDefault);
    return size != 0 && !usedDefault;
}

bool TailIsExactInCodePage(const wchar_t* wideTail, const char* tail)
{
    if (!ConvertExactly(wideTail))
        return false;
    // A character that best fit turns into a space or a quote would cut the
    // ANSI line elsewhere: its tail must be the very same bytes.
    int i = 0;
    while (ExactPath[i] != '\0' && ExactPath[i] == tail[i])
        ++i;
    return ExactPath[i] == tail[i];
}

void AnchorTarget(const wchar_t* wideTail)
{
    // A bare name stays the start folder's, and so does the directory.
    if (!HasFolderPart(TargetPath))
        return;
    // Too long, or not exact: the target stays as it is, and a relative one
    // still names the start folder's file, which must stay the directory.
    // The full form of an absolute target is never longer, and exact.
    DWORD length = GetFullPathNameW(wideTail, TARGET_PATH_SIZE, FullPath, nullptr);
    if (length == 0 || length >= TARGET_PATH_SIZE || !ConvertExactly(FullPath))
        return;
    StoreTarget(ExactPath);
    // Should the system folder be unknown, the empty path leaves the directory as it is.
    GetSystemDirectoryA(SystemFolder, MAX_PATH);
    SetCurrentDirectoryA(SystemFolder);
}

bool CarriesTimerProcedure(const MSG& message)
{
    return message.message == WM_TIMER && message.lParam != 0;
}
