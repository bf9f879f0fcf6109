// A real NSIS installer and uninstaller as remover.exe's caller: the
// uninstaller runs in place, starts remover.exe on itself from inside the
// install folder and exits; soon after, the whole install folder is gone.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

#include "harness.h"
#include "scratch_folder.h"

namespace {

const DWORD HANG_MS = 30000;

DWORD RunToEnd(const std::string& application, const std::string& commandLine)
{
    PROCESS_INFORMATION process = {};
    if (!StartProcess(application, commandLine, process))
        return GetLastError();
    return FinishProcess(process, HANG_MS);
}

std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().string());
    return names;
}

using NsisUninstaller = ScratchFolder;

TEST_F(NsisUninstaller, LeavesNoTraceOfTheInstallFolder)
{
    const std::string setup = ProgramFolder() + "example-app-setup.exe";
    ASSERT_TRUE(std::filesystem::exists(setup)) << setup;
    MakeFile("neighbour.txt");
    MakeFolder("Other App");
    MakeFile("Other App\\data.txt");

    const std::string installFolder = PathOf("Example App");
    ASSERT_EQ(0u, RunToEnd(setup, "example-app-setup.exe /S /D=" + installFolder));
    const char* const installed[] = {"app.exe", "remover.exe", "uninstall.exe"};
    for (const char* name : installed)
        ASSERT_TRUE(Exists("Example App\\" + std::string(name))) << name;

    std::set<std::string> outside = Listing(PathOf(""));
    for (auto it = outside.begin(); it != outside.end();)
        it = it->rfind(installFolder, 0) == 0 ? outside.erase(it) : std::next(it);

    // In place: the uninstaller's own exe is the file still in use.
    const std::string uninstaller = installFolder + "\\uninstall.exe";
    ASSERT_EQ(0u, RunToEnd(uninstaller, "uninstall.exe /S _?=" + installFolder));
    const double uninstallerEnded = NowMs();
    const double folderGone = WaitUntilGone(installFolder, HANG_MS);
    RecordProperty("uninstaller_end_to_folder_gone_ms", static_cast<int>(folderGone - uninstallerEnded));

    EXPECT_FALSE(Exists("Example App"));
    EXPECT_EQ(outside, Listing(PathOf("")));
    // remover.exe has ended too: its window is gone.
    while (FindWindowA("..:: Uninstall", nullptr) != nullptr && NowMs() - uninstallerEnded < HANG_MS)
        Sleep(10);
    EXPECT_EQ(nullptr, FindWindowA("..:: Uninstall", nullptr));
}

} // namespace
