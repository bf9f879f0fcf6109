#pragma once

// A file system of a few objects, simulated for the removal fuzzer, with
// Windows' rules for the calls of the native platform layer's header: a
// target name and its folder, an outside holder of the target with a share
// mode, and the events that other processes cause between ticks.

#include "platform.h"

// The names the program is given: the target, and the folder that holds it.
#define TARGET_NAME "C:\\Folder\\target.exe"
#define FOLDER_NAME "C:\\Folder\\"

constexpr DWORD NO_HOLDER = 0xFFFFFFFF;

struct Object {
    bool folder;
    bool device;
    bool readOnly;
    bool running;
    // Access that the object's access list refuses this program, for good.
    bool deniesDelete;
    bool deniesWriteAttributes;
    // The error with which an open for deletion fails (a read-only medium,
    // a network share's hiccup), for good or until it passes; 0 for none.
    DWORD deleteError;
    bool errorPasses;
    // A junction or a directory link.
    bool reparsePoint;
    // The 64-bit file index: on NTFS its high word holds the record's
    // sequence number, which a new file in the same record bumps.
    DWORD index;
    DWORD indexHigh;
    // The high half of the 128-bit file id, which ReFS uses.
    DWORD idHigh;
    DWORD time;
    DWORD size;
    // Moved by every write and change of attributes; never set back.
    DWORD changeTime;
    int handles;
    bool pending;
    bool pendingByOthers;
    bool deletedByProgram;
    bool changedByOthers;
};

// What a run came to, beyond the checks: the states that the named inputs
// (tests/fuzz/named) are kept to reach, as planting the faults they catch
// showed.
struct Reached {
    bool recordReusedUnderTheIndex; // a new file in the old one's NTFS record, told apart by the index
    bool runningExeWaitedFor;       // a read-only running exe, its attribute right denied, waited for
    bool nameKeptAfterDeletion;     // the deleted file's name kept by a holder that shares deletion
    DWORD dispositionExRefusal;     // the refusal that ended the wait on a read-only file, or 0
    bool identityHiccup;            // the file's identity not read for a moment
    bool deletedAfterFileIdLost;    // the file deleted once FileIdInfo was no longer answered
    bool rewrittenAlike;            // the file written again with the same bytes and time
};

struct World {
    Object objects[160];
    int count;
    int target; // what the target name names, or -1
    int folder; // what the folder name names
    bool folderHoldsOthers;
    int holder; // the object an outside process holds, or -1
    DWORD holderSharing; // its share mode, or NO_HOLDER
    int programDeletions;
    int wrongDeletions; // dispositions the program set on other objects
    bool folderDeletedByProgram;
    int originalTarget;
    int originalFolder;
    // Windows 8 and later answer FileIdInfo; Windows 10 1809 and later
    // take FileDispositionInfoEx, and a system or file system that cannot
    // refuses it with its own error: 87 (older Windows, Wine), 1 (Windows
    // 10 1607) or 50 (a file system without it).
    bool answersFileId;
    bool takesDispositionEx;
    DWORD dispositionExRefusal;
    // The volume says it is read-only (a write-protected FAT volume takes a
    // deletion and skips it).
    bool readOnlyVolume;
    // How many reads of a file's information through a handle opened for
    // its deletion fail, as over a redirector for a moment (59).
    int informationHiccups;
    Reached reached;
};

World& ResetWorld();
// The world as the last run left it.
const World& LastWorld();
int NewObject(bool folder, bool readOnly);
int NewDevice();
// One thing another process does between two ticks, chosen by event.
void ApplyEvent(unsigned char event);
