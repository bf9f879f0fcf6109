#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform.h"
#include "removal_attempt.h"
#include "scratch_folder.h"
#include "target_path.h"

namespace {

namespace fs = std::filesystem;

const std::string Sep(1, static_cast<char>(fs::path::preferred_separator));

// Longer than the coarse clock that file systems take change times from
// (a few milliseconds on Linux, 15.6 on Windows), so that a change after
// the start moves it.
constexpr std::chrono::milliseconds CHANGE_TIME_TICK(40);

class RemovalAttempt : public ScratchFolder {
protected:
    // Stores path as the target and records what it names, as the program does at start.
    void Target(const std::string& path)
    {
        StoreTarget(path.c_str());
        ASSERT_TRUE(IdentifyTarget()) << path;
    }

    // Tool/tool.exe, identified as the target.
    std::string ToolTarget()
    {
        MakeFolder("Tool");
        MakeFile("Tool" + Sep + "tool.exe");
        const std::string target = PathOf("Tool" + Sep + "tool.exe");
        Target(target);
        return target;
    }

    void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }
};

TEST_F(RemovalAttempt, DeletesTheFileAndTheFolderItLeavesEmpty)
{
    ToolTarget();

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Tool"));
    EXPECT_EQ(PathOf("Tool") + Sep, TargetPath);
    EXPECT_TRUE(Exists(""));
}

// After the file, its folder is tried at each tick for a moment (about two
// seconds: a scanner may still hold a sibling that the uninstaller deleted);
// a sibling that goes within that time takes the folder with it, one that
// stays keeps it, and the wait then ends.
TEST_F(RemovalAttempt, RemovesTheFolderOnceItsLastSiblingGoesWithinAMoment)
{
    const struct {
        const char* other;
        bool isFolder;
        int siblingGoesAfter; // attempts, or -1: it stays
    } cases[] = {
        {"readme.txt", false, -1},
        {"logs", true, -1},
        {"readme.txt", false, 0},
        {"app.dll", false, 4},
        {"logs", true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.other) + " goes after " + std::to_string(c.siblingGoesAfter));
        MakeFolder("Tool");
        MakeFile("Tool" + Sep + "tool.exe");
        const std::string sibling = "Tool" + Sep + c.other;
        if (c.isFolder)
            MakeFolder(sibling);
        else
            MakeFile(sibling);
        Target(PathOf("Tool" + Sep + "tool.exe"));

        int attempts = 0;
        bool ended = false;
        while (!ended && attempts < 40) {
            if (attempts == c.siblingGoesAfter)
                fs::remove(PathOf(sibling));
            ended = TryRemoveTarget();
            ++attempts;
            EXPECT_FALSE(Exists("Tool" + Sep + "tool.exe"));
        }
        EXPECT_TRUE(ended);
        // Two seconds of 250 ms ticks, give or take one.
        EXPECT_LE(attempts, 10);
        EXPECT_EQ(c.siblingGoesAfter < 0, Exists("Tool"));
        if (c.siblingGoesAfter < 0)
            EXPECT_GE(attempts, 8);
        fs::remove_all(PathOf("Tool"));
    }
}

TEST_F(RemovalAttempt, NeverRemovesTheParentFolder)
{
    MakeFolder("Apps" + Sep + "Tool");
    MakeFile("Apps" + Sep + "Tool" + Sep + "tool.exe");
    Target(PathOf("Apps" + Sep + "Tool" + Sep + "tool.exe"));

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Apps" + Sep + "Tool"));
    EXPECT_TRUE(Exists("Apps"));
}

// Only a file is a target: a name that names nothing or a folder is
// refused at start, and nothing is touched.
TEST_F(RemovalAttempt, IdentifiesOnlyAFile)
{
    MakeFolder("Tool");
    MakeFolder("Empty");
    const std::string targets[] = {
        PathOf("Tool" + Sep + "absent.exe"),
        PathOf("Absent" + Sep + "tool.exe"),
        PathOf("Empty"),
        PathOf("Empty") + Sep,
        "\"" + PathOf("Tool" + Sep + "absent.exe") + "\"",
        "",
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        StoreTarget(target.c_str());
        EXPECT_FALSE(IdentifyTarget());
        EXPECT_EQ(target, TargetPath);
        EXPECT_TRUE(Exists("Tool"));
        EXPECT_TRUE(Exists("Empty"));
    }
}

