// The C recipe of the README as a custom uninstaller runs it: installed
// with remover.exe, it copies remover.exe into a new private folder, hands
// its own exe to it and exits. The install folder then goes; the private
// folder keeps remover.exe's copy, and, elevated, lets only administrators
// and SYSTEM in.

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "caller_cases.h"
#include "delete_after_exit.h"
#include "recipe_driver.h"
#include "harness.h"
#include "scratch_folder.h"
#include "stand_in_remover.h"

namespace {

namespace fs = std::filesystem;

// The same user's token unelevated, as an uninstaller that a user starts
// without "Run as administrator" has it: the linked token of an elevated
// one, which Windows and Wine both give. Null when there is none.
HANDLE UnelevatedToken()
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    TOKEN_LINKED_TOKEN linked = {};
    DWORD size = sizeof linked;
    if (!GetTokenInformation(token, TokenLinkedToken, &linked, size, &size))
        linked.LinkedToken = nullptr;
    CloseHandle(token);
    TOKEN_ELEVATION elevation = {TRUE};
    size = sizeof elevation;
    if (linked.LinkedToken != nullptr &&
        (!GetTokenInformation(linked.LinkedToken, TokenElevation, &elevation, size, &size) ||
         elevation.TokenIsElevated)) {
        CloseHandle(linked.LinkedToken);
        return nullptr;
    }
    return linked.LinkedToken;
}

// The folder's access list in SDDL, or "" when it cannot be read.
std::wstring AccessListOf(const fs::path& folder)
{
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS)
        return L"";
    wchar_t* text = nullptr;
    std::wstring sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                             DACL_SECURITY_INFORMATION, &text, nullptr)) {
        sddl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

// The SID of this process's user, as SDDL writes it.
std::wstring OwnUserSid()
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return L"";
    BYTE buffer[256];
    DWORD size = sizeof buffer;
    std::wstring sid;
    wchar_t* text = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// True when the folder's access list is protected: nothing inherited from
// the folder it is made in.
bool AccessListIsProtected(const fs::path& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                             (control & SE_DACL_PROTECTED) != 0;
    LocalFree(descriptor);
    return isProtected;
}

// True when this system keeps a protected access list as given: Windows
// does; Wine 8 reads it back unprotected, whatever was asked for.
bool KeepsProtectedAccessLists(const fs::path& folder)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                              SDDL_REVISION_1, &security.lpSecurityDescriptor,
                                                              nullptr))
        return false;
    const bool made = CreateDirectoryW(folder.wstring().c_str(), &security);
    LocalFree(security.lpSecurityDescriptor);
    const bool kept = made && AccessListIsProtected(folder);
    RemoveDirectoryW(folder.wstring().c_str());
    return kept;
}

// Each trustee that an access list grants anything to: the last field of each ACE.
std::vector<std::wstring> TrusteesOf(const std::wstring& sddl)
{
    std::vector<std::wstring> trustees;
    for (size_t end = sddl.find(L')'); end != std::wstring::npos; end = sddl.find(L')', end + 1)) {
        const size_t start = sddl.rfind(L';', end) + 1;
        trustees.push_back(sddl.substr(start, end - start));
    }
    return trustees;
}

using CRecipe = ScratchFolder;

