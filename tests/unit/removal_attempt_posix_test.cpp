// The removal attempt against Windows' access checks, which only the native
// layer can fake: Wine, running as root, enforces no access list.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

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

// Setting an environment variable of the native layer's for the length of a scope.
class Faked {
public:
    Faked(const char* variable, const std::string& value) : variable_(variable)
    {
        setenv(variable, value.c_str(), 1);
    }
    ~Faked() { unsetenv(variable_); }

private:
    const char* variable_;
};

// Only a denial that will not pass ends the wait at the open for deletion:
// access denied, or a read-only medium. Any other error there may pass (a
// network share that is not reachable for a moment, an unexpected network
// error, a cloud file being fetched, a transaction in the way), and the
// file goes once it has.
TEST_F(DeniedTarget, EndsOnlyOnAnErrorThatWillNotPass)
{
    const struct {
        DWORD error;
        bool lasting;
    } cases[] = {
        {5, true},     // ERROR_ACCESS_DENIED
        {19, true},    // ERROR_WRITE_PROTECT
        {53, false},   // ERROR_BAD_NETPATH
        {64, false},   // ERROR_NETNAME_DELETED
        {362, false},  // ERROR_CLOUD_FILE_PROVIDER_NOT_RUNNING
        {6800, false}, // ERROR_TRANSACTIONAL_CONFLICT
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.error));
        MakeFolder("Tool");
        MakeFile("Tool/tool.exe");
        const std::string target = PathOf("Tool/tool.exe");
        StoreTarget(target.c_str());
        ASSERT_TRUE(IdentifyTarget());
        bool ended;
        {
            Faked error("REMOVER_FAKE_DENIED", "10000/" + std::to_string(c.error) + ":" + target);
            ended = TryRemoveTarget();
            EXPECT_EQ(c.lasting, ended);
            if (!ended)
                EXPECT_FALSE(TryRemoveTarget());
            EXPECT_TRUE(fs::exists(target));
        }
        if (!ended) {
            EXPECT_TRUE(TryRemoveTarget());
            EXPECT_FALSE(Exists("Tool"));
        }
        fs::remove_all(PathOf("Tool"));
    }
}

// A character device is no file to remove, as a device is none on Windows:
// nothing is identified.
TEST_F(DeniedTarget, TakesNoDeviceForTheTarget)
{
    StoreTarget("/dev/null");
    EXPECT_FALSE(IdentifyTarget());
}

// A volume that says it is read-only (a write-protected FAT volume takes a
// deletion and skips it when the handle closes, silently): the wait ends
// at once, with the file and its folder left.
TEST_F(DeniedTarget, EndsAtOnceOnAReadOnlyVolume)
{
    MakeFolder("Tool");
    MakeFile("Tool/tool.exe");
    const std::string target = PathOf("Tool/tool.exe");
    StoreTarget(target.c_str());
    ASSERT_TRUE(IdentifyTarget());
    Faked readOnly("REMOVER_FAKE_READ_ONLY_VOLUME", "1");

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_TRUE(fs::exists(target));
}

