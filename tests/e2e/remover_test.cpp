// remover.exe driven as a separate process, the way an uninstaller and the
// rest of the system meet it: exact command lines, show flags, working
// folders, files held open and released, its window found and closed from
// outside. Time bounds are generous; they only catch a hang.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "scratch_folder.h"

namespace {

const DWORD HANG_MS = 10000;

std::vector<std::string> WindowsMade;

void CALLBACK RecordWindowMade(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD)
{
    if (object != OBJID_WINDOW)
        return;
    char className[256] = "";
    GetClassNameA(window, className, sizeof className);
    WindowsMade.push_back(className);
}

// A file held open without delete sharing, as a running program holds its exe.
class HeldFile {
public:
    explicit HeldFile(const std::string& path) : handle_(HoldNewFile(path)) {}
    ~HeldFile() { Release(); }
    bool IsHeld() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release()
    {
        if (IsHeld())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

class Remover : public ScratchFolder {
protected:
    void TearDown() override
    {
        for (const PROCESS_INFORMATION& process : started_) {
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, HANG_MS);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        ScratchFolder::TearDown();
    }

    // Starts remover.exe with exactly this command line.
    PROCESS_INFORMATION Start(const std::string& commandLine, const char* workingFolder = nullptr,
                              DWORD showFlag = NO_SHOW_FLAG)
    {
        PROCESS_INFORMATION process = {};
        const std::string exe = ProgramFolder() + "remover.exe";
        EXPECT_TRUE(StartProcess(exe, commandLine, process, workingFolder, showFlag))
            << exe << " error " << GetLastError();
        started_.push_back(process);
        return process;
    }

    // The class of every window that remover.exe makes within watchMs or
    // until it exits, seen through a WinEvent hook set before it starts to run.
    std::vector<std::string> WatchWindowsMade(const std::string& commandLine, DWORD watchMs)
    {
        PROCESS_INFORMATION process = {};
        EXPECT_TRUE(StartProcess(ProgramFolder() + "remover.exe", commandLine, process, nullptr,
                                 NO_SHOW_FLAG, CREATE_SUSPENDED));
        started_.push_back(process);
        WindowsMade.clear();
        HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr,
                                             RecordWindowMade, process.dwProcessId, 0,
                                             WINEVENT_OUTOFCONTEXT);
        EXPECT_NE(nullptr, hook);
        ResumeThread(process.hThread);
        const DWORD start = GetTickCount();
        bool exited = false;
        // Events come as messages; after the exit, one more round for those still queued.
        for (int roundsAfterExit = 0; roundsAfterExit < 3 && GetTickCount() - start < watchMs;) {
            exited |= MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 20, QS_ALLINPUT) ==
                      WAIT_OBJECT_0;
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
            roundsAfterExit += exited;
        }
        UnhookWinEvent(hook);
        return WindowsMade;
    }

    PROCESS_INFORMATION StartOn(const std::string& target, const char* workingFolder = nullptr)
    {
        return Start("remover.exe " + target, workingFolder);
    }

    // The exit status, or STILL_ACTIVE when the process did not end in time.
    static DWORD WaitForExit(const PROCESS_INFORMATION& process, DWORD milliseconds = HANG_MS)
    {
        DWORD status = STILL_ACTIVE;
        WaitForSingleObject(process.hProcess, milliseconds);
        GetExitCodeProcess(process.hProcess, &status);
        return status;
    }

    // Sends WM_CLOSE as another program would and expects an orderly exit.
    static void CloseFromOutside(const PROCESS_INFORMATION& process)
    {
        HWND window = RemoverWindowOf(process.dwProcessId);
        ASSERT_NE(nullptr, window);
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(0u, WaitForExit(process));
    }

    std::string MakeTool(const std::string& folder = "Tool")
    {
        MakeFolder(folder);
        MakeFile(folder + "\\tool.exe");
        return PathOf(folder + "\\tool.exe");
    }