TEST_F(CRecipe, RemovesTheUninstallerAndItsFolderFromAPrivateCopy)
{
    // Unelevated, the private folder goes into the user's temporary folder,
    // whose path often has a space (C:\\Users\\<first name> <last name>\\...).
    MakeFolder("Temp Of A User");
    TemporaryFolderOfChildren children(PathOf("Temp Of A User"));
    const bool elevated = IsElevated();
    const struct {
        const char* what;
        bool unelevated;
    } cases[] = {
        {"elevated", false},
        {"unelevated", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE token = c.unelevated && elevated ? UnelevatedToken() : nullptr;
        if (elevated == c.unelevated && token == nullptr) {
            std::cout << "This process cannot run the recipe " << c.what << ": not checked.\n";
            continue;
        }
        MakeFolder("App");
        const fs::path app = PathOf("App");
        fs::copy_file(ProgramFolder() + "delete_after_exit.exe", app / "uninstall.exe");
        fs::copy_file(ProgramFolder() + "remover.exe", app / "remover.exe");

        // Elevated, a deletion of the uninstaller at the next reboot, asked
        // for before, is withdrawn once remover.exe has deleted it; another
        // program's deletion stays.
        const std::wstring untouched = PendingRenames();
        if (!c.unelevated) {
            MakeFile("another's.tmp");
            EXPECT_TRUE(MoveFileExW(Widen(PathOf("another's.tmp")).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
        }
        const std::wstring others = PendingRenames();
        if (!c.unelevated)
            EXPECT_TRUE(MoveFileExW((app / "uninstall.exe").wstring().c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
        PROCESS_INFORMATION process = {};
        const bool started = StartProcess(Widen((app / "uninstall.exe").string()), L"uninstall.exe", process,
                                          nullptr, NO_SHOW_FLAG, 0, token);
        if (token != nullptr)
            CloseHandle(token);
        ASSERT_TRUE(started);
        const DWORD uninstallerId = process.dwProcessId;
        ASSERT_EQ(0u, FinishProcess(process, HANG_MS));
        EXPECT_GT(WaitUntilGone(app.string(), HANG_MS), 0) << "the install folder stays";
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        const std::wstring pendingAfter = PendingRenames();
        RestorePendingRenames(untouched);
        EXPECT_TRUE(pendingAfter == others) << std::string(pendingAfter.begin(), pendingAfter.end());

        // Where the copy went: a folder named after the uninstaller's process.
        const std::wstring base = PrivateFoldersBase(!c.unelevated);
        const std::wstring prefix = L"remover-" + std::to_wstring(uninstallerId) + L"-";
        fs::path privateFolder;
        for (const auto& entry : fs::directory_iterator(base)) {
            if (entry.path().filename().wstring().rfind(prefix, 0) == 0)
                privateFolder = entry.path();
        }
        ASSERT_FALSE(privateFolder.empty());
        EXPECT_TRUE(fs::exists(privateFolder / "remover.exe"));
        // Windows keeps the access list as given, D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA);
        // Wine keeps only what Unix permissions can say, with the owner for
        // Administrators. Either way nobody else, Everyone and Users included,
        // is let in.
        if (!c.unelevated) {
            // Nothing inherited from the Windows temporary folder.
            if (KeepsProtectedAccessLists(PathOf("Control")))
                EXPECT_TRUE(AccessListIsProtected(privateFolder));
            else
                std::cout << "This system reads no access list back as protected (Wine 8): not checked.\n";
            const std::wstring sddl = AccessListOf(privateFolder);
            const std::vector<std::wstring> trustees = TrusteesOf(sddl);
            EXPECT_FALSE(trustees.empty());
            for (const std::wstring& trustee : trustees)
                EXPECT_TRUE(trustee == L"SY" || trustee == L"BA" || trustee == OwnUserSid())
                    << std::string(trustee.begin(), trustee.end());
        }

        // remover.exe ends once its work is done; then its copy can go.
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        std::error_code ignored;
        fs::remove_all(privateFolder, ignored);
    }
}

// The first page's C snippet, built as printed, as an uninstaller in
// C:\Program Files\App: once it has exited, neither it, nor remover.exe
// installed beside it, nor the install folder stays.
TEST_F(CRecipe, FirstPageSnippetLeavesNothingBehind)
{
    const fs::path app = L"C:\\Program Files\\App";
    if (fs::exists(app))
        GTEST_SKIP() << "C:\\Program Files\\App is another program's";
    std::error_code made;
    if (!fs::create_directories(app, made))
        GTEST_SKIP() << "C:\\Program Files\\App cannot be made here (unelevated)";
    fs::copy_file(ProgramFolder() + "first_page_uninstaller.exe", app / "uninstall.exe");
    fs::copy_file(ProgramFolder() + "remover.exe", app / "remover.exe");
    const std::set<fs::path> privateFolders = PrivateFolders();
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartProcess((app / "uninstall.exe").wstring(), L"uninstall.exe", process));
    EXPECT_EQ(0u, FinishProcess(process, HANG_MS));
    EXPECT_LT(0, WaitUntilGone(app.string(), HANG_MS)) << "the install folder stays";
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    std::error_code ignored;
    fs::remove_all(app, ignored);
    for (const fs::path& folder : NewPrivateFolders(privateFolders))
        fs::remove_all(folder, ignored);
}

// The recipe returns only once remover.exe has identified the uninstaller:
// an upgrade that writes a new uninstaller at the same path the moment the
// old one has exited keeps it.
TEST_F(CRecipe, ReturnsOnlyOnceRemoverHasIdentifiedTheFile)
{
    MakeFolder("App");
    const fs::path app = PathOf("App");
    const fs::path uninstaller = app / "uninstall.exe";
    fs::copy_file(ProgramFolder() + "delete_after_exit.exe", uninstaller);
    fs::copy_file(ProgramFolder() + "remover.exe", app / "remover.exe");

    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartProcess(uninstaller.string(), "uninstall.exe", process));
    ASSERT_EQ(0u, FinishProcess(process, HANG_MS));
    fs::remove(uninstaller);
    std::ofstream(uninstaller, std::ios::binary) << "the new uninstaller";

    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    EXPECT_TRUE(fs::exists(uninstaller));
}

// Where remover.exe cannot have the uninstaller (here its path is too long,
// with no short form that fits), the recipe renames it to a new name in its
// folder and leaves only that name, then the folder, to the next reboot:
// never the old name, which an upgrade may give to its new uninstaller.
TEST_F(CRecipe, LeavesARenamedUninstallerAndItsFolderToTheNextReboot)
{
    const PathWithoutShorterForm deep(258 - 14);
    ASSERT_FALSE(deep.file().empty());
    const fs::path app = deep.file();
    fs::create_directory(app);
    const fs::path uninstaller = app / "uninstall.exe";
    fs::copy_file(ProgramFolder() + "delete_after_exit.exe", uninstaller);
    fs::copy_file(ProgramFolder() + "remover.exe", app / "remover.exe");

    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartProcess(uninstaller.wstring(), L"uninstall.exe", process));
    EXPECT_EQ(static_cast<DWORD>(REMOVER_PATH_TOO_LONG), FinishProcess(process, HANG_MS));
    EXPECT_FALSE(fs::exists(uninstaller));
    std::vector<fs::path> renamed;
    for (const auto& entry : fs::directory_iterator(app)) {
        if (entry.path().filename().string().rfind("uninstall.exe.remover-", 0) == 0)
            renamed.push_back(entry.path());
    }
    ASSERT_EQ(1u, renamed.size());
    EXPECT_TRUE(IsPendingDeletion(renamed[0].wstring()));
    EXPECT_TRUE(IsPendingDeletion(app.wstring()));
    EXPECT_FALSE(IsPendingDeletion(uninstaller.wstring()));
}

// text as one argument that CommandLineToArgvW gives back as it is: in
// quotes, each quote and the backslashes before it, and those before the
// closing quote, escaped.
std::wstring Quoted(const std::wstring& text)
{
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t letter : text) {
        if (letter == L'"')
            quoted.append(backslashes + 1, L'\\');
        backslashes = letter == L'\\' ? backslashes + 1 : 0;
        quoted += letter;
    }
    return quoted.append(backslashes, L'\\') + L"\"";
}

// DeleteAfterExit(remover, target) as the recipe's driver calls it, to its
// end, in jobs with these limits unless NO_JOB, with remover.exe or what
// stands in for it; the exit status is its result.
DWORD RunDriver(const std::string& driver, const std::wstring& target, const std::wstring& option = L"",
                DWORD jobLimits = NO_JOB, DWORD outerJobLimits = NO_JOB,
                const std::wstring& remover = Widen(ProgramFolder() + "remover.exe"))
{
    return RunToEnd(Widen(ProgramFolder() + driver), L"driver " + Quoted(remover) + L" " + Quoted(target) + option,
                    jobLimits, outerJobLimits);
}

// DeleteAfterExit's results, by their names in delete_after_exit.h, with
// the one for no hand-over that each test meets.
constexpr DWORD NOT_STARTED = REMOVER_NOT_STARTED, PATH_TOO_LONG = REMOVER_PATH_TOO_LONG,
                WOULD_DIE_WITH_JOB = REMOVER_WOULD_DIE_WITH_JOB, STARTED_IN_JOB = REMOVER_HANDED_OVER_IN_JOB,
                REFUSED = REMOVER_REFUSED;
Outcomes RecipeOutcomes(DWORD notHandedOver)
{
    return {.handedOver = REMOVER_HANDED_OVER,
            .handedOverInJob = STARTED_IN_JOB,
            .refused = REFUSED,
            .notHandedOver = notHandedOver,
            .denied = REMOVER_DENIED,
            .nothingThere = REMOVER_NOTHING_THERE,
            .notAFile = REMOVER_NOT_A_FILE};
}

// The recipe's DeleteAfterExit on a held file, from inside each kind of job
// that uninstallers are started in: the job closes once the caller has
// exited, and ends what it kills. remover.exe must then still be waiting,
// outside the job, and delete the file once it is released; where the job
// lets nothing leave, the recipe says so and leaves nothing running.
using RecipeHandOver = CallerCases;

DWORD RunDriverInJob(const std::string& target, DWORD limits, DWORD outerLimits)
{
    return RunDriver("recipe_driver.exe", Widen(target), L"", limits, outerLimits);
}

TEST_F(RecipeHandOver, ReturnsStartedOnlyOnceRemoverHasItsWindow)
{
    MakeFile("not-a-program.exe");
    const std::wstring unstartable = Widen(PathOf("not-a-program.exe"));
    ExpectOnlyAConfirmedHandOver(
        [&](Remover remover, const std::wstring& target) {
            return RunDriver("recipe_driver.exe", target, L"", NO_JOB, NO_JOB,
                             remover == Remover::StandIn ? Widen(ProgramFolder() + "stand_in_remover.exe")
                                                         : unstartable);
        },
        RecipeOutcomes(NOT_STARTED), [](const std::wstring&) {});
}

TEST_F(RecipeHandOver, HandsOverARelativePathAsTheCallerMeansIt)
{
    ExpectARelativePathToMeanTheCallersFile(
        [](const std::wstring& target) { return RunDriver("recipe_driver.exe", target); }, RecipeOutcomes(NOT_STARTED));
}

TEST_F(RecipeHandOver, HandsOverNoOtherFileThanTheFullFormNames)
{
    ExpectTheFullFormToNameNoOtherFile(
        [](const std::wstring& target) { return RunDriver("recipe_driver.exe", target); },
        RecipeOutcomes(REMOVER_NO_FULL_FORM));
}

TEST_F(RecipeHandOver, StartsNothingWhereThePathNamesNoFile)
{
    ExpectNothingStartedWhereThePathNamesNoFile(
        [](const std::wstring& target) { return RunDriver("recipe_fake_driver.exe", target, L" fall-back"); },
        RecipeOutcomes(NOT_STARTED));
}

TEST_F(RecipeHandOver, TellsDenialsAsRemoverMeetsThem)
{
    ExpectDenialsAsRemoverMeetsThem(
        [](const std::wstring& target) { return RunDriver("recipe_fake_driver.exe", target, L" fall-back"); },
        RecipeOutcomes(NOT_STARTED));
}

TEST_F(RecipeHandOver, LeavesOnlyTheLastCopyOfRemover)
{
    ExpectOnlyTheLastCopyLeft([](const std::wstring& target) { return RunDriver("recipe_fake_driver.exe", target); });
}

// What a folder of the sweep's table holds.
enum class Holds { Copy, CopyInCapitals, AnotherProgram, AnotherBuild, CopyAndAnothersFile, Nothing };

// A hand-over's sweep takes only what an earlier hand-over made: a folder
// named exactly as the private folders are, holding a copy of the
// remover.exe handed over now and nothing else (or nothing, for a while),
// no link, not running nor held, and, elevated, with the private folders'
// owner and protected list, entry for entry, as Windows reads them back
// (faked, as Wine reads no list back as set): an unelevated user may make
// folders in the Windows temporary folder, and must get no elevated
// process to delete what they point at.
TEST_F(RecipeHandOver, SweepsOnlyWhatEarlierHandOversLeft)
{
    const std::wstring tick = std::to_wstring(GetTickCount());
    const std::wstring user = OwnUserSid();
    const std::wstring list = L"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    const struct {
        const char* what;
        std::wstring name;
        Holds holds;
        bool held, running, linked, untouchedForMinutes;
        std::wstring security; // as Windows reads it back, where not the private folders'
        bool sweptElevated, sweptUnelevated;
    } cases[] = {
        {"left by an earlier hand-over", L"remover-401-" + tick, Holds::Copy, false, false, false, false, L"", true,
         true},
        {"a user's remover-tool-2.1", L"remover-tool-2.1", Holds::Copy, false, false, false, false, L"", false, false},
        {"another program's remover-backup", L"remover-backup", Holds::CopyInCapitals, false, false, false, false, L"",
         false, false},
        {"named with no dash", L"remover402-" + tick, Holds::Copy, false, false, false, false, L"", false, false},
        {"holding another program as remover.exe", L"remover-403-" + tick, Holds::AnotherProgram, false, false, false,
         false, L"", false, false},
        {"holding another build of remover.exe, of the same size", L"remover-415-" + tick, Holds::AnotherBuild,
         false, false, false, false, L"", false, false},
        {"holding a hard link", L"remover-404-" + tick, Holds::Copy, false, false, true, false, L"", false, false},
        {"with a file of another's", L"remover-405-" + tick, Holds::CopyAndAnothersFile, false, false, false, false,
         L"", false, false},
        {"its copy held, as while it starts", L"remover-406-" + tick, Holds::Copy, true, false, false, false, L"",
         false, false},
        {"its copy running", L"remover-407-" + tick, Holds::Copy, false, true, false, false, L"", false, false},
        {"empty and untouched for minutes", L"remover-408-" + tick, Holds::Nothing, false, false, false, true, L"",
         true, true},
        {"empty and new, as a hand-over's about to copy", L"remover-409-" + tick, Holds::Nothing, false, false, false,
         false, L"", false, false},
        {"made by a run as SYSTEM", L"remover-410-" + tick, Holds::Copy, false, false, false, false,
         L"O:SYD:PAI" + list, true, true},
        {"owned by a user", L"remover-411-" + tick, Holds::Copy, false, false, false, false,
         L"O:" + user + L"D:PAI" + list, false, true},
        {"a user's access added", L"remover-412-" + tick, Holds::Copy, false, false, false, false,
         L"O:BAD:PAI" + list + L"(A;OICI;FA;;;" + user + L")", false, true},
        {"its list not protected", L"remover-416-" + tick, Holds::Copy, false, false, false, false,
         L"O:BAD:AI" + list, false, true},
        {"as a user's folder inherits it", L"remover-413-" + tick, Holds::Copy, false, false, false, false,
         L"O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)", false, true},
        {"other rights", L"remover-414-" + tick, Holds::Copy, false, false, false, false,
         L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FR;;;BA)", false, true},
    };
    const std::wstring remover = Widen(ProgramFolder() + "remover.exe");
    const std::wstring anotherProgram = Widen(ProgramFolder() + "stand_in_remover.exe");
    for (const bool elevated : {true, false}) {
        SCOPED_TRACE(elevated ? "elevated" : "unelevated");
        const std::wstring base = PrivateFoldersBase(elevated);
        MakeFolder("Running");
        HANDLE runningTarget = HoldNewFile(PathOf("Running\\uninstall.exe"));
        std::vector<HANDLE> held;
        PROCESS_INFORMATION running = {};
        for (const auto& c : cases) {
            const std::wstring folder = base + c.name;
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
            const std::wstring copy = folder + (c.holds == Holds::CopyInCapitals ? L"\\REMOVER.EXE" : L"\\remover.exe");
            if (c.holds != Holds::Nothing)
                ASSERT_TRUE(CopyFileW((c.holds == Holds::AnotherProgram ? anotherProgram : remover).c_str(),
                                      copy.c_str(), TRUE));
            if (c.holds == Holds::AnotherBuild) {
                // One byte of the version block's text, say, is another.
                std::fstream build(fs::path(copy), std::ios::in | std::ios::out | std::ios::binary);
                build.seekp(-1, std::ios::end);
                build.put('\x01');
            }
            if (c.holds == Holds::CopyAndAnothersFile)
                std::ofstream(fs::path(folder + L"\\settings.ini")) << "another's";
            if (c.held)
                held.push_back(CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                           nullptr));
            if (c.running) {
                ASSERT_TRUE(StartProcess(copy, L"remover.exe " + Widen(PathOf("Running\\uninstall.exe")), running));
                ASSERT_NE(nullptr, WaitForRemoverWindow(running.dwProcessId, HANG_MS));
            }
            if (c.linked)
                SetEnvironmentVariableW(L"REMOVER_FAKE_LINKED", c.name.c_str());
            if (!c.security.empty())
                SetEnvironmentVariableW((L"REMOVER_FAKE_SECURITY_OF_" + c.name).c_str(), c.security.c_str());
            if (c.untouchedForMinutes) {
                HANDLE handle = CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
                FILETIME now;
                GetSystemTimeAsFileTime(&now);
                ULARGE_INTEGER then = {{now.dwLowDateTime, now.dwHighDateTime}};
                then.QuadPart -= 3 * 60 * 10000000ULL;
                const FILETIME earlier = {then.LowPart, then.HighPart};
                EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &earlier));
                CloseHandle(handle);
            }
        }
        MakeFile("uninstall.exe");
        const std::set<fs::path> privateFolders = PrivateFolders(elevated);
        SetEnvironmentVariableA("REMOVER_FAKE_FOLDER_SECURITY", "1");
        SetEnvironmentVariableA("REMOVER_FAKE_NOT_ELEVATED", elevated ? nullptr : "1");
        EXPECT_EQ(static_cast<DWORD>(REMOVER_HANDED_OVER),
                  RunDriver("recipe_fake_driver.exe", Widen(PathOf("uninstall.exe"))));
        SetEnvironmentVariableA("REMOVER_FAKE_FOLDER_SECURITY", nullptr);
        SetEnvironmentVariableA("REMOVER_FAKE_NOT_ELEVATED", nullptr);
        SetEnvironmentVariableA("REMOVER_FAKE_LINKED", nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const bool swept = elevated ? c.sweptElevated : c.sweptUnelevated;
            EXPECT_EQ(!swept, fs::exists(base + c.name));
            // Nothing of a folder that stays is touched.
            if (!swept && c.holds != Holds::Nothing)
                EXPECT_TRUE(fs::exists(base + c.name + L"\\remover.exe"));
            if (!c.security.empty())
                SetEnvironmentVariableW((L"REMOVER_FAKE_SECURITY_OF_" + c.name).c_str(), nullptr);
        }
        PostMessageA(RemoverWindowOf(running.dwProcessId), WM_CLOSE, 0, 0);
        FinishProcess(running, HANG_MS);
        for (HANDLE file : held)
            CloseHandle(file);
        CloseHandle(runningTarget);
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        std::error_code ignored;
        for (const auto& c : cases)
            fs::remove_all(base + c.name, ignored);
        for (const fs::path& folder : NewPrivateFolders(privateFolders, elevated))
            fs::remove_all(folder, ignored);
        fs::remove_all(PathOf("Running"), ignored);
    }
}

