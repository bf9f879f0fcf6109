#include "caller_cases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "harness.h"
#include "stand_in_remover.h"

namespace fs = std::filesystem;

bool IsElevated()
{
    // Zeroed first, so a token that cannot be opened or queried counts as not elevated.
    TOKEN_ELEVATION elevation = {};
    DWORD size = sizeof elevation;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    GetTokenInformation(token, TokenElevation, &elevation, size, &size);
    CloseHandle(token);
    return elevation.TokenIsElevated != 0;
}

// Both results end in a backslash: GetTempPathW supplies its own, while the Windows directory
// comes without one. In each branch the call fills base before the string is built from it, and
// its return value is the length to take.
std::wstring PrivateFoldersBase(bool elevated)
{
    wchar_t base[MAX_PATH];
    if (elevated)
        return std::wstring(base, GetSystemWindowsDirectoryW(base, MAX_PATH)) + L"\\Temp\\";
    return std::wstring(base, GetTempPathW(MAX_PATH, base));
}

std::set<fs::path> PrivateFolders(bool elevated)
{
    std::set<fs::path> folders;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(PrivateFoldersBase(elevated), ignored)) {
        if (entry.path().filename().string().rfind("remover-", 0) == 0)
            folders.insert(entry.path());
    }
    return folders;
}

std::vector<fs::path> NewPrivateFolders(const std::set<fs::path>& earlier, bool elevated)
{
    std::vector<fs::path> made;
    for (const fs::path& folder : PrivateFolders(elevated)) {
        if (earlier.count(folder) == 0)
            made.push_back(folder);
    }
    return made;
}

// A value that is absent or cannot be read gives an empty list. The first RegGetValueW call only
// asks for the size in bytes, the second fetches the strings.
std::vector<std::wstring> PendingDeletions()
{
    const wchar_t* key = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    DWORD size = 0;
    std::vector<std::wstring> deletions;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                     nullptr, &size) != ERROR_SUCCESS)
        return deletions;
    std::wstring names(size / sizeof(wchar_t) + 1, L'\0');
    RegGetValueW(HKEY_LOCAL_MACHINE, key, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                 names.data(), &size);
    // Pairs of a source and a destination; an empty destination deletes.
    for (size_t at = 0; at < names.size() && names[at] != L'\0';) {
        const std::wstring source = names.c_str() + at;
        at += source.size() + 1;
        const std::wstring destination = at < names.size() ? names.c_str() + at : L"";
        at += destination.size() + 1;
        if (destination.empty())
            deletions.push_back(source.rfind(L"\\??\\", 0) == 0 ? source.substr(4) : source);
    }
    return deletions;
}

bool IsPendingDeletion(const std::wstring& path)
{
    for (const std::wstring& deletion : PendingDeletions()) {
        if (lstrcmpiW(deletion.c_str(), path.c_str()) == 0)
            return true;
    }
    return false;
}

namespace {
const wchar_t SESSION_MANAGER[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
}

std::wstring PendingRenames()
{
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, SESSION_MANAGER, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                     nullptr, nullptr, &size) != ERROR_SUCCESS)
        return L"";
    std::wstring value(size / sizeof(wchar_t), L'\0');
    RegGetValueW(HKEY_LOCAL_MACHINE, SESSION_MANAGER, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                 value.data(), &size);
    value.resize(size / sizeof(wchar_t));
    return value;
}

