// Shows remover.exe at work: a file held open as an uninstaller holds its
// own exe, released after a while, then deleted and its folder removed.
// Prints each step with the time it was seen.

#include <cstdio>
#include <string>

#include "harness.h"

namespace {

// How long the file stays open, and also the longest the demo waits for the remover's window, so
// that wait cannot run far past the release.
const DWORD HOLD_MS = 2000;

double Start;

void Step(double at, const std::string& what)
{
    std::printf("%8.1f ms  %s\n", at - Start, what.c_str());
}

} // namespace

int main()
{
    const std::string folder = MakeScratchFolder("remover demo") + "\\Example App";
    const std::string target = folder + "\\uninstall.exe";
    CreateDirectoryA(folder.c_str(), nullptr);
    HANDLE held = HoldNewFile(target);
    if (held == INVALID_HANDLE_VALUE) {
        std::printf("cannot create %s\n", target.c_str());
        return 1;
    }

    // The path stays unquoted although its folder names hold spaces: remover.exe takes all the
    // rest of the command line as the path.
    const std::string commandLine = "remover.exe " + target;
    std::printf("target:       %s (held open for %lu ms)\n", target.c_str(), HOLD_MS);
    std::printf("command line: %s\n\n", commandLine.c_str());

    PROCESS_INFORMATION process;
    Start = NowMs();
    if (!StartProcess(ProgramFolder() + "remover.exe", commandLine, process)) {
        std::printf("cannot start remover.exe (error %lu)\n", GetLastError());
        return 1;
    }
    Step(Start, "remover.exe started");

    HWND window = WaitForRemoverWindow(process.dwProcessId, HOLD_MS);
    if (window != nullptr)
        Step(NowMs(), std::string("its window \"" REMOVER_CLASS_NAME_TEXT "\" exists, ") +
                          (IsWindowVisible(window) ? "VISIBLE" : "hidden"));

    // Finding the window has used up part of the hold, so only the rest is slept: a window seen
    // after 30 ms leaves about 1970. When the wait took the whole hold, the difference is not
    // positive and must not reach the cast to an unsigned DWORD.
    const double untilRelease = Start + HOLD_MS - NowMs();
    if (untilRelease > 0)
        Sleep(static_cast<DWORD>(untilRelease));
    // Looked at before the handle is closed, so a missing file here means that it went while still
    // held.
    const bool stillThere = PathExists(target);
    CloseHandle(held);
    const double released = NowMs();
    Step(released, std::string("file released (it was ") + (stillThere ? "still there" : "GONE") + ")");

    const double deleted = WaitUntilGone(target, 10000);
    if (deleted < 0)
        Step(NowMs(), "file NOT deleted within 10 s");
    else
        Step(deleted, "file deleted");
    const double removed = WaitUntilGone(folder, 1000);
    if (removed < 0)
        Step(NowMs(), "folder NOT removed");
    else
        Step(removed, "folder removed");

    // FinishProcess also closes both handles in process. A remover still running after 10 s is
    // killed and gives a nonzero status, which makes the demo fail.
    const DWORD status = FinishProcess(process, 10000);
    Step(NowMs(), "remover.exe exited with status " + std::to_string(status));
    if (deleted >= 0)
        std::printf("\nrelease to deletion: %.1f ms (the retry period is %u ms)\n", deleted - released,
                    REMOVE_TIMER_MS);
    return deleted >= 0 && removed >= 0 && status == 0 ? 0 : 1;
}