// The copy is held against deletion from its first byte until remover.exe
// runs: another hand-over's sweep that tries it just before the start
// (faked) cannot take it.
TEST_F(RecipeHandOver, KeepsItsCopyFromOtherSweepsUntilRemoverRuns)
{
    MakeFile("uninstall.exe");
    const std::set<fs::path> privateFolders = PrivateFolders();
    SetEnvironmentVariableA("REMOVER_FAKE_DELETE_COPY_AT_START", "1");
    EXPECT_EQ(static_cast<DWORD>(REMOVER_HANDED_OVER),
              RunDriver("recipe_fake_driver.exe", Widen(PathOf("uninstall.exe"))));
    SetEnvironmentVariableA("REMOVER_FAKE_DELETE_COPY_AT_START", nullptr);
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    std::error_code ignored;
    for (const fs::path& folder : NewPrivateFolders(privateFolders))
        fs::remove_all(folder, ignored);
}

TEST_F(RecipeHandOver, CountsOnlyItsOwnRemoversWindow)
{
    ExpectOnlyItsOwnRemoversWindowCounted(
        [](Remover, const std::wstring& target) {
            return RunDriver("recipe_driver.exe", target, L"", NO_JOB, NO_JOB,
                             Widen(ProgramFolder() + "stand_in_remover.exe"));
        },
        RecipeOutcomes(NOT_STARTED));
}