void RestorePendingRenames(const std::wstring& value)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (value.empty())
        RegDeleteValueW(key, L"PendingFileRenameOperations");
    else
        RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.data()),
                       static_cast<DWORD>(value.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

PathWithoutShorterForm::PathWithoutShorterForm(size_t length)
{
    char temp[MAX_PATH], shortTemp[MAX_PATH];
    const DWORD shortLength = GetShortPathNameA(std::string(temp, GetTempPathA(MAX_PATH, temp)).c_str(), shortTemp,
                                                MAX_PATH);
    if (shortLength == 0 || shortLength + 30 > length)
        return;
    root_ = std::string(shortTemp, shortLength) + "rm" + std::to_string(GetCurrentProcessId() % 100000);
    std::string path = root_;
    size_t left = length - path.size();
    for (; left > 18; left -= 9)
        path += "\\abcdefgh";
    // The last 10 to 18 characters as two parts of 4 to 8.
    const size_t last = (left - 2) / 2;
    path += "\\" + std::string(last, 'd');
    fs::create_directories(path);
    file_ = path + "\\" + std::string(left - 2 - last, 'f');
}

// Removes folder and all it holds, by \\?\ forms, which reach past MAX_PATH.
static void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                RemoveTree(folder + L"\\" + name);
            else
                DeleteFileW((folder + L"\\" + name).c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

PathWithoutShorterForm::~PathWithoutShorterForm()
{
    if (!root_.empty())
        RemoveTree(L"\\\\?\\" + Widen(root_));
}

void CallerCases::ExpectARelativePathToMeanTheCallersFile(const HandOver& handOver, const Outcomes& outcomes)
{
    wchar_t start[MAX_PATH];
    ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, start));
    const std::string privateBase = fs::path(PrivateFoldersBase()).string();
    // A folder of Wine's Z: drive, the root of the Unix file system, or of
    // any second drive, and the folder of the same path on remover.exe's.
    const std::string removersRoot = privateBase.substr(0, 2);
    const bool otherDrive = GetDriveTypeW(L"Z:\\") > DRIVE_NO_ROOT_DIR && lstrcmpiA(removersRoot.c_str(), "Z:") != 0;
    const std::string otherRoot = "Z:";
    // Named after this test's own scratch folder: Wine's process ids repeat
    // across prefixes, whose suites run side by side.
    const std::string fromRoot = "\\tmp\\" + fs::path(PathOf("Rel")).parent_path().filename().string();
    const struct {
        const char* what;
        std::string callersFolder; // its current folder
        std::string path;          // as handed over
        std::string meant;         // the file it names there
        std::string bystander;     // what the path names from the private folder, or ""
    } cases[] = {
        {"up from the current folder", PathOf("Rel\\Sub"), "..\\victim.txt", PathOf("Rel\\victim.txt"),
         privateBase + "victim.txt"},
        {"a bare name", PathOf("Rel"), "data.txt", PathOf("Rel\\data.txt"), ""},
        {"from the drive's root", otherDrive ? otherRoot + fromRoot : "", fromRoot + "\\v.txt",
         otherRoot + fromRoot + "\\v.txt", removersRoot + fromRoot + "\\v.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.callersFolder.empty()) {
            std::cout << "No drive Z: beside remover.exe's own: a path from the root not checked.\n";
            continue;
        }
        fs::create_directories(c.callersFolder);
        if (!c.bystander.empty()) {
            fs::create_directories(fs::path(c.bystander).parent_path());
            std::ofstream(c.bystander) << "a bystander";
        }
        HANDLE held = HoldNewFile(c.meant);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        SetCurrentDirectoryA(c.callersFolder.c_str());
        const DWORD status = handOver(Widen(c.path));
        SetCurrentDirectoryW(start);
        EXPECT_EQ(outcomes.handedOver, status);
        CloseHandle(held);
        EXPECT_LT(0, WaitUntilGone(c.meant, HANG_MS)) << "the file meant stays";
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        if (!c.bystander.empty())
            EXPECT_TRUE(fs::exists(c.bystander)) << "the bystander went";
        std::error_code ignored;
        fs::remove_all(PathOf("Rel"), ignored);
        if (!c.bystander.empty())
            fs::remove(c.bystander, ignored);
        fs::remove_all(otherRoot + fromRoot, ignored);
        fs::remove_all(removersRoot + fromRoot, ignored);
    }
}

