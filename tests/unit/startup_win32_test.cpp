#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform.h"
#include "removal_attempt.h"
#include "scratch_folder.h"
#include "startup.h"
#include "target_path.h"

namespace {

// The suite runs in code pages 1252 and 932: each case says where its tail
// has an exact form. The ANSI tail passed is what that exact form would be.
TEST(TailIsExactInCodePage, RefusesWhatOnlyBestFitWouldConvert)
{
    const struct {
        std::wstring commandLine;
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
        // Unpaired surrogates have no form in any code page.
        {L"remover.exe C:\\a" + std::wstring(1, wchar_t(0xD800)) + L".exe", false, false},
        {L"remover.exe C:\\a" + std::wstring(1, wchar_t(0xDC00)) + L".exe", false, false},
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
                  TailIsExactInCodePage(FindCommandTail(line.data()), tail))
            << "case " << (&c - cases);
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

// A target with a folder part becomes absolute and canonical, and the
// program leaves its start folder; a bare name, or one too long once
// absolute, stays as it is, and so does the current directory.
TEST_F(AnchorTargetTest, MakesATargetAbsoluteAndLeavesTheStartFolder)
{
    MakeFolder("App");
    const std::string app = PathOf("App");
    const std::string full = app + "\\uninstall.exe";
    const std::string overlong = ".\\" + std::string(252, 'x');
    std::string slashed = full;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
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
        // The folder removed must be the folder of the file deleted.
        {full + "\\.", full, systemFolder_},
        {app + "\\x\\..\\uninstall.exe", full, systemFolder_},
        {slashed, full, systemFolder_},
        {"uninstall.exe", "uninstall.exe", app},
        {overlong, overlong, app},
    };
    MakeFile("App\\uninstall.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(SetCurrentDirectoryA(app.c_str()));
        StoreTarget(c.target.c_str());
        IdentifyTarget();
        EXPECT_TRUE(AnchorTarget(std::wstring(c.target.begin(), c.target.end()).c_str()));
        EXPECT_STREQ(c.anchored.c_str(), TargetPath);
        EXPECT_EQ(c.currentFolder, CurrentFolder());
    }
}

// The full form must name the very file that the path as given names, or
// the program ends; a \\?\ path asks for exactly its own characters and is
// never rewritten (Wine's GetFullPathNameW drops the trailing dot of
// \\?\...\u.exe. and so would name u.exe).
TEST_F(AnchorTargetTest, KeepsAnExactPathAndRefusesAFullFormThatNamesAnotherFile)
{
    MakeFolder("P");
    MakeFile("P\\u.exe");
    MakeFile("P\\other.exe");
    const std::string app = PathOf("P");
    const std::string verbatim = "\\\\?\\" + app + "\\u.exe";
    const struct {
        std::string identified; // what the ANSI tail names
        std::string wide;       // the wide tail, made full
        bool anchors;
        std::string anchored;
    } cases[] = {
        {verbatim, verbatim, true, verbatim},
        {app + "\\u.exe", app + "\\.\\u.exe", true, app + "\\u.exe"},
        // Only a tail whose two forms differ can show it.
        {app + "\\u.exe", app + "\\other.exe", false, app + "\\u.exe"},
        {app + "\\u.exe", app + "\\absent.exe", false, app + "\\u.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wide);
        StoreTarget(c.identified.c_str());
        ASSERT_TRUE(IdentifyTarget());
        EXPECT_EQ(c.anchors, AnchorTarget(std::wstring(c.wide.begin(), c.wide.end()).c_str()));
        EXPECT_STREQ(c.anchored.c_str(), TargetPath);
        EXPECT_TRUE(Exists("P\\u.exe"));
    }
}

// A start folder whose name the code page holds only by best fit (Ł as L)
// must never choose the file: the target stays relative, and the current
// directory stays the start folder, through which the system finds the
// right file.
TEST_F(AnchorTargetTest, LeavesARelativeTargetInAStartFolderOutsideTheCodePage)
{
    const std::wstring folder = PathOf(std::wstring(L"\u0141F\\H"));
    MakeFolder(std::wstring(L"\u0141F\\H"));
    for (const char* target : {".\\uninstall.exe", "..\\G\\uninstall.exe"}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
        StoreTarget(target);
        AnchorTarget(std::wstring(target, target + strlen(target)).c_str());
        EXPECT_STREQ(target, TargetPath);
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        EXPECT_EQ(folder, current);
    }
}

// The program's own image cannot go while it runs: as a target it would
// keep the program waiting for ever. A copy of the image is another file.
TEST_F(AnchorTargetTest, TellsItsOwnImageFromACopy)
{
    char self[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameA(nullptr, self, MAX_PATH));
    const std::string copy = PathOf("copy.exe");
    ASSERT_TRUE(CopyFileA(self, copy.c_str(), TRUE));
    const struct {
        std::string target;
        bool own;
    } cases[] = {{self, true}, {copy, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        StoreTarget(c.target.c_str());
        ASSERT_TRUE(IdentifyTarget());
        EXPECT_EQ(c.own, IsOwnImage());
    }
}

TEST(CarriesTimerProcedure, MarksOnlyATimerMessageWithAProcedure)
{
    const struct {
        UINT message;
        LPARAM lParam;
        bool carries;
    } cases[] = {
        {WM_TIMER, 0, false},
        {WM_TIMER, reinterpret_cast<LPARAM>(&ExitProcess), true},
        {WM_TIMER, 1, true},
        {WM_CLOSE, reinterpret_cast<LPARAM>(&ExitProcess), false},
    };
    for (const auto& c : cases) {
        MSG message = {};
        message.message = c.message;
        message.wParam = 1124;
        message.lParam = c.lParam;
        EXPECT_EQ(c.carries, CarriesTimerProcedure(message)) << "case " << (&c - cases);
    }
}

} // namespace
