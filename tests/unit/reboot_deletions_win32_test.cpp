// Which pairs of PendingFileRenameOperations are needless once remover.exe
// has deleted its target: the target's own deletion, by its full name in
// any case, and its folder's once the folder is gone; every other pair,
// and every byte that is no pair, stays as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reboot_deletions.h"

namespace {

// Pairs of strings, each ended by its terminator, as the value holds them.
std::wstring Pairs(std::initializer_list<std::wstring> strings)
{
    std::wstring value;
    for (const std::wstring& text : strings)
        value += text + L'\0';
    return value;
}

std::vector<BYTE> Bytes(const std::wstring& text, size_t extraBytes = 0)
{
    std::vector<BYTE> bytes(text.size() * sizeof(wchar_t) + extraBytes, 0x5A);
    std::memcpy(bytes.data(), text.data(), text.size() * sizeof(wchar_t));
    return bytes;
}

TEST(RebootDeletions, WithdrawsOnlyTheTargetsOwnDeletionsByItsName)
{
    NoteRebootNames(L"C:\\Apps\\Tool\\tool.exe");
    const std::wstring file = L"\\??\\C:\\Apps\\Tool\\tool.exe", folder = L"\\??\\C:\\Apps\\Tool";
    const std::wstring another = L"\\??\\C:\\Temp\\another's.tmp";
    const struct {
        const char* what;
        std::wstring value;
        bool folderGone;
        bool withdrew;
        std::wstring kept;
    } cases[] = {
        {"the file's deletion", Pairs({another, L"", file, L"", another, L"x"}) + L'\0', false, true,
         Pairs({another, L"", another, L"x"}) + L'\0'},
        {"in other case", Pairs({L"\\??\\c:\\apps\\tool\\TOOL.EXE", L""}) + L'\0', false, true, std::wstring(1, L'\0')},
        {"the folder's, gone too", Pairs({file, L"", folder, L""}) + L'\0', true, true, std::wstring(1, L'\0')},
        {"the folder's, kept with other files", Pairs({file, L"", folder, L""}) + L'\0', false, true,
         Pairs({folder, L""}) + L'\0'},
        {"another program's entry after them", Pairs({file, L"", another, L""}) + L'\0', true, true,
         Pairs({another, L""}) + L'\0'},
        {"a rename of the file", Pairs({file, L"\\??\\C:\\Apps\\moved.exe"}) + L'\0', true, false,
         Pairs({file, L"\\??\\C:\\Apps\\moved.exe"}) + L'\0'},
        {"another name, as a hard link's", Pairs({L"\\??\\C:\\Other\\tool.exe", L""}) + L'\0', true, false,
         Pairs({L"\\??\\C:\\Other\\tool.exe", L""}) + L'\0'},
        {"a longer name that starts as it", Pairs({file + L".old", L""}) + L'\0', true, false,
         Pairs({file + L".old", L""}) + L'\0'},
        {"a name below the folder", Pairs({folder + L"\\other.dll", L""}) + L'\0', true, false,
         Pairs({folder + L"\\other.dll", L""}) + L'\0'},
        {"no \\??\\ before it", Pairs({L"C:\\Apps\\Tool\\tool.exe", L""}) + L'\0', true, false,
         Pairs({L"C:\\Apps\\Tool\\tool.exe", L""}) + L'\0'},
        {"no list terminator", Pairs({another, L"", file, L""}), false, true, Pairs({another, L""})},
        {"a pair without its target's terminator", Pairs({another, L""}) + file + L'\0', false, false,
         Pairs({another, L""}) + file + L'\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const size_t oddByte : {0u, 1u}) {
            const std::vector<BYTE> value = Bytes(c.value, oddByte);
            std::vector<BYTE> kept(value.size() + 16, 0xEE);
            DWORD keptSize = 0;
            EXPECT_EQ(c.withdrew, WithoutNeedlessDeletions(value.data(), static_cast<DWORD>(value.size()),
                                                           c.folderGone, kept.data(), &keptSize));
            kept.resize(keptSize);
            EXPECT_EQ(Bytes(c.kept, oddByte), kept) << (oddByte != 0 ? "with an odd last byte" : "");
        }
    }
}

} // namespace