void CallerCases::ExpectOnlyTheLastCopyLeft(const HandOver& handOver)
{
    for (const bool elevated : {true, false}) {
        SCOPED_TRACE(elevated ? "elevated" : "unelevated");
        const std::set<fs::path> privateFolders = PrivateFolders(elevated);
        SetEnvironmentVariableA("REMOVER_FAKE_FOLDER_SECURITY", "1");
        SetEnvironmentVariableA("REMOVER_FAKE_NOT_ELEVATED", elevated ? nullptr : "1");
        for (int i = 0; i < 20; ++i) {
            const std::string app = "App" + std::to_string(i);
            MakeFolder(app);
            const std::string target = PathOf(app + "\\uninstall.exe");
            std::ofstream(target) << "an uninstaller";
            EXPECT_EQ(0u, handOver(Widen(target)));
            // Done, remover.exe ends, and its copy can go.
            EXPECT_LT(0, WaitUntilGone(target, HANG_MS)) << "the uninstaller stays";
            EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        }
        SetEnvironmentVariableA("REMOVER_FAKE_FOLDER_SECURITY", nullptr);
        SetEnvironmentVariableA("REMOVER_FAKE_NOT_ELEVATED", nullptr);
        const std::vector<fs::path> made = NewPrivateFolders(privateFolders, elevated);
        ASSERT_EQ(1u, made.size()) << "private folders left";
        EXPECT_TRUE(fs::exists(made[0] / "remover.exe")) << "an empty private folder is left";
        std::error_code ignored;
        for (const fs::path& folder : made)
            fs::remove_all(folder, ignored);
    }
}

void CallerCases::ExpectOnlyAConfirmedHandOver(const HandOverWith& handOver, const Outcomes& outcomes,
                                               const std::function<void(const std::wstring&)>& afterNoHandOver)
{
    const struct {
        const char* what;
        Remover remover;
        const char* behaviour;
        bool readOnly;
        DWORD status;
    } cases[] = {
        {"idle before its window", Remover::StandIn, "late", false, outcomes.handedOver},
        {"ending at once", Remover::StandIn, "ends", false, outcomes.refused},
        {"never making its window", Remover::StandIn, "never", false, outcomes.notHandedOver},
        {"never idle, for longer than the caller waits", Remover::StandIn, "busy", false, outcomes.notHandedOver},
        // Only a read-only file's deletion may be denied at the first tick
        // alone; the caller waits for it only there.
        {"giving a read-only file up at its first attempt", Remover::StandIn, "gives-up", true, outcomes.denied},
        {"giving a file up after its window", Remover::StandIn, "gives-up", false, outcomes.handedOver},
        {"a file that is no program", Remover::Unstartable, "", false, outcomes.notHandedOver},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("App");
        const std::string target = PathOf("App\\uninstall.exe");
        HANDLE held = HoldNewFile(target);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        if (c.readOnly)
            ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
        SetEnvironmentVariableA("REMOVER_STAND_IN", c.behaviour);
        const std::set<fs::path> privateFolders = PrivateFolders();

        EXPECT_EQ(c.status, handOver(c.remover, Widen(target)));
        const std::vector<fs::path> made = NewPrivateFolders(privateFolders);
        EXPECT_EQ(c.status == outcomes.handedOver ? 1u : 0u, made.size()) << "copies of remover.exe left";
        const bool hasWindow = FindWindowA(REMOVER_CLASS_NAME_TEXT, nullptr) != nullptr;
        const bool standInRuns = StandInRuns();
        SetEnvironmentVariableA("REMOVER_STAND_IN", nullptr);
        EXPECT_EQ(c.status == outcomes.handedOver, hasWindow) << "the caller returned before the window existed";
        EXPECT_EQ(c.status == outcomes.handedOver, standInRuns) << "what the caller started still runs";
        if (c.status == outcomes.notHandedOver)
            afterNoHandOver(Widen(target));
        CloseStandIn();
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        CloseHandle(held);
        EXPECT_TRUE(fs::exists(target)) << "a stand-in deletes nothing";
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(PathOf("App"));
        std::error_code ignored;
        for (const fs::path& folder : made)
            fs::remove_all(folder, ignored);
    }
}

