#include "startup.h"

#include "exact_tail.h"
#include "path_split.h"
#include "removal_attempt.h"
#include "target_path.h"

REMOVER_CODE_CONSTANT static const char SET_DEFAULT_DLL_DIRECTORIES_NAME[] = "SetDefaultDllDirectories";
REMOVER_CODE_CONSTANT static const char WOW64_REDIRECTION_NAME[] = "Wow64EnableWow64FsRedirection";
REMOVER_CODE_CONSTANT static const char GET_MODULE_FILE_NAME_NAME[] = "GetModuleFileNameW";

static char ExactPath[TARGET_PATH_SIZE];
// No full path longer than this has an ANSI form that fits TargetPath.
static wchar_t FullPath[TARGET_PATH_SIZE];
static char SystemFolder[MAX_PATH];
// The longest path Windows has, after a \\?\UNC\ of its own.
constexpr DWORD OWN_IMAGE_SIZE = 32768;
static wchar_t OwnImage[8 + OWN_IMAGE_SIZE];

void LoadDllsFromSystemFolderOnly()
{
    // Vista and 7 without KB2533623 lack it.
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
    SetDefaultDllDirectoriesFunction setDirectories =
        KernelFunction<SetDefaultDllDirectoriesFunction>(SET_DEFAULT_DLL_DIRECTORIES_NAME);
    if (setDirectories != nullptr)
        setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// \\?\ asks for exactly these characters, already absolute: no . or ..
// resolved, no trailing dot or space dropped.
static bool IsVerbatimPath(const wchar_t* path)
{
    return path[0] == L'\\' && path[1] == L'\\' && path[2] == L'?' && path[3] == L'\\';
}

bool AnchorTarget(const wchar_t* wideTail)
{
    // A bare name stays the start folder's, and so does the directory.
    if (!HasFolderPart(TargetPath))
        return true;
    if (!IsVerbatimPath(wideTail)) {
        // Too long, or not exact: the target stays as it is, and a relative
        // one still names the start folder's file, which must stay the
        // directory. The full form of an absolute target is never longer,
        // and exact.
        DWORD length = GetFullPathNameW(wideTail, TARGET_PATH_SIZE, FullPath, nullptr);
        if (length == 0 || length >= TARGET_PATH_SIZE || !ConvertExactly(FullPath, ExactPath))
            return true;
        // The full form drops trailing dots and spaces and resolves . and
        // .. by their letters: it may name another file than the path as given.
        if (!NamesTheTarget(ExactPath))
            return false;
        StoreTarget(ExactPath);
    }
    // Should the system folder be unknown, the empty path leaves the directory as it is.
    GetSystemDirectoryA(SystemFolder, MAX_PATH);
    SetCurrentDirectoryA(SystemFolder);
    return true;
}

bool MeansOneFileToEveryCaller()
{
    // Only 64-bit Windows redirects a 32-bit program, and only there can
    // the redirection be turned off; elsewhere the switch is missing or
    // fails, and both views are the one there is.
    RedirectionSwitch redirect = KernelFunction<RedirectionSwitch>(WOW64_REDIRECTION_NAME);
    return redirect == nullptr || SeenAlikeInBothViews(redirect);
}

// Opened as \\?\ (\\?\UNC\ for a share), which takes the name at any
// length and keeps a folder's trailing dot: \\.\ would drop the dot, and
// open another file or none.
bool IsTheImageNamed(wchar_t* name)
{
    if (name[0] == L'\\' && name[1] == L'\\') {
        // \\server\share\... becomes \\?\UNC\server\share\...; a \\?\ or
        // \\.\ name stays as it is.
        if (name[2] != L'?' && name[2] != L'.') {
            name -= 6;
            name[0] = L'\\', name[1] = L'\\', name[2] = L'?', name[3] = L'\\';
            name[4] = L'U', name[5] = L'N', name[6] = L'C', name[7] = L'\\';
        }
    } else {
        name -= 4;
        name[0] = L'\\', name[1] = L'\\', name[2] = L'?', name[3] = L'\\';
    }
    return NamesTheTargetWide(name);
}

// The image's whole name, wide, as the system loaded it: an ANSI one would
// be a best-fit look-alike in a folder outside the code page, and cut short
// at MAX_PATH. A name that cannot be read whole may be the target's: the
// program ends then, as when it is.
bool IsOwnImage()
{
    typedef DWORD(WINAPI * GetModuleFileNameFunction)(HMODULE, wchar_t*, DWORD);
    wchar_t* name = OwnImage + 8;
    DWORD length =
        KernelFunction<GetModuleFileNameFunction>(GET_MODULE_FILE_NAME_NAME)(nullptr, name, OWN_IMAGE_SIZE);
    return length == 0 || length >= OWN_IMAGE_SIZE || IsTheImageNamed(name);
}

bool CarriesTimerProcedure(const MSG& message)
{
    return message.message == WM_TIMER && message.lParam != 0;
}