// 255 bytes are handed over, and longer paths by a short form that fits;
// else the recipe says the path is too long.
TEST_F(RecipeHandOver, HandsOverPathsInAFormThatRemoverTakes)
{
    ExpectPathsHandedOverInAFormRemoverTakes(
        [](const std::wstring& target) { return RunDriver("recipe_driver.exe", target); },
        RecipeOutcomes(PATH_TOO_LONG), [](const std::wstring&) {});
}

TEST_F(RecipeHandOver, LeavesRemoverOutsideAJobThatWouldKillIt)
{
    ExpectRemoverOutlivesEachJob(RunDriverInJob, RecipeOutcomes(WOULD_DIE_WITH_JOB));
}

TEST_F(RecipeHandOver, SaysStartedInAJobWhenStillInAnOuterJob)
{
    ExpectRemoverInAnOuterJobHandedOver(RunDriverInJob, RecipeOutcomes(WOULD_DIE_WITH_JOB));
}

TEST_F(RecipeHandOver, SaysSoWhenTheJobLetsNothingLeave)
{
    ExpectNoRemoverInAJobThatLetsNothingLeave(RunDriverInJob, RecipeOutcomes(WOULD_DIE_WITH_JOB),
                                              [](const std::string&) {});
}

TEST_F(RecipeHandOver, ReadsTheJobsLimitsOnlyAfterARefusedBreakaway)
{
    ExpectJobLimitsReadOnlyAfterARefusedBreakaway(
        [](const std::wstring& target) { return RunDriver("recipe_fake_driver.exe", target); },
        RecipeOutcomes(WOULD_DIE_WITH_JOB));
}