void CallerCases::ExpectOnlyItsOwnRemoversWindowCounted(const HandOverWith& handOver, const Outcomes& outcomes)
{
    MakeFolder("Other");
    MakeFolder("App");
    HANDLE other = HoldNewFile(PathOf("Other\\uninstall.exe"));
    HANDLE held = HoldNewFile(PathOf("App\\uninstall.exe"));
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    PROCESS_INFORMATION waiting = {};
    ASSERT_TRUE(StartProcess(ProgramFolder() + "remover.exe", "remover.exe " + PathOf("Other\\uninstall.exe"),
                             waiting));
    // Without this wait the other window might not exist yet during the hand-over, and the case
    // would prove nothing.
    ASSERT_NE(nullptr, WaitForRemoverWindow(waiting.dwProcessId, HANG_MS));
    SetEnvironmentVariableA("REMOVER_STAND_IN", "never");

    EXPECT_EQ(outcomes.notHandedOver, handOver(Remover::StandIn, Widen(PathOf("App\\uninstall.exe"))));
    SetEnvironmentVariableA("REMOVER_STAND_IN", nullptr);
    EXPECT_FALSE(StandInRuns()) << "what the caller started still runs";
    PostMessageA(RemoverWindowOf(waiting.dwProcessId), WM_CLOSE, 0, 0);
    FinishProcess(waiting, HANG_MS);
    CloseHandle(held);
    CloseHandle(other);
    EXPECT_TRUE(Exists("App\\uninstall.exe"));
}

