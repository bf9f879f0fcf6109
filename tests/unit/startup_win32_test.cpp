#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform.h"
#include "removal_attempt.h"
#include "remover_contract.h"
#include "scratch_folder.h"
#include "startup.h"
#include "target_path.h"

namespace {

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

// An image started from a folder whose name ends in a dot (through \\?\
// or the short form) is loaded under that exact name, which only \\?\
// opens: read without it, the name means the folder without the dot and
// its file, another one. Wine starts no image from there, so the names
// are given as GetModuleFileNameW would give them.
TEST_F(AnchorTargetTest, KnowsItsOwnImageInAFolderWhoseNameEndsInADot)
{
    const std::wstring dotted = PathOf(std::wstring(L"Dotted.")) + L"\\u.exe";
    const std::wstring undotted = PathOf(std::wstring(L"Dotted")) + L"\\u.exe";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + PathOf(std::wstring(L"Dotted."))).c_str(), nullptr));
    MakeFolder("Dotted");
    MakeFile("Dotted\\u.exe");
    HANDLE image = CreateFileW((L"\\\\?\\" + dotted).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, image);
    CloseHandle(image);
    StoreTarget(("\\\\?\\" + PathOf("Dotted.\\u.exe")).c_str());
    ASSERT_TRUE(IdentifyTarget());
    const struct {
        std::wstring loadedAs;
        bool own;
    } cases[] = {{dotted, true}, {L"\\\\?\\" + dotted, true}, {undotted, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.loadedAs.begin(), c.loadedAs.end()));
        wchar_t name[8 + MAX_PATH * 2] = {};
        c.loadedAs.copy(name + 8, MAX_PATH * 2);
        EXPECT_EQ(c.own, IsTheImageNamed(name + 8));
    }
    // The scratch folder's removal would read the dotted names without the dot.
    EXPECT_TRUE(DeleteFileW((L"\\\\?\\" + dotted).c_str()));
    EXPECT_TRUE(RemoveDirectoryW((L"\\\\?\\" + PathOf(std::wstring(L"Dotted."))).c_str()));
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
        message.wParam = REMOVE_TIMER_ID;
        message.lParam = c.lParam;
        EXPECT_EQ(c.carries, CarriesTimerProcedure(message)) << "case " << (&c - cases);
    }
}

} // namespace
