#pragma once

// What every caller of remover.exe must get right, the NSIS header and the
// C recipe alike, checked the same way for each: a held file handed over
// from inside each kind of job still goes; and on 64-bit Windows a System32
// path goes as the file the caller means, never as its twin.

#include <windows.h>

#include <functional>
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
};

class CallerCases : public ScratchFolder {
protected:
    // Hands target over from inside a job with these limits (NO_JOB: none)
    // and returns the caller's exit status.
    using HandOverInJob = std::function<DWORD(const std::string& target, DWORD limits)>;
    // Hands target over as c's caller and returns its exit status.
    using HandOverAs = std::function<DWORD(const std::wstring& target, const System32Case& c)>;

    // Hands target over and returns the caller's exit status.
    using HandOver = std::function<DWORD(const std::string& target)>;

    // remover.exe takes at most 255 bytes (TARGET_PATH_SIZE less its
    // terminator): a held file of 255 is handed over, the caller returning
    // 0 only once remover.exe has noted it (its window, made only after the
    // target is identified, exists), and goes once released; one of 256 is
    // not, the caller returns tooLongStatus, alsoWhenTooLong checks what
    // else it did, and the file stays.
    void ExpectPathsOfUpTo255BytesHandedOver(const HandOver& handOver, DWORD tooLongStatus,
                                             const std::function<void(const std::string&)>& alsoWhenTooLong);

    // For each job that lets remover.exe leave it, or has none: the held
    // file, handed over, goes once released after the job closed.
    void ExpectRemoverOutlivesEachJob(const HandOverInJob& handOver);

    // In a job that kills on close and lets nothing leave, remover.exe
    // cannot outlive the caller: the caller returns refusedStatus, leaves
    // no remover.exe running, alsoWhenRefused checks what else it did, and
    // the held file stays. Skips where the system reports no job's limits,
    // as the caller cannot tell then.
    void ExpectNoRemoverInAJobThatLetsNothingLeave(const HandOverInJob& handOver, DWORD refusedStatus,
                                                   const std::function<void(const std::string&)>& alsoWhenRefused);

    // With both twins present (but in a folder never redirected, which has
    // no twin): the file meant goes, its twin stays. Skips on 32-bit Windows.
    void ExpectTheSystem32FileMeantGoes(const std::vector<System32Case>& cases, const HandOverAs& handOver);
};