// On 64-bit Windows the caller's System32 is the 64-bit one for a 64-bit
// caller, or a 32-bit one with redirection off, and the 32-bit twins'
// folder for a 32-bit caller with redirection on, but for the folders
// never redirected. The recipe hands remover.exe the one form that names
// that file for it, whatever the case of the path; on 32-bit Windows it
// hands the path over as it is.
TEST_F(RecipeHandOver, HandsOverTheSystem32FileThatTheCallerMeans)
{
    ExpectTheSystem32FileMeantGoes(
        {
            {"32-bit, redirection on", L"", false, "recipe_driver.exe", L""},
            {"32-bit, redirection off", L"", true, "recipe_driver.exe", L" unredirected"},
            {"64-bit", L"", true, "recipe_driver64.exe", L""},
            {"32-bit, redirection on, never redirected", L"drivers\\etc\\", true, "recipe_driver.exe", L""},
            // driverstore is not a row: Wine redirects it, as Vista and
            // Server 2008 do.
            {"32-bit, redirection on, catroot", L"catroot\\", true, "recipe_driver.exe", L""},
            {"32-bit, redirection on, catroot2", L"catroot2\\", true, "recipe_driver.exe", L""},
            {"32-bit, redirection on, logfiles", L"logfiles\\", true, "recipe_driver.exe", L""},
            {"32-bit, redirection on, spool", L"spool\\", true, "recipe_driver.exe", L""},
            {"32-bit, redirection on, in lower case", L"", false, "recipe_driver.exe", L"", true},
            {"64-bit, in lower case", L"", true, "recipe_driver64.exe", L"", true},
        },
        [](const std::wstring& target, const System32Case& c) { return RunDriver(c.program, target, c.option); });
}

// System32 and SysWOW64 are told apart by their whole file index, whose
// high words alone may differ (faked here): a 32-bit caller with
// redirection off still means the 64-bit file.
TEST_F(RecipeHandOver, TellsSystem32FromItsTwinByTheWholeIndex)
{
    SetEnvironmentVariableA("REMOVER_FAKE_FOLDER_INDEX", "1");
    ExpectTheSystem32FileMeantGoes(
        {
            {"32-bit, redirection off", L"", true, "recipe_fake_driver.exe", L" unredirected"},
            {"32-bit, redirection on", L"", false, "recipe_fake_driver.exe", L""},
        },
        [](const std::wstring& target, const System32Case& c) { return RunDriver(c.program, target, c.option); });
    SetEnvironmentVariableA("REMOVER_FAKE_FOLDER_INDEX", nullptr);
}

// A System32 name of any length, from a 32-bit caller and, on 64-bit
// Windows, from a 64-bit one: too long, never a crash.
TEST_F(RecipeHandOver, SaysALongSystem32NameIsTooLong)
{
    wchar_t folder[MAX_PATH];
    std::vector<std::string> drivers = {"recipe_driver.exe"};
    if (GetSystemWow64DirectoryW(folder, MAX_PATH) != 0)
        drivers.push_back("recipe_driver64.exe");
    for (const std::string& driver : drivers) {
        SCOPED_TRACE(driver);
        ExpectLongSystem32NamesTooLong([&](const std::wstring& target) { return RunDriver(driver, target); },
                                       RecipeOutcomes(PATH_TOO_LONG), PATH_TOO_LONG);
    }
}

// A caller that loses the CPU right after it has resumed remover.exe may
// look only once remover.exe has deleted a file that nobody holds, at its
// first tick, and ended: that is a hand-over done, never a refusal. A file
// that another process deleted in a race, after the call began and before
// remover.exe started, is still refused.
TEST_F(RecipeHandOver, SaysHandedOverWhenRemoverHasEndedWithTheFileGone)
{
    const struct {
        const char* what;
        bool deletedAtCopy;
        DWORD status;
    } cases[] = {
        {"a file nobody holds", false, REMOVER_HANDED_OVER},
        {"a file deleted by another while remover.exe is copied", true, REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("App");
        MakeFile("App\\uninstall.exe");
        const std::string target = PathOf("App\\uninstall.exe");
        SetEnvironmentVariableA("REMOVER_FAKE_HOLD_BACK_MS", "1500");
        SetEnvironmentVariableA("REMOVER_FAKE_DELETE_AT_COPY", c.deletedAtCopy ? target.c_str() : nullptr);
        const DWORD status = RunDriver("recipe_fake_driver.exe", Widen(target));
        SetEnvironmentVariableA("REMOVER_FAKE_HOLD_BACK_MS", nullptr);
        SetEnvironmentVariableA("REMOVER_FAKE_DELETE_AT_COPY", nullptr);
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.deletedAtCopy, Exists("App"));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        std::error_code ignored;
        fs::remove_all(PathOf("App"), ignored);
    }
}

