#include <gtest/gtest.h>

#include "platform.h"
#include "removal_attempt.h"
#include "scratch_folder.h"
#include "target_path.h"

namespace {

using HeldTarget = ScratchFolder;

HANDLE Hold(const std::string& path, DWORD sharing)
{
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A caller that still runs from the file holds it without delete sharing;
// a scanner or an indexer holds it with delete sharing, and then deletion
// only marks the file: the name stays until the holder closes it.
TEST_F(HeldTarget, FailsWhileHeldAndSucceedsOnceReleased)
{
    const struct {
        const char* what;
        DWORD sharing;
    } cases[] = {
        {"held as a running exe", FILE_SHARE_READ},
        {"held with delete sharing", FILE_SHARE_READ | FILE_SHARE_DELETE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("Tool");
        const std::string target = PathOf("Tool\\tool.exe");
        HANDLE held = Hold(target, c.sharing);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        StoreTarget(target.c_str());

        EXPECT_FALSE(TryRemoveTarget());
        EXPECT_FALSE(TryRemoveTarget());
        EXPECT_STREQ(target.c_str(), TargetPath);
        EXPECT_TRUE(Exists("Tool"));

        CloseHandle(held);
        EXPECT_TRUE(TryRemoveTarget());
        EXPECT_FALSE(Exists("Tool"));
    }
}

using ReadOnlyTarget = ScratchFolder;

// DeleteFileA refuses a read-only file: the attempt clears that flag alone,
// and the next one deletes the file.
TEST_F(ReadOnlyTarget, LosesTheFlagAndThenGoes)
{
    MakeFolder("Tool");
    MakeFile("Tool\\tool.exe");
    const std::string target = PathOf("Tool\\tool.exe");
    const DWORD others = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY | others));
    StoreTarget(target.c_str());

    EXPECT_FALSE(TryRemoveTarget());
    EXPECT_EQ(others, GetFileAttributesA(target.c_str()));
    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Tool"));
}

} // namespace
