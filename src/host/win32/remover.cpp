// The program's window, timer and message loop. The window is never shown:
// it owns the retry timer, whose ticks arrive as messages, and gives the
// process an orderly end once the target is gone.

#include "exact_tail.h"
#include "platform.h"
#include "reboot_deletions.h"
#include "removal_attempt.h"
#include "remover_contract.h"
#include "startup.h"
#include "target_path.h"

REMOVER_CODE_CONSTANT static const char REMOVER_CLASS_NAME[] = REMOVER_CLASS_NAME_TEXT;

static LRESULT CALLBACK RemoverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        // One attempt a tick; after the first success, withdraw what a
        // reboot would delete for nothing, and close in order through the loop.
        if (TryRemoveTarget()) {
            WithdrawRebootDeletions();
            KillTimer(window, REMOVE_TIMER_ID);
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_CLOSE:
        // Posted by the last attempt, or sent from outside to end the wait.
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // The only window is gone: end the message loop.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Accept the tail: it names a target that fits, in exactly the form the
// wide command line gives.
static bool AcceptTail(const char* commandTail, const wchar_t* wideTail)
{
    return FitsTargetPath(commandTail) && TailIsExactInCodePage(wideTail, commandTail);
}

// Identify the target: the file that its path names now, made full, and
// noted before any window exists, with the folder that holds it. A path
// that names no file, one whose full form names another, one that means
// another file to a 64-bit caller, and the program's own image end the
// program. The path as given is identified first, so that its full form
// can be held to that file, and then again as made full, for its folder.
static bool TakeTarget(const char* commandTail, const wchar_t* wideTail)
{
    StoreTarget(commandTail);
    return IdentifyTarget() && AnchorTarget(wideTail) && IdentifyTarget() && MeansOneFileToEveryCaller() &&
           !IsOwnImage();
}

// The window exists only to own the timer and to be closed by the last
// attempt or from outside, so it has the plainest traits there are: a
// byte-aligned class with the workspace brush, never painted; a top-level
// window of no size off the screen; hidden at once, whatever show flag
// the caller passed, and updated so that no paint stays pending.
static HWND MakeHiddenWindow(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_BYTEALIGNWINDOW;
    windowClass.lpfnWndProc = RemoverWndProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    windowClass.lpszClassName = REMOVER_CLASS_NAME;
    if (!RegisterClassA(&windowClass))
        return nullptr;

    HWND window = CreateWindowExA(0, REMOVER_CLASS_NAME, REMOVER_CLASS_NAME, WS_OVERLAPPEDWINDOW,
                                  -100, -200, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window) {
        ShowWindow(window, SW_HIDE);
        UpdateWindow(window);
    }
    return window;
}

// Without the timer nothing would ever wake the wait.
static bool StartRetryTimer(HWND window)
{
    return SetTimer(window, REMOVE_TIMER_ID, REMOVE_TIMER_MS, nullptr) != 0;
}

static void RunMessageLoop()
{
    MSG message;
    BOOL result;
    while ((result = GetMessageA(&message, nullptr, 0, 0)) != 0) {
        if (result == -1 || CarriesTimerProcedure(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Every start runs its own wait: no search for an earlier instance. A step
// that fails ends the program with status 0; the window, if made, goes with
// the process.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int)
{
    const wchar_t* wideTail = FindCommandTail(GetCommandLineW());
    if (!AcceptTail(commandTail, wideTail))
        return 0;
    NoteRebootNames(wideTail);
    if (!TakeTarget(commandTail, wideTail))
        return 0;
    HWND window = MakeHiddenWindow(instance);
    if (window && StartRetryTimer(window))
        RunMessageLoop();
    return 0;
}