// The limit is 255 bytes, while 258 is still below MAX_PATH, so the test can open such a path in
// its plain form although remover.exe cannot take it. With a base of 40 characters the first name
// gets 214, and 40 + 1 + 214 is 255.
void CallerCases::ExpectPathsHandedOverInAFormRemoverTakes(
    const HandOver& handOver, const Outcomes& outcomes, const std::function<void(const std::wstring&)>& alsoWhenTooLong)
{
    MakeFolder("L");
    const std::string base = PathOf("L");
    const PathWithoutShorterForm deep(258), deepest255(255);
    ASSERT_FALSE(deep.file().empty());
    ASSERT_FALSE(deepest255.file().empty());
    const struct {
        const char* what;
        std::string target;
        bool handedOver;
    } cases[] = {
        {"255 bytes", base + "\\" + std::string(255 - base.size() - 1, 'x'), true},
        {"255 bytes whose short form is as long", deepest255.file(), true},
        {"256 bytes with a short form", base + "\\" + std::string(256 - base.size() - 1, 'x'), true},
        {"258 bytes whose short form is as long", deep.file(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(fs::path(c.target).parent_path());
        HANDLE held = HoldNewFile(c.target);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        const std::wstring target = Widen(c.target);
        wchar_t shortForm[MAX_PATH];
        const DWORD shortLength = GetShortPathNameW(target.c_str(), shortForm, MAX_PATH);
        // Only the row of 256 bytes depends on the volume having short names; paths up to 255 go
        // as they are.
        if (c.handedOver && c.target.size() > 255 && (shortLength == 0 || shortLength > 255)) {
            std::cout << "This volume has no short names: not checked.\n";
            CloseHandle(held);
            continue;
        }

        EXPECT_EQ(c.handedOver ? outcomes.handedOver : outcomes.notHandedOver, handOver(target));
        EXPECT_EQ(c.handedOver, FindWindowA(REMOVER_CLASS_NAME_TEXT, nullptr) != nullptr);
        if (!c.handedOver)
            alsoWhenTooLong(target);
        CloseHandle(held);
        const std::string folder = fs::path(c.target).parent_path().string();
        if (c.handedOver)
            EXPECT_GT(WaitUntilGone(folder, HANG_MS), 0);
        else
            EXPECT_TRUE(fs::exists(c.target));
        EXPECT_FALSE(IsPendingDeletion(target));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        // The refused file lies outside L, so it is deleted by itself. L may have gone with its
        // file, and the next row needs it again.
        DeleteFileA(c.target.c_str());
        fs::remove_all(base);
        MakeFolder("L");
    }
}

void CallerCases::ExpectRemoverOutlivesEachJob(const HandOverInJob& handOver, const Outcomes& outcomes)
{
    for (const Job& job : JOBS) {
        if (job.limits == JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE)
            continue; // it lets nothing leave: the caller must say so instead
        SCOPED_TRACE(job.what);
        // NO_JOB stands for no job at all, so it is ruled out before its bits are read as limits.
        // What remains are jobs that keep remover.exe inside but do not kill it.
        const bool staysInJob =
            job.limits != NO_JOB &&
            (job.limits & (JOB_OBJECT_LIMIT_BREAKAWAY_OK | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK)) == 0;
        MakeFolder("App");
        const std::string target = PathOf("App\\uninstall.exe");
        HANDLE held = HoldNewFile(target);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);

        EXPECT_EQ(staysInJob ? outcomes.handedOverInJob : outcomes.handedOver, handOver(target, job.limits, NO_JOB));
        // Keeps the file held for two timer periods after the caller has returned, so that
        // remover.exe has to survive the job's closing and try again; released at once, the file
        // might go before the job's end took effect.
        Sleep(2 * REMOVE_TIMER_MS);
        CloseHandle(held);
        EXPECT_GT(WaitUntilGone(PathOf("App"), HANG_MS), 0) << "remover.exe ended with the job";
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    }
}

void CallerCases::ExpectRemoverInAnOuterJobHandedOver(const HandOverInJob& handOver, const Outcomes& outcomes)
{
    HANDLE outer = CreateJobObjectW(nullptr, nullptr), inner = CreateJobObjectW(nullptr, nullptr);
    PROCESS_INFORMATION process = {};
    // Tries nesting on a suspended process, which cannot exit before both assignments are made.
    // Where jobs do not nest, the second one fails.
    const bool nests = StartProcess(L"C:\\windows\\system32\\cmd.exe", L"cmd /c exit", process, nullptr,
                                    NO_SHOW_FLAG, CREATE_SUSPENDED) &&
                       AssignProcessToJobObject(outer, process.hProcess) &&
                       AssignProcessToJobObject(inner, process.hProcess);
    if (process.hProcess != nullptr)
        FinishProcess(process, 0);
    CloseHandle(inner);
    CloseHandle(outer);
    if (!nests)
        GTEST_SKIP() << "jobs do not nest on this system";
    MakeFolder("App");
    const std::string target = PathOf("App\\uninstall.exe");
    HANDLE held = HoldNewFile(target);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    // The inner job allows breakaway and the outer one does not, so remover.exe leaves only the
    // inner one.
    EXPECT_EQ(outcomes.handedOverInJob,
              handOver(target, JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK,
                       JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE));
    // The outer job, closed with the caller, ends remover.exe.
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    // Released only now, so that the window cannot have gone because the deletion was done.
    CloseHandle(held);
}

void CallerCases::ExpectJobLimitsReadOnlyAfterARefusedBreakaway(const HandOver& handOver,
                                                                 const Outcomes& outcomes)
{
    const struct {
        const char* jobs;
        DWORD status;
    } cases[] = {
        {"refused-kills", outcomes.notHandedOver},
        {"refused-keeps", outcomes.handedOverInJob},
        {"outer-kills", outcomes.handedOverInJob},
        {"keeps", outcomes.handedOver},
        // Out of the job, remover.exe's window would be one whose handle the
        // caller may not use: it stays in a job that kills nothing.
        {"keeps-ui", outcomes.handedOverInJob},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobs);
        MakeFolder("App");
        const std::string target = PathOf("App\\uninstall.exe");
        HANDLE held = HoldNewFile(target);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        SetEnvironmentVariableA("REMOVER_FAKE_JOB", c.jobs);
        const DWORD status = handOver(Widen(target));
        SetEnvironmentVariableA("REMOVER_FAKE_JOB", nullptr);
        EXPECT_EQ(c.status, status);
        const bool handedOver = c.status != outcomes.notHandedOver;
        EXPECT_EQ(handedOver, FindWindowA(REMOVER_CLASS_NAME_TEXT, nullptr) != nullptr);
        CloseHandle(held);
        if (handedOver)
            EXPECT_GT(WaitUntilGone(PathOf("App"), HANG_MS), 0);
        else
            EXPECT_TRUE(Exists("App\\uninstall.exe"));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        std::error_code ignored;
        fs::remove_all(PathOf("App"), ignored);
    }
}

