// A real NSIS installer and uninstaller as remover.exe's caller, through
// remover.nsh and its plug-in, which runs the C recipe's hand-over. The
// installer does not install remover.exe: the uninstaller carries it,
// extracts it into its own temporary folder, from where the plug-in copies
// it into a private folder, and hands its own exe to it, in both of NSIS's
// uninstall modes. Soon after, the install folder is gone, and in the usual
// mode so is NSIS's temporary copy of the uninstaller. What stays is
// remover.exe's own copy in its private folder, and nothing is left to the
// next reboot. Upgrades, the example's own and those of CPack's NSIS
// generator, keep the new uninstaller. The hand-over's own rules are the
// recipe's, tested in tests/recipe.

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "caller_cases.h"
#include "harness.h"
#include "scratch_folder.h"
#include "stand_in_remover.h"

namespace {

namespace fs = std::filesystem;

// The harness's, and the same for 8-bit strings.
using ::RunToEnd;

DWORD RunToEnd(const std::string& application, const std::string& commandLine)
{
    return RunToEnd(Widen(application), Widen(commandLine));
}

// Runs setupName, an installer beside this program, silently into folder.
DWORD Install(const std::string& setupName, const std::string& folder)
{
    return RunToEnd(ProgramFolder() + setupName, setupName + " /S /D=" + folder);
}

// Runs folder's uninstaller in place, as an upgrade or the user would.
DWORD UninstallInPlace(const std::string& folder, const std::string& name = "uninstall.exe")
{
    return RunToEnd(folder + "\\" + name, name + " /S _?=" + folder);
}

// hand-over.exe (or the program given) hands target over, with option, in
// a job with these limits unless NO_JOB, itself in one with outerJobLimits
// unless NO_JOB; its exit status.
DWORD RunHandOver(const std::wstring& target, const std::wstring& option = L"", DWORD jobLimits = NO_JOB,
                  DWORD outerJobLimits = NO_JOB, const std::string& program = "hand-over.exe")
{
    return RunToEnd(Widen(ProgramFolder() + program), L"hand-over.exe /S /TARGET=" + target + option, jobLimits,
                    outerJobLimits);
}

// Every path below folder, relative to it.
std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

std::string Joined(const std::set<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += name + "; ";
    return joined;
}

// NSIS's temporary copy of the uninstaller, in the usual mode, and its folder.
bool HoldsUninstallerCopy(const std::string& temp)
{
    for (const auto& entry : fs::directory_iterator(temp)) {
        if (entry.path().filename().string().rfind("~nsu", 0) == 0)
            return true;
    }
    return false;
}

// A deployment tool's wait for NSIS's copy in the usual mode, as the guide
// gives it: each process of that name, within the bound. How many it found.
int WaitForEachProcessNamed(const wchar_t* name, DWORD boundMs)
{
    int found = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        HANDLE process = lstrcmpiW(entry.szExeFile, name) == 0
                             ? OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)
                             : nullptr;
        if (process != nullptr) {
            ++found;
            WaitForSingleObject(process, boundMs);
            CloseHandle(process);
        }
    }
    CloseHandle(snapshot);
    return found;
}

class NsisUninstaller : public ScratchFolder {
protected:
    // Installs setupName into "Example App", runs its uninstaller in place,
    // and expects the install folder to go and no remover.exe to be left.
    void InstallAndUninstallInPlace(const std::string& setupName)
    {
        const std::string installFolder = PathOf("Example App");
        ASSERT_EQ(0u, Install(setupName, installFolder));
        ASSERT_EQ(0u, UninstallInPlace(installFolder));
        EXPECT_LT(0, WaitUntilGone(installFolder, HANG_MS));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    }
};

