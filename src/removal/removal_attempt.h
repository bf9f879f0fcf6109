#pragma once

// One try at removing the file named by TargetPath. True once the file is
// deleted and its name gone; the folder that held it is then removed if it
// is now empty, and TargetPath holds that folder's path. False leaves
// TargetPath as it was: the file is still there, or deleted but its name is
// kept by a holder that shares deletion, and a later attempt tries again.
bool TryRemoveTarget();