void CallerCases::ExpectNoRemoverInAJobThatLetsNothingLeave(
    const HandOverInJob& handOver, const Outcomes& outcomes,
    const std::function<void(const std::string&)>& alsoWhenRefused)
{
    if (!JobLimitsAreReported())
        GTEST_SKIP() << "this system does not report a job's limits (Wine 8): the caller cannot tell";
    MakeFolder("App");
    const std::string target = PathOf("App\\uninstall.exe");
    HANDLE held = HoldNewFile(target);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    EXPECT_EQ(outcomes.notHandedOver, handOver(target, JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, NO_JOB));
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    alsoWhenRefused(target);
    CloseHandle(held);
    // Checked after the release, when a remover.exe left behind would be able to delete the file.
    EXPECT_TRUE(Exists("App\\uninstall.exe"));
}

void CallerCases::ExpectTheSystem32FileMeantGoes(const std::vector<System32Case>& cases,
                                                 const HandOverAs& handOver)
{
    wchar_t folder[MAX_PATH];
    const bool redirects = GetSystemWow64DirectoryW(folder, MAX_PATH) != 0;
    GetWindowsDirectoryW(folder, MAX_PATH);
    const std::wstring windows = std::wstring(folder) + L"\\";
    const std::wstring name = L"remover-caller-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    for (const System32Case& c : cases) {
        SCOPED_TRACE(c.caller);
        std::wstring target = windows + L"System32\\" + c.subfolder + name;
        if (c.lowerCase)
            CharLowerW(target.data());
        if (!redirects) {
            if (!c.option.empty() || c.program.find("64") != std::string::npos)
                continue; // no such caller here
            const fs::path file = windows + L"System32\\" + c.subfolder + name;
            const bool folderMade = fs::create_directories(file.parent_path());
            std::ofstream(file) << "32-bit Windows";
            EXPECT_EQ(0u, handOver(target, c));
            EXPECT_GT(WaitUntilGone(file.string(), HANG_MS), 0.0);
            EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
            std::error_code ignored;
            fs::remove(file, ignored);
            if (folderMade)
                fs::remove(file.parent_path(), ignored);
            continue;
        }
        // Each by the one name that means it to this 32-bit test.
        const fs::path native = windows + L"Sysnative\\" + c.subfolder + name;
        const fs::path twin = windows + L"SysWOW64\\" + c.subfolder + name;
        // A folder never redirected that this Windows lacks is made for the case.
        const bool folderMade = fs::create_directories(native.parent_path());
        std::ofstream(native) << "64-bit";
        const bool twinMade = c.subfolder.empty();
        if (twinMade)
            std::ofstream(twin) << "32-bit";

        EXPECT_EQ(0u, handOver(target, c));
        EXPECT_GT(WaitUntilGone(fs::path(c.nativeGoes ? native : twin).string(), HANG_MS), 0.0);
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        EXPECT_EQ(!c.nativeGoes, fs::exists(native));
        if (twinMade)
            EXPECT_EQ(c.nativeGoes, fs::exists(twin));
        std::error_code ignored;
        fs::remove(native, ignored);
        fs::remove(twin, ignored);
        if (folderMade)
            fs::remove(native.parent_path(), ignored);
    }
}

