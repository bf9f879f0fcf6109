/* The recipe built against jobs as the environment variable
   REMOVER_FAKE_JOB describes them, where the system's own cannot show them
   (Wine reports no job's limits):
     refused-kills  the breakaway is refused; the caller's job kills on close
     refused-keeps  the breakaway is refused; the caller's job kills nothing
     outer-kills    the breakaway succeeds, but the child is still in a job
                    (an outer one); the caller's own job kills on close
   Forced into every file of the build, after <windows.h>. */
#include <windows.h>

BOOL WINAPI FakeCreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                               LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                               LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process);
BOOL WINAPI FakeIsProcessInJob(HANDLE process, HANDLE job, PBOOL inJob);
BOOL WINAPI FakeQueryInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS informationClass, LPVOID information,
                                          DWORD size, LPDWORD returned);

#define CreateProcessW FakeCreateProcessW
#define IsProcessInJob FakeIsProcessInJob
#define QueryInformationJobObject FakeQueryInformationJobObject
