#pragma once

// True when TargetPath names a file, not a folder or a device, at start.
// Records what makes it that file (its volume and file index, last-write
// time and size) and the identity of the folder that holds it, so that the
// attempts delete this file and this folder, never whatever takes their
// names later. False: there is nothing to remove, and nothing is touched.
bool IdentifyTarget();

// One try at removing the file that IdentifyTarget recorded. True once the
// wait is over: either this file is deleted and its name gone, and then the
// recorded folder is removed if it is now empty and TargetPath holds its
// path; or the name has gone, or names another file or new content, without
// this program's deletion, and nothing is touched. False: the file is still
// held, or deleted but its name kept by a holder that shares deletion, and
// a later attempt tries again.
bool TryRemoveTarget();
