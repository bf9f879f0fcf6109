#pragma once

// What remover.exe promises to other programs: its one window, hidden,
// bears this class name and this title (a WM_CLOSE sent to it ends the
// wait), and it tries again at every tick of this timer. The program, its
// tests, the demonstration and the benchmarks all take them from here.
//
// Two more promises that callers rely on:
// - It makes its window only once it has identified its target, and is
//   idle (WaitForInputIdle returns) only after that: a caller that has
//   seen the window may let go of the file. The C recipe, which
//   remover.nsh runs as its plug-in, waits for idle, then for the window,
//   and carries its own copies of the class name and the timer's period,
//   which a test holds to these.
// - The window is a top-level one, never a message-only window, so that
//   FindWindow and EnumWindows find it: that is how a caller, a test or a
//   user's script sends it WM_CLOSE.

// A string literal, so that the program can place its copy in its own
// code section.
#define REMOVER_CLASS_NAME_TEXT "..:: Uninstall"
inline constexpr unsigned REMOVE_TIMER_ID = 1124;
inline constexpr unsigned REMOVE_TIMER_MS = 250;
// Once the target has gone, its folder is tried at once and then at every
// tick for this long while it is not empty or is in use: a scanner that
// holds a file the uninstaller deleted, or a caller that has just let go
// of the folder, keeps it only for a moment.
inline constexpr unsigned FOLDER_RETRY_MS = 2000;
