#include <gtest/gtest.h>

#include "platform.h"
#include "removal_attempt.h"
#include "scratch_folder.h"
#include "target_path.h"

namespace {

using HeldTarget = ScratchFolder;

// A caller that still runs from the file holds it without delete sharing.
TEST_F(HeldTarget, FailsWhileHeldAndSucceedsOnceReleased)
{
    MakeFolder("Tool");
    const std::string target = PathOf("Tool\\tool.exe");
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    StoreTarget(target.c_str());

    EXPECT_FALSE(TryRemoveTarget());
    EXPECT_FALSE(TryRemoveTarget());
    EXPECT_STREQ(target.c_str(), TargetPath);
    EXPECT_TRUE(Exists("Tool\\tool.exe"));

    CloseHandle(held);
    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Tool"));
}

} // namespace