TEST_F(NsisUninstaller, RemovesTheInstallFolderInBothModes)
{
    const std::string setup = ProgramFolder() + "example-app-setup.exe";
    ASSERT_TRUE(fs::exists(setup)) << setup;
    const struct {
        const char* mode;
        const char* arguments;
    } cases[] = {
        // The uninstaller's own exe is the file still in use.
        {"in place", " /S _?="},
        // NSIS runs a copy from the temporary folder, and leaves it behind.
        {"usual", " /S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MakeFile("neighbour.txt");
        MakeFolder("Other App");
        MakeFile("Other App\\data.txt");
        // Another program's operations at the next reboot, a deletion and
        // a rename, stay as they are, in their order.
        const std::wstring untouched = PendingRenames();
        if (IsElevated()) {
            MakeFile("another's.tmp");
            MakeFile("another's.new");
            EXPECT_TRUE(MoveFileExW(Widen(PathOf("another's.tmp")).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
            EXPECT_TRUE(MoveFileExW(Widen(PathOf("another's.new")).c_str(), Widen(PathOf("another's.dll")).c_str(),
                                    MOVEFILE_DELAY_UNTIL_REBOOT));
        }
        // A user's temporary folder often has a space in its path
        // (C:\\Users\\<first name> <last name>\\AppData\\Local\\Temp).
        MakeFolder("Temp Of A User");
        const std::string temp = PathOf("Temp Of A User");
        TemporaryFolderOfChildren children(temp);

        const std::string installFolder = PathOf("Example App");
        ASSERT_EQ(0u, Install("example-app-setup.exe", installFolder));
        EXPECT_EQ((std::set<std::string>{"app.exe", "uninstall.exe"}), Listing(installFolder));
        std::set<std::string> outside = Listing(PathOf(""));
        for (auto it = outside.begin(); it != outside.end();)
            it = it->rfind("Example App", 0) == 0 || it->rfind("Temp Of A User\\", 0) == 0 ? outside.erase(it)
                                                                                 : std::next(it);

        const std::set<fs::path> privateFolders = PrivateFolders();
        const std::wstring before = PendingRenames();
        const std::string uninstaller = installFolder + "\\uninstall.exe";
        const std::string arguments = c.arguments;
        ASSERT_EQ(0u, RunToEnd(uninstaller, "uninstall.exe" + arguments +
                                                (arguments.back() == '=' ? installFolder : "")));
        const double uninstallerEnded = NowMs();
        EXPECT_LT(0, WaitUntilGone(installFolder, HANG_MS));
        while (HoldsUninstallerCopy(temp) && NowMs() - uninstallerEnded < HANG_MS)
            Sleep(10);
        EXPECT_FALSE(HoldsUninstallerCopy(temp));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        EXPECT_FALSE(Exists("Example App"));

        // Nothing else changed. remover.exe's copy stays in a private
        // folder of its own, which is in the temporary folder only when
        // unelevated; nothing else stays there.
        std::set<std::string> after = Listing(PathOf(""));
        std::set<std::string> stays;
        for (auto it = after.begin(); it != after.end();) {
            if (it->rfind("Temp Of A User\\", 0) == 0) {
                stays.insert(it->substr(15));
                it = after.erase(it);
            } else {
                ++it;
            }
        }
        EXPECT_EQ(outside, after);
        // Nothing is left to the next reboot: in the usual mode NSIS asks
        // for its copy of the uninstaller and its folder, which remover.exe
        // deletes, and the hand-over withdraws both.
        const std::wstring pendingAfter = PendingRenames();
        RestorePendingRenames(untouched);
        EXPECT_TRUE(pendingAfter == before) << "pending operations changed: "
                                            << std::string(pendingAfter.begin(), pendingAfter.end());
        const std::vector<fs::path> made = NewPrivateFolders(privateFolders);
        ASSERT_EQ(1u, made.size());
        EXPECT_EQ((std::set<std::string>{"remover.exe"}), Listing(made[0].string()));
        if (IsElevated())
            EXPECT_TRUE(stays.empty()) << Joined(stays);
        else
            EXPECT_EQ((std::set<std::string>{made[0].filename().string(),
                                             made[0].filename().string() + "\\remover.exe"}),
                      stays);
        std::error_code ignored;
        fs::remove_all(temp, ignored);
        fs::remove_all(made[0], ignored);
    }
}

// A deployment tool that runs the usual mode: when the uninstaller
// returns, NSIS's copy (Un.exe) has not yet handed itself over, so a wait
// for remover.exe's window alone would find none. Waited for first, as the
// guide says, the copy is done, and once no window is left, everything
// is gone: the check needs no polling of its own.
TEST_F(NsisUninstaller, UsualModeIsDoneOnceItsCopyAndRemoverHaveEnded)
{
    MakeFolder("Temp");
    const std::string temp = PathOf("Temp");
    TemporaryFolderOfChildren children(temp);
    const std::string installFolder = PathOf("Example App");
    ASSERT_EQ(0u, Install("example-app-setup.exe", installFolder));

    ASSERT_EQ(0u, RunToEnd(installFolder + "\\uninstall.exe", "uninstall.exe /S"));
    const int copies = WaitForEachProcessNamed(L"Un.exe", HANG_MS);
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    EXPECT_FALSE(Exists("Example App"));
    EXPECT_FALSE(HoldsUninstallerCopy(temp));
    EXPECT_LE(1, copies) << "NSIS's copy had ended before the wait: the wait for it was not tried";
    std::error_code ignored;
    fs::remove_all(temp, ignored);
}

// An upgrade runs the installed uninstaller in place, then writes the new
// version's uninstaller at the same path, deleting the old one first or
// writing over it. The remover.exe that the old uninstaller started must
// leave the new one alone, and end.
TEST_F(NsisUninstaller, UpgradeKeepsTheNewUninstaller)
{
    const struct {
        const char* what;
        const char* upgrade;
    } cases[] = {
        {"deleting the old uninstaller first", "example-app-upgrade-setup.exe"},
        {"writing over the old uninstaller", "example-app-upgrade-in-place-setup.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("Temp");
        const std::string temp = PathOf("Temp");
        TemporaryFolderOfChildren children(temp);
        const std::string installFolder = PathOf("Example App");
        ASSERT_EQ(0u, Install("example-app-setup.exe", installFolder));
        ASSERT_EQ(0u, Install(c.upgrade, installFolder));

        // Several ticks of the old uninstaller's remover.exe.
        Sleep(1500);
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        EXPECT_EQ((std::set<std::string>{"app.exe", "uninstall.exe"}), Listing(installFolder));

        // The new uninstaller does its own job in turn.
        ASSERT_EQ(0u, UninstallInPlace(installFolder));
        EXPECT_LT(0, WaitUntilGone(installFolder, HANG_MS));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        std::error_code ignored;
        fs::remove_all(temp, ignored);
    }
}

// An upgrade of the same build writes the same uninstaller again (NSIS's
// File, as authors who sign it beforehand ship it) right after the old one
// ran in place: the same bytes, its time set back, the same file id. The
// old uninstaller's remover.exe leaves it, every time.
TEST_F(NsisUninstaller, UpgradeWritingTheSameUninstallerKeepsIt)
{
    const std::string installFolder = PathOf("Example App");
    const std::string uninstaller = installFolder + "\\uninstall.exe";
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(0u, Install("example-app-setup.exe", installFolder));
        std::ifstream old(uninstaller, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
        old.close();
        WIN32_FILE_ATTRIBUTE_DATA before = {};
        ASSERT_TRUE(GetFileAttributesExA(uninstaller.c_str(), GetFileExInfoStandard, &before));
        ASSERT_EQ(0u, UninstallInPlace(installFolder));

        HANDLE file = CreateFileA(uninstaller.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                                  nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime));
        CloseHandle(file);

        // Several ticks of the old uninstaller's remover.exe.
        Sleep(1500);
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        EXPECT_TRUE(fs::exists(uninstaller));
        std::error_code ignored;
        fs::remove_all(installFolder, ignored);
    }
}

// Several calls in one uninstaller: each path gets its own remover.exe
// (here app.exe and the uninstaller), and the same path twice is harmless.
// Each call extracts remover.exe anew into $PLUGINSDIR, whose copy none
// runs: remover.exe runs from a private folder's.
TEST_F(NsisUninstaller, HandsOverEachPathOfSeveralCalls)
{
    MakeFolder("Temp");
    TemporaryFolderOfChildren children(PathOf("Temp"));
    InstallAndUninstallInPlace("example-app-hand-over-each-setup.exe");
    // The uninstaller's registers, stack, error flag and output folder,
    // with the outcome written to the registry (REMOVER_OUTCOME_KEY).
    std::ifstream state(PathOf("Temp\\remover-nsh-state.txt"));
    std::string kept;
    std::getline(state, kept);
    EXPECT_EQ("kept", kept);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\remover tests");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\remover tests");
}

// A silent uninstall shows no outcome; with REMOVER_ERRORLEVEL and
// REMOVER_OUTCOME_KEY a deployment tool reads the last one in the exit code
// and the registry: here "nothing to hand over", after a hand-over of the
// uninstaller itself, which still goes.
TEST_F(NsisUninstaller, ReportsTheOutcomeForADeploymentTool)
{
    const std::string installFolder = PathOf("Example App");
    ASSERT_EQ(0u, Install("example-app-report-outcome-setup.exe", installFolder));
    EXPECT_EQ(1u, UninstallInPlace(installFolder));
    EXPECT_LT(0, WaitUntilGone(installFolder, HANG_MS));
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    wchar_t outcome[64] = L"";
    DWORD size = sizeof outcome;
    const wchar_t* key = L"Software\\remover tests\\Example App";
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, key, L"RemoverOutcome", RRF_RT_REG_SZ, nullptr, outcome,
                                          &size));
    EXPECT_STREQ(L"nothing to hand over", outcome);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\remover tests");
}

