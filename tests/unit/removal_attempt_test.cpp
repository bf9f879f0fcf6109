#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "removal_attempt.h"
#include "platform.h"
#include "scratch_folder.h"
#include "target_path.h"

namespace {

const std::string Sep(1, static_cast<char>(std::filesystem::path::preferred_separator));

using RemovalAttempt = ScratchFolder;

TEST_F(RemovalAttempt, DeletesTheFileAndTheFolderItLeavesEmpty)
{
    MakeFolder("Tool");
    MakeFile("Tool" + Sep + "tool.exe");
    StoreTarget(PathOf("Tool" + Sep + "tool.exe").c_str());

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Tool"));
    EXPECT_EQ(PathOf("Tool") + Sep, TargetPath);
    EXPECT_TRUE(Exists(""));
}

TEST_F(RemovalAttempt, KeepsAFolderThatStillHoldsSomething)
{
    const char* const others[] = {"readme.txt", "logs"};
    for (const char* other : others) {
        SCOPED_TRACE(other);
        MakeFolder("Tool");
        MakeFile("Tool" + Sep + "tool.exe");
        if (std::string(other) == "logs")
            MakeFolder("Tool" + Sep + other);
        else
            MakeFile("Tool" + Sep + other);
        StoreTarget(PathOf("Tool" + Sep + "tool.exe").c_str());

        EXPECT_TRUE(TryRemoveTarget());
        EXPECT_FALSE(Exists("Tool" + Sep + "tool.exe"));
        EXPECT_TRUE(Exists("Tool" + Sep + other));
        std::filesystem::remove_all(PathOf("Tool"));
    }
}

TEST_F(RemovalAttempt, NeverRemovesTheParentFolder)
{
    MakeFolder("Apps" + Sep + "Tool");
    MakeFile("Apps" + Sep + "Tool" + Sep + "tool.exe");
    StoreTarget(PathOf("Apps" + Sep + "Tool" + Sep + "tool.exe").c_str());

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Apps" + Sep + "Tool"));
    EXPECT_TRUE(Exists("Apps"));
}

TEST_F(RemovalAttempt, FailsWithoutChangeOnAnAbsentFileOrAFolder)
{
    MakeFolder("Tool");
    MakeFolder("Empty");
    const std::string targets[] = {
        PathOf("Tool" + Sep + "absent.exe"),
        PathOf("Empty"),
        PathOf("Empty") + Sep,
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        StoreTarget(target.c_str());
        EXPECT_FALSE(TryRemoveTarget());
        EXPECT_EQ(target, TargetPath);
        EXPECT_TRUE(Exists("Tool"));
        EXPECT_TRUE(Exists("Empty"));
    }
}

// A folder is never a target, and keeps its read-only flag, which Windows
// sets on customized folders.
TEST_F(RemovalAttempt, KeepsTheReadOnlyFlagOfAFolder)
{
    MakeFolder("Folder");
    const std::string target = PathOf("Folder");
    const DWORD readOnlyFolder = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY;
    SetFileAttributesA(target.c_str(), readOnlyFolder);
    if (GetFileAttributesA(target.c_str()) != readOnlyFolder)
        GTEST_SKIP() << "this file system keeps no read-only flag on folders";
    StoreTarget(target.c_str());

    EXPECT_FALSE(TryRemoveTarget());
    EXPECT_FALSE(TryRemoveTarget());
    EXPECT_EQ(readOnlyFolder, GetFileAttributesA(target.c_str()));
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(RemovalAttempt, TargetWithoutFolderPartRemovesNoFolder)
{
    const std::filesystem::path startFolder = std::filesystem::current_path();
    MakeFolder("Work");
    MakeFile("Work" + Sep + "tool.exe");
    std::filesystem::current_path(PathOf("Work"));
    StoreTarget("tool.exe");

    const bool removed = TryRemoveTarget();
    std::filesystem::current_path(startFolder);
    EXPECT_TRUE(removed);
    EXPECT_STREQ("", TargetPath);
    EXPECT_FALSE(Exists("Work" + Sep + "tool.exe"));
    EXPECT_TRUE(Exists("Work"));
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
    StoreTarget(PathOf("Plans" + Sep + name).c_str());

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_EQ(PathOf("Plans") + Sep, TargetPath);
    EXPECT_FALSE(Exists("Plans"));
}

} // namespace
