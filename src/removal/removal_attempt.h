#pragma once

// One try at removing the file named by TargetPath. True when this call
// deleted it; the folder that held it is then removed if it is now empty,
// and TargetPath holds that folder's path. False changes nothing.
bool TryRemoveTarget();
