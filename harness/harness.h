#pragma once

// What the tests, the demonstration and the benchmarks do to remover.exe
// from outside: hold a file as a running program holds its exe, start a
// process with an exact command line, find its window, and watch a path
// until it is gone.

#include <windows.h>

#include <string>
#include <vector>

#include "held_file.h"
#include "remover_contract.h"

// How long anything that drives remover.exe waits before it calls it a
// hang: generous, since it only catches one.
constexpr DWORD HANG_MS = 30000;

// Milliseconds on a monotonic clock, with sub-millisecond resolution.
double NowMs();

// The folder this program runs from, with its trailing backslash.
std::string ProgramFolder();

// A fresh folder under the temporary folder, emptied if it existed.
std::string MakeScratchFolder(const std::string& name);


// No show flag in STARTUPINFO: the program gets the default.
constexpr DWORD NO_SHOW_FLAG = ~0u;

// text, in the ANSI code page, as UTF-16.
std::wstring Widen(const std::string& text);

// Starts application with exactly commandLine, in workingFolder (or this
// program's), with showFlag and any further creation flags (CREATE_SUSPENDED),
// as the user of token if one is given (else as this process); false when
// it cannot start. The command line goes as Unicode, as most callers pass
// it; the 8-bit form is read in the ANSI code page.
bool StartProcess(const std::wstring& application, const std::wstring& commandLine,
                  PROCESS_INFORMATION& process, const wchar_t* workingFolder = nullptr,
                  DWORD showFlag = NO_SHOW_FLAG, DWORD creationFlags = 0, HANDLE token = nullptr);
bool StartProcess(const std::string& application, const std::string& commandLine,
                  PROCESS_INFORMATION& process, const char* workingFolder = nullptr,
                  DWORD showFlag = NO_SHOW_FLAG, DWORD creationFlags = 0);

// The job objects that deployment agents and CI runners start uninstallers
// in: its limits, as JOBOBJECT_BASIC_LIMIT_INFORMATION's LimitFlags.
struct Job {
    const char* what;
    DWORD limits; // NO_JOB: the program runs in none
};
constexpr DWORD NO_JOB = ~0u;
// The jobs an uninstaller meets: none; one that kills its processes when it
// closes and lets them leave when asked (CREATE_BREAKAWAY_FROM_JOB); the
// same, letting none leave; one whose children are never in it; one that
// lets none leave and kills nothing.
extern const Job JOBS[5];

// Runs application with commandLine to its end, inside a new job with these
// limits unless NO_JOB, itself inside an outer job with outerJobLimits
// unless NO_JOB (jobs nest on Windows 8 and later), then closes the jobs,
// which end what is left in them if their limits say so. The exit status,
// or STILL_ACTIVE when it did not start or did not end in time.
DWORD RunToEnd(const std::wstring& application, const std::wstring& commandLine, DWORD jobLimits = NO_JOB,
               DWORD outerJobLimits = NO_JOB);

// True when this system reports a job's limits back, as Windows does and
// Wine 8 does not: a program in a job can only then tell that it kills
// its processes when it closes.
bool JobLimitsAreReported();

// The processes started here get folder as their temporary folder (TEMP
// and TMP), as long as this lives.
class TemporaryFolderOfChildren {
public:
    explicit TemporaryFolderOfChildren(const std::string& folder)
    {
        for (const char* name : {"TEMP", "TMP"}) {
            char old[MAX_PATH] = "";
            GetEnvironmentVariableA(name, old, MAX_PATH);
            old_.push_back(old);
            SetEnvironmentVariableA(name, folder.c_str());
        }
    }
    ~TemporaryFolderOfChildren()
    {
        SetEnvironmentVariableA("TEMP", old_[0].c_str());
        SetEnvironmentVariableA("TMP", old_[1].c_str());
    }

private:
    std::vector<std::string> old_;
};

// The hidden window of the remover.exe process processId, or null.
HWND RemoverWindowOf(DWORD processId);

// Polls for that window about once a millisecond; null after timeoutMs.
HWND WaitForRemoverWindow(DWORD processId, double timeoutMs);

// Polls until no remover.exe of any process has its window any more, as
// when the one an uninstaller started has ended; false after timeoutMs.
bool WaitUntilNoRemoverWindow(double timeoutMs);

bool PathExists(const std::string& path);

// Polls path about once a millisecond until it is gone or timeoutMs passes;
// returns the time it was first seen gone, or a negative value on time-out.
double WaitUntilGone(const std::string& path, double timeoutMs);
// The same for a wide path, which may be long (\\?\) or hold any name.
double WaitUntilGone(const std::wstring& path, double timeoutMs);

// Ends process if it still runs, waits for it and closes its handles.
DWORD FinishProcess(PROCESS_INFORMATION& process, DWORD timeoutMs);