// An uninstaller of each of NSIS's other targets hands itself over the
// same way, through its own build of the plug-in: an ANSI one ("Unicode
// false") and, on 64-bit Windows, a 64-bit one (Target amd64-unicode).
TEST_F(NsisUninstaller, EachTargetsUninstallerHandsItselfOver)
{
    wchar_t folder[MAX_PATH];
    const bool is64Bit = GetSystemWow64DirectoryW(folder, MAX_PATH) != 0;
    const struct {
        const char* target;
        const char* setup;
        bool runsHere;
    } cases[] = {
        {"x86-ansi", "example-app-ansi-setup.exe", true},
        {"amd64-unicode", "example-app-amd64-setup.exe", is64Bit},
    };
    MakeFolder("Temp");
    TemporaryFolderOfChildren children(PathOf("Temp"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        if (!c.runsHere) {
            std::cout << "A " << c.target << " uninstaller does not run on this Windows: not checked.\n";
            continue;
        }
        InstallAndUninstallInPlace(c.setup);
    }
}

// An uninstaller run in place whose path is longer than remover.exe takes:
// its short form goes over where the volume has one that fits, and the
// install folder goes at once. Where it has none, nothing may go by name at
// the next reboot (NSIS holds its own exe, so it cannot be renamed first):
// the uninstaller stays, and nothing is asked of Windows.
TEST_F(NsisUninstaller, HandsOverAPathTooLongByItsShortFormOrLeavesIt)
{
    // Three 40-character folders of 予, 3 bytes each in UTF-8.
    const std::wstring part(40, L'\u4E88');
    // uninstall.exe in it is 258 bytes long, and has no form that fits.
    const PathWithoutShorterForm deep(258 - 14);
    ASSERT_FALSE(deep.file().empty());
    const struct {
        const char* what;
        std::wstring installFolder;
        bool handedOver;
    } cases[] = {
        {"with a short form", PathOf(part + L"\\" + part + L"\\" + part), true},
        {"without one", Widen(deep.file()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring uninstaller = c.installFolder + L"\\uninstall.exe";
        ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, uninstaller.c_str(), -1, nullptr, 0, nullptr, nullptr), 256);
        ASSERT_EQ(0u, RunToEnd(Widen(ProgramFolder() + "example-app-setup.exe"),
                               L"example-app-setup.exe /S /D=" + c.installFolder));
        ASSERT_TRUE(fs::exists(uninstaller));
        wchar_t shortForm[MAX_PATH];
        const DWORD shortLength = GetShortPathNameW(uninstaller.c_str(), shortForm, MAX_PATH);
        if (c.handedOver && (shortLength == 0 || shortLength > 255)) {
            std::cout << "This volume has no short names: not checked.\n";
            continue;
        }

        ASSERT_EQ(0u, RunToEnd(uninstaller, L"uninstall.exe /S _?=" + c.installFolder));
        if (c.handedOver)
            EXPECT_LT(0, WaitUntilGone(fs::path(c.installFolder).string(), HANG_MS));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        EXPECT_EQ(!c.handedOver, fs::exists(uninstaller));
        EXPECT_FALSE(IsPendingDeletion(uninstaller));
        DeleteFileW(uninstaller.c_str());
    }
}

// CPack's own NSIS generator as remover.exe's caller: a small project whose
// uninstaller hands itself to remover.exe through remover.cmake, once its
// uninstall is done (un.onUninstSuccess), after its own Delete of
// Uninstall.exe and a command of the project's own. Its version 2 runs version 1's uninstaller in place
// before it installs, then writes its own Uninstall.exe at the same path,
// which must stay. Each test starts with no registration of the client
// left in the registry and leaves none, whatever its outcome: an installer
// that finds a registration whose uninstaller is gone waits for ever.
class CPackClient : public ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        RemoveRegistrations();
    }
    void TearDown() override
    {
        RemoveRegistrations();
        ScratchFolder::TearDown();
    }

    // setup's uninstaller leaves no install folder, run in place and, once
    // installed again, in the usual mode, where NSIS's temporary copy of it
    // goes too: the project's own command deletes the settings that the
    // application wrote, and the hand-over the uninstaller.
    void ExpectUninstallsLeaveNothing(const std::string& setup, const std::string& installFolder)
    {
        const std::string uninstaller = installFolder + "\\Uninstall.exe";
        MakeFolder("Temp");
        const std::string temp = PathOf("Temp");
        TemporaryFolderOfChildren children(temp);
        for (const char* arguments : {" /S _?=", " /S"}) {
            SCOPED_TRACE(arguments);
            if (!fs::exists(uninstaller))
                ASSERT_EQ(0u, Install(setup, installFolder));
            std::ofstream(installFolder + "\\settings.ini") << "the user's settings";
            const std::string mode = arguments;
            ASSERT_EQ(0u, RunToEnd(uninstaller, "Uninstall.exe" + mode + (mode.back() == '=' ? installFolder : "")));
            const double ended = NowMs();
            EXPECT_LT(0, WaitUntilGone(installFolder, HANG_MS));
            while (HoldsUninstallerCopy(temp) && NowMs() - ended < HANG_MS)
                Sleep(10);
            EXPECT_FALSE(HoldsUninstallerCopy(temp));
            // remover.cmake's REMOVER_OUTCOME_KEY, in the context CPack's
            // uninstaller runs in, once NSIS's copy has done in the usual mode.
            wchar_t outcome[64] = L"";
            DWORD size = sizeof outcome;
            const wchar_t* key = L"Software\\remover tests\\RemoverClient";
            if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"RemoverOutcome", RRF_RT_REG_SZ, nullptr, outcome, &size) !=
                ERROR_SUCCESS) {
                size = sizeof outcome;
                RegGetValueW(HKEY_CURRENT_USER, key, L"RemoverOutcome", RRF_RT_REG_SZ, nullptr, outcome, &size);
            }
            EXPECT_STREQ(L"handed over", outcome);
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\remover tests");
            RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\remover tests");
            EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        }
    }

