#pragma once

// What every caller of remover.exe must get right, the NSIS header and the
// C recipe alike, checked the same way for each: it reports a hand-over
// only once remover.exe's window exists, and a refusal, a hang or a failed
// start as such; a held file handed over from inside each kind of job
// still goes; a path too long for remover.exe goes by its short form, or
// is said too long; and on 64-bit Windows a System32 path goes as the file
// the caller means, never as its twin.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "scratch_folder.h"

// One caller's view of System32, and whether the 64-bit file is what it means.
struct System32Case {
    const char* caller;
    std::wstring subfolder; // below System32, ending in a backslash, or ""
    bool nativeGoes;
    // The caller's own details: a program, an option.
    std::string program;
    std::wstring option;
    // The path in lower case, as Windows compares names without case.
    bool lowerCase = false;
};

// How a caller reports each outcome in its exit status.
struct Outcomes {
    DWORD handedOver;
    DWORD handedOverInJob;
    DWORD refused;
    // Where the caller could not hand the file over (too long, no start,
    // no window in time, a job it would die with) and the file is held
    // without delete sharing, as a running exe is.
    DWORD notHandedOver;
    // Windows denies the file's deletion for good: told before remover.exe
    // starts, or at its first attempt for a read-only file.
    DWORD denied;
    // The path names no file at the call.
    DWORD nothingThere;
    // The path names a folder.
    DWORD notAFile;
};

// What stands in for remover.exe in a hand-over.
enum class Remover {
    StandIn,     // stand_in_remover.exe, as REMOVER_STAND_IN says
    Unstartable, // a file that is no program
};

bool IsElevated();

// Where the callers make their private folders for remover.exe: the
// Windows temporary folder for an elevated caller, else the temporary
// folder; with a trailing backslash.
std::wstring PrivateFoldersBase(bool elevated = IsElevated());

// The callers' private folders for remover.exe that are there now, and
// those made since an earlier look.
std::set<std::filesystem::path> PrivateFolders(bool elevated = IsElevated());
std::vector<std::filesystem::path> NewPrivateFolders(const std::set<std::filesystem::path>& earlier,
                                                     bool elevated = IsElevated());

// The files that Windows is asked to delete at the next reboot, without
// the \??\ that Windows puts before each.
std::vector<std::wstring> PendingDeletions();
bool IsPendingDeletion(const std::wstring& path);

// The value PendingFileRenameOperations as it stands, pairs and all ("" for
// none), and the same written back as it was.
std::wstring PendingRenames();
void RestorePendingRenames(const std::wstring& value);

// A file path of exactly length characters whose every part is its own
// short (8.3) form, so that it has no shorter form, in a new folder of the
// temporary folder: its folders are made, and go with all they hold when
// this does. (Wine starts no program by a short form whose long form is
// longer than MAX_PATH, so the parts are long and short at once; a program
// is started only from one below MAX_PATH.) file() is empty where the
// temporary folder's short form is too long.
class PathWithoutShorterForm {
public:
    explicit PathWithoutShorterForm(size_t length);
    ~PathWithoutShorterForm();
    const std::string& file() const { return file_; }

private:
    std::string root_, file_;
};

class CallerCases : public ScratchFolder {
protected:
    // Hands target over and returns the caller's exit status.
    using HandOver = std::function<DWORD(const std::wstring& target)>;
    // Hands target over from inside a job with these limits (NO_JOB: none),
    // itself inside one with outerLimits (NO_JOB: none), and returns the
    // caller's exit status.
    using HandOverInJob = std::function<DWORD(const std::string& target, DWORD limits, DWORD outerLimits)>;
    // Hands target over as c's caller and returns its exit status.
    using HandOverAs = std::function<DWORD(const std::wstring& target, const System32Case& c)>;
    // Hands target over with that remover and returns the caller's exit status.
    using HandOverWith = std::function<DWORD(Remover remover, const std::wstring& target)>;

    // Each way remover.exe can fail its caller: a window only after it is
    // idle, an end at once, no window ever, never idle for longer than the
    // caller waits, an end at its first attempt, no start at all. The
    // caller returns handed over only once the window exists (for a
    // read-only file, once the first attempt has not ended it), refused on
    // the end, denied on the end after the window, and else ends what it
    // started and says it did not hand the file over; afterNoHandOver checks what else it did then
    // (its fall-back). Where it did not hand the file over, it leaves no
    // copy of remover.exe, nor its private folder.
    void ExpectOnlyAConfirmedHandOver(const HandOverWith& handOver, const Outcomes& outcomes,
                                      const std::function<void(const std::wstring&)>& afterNoHandOver);

    // A relative path means the caller's file, read against the caller's
    // current folder: a held file handed over by a path relative to that
    // folder, by a bare name, or by a path from its drive's root (where
    // another drive than remover.exe's private folders' can be the
    // caller's), goes once released. A file that the same text names
    // where remover.exe runs, in its private folders' base, stays.
    void ExpectARelativePathToMeanTheCallersFile(const HandOver& handOver, const Outcomes& outcomes);

