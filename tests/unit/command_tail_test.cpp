#include <gtest/gtest.h>

#include <string>

#include "exact_tail.h"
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

// The process's own tail lies in its own command line, right after this
// program's name (quoted or not) and the spaces that follow it.
TEST(CommandTail, ProcessTailIsTheTailOfItsOwnCommandLine)
{
    const char* commandLine = GetCommandLineA();
    const char* tail = GetCommandTail();
    ASSERT_GE(tail, commandLine);
    ASSERT_LE(tail, commandLine + std::string(commandLine).size());
    std::string name(commandLine, tail);
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty() && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    const std::string program = "remover_unit_tests";
    const size_t at = name.rfind(program);
    ASSERT_NE(std::string::npos, at) << name;
    const std::string rest = name.substr(at + program.size());
    EXPECT_TRUE(rest.empty() || rest == ".exe") << name;
}

// remover.exe takes paths of at most 255 bytes.
TEST(FitsTargetPath, NeedsANonEmptyTailThatFitsTargetPath)
{
    const std::string longest(255, 'a');
    const std::string tooLong(256, 'a');
    const std::string farTooLong(1024, 'a');
    EXPECT_FALSE(FitsTargetPath(nullptr));
    EXPECT_FALSE(FitsTargetPath(""));
    EXPECT_TRUE(FitsTargetPath(" "));
    EXPECT_TRUE(FitsTargetPath("C:\\tool.exe"));
    EXPECT_TRUE(FitsTargetPath(longest.c_str()));
    EXPECT_FALSE(FitsTargetPath(tooLong.c_str()));
    EXPECT_FALSE(FitsTargetPath(farTooLong.c_str()));
}

TEST(StoreTarget, CopiesByteForByte)
{
    const std::string longest = "C:\\" + std::string(252, 'x');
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
    EXPECT_EQ('\0', TargetPath[255]);
}

TEST(StoreTarget, NeverStoresATruncatedPath)
{
    StoreTarget("C:\\previous.exe");
    const std::string tooLong = "C:\\" + std::string(253, 'x');
    StoreTarget(tooLong.c_str());
    EXPECT_STREQ("", TargetPath);
}

// Each case says where its tail has an exact form: in UTF-8, as Windows 10
// 1903 and later give the shipped image (the native layer here, which
// holds the conversion to Windows' rules for its arguments: Wine 8 accepts
// flags that Windows refuses for UTF-8), and in code pages 1252 and 932,
// as Wine gives them. The ANSI tail passed is what that exact form would be.
TEST(TailIsExactInCodePage, RefusesWhatOnlyBestFitWouldConvert)
{
    const struct {
        std::wstring commandLine;
        bool exactInUtf8;
        bool exactIn1252;
        bool exactIn932;
    } cases[] = {
        {L"remover.exe C:\\Apps\\Tool\\uninstall.exe", true, true, true},
        {L"\"C:\\Program Files\\remover.exe\" C:\\Caf\u00E9\\uninstall.exe", true, true, false},
        {L"remover.exe C:\\Users\\\u0141ukasz\\uninstall.exe", true, false, false},
        {L"remover.exe C:\\Apps\uFF3CTool\\uninstall.exe", true, false, true},
        {L"remover.exe C:\\Yen\u00A5\\uninstall.exe", true, true, false},
        {L"remover.exe C:\\\u4E88\u5B9A\u8868\\uninstall.exe", true, false, true},
        {L"remover.exe C:\\\uBBFC\uC900\\uninstall.exe", true, false, false},
        // A character beyond the first plane, as a surrogate pair.
        {L"remover.exe C:\\" + std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)} + L"\\uninstall.exe", true, false,
         false},
        // Unpaired surrogates have no form in any code page.
        {L"remover.exe C:\\a" + std::wstring(1, wchar_t(0xD800)) + L".exe", false, false, false},
        {L"remover.exe C:\\a" + std::wstring(1, wchar_t(0xDC00)) + L".exe", false, false, false},
        // Only the tail counts: the program's own name may be anything.
        {L"\"C:\\\u0141\\remover.exe\" C:\\Apps\\uninstall.exe", true, true, true},
    };
    const UINT codePage = GetACP();
    if (codePage != CP_UTF8 && codePage != 1252 && codePage != 932)
        GTEST_SKIP() << "code page " << codePage;
    for (const auto& c : cases) {
        std::wstring line = c.commandLine;
        char tail[512] = "";
        WideCharToMultiByte(CP_ACP, 0, FindCommandTail(line.data()), -1, tail, sizeof tail, nullptr, nullptr);
        const bool exact = codePage == CP_UTF8 ? c.exactInUtf8 : codePage == 1252 ? c.exactIn1252 : c.exactIn932;
        EXPECT_EQ(exact, TailIsExactInCodePage(FindCommandTail(line.data()), tail)) << "case " << (&c - cases);
    }
}

// Best fit may make a space or a quote of a wide character, and so cut the
// ANSI line at another place than the wide one.
TEST(TailIsExactInCodePage, NeedsTheAnsiTailToBeTheSameBytes)
{
    std::wstring line = L"remover.exe C:\\Apps\\uninstall.exe";
    const wchar_t* tail = FindCommandTail(line.data());
    EXPECT_TRUE(TailIsExactInCodePage(tail, "C:\\Apps\\uninstall.exe"));
    EXPECT_FALSE(TailIsExactInCodePage(tail, "C:\\Apps\\uninstall.ex"));
    EXPECT_FALSE(TailIsExactInCodePage(tail, "C:\\Apps\\uninstall.exe "));
    // An ideographic space is no separator: the wide tail is empty.
    line = L"remover.exe\u3000C:\\Apps\\uninstall.exe";
    EXPECT_FALSE(TailIsExactInCodePage(FindCommandTail(line.data()), "C:\\Apps\\uninstall.exe"));
}

TEST(TailIsExactInCodePage, RefusesATailWhoseExactFormIsTooLong)
{
    const std::string path = "C:\\" + std::string(252, 'x');
    std::wstring tail(path.begin(), path.end());
    EXPECT_TRUE(TailIsExactInCodePage(tail.c_str(), path.c_str()));
    tail += L'x';
    EXPECT_FALSE(TailIsExactInCodePage(tail.c_str(), (path + "x").c_str()));
}

} // namespace
