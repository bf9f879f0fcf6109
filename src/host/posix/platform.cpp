#include "platform.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// An empty first byte means that the line has not been built yet.
static char CommandLine[32768];

// Joins /proc/self/cmdline's arguments with spaces, quoting those that hold one.
static void BuildCommandLine()
{
    static char arguments[sizeof CommandLine];
    int file = open("/proc/self/cmdline", O_RDONLY);
    if (file < 0)
        return;
    // The kernel ends each argument with a zero byte. One byte of the buffer is kept back, and
    // what does not fit is dropped.
    ssize_t size = read(file, arguments, sizeof arguments - 1);
    close(file);
    if (size <= 0)
        return;

    size_t out = 0;
    const char* argument = arguments;
    const char* end = arguments + size;
    // The 4 bytes kept free are for the space, both quotes and the terminator; the copy loop below
    // leaves 2 for the last two. The arguments "my file" and "x" become "my file" in quotes, a
    // space, then x.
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
    // Built on the first call; if /proc cannot be read, the line stays empty and the next call
    // tries again. Callers share this one buffer and must not free it.
    if (CommandLine[0] == '\0')
        BuildCommandLine();
    return CommandLine;
}

namespace {

// An open name: the descriptor of the object and the name it was opened by,
// which a deletion needs on Linux. Any descriptor is valid, 0 too.
struct OpenName {
    bool open;
    int descriptor;
    // The rights asked for at the open, which later calls check, since the descriptor itself
    // carries none.
    DWORD access;
    char path[4096];
};

// Zeroed at start-up, so every slot begins free; at most 16 handles can be open at once.
OpenName OpenNames[16];

OpenName* Entry(HANDLE handle)
{
    // An unchecked cast: handle must come from a successful CreateFileA and not be closed yet.
    return static_cast<OpenName*>(handle);
}

bool IsReadOnly(const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// 100-nanosecond units since 1601, as Windows counts file times.
FILETIME FileTimeOf(const struct timespec& time)
{
    // The seconds added lead from 1601 to 1970. For tv_sec 0 and tv_nsec 250 the result is
    // 116444736000000002, as the last 50 nanoseconds are dropped.
    const unsigned long long units =
        (static_cast<unsigned long long>(time.tv_sec) + 11644473600ull) * 10000000ull +
        static_cast<unsigned long long>(time.tv_nsec) / 100;
    return {static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
}

} // namespace

// The error that a faked refusal gives; errno is then EPROTO, which no call
// of this layer sets otherwise.
static DWORD FakedError;

// A number, then ':' and path, in variable's value: that number, or
// fallback when the variable is unset or names another path.
static unsigned long FakedForPath(const char* variable, const char* path, int base, unsigned long fallback,
                                  char** rest = nullptr)
{
    const char* value = std::getenv(variable);
    if (value == nullptr)
        return fallback;
    char* end = nullptr;
    const unsigned long number = std::strtoul(value, &end, base);
    if (rest != nullptr)
        *rest = end;
    // Skips what stands between the number and the colon. In base 16, "10000/53:/tmp/a" gives
    // 0x10000, leaves rest at "/53" and compares "/tmp/a". Only the first colon separates, so the
    // path may hold others.
    while (*end != ':' && *end != '\0')
        ++end;
    return *end == ':' && std::strcmp(end + 1, path) == 0 ? number : fallback;
}

// True when the faked access list of REMOVER_FAKE_DENIED refuses access to
// path; FakedError then says why.
static bool IsDenied(const char* path, DWORD access)
{
    char* rest = nullptr;
    const unsigned long mask = FakedForPath("REMOVER_FAKE_DENIED", path, 16, 0, &rest);
    // With the variable unset or naming another path, mask is 0 and this returns before rest,
    // which may still be null, is read.
    if ((access & mask) == 0)
        return false;
    FakedError = *rest == '/' ? static_cast<DWORD>(std::strtoul(rest + 1, nullptr, 10)) : ERROR_ACCESS_DENIED;
    return true;
}

HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD, DWORD flags, HANDLE)
{
    OpenName* free = nullptr;
    for (OpenName& entry : OpenNames) {
        if (!entry.open) {
            free = &entry;
            break;
        }
    }
    if (free == nullptr || std::strlen(path) >= sizeof free->path) {
        errno = EMFILE;
        return INVALID_HANDLE_VALUE;
    }
    if (IsDenied(path, access)) {
        errno = EPROTO;
        return INVALID_HANDLE_VALUE;
    }
    // With O_NOFOLLOW, O_PATH opens a symbolic link itself; without, what it
    // points to. Linux follows a link named with a trailing separator, which
    // Windows opens as the link all the same.
    int follow = (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0 ? O_NOFOLLOW : 0;
    char name[sizeof free->path];
    std::strcpy(name, path);
    size_t length = std::strlen(name);
    if (follow != 0 && length > 1 && name[length - 1] == '/')
        name[length - 1] = '\0';
    int descriptor = open(name, O_PATH | follow | O_CLOEXEC);
    if (descriptor < 0) {
        // As Windows: a name whose folder is gone too is a path not found.
        const char* slash = std::strrchr(name, '/');
        struct stat folder;
        if (errno == ENOENT && slash != nullptr && slash != name &&
            stat(std::string(name, static_cast<size_t>(slash - name)).c_str(), &folder) != 0)
            errno = ENOTDIR;
        return INVALID_HANDLE_VALUE;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 ||
        (S_ISDIR(status.st_mode) && (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0)) {
        close(descriptor);
        errno = EISDIR;
        return INVALID_HANDLE_VALUE;
    }
    free->open = true;
    free->descriptor = descriptor;
    free->access = access;
    std::strcpy(free->path, name);
    return free;
}

HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD sharing, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile)
{
    // Can be reused at each call because CreateFileA copies the path into its slot. A path that
    // does not fit in UTF-8 fails in the conversion.
    static char narrow[4096];
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr) == 0)
        return INVALID_HANDLE_VALUE;
    return CreateFileA(narrow, access, sharing, security, creation, flags, templateFile);
}

