#include "startup.h"

#include "path_split.h"
#include "target_path.h"

REMOVER_CODE_CONSTANT static const char KERNEL32_NAME[] = "kernel32.dll";
REMOVER_CODE_CONSTANT static const char SET_DEFAULT_DLL_DIRECTORIES_NAME[] = "SetDefaultDllDirectories";

static char ExactTail[TARGET_PATH_SIZE];
static char FullTargetPath[TARGET_PATH_SIZE];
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

bool TailIsExactInCodePage(wchar_t* wideCommandLine, const char* tail)
{
    // UTF-8 is exact, and refuses the no-best-fit flag.
    if (GetACP() == CP_UTF8)
        return true;
    BOOL usedDefault = FALSE;
    // A tail whose exact form does not fit TargetPath is no target either.
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, FindCommandTail(wideCommandLine), -1,
                                   ExactTail, TARGET_PATH_SIZE, nullptr, &usedDefault);
    if (size == 0 || usedDefault)
        return false;
    // A character that best fit turns into a space or a quote would cut the
    // ANSI line elsewhere: its tail must be the very same bytes.
    int i = 0;
    while (ExactTail[i] != '\0' && ExactTail[i] == tail[i])
        ++i;
    return ExactTail[i] == tail[i];
}

void AnchorTarget()
{
    if (!IsAbsolutePath(TargetPath) && HasFolderPart(TargetPath)) {
        DWORD length = GetFullPathNameA(TargetPath, TARGET_PATH_SIZE, FullTargetPath, nullptr);
        // Too long to hold: the target stays relative, and so does the start folder.
        if (length == 0 || length >= TARGET_PATH_SIZE)
            return;
        StoreTarget(FullTargetPath);
    }
    // A bare name is still the start folder's: the directory stays.
    if (!IsAbsolutePath(TargetPath))
        return;
    // Should the system folder be unknown, the empty path leaves the directory as it is.
    GetSystemDirectoryA(SystemFolder, MAX_PATH);
    SetCurrentDirectoryA(SystemFolder);
}