// A deletion that Windows denies for good is known before remover.exe
// starts, with the caller's own token, which remover.exe gets: an open
// with the right to delete fails (an access list, a read-only medium), or
// the volume says it is read-only (faked, as Wine as root grants every
// deletion). "Denied", and nothing is copied or started. A holder that
// shares no deletion is no denial: the file is handed over.
TEST_F(RecipeHandOver, TellsADenialBeforeStartingRemover)
{
    const struct {
        const char* what;
        const char* fake;
        const char* value;
        DWORD status;
    } cases[] = {
        {"an access list", "REMOVER_FAKE_DELETE_ERROR", "5", REMOVER_DENIED},
        {"a read-only medium", "REMOVER_FAKE_DELETE_ERROR", "19", REMOVER_DENIED},
        {"a read-only volume", "REMOVER_FAKE_READ_ONLY_VOLUME", "1", REMOVER_DENIED},
        {"a holder that shares no deletion", "REMOVER_FAKE_DELETE_ERROR", "32", REMOVER_HANDED_OVER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("App");
        const std::string target = PathOf("App\\uninstall.exe");
        HANDLE held = HoldNewFile(target);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        const std::set<fs::path> privateFolders = PrivateFolders();
        SetEnvironmentVariableA(c.fake, c.value);
        const DWORD status = RunDriver("recipe_fake_driver.exe", Widen(target));
        SetEnvironmentVariableA(c.fake, nullptr);
        EXPECT_EQ(c.status, status);
        const std::vector<fs::path> made = NewPrivateFolders(privateFolders);
        EXPECT_EQ(c.status == REMOVER_HANDED_OVER ? 1u : 0u, made.size()) << "copies of remover.exe";
        CloseHandle(held);
        if (c.status == REMOVER_HANDED_OVER)
            EXPECT_LT(0, WaitUntilGone(target, HANG_MS));
        else
            EXPECT_TRUE(PathExists(target));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        std::error_code ignored;
        fs::remove_all(PathOf("App"), ignored);
        for (const fs::path& folder : made)
            fs::remove_all(folder, ignored);
    }
}

// The bound counts from the call: a caller on a starved machine, where
// starting remover.exe alone takes seconds (faked), still returns within
// the documented bound and what ending remover.exe takes, here from a stand-in
// that never makes its window.
TEST_F(RecipeHandOver, ReturnsWithinTheBoundFromTheCall)
{
    MakeFolder("App");
    const std::string target = PathOf("App\\uninstall.exe");
    HANDLE held = HoldNewFile(target);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    SetEnvironmentVariableA("REMOVER_FAKE_SLOW_START_MS", "3000");
    SetEnvironmentVariableA("REMOVER_STAND_IN", "never");
    const double started = NowMs();
    const DWORD status = RunDriver("recipe_fake_driver.exe", Widen(target), L"", NO_JOB, NO_JOB,
                                   Widen(ProgramFolder() + "stand_in_remover.exe"));
    const double spent = NowMs() - started;
    SetEnvironmentVariableA("REMOVER_FAKE_SLOW_START_MS", nullptr);
    SetEnvironmentVariableA("REMOVER_STAND_IN", nullptr);
    CloseHandle(held);
    EXPECT_EQ(NOT_STARTED, status);
    // The guide's 5 s; starting the driver and ending the stand-in take a
    // little more.
    EXPECT_LT(spent, 5000 + 1500.0);
    EXPECT_FALSE(StandInRuns());
}

// Windows takes a path of MAX_PATH characters or more for its short form
// only as \\?\ and the path (Wine takes any, so the driver's fake takes
// them as Windows does): such a path, whose short form fits, is handed over.
TEST_F(RecipeHandOver, AsksForTheShortFormOfALongPathByItsLongForm)
{
    MakeFolder("L");
    std::string folder = PathOf("L");
    while (folder.size() < MAX_PATH)
        folder += "\\" + std::string(60, 'x');
    fs::create_directories(folder);
    const std::string target = folder + "\\uninstall.exe";
    // This test's own calls take the path so too, and only in their wide forms.
    const std::wstring longForm = L"\\\\?\\" + Widen(target);
    HANDLE held = CreateFileW(longForm.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    wchar_t shortForm[MAX_PATH];
    const DWORD shortLength = GetShortPathNameW(longForm.c_str(), shortForm, MAX_PATH);
    if (shortLength == 0 || shortLength > 255 + 4) {
        std::cout << "This volume has no short names: not checked.\n";
        CloseHandle(held);
        return;
    }

    EXPECT_EQ(0u, RunDriver("recipe_fake_driver.exe", Widen(target)));
    CloseHandle(held);
    const double started = NowMs();
    while (GetFileAttributesW((L"\\\\?\\" + Widen(folder)).c_str()) != INVALID_FILE_ATTRIBUTES &&
           NowMs() - started < HANG_MS)
        Sleep(10);
    EXPECT_LT(NowMs() - started, HANG_MS) << "the folder stays";
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
}

// The fall-back renames and asks Windows to delete at boot only a file on
// a volume of the machine's, then its folder: a folder, which Windows keeps
// at boot while it holds the user's files, or a file on a network share,
// which a deletion at boot cannot reach, is left as it is, with nothing
// asked; and a file whose deletion Windows does not grant (but to an
// elevated caller) gets its own name back.
TEST_F(RecipeHandOver, FallsBackOnlyOnALocalFile)
{
    constexpr DWORD SCHEDULED = FALL_BACK_STATUS + REBOOT_SCHEDULED,
                    NOT_A_LOCAL_FILE = FALL_BACK_STATUS + REBOOT_NOT_A_LOCAL_FILE,
                    NOT_GRANTED = FALL_BACK_STATUS + REBOOT_NOT_GRANTED;
    const struct {
        const char* what;
        bool folder;
        const char* fake; // the fake of fake_windows.h that the caller runs with
        DWORD status;
        size_t length = 258;
    } cases[] = {
        // DeleteAfterExit tells a folder before anything: asked alone.
        {"a folder", true, nullptr, NOT_A_LOCAL_FILE},
        {"a file on a network share", false, "REMOVER_FAKE_REMOTE", NOT_A_LOCAL_FILE},
        {"a file, unelevated", false, "REMOVER_FAKE_NOT_ELEVATED", NOT_GRANTED},
        // Last: the folder, the same in each row of a length, is then left
        // to the reboot.
        {"a file", false, nullptr, SCHEDULED},
        // Renamed and asked for by its \\?\ form, which Windows takes past
        // MAX_PATH (faked).
        {"a file past MAX_PATH", false, nullptr, SCHEDULED, 300},
        // Its new name is longer than the longest path the recipe takes.
        {"a file near the longest path", false, nullptr, SCHEDULED, 1015},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Too long for remover.exe, in every form.
        const PathWithoutShorterForm deep(c.length);
        ASSERT_FALSE(deep.file().empty());
        const fs::path target = deep.file();
        if (c.folder) {
            fs::create_directory(target);
            std::ofstream(target / "settings.ini") << "the user's settings";
        } else {
            std::ofstream(target) << "the uninstaller";
        }
        if (c.fake != nullptr)
            SetEnvironmentVariableA(c.fake, "1");
        const DWORD status =
            RunDriver("recipe_fake_driver.exe", target.wstring(), c.folder ? L" reboot-only" : L" fall-back");
        if (c.fake != nullptr)
            SetEnvironmentVariableA(c.fake, nullptr);
        EXPECT_EQ(c.status, status);
        // Looked at by the \\?\ form, which reaches past MAX_PATH.
        const std::wstring reach = L"\\\\?\\" + target.wstring();
        EXPECT_EQ(c.status != SCHEDULED, GetFileAttributesW(reach.c_str()) != INVALID_FILE_ATTRIBUTES) << "renamed";
        size_t renamed = 0;
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((L"\\\\?\\" + target.parent_path().wstring() + L"\\*").c_str(), &entry);
        ASSERT_NE(INVALID_HANDLE_VALUE, find);
        do {
            const std::wstring name = entry.cFileName, prefix = target.filename().wstring() + L".remover-";
            if (name.rfind(prefix, 0) == 0) {
                // The whole new name: .remover-<process>-<tick>, never cut.
                const size_t dash = name.find(L'-', prefix.size());
                EXPECT_TRUE(dash != std::wstring::npos && dash > prefix.size() && dash + 1 < name.size() &&
                            name.find_first_not_of(L"0123456789", prefix.size()) == dash &&
                            name.find_first_not_of(L"0123456789", dash + 1) == std::wstring::npos)
                    << std::string(name.begin(), name.end());
                ++renamed;
                EXPECT_TRUE(IsPendingDeletion((target.parent_path() / entry.cFileName).wstring()));
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
        EXPECT_EQ(c.status == SCHEDULED ? 1u : 0u, renamed);
        EXPECT_FALSE(IsPendingDeletion(target.wstring()));
        EXPECT_EQ(c.status == SCHEDULED, IsPendingDeletion(target.parent_path().wstring())) << "its folder";
    }
}

// A name that another process has taken already, the private folder's or
// the fall-back's new name (faked, once each), is no failure: another is
// tried, and the file is handed over, or renamed and that name scheduled.
TEST_F(RecipeHandOver, TriesAnotherNameWhereOneIsTaken)
{
    MakeFolder("App");
    const std::string target = PathOf("App\\uninstall.exe");
    HANDLE held = HoldNewFile(target);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    SetEnvironmentVariableA("REMOVER_FAKE_TAKEN_ONCE", "1");
    EXPECT_EQ(static_cast<DWORD>(REMOVER_HANDED_OVER), RunDriver("recipe_fake_driver.exe", Widen(target)));
    CloseHandle(held);
    EXPECT_LT(0, WaitUntilGone(target, HANG_MS));
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));

    // Too long for remover.exe in every form: the fall-back.
    const PathWithoutShorterForm deep(258);
    ASSERT_FALSE(deep.file().empty());
    std::ofstream(deep.file()) << "the uninstaller";
    const DWORD status = RunDriver("recipe_fake_driver.exe", Widen(deep.file()), L" fall-back");
    SetEnvironmentVariableA("REMOVER_FAKE_TAKEN_ONCE", nullptr);
    EXPECT_EQ(FALL_BACK_STATUS + REBOOT_SCHEDULED, status);
    EXPECT_FALSE(fs::exists(deep.file()));
    size_t renamed = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(deep.file()).parent_path()))
        renamed += IsPendingDeletion(entry.path().wstring()) ? 1 : 0;
    EXPECT_EQ(1u, renamed);
}

