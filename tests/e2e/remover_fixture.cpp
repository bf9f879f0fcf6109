/*
 * Launches the program under test, observes it from outside and cleans up after it. Narrow command
 * lines are widened and every launch ends in StartProcess, whose result joins started_, so that
 * TearDown can finish whatever still runs. The window watch starts its process suspended, hooks
 * it, then resumes it, and collects class names through a global list that one watch at a time may
 * use. Failures are mostly reported as non-fatal expectations, so callers still get a process
 * record back.
 */
#include "remover_fixture.h"

#include <gtest/gtest.h>

// REMOVER_TEST_IMAGE names another build of the shipped image to test, a signed one say.
static const wchar_t* ShippedImage()
{
    static wchar_t image[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"REMOVER_TEST_IMAGE", image, MAX_PATH);
    // An unset variable gives 0; a value that does not fit gives the size it needs, at least
    // MAX_PATH, and no usable path.
    if (length == 0 || length >= MAX_PATH)
        lstrcpyW(image, L"remover.exe");
    return image;
}

const wchar_t* const REMOVER_IMAGE = ShippedImage();
const wchar_t* const ANSI_REMOVER_IMAGE = L"remover_ansi.exe";

namespace {

// Global because a WinEvent callback receives no caller-supplied pointer.
std::vector<std::string> WindowsMade;

void CALLBACK RecordWindowMade(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD)
{
    if (object != OBJID_WINDOW)
        return;
    // Starts empty: a window destroyed before its event arrives has no class to read, yet still
    // counts as made.
    char className[256] = "";
    GetClassNameA(window, className, sizeof className);
    WindowsMade.push_back(className);
}

std::wstring ApplicationPath(const std::wstring& application)
{
    return application.find(L'\\') != std::wstring::npos ? application
                                                         : Widen(ProgramFolder()) + application;
}

} // namespace

HeldFile::HeldFile(const std::string& path, DWORD sharing, DWORD access)
    : handle_(HoldNewFile(path, sharing, access))
{
}

void HeldFile::Release()
{
    if (IsHeld())
        CloseHandle(handle_);
    // Makes a second Release harmless, which the destructor relies on after an explicit one.
    handle_ = INVALID_HANDLE_VALUE;
}

void Remover::TearDown()
{
    // Processes end before the scratch folder goes: a running one can keep its image or working
    // folder from being deleted.
    for (PROCESS_INFORMATION& process : started_)
        FinishProcess(process, 0);
    ScratchFolder::TearDown();
}

PROCESS_INFORMATION Remover::Start(const std::wstring& commandLine, const Launch& launch)
{
    PROCESS_INFORMATION process = {};
    EXPECT_TRUE(StartProcess(ApplicationPath(launch.image), commandLine, process,
                             launch.folder.empty() ? nullptr : launch.folder.c_str(), launch.showFlag))
        << "error " << GetLastError();
    started_.push_back(process);
    return process;
}

PROCESS_INFORMATION Remover::Start(const std::string& commandLine, const Launch& launch)
{
    return Start(Widen(commandLine), launch);
}

PROCESS_INFORMATION Remover::StartOn(const std::string& target, const Launch& launch)
{
    return Start("remover.exe " + target, launch);
}

Watched Remover::WatchWindowsMade(const std::wstring& commandLine, DWORD watchMs, const Launch& launch)
{
    Watched watched = {};
    EXPECT_TRUE(StartProcess(ApplicationPath(launch.image), commandLine, watched.process,
                             launch.folder.empty() ? nullptr : launch.folder.c_str(), launch.showFlag,
                             CREATE_SUSPENDED));
    started_.push_back(watched.process);
    WindowsMade.clear();
    // Out of context, the callback runs on this thread, and only while the loop below pumps
    // messages.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr,
                                         RecordWindowMade, watched.process.dwProcessId, 0,
                                         WINEVENT_OUTOFCONTEXT);
    EXPECT_NE(nullptr, hook);
    ResumeThread(watched.process.hThread);
    const DWORD start = GetTickCount();
    bool exited = false;
    // Events come as messages; after the exit, one more round for those still queued.
    for (int roundsAfterExit = 0; roundsAfterExit < 3 && GetTickCount() - start < watchMs;) {
        // Sticky, and waits 20 ms at most, so that watchMs is checked even when nothing happens.
        // The round that notices the exit already counts as the first of the three.
        exited |= MsgWaitForMultipleObjects(1, &watched.process.hProcess, FALSE, 20, QS_ALLINPUT) ==
                  WAIT_OBJECT_0;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        roundsAfterExit += exited;
    }
    UnhookWinEvent(hook);
    watched.windows = WindowsMade;
    return watched;
}

Watched Remover::WatchWindowsMade(const std::string& commandLine, DWORD watchMs)
{
    return WatchWindowsMade(Widen(commandLine), watchMs);
}

DWORD Remover::WaitForExit(const PROCESS_INFORMATION& process, DWORD milliseconds)
{
    // Stays STILL_ACTIVE if the handle is invalid, as after a failed start, so a check for 0 fails
    // rather than passes.
    DWORD status = STILL_ACTIVE;
    WaitForSingleObject(process.hProcess, milliseconds);
    GetExitCodeProcess(process.hProcess, &status);
    return status;
}

void Remover::CloseFromOutside(const PROCESS_INFORMATION& process)
{
    HWND window = RemoverWindowOf(process.dwProcessId);
    // Leaves only this function; the calling test goes on.
    ASSERT_NE(nullptr, window);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, WaitForExit(process));
}

PROCESS_INFORMATION Remover::StartWaiting(const std::string& target, HWND* window, const Launch& launch)
{
    PROCESS_INFORMATION process = StartOn(target, launch);
    HWND made = WaitForRemoverWindow(process.dwProcessId, HANG_MS);
    // ASSERT_NE needs a void function, so a caller that uses the window must check it for null
    // itself.
    EXPECT_NE(nullptr, made) << "remover.exe made no window on " << target;
    if (window != nullptr)
        *window = made;
    return process;
}

void Remover::ReleaseAndExpectGone(HeldFile& held, const PROCESS_INFORMATION& process, const std::string& folder)
{
    held.Release();
    EXPECT_EQ(0u, WaitForExit(process));
    EXPECT_FALSE(Exists(folder));
}

std::string Remover::MakeTool(const std::string& folder)
{
    MakeFolder(folder);
    MakeFile(folder + "\\tool.exe");
    return PathOf(folder + "\\tool.exe");
}