BOOL CloseHandle(HANDLE handle)
{
    close(Entry(handle)->descriptor);
    // The next CreateFileA may hand out this same slot, so the old handle must not be used again.
    Entry(handle)->open = false;
    return 1;
}

DWORD GetFileType(HANDLE handle)
{
    struct stat status;
    if (fstat(Entry(handle)->descriptor, &status) == 0 && S_ISCHR(status.st_mode))
        return FILE_TYPE_CHAR;
    return FILE_TYPE_DISK;
}

BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information)
{
    struct stat status;
    if ((Entry(handle)->access & DELETE) != 0 && std::getenv("REMOVER_FAKE_INFO_HICCUP") != nullptr) {
        FakedError = ERROR_UNEXP_NET_ERR;
        errno = EPROTO;
        return 0;
    }
    if (fstat(Entry(handle)->descriptor, &status) != 0)
        return 0;
    *information = {};
    // As on Windows, a folder may be read-only too, and a link to a folder
    // is a folder that is a reparse point.
    struct stat target;
    const bool link = S_ISLNK(status.st_mode);
    const bool folder = S_ISDIR(status.st_mode) || (link && stat(Entry(handle)->path, &target) == 0 &&
                                                    S_ISDIR(target.st_mode));
    information->dwFileAttributes = (folder ? FILE_ATTRIBUTE_DIRECTORY : 0) |
                                    (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0) |
                                    (IsReadOnly(status) ? FILE_ATTRIBUTE_READONLY : 0);
    if (information->dwFileAttributes == 0)
        information->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    information->ftLastWriteTime = FileTimeOf(status.st_mtim);
    information->dwVolumeSerialNumber =
        static_cast<DWORD>(status.st_dev + FakedForPath("REMOVER_FAKE_VOLUME", Entry(handle)->path, 10, 0));
    information->nFileSizeHigh = static_cast<DWORD>(static_cast<unsigned long long>(status.st_size) >> 32);
    information->nFileSizeLow = static_cast<DWORD>(status.st_size);
    information->nNumberOfLinks = static_cast<DWORD>(status.st_nlink);
    information->nFileIndexHigh = static_cast<DWORD>(static_cast<unsigned long long>(status.st_ino) >> 32);
    information->nFileIndexLow = static_cast<DWORD>(status.st_ino);
    return 1;
}

