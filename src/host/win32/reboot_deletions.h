#pragma once

// The deletions of the target, and of its folder, that Windows may have
// been asked to carry out at the next boot: MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT writes each into PendingFileRenameOperations
// as a pair of strings, the \??\ path and an empty target. Windows deletes
// by name at boot, whatever bears the name then, and deployment tools read
// any pair there as a reboot pending. Once this program has deleted the
// target, the deletion of that very name is needless, and so is its
// folder's once the folder is gone too: both are withdrawn, and nothing
// else.

#include "platform.h"

// Notes the names that a deletion of the target may be pending by: the
// full form of wideTail, read against the start folder, and its short
// form, read while the target is there.
void NoteRebootNames(const wchar_t* wideTail);

// kept gets the REG_MULTI_SZ value (size bytes) less each pair that is a
// deletion of a noted name of the file or, where folderGone, of its folder;
// the rest stays byte for byte, in its order, an odd last byte too. False
// where no pair is taken out; keptSize is then size.
bool WithoutNeedlessDeletions(const BYTE* value, DWORD size, bool folderGone, BYTE* kept, DWORD* keptSize);

// Once this program has deleted the target and its name has gone: the
// needless deletions taken out of the value, which is written back only
// where it is still as it was read (else read again, a few times at most),
// and goes where no pair is left. Only an elevated caller may write it, and
// only an elevated caller could have asked for them.
void WithdrawRebootDeletions();