private:
    static void RemoveRegistrations()
    {
        const wchar_t* uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            RegDeleteTreeW(root, L"Software\\remover tests");
            HKEY key;
            if (RegOpenKeyExW(root, uninstall, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
                continue;
            std::vector<std::wstring> clients;
            wchar_t name[256];
            for (DWORD i = 0, size = 256; RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) ==
                                          ERROR_SUCCESS;
                 ++i, size = 256) {
                if (std::wstring(name).rfind(L"RemoverClient", 0) == 0)
                    clients.push_back(name);
            }
            for (const std::wstring& client : clients)
                RegDeleteTreeW(key, client.c_str());
            RegCloseKey(key);
        }
    }
};

TEST_F(CPackClient, SilentUpgradeKeepsTheNewUninstaller)
{
    const std::string installFolder = PathOf("RemoverClient");
    const std::string uninstaller = installFolder + "\\Uninstall.exe";
    for (const char* version : {"1", "2"}) {
        SCOPED_TRACE(std::string("version ") + version);
        const std::string setup = std::string("cpack-client-") + version + "-setup.exe";
        ASSERT_EQ(0u, Install(setup, installFolder));
        EXPECT_TRUE(fs::exists(installFolder + "\\app.exe"));
        EXPECT_TRUE(fs::exists(uninstaller));
    }
    // Several ticks of version 1's remover.exe.
    Sleep(1500);
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    EXPECT_TRUE(fs::exists(uninstaller));
    EXPECT_TRUE(fs::exists(installFolder + "\\app.exe"));

    // Version 2's uninstaller then leaves no install folder.
    ExpectUninstallsLeaveNothing("cpack-client-2-setup.exe", installFolder);
}

// CPack's NSIS64 generator hands over as its NSIS one does.
TEST_F(CPackClient, Nsis64GeneratorHandsOverToo)
{
    const std::string installFolder = PathOf("RemoverClient");
    ExpectUninstallsLeaveNothing("cpack-client-3-setup.exe", installFolder);
}

// The first page's NSIS snippet, built as printed, as an uninstaller:
// once it has run, in place or in the usual mode, its install folder is
// gone, and so is NSIS's copy of it.
TEST_F(NsisUninstaller, FirstPageSnippetLeavesNothingBehind)
{
    MakeFolder("Temp");
    const std::string temp = PathOf("Temp");
    TemporaryFolderOfChildren children(temp);
    const std::string installFolder = PathOf("First Page");
    for (const char* arguments : {" /S _?=", " /S"}) {
        SCOPED_TRACE(arguments);
        ASSERT_EQ(0u, Install("first-page-setup.exe", installFolder));
        const std::string mode = arguments;
        ASSERT_EQ(0u, RunToEnd(installFolder + "\\uninstall.exe",
                               "uninstall.exe" + mode + (mode.back() == '=' ? installFolder : "")));
        const double ended = NowMs();
        EXPECT_LT(0, WaitUntilGone(installFolder, HANG_MS)) << "the install folder stays";
        while (HoldsUninstallerCopy(temp) && NowMs() - ended < HANG_MS)
            Sleep(10);
        EXPECT_FALSE(HoldsUninstallerCopy(temp));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    }
}