BOOL ReadFileId(HANDLE handle, FILE_ID_INFO* id)
{
    struct stat status;
    if (std::getenv("REMOVER_FAKE_NO_FILE_ID") != nullptr || fstat(Entry(handle)->descriptor, &status) != 0) {
        errno = EINVAL;
        return 0;
    }
    *id = {};
    id->VolumeSerialNumber = status.st_dev + FakedForPath("REMOVER_FAKE_VOLUME", Entry(handle)->path, 10, 0);
    const unsigned long long halves[2] = {
        static_cast<unsigned long long>(status.st_ino),
        FakedForPath("REMOVER_FAKE_ID_HIGH", Entry(handle)->path, 10, 0)};
    std::memcpy(id->FileId.Identifier, halves, sizeof halves);
    return 1;
}

BOOL IsOnReadOnlyVolume(HANDLE handle)
{
    struct statvfs volume;
    return std::getenv("REMOVER_FAKE_READ_ONLY_VOLUME") != nullptr ||
           (fstatvfs(Entry(handle)->descriptor, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0);
}

BOOL ReadChangeTime(HANDLE handle, LARGE_INTEGER* changeTime)
{
    struct stat status;
    if (fstat(Entry(handle)->descriptor, &status) != 0)
        return 0;
    const FILETIME time = FileTimeOf(status.st_ctim);
    changeTime->QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                                 time.dwLowDateTime);
    return 1;
}

static DWORD AccessNeeded(FILE_INFO_BY_HANDLE_CLASS kind)
{
    return kind == FileBasicInfo ? FILE_WRITE_ATTRIBUTES : DELETE;
}

BOOL SetFileInformationByHandle(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, void* information, DWORD)
{
    const OpenName& entry = *Entry(handle);
    // As on Windows, a handle does only what it was opened for.
    if ((AccessNeeded(kind) & entry.access) == 0) {
        errno = EACCES;
        return 0;
    }
    struct stat opened;
    struct stat named;
    if (fstat(entry.descriptor, &opened) != 0 || lstat(entry.path, &named) != 0)
        return 0;
    // lstat looks at the name itself, so this also refuses a handle that was opened through a link
    // to its target: the inodes differ.
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        // The object has lost that name: Linux cannot reach it any more.
        errno = EACCES;
        return 0;
    }
    if (kind == FileBasicInfo) {
        const DWORD attributes = static_cast<FILE_BASIC_INFO*>(information)->FileAttributes;
        // Drops the file type bits, which chmod does not take. Clearing read-only gives back the
        // owner's write bit alone: 0664 becomes 0444, then 0644.
        const mode_t mode = named.st_mode & 07777;
        return chmod(entry.path, (attributes & FILE_ATTRIBUTE_READONLY)
                                     ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)
                                     : mode | S_IWUSR) == 0;
    }
    bool ignoreReadOnly = false;
    if (kind == FileDispositionInfoEx) {
        const DWORD flags = static_cast<FILE_DISPOSITION_INFO_EX*>(information)->Flags;
        // Refused before the flags are looked at, so a caller sees the failure even when it asks
        // for no deletion.
        if (std::getenv("REMOVER_FAKE_DISPOSITION_EX") == nullptr) {
            const char* refusal = std::getenv("REMOVER_FAKE_DISPOSITION_EX_REFUSAL");
            FakedError = refusal != nullptr ? static_cast<DWORD>(std::strtoul(refusal, nullptr, 10))
                                            : ERROR_INVALID_PARAMETER;
            errno = EPROTO;
            return 0;
        }
        // Deletion here is immediate, so there is no pending one to cancel and the call simply
        // succeeds.
        if ((flags & FILE_DISPOSITION_FLAG_DELETE) == 0)
            return 1;
        ignoreReadOnly = (flags & FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE) != 0;
    } else if (!static_cast<FILE_DISPOSITION_INFO*>(information)->DeleteFile) {
        return 1;
    }
    // Windows refuses to delete a read-only file or folder.
    if (IsReadOnly(named) && !ignoreReadOnly) {
        errno = EACCES;
        return 0;
    }
    // The name goes now, but the slot and its descriptor stay in use until CloseHandle. A folder
    // that still has entries fails with ENOTEMPTY.
    return (S_ISDIR(named.st_mode) ? rmdir(entry.path) : unlink(entry.path)) == 0;
}

