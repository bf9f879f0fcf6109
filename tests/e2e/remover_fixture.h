#pragma once

// What every end-to-end test of remover.exe does: start it with an exact
// command line, watch the windows it makes, wait for its end or close it
// from outside, and leave no process behind. Time bounds are generous; they
// only catch a hang.

#include <windows.h>

#include <string>
#include <vector>

#include "harness.h"
#include "scratch_folder.h"

// The shipped image (or the one that REMOVER_TEST_IMAGE names), and the same
// program without the manifest's UTF-8 code page, as Windows before 10 1903
// runs it.
extern const wchar_t* const REMOVER_IMAGE;
extern const wchar_t* const ANSI_REMOVER_IMAGE;

// A file held open without delete sharing, as a running program holds its exe.
class HeldFile {
public:
    explicit HeldFile(const std::string& path, DWORD sharing = FILE_SHARE_READ,
                      DWORD access = GENERIC_READ | GENERIC_WRITE);
    ~HeldFile() { Release(); }
    bool IsHeld() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release();

private:
    HANDLE handle_;
};

// How to start a program, each option by name:
//   Start(commandLine, Launch().Image(ANSI_REMOVER_IMAGE).In(folder).Showing(SW_SHOWMAXIMIZED))
struct Launch {
    // An image beside this program, or a full path.
    std::wstring image = REMOVER_IMAGE;
    // Empty: this program's.
    std::wstring folder;
    DWORD showFlag = NO_SHOW_FLAG;

    Launch& Image(const std::wstring& path) { image = path; return *this; }
    Launch& In(const std::wstring& path) { folder = path; return *this; }
    Launch& In(const std::string& path) { return In(Widen(path)); }
    Launch& Showing(DWORD flag) { showFlag = flag; return *this; }
};

// What WatchWindowsMade saw: the process, and the class of each window it made.
struct Watched {
    PROCESS_INFORMATION process;
    std::vector<std::string> windows;
};

class Remover : public ScratchFolder {
protected:
    // Ends every process the test started that still runs.
    void TearDown() override;

    // Starts a program with exactly this command line.
    PROCESS_INFORMATION Start(const std::wstring& commandLine, const Launch& launch = Launch());
    PROCESS_INFORMATION Start(const std::string& commandLine, const Launch& launch = Launch());
    // remover.exe with target as the whole rest of its command line.
    PROCESS_INFORMATION StartOn(const std::string& target, const Launch& launch = Launch());
    // The same, once it waits: its window is made, after it has identified
    // the target; window, if given, gets it.
    PROCESS_INFORMATION StartWaiting(const std::string& target, HWND* window = nullptr,
                                     const Launch& launch = Launch());
    // Lets go of held, and expects remover.exe to end with 0 and folder to be gone.
    void ReleaseAndExpectGone(HeldFile& held, const PROCESS_INFORMATION& process, const std::string& folder);

    // The class of every window that the process makes within watchMs or
    // until it exits, seen through a WinEvent hook set before it starts to run.
    Watched WatchWindowsMade(const std::wstring& commandLine, DWORD watchMs, const Launch& launch = Launch());
    Watched WatchWindowsMade(const std::string& commandLine, DWORD watchMs);

    // The exit status, or STILL_ACTIVE when the process did not end in time.
    static DWORD WaitForExit(const PROCESS_INFORMATION& process, DWORD milliseconds = HANG_MS);

    // Sends WM_CLOSE as another program would and expects an orderly exit.
    static void CloseFromOutside(const PROCESS_INFORMATION& process);

    // folder\tool.exe, a deletable file in a folder of its own.
    std::string MakeTool(const std::string& folder = "Tool");

private:
    std::vector<PROCESS_INFORMATION> started_;
};
