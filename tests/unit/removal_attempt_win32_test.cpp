#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "held_file.h"
#include "platform.h"
#include "removal_attempt.h"
#include "scratch_folder.h"
#include "target_path.h"

namespace {

using HeldTarget = ScratchFolder;

// A caller that still runs from the file holds it without delete sharing;
// a scanner or an indexer holds it with delete sharing, and then deletion
// only marks the file: the name stays until the holder closes it. The
// target is identified whatever the holder shares.
TEST_F(HeldTarget, FailsWhileHeldAndSucceedsOnceReleased)
{
    const struct {
        const char* what;
        DWORD sharing;
    } cases[] = {
        {"held exclusively", 0},
        {"held as a running exe", FILE_SHARE_READ},
        {"held with delete sharing", FILE_SHARE_READ | FILE_SHARE_DELETE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("Tool");
        const std::string target = PathOf("Tool\\tool.exe");
        HANDLE held = HoldNewFile(target, c.sharing);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        StoreTarget(target.c_str());
        ASSERT_TRUE(IdentifyTarget());

        EXPECT_FALSE(TryRemoveTarget());
        EXPECT_FALSE(TryRemoveTarget());
        EXPECT_STREQ(target.c_str(), TargetPath);
        EXPECT_TRUE(Exists("Tool\\tool.exe"));

        CloseHandle(held);
        EXPECT_TRUE(TryRemoveTarget());
        EXPECT_FALSE(Exists("Tool"));
    }
}

// The deletion was accepted, but the holder kept the name; once it let
// go, another file took the name at once. That file is not the target.
TEST_F(HeldTarget, KeepsAFileMadeAnewAfterAPendingDeletion)
{
    MakeFolder("Tool");
    const std::string target = PathOf("Tool\\tool.exe");
    HANDLE held = HoldNewFile(target, FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    StoreTarget(target.c_str());
    ASSERT_TRUE(IdentifyTarget());

    EXPECT_FALSE(TryRemoveTarget());
    EXPECT_TRUE(Exists("Tool\\tool.exe"));
    // The deletion was pending: the name goes with the holder's handle.
    CloseHandle(held);
    EXPECT_FALSE(Exists("Tool\\tool.exe"));
    HANDLE made = HoldNewFile(target, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, made);
    DWORD written = 0;
    WriteFile(made, "new", 3, &written, nullptr);
    CloseHandle(made);

    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_TRUE(Exists("Tool\\tool.exe"));
}

// Devices are no files, whatever their names look like.
TEST_F(HeldTarget, IdentifiesNoDevice)
{
    for (const char* device : {"nul", "NUL", "\\\\.\\nul", "con", "C:\\nul"}) {
        SCOPED_TRACE(device);
        StoreTarget(device);
        EXPECT_FALSE(IdentifyTarget());
    }
}

// The 128-bit identity is what the system answers for a file on disk
// (Windows 8 and later, and Wine): with the file index in its low half.
// Where ReadFileId fails, the 64-bit index alone stands in, which cannot
// tell ReFS's files apart.
TEST_F(HeldTarget, ReadsTheWhole128BitIdOfAFile)
{
    MakeFile("tool.exe");
    HANDLE file = CreateFileA(PathOf("tool.exe").c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    FILE_ID_INFO id = {};
    BY_HANDLE_FILE_INFORMATION information = {};
    EXPECT_TRUE(ReadFileId(file, &id));
    ASSERT_TRUE(GetFileInformationByHandle(file, &information));
    CloseHandle(file);
    const DWORD index[2] = {information.nFileIndexLow, information.nFileIndexHigh};
    EXPECT_EQ(0, std::memcmp(id.FileId.Identifier, index, sizeof index));
}

using ReadOnlyTarget = ScratchFolder;

// A running exe refuses deletion whatever its flags: the read-only flag,
// cleared for a second try, comes back, and the file goes once the
// program has ended. The program here is a copy of this test, started
// suspended, which maps its image as a running one.
TEST_F(ReadOnlyTarget, KeepsItsFlagWhileStillRefused)
{
    MakeFolder("Tool");
    const std::string target = PathOf("Tool\\tool.exe");
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    ASSERT_TRUE(CopyFileA(self, target.c_str(), TRUE));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    char commandLine[] = "tool.exe";
    ASSERT_TRUE(CreateProcessA(target.c_str(), commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, nullptr, &startup, &process));
    const DWORD readOnly = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), readOnly));
    StoreTarget(target.c_str());
    ASSERT_TRUE(IdentifyTarget());

    EXPECT_FALSE(TryRemoveTarget());
    EXPECT_EQ(readOnly, GetFileAttributesA(target.c_str()));

    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(TryRemoveTarget());
    EXPECT_FALSE(Exists("Tool"));
}

// Deletion refuses a read-only file: the attempt clears that flag alone
// and deletes the file in the same attempt.
TEST_F(ReadOnlyTarget, LosesTheFlagAndGoes)
{
    const std::string target = PathOf("Tool\\tool.exe");
    // Read-only alone leaves no attribute: the file becomes a normal one.
    for (DWORD attributes : {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}) {
        SCOPED_TRACE(attributes);
        MakeFolder("Tool");
        MakeFile("Tool\\tool.exe");
        ASSERT_TRUE(SetFileAttributesA(target.c_str(), attributes));
        StoreTarget(target.c_str());
        ASSERT_TRUE(IdentifyTarget());

        EXPECT_TRUE(TryRemoveTarget());
        EXPECT_FALSE(Exists("Tool"));
    }
}

} // namespace
