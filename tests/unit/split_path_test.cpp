#include <gtest/gtest.h>

#include <string>

#include "path_split.h"
#include "platform.h"

namespace {

struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
};

struct SplitResult {
    char drive[256], dir[256], name[256], ext[256];
};

SplitResult Split(const char* path)
{
    SplitResult result;
    SplitPath(path, result.drive, result.dir, result.name, result.ext);
    return result;
}

void ExpectSplit(const SplitCase& c)
{
    SCOPED_TRACE(c.path);
    SplitResult result = Split(c.path);
    EXPECT_STREQ(c.drive, result.drive);
    EXPECT_STREQ(c.dir, result.dir);
    EXPECT_STREQ(c.name, result.name);
    EXPECT_STREQ(c.ext, result.ext);
}

const SplitCase SplitCases[] = {
    {"C:\\Apps\\Tool\\tool.exe", "C:", "\\Apps\\Tool\\", "tool", ".exe"},
    {"C:\\tool.exe", "C:", "\\", "tool", ".exe"},
    {"tool.exe", "", "", "tool", ".exe"},
    {"C:/Apps/Tool/tool.exe", "C:", "/Apps/Tool/", "tool", ".exe"},
    {"C:\\Apps/Tool\\tool.exe", "C:", "\\Apps/Tool\\", "tool", ".exe"},
    {"\\\\server\\share\\Apps\\tool.exe", "", "\\\\server\\share\\Apps\\", "tool", ".exe"},
    {"Apps\\Tool\\tool.exe", "", "Apps\\Tool\\", "tool", ".exe"},
    {"..\\tool.exe", "", "..\\", "tool", ".exe"},
    {"c:tool.exe", "c:", "", "tool", ".exe"},
    // A colon after anything but a letter is no drive.
    {"1:\\tool.exe", "", "1:\\", "tool", ".exe"},
    // Dots in folder names are not the extension; the last dot of the name is.
    {"C:\\v1.2\\README", "C:", "\\v1.2\\", "README", ""},
    {"C:\\Apps\\backup.tar.gz", "C:", "\\Apps\\", "backup.tar", ".gz"},
    {"C:\\Old Files\\a b.txt", "C:", "\\Old Files\\", "a b", ".txt"},
    {"C:\\Apps\\Tool\\", "C:", "\\Apps\\Tool\\", "", ""},
    {"", "", "", "", ""},
    // A lead byte in code page 932 just before the terminator: nothing past it is read.
    {"C:\\Apps\\a\x97\0\\b.txt", "C:", "\\Apps\\", "a\x97", ""},
};

TEST(SplitPath, SplitsIntoDriveDirectoryNameAndExtension)
{
    for (const SplitCase& c : SplitCases)
        ExpectSplit(c);
}

// 予定表 in code page 932 is 97 5C 92 E8 95 5C: two of its second bytes are
// 0x5C, which must not be taken for a backslash.
TEST(SplitPath, WalksDoubleByteCharactersWhole)
{
    if (!IsDBCSLeadByte(0x97) || !IsDBCSLeadByte(0x95))
        GTEST_SKIP() << "needs a double-byte ANSI code page such as 932";
    ExpectSplit({"C:\\\x97\x5C\x92\xE8\\\x97\x5C\x92\xE8\x95\x5C", "C:", "\\\x97\x5C\x92\xE8\\",
                 "\x97\x5C\x92\xE8\x95\x5C", ""});
    ExpectSplit({"C:\\Apps\\\x97\x5C.txt", "C:", "\\Apps\\", "\x97\x5C", ".txt"});
}

TEST(HasFolderPart, MeansADriveOrASeparator)
{
    const struct {
        const char* path;
        bool hasFolder;
    } cases[] = {
        {"C:\\Apps\\tool.exe", true}, {".\\tool.exe", true},  {"..\\App\\tool.exe", true},
        {"\\Apps\\tool.exe", true},  {"C:tool.exe", true},     {"Apps/tool.exe", true},
        {"tool.exe", false},          {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hasFolder, HasFolderPart(c.path)) << c.path;
}

// 予 in code page 932 ends in 0x5C: a name of such characters is no folder.
TEST(HasFolderPart, WalksDoubleByteCharactersWhole)
{
    if (!IsDBCSLeadByte(0x97))
        GTEST_SKIP() << "needs a double-byte ANSI code page such as 932";
    EXPECT_FALSE(HasFolderPart("\x97\x5C.exe"));
    EXPECT_FALSE(HasFolderPart("a\x97\0\\b.txt"));
    EXPECT_TRUE(HasFolderPart("\x97\x5C\\tool.exe"));
}

} // namespace
