#include "harness.h"

#include <filesystem>
#include <vector>

double NowMs()
{
    static LARGE_INTEGER frequency;
    // The frequency is fixed while the system runs, so it is asked for once. With 10,000,000 ticks
    // a second, a count of 25,000,000 gives 2500 ms.
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string ProgramFolder()
{
    char path[MAX_PATH];
    std::string program(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    // The last backslash is kept, so a file name can be appended directly.
    return program.substr(0, program.find_last_of('\\') + 1);
}

std::string MakeScratchFolder(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    // A failed removal is passed over, but create_directories without an error code throws if the
    // folder cannot be made.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder.string();
}


std::wstring Widen(const std::string& text)
{
    // The text has at least as many bytes as it needs UTF-16 units, so its size serves as the
    // buffer, which is then cut to the units written: a double-byte character takes two bytes but
    // one unit.
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                    wide.data(), static_cast<int>(wide.size())));
    return wide;
}

bool StartProcess(const std::wstring& application, const std::wstring& commandLine,
                  PROCESS_INFORMATION& process, const wchar_t* workingFolder, DWORD showFlag,
                  DWORD creationFlags, HANDLE token)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Windows ignores wShowWindow unless STARTF_USESHOWWINDOW is set, so without a show flag the
    // child gets no request about its window.
    if (showFlag != NO_SHOW_FLAG) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showFlag);
    }
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    if (token != nullptr)
        return CreateProcessAsUserW(token, application.c_str(), line.data(), nullptr, nullptr, FALSE,
                                    CREATE_NO_WINDOW | creationFlags, nullptr, workingFolder, &startup,
                                    &process) != 0;
    return CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW | creationFlags, nullptr, workingFolder, &startup,
                          &process) != 0;
}

bool StartProcess(const std::string& application, const std::string& commandLine,
                  PROCESS_INFORMATION& process, const char* workingFolder, DWORD showFlag,
                  DWORD creationFlags)
{
    // The wide copy must outlive the call that takes its pointer. A null folder is passed on as
    // null, which gives the child the caller's current directory.
    const std::wstring folder = workingFolder != nullptr ? Widen(workingFolder) : L"";
    return StartProcess(Widen(application), Widen(commandLine), process,
                        workingFolder != nullptr ? folder.c_str() : nullptr, showFlag, creationFlags);
}

// With BREAKAWAY_OK a child leaves only if it is created with CREATE_BREAKAWAY_FROM_JOB; with
// SILENT_BREAKAWAY_OK children are outside without asking. Limits of 0 still make a job, unlike
// NO_JOB.
const Job JOBS[5] = {
    {"no job", NO_JOB},
    {"a job that kills on close and lets processes leave",
     JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK},
    {"a job that kills on close and lets none leave", JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE},
    {"a job that kills on close, its children outside it",
     JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK},
    {"a job that lets none leave and kills nothing", 0},
};

// The caller owns the handle returned; null means that the job could not be made or given its
// limits.
static HANDLE MakeJob(DWORD limits)
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION information = {};
    information.BasicLimitInformation.LimitFlags = limits;
    if (job != nullptr &&
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &information, sizeof information)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

DWORD RunToEnd(const std::wstring& application, const std::wstring& commandLine, DWORD jobLimits,
               DWORD outerJobLimits)
{
    HANDLE job = jobLimits == NO_JOB ? nullptr : MakeJob(jobLimits);
    HANDLE outerJob = outerJobLimits == NO_JOB ? nullptr : MakeJob(outerJobLimits);
    PROCESS_INFORMATION process = {};
    // A job that was asked for but not made prevents the start, so the program is not run without
    // it. The process starts suspended to be put in its jobs before its first instruction.
    const bool started = (jobLimits == NO_JOB || job != nullptr) && (outerJobLimits == NO_JOB || outerJob != nullptr) &&
                         StartProcess(application, commandLine, process, nullptr, NO_SHOW_FLAG, CREATE_SUSPENDED);
    DWORD status = STILL_ACTIVE;
    if (started) {
        // The outer job comes first, because a job assigned later is nested inside the one the
        // process is already in.
        if (outerJob != nullptr)
            AssignProcessToJobObject(outerJob, process.hProcess);
        if (job != nullptr)
            AssignProcessToJobObject(job, process.hProcess);
        ResumeThread(process.hThread);
        status = FinishProcess(process, HANG_MS);
    }
    // The handles stay open until the process has finished: closing the last handle of a job that
    // kills on close ends whatever still runs in it.
    for (HANDLE each : {job, outerJob}) {
        if (each != nullptr)
            CloseHandle(each);
    }
    return status;
}

bool JobLimitsAreReported()
{
    HANDLE job = MakeJob(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION information = {};
    const bool reported =
        job != nullptr &&
        QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &information, sizeof information,
                                  nullptr) &&
        (information.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0;
    if (job != nullptr)
        CloseHandle(job);
    return reported;
}

HWND RemoverWindowOf(DWORD processId)
{
    HWND window = nullptr;
    // Each search resumes after the window found last, so windows of the same class that belong to
    // other processes are passed over.
    while ((window = FindWindowExA(nullptr, window, REMOVER_CLASS_NAME_TEXT, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId)
            return window;
    }
    return nullptr;
}

HWND WaitForRemoverWindow(DWORD processId, double timeoutMs)
{
    const double start = NowMs();
    for (;;) {
        // The look comes before the time check, so even a timeout of 0 gets one look.
        if (HWND window = RemoverWindowOf(processId))
            return window;
        if (NowMs() - start > timeoutMs)
            return nullptr;
        Sleep(1);
    }
}

bool WaitUntilNoRemoverWindow(double timeoutMs)
{
    const double start = NowMs();
    while (FindWindowA(REMOVER_CLASS_NAME_TEXT, nullptr) != nullptr) {
        if (NowMs() - start > timeoutMs)
            return false;
        Sleep(1);
    }
    return true;
}

bool PathExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

double WaitUntilGone(const std::string& path, double timeoutMs)
{
    return WaitUntilGone(Widen(path), timeoutMs);
}

double WaitUntilGone(const std::wstring& path, double timeoutMs)
{
    const double start = NowMs();
    for (;;) {
        const double now = NowMs();
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return now;
        if (now - start > timeoutMs)
            return -1;
        Sleep(1);
    }
}

DWORD FinishProcess(PROCESS_INFORMATION& process, DWORD timeoutMs)
{
    DWORD status = STILL_ACTIVE;
    // A process killed here reports STILL_ACTIVE (259), as RunToEnd also does for one that never
    // started. If it ends by itself just before the kill, its own status stands.
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_TIMEOUT)
        TerminateProcess(process.hProcess, STILL_ACTIVE);
    // TerminateProcess only begins the ending, so the exit status is read after this second wait.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}