// A read-only file whose attributes the user may not write: Windows 10
// 1809 and later delete it with DELETE alone (FileDispositionInfoEx,
// ignoring the flag); a system or file system that cannot take that class
// refuses it, each in its own way, and the wait ends with the file and its
// flag as they were.
TEST_F(DeniedTarget, DeletesAReadOnlyFileWithDeleteAloneWhereTheSystemCan)
{
    const struct {
        const char* what;
        const char* refusal; // null: the class is taken
    } cases[] = {
        {"Windows 10 1809 and later", nullptr},
        {"older Windows, Wine", "87"},
        {"Windows 10 1607", "1"},
        {"a file system without it", "50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool takesDispositionEx = c.refusal == nullptr;
        MakeFolder("Tool");
        MakeFile("Tool/tool.exe");
        const std::string target = PathOf("Tool/tool.exe");
        fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        StoreTarget(target.c_str());
        ASSERT_TRUE(IdentifyTarget());
        {
            Faked denied("REMOVER_FAKE_DENIED", "100:" + target);
            std::unique_ptr<Faked> system;
            if (takesDispositionEx)
                system = std::make_unique<Faked>("REMOVER_FAKE_DISPOSITION_EX", "1");
            else
                system = std::make_unique<Faked>("REMOVER_FAKE_DISPOSITION_EX_REFUSAL", c.refusal);
            EXPECT_TRUE(TryRemoveTarget());
        }
        EXPECT_EQ(!takesDispositionEx, fs::exists(target));
        EXPECT_EQ(!takesDispositionEx, Exists("Tool"));
        if (fs::exists(target)) {
            EXPECT_EQ(fs::perms::none, fs::status(target).permissions() & fs::perms::owner_write);
            fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
        }
        fs::remove_all(PathOf("Tool"));
    }
}

// The identity is the 128-bit FileIdInfo where the system answers it:
// on ReFS two objects may share the low 64 bits, the file index, and
// differ only in the high half. Where the system does not answer it
// (before Windows 8), the volume and the index stand in for it; and where
// it answers at one read and not at the next, as over a redirector, the
// two reads are held to what both have, the volume and the index.
TEST_F(DeniedTarget, TellsObjectsApartByTheirWholeFileId)
{
    const struct {
        const char* what;
        bool idAtStart;
        bool idLater;
        bool highHalfDiffers; // the high half at the later read, none at start
        bool volumeDiffers;   // the volume serial at the later read
        bool targetGoes;
    } cases[] = {
        {"the same id", true, true, false, false, true},
        {"the same index, another high half", true, true, true, false, false},
        {"no id answered: the index", false, false, false, false, true},
        {"no id answered: the index on another volume", false, false, false, true, false},
        {"the id at start, not later: the index", true, false, true, false, true},
        {"the id later, not at start: the index", false, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("Tool");
        MakeFile("Tool/tool.exe");
        const std::string target = PathOf("Tool/tool.exe");
        StoreTarget(target.c_str());
        {
            std::unique_ptr<Faked> noId;
            if (!c.idAtStart)
                noId = std::make_unique<Faked>("REMOVER_FAKE_NO_FILE_ID", "1");
            ASSERT_TRUE(IdentifyTarget());
        }
        std::unique_ptr<Faked> noId;
        if (!c.idLater)
            noId = std::make_unique<Faked>("REMOVER_FAKE_NO_FILE_ID", "1");
        Faked high("REMOVER_FAKE_ID_HIGH", (c.highHalfDiffers ? "1:" : "0:") + target);
        Faked volume("REMOVER_FAKE_VOLUME", (c.volumeDiffers ? "1:" : "0:") + target);
        EXPECT_TRUE(TryRemoveTarget());
        EXPECT_EQ(!c.targetGoes, fs::exists(target));
        fs::remove_all(PathOf("Tool"));
    }
}

// An identity that cannot be read for a moment through the handle opened
// for deletion, as over a redirector, is no answer: the wait goes on, and
// the file goes once it can be read again.
TEST_F(DeniedTarget, WaitsOutAnIdentityThatCannotBeReadForAMoment)
{
    MakeFolder("Tool");
    MakeFile("Tool/tool.exe");
    const std::string target = PathOf("Tool/tool.exe");
    StoreTarget(target.c_str());
    ASSERT_TRUE(IdentifyTarget());
    {
        Faked hiccup("REMOVER_FAKE_INFO_HICCUP", "1");
        EXPECT_FALSE(TryRemoveTarget());
        EXPECT_TRUE(fs::exists(target));
    }
    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Tool"));
}

// A folder that is a link (a junction, or a directory symbolic link, as an
// install folder moved to another drive and linked back) stays: deleting
// it would take the link whatever its target still holds. The file is
// deleted through it.
TEST_F(DeniedTarget, KeepsAFolderThatIsALink)
{
    MakeFolder("Moved");
    MakeFile("Moved/tool.exe");
    std::error_code error;
    fs::create_directory_symlink(PathOf("Moved"), PathOf("Tool"), error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    StoreTarget(PathOf("Tool/tool.exe").c_str());
    ASSERT_TRUE(IdentifyTarget());

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Moved/tool.exe"));
    EXPECT_TRUE(fs::is_symlink(PathOf("Tool")));
    EXPECT_TRUE(Exists("Moved"));
}

// Its own image is found by its wide name, of any length and in any
// script: here a path over 260 characters, in a folder that no ANSI code
// page but UTF-8 holds.
TEST_F(DeniedTarget, FindsTheTargetByAWideNameOfAnyLength)
{
    // UTF-8, as the native layer speaks it.
    const auto narrow = [](const std::wstring& wide) {
        char bytes[4096];
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
        return std::string(bytes, length > 0 ? length - 1 : 0);
    };
    const std::wstring root = fs::path(PathOf("")).wstring();
    const std::wstring folder = root + L"/\u0141ukasz \u4E88\u5B9A/" + std::wstring(240, L'n');
    fs::create_directories(narrow(folder));
    const std::wstring image = folder + L"/image.exe";
    const std::wstring other = folder + L"/other.exe";
    std::ofstream(narrow(image)) << "image";
    std::ofstream(narrow(other)) << "image";
    ASSERT_GT(image.size(), 260u);
    // TargetPath takes 255 bytes: the target is a short name of the same file.
    fs::create_hard_link(narrow(image), PathOf("x"));
    StoreTarget(PathOf("x").c_str());
    ASSERT_TRUE(IdentifyTarget());

    EXPECT_TRUE(NamesTheTargetWide(image.c_str()));
    EXPECT_FALSE(NamesTheTargetWide(other.c_str()));
    EXPECT_FALSE(NamesTheTargetWide((folder + L"/absent.exe").c_str()));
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
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // A read-only file is opened with the right to write attributes: that
    // right is the file's, never the folder's.
    for (const bool readOnlyFile : {false, true}) {
        SCOPED_TRACE(readOnlyFile ? "a read-only file" : "a file");
        MakeFolder("Tool");
        MakeFile("Tool/tool.exe");
        const std::string folder = PathOf("Tool");
        if (readOnlyFile)
            fs::permissions(PathOf("Tool/tool.exe"), writable, fs::perm_options::remove);
        fs::permissions(folder, writable, fs::perm_options::remove);
        const fs::perms readOnly = fs::status(folder).permissions();
        StoreTarget(PathOf("Tool/tool.exe").c_str());
        ASSERT_TRUE(IdentifyTarget());

        EXPECT_TRUE(TryRemoveTarget());
        EXPECT_FALSE(Exists("Tool/tool.exe"));
        EXPECT_TRUE(Exists("Tool"));
        EXPECT_EQ(readOnly, fs::status(folder).permissions());
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
        fs::remove_all(folder);
    }
}

} // namespace