void CallerCases::ExpectLongSystem32NamesTooLong(const std::function<DWORD(const std::wstring& target)>& handOver,
                                                 const Outcomes& outcomes, DWORD tooLongStatus)
{
    wchar_t folder[MAX_PATH];
    const std::wstring system32 = std::wstring(folder, GetSystemDirectoryW(folder, MAX_PATH)) + L"\\";
    for (size_t length : {240, 300, 600, 900, 2000}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(length < 1000 ? outcomes.nothingThere : tooLongStatus,
                  handOver(system32 + std::wstring(length, L'x')));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    }
}

void CallerCases::ExpectNothingStartedWhereThePathNamesNoFile(const HandOver& handOver, const Outcomes& outcomes)
{
    MakeFolder("App");
    wchar_t start[MAX_PATH];
    ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, start));
    std::vector<std::pair<std::string, DWORD>> cases = {
        {PathOf("App\\uninstall.exe"), outcomes.nothingThere},
        {PathOf("Gone\\uninstall.exe"), outcomes.nothingThere},
        {"uninstall.exe", outcomes.nothingThere},
        {"", outcomes.nothingThere},
        {PathOf("App"), outcomes.notAFile},
        {"..\\App", outcomes.notAFile},
    };
    // Names that no file may bear.
    for (const char invalid : std::string("*?\"<>|\n"))
        cases.push_back({PathOf("App\\un") + invalid + "install.exe", outcomes.nothingThere});
    const std::string starts = PathOf("starts.txt");
    SetEnvironmentVariableA("REMOVER_FAKE_RECORD_STARTS", starts.c_str());
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path);
        SetCurrentDirectoryA(PathOf("App").c_str());
        EXPECT_EQ(status, handOver(Widen(path)));
        SetCurrentDirectoryW(start);
        EXPECT_FALSE(fs::exists(starts)) << "remover.exe was started";
        fs::remove(starts);
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    }
    SetEnvironmentVariableA("REMOVER_FAKE_RECORD_STARTS", nullptr);
}

void CallerCases::ExpectDenialsAsRemoverMeetsThem(const HandOver& handOver, const Outcomes& outcomes)
{
    const std::string target = PathOf("App\\uninstall.exe");
    const struct {
        const char* what;
        const char* fake; // besides REMOVER_FAKE_DELETE_ERROR=5, or none
        const char* value;
        DWORD status;
    } cases[] = {
        {"denied by its access list", "REMOVER_FAKE_DELETE_ERROR", "5", outcomes.denied},
        {"its deletion pending", "REMOVER_FAKE_DELETE_PENDING", target.c_str(), outcomes.handedOver},
        {"granted only to backup semantics, which remover.exe does not ask for", "REMOVER_FAKE_BACKUP_ONLY", "1",
         outcomes.denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remover.exe removes the folder with the file.
        MakeFolder("App");
        MakeFile("App\\uninstall.exe");
        SetEnvironmentVariableA(c.fake, c.value);
        EXPECT_EQ(c.status, handOver(Widen(target)));
        SetEnvironmentVariableA(c.fake, nullptr);
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        std::error_code ignored;
        fs::remove(target, ignored);
    }
}

void CallerCases::ExpectTheFullFormToNameNoOtherFile(const HandOver& handOver, const Outcomes& outcomes)
{
    MakeFolder("App");
    // A name with a trailing dot, which only a \\?\ path can make, beside
    // the name without it.
    const std::wstring dotted = L"\\\\?\\" + Widen(PathOf("App\\uninstall.exe."));
    const std::wstring bystander = Widen(PathOf("App\\uninstall.exe"));
    HANDLE held = CreateFileW(dotted.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    std::ofstream(fs::path(bystander)) << "a bystander";
    const DWORD status = handOver(dotted);
    CloseHandle(held);
    EXPECT_TRUE(status == outcomes.handedOver || status == outcomes.notHandedOver) << status;
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    EXPECT_TRUE(fs::exists(fs::path(bystander))) << "the file without the dot went";
    EXPECT_EQ(status != outcomes.handedOver, GetFileAttributesW(dotted.c_str()) != INVALID_FILE_ATTRIBUTES);
    DeleteFileW(dotted.c_str());
}
