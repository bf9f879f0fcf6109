#pragma once

// The steps that remover.exe takes at start, before it waits, each named in
// WinMain or in the entry point. Kept apart so that each can be tested alone.

#include "platform.h"

// Constants that live in the code section: the image then needs no
// read-only data section of its own, 512 bytes of a file of a few KB.
#define REMOVER_CODE_CONSTANT __attribute__((section(".text$constants")))

// DLLs that the system loads by name after start (UxTheme, once a window
// exists) come from the system folder only, never from the folder that
// remover.exe was started from, which others may be able to write to.
// Windows without SetDefaultDllDirectories keeps its usual search.
void LoadDllsFromSystemFolderOnly();

// True when the tail of wideCommandLine, cut by the program's own rule,
// converts to the ANSI code page exactly, and into the bytes of tail, the
// ANSI command line's. Best fit would turn Łukasz into Lukasz or a
// full-width backslash into a real one, and so name some other file; a
// character with no fit at all becomes '?'. Always true when the ANSI code
// page is UTF-8, which holds every name.
bool TailIsExactInCodePage(wchar_t* wideCommandLine, const char* tail);

// A relative TargetPath with a folder part becomes absolute against the
// start folder, if the full path fits; then, for an absolute target, the
// current directory moves to the system folder, so that it does not keep
// the target's folder, often the caller's own, from being removed.
void AnchorTarget();
