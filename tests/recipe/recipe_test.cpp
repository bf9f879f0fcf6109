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

#include "harness.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

bool IsElevated()
{
    TOKEN_ELEVATION elevation = {};
    DWORD size = sizeof elevation;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    GetTokenInformation(token, TokenElevation, &elevation, size, &size);
    CloseHandle(token);
    return elevation.TokenIsElevated != 0;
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
    MakeFolder("App");
    const fs::path app = PathOf("App");
    fs::copy_file(ProgramFolder() + "delete_after_exit.exe", app / "uninstall.exe");
    fs::copy_file(ProgramFolder() + "remover.exe", app / "remover.exe");

    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartProcess((app / "uninstall.exe").string(), "uninstall.exe", process));
    const DWORD uninstallerId = process.dwProcessId;
    ASSERT_EQ(0u, FinishProcess(process, HANG_MS));
    EXPECT_GT(WaitUntilGone(app.string(), HANG_MS), 0) << "the install folder stays";

    // Where the copy went: a folder named after the uninstaller's process.
    wchar_t base[MAX_PATH];
    const bool elevated = IsElevated();
    if (elevated) {
        GetSystemWindowsDirectoryW(base, MAX_PATH);
        lstrcatW(base, L"\\Temp\\");
    } else {
        GetTempPathW(MAX_PATH, base);
    }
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
    if (elevated) {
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

// DeleteAfterExit(remover, target) as the recipe's driver calls it, to its
// end; the exit status is its result.
DWORD RunDriver(const std::string& driver, const std::wstring& target, const wchar_t* option = L"")
{
    PROCESS_INFORMATION process = {};
    if (!StartProcess(Widen(ProgramFolder() + driver),
                      L"driver \"" + Widen(ProgramFolder()) + L"remover.exe\" \"" + target + L"\"" + option, process))
        return GetLastError();
    return FinishProcess(process, HANG_MS);
}

// remover.exe takes at most 255 bytes (TARGET_PATH_SIZE less its
// terminator): the recipe hands over a held file of 255 and returns only
// once remover.exe has noted it, which its window shows (it is made only
// after the target is identified); at 256 it starts nothing and says so.
TEST_F(CRecipe, HandsOverPathsOfUpTo255BytesOnceRemoverHasNotedThem)
{
    const struct {
        size_t bytes;
        DWORD result;
    } cases[] = {{255, 0}, {256, 2}}; // REMOVER_STARTED, REMOVER_PATH_TOO_LONG
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        MakeFolder("L");
        const std::string folder = PathOf("L") + "\\";
        const std::string target = folder + std::string(c.bytes - folder.size(), 'x');
        ASSERT_EQ(c.bytes, target.size());
        HANDLE held = HoldNewFile(target);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);

        EXPECT_EQ(c.result, RunDriver("recipe_driver.exe", Widen(target)));
        EXPECT_EQ(c.result == 0, FindWindowA(REMOVER_CLASS_NAME_TEXT, nullptr) != nullptr);
        CloseHandle(held);
        if (c.result == 0)
            EXPECT_GT(WaitUntilGone(PathOf("L"), HANG_MS), 0);
        else
            EXPECT_TRUE(Exists("L"));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        fs::remove_all(PathOf("L"));
    }
}

// The recipe's DeleteAfterExit on a held file, from inside each kind of job
// that uninstallers are started in: the job closes once the caller has
// exited, and ends what it kills. remover.exe must then still be waiting,
// outside the job, and delete the file once it is released; where the job
// lets nothing leave, the recipe says so and leaves nothing running.
class RecipeInAJob : public ScratchFolder {
protected:
    DWORD HandOverInJob(const Job& job, const std::string& target)
    {
        const std::wstring driver = Widen(ProgramFolder() + "recipe_driver.exe");
        const std::wstring remover = Widen(ProgramFolder() + "remover.exe");
        return RunToEndInJob(driver, L"recipe_driver \"" + remover + L"\" \"" + Widen(target) + L"\"",
                             job.limits);
    }
};

TEST_F(RecipeInAJob, LeavesRemoverOutsideAJobThatWouldKillIt)
{
    for (const Job& job : JOBS) {
        if (job.limits == JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE)
            continue; // below: it lets nothing leave
        SCOPED_TRACE(job.what);
        MakeFolder("App");
        const std::string target = PathOf("App\\uninstall.exe");
        HANDLE held = HoldNewFile(target);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);

        EXPECT_EQ(0u, HandOverInJob(job, target));
        Sleep(2 * REMOVE_TIMER_MS);
        CloseHandle(held);
        EXPECT_GT(WaitUntilGone(PathOf("App"), HANG_MS), 0) << "remover.exe ended with the job";
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    }
}

TEST_F(RecipeInAJob, SaysSoWhenTheJobLetsNothingLeave)
{
    if (!JobLimitsAreReported())
        GTEST_SKIP() << "this system does not report a job's limits (Wine 8): the caller cannot tell";
    MakeFolder("App");
    const std::string target = PathOf("App\\uninstall.exe");
    HANDLE held = HoldNewFile(target);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    EXPECT_EQ(3u, HandOverInJob(JOBS[2], target)); // REMOVER_WOULD_DIE_WITH_JOB
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    CloseHandle(held);
    EXPECT_TRUE(Exists("App\\uninstall.exe"));
}

// On 64-bit Windows the caller's System32 is the 64-bit one for a 64-bit
// caller, or a 32-bit one with redirection off, and the 32-bit twins'
// folder for a 32-bit caller with redirection on, but for the folders
// never redirected. The recipe hands remover.exe the one form that names
// that file for it: the file meant goes, its twin stays.
TEST_F(CRecipe, HandsOverTheSystem32FileThatTheCallerMeans)
{
    wchar_t folder[MAX_PATH];
    if (GetSystemWow64DirectoryW(folder, MAX_PATH) == 0)
        GTEST_SKIP() << "32-bit Windows: nothing is redirected";
    GetWindowsDirectoryW(folder, MAX_PATH);
    const std::wstring windows = std::wstring(folder) + L"\\";
    const std::wstring name = L"remover-recipe-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    const struct {
        const char* caller;
        const char* driver;
        bool unredirected;
        std::wstring subfolder;
        bool nativeGoes;
    } cases[] = {
        {"32-bit, redirection on", "recipe_driver.exe", false, L"", false},
        {"32-bit, redirection off", "recipe_driver.exe", true, L"", true},
        {"64-bit", "recipe_driver64.exe", false, L"", true},
        {"32-bit, redirection on, never redirected", "recipe_driver.exe", false, L"drivers\\etc\\", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        const std::wstring native = windows + L"Sysnative\\" + c.subfolder + name;
        const std::wstring twin = windows + L"SysWOW64\\" + c.subfolder + name;
        std::ofstream(fs::path(native)) << "64-bit";
        const bool twinMade = c.subfolder.empty();
        if (twinMade)
            std::ofstream(fs::path(twin)) << "32-bit";
        const std::wstring target = windows + L"System32\\" + c.subfolder + name;
        EXPECT_EQ(0u, RunDriver(c.driver, target, c.unredirected ? L" unredirected" : L""));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));

        EXPECT_EQ(!c.nativeGoes, fs::exists(fs::path(native)));
        if (twinMade)
            EXPECT_EQ(c.nativeGoes, fs::exists(fs::path(twin)));
        std::error_code ignored;
        fs::remove(fs::path(native), ignored);
        fs::remove(fs::path(twin), ignored);
    }
}

} // namespace