// A read-only file that remover.exe gives up at its first attempt, as
// Windows denies its deletion for good: "denied", and no fall-back: the
// file keeps its name, and nothing is asked of the reboot.
TEST_F(RecipeHandOver, FallsNotBackOnADenial)
{
    MakeFolder("App");
    const std::string target = PathOf("App\\uninstall.exe");
    HANDLE held = HoldNewFile(target);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    SetEnvironmentVariableA("REMOVER_STAND_IN", "gives-up");
    const DWORD status = RunDriver("recipe_driver.exe", Widen(target), L" fall-back", NO_JOB, NO_JOB,
                                   Widen(ProgramFolder() + "stand_in_remover.exe"));
    SetEnvironmentVariableA("REMOVER_STAND_IN", nullptr);
    CloseHandle(held);
    EXPECT_EQ(static_cast<DWORD>(REMOVER_DENIED), status);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(IsPendingDeletion(Widen(target)));
    for (const std::wstring& deletion : PendingDeletions())
        EXPECT_NE(0u, deletion.rfind(Widen(target), 0)) << std::string(deletion.begin(), deletion.end());
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// remover.exe ends without a window where it cannot make one, as where the
// desktop has none to give (under Wine, a desktop process that failed to
// start on a starved machine): that is no refusal of the path, and the
// caller, which cannot make one either, says remover.exe did not start.
TEST_F(RecipeHandOver, SaysNotStartedWhereNoWindowCanBeMade)
{
    const struct {
        const char* what;
        const char* noWindows;
        DWORD status;
    } cases[] = {
        {"windows can be made", nullptr, REFUSED},
        {"no window can be made", "1", NOT_STARTED},
    };
    const std::wstring standIn = Widen(ProgramFolder() + "stand_in_remover.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("App");
        MakeFile("App\\uninstall.exe");
        SetEnvironmentVariableA("REMOVER_STAND_IN", "ends");
        SetEnvironmentVariableA("REMOVER_FAKE_NO_WINDOWS", c.noWindows);
        const DWORD status =
            RunDriver("recipe_fake_driver.exe", Widen(PathOf("App\\uninstall.exe")), L"", NO_JOB, NO_JOB, standIn);
        SetEnvironmentVariableA("REMOVER_FAKE_NO_WINDOWS", nullptr);
        SetEnvironmentVariableA("REMOVER_STAND_IN", nullptr);
        EXPECT_EQ(c.status, status);
        EXPECT_TRUE(Exists("App\\uninstall.exe"));
        std::error_code ignored;
        fs::remove_all(PathOf("App"), ignored);
    }
}

// A path longer than remover.exe takes goes by its short form, in the drive
// form that remover.exe takes (C:\\..., never \\?\\C:\\...), also where that
// form is 252 to 255 bytes long: the command line remover.exe gets ends in
// it.
TEST_F(RecipeHandOver, HandsOverTheShortFormInTheDriveForm)
{
    for (size_t folderLength : {239u, 240u, 241u, 242u}) {
        SCOPED_TRACE(folderLength);
        const PathWithoutShorterForm deep(folderLength);
        ASSERT_FALSE(deep.file().empty());
        fs::create_directory(deep.file());
        const std::string target = deep.file() + "\\" + std::string(40, 'l') + ".exe";
        // Past MAX_PATH: held, and asked for its short form, by its \\?\\ form.
        const std::wstring longForm = L"\\\\?\\" + Widen(target);
        HANDLE held = CreateFileW(longForm.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        wchar_t asked[MAX_PATH];
        const DWORD askedLength = GetShortPathNameW(longForm.c_str(), asked, MAX_PATH);
        const wchar_t* shortForm = asked + 4;
        const DWORD length = askedLength - 4;
        if (askedLength < 4 || length != folderLength + 13) {
            CloseHandle(held);
            GTEST_SKIP() << "This volume gives no short name of 12 characters";
        }
        const std::string record = PathOf("command-line.txt");
        SetEnvironmentVariableA("REMOVER_RECORD", record.c_str());
        // Against Windows's limit of a path as it is to MAX_PATH (faked).
        const DWORD status = RunDriver("recipe_fake_driver.exe", Widen(target), L"", NO_JOB, NO_JOB,
                                       Widen(ProgramFolder() + "stand_in_remover.exe"));
        SetEnvironmentVariableA("REMOVER_RECORD", nullptr);
        EXPECT_EQ(static_cast<DWORD>(REMOVER_HANDED_OVER), status);
        CloseStandIn();
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        CloseHandle(held);
        std::ifstream file(record, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        const std::wstring tail = L" " + std::wstring(shortForm, length);
        EXPECT_TRUE(line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            << std::string(line.begin(), line.end());
        DeleteFileA(record.c_str());
    }
}

// A long path on a share goes by the short form of its \\?\\UNC\\ form,
// given back as the share's own: \\\\server\\share\\..., both leading
// backslashes kept (the share and its short names faked, as Wine has none).
TEST_F(RecipeHandOver, HandsOverAShareFileByItsShortForm)
{
    const std::wstring target = L"\\\\server\\share\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'f') + L".exe";
    const std::string record = PathOf("command-line.txt");
    SetEnvironmentVariableA("REMOVER_RECORD", record.c_str());
    SetEnvironmentVariableA("REMOVER_FAKE_SHARE", "1");
    const DWORD status = RunDriver("recipe_fake_driver.exe", target, L"", NO_JOB, NO_JOB,
                                   Widen(ProgramFolder() + "stand_in_remover.exe"));
    SetEnvironmentVariableA("REMOVER_FAKE_SHARE", nullptr);
    SetEnvironmentVariableA("REMOVER_RECORD", nullptr);
    EXPECT_EQ(static_cast<DWORD>(REMOVER_HANDED_OVER), status);
    CloseStandIn();
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    std::ifstream file(record, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    const std::wstring tail = L" \\\\server\\share\\SHORT~1\\FILE~1.EXE";
    EXPECT_TRUE(line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        << std::string(line.begin(), line.end());
}

// A short form counts in UTF-8 bytes too: one of at most 255 characters
// but more (Windows's short names may hold any letter; Wine's are ASCII,
// so the driver fakes them) is too long.
TEST_F(RecipeHandOver, HandsOverNoShortFormOfMoreThan255Bytes)
{
    MakeFolder("L");
    const std::string target = PathOf("L") + "\\" + std::string(256 - PathOf("L").size() - 1, 'x');
    HANDLE held = HoldNewFile(target);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    SetEnvironmentVariableA("REMOVER_FAKE_UTF8_SHORT_NAMES", "1");
    const DWORD status = RunDriver("recipe_fake_driver.exe", Widen(target));
    SetEnvironmentVariableA("REMOVER_FAKE_UTF8_SHORT_NAMES", nullptr);
    EXPECT_EQ(PATH_TOO_LONG, status);
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    CloseHandle(held);
}

// Elevated, the private folder is asked for with a protected access list
// that lets in SYSTEM and Administrators alone, nothing inherited from the
// Windows temporary folder: checked in what is asked of Windows, as Wine
// reads a protected list back as an unprotected one.
TEST_F(RecipeHandOver, AsksForAPrivateFolderOfSystemAndAdministratorsAlone)
{
    if (!IsElevated())
        GTEST_SKIP() << "this process is not elevated: the recipe asks for no access list";
    MakeFolder("App");
    MakeFile("App\\uninstall.exe");
    const std::string record = PathOf("access-list.txt");
    SetEnvironmentVariableA("REMOVER_FAKE_RECORD_ACCESS_LIST", record.c_str());
    const std::set<fs::path> privateFolders = PrivateFolders();
    const DWORD status = RunDriver("recipe_fake_driver.exe", Widen(PathOf("App\\uninstall.exe")), L"", NO_JOB,
                                   NO_JOB, Widen(ProgramFolder() + "stand_in_remover.exe"));
    SetEnvironmentVariableA("REMOVER_FAKE_RECORD_ACCESS_LIST", nullptr);
    EXPECT_EQ(static_cast<DWORD>(REMOVER_HANDED_OVER), status);
    CloseStandIn();
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    std::ifstream file(record, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::wstring sddl(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    EXPECT_EQ(0u, sddl.rfind(L"D:P", 0)) << std::string(sddl.begin(), sddl.end());
    const std::vector<std::wstring> trustees = TrusteesOf(sddl);
    EXPECT_FALSE(trustees.empty());
    for (const std::wstring& trustee : trustees)
        EXPECT_TRUE(trustee == L"SY" || trustee == L"BA") << std::string(trustee.begin(), trustee.end());
    std::error_code ignored;
    for (const fs::path& folder : NewPrivateFolders(privateFolders))
        fs::remove_all(folder, ignored);
}

// A name too long for the fall-back's new name, its suffix included, is
// not renamed, never cut or written past its buffer: nothing is asked of
// the reboot, and the file stays as it was. Given in its \\?\ form, which
// Windows opens at any length (Wine opens the plain form too).
TEST_F(RecipeHandOver, RenamesNoFileWhoseNewNameWouldNotFit)
{
    MakeFolder("L");
    std::string folder = PathOf("L");
    while (folder.size() < 1100)
        folder += "\\" + std::string(100, 'x');
    fs::create_directories(folder);
    const std::wstring target = L"\\\\?\\" + Widen(folder + "\\uninstall.exe");
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);

    EXPECT_EQ(FALL_BACK_STATUS + REBOOT_NOT_RENAMED, RunDriver("recipe_driver.exe", target, L" fall-back"));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(target.c_str()));
    EXPECT_FALSE(IsPendingDeletion(target.substr(4)));
}

} // namespace