    // Each hand-over first removes what earlier ones left, in its own base:
    // after many hand-overs of files that nobody holds, one private folder
    // is left, the last. Elevated, the folders' owner and access list are
    // read as Windows keeps them (faked: Wine reads no list back as set).
    void ExpectOnlyTheLastCopyLeft(const HandOver& handOver);

    // A window of remover.exe's class that another remover.exe has, waiting
    // on another file, is not this call's: with a stand-in that never
    // makes one, the caller does not say handed over.
    void ExpectOnlyItsOwnRemoversWindowCounted(const HandOverWith& handOver, const Outcomes& outcomes);

    // remover.exe takes at most 255 bytes (TARGET_PATH_SIZE less its
    // terminator): a held file of 255 is handed over and goes once
    // released, also where it has no shorter form; a longer one goes as well where its short (8.3) form fits,
    // with nothing left to the next reboot; one whose short form is as long
    // is not handed over, alsoWhenTooLong checks what else the caller did,
    // and the file stays.
    void ExpectPathsHandedOverInAFormRemoverTakes(const HandOver& handOver, const Outcomes& outcomes,
                                                  const std::function<void(const std::wstring&)>& alsoWhenTooLong);

    // For each job that lets remover.exe outlive it, or none: the held
    // file, handed over, goes once released after the job closed. Where
    // remover.exe stays in the job, the caller says so.
    void ExpectRemoverOutlivesEachJob(const HandOverInJob& handOver, const Outcomes& outcomes);

    // In a job that lets remover.exe leave, inside one that kills on close
    // and lets nothing leave: the breakaway succeeds, and remover.exe is
    // still in a job, the outer one, whose limits no caller can read. The
    // caller resumes it, never ends it, and says it is in a job. Skips
    // where jobs do not nest.
    void ExpectRemoverInAnOuterJobHandedOver(const HandOverInJob& handOver, const Outcomes& outcomes);

    // With the jobs faked as REMOVER_FAKE_JOB says (tests/recipe/fake_windows.h),
    // as Wine reports no job's limits: a job's limits are the caller's own
    // only where the breakaway was refused, and then the caller ends a
    // remover.exe that would die with the job and says it did not hand the
    // file over, and resumes one that would not. After a breakaway, a job
    // remover.exe is still in is an outer one, whose limits nobody can
    // read: the caller resumes it, whatever its own job does, and says it is
    // in a job. A job that keeps its processes from the handles of windows
    // outside it, and kills nothing on close, keeps remover.exe in it.
    void ExpectJobLimitsReadOnlyAfterARefusedBreakaway(const HandOver& handOver, const Outcomes& outcomes);

    // In a job that kills on close and lets nothing leave, remover.exe
    // cannot outlive the caller: the caller says it did not hand the file
    // over, leaves no remover.exe running, alsoWhenRefused checks what else
    // it did, and the held file stays. Skips where the system reports no
    // job's limits, as the caller cannot tell then.
    void ExpectNoRemoverInAJobThatLetsNothingLeave(const HandOverInJob& handOver, const Outcomes& outcomes,
                                                   const std::function<void(const std::string&)>& alsoWhenRefused);

    // With both twins present (but in a folder never redirected, which has
    // no twin): the file meant goes, its twin stays. On 32-bit Windows,
    // where nothing is redirected, each caller that runs there as it is
    // (no option) hands the System32 path over unchanged, and the file goes.
    void ExpectTheSystem32FileMeantGoes(const std::vector<System32Case>& cases, const HandOverAs& handOver);

    // A name in System32 of 240 characters or more (to 2000), which names
    // no file, is never a crash: the caller says there is nothing to hand
    // over, or, past the longest path it works on, that it is too long.
    void ExpectLongSystem32NamesTooLong(const std::function<DWORD(const std::wstring& target)>& handOver,
                                        const Outcomes& outcomes, DWORD tooLongStatus);

    // A path that names no file, relative or not, or that no file may bear,
    // or one that names a folder: the caller says so, and starts nothing
    // (handOver runs the caller's build against the faked Windows, which
    // records each start).
    void ExpectNothingStartedWhereThePathNamesNoFile(const HandOver& handOver, const Outcomes& outcomes);

    // A \\?\ path names exactly what it says: its full form, which Wine
    // folds (a trailing dot dropped) where Windows keeps it as it is, never
    // gets another file handed over. The file meant goes, or nothing does
    // ("not possible" where the forms name two files).
    void ExpectTheFullFormToNameNoOtherFile(const HandOver& handOver, const Outcomes& outcomes);

    // The caller tells a denial as remover.exe would meet it (faked, as
    // Wine as root grants every deletion; handOver runs the caller's faked
    // build): an access list's lets a look at the file through, and is for
    // good; Windows refuses every open of a file whose deletion is pending,
    // one with no access too, which is none; and a right granted only to
    // backup semantics is none that remover.exe has.
    void ExpectDenialsAsRemoverMeetsThem(const HandOver& handOver, const Outcomes& outcomes);
};
