#pragma once

// The checks and steps that remover.exe takes at start, before it waits,
// and the one check of its message loop, each named in WinMain or in the
// entry point. Kept apart so that each can be tested alone.

#include "platform.h"

// DLLs that the system loads by name after start (UxTheme, once a window
// exists) come from the system folder only, never from the folder that
// remover.exe was started from, which others may be able to write to.
// Windows without SetDefaultDllDirectories keeps its usual search.
void LoadDllsFromSystemFolderOnly();

// TargetPath, identified, when it has a folder part, becomes the full path
// of wideTail, its wide form: absolute against the start folder, with its
// . and .. parts resolved, as long as that full path has an exact ANSI
// form that fits. Taken from the wide form, since the ANSI call would
// convert the start folder's name with best fit. A \\?\ path is already
// absolute and stays exactly as given. The current directory then moves
// to the system folder, so that it does not keep the target's folder,
// often the caller's own, from being removed. Otherwise the target stays
// as it is, and a relative one goes on naming the start folder's file.
// False when the full path names another file than the path as given.
bool AnchorTarget(const wchar_t* wideTail);

// False under 64-bit Windows when the target is inside a redirected
// location (System32, say): a 64-bit caller means another file by it than
// this 32-bit program would find. True elsewhere, and on 32-bit Windows.
bool MeansOneFileToEveryCaller();

// True when the target is remover.exe's own image, which cannot go while
// it runs: the wait would never end.
bool IsOwnImage();

// True when the target is the file that the system loaded an image from
// under this name, as GetModuleFileNameW gives it. The name lies at least
// 8 characters into its buffer: room for the \\?\UNC\ put before it.
bool IsTheImageNamed(wchar_t* name);

// A WM_TIMER whose lParam is set: DispatchMessageA would call that value
// as a timer procedure. The retry timer has none, so such a message comes
// from another process and is never dispatched.
bool CarriesTimerProcedure(const MSG& message);
