// CPack's own NSIS generator as remover.exe's caller: a small project whose
// uninstaller hands itself to remover.exe through remover.nsh, in CPack's
// recipe (CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS). Its version 2 runs version
// 1's uninstaller in place before it installs, then writes its own
// Uninstall.exe at the same path, which must stay.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const DWORD HANG_MS = 30000;

DWORD RunToEnd(const std::string& application, const std::string& commandLine)
{
    PROCESS_INFORMATION process = {};
    if (!StartProcess(application, commandLine, process))
        return GetLastError();
    return FinishProcess(process, HANG_MS);
}

using CPackClient = ScratchFolder;

TEST_F(CPackClient, SilentUpgradeKeepsTheNewUninstaller)
{
    const std::string installFolder = PathOf("RemoverClient");
    const std::string uninstaller = installFolder + "\\Uninstall.exe";
    for (const char* version : {"1", "2"}) {
        SCOPED_TRACE(std::string("version ") + version);
        const std::string setup = std::string("cpack-client-") + version + "-setup.exe";
        ASSERT_EQ(0u, RunToEnd(ProgramFolder() + setup, setup + " /S /D=" + installFolder));
        EXPECT_TRUE(fs::exists(installFolder + "\\app.exe"));
        EXPECT_TRUE(fs::exists(uninstaller));
    }
    // Several ticks of version 1's remover.exe.
    Sleep(1500);
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    EXPECT_TRUE(fs::exists(uninstaller));
    EXPECT_TRUE(fs::exists(installFolder + "\\app.exe"));

    // Version 2's uninstaller, in place, then leaves no install folder.
    ASSERT_EQ(0u, RunToEnd(uninstaller, "Uninstall.exe /S _?=" + installFolder));
    EXPECT_LT(0, WaitUntilGone(installFolder, HANG_MS));
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
}

} // namespace
