// The removal attempt against Windows' access checks, which only the native
// layer can fake: Wine, running as root, enforces no access list.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform.h"
#include "removal_attempt.h"
#include "scratch_folder.h"
#include "target_path.h"

namespace {

namespace fs = std::filesystem;

using DeniedTarget = ScratchFolder;

// Windows checks the access asked for when the file is opened. A user may
// be allowed to delete a file but not to write its attributes: only a
// read-only file needs that right. A file whose deletion is denied for good
// is refused while its identity can still be read: that is no pending
// deletion (Windows refuses every open of those), and it will not pass, so
// the wait ends at once and nothing is touched.
TEST_F(DeniedTarget, EndsAtOnceOnADenialThatWillNotPass)
{
    const struct {
        const char* what;
        DWORD denied;
        bool readOnly;
        bool targetGoes;
    } cases[] = {
        {"deletion denied", DELETE, false, false},
        {"attribute writes denied", FILE_WRITE_ATTRIBUTES, false, true},
        {"attribute writes denied, read-only", FILE_WRITE_ATTRIBUTES, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("Tool");
        MakeFile("Tool/tool.exe");
        const std::string target = PathOf("Tool/tool.exe");
        if (c.readOnly)
            fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        StoreTarget(target.c_str());
        ASSERT_TRUE(IdentifyTarget());
        const std::string denial = [&] {
            char mask[16];
            std::snprintf(mask, sizeof mask, "%x", c.denied);
            return std::string(mask);
        }() + ":" + target;
        setenv("REMOVER_FAKE_DENIED", denial.c_str(), 1);
        const bool ended = TryRemoveTarget();
        unsetenv("REMOVER_FAKE_DENIED");

        EXPECT_TRUE(ended);
        EXPECT_EQ(!c.targetGoes, fs::exists(target));
        EXPECT_EQ(!c.targetGoes, Exists("Tool"));
        if (c.readOnly && fs::exists(target))
            EXPECT_EQ(fs::perms::none, fs::status(target).permissions() & fs::perms::owner_write);
        if (fs::exists(target))
            fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
        fs::remove_all(PathOf("Tool"));
    }
}

// A read-only folder (Windows sets the flag on customized folders) is never
// stripped of it: the handle that deletes the folder has no right to write
// attributes, so the folder stays, flag and all, once its file is gone, and
// the wait ends at once, the refusal being for good. Linux lets only root
// delete a file in a folder nobody may write to.
TEST_F(DeniedTarget, KeepsAReadOnlyFolderOnceItsFileIsGone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may delete a file in a read-only folder on Linux";
    MakeFolder("Tool");
    MakeFile("Tool/tool.exe");
    const std::string folder = PathOf("Tool");
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::perms readOnly = fs::status(folder).permissions();
    StoreTarget(PathOf("Tool/tool.exe").c_str());
    ASSERT_TRUE(IdentifyTarget());

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Tool/tool.exe"));
    EXPECT_TRUE(Exists("Tool"));
    EXPECT_EQ(readOnly, fs::status(folder).permissions());
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
}

} // namespace
