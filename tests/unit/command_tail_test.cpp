#include <gtest/gtest.h>

#include <string>

#include "platform.h"
#include "target_path.h"

namespace {

struct TailCase {
    const char* commandLine;
    const char* tail;
};

const TailCase TailCases[] = {
    {"", ""},
    {"remover.exe", ""},
    {"remover.exe   ", ""},
    {"\"C:\\Program Files\\remover.exe\"", ""},
    {"\"C:\\Program Files\\remover.exe\"  ", ""},
    {"\"C:\\Tools\\remover.exe\"   D:\\Old Files\\a b.txt", "D:\\Old Files\\a b.txt"},
    {"remover.exe C:\\Apps\\Tool\\tool.exe", "C:\\Apps\\Tool\\tool.exe"},
    // Only a space ends an unquoted name: a tab and what follows belong to it.
    {"remover.exe\tC:\\tool.exe", ""},
    // After the spaces a tab is already part of the target.
    {"remover.exe  \tC:\\tool.exe", "\tC:\\tool.exe"},
    // A quote that never closes: the whole line, opening quote included.
    {"\"C:\\Tools\\remover.exe D:\\tool.exe", "\"C:\\Tools\\remover.exe D:\\tool.exe"},
    {"\"remover.exe\"C:\\tool.exe", "C:\\tool.exe"},
    // Quotes and trailing spaces of the target are kept, not interpreted.
    {"remover.exe \"C:\\a b\\tool.exe\"", "\"C:\\a b\\tool.exe\""},
    {"remover.exe C:\\tool.exe  ", "C:\\tool.exe  "},
    {"remover.exe C:\\100%\\%s%n.exe", "C:\\100%\\%s%n.exe"},
};

TEST(CommandTail, FindsTheTailInPlace)
{
    for (const TailCase& c : TailCases) {
        SCOPED_TRACE(c.commandLine);
        std::string line = c.commandLine;
        const char* tail = FindCommandTail(line.data());
        ASSERT_STREQ(c.tail, tail);
        // The tail is a pointer into the line, never a copy.
        EXPECT_EQ(line.data() + line.size() - std::string(c.tail).size(), tail);
    }
}

// The wide command line is cut by the same rule, at the same place.
TEST(CommandTail, FindsTheSameTailInTheWideForm)
{
    for (const TailCase& c : TailCases) {
        SCOPED_TRACE(c.commandLine);
        const std::string narrow = c.commandLine;
        std::wstring line(narrow.begin(), narrow.end());
        const wchar_t* tail = FindCommandTail(line.data());
        EXPECT_EQ(line.size() - std::string(c.tail).size(), static_cast<size_t>(tail - line.data()));
    }
}

TEST(CommandTail, ProcessTailIsTheTailOfItsOwnCommandLine)
{
    char* commandLine = GetCommandLineA();
    std::string copy = commandLine;
    const char* expected = FindCommandTail(copy.data());
    EXPECT_EQ(commandLine + (expected - copy.data()), GetCommandTail());
}

TEST(HasTarget, NeedsANonEmptyTailThatFitsTargetPath)
{
    const std::string longest(TARGET_PATH_SIZE - 1, 'a');
    const std::string tooLong(TARGET_PATH_SIZE, 'a');
    const std::string farTooLong(4 * TARGET_PATH_SIZE, 'a');
    EXPECT_FALSE(HasTarget(nullptr));
    EXPECT_FALSE(HasTarget(""));
    EXPECT_TRUE(HasTarget(" "));
    EXPECT_TRUE(HasTarget("C:\\tool.exe"));
    EXPECT_TRUE(HasTarget(longest.c_str()));
    EXPECT_FALSE(HasTarget(tooLong.c_str()));
    EXPECT_FALSE(HasTarget(farTooLong.c_str()));
}

TEST(StoreTarget, CopiesByteForByte)
{
    const std::string longest = "C:\\" + std::string(TARGET_PATH_SIZE - 1 - 3, 'x');
    const char* const targets[] = {
        "C:\\100%\\%s%d%n.exe",
        "\"C:\\Apps\\tool.exe\"",
        "D:\\Old Files\\a b.txt  ",
        "\xE7\xA7\x81\\\x97\x5C.txt",
        longest.c_str(),
    };
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        StoreTarget(target);
        EXPECT_STREQ(target, TargetPath);
    }
    EXPECT_EQ('\0', TargetPath[TARGET_PATH_SIZE - 1]);
}

TEST(StoreTarget, NeverStoresATruncatedPath)
{
    StoreTarget("C:\\previous.exe");
    const std::string tooLong = "C:\\" + std::string(TARGET_PATH_SIZE, 'x');
    StoreTarget(tooLong.c_str());
    EXPECT_STREQ("", TargetPath);
}

} // namespace
