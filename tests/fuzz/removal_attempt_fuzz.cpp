// IdentifyTarget and TryRemoveTarget on a simulated file system whose
// every answer follows Windows (share modes, pending deletions, read-only
// and running files, folders that must be empty), while the fuzzer's
// script has other processes hold, release, delete, write over and replace
// the names between ticks. The model is the promise in the integrator's
// guide ("What remover.exe does" and "Limits"):
// - only a file is a target, and it is identified when the program starts;
// - the program deletes that file, and only that file, never another file
//   or new content that takes its name, and the folder that held it, only
//   once the file is gone by its own deletion, only if it is that folder;
// - the wait ends once the name no longer names that file, and not before,
//   but for the folder, which is tried at each tick for about two seconds
//   after the file went while it is not empty;
// - a file that nothing keeps from going goes at the next tick, and so
//   does a folder that nothing keeps within those two seconds;
// - a file refused for good (its access list denies deletion, or the
//   read-only flag and the right to clear it where the system cannot
//   delete it without) ends the wait at once; an error that may pass (a
//   network share's hiccup) does not;
// - a folder that is a junction or a link is never deleted;
// - an object is told apart by its 128-bit id where the system gives one;
// - a read-only flag stays on a file that stays.
//
// The script, byte by byte (0 once it runs out), to write an input by hand:
//   0  the start: bits 0-7 as a number % 5, the target: 0 a file, 1 a
//      read-only file, 2 a folder, 3 nothing, 4 a device; bit 4 the folder
//      holds other files; bits 5-6 the holder's sharing: 0 none holds it,
//      1 exclusive, 2 read, 3 read and delete; bit 7 a running exe (a file
//      only)
//   1  the system: bit 0 it answers FileIdInfo; bit 1 it takes
//      FileDispositionInfoEx; bit 2 the folder is a link; bits 3-4 how it
//      refuses that class otherwise: 0 and 3 with 87, 1 with 1, 2 with 50;
//      bits 5-6 how many reads of the file's information through a handle
//      opened for deletion fail; bit 7 FileIdInfo answered at start only
//   2  the access list (a target only): % 8, 1 denies deletion, 2 denies
//      writing attributes, 3 the open for deletion meets an error: bits 3-7
//      as a number % 8, from the table of errors below; 4 the volume says
//      it is read-only
//   3… one event a tick, % 10, as ApplyEvent in simulated_platform.cpp lists
// tests/fuzz/named holds inputs written so, each named for what it reaches;
// named_inputs_check (the test fuzz_named_inputs) holds them to it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "removal_attempt.h"
#include "simulated_platform.h"
#include "target_path.h"

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// The next byte of the script, or 0 once it runs out.
struct Script {
    const uint8_t* data;
    size_t size;
    uint8_t Next() { return size > 0 ? (--size, *data++) : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Script script{data, size};
    World& world = ResetWorld();
    const uint8_t start = script.Next();
    const int kind = start % 5; // a file, a read-only file, a folder, nothing, a device
    if (kind == 0 || kind == 1)
        world.target = NewObject(false, kind == 1);
    else if (kind == 2)
        world.target = NewObject(true, false);
    else if (kind == 4)
        world.target = NewDevice();
    world.folder = NewObject(true, false);
    world.folderHoldsOthers = (start & 0x10) != 0;
    const uint8_t system = script.Next();
    world.answersFileId = (system & 1) != 0;
    world.takesDispositionEx = (system & 2) != 0;
    world.objects[world.folder].reparsePoint = (system & 4) != 0;
    const DWORD refusals[] = {ERROR_INVALID_PARAMETER, ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED,
                              ERROR_INVALID_PARAMETER};
    world.dispositionExRefusal = refusals[(system >> 3) % 4];
    // A redirector's hiccups, and FileIdInfo answered at start and not
    // later, are no reason to end the wait.
    world.informationHiccups = (system >> 5) % 4;
    // FileIdInfo lost is on ReFS, whose ids have a high half that the
    // 64-bit index does not carry.
    const bool fileIdLost = world.answersFileId && (system & 0x80) != 0;
    const int original = world.target;
    world.originalTarget = original;
    if (fileIdLost && original >= 0)
        world.objects[original].idHigh = 1;
    world.originalFolder = world.folder;
    if (original >= 0) {
        // None, exclusive, as a running program holds its exe, or with
        // delete sharing, as a scanner does.
        const DWORD sharings[] = {NO_HOLDER, 0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_DELETE};
        world.holder = original;
        world.holderSharing = sharings[(start >> 5) % 4];
        world.objects[original].running = (start & 0x80) != 0 && kind <= 1;
        const uint8_t access = script.Next();
        world.objects[original].deniesDelete = access % 8 == 1;
        world.objects[original].deniesWriteAttributes = access % 8 == 2;
        world.readOnlyVolume = access % 8 == 4;
        // Errors that an open for deletion may meet, written out here so
        // that an input keeps its meaning whatever the program's own list
        // holds: a read-only medium, which will not pass (access denied is
        // deniesDelete's), and some that pass. A new one takes a repeated
        // row's place.
        if (access % 8 == 3) {
            const struct {
                DWORD error;
                bool passes;
            } errors[8] = {{ERROR_WRITE_PROTECT, false}, {53, true}, {64, true}, {362, true},
                           {6800, true}, {ERROR_WRITE_PROTECT, false}, {53, true}, {64, true}};
            world.objects[original].deleteError = errors[(access >> 3) % 8].error;
            world.objects[original].errorPasses = errors[(access >> 3) % 8].passes;
        }
    }
    const bool wasReadOnly = original >= 0 && world.objects[original].readOnly;

    std::strcpy(TargetPath, TARGET_NAME);
    const bool identified = IdentifyTarget();
    Check(identified == (kind == 0 || kind == 1));
    if (fileIdLost)
        world.answersFileId = false;
    if (!identified) {
        Check(world.programDeletions == 0);
        return 0;
    }

    const Object& target = world.objects[original];
    // Denied for good: at once. Read-only with the right to clear the flag
    // denied, where the system cannot delete it without, or on a volume
    // that says it is read-only: once a holder without delete sharing lets
    // the program open it for deletion.
    const bool deniedForGood = target.deniesDelete || (target.deleteError != 0 && !target.errorPasses);
    const bool readOnlyForGood = target.readOnly && target.deniesWriteAttributes && !world.takesDispositionEx;
    const bool deniedOnceOpened = readOnlyForGood || world.readOnlyVolume;
    const bool runningReadOnlyWithoutAttributeRight = target.readOnly && target.deniesWriteAttributes && target.running;
    const bool folderIsALink = world.objects[world.originalFolder].reparsePoint;
    int nameGoneTick = -1; // the tick at which the name went by the program's deletion
    bool takenAtOnce = false;
    for (int tick = 0; tick < 64; ++tick) {
        ApplyEvent(script.Next());
        const int hiccupsBefore = world.informationHiccups;
        const bool ended = TryRemoveTarget();
        const bool hiccup = world.informationHiccups < hiccupsBefore;
        // Only that file, and the folder only once that file went by the
        // program's own deletion and was the folder it had seen.
        Check(world.wrongDeletions == 0);
        if (world.folderDeletedByProgram)
            Check(target.deletedByProgram && world.target != original && !folderIsALink);
        if (world.target == original) {
            // The wait ends when the name no longer names that file, or on
            // a refusal that will not pass.
            const bool kept = world.holder == original && world.holderSharing != NO_HOLDER;
            const bool heldAgainstDeletion = kept && (world.holderSharing & FILE_SHARE_DELETE) == 0;
            // An identity that could not be read this tick defers that to the next.
            const bool endsNow = (deniedForGood || (deniedOnceOpened && !heldAgainstDeletion)) && !target.pending;
            Check(ended == endsNow || (hiccup && !ended));
            // Nothing keeps it from going: then it went.
            if (!ended && !kept && target.deleteError == 0 && !target.running && !target.pendingByOthers && !hiccup)
                std::abort();
        } else if (!target.deletedByProgram) {
            // Unless its identity could not be read this tick: then the next.
            Check(ended || hiccup);
        } else {
            // Another file that took the name the moment it went ends the
            // wait at once: the folder is not empty, and that file stays.
            if (nameGoneTick < 0) {
                nameGoneTick = tick;
                takenAtOnce = world.target >= 0;
            }
            const bool folderThere = world.folder == world.originalFolder && world.folder >= 0;
            const bool folderKept = world.folderHoldsOthers || world.target >= 0 || folderIsALink;
            // Nothing keeps the folder: it went, and the wait is over.
            if (folderThere && !folderKept)
                std::abort();
            // Kept: the wait goes on for about two seconds, then ends; a
            // link ends it at once.
            Check(ended == (!folderThere || folderIsALink || takenAtOnce || tick - nameGoneTick >= 8));
        }
        // A file that stays keeps its read-only flag.
        if (!target.deletedByProgram)
            Check(target.readOnly == wasReadOnly || target.changedByOthers);
        Reached& reached = world.reached;
        reached.runningExeWaitedFor |= runningReadOnlyWithoutAttributeRight && target.running && !ended;
        reached.nameKeptAfterDeletion |= target.deletedByProgram && world.target == original;
        reached.identityHiccup |= hiccup && world.target == original;
        reached.deletedAfterFileIdLost |= fileIdLost && target.deletedByProgram;
        if (ended && readOnlyForGood && world.target == original)
            reached.dispositionExRefusal = world.dispositionExRefusal;
        if (ended)
            break;
    }
    return 0;
}
