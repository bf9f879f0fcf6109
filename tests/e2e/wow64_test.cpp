// Under 64-bit Windows this 32-bit program sees the 32-bit twins in place of
// System32 (but for a few exempt folders): a 64-bit caller means another
// file by a System32 path than remover.exe would find there. It takes only
// paths that mean one file to every caller: Sysnative for the 64-bit file,
// SysWOW64 for its twin.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "remover_fixture.h"

namespace {

class UnderWow64 : public Remover {
protected:
    void SetUp() override
    {
        Remover::SetUp();
        char folder[MAX_PATH];
        if (GetSystemWow64DirectoryA(folder, MAX_PATH) == 0)
            GTEST_SKIP() << "32-bit Windows: nothing is redirected";
        GetWindowsDirectoryA(folder, MAX_PATH);
        windows_ = std::string(folder) + "\\";
        name_ = "remover-e2e-" + std::to_string(GetCurrentProcessId()) + ".dll";
    }

    // The 64-bit file and the 32-bit twin, each by its one unambiguous name.
    std::string Native(const std::string& subfolder = "") const
    {
        return windows_ + "Sysnative\\" + subfolder + name_;
    }
    std::string Twin(const std::string& subfolder = "") const { return windows_ + "SysWOW64\\" + subfolder + name_; }

    static void Write(const std::string& path)
    {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << path << ": error " << GetLastError();
        CloseHandle(file);
    }

    std::string windows_;
    std::string name_;
};

TEST_F(UnderWow64, DeletesOnlyThroughAPathThatMeansOneFileToEveryCaller)
{
    const struct {
        const char* form;
        bool nativeGoes;
        bool twinGoes;
    } cases[] = {
        // A 64-bit caller means the 64-bit file, a 32-bit one the twin: neither goes.
        {"System32\\", false, false},
        {"Sysnative\\", true, false},
        {"SysWOW64\\", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        Write(Native());
        Write(Twin());

        EXPECT_EQ(0u, WaitForExit(StartOn(windows_ + c.form + name_)));
        EXPECT_EQ(!c.nativeGoes, GetFileAttributesA(Native().c_str()) != INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(!c.twinGoes, GetFileAttributesA(Twin().c_str()) != INVALID_FILE_ATTRIBUTES);
        DeleteFileA(Native().c_str());
        DeleteFileA(Twin().c_str());
    }
}

// drivers\etc is not redirected: its System32 path means one file to all.
TEST_F(UnderWow64, DeletesInAFolderThatIsNotRedirected)
{
    const std::string etc = "drivers\\etc\\";
    Write(Native(etc));
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Twin(etc).c_str())) << "drivers\\etc is redirected here";

    EXPECT_EQ(0u, WaitForExit(StartOn(windows_ + "System32\\" + etc + name_)));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Native(etc).c_str()));
    DeleteFileA(Native(etc).c_str());
}

} // namespace
