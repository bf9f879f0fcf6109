#pragma once

// Whether the path on the command line reaches the program exactly: the
// ANSI command line is the wide one converted by the system, with best fit
// where the ANSI code page lacks a character.

// wide in the ANSI code page into exact (TARGET_PATH_SIZE bytes), or false
// when a character has no exact form there or the result does not fit.
bool ConvertExactly(const wchar_t* wide, char* exact);

// True when wideTail, the tail of the wide command line cut by the
// program's own rule, converts to the ANSI code page exactly, and into the
// bytes of tail, the ANSI command line's. Best fit would turn Łukasz into
// Lukasz or a full-width backslash into a real one, and so name some other
// file; a character with no fit at all becomes '?'. In UTF-8 every
// character has its exact form but an unpaired surrogate, which the ANSI
// line carries as U+FFFD, the name of another file.
bool TailIsExactInCodePage(const wchar_t* wideTail, const char* tail);