// A user's temporary folder, and so an unelevated caller's private folder
// for remover.exe, often has a space in its path. remover.exe takes its own
// name as cut at the first space unless it is quoted: its path must come
// quoted, the target whole after it. (Wine quotes an unquoted program path
// that it had to search for; Windows does not, so the command line is read
// here as the program gets it.)
TEST_F(NsisUninstaller, QuotesRemoversOwnPathInATemporaryFolderWithASpace)
{
    MakeFolder("Temp Of A User");
    TemporaryFolderOfChildren children(PathOf("Temp Of A User"));
    const std::string record = PathOf("command-line.txt");
    SetEnvironmentVariableA("REMOVER_RECORD", record.c_str());
    MakeFolder("App");
    const std::string target = PathOf("App\\uninstall.exe");
    MakeFile("App\\uninstall.exe");

    const DWORD status = RunToEnd(ProgramFolder() + "hand-over-stand-in.exe",
                                  "hand-over-stand-in.exe /S /TARGET=" + target);
    SetEnvironmentVariableA("REMOVER_RECORD", nullptr);
    EXPECT_EQ(0u, status);
    CloseStandIn();
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    std::ifstream file(record, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    const std::wstring tail = L"\\remover.exe\" " + Widen(target);
    const std::wstring head = L"\"" + PrivateFoldersBase();
    EXPECT_EQ(0, line.compare(0, head.size(), head)) << std::string(line.begin(), line.end());
    EXPECT_EQ(0, line.compare(line.size() - std::min(line.size(), tail.size()), tail.size(), tail))
        << std::string(line.begin(), line.end());
}

// What an author reads of a hand-over: the uninstaller's details
// (details.nsi writes them down). A call that hands nothing over writes one
// line, in the uninstaller's own code page: "remover.nsh: ", the path, ": "
// and why, ending in its outcome. A later call that hands its file over
// writes none, and repeats no earlier line.
using NsisDetails = ScratchFolder;

TEST_F(NsisDetails, SaysWhatCameOfEachCallOnce)
{
    const struct {
        const char* what;
        const char* program;
        bool ansi;
        bool secondCut; // the second path made as long as NSIS's strings less one
    } cases[] = {
        {"Unicode", "details.exe", false, false},
        {"ANSI", "details-ansi.exe", true, false},
        {"Unicode, the second path cut", "details.exe", false, true},
        {"ANSI, the second path cut", "details-ansi.exe", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("App");
        MakeFile("App\\uninstall.exe");
        const std::wstring nothing = Widen(PathOf("")) + L"\\caf\u00E9\\none.exe";
        const std::string details = PathOf("details.txt");
        SetEnvironmentVariableA("DETAILS_APPEND", c.secondCut ? std::string(1100, 'x').c_str() : nullptr);
        EXPECT_EQ(0u, RunToEnd(Widen(ProgramFolder() + c.program),
                               L"details.exe /FIRST=" + nothing + L" /SECOND=" + Widen(PathOf("App\\uninstall.exe")) +
                                   L" /DETAILS=" + Widen(details)));
        SetEnvironmentVariableA("DETAILS_APPEND", nullptr);
        if (!c.secondCut)
            EXPECT_LT(0, WaitUntilGone(PathOf("App"), HANG_MS)) << "the second call's file stays";
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        std::ifstream file(details, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        file.close();
        const std::wstring text = c.ansi ? Widen(bytes)
                                         : std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                                                        bytes.size() / sizeof(wchar_t));
        std::vector<std::wstring> lines;
        for (size_t at = 0, end; (end = text.find(L"\r\n", at)) != std::wstring::npos; at = end + 2) {
            if (text.compare(at, 12, L"remover.nsh:") == 0)
                lines.push_back(text.substr(at, end - at));
        }
        ASSERT_EQ(c.secondCut ? 2u : 1u, lines.size()) << std::string(text.begin(), text.end());
        const std::wstring head = L"remover.nsh: " + nothing + L": ";
        EXPECT_EQ(0u, lines[0].rfind(head, 0)) << std::string(lines[0].begin(), lines[0].end());
        const std::wstring outcome = L"nothing to hand over";
        EXPECT_EQ(lines[0].size() - outcome.size(), lines[0].rfind(outcome));
        // A cut path is named by no path, neither its own nor the first's.
        if (c.secondCut)
            EXPECT_EQ(L"remover.nsh: a path as long as NSIS's strings less one may be cut: not handed over", lines[1]);
        DeleteFileA(details.c_str());
        std::error_code ignored;
        fs::remove_all(PathOf("App"), ignored);
    }
}

// remover.nsh's outcomes, as hand-over.exe gives them in its exit status
// (hand_over.nsi): where no hand-over was possible, the held file, held as
// a running exe is, cannot be renamed for a deletion at the next reboot:
// "not possible".
const Outcomes HEADER_OUTCOMES = {.handedOver = 0,      // "handed over"
                                  .handedOverInJob = 5, // "handed over, in a job"
                                  .refused = 4,         // "refused"
                                  .notHandedOver = 7,   // "not possible"
                                  .denied = 9,          // "denied"
                                  .nothingThere = 11,   // "nothing to hand over"
                                  .notAFile = 12};      // "not a file"

// Where remover.nsh did not hand the held file over: nothing is left to
// the next reboot under its name, nor under another, and it is as it was.
void ExpectLeftInPlace(const std::wstring& target)
{
    EXPECT_FALSE(IsPendingDeletion(target));
    for (const std::wstring& deletion : PendingDeletions())
        EXPECT_NE(0u, deletion.rfind(target, 0)) << std::string(deletion.begin(), deletion.end());
    EXPECT_TRUE(fs::exists(target));
}

// remover.nsh's hand-over of a held file, with the outcome read from the
// variable form in a silent run.
using NsisHandOver = CallerCases;

TEST_F(NsisHandOver, SaysHandedOverOnlyOnceRemoverHasItsWindow)
{
    ExpectOnlyAConfirmedHandOver(
        [](Remover remover, const std::wstring& target) {
            return RunHandOver(target, L"", NO_JOB, NO_JOB,
                               remover == Remover::StandIn ? "hand-over-stand-in.exe" : "hand-over-unstartable.exe");
        },
        HEADER_OUTCOMES, ExpectLeftInPlace);
}

TEST_F(NsisHandOver, HandsOverARelativePathAsTheUninstallerMeansIt)
{
    ExpectARelativePathToMeanTheCallersFile([](const std::wstring& target) { return RunHandOver(target); },
                                            HEADER_OUTCOMES);
}

// NSIS cuts every string at its string size less one (1023 characters in
// the usual builds), silently: a path that a script builds longer reaches
// the plug-in as its first 1023 characters, which may name another file.
// The plug-in takes a path of that length as cut: "not possible", nothing
// is started, and that file stays.
TEST_F(NsisHandOver, HandsOverNoPathThatNsisMayHaveCut)
{
    constexpr size_t NSIS_STRING_SIZE = 1024;
    std::string folder = PathOf("L");
    while (folder.size() < NSIS_STRING_SIZE - 120)
        folder += "\\" + std::string(100, 'x');
    const std::string cut = folder + "\\" + std::string(NSIS_STRING_SIZE - 2 - folder.size(), 'f');
    ASSERT_EQ(NSIS_STRING_SIZE - 1, cut.size());
    const std::wstring longForm = L"\\\\?\\" + Widen(folder);
    ASSERT_TRUE(fs::create_directories(longForm));
    HANDLE held = CreateFileW((L"\\\\?\\" + Widen(cut)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    // 600 characters on the command line, the rest from the environment.
    SetEnvironmentVariableA("HAND_OVER_APPEND", (cut.substr(600) + std::string(80, 'g')).c_str());
    const DWORD status = RunHandOver(Widen(cut.substr(0, 600)));
    SetEnvironmentVariableA("HAND_OVER_APPEND", nullptr);
    CloseHandle(held);
    EXPECT_EQ(HEADER_OUTCOMES.notHandedOver, status);
    Sleep(2 * REMOVE_TIMER_MS);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((L"\\\\?\\" + Widen(cut)).c_str()));
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    std::error_code ignored;
    fs::remove_all(L"\\\\?\\" + Widen(PathOf("L")), ignored);
}

// An ANSI uninstaller holds its strings in the ANSI code page: a name
// outside it (here on the command line, which Windows gives an ANSI
// program by best fit; from the registry alike) reaches it as its
// look-alike, which may name another file, the bystander. The plug-in
// hands over no path that may be one: "not possible", and both files stay.
// A name that the code page holds exactly is handed over, and goes.
using NsisAnsiHandOver = ScratchFolder;

TEST_F(NsisAnsiHandOver, HandsOverNoBestFitLookAlike)
{
    const struct {
        const char* what;
        UINT codePage;
        std::wstring meant;     // below the scratch folder
        std::wstring bystander; // what the look-alike names, or ""
        DWORD status;
    } cases[] = {
        {"a letter outside the code page", 1252, L"\u0141og.txt", L"Log.txt", HEADER_OUTCOMES.notHandedOver},
        {"a Greek letter", 1252, L"\u03A9mega.txt", L"Omega.txt", HEADER_OUTCOMES.notHandedOver},
        {"a fullwidth backslash", 1252, L"sub\uFF3Cx.txt", L"sub\\x.txt", HEADER_OUTCOMES.notHandedOver},
        {"a name in the code page", 1252, L"caf\u00E9.txt", L"", HEADER_OUTCOMES.handedOver},
        {"a name in the double-byte code page", 932, L"\u4E88\u5B9A\u8868.txt", L"", HEADER_OUTCOMES.handedOver},
        {"a letter that becomes the default character", 932, L"\u0141og.txt", L"", HEADER_OUTCOMES.notHandedOver},
    };
    int ran = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.codePage != GetACP())
            continue;
        ++ran;
        MakeFolder("App");
        MakeFolder("App\\sub");
        const std::wstring folder = Widen(PathOf("App")) + L"\\";
        HANDLE held = CreateFileW((folder + c.meant).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        if (!c.bystander.empty())
            std::ofstream(fs::path(folder + c.bystander)) << "a bystander";

        EXPECT_EQ(c.status, RunHandOver(folder + c.meant, L"", NO_JOB, NO_JOB, "hand-over-ansi.exe"));
        CloseHandle(held);
        const double started = NowMs();
        while (c.status == HEADER_OUTCOMES.handedOver && fs::exists(folder + c.meant) && NowMs() - started < HANG_MS)
            Sleep(10);
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        EXPECT_EQ(c.status != HEADER_OUTCOMES.handedOver, fs::exists(folder + c.meant)) << "the file meant";
        if (!c.bystander.empty())
            EXPECT_TRUE(fs::exists(folder + c.bystander)) << "the bystander";
        std::error_code ignored;
        fs::remove_all(PathOf("App"), ignored);
    }
    if (ran == 0)
        GTEST_SKIP() << "no case for code page " << GetACP();
}

// A script that keeps a file of its own in $PLUGINSDIR, under the name the
// header took once or the one it takes now, still hands its file to the
// remover.exe the header embeds, which deletes it.
TEST_F(NsisHandOver, StartsOnlyTheRemoverItEmbeds)
{
    MakeFolder("App");
    const std::string target = PathOf("App\\uninstall.exe");
    HANDLE held = HoldNewFile(target);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(HEADER_OUTCOMES.handedOver, RunHandOver(Widen(target), L" /OWNHELPER"));
    CloseHandle(held);
    EXPECT_LT(0, WaitUntilGone(target, HANG_MS)) << "the file stays";
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
}

TEST_F(NsisHandOver, HandsOverNoOtherFileThanTheFullFormNames)
{
    ExpectTheFullFormToNameNoOtherFile([](const std::wstring& target) { return RunHandOver(target); },
                                       HEADER_OUTCOMES);
}

TEST_F(NsisHandOver, StartsNothingWhereThePathNamesNoFile)
{
    ExpectNothingStartedWhereThePathNamesNoFile(
        [](const std::wstring& target) { return RunHandOver(target, L"", NO_JOB, NO_JOB, "hand-over-fake.exe"); },
        HEADER_OUTCOMES);
}

// The exit code that the guide's table of outcomes gives each outcome's
// words under REMOVER_ERRORLEVEL, read from the guide beside this program.
std::map<std::wstring, DWORD> GuideExitCodes()
{
    std::wifstream guide(ProgramFolder() + "integrating.md");
    std::map<std::wstring, DWORD> codes;
    bool inTable = false;
    for (std::wstring line; std::getline(guide, line);) {
        if (line.rfind(L"| outcome | `remover.nsh` |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (inTable && line.rfind(L"|", 0) != 0)
            break;
        if (!inTable || line.rfind(L"|---", 0) == 0)
            continue;
        std::vector<std::wstring> cells;
        for (size_t at = 0, end; (end = line.find(L" | ", at)) != std::wstring::npos; at = end + 3)
            cells.push_back(line.substr(at, end - at));
        std::vector<DWORD> rowCodes;
        for (size_t at = 0; cells.size() > 4 && at < cells[4].size(); ++at) {
            if (iswdigit(cells[4][at])) {
                const size_t end = cells[4].find_first_not_of(L"0123456789", at);
                rowCodes.push_back(std::stoul(cells[4].substr(at, end - at)));
                at = end == std::wstring::npos ? cells[4].size() : end;
            }
        }
        size_t next = 0;
        for (size_t at = 0; cells.size() > 1 && (at = cells[1].find(L'"', at)) != std::wstring::npos;) {
            const size_t end = cells[1].find(L'"', at + 1);
            if (end == std::wstring::npos || next >= rowCodes.size())
                break;
            codes[cells[1].substr(at + 1, end - at - 1)] = rowCodes[next++];
            at = end + 1;
        }
    }
    return codes;
}

// Under REMOVER_ERRORLEVEL the header's uninstaller exits with the code
// the guide's table gives each outcome, run, not read from its jumps.
TEST_F(NsisHandOver, ExitsWithTheGuidesCodeForEachOutcome)
{
    const std::map<std::wstring, DWORD> codes = GuideExitCodes();
    ASSERT_FALSE(codes.empty()) << "no table of outcomes in integrating.md";
    // Too long for remover.exe in every form, and renamed for the reboot,
    // unless held, as a running exe is.
    const PathWithoutShorterForm deep(258);
    ASSERT_FALSE(deep.file().empty());
    // The reboot's deletions asked for here go again.
    const std::wstring untouched = PendingRenames();
    const struct {
        const char* what;
        std::wstring words;
        std::string path;
        bool makeFile, held;
    } cases[] = {
        {"a file", L"handed over", PathOf("uninstall.exe"), true, false},
        {"no file", L"nothing to hand over", PathOf("Gone\\uninstall.exe"), false, false},
        {"a folder", L"not a file", PathOf(""), false, false},
        {"a file too long", L"left to the reboot", deep.file(), true, false},
        {"a held file too long", L"not possible", deep.file(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1u, codes.count(c.words));
        if (c.makeFile)
            std::ofstream(c.path) << "the uninstaller";
        HANDLE held = c.held ? CreateFileA(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                           nullptr)
                             : INVALID_HANDLE_VALUE;
        EXPECT_EQ(codes.at(c.words), RunHandOver(Widen(c.path), L"", NO_JOB, NO_JOB, "hand-over-errorlevel.exe"));
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    }
    RestorePendingRenames(untouched);
}

// The plug-in called with an empty stack says that no path was given.
TEST_F(NsisHandOver, SaysNoPathGivenOnAnEmptyStack)
{
    MakeFile("uninstall.exe");
    EXPECT_EQ(13u, RunHandOver(Widen(PathOf("uninstall.exe")), L" /EMPTYSTACK"));
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
}

TEST_F(NsisHandOver, TellsDenialsAsRemoverMeetsThem)
{
    ExpectDenialsAsRemoverMeetsThem(
        [](const std::wstring& target) { return RunHandOver(target, L"", NO_JOB, NO_JOB, "hand-over-fake.exe"); },
        HEADER_OUTCOMES);
}

// Each hand-over first removes the copies of remover.exe that earlier ones
// left: after 20, one is left. hand-over-fake.exe's plug-in reads the
// folders' owner and access list as Windows keeps them.
TEST_F(NsisHandOver, LeavesOnlyTheLastCopyOfRemover)
{
    ExpectOnlyTheLastCopyLeft(
        [](const std::wstring& target) { return RunHandOver(target, L"", NO_JOB, NO_JOB, "hand-over-fake.exe"); });
}

// The short form of a path whose folder's name the ANSI code page does
// not hold, as the guide recommends for an ANSI uninstaller, is handed
// over, and the file goes.
TEST_F(NsisAnsiHandOver, HandsOverTheShortFormOfAFolderOutsideTheCodePage)
{
    const std::wstring folder = Widen(PathOf("")) + L"\\\u0141\u00F3d\u017A Folder";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\uninstall.exe";
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    wchar_t shortForm[MAX_PATH];
    const DWORD length = GetShortPathNameW(file.c_str(), shortForm, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || std::wstring(shortForm).find(L'\u0141') != std::wstring::npos) {
        CloseHandle(held);
        GTEST_SKIP() << "this volume gives no short names";
    }
    EXPECT_EQ(HEADER_OUTCOMES.handedOver,
              RunHandOver(std::wstring(shortForm, length), L"", NO_JOB, NO_JOB, "hand-over-ansi.exe"));
    CloseHandle(held);
    EXPECT_LT(0, WaitUntilGone(file, HANG_MS)) << "the file stays";
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
}

// A share's \\?\UNC\ path is no look-alike: the ANSI plug-in hands it
// over, and the file goes. (tools/wine-session maps \\remover-server\share
// under Wine.)
TEST_F(NsisAnsiHandOver, HandsOverAShareFileByItsLongForm)
{
    const std::wstring file = L"\\\\?\\UNC\\remover-server\\share\\uninstall.exe";
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no share \\\\remover-server\\share here";
    EXPECT_EQ(HEADER_OUTCOMES.handedOver, RunHandOver(file, L"", NO_JOB, NO_JOB, "hand-over-ansi.exe"));
    CloseHandle(held);
    EXPECT_LT(0, WaitUntilGone(file, HANG_MS)) << "the file stays";
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    DeleteFileW(file.c_str());
}

// A path with a byte sequence that the ANSI code page holds no character
// for (a lead byte of code page 932 without its trail) is no path: "not
// possible", and nothing is started.
TEST_F(NsisAnsiHandOver, HandsOverNoPathThatTheCodePageCannotRead)
{
    if (GetACP() != 932)
        GTEST_SKIP() << "code page " << GetACP() << " is no double-byte one";
    MakeFolder("App");
    const std::string list = PathOf("path.txt");
    std::ofstream(list, std::ios::binary) << PathOf("App") << "\\\x81 x.txt";
    const std::set<fs::path> privateFolders = PrivateFolders();
    EXPECT_EQ(HEADER_OUTCOMES.notHandedOver,
              RunToEnd(Widen(ProgramFolder() + "hand-over-ansi.exe"), Widen("hand-over.exe /S /TARGETFILE=" + list)));
    EXPECT_TRUE(NewPrivateFolders(privateFolders).empty()) << "remover.exe was copied";
}

TEST_F(NsisHandOver, CountsOnlyItsOwnRemoversWindow)
{
    ExpectOnlyItsOwnRemoversWindowCounted(
        [](Remover, const std::wstring& target) {
            return RunHandOver(target, L"", NO_JOB, NO_JOB, "hand-over-stand-in.exe");
        },
        HEADER_OUTCOMES);
}

// 255 bytes are handed over, and longer paths by a short form that fits.
TEST_F(NsisHandOver, HandsOverPathsInAFormThatRemoverTakes)
{
    ExpectPathsHandedOverInAFormRemoverTakes([](const std::wstring& target) { return RunHandOver(target); },
                                             HEADER_OUTCOMES, ExpectLeftInPlace);
}

// From inside each kind of job that uninstallers are started in: the job
// closes once the caller has exited, and ends what it kills. remover.exe
// must then still be waiting, outside the job, and delete the file once it
// is released.
DWORD RunHandOverInJob(const std::string& target, DWORD limits, DWORD outerLimits)
{
    return RunHandOver(Widen(target), L"", limits, outerLimits);
}

TEST_F(NsisHandOver, LeavesRemoverOutsideAJobThatWouldKillIt)
{
    ExpectRemoverOutlivesEachJob(RunHandOverInJob, HEADER_OUTCOMES);
}

TEST_F(NsisHandOver, SaysHandedOverInAJobWhenStillInAnOuterJob)
{
    ExpectRemoverInAnOuterJobHandedOver(RunHandOverInJob, HEADER_OUTCOMES);
}

// A job that kills on close and lets nothing leave: remover.exe cannot
// outlive the uninstaller, and the header leaves no remover.exe.
TEST_F(NsisHandOver, SaysSoInAJobThatLetsNothingLeave)
{
    ExpectNoRemoverInAJobThatLetsNothingLeave(RunHandOverInJob, HEADER_OUTCOMES,
                                              [](const std::string& target) { ExpectLeftInPlace(Widen(target)); });
}

// The recipe's job rules through the plug-in: Wine reports no job's
// limits, so hand-over-fake.exe's plug-in fakes the jobs, as the recipe's
// driver does.
TEST_F(NsisHandOver, ReadsTheJobsLimitsOnlyAfterARefusedBreakaway)
{
    ExpectJobLimitsReadOnlyAfterARefusedBreakaway(
        [](const std::wstring& target) { return RunHandOver(target, L"", NO_JOB, NO_JOB, "hand-over-fake.exe"); },
        HEADER_OUTCOMES);
}

// A long System32 name that names no file: said so, never a crash.
TEST_F(NsisHandOver, SaysALongSystem32NameNamesNothing)
{
    // NSIS cuts its command line at its string size less one: past that,
    // the path it gets names nothing too.
    ExpectLongSystem32NamesTooLong([](const std::wstring& target) { return RunHandOver(target); },
                                   HEADER_OUTCOMES, HEADER_OUTCOMES.nothingThere);
}

// On 64-bit Windows a 32-bit uninstaller's System32 is the 64-bit one with
// its redirection off, and the 32-bit twins' folder with it on, but for the
// folders never redirected. The header hands remover.exe the one form that
// names that file for it, whatever the case of the path; on 32-bit Windows
// it hands the path over as it is.
TEST_F(NsisHandOver, HandsOverTheSystem32FileThatTheUninstallerMeans)
{
    ExpectTheSystem32FileMeantGoes(
        {
            {"redirection on", L"", false, "hand-over.exe", L""},
            {"redirection off", L"", true, "hand-over.exe", L" /UNREDIRECTED"},
            {"redirection on, never redirected", L"drivers\\etc\\", true, "hand-over.exe", L""},
            {"redirection off, in lower case", L"", true, "hand-over.exe", L" /UNREDIRECTED", true},
        },
        [](const std::wstring& target, const System32Case& c) {
            return RunHandOver(target, c.option, NO_JOB, NO_JOB, c.program);
        });
}

} // namespace
