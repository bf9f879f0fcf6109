#include "caller_cases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"

namespace fs = std::filesystem;

void CallerCases::ExpectPathsOfUpTo255BytesHandedOver(const HandOver& handOver, DWORD tooLongStatus,
                                                      const std::function<void(const std::string&)>& alsoWhenTooLong)
{
    for (size_t bytes : {255, 256}) {
        SCOPED_TRACE(bytes);
        MakeFolder("L");
        const std::string folder = PathOf("L") + "\\";
        const std::string target = folder + std::string(bytes - folder.size(), 'x');
        HANDLE held = HoldNewFile(target);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);

        const bool fits = bytes == 255;
        EXPECT_EQ(fits ? 0u : tooLongStatus, handOver(target));
        EXPECT_EQ(fits, FindWindowA(REMOVER_CLASS_NAME_TEXT, nullptr) != nullptr);
        if (!fits)
            alsoWhenTooLong(target);
        CloseHandle(held);
        if (fits)
            EXPECT_GT(WaitUntilGone(PathOf("L"), HANG_MS), 0);
        else
            EXPECT_TRUE(Exists("L"));
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        fs::remove_all(PathOf("L"));
    }
}

void CallerCases::ExpectRemoverOutlivesEachJob(const HandOverInJob& handOver)
{
    for (const Job& job : JOBS) {
        if (job.limits == JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE)
            continue; // it lets nothing leave: the caller must say so instead
        SCOPED_TRACE(job.what);
        MakeFolder("App");
        const std::string target = PathOf("App\\uninstall.exe");
        HANDLE held = HoldNewFile(target);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);

        EXPECT_EQ(0u, handOver(target, job.limits));
        Sleep(2 * REMOVE_TIMER_MS);
        CloseHandle(held);
        EXPECT_GT(WaitUntilGone(PathOf("App"), HANG_MS), 0) << "remover.exe ended with the job";
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    }
}

void CallerCases::ExpectNoRemoverInAJobThatLetsNothingLeave(
    const HandOverInJob& handOver, DWORD refusedStatus, const std::function<void(const std::string&)>& alsoWhenRefused)
{
    if (!JobLimitsAreReported())
        GTEST_SKIP() << "this system does not report a job's limits (Wine 8): the caller cannot tell";
    MakeFolder("App");
    const std::string target = PathOf("App\\uninstall.exe");
    HANDLE held = HoldNewFile(target);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    EXPECT_EQ(refusedStatus, handOver(target, JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE));
    EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
    alsoWhenRefused(target);
    CloseHandle(held);
    EXPECT_TRUE(Exists("App\\uninstall.exe"));
}

void CallerCases::ExpectTheSystem32FileMeantGoes(const std::vector<System32Case>& cases,
                                                 const HandOverAs& handOver)
{
    wchar_t folder[MAX_PATH];
    if (GetSystemWow64DirectoryW(folder, MAX_PATH) == 0)
        GTEST_SKIP() << "32-bit Windows: nothing is redirected";
    GetWindowsDirectoryW(folder, MAX_PATH);
    const std::wstring windows = std::wstring(folder) + L"\\";
    const std::wstring name = L"remover-caller-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    for (const System32Case& c : cases) {
        SCOPED_TRACE(c.caller);
        // Each by the one name that means it to this 32-bit test.
        const fs::path native = windows + L"Sysnative\\" + c.subfolder + name;
        const fs::path twin = windows + L"SysWOW64\\" + c.subfolder + name;
        std::ofstream(native) << "64-bit";
        const bool twinMade = c.subfolder.empty();
        if (twinMade)
            std::ofstream(twin) << "32-bit";

        EXPECT_EQ(0u, handOver(windows + L"System32\\" + c.subfolder + name, c));
        // Under WOW64 in Wine, WaitForInputIdle may return before the first
        // remover.exe of a session has its window: wait for the file meant,
        // not for the window to go.
        EXPECT_GT(WaitUntilGone(fs::path(c.nativeGoes ? native : twin).string(), HANG_MS), 0.0);
        EXPECT_TRUE(WaitUntilNoRemoverWindow(HANG_MS));
        EXPECT_EQ(!c.nativeGoes, fs::exists(native));
        if (twinMade)
            EXPECT_EQ(c.nativeGoes, fs::exists(twin));
        std::error_code ignored;
        fs::remove(native, ignored);
        fs::remove(twin, ignored);
    }
}