// A folder keeps its read-only flag, which Windows sets on customized folders.
TEST_F(RemovalAttempt, RefusesAReadOnlyFolderAndKeepsItsFlag)
{
    MakeFolder("Folder" + Sep + "Inner");
    const std::string target = PathOf("Folder");
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::perms readOnly = fs::status(target).permissions();
    if ((readOnly & fs::perms::owner_write) != fs::perms::none)
        GTEST_SKIP() << "this file system keeps no read-only flag on folders";
    StoreTarget(target.c_str());

    EXPECT_FALSE(IdentifyTarget());
    EXPECT_EQ(readOnly, fs::status(target).permissions());
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
}

// The file recorded at start, and only that file: once its name has gone,
// or names another file or new content, the wait is over, and neither the
// name nor the folder is touched. Without any change, the control case,
// the file and its folder go.
TEST_F(RemovalAttempt, EndsWithoutTouchingANameThatNoLongerNamesTheTarget)
{
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        bool targetGoes;
    } cases[] = {
        {"unchanged", [](const std::string&) {}, true},
        // As an upgrade deletes the old uninstaller before writing the new one.
        {"deleted by another process", [](const std::string& path) { fs::remove(path); }, false},
        // The open then finds no path, not only no file.
        {"its whole folder removed by another process",
         [](const std::string& path) { fs::remove_all(fs::path(path).parent_path()); }, false},
        {"made anew", [this](const std::string& path) {
             fs::remove(path);
             WriteFile(path, "the new uninstaller");
         }, false},
        // In place: the same file index, another size.
        {"written over in place", [this](const std::string& path) { WriteFile(path, "new"); }, false},
        {"same size, written later", [](const std::string& path) {
             fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
         }, false},
        // As a copy or an archive tool that keeps times writes it.
        {"written over, its time put back", [this](const std::string& path) {
             const fs::file_time_type written = fs::last_write_time(path);
             WriteFile(path, "a new uninstaller of another size");
             fs::last_write_time(path, written);
         }, false},
        // As an upgrade of the same build writes its uninstaller (NSIS's
        // File): the same index, bytes, size and time; only the change
        // time moves, which the system keeps at a coarse tick.
        {"written again with the same bytes, its time put back", [this](const std::string& path) {
             std::ifstream file(path, std::ios::binary);
             const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
             const fs::file_time_type written = fs::last_write_time(path);
             std::this_thread::sleep_for(CHANGE_TIME_TICK);
             WriteFile(path, bytes);
             fs::last_write_time(path, written);
         }, false},
        {"a folder in its place", [](const std::string& path) {
             fs::remove(path);
             fs::create_directory(path);
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = ToolTarget();
        c.change(target);
        const bool nameWasThere = fs::exists(target);
        const bool folderWasThere = Exists("Tool");

        EXPECT_TRUE(TryRemoveTarget());
        EXPECT_EQ(!c.targetGoes && nameWasThere, fs::exists(target));
        EXPECT_EQ(!c.targetGoes && folderWasThere, Exists("Tool"));
        fs::remove_all(PathOf("Tool"));
    }
}

// A read-only file refuses deletion: its flag goes, and the file with it,
// in one attempt when it was read-only at start. Made so since, its
// attributes changed while the program waited, as another's write or an
// upgrade's rewrite changes them: the change time tells, and the first
// attempt ends the wait with the file left.
TEST_F(RemovalAttempt, DeletesAReadOnlyFileOnlyWhereItWasSoAtStart)
{
    const struct {
        const char* what;
        bool beforeStart;
        bool goes;
    } cases[] = {{"read-only at start", true, true}, {"made read-only since", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("Tool");
        MakeFile("Tool" + Sep + "tool.exe");
        const std::string target = PathOf("Tool" + Sep + "tool.exe");
        const auto makeReadOnly = [&] {
            fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        };
        if (c.beforeStart)
            makeReadOnly();
        Target(target);
        if (!c.beforeStart) {
            std::this_thread::sleep_for(CHANGE_TIME_TICK);
            makeReadOnly();
        }

        EXPECT_TRUE(TryRemoveTarget());
        EXPECT_EQ(!c.goes, fs::exists(target));
        EXPECT_EQ(!c.goes, Exists("Tool"));
        std::error_code ignored;
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(PathOf("Tool"));
    }
}

TEST_F(RemovalAttempt, TargetWithoutFolderPartRemovesNoFolder)
{
    const fs::path startFolder = fs::current_path();
    MakeFolder("Work");
    MakeFile("Work" + Sep + "tool.exe");
    fs::current_path(PathOf("Work"));
    StoreTarget("tool.exe");
    const bool identified = IdentifyTarget();

    const bool removed = TryRemoveTarget();
    fs::current_path(startFolder);
    EXPECT_TRUE(identified);
    EXPECT_TRUE(removed);
    EXPECT_STREQ("", TargetPath);
    EXPECT_FALSE(Exists("Work" + Sep + "tool.exe"));
    EXPECT_TRUE(Exists("Work"));
}

// A symbolic link as the target is the link itself: it goes, and the file
// it points to stays.
TEST_F(RemovalAttempt, DeletesALinkNeverWhatItPointsTo)
{
    MakeFolder("Tool");
    MakeFile("real.exe");
    const std::string link = PathOf("Tool" + Sep + "tool.exe");
    std::error_code error;
    fs::create_symlink(PathOf("real.exe"), link, error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    Target(link);

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Tool"));
    EXPECT_TRUE(Exists("real.exe"));
}

// The folder recorded at start, and only that one: another object put in
// its place stays. Here a link to where the folder went, through which
// the file, untouched, keeps its path (moving the file itself would change
// it).
TEST_F(RemovalAttempt, KeepsAFolderMadeAnewUnderTheFolderName)
{
    const std::string target = ToolTarget();
    fs::rename(PathOf("Tool"), PathOf("Moved"));
    std::error_code error;
    fs::create_directory_symlink(PathOf("Moved"), PathOf("Tool"), error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Moved" + Sep + "tool.exe"));
    EXPECT_TRUE(fs::is_symlink(PathOf("Tool")));
    EXPECT_TRUE(Exists("Moved"));
}

// Under 64-bit Windows a 32-bit program's System32 is another folder, with
// the 32-bit twins, and Sysnative, which exists only in its view, is the
// 64-bit System32. Here a switch of views renames folders so: with
// redirection on, W/System32 holds the twins and W/Sysnative the 64-bit
// files; with it off, W/System32 holds the 64-bit files and there is no
// W/Sysnative. A path means one file to every caller when the nearest of it
// and its folders that exists with redirection off is the same object with
// it on.
std::string Windows; // the scratch folder's W

BOOLEAN WINAPI SwitchViews(BOOLEAN redirected)
{
    const fs::path system32 = Windows + Sep + "System32";
    const fs::path sysnative = Windows + Sep + "Sysnative";
    const fs::path twins = Windows + Sep + "twins";
    if (redirected && !fs::exists(sysnative)) {
        fs::rename(system32, sysnative);
        fs::rename(twins, system32);
    } else if (!redirected && fs::exists(sysnative)) {
        fs::rename(system32, twins);
        fs::rename(sysnative, system32);
    }
    return TRUE;
}

TEST_F(RemovalAttempt, TakesOnlyAPathThatMeansOneFileToEveryCaller)
{
    const struct {
        const char* path;
        const char* made; // files and folders, in the redirected view
        bool alike;
    } cases[] = {
        {"System32/x.dll", "System32/x.dll Sysnative/x.dll", false},
        {"System32/x.dll", "System32/x.dll", false},
        {"System32/only32/x.dll", "System32/only32/x.dll", false},
        {"Sysnative/x.dll", "System32/x.dll Sysnative/x.dll", true},
        {"Sysnative/only64/x.dll", "Sysnative/only64/x.dll", true},
        {"App/x.dll", "App/x.dll System32/x.dll", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Windows = PathOf("W");
        MakeFolder("W" + Sep + "System32");
        MakeFolder("W" + Sep + "Sysnative");
        std::string made = c.made;
        for (size_t start = 0; start < made.size();) {
            size_t end = std::min(made.find(' ', start), made.size());
            fs::path name = fs::path(Windows) / fs::path(made.substr(start, end - start)).make_preferred();
            fs::create_directories(name.parent_path());
            WriteFile(name.string(), name.string());
            start = end + 1;
        }
        Target(PathOf("W" + Sep + fs::path(c.path).make_preferred().string()));

        EXPECT_EQ(c.alike, SeenAlikeInBothViews(SwitchViews));
        EXPECT_TRUE(fs::exists(fs::path(Windows) / "Sysnative")) << "left with redirection off";
        EXPECT_TRUE(fs::exists(TargetPath));
        fs::remove_all(Windows);
    }
}

// 予定表 in code page 932: its last byte is 0x5C, which a byte-wise split
// would take for the folder's end and so miss the folder.
TEST_F(RemovalAttempt, RemovesTheFolderOfADoubleByteName)
{
    if (!IsDBCSLeadByte(0x97) || !IsDBCSLeadByte(0x95))
        GTEST_SKIP() << "needs a double-byte ANSI code page such as 932";
    const std::string name = "\x97\x5C\x92\xE8\x95\x5C";
    MakeFolder("Plans");
    MakeFile("Plans" + Sep + name);
    ASSERT_TRUE(Exists("Plans" + Sep + name));
    Target(PathOf("Plans" + Sep + name));

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_EQ(PathOf("Plans") + Sep, TargetPath);
    EXPECT_FALSE(Exists("Plans"));
}

} // namespace
