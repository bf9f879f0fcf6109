/* The jobs of fake_jobs.h, over the system's own process calls. */
#include "fake_jobs.h"

#undef CreateProcessW
#undef IsProcessInJob
#undef QueryInformationJobObject

/* Answers three process and job calls from one environment variable, read afresh at each call, so
   no state is kept between them. Only process creation goes on to the system, which the code
   reaches because the header's macros are undefined above. */
static BOOL FakeIs(const char* jobs)
{
    char value[32] = "";
    GetEnvironmentVariableA("REMOVER_FAKE_JOB", value, sizeof value);
    return lstrcmpA(value, jobs) == 0;
}

static BOOL BreakawayRefused(void)
{
    return FakeIs("refused-kills") || FakeIs("refused-keeps");
}

BOOL WINAPI FakeCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                               LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                               LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process)
{
    if ((flags & CREATE_BREAKAWAY_FROM_JOB) != 0 && BreakawayRefused()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    /* The breakaway flag is taken out even where the fake grants it, so the real call never has to
       rule on a breakaway; the other flags pass unchanged. */
    return CreateProcessW(application, commandLine, processAttributes, threadAttributes, inherit,
                          flags & ~CREATE_BREAKAWAY_FROM_JOB, environment, folder, startup, process);
}

BOOL WINAPI FakeIsProcessInJob(HANDLE process, HANDLE job, PBOOL inJob)
{
    (void)process, (void)job;
    *inJob = BreakawayRefused() || FakeIs("outer-kills");
    return TRUE;
}

BOOL WINAPI FakeQueryInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS informationClass, LPVOID information,
                                          DWORD size, LPDWORD returned)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION* limits = (JOBOBJECT_EXTENDED_LIMIT_INFORMATION*)information;
    (void)job, (void)returned;
    if (informationClass != JobObjectExtendedLimitInformation || size < sizeof *limits)
        return FALSE;
    ZeroMemory(limits, sizeof *limits);
    /* Only refused-keeps leaves the flags at zero. With the variable unset or holding another
       value, the job still reports kill on close. */
    if (!FakeIs("refused-keeps"))
        limits->BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    return TRUE;
}