    std::vector<PROCESS_INFORMATION> started_;
};

TEST_F(Remover, EndsAtOnceWithoutAWindowWhenTheTailIsEmpty)
{
    // The watch sees the window of a start that has a target.
    const std::vector<std::string> made = WatchWindowsMade("remover.exe " + PathOf("absent.exe"), 2000);
    ASSERT_NE(made.end(), std::find(made.begin(), made.end(), "..:: Uninstall"));

    const char* const commandLines[] = {
        "remover.exe",
        "remover.exe   ",
        "\"C:\\Program Files\\remover.exe\"",
        "\"C:\\Program Files\\remover.exe\"   ",
    };
    for (const char* commandLine : commandLines) {
        SCOPED_TRACE(commandLine);
        const std::vector<std::string> none = WatchWindowsMade(commandLine, HANG_MS);
        EXPECT_TRUE(none.empty()) << none.size() << " windows, the first of class " << none[0];
        EXPECT_EQ(0u, WaitForExit(started_.back(), 0));
    }
}

TEST_F(Remover, RemovesADeletableTargetAndItsFolderAtTheFirstTick)
{
    const std::string target = MakeTool();
    const DWORD started = GetTickCount();
    PROCESS_INFORMATION process = StartOn(target);
    // No attempt at start: the first comes a timer period later.
    Sleep(100);
    EXPECT_TRUE(Exists("Tool\\tool.exe"));

    EXPECT_EQ(0u, WaitForExit(process));
    const DWORD elapsed = GetTickCount() - started;
    EXPECT_FALSE(Exists("Tool"));
    EXPECT_TRUE(Exists(""));
    RecordProperty("start_to_exit_ms", static_cast<int>(elapsed));
}

TEST_F(Remover, RemovesAHeldTargetOnceItIsReleased)
{
    MakeFolder("Tool");
    HeldFile held(PathOf("Tool\\tool.exe"));
    ASSERT_TRUE(held.IsHeld());
    PROCESS_INFORMATION process = StartOn(PathOf("Tool\\tool.exe"));

    HWND window = WaitForRemoverWindow(process.dwProcessId, HANG_MS);
    ASSERT_NE(nullptr, window);
    EXPECT_FALSE(IsWindowVisible(window));
    Sleep(1500);
    EXPECT_EQ(STILL_ACTIVE, WaitForExit(process, 0));
    EXPECT_TRUE(Exists("Tool\\tool.exe"));

    held.Release();
    const DWORD released = GetTickCount();
    EXPECT_EQ(0u, WaitForExit(process));
    RecordProperty("release_to_exit_ms", static_cast<int>(GetTickCount() - released));
    EXPECT_FALSE(Exists("Tool"));
}

TEST_F(Remover, KeepsAFolderThatStillHoldsOtherFiles)
{
    const std::string target = MakeTool();
    MakeFile("Tool\\settings.ini");
    EXPECT_EQ(0u, WaitForExit(StartOn(target)));
    EXPECT_FALSE(Exists("Tool\\tool.exe"));
    EXPECT_TRUE(Exists("Tool\\settings.ini"));
}

TEST_F(Remover, WaitsHiddenUntilClosedWhileTheTargetCannotBeDeleted)
{
    MakeFolder("Tool");
    MakeFolder("Folder");
    MakeFile("Tool\\tool.exe");
    const struct {
        const char* what;
        std::string target;
        DWORD showFlag;
    } cases[] = {
        {"absent file", PathOf("Tool\\absent.exe"), NO_SHOW_FLAG},
        {"folder, asked to show maximized", PathOf("Folder"), SW_SHOWMAXIMIZED},
        {"quoted path, asked to show", "\"" + PathOf("Tool\\tool.exe") + "\"", SW_SHOWNORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PROCESS_INFORMATION process = Start("remover.exe " + c.target, nullptr, c.showFlag);
        HWND window = WaitForRemoverWindow(process.dwProcessId, HANG_MS);
        ASSERT_NE(nullptr, window);
        // Several ticks go by without effect, and the window never shows.
        Sleep(1000);
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_EQ(STILL_ACTIVE, WaitForExit(process, 0));
        CloseFromOutside(process);
        EXPECT_TRUE(Exists("Folder"));
        EXPECT_TRUE(Exists("Tool\\tool.exe"));
    }
}

TEST_F(Remover, TakesTheWholeTailAsThePath)
{
    MakeFolder("Old Files");
    MakeFile("Old Files\\a b.txt");
    MakeFolder("100% sure");
    MakeFile("100% sure\\%s%n%x.exe");
    const std::string slashed = [&] {
        std::string path = MakeTool("Slashed");
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }();
    const struct {
        std::string commandLine;
        const char* folder;
    } cases[] = {
        {"\"C:\\Program Files\\remover.exe\"   " + PathOf("Old Files\\a b.txt"), "Old Files"},
        {"remover.exe " + PathOf("100% sure\\%s%n%x.exe"), "100% sure"},
        {"remover.exe " + slashed, "Slashed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(0u, WaitForExit(Start(c.commandLine)));
        EXPECT_FALSE(Exists(c.folder));
    }
}

TEST_F(Remover, TwoInstancesEachRemoveTheirOwnTarget)
{
    MakeFolder("First");
    MakeFolder("Second");
    HeldFile first(PathOf("First\\tool.exe"));
    HeldFile second(PathOf("Second\\tool.exe"));
    PROCESS_INFORMATION firstProcess = StartOn(PathOf("First\\tool.exe"));
    PROCESS_INFORMATION secondProcess = StartOn(PathOf("Second\\tool.exe"));
    HWND firstWindow = WaitForRemoverWindow(firstProcess.dwProcessId, HANG_MS);
    HWND secondWindow = WaitForRemoverWindow(secondProcess.dwProcessId, HANG_MS);
    ASSERT_NE(nullptr, firstWindow);
    ASSERT_NE(nullptr, secondWindow);
    EXPECT_NE(firstWindow, secondWindow);

    first.Release();
    EXPECT_EQ(0u, WaitForExit(firstProcess));
    EXPECT_FALSE(Exists("First"));
    EXPECT_TRUE(Exists("Second\\tool.exe"));
    EXPECT_EQ(STILL_ACTIVE, WaitForExit(secondProcess, 0));

    second.Release();
    EXPECT_EQ(0u, WaitForExit(secondProcess));
    EXPECT_FALSE(Exists("Second"));
}

// An installer that set its output folder to the install folder starts the
// program from there; the program's own current directory must not keep it.
TEST_F(Remover, RemovesTheFolderItWasStartedIn)
{
    const std::string target = MakeTool();
    EXPECT_EQ(0u, WaitForExit(StartOn(target, PathOf("Tool").c_str())));
    EXPECT_FALSE(Exists("Tool"));
}

TEST_F(Remover, ResolvesARelativeTargetAgainstTheFolderItWasStartedIn)
{
    MakeTool("Tool");
    MakeTool("Work");
    EXPECT_EQ(0u, WaitForExit(StartOn("Tool\\tool.exe", PathOf("").c_str())));
    EXPECT_FALSE(Exists("Tool"));

    // Without a folder part there is no folder to remove.
    EXPECT_EQ(0u, WaitForExit(StartOn("tool.exe", PathOf("Work").c_str())));
    EXPECT_FALSE(Exists("Work\\tool.exe"));
    EXPECT_TRUE(Exists("Work"));
}

// Windows drops trailing spaces from a path, so a tail that only a cut would
// make fit names the file: a cut would delete it.
TEST_F(Remover, IgnoresATailTooLongForItsBuffer)
{
    const std::string target = MakeTool();
    const std::string padded = target + std::string(300 - target.size(), ' ');
    EXPECT_TRUE(WatchWindowsMade("remover.exe " + padded, HANG_MS).empty());
    EXPECT_EQ(0u, WaitForExit(started_.back(), 0));
    EXPECT_TRUE(Exists("Tool\\tool.exe"));
}

} // namespace
