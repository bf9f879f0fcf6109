// Stands in for remover.exe where a test needs a remover.exe that keeps its
// promises badly, as its callers must withstand, or needs the exact command
// line it was started with. It deletes nothing.
//
// REMOVER_STAND_IN says how it behaves:
//   (unset) its window at once, as remover.exe has it once it has
//           identified its target;
//   late    idle at once, its window only LATE_WINDOW_MS later;
//   ends    ends at once, as remover.exe does on a path it refuses;
//   never   idle at once, and never a window;
//   busy    never idle (it has no message queue) and never a window, for
//           BUSY_MS, longer than its callers wait, then ends;
//   gives-up its window at once, then ends at the first tick of
//           remover.exe's timer, as remover.exe ends there where the
//           deletion of a read-only file is denied for good: so the caller,
//           waiting a period and more for that tick, sees the end.
// Its window ends it on WM_CLOSE, and it ends by itself after LIFE_MS.
// While it runs it holds the mutex STAND_IN_MUTEX, which tells a test
// whether a caller has ended it. Where REMOVER_RECORD names a file, it first
// writes its command line there, as UTF-16.

#include <windows.h>

#include "stand_in_remover.h"

namespace {

constexpr DWORD LATE_WINDOW_MS = 1500;
constexpr DWORD BUSY_MS = 7000;
constexpr DWORD GIVE_UP_MS = REMOVE_TIMER_MS;
constexpr DWORD LIFE_MS = 20000;

void RecordCommandLine()
{
    wchar_t path[MAX_PATH];
    if (GetEnvironmentVariableW(L"REMOVER_RECORD", path, MAX_PATH) == 0)
        return;
    const wchar_t* line = GetCommandLineW();
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void MakeWindow(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = REMOVER_CLASS_NAME_TEXT;
    RegisterClassA(&windowClass);
    CreateWindowExA(0, REMOVER_CLASS_NAME_TEXT, REMOVER_CLASS_NAME_TEXT, 0, 0, 0, 0, 0, nullptr, nullptr, instance,
                    nullptr);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    HANDLE running = CreateMutexW(nullptr, FALSE, STAND_IN_MUTEX);
    RecordCommandLine();
    char behaviour[16] = "";
    GetEnvironmentVariableA("REMOVER_STAND_IN", behaviour, sizeof behaviour);
    if (lstrcmpA(behaviour, "ends") == 0)
        return 0;
    if (lstrcmpA(behaviour, "busy") == 0) {
        Sleep(BUSY_MS);
        return 0;
    }
    // Idle from its first wait for a message on: the window comes at once,
    // at a timer's tick, or never.
    const UINT_PTR life =
        SetTimer(nullptr, 0, lstrcmpA(behaviour, "gives-up") == 0 ? GIVE_UP_MS : LIFE_MS, nullptr);
    UINT_PTR late = 0;
    if (lstrcmpA(behaviour, "late") == 0)
        late = SetTimer(nullptr, 0, LATE_WINDOW_MS, nullptr);
    else if (lstrcmpA(behaviour, "never") != 0)
        MakeWindow(instance);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == WM_TIMER) {
            if (message.wParam == life)
                break;
            if (late != 0 && message.wParam == late) {
                KillTimer(nullptr, late);
                late = 0;
                MakeWindow(instance);
            }
        }
        DispatchMessageA(&message);
    }
    CloseHandle(running);
    return 0;
}
