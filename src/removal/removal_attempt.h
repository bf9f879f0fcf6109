#pragma once

#include "platform.h"

// True when TargetPath names a file, not a folder or a device, at start.
// Records what makes it that file (its volume and file id, last-write time,
// size and change time) and the identity of the folder that holds it, so
// that the attempts delete this file and this folder, never whatever takes
// their names later. False: there is nothing to remove, and nothing is
// touched.
bool IdentifyTarget();

// True when path names the file that IdentifyTarget recorded, with the
// same content.
bool NamesTheTarget(const char* path);
// The same for a wide path, which may be long (\\?\) and hold names that
// the ANSI code page does not.
bool NamesTheTargetWide(const wchar_t* path);

// Turns a 32-bit program's file system redirection on (TRUE) or off, as
// Wow64EnableWow64FsRedirection does under 64-bit Windows.
typedef BOOLEAN(WINAPI* RedirectionSwitch)(BOOLEAN enable);

// True when the target means the same file to every caller, whatever its
// bitness: the nearest of the target and the folders above it that exists
// with redirection off is the very object seen with it on. Under WOW64 a
// System32 path names the 64-bit file to a 64-bit caller and its 32-bit
// twin here; a Sysnative path (no such folder with redirection off, under
// the Windows folder that is the same either way) and a SysWOW64 one name
// one file to all. Leaves redirection on.
bool SeenAlikeInBothViews(RedirectionSwitch redirect);

// The errors at the open for deletion that deny it for good, which end the
// wait: the access list denies it, or the medium is read-only. Any other
// (a sharing violation, a network share's hiccup, a cloud file being
// fetched) may pass, and is waited out.
inline constexpr DWORD LASTING_DENIALS[] = {ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT};

// One try at removing the file that IdentifyTarget recorded. True once the
// wait is over: either this file is deleted and its name gone, and then the
// recorded folder is removed if it is empty, or stays once it has been
// kept (not empty, or in use) for FOLDER_RETRY_MS, and TargetPath holds
// its path; or the name has gone, or names another file or new content,
// without this program's deletion, or the file is refused for good (on a
// volume that says it is read-only too), and nothing is touched. False:
// the file is still held, or deleted but its name kept by a holder that
// shares deletion, or its folder still kept for a moment, and a later
// attempt tries again.
bool TryRemoveTarget();

// True once this program has deleted the target and its name has gone;
// and once it has removed the target's folder too.
bool DeletedTheTarget();
bool RemovedTheFolder();
