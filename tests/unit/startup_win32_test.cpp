#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform.h"
#include "scratch_folder.h"
#include "startup.h"
#include "target_path.h"

namespace {

// The suite runs in code pages 1252 and 932: each case says where its tail
// has an exact form. The ANSI tail passed is what that exact form would be.
TEST(TailIsExactInCodePage, RefusesWhatOnlyBestFitWouldConvert)
{
    const struct {
        const wchar_t* commandLine;
        bool exactIn1252;
        bool exactIn932;
    } cases[] = {
        {L"remover.exe C:\\Apps\\Tool\\uninstall.exe", true, true},
        {L"\"C:\\Program Files\\remover.exe\" C:\\Caf\u00E9\\uninstall.exe", true, false},
        {L"remover.exe C:\\Users\\\u0141ukasz\\uninstall.exe", false, false},
        {L"remover.exe C:\\Apps\uFF3CTool\\uninstall.exe", false, true},
        {L"remover.exe C:\\Yen\u00A5\\uninstall.exe", true, false},
        {L"remover.exe C:\\\u4E88\u5B9A\u8868\\uninstall.exe", false, true},
        {L"remover.exe C:\\\uBBFC\uC900\\uninstall.exe", false, false},
        // Only the tail counts: the program's own name may be anything.
        {L"\"C:\\\u0141\\remover.exe\" C:\\Apps\\uninstall.exe", true, true},
    };
    const UINT codePage = GetACP();
    if (codePage != 1252 && codePage != 932)
        GTEST_SKIP() << "code page " << codePage;
    for (const auto& c : cases) {
        std::wstring line = c.commandLine;
        char tail[512] = "";
        WideCharToMultiByte(CP_ACP, 0, FindCommandTail(line.data()), -1, tail, sizeof tail, nullptr,
                            nullptr);
        EXPECT_EQ(codePage == 1252 ? c.exactIn1252 : c.exactIn932,
                  TailIsExactInCodePage(line.data(), tail))
            << "case " << (&c - cases);
    }
}

// Best fit may make a space or a quote of a wide character, and so cut the
// ANSI line at another place than the wide one.
TEST(TailIsExactInCodePage, NeedsTheAnsiTailToBeTheSameBytes)
{
    std::wstring line = L"remover.exe C:\\Apps\\uninstall.exe";
    EXPECT_TRUE(TailIsExactInCodePage(line.data(), "C:\\Apps\\uninstall.exe"));
    EXPECT_FALSE(TailIsExactInCodePage(line.data(), "C:\\Apps\\uninstall.ex"));
    EXPECT_FALSE(TailIsExactInCodePage(line.data(), "C:\\Apps\\uninstall.exe "));
    // An ideographic space is no separator: the wide tail is empty.
    line = L"remover.exe\u3000C:\\Apps\\uninstall.exe";
    EXPECT_FALSE(TailIsExactInCodePage(line.data(), "C:\\Apps\\uninstall.exe"));
}

TEST(TailIsExactInCodePage, RefusesATailWhoseExactFormIsTooLong)
{
    const std::string path = "C:\\" + std::string(252, 'x');
    std::wstring line = L"remover.exe " + std::wstring(path.begin(), path.end());
    EXPECT_TRUE(TailIsExactInCodePage(line.data(), path.c_str()));
    line += L'x';
    EXPECT_FALSE(TailIsExactInCodePage(line.data(), (path + "x").c_str()));
}

// AnchorTarget changes the current directory: each case starts in its own
// folder and the test goes back to where it was.
class AnchorTargetTest : public ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        startFolder_ = std::filesystem::current_path();
        char system[MAX_PATH];
        GetSystemDirectoryA(system, MAX_PATH);
        systemFolder_ = system;
    }
    void TearDown() override
    {
        std::filesystem::current_path(startFolder_);
        ScratchFolder::TearDown();
    }
    std::string CurrentFolder() const
    {
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        return current;
    }

    std::filesystem::path startFolder_;
    std::string systemFolder_;
};

// A relative target with a folder part becomes absolute, and the program
// leaves its start folder; a bare name, or one too long once absolute,
// stays as it is, and so does the current directory.
TEST_F(AnchorTargetTest, MakesARelativeTargetAbsoluteAndLeavesTheStartFolder)
{
    MakeFolder("App");
    const std::string app = PathOf("App");
    const std::string full = app + "\\uninstall.exe";
    const std::string overlong = ".\\" + std::string(252, 'x');
    const struct {
        std::string target;
        std::string anchored;
        std::string currentFolder;
    } cases[] = {
        {".\\uninstall.exe", full, systemFolder_},
        {"..\\App\\uninstall.exe", full, systemFolder_},
        {full.substr(2), full, systemFolder_},                    // rooted, without drive
        {full.substr(0, 2) + "uninstall.exe", full, systemFolder_}, // drive, without root
        {full, full, systemFolder_},
        {"uninstall.exe", "uninstall.exe", app},
        {overlong, overlong, app},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(SetCurrentDirectoryA(app.c_str()));
        StoreTarget(c.target.c_str());
        AnchorTarget();
        EXPECT_STREQ(c.anchored.c_str(), TargetPath);
        EXPECT_EQ(c.currentFolder, CurrentFolder());
    }
}

} // namespace
