#pragma once

// What remover.exe promises to other programs: its one window, hidden,
// bears this class name and this title (a WM_CLOSE sent to it ends the
// wait), and it tries again at every tick of this timer. The program, its
// tests, the demonstration and the benchmarks all take them from here.

// A string literal, so that the program can place its copy in its own
// code section.
#define REMOVER_CLASS_NAME_TEXT "..:: Uninstall"
inline constexpr unsigned REMOVE_TIMER_ID = 1124;
inline constexpr unsigned REMOVE_TIMER_MS = 250;