DWORD GetLastError()
{
    switch (errno) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EPROTO:
        return FakedError;
    default:
        return ERROR_GEN_FAILURE;
    }
}

UINT GetACP()
{
    return CP_UTF8;
}

namespace {

// Appends the UTF-8 form of character to out, within size; false when it
// does not fit. A size of 0 only counts.
bool PutUtf8(unsigned long character, char* out, int size, int& used)
{
    // U+20AC, for example, takes the three-byte branch and gives E2 82 AC.
    char bytes[4];
    int count;
    if (character < 0x80) {
        bytes[0] = static_cast<char>(character);
        count = 1;
    } else if (character < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (character >> 6));
        bytes[1] = static_cast<char>(0x80 | (character & 0x3F));
        count = 2;
    } else if (character < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (character >> 12));
        bytes[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (character & 0x3F));
        count = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (character >> 18));
        bytes[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (character & 0x3F));
        count = 4;
    }
    // Tested for the whole character before any byte is written, so the output never ends in part
    // of one.
    if (size != 0 && used + count > size)
        return false;
    for (int i = 0; i < count; ++i) {
        if (size != 0)
            out[used] = bytes[i];
        ++used;
    }
    return true;
}

bool IsHighSurrogate(unsigned long unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(unsigned long unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* wide, int length, char* out, int size,
                        const char* defaultChar, BOOL* usedDefault)
{
    // CP_ACP counts as UTF-8 to agree with GetACP.
    const bool utf8 = codePage == CP_UTF8 || codePage == CP_ACP;
    // Windows' rules: UTF-8 takes WC_ERR_INVALID_CHARS alone and no default
    // character; the other code pages do not take that flag.
    if ((utf8 && ((flags & ~WC_ERR_INVALID_CHARS) != 0 || defaultChar != nullptr || usedDefault != nullptr)) ||
        (!utf8 && (flags & WC_ERR_INVALID_CHARS) != 0) || wide == nullptr || size < 0) {
        errno = EINVAL;
        return 0;
    }
    if (usedDefault != nullptr)
        *usedDefault = 0;
    if (length < 0) {
        length = 0;
        while (wide[length] != 0)
            ++length;
        ++length; // the terminator too
    }
    int used = 0;
    for (int i = 0; i < length; ++i) {
        unsigned long character = static_cast<unsigned long>(wide[i]);
        if (!utf8) {
            if (character >= 0x80) {
                character = '?';
                if (usedDefault != nullptr)
                    *usedDefault = 1;
            }
        } else if (IsHighSurrogate(character) && i + 1 < length &&
                   IsLowSurrogate(static_cast<unsigned long>(wide[i + 1]))) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment consumes
            // the second unit, so the loop does not meet it again.
            character = 0x10000 + ((character - 0xD800) << 10) + (static_cast<unsigned long>(wide[++i]) - 0xDC00);
        } else if (IsHighSurrogate(character) || IsLowSurrogate(character)) {
            if ((flags & WC_ERR_INVALID_CHARS) != 0) {
                errno = EILSEQ;
                return 0;
            }
            character = 0xFFFD;
        }
        // On failure the characters already converted remain in out, without a terminator.
        if (!PutUtf8(character, out, size, used)) {
            errno = ENOBUFS;
            return 0;
        }
    }
    return used;
}

BOOL IsDBCSLeadByte(BYTE testChar)
{
    // Code page 932's lead bytes, when REMOVER_FAKE_CODE_PAGE asks for it.
    static const bool codePage932 = [] {
        // Read once, at the first call; changing the variable later in the process has no effect.
        const char* codePage = std::getenv("REMOVER_FAKE_CODE_PAGE");
        return codePage != nullptr && std::strcmp(codePage, "932") == 0;
    }();
    return codePage932 && ((testChar >= 0x81 && testChar <= 0x9F) || (testChar >= 0xE0 && testChar <= 0xFC));
}
