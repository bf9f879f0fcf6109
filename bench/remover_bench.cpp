// Measures remover.exe against what an integrator would otherwise write: a
// batch file that loops del, if exist and a one-second pause, then rd.
//   remover_bench latency RUNS      the release-to-deletion latency of both,
//                                   over the same random hold times
//   remover_bench idle SUBJECT S    three of remover or batch waiting S seconds
//                                   on held files, for their CPU to be read
//   remover_bench handover RUNS     a hand-over of a held file, by the C
//                                   recipe and by the NSIS plug-in, beside
//                                   remover.exe's own time to its window

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

extern "C" {
#include "delete_after_exit.h"
}

namespace {

const double PERIOD_MS = REMOVE_TIMER_MS;

const char BATCH_LOOP[] =
    "@echo off\r\n"
    ":retry\r\n"
    "del \"%~1\" >nul 2>&1\r\n"
    "if exist \"%~1\" (\r\n"
    "    ping -n 2 127.0.0.1 >nul\r\n"
    "    goto retry\r\n"
    ")\r\n"
    "rd \"%~dp1\"\r\n";

struct Subject {
    const char* key;
    const char* name;
    std::string application;
    std::string (*commandLine)(const Subject&, const std::string& target);
    std::string script;
};

std::string RemoverLine(const Subject&, const std::string& target)
{
    return "remover.exe " + target;
}

std::string BatchLine(const Subject& subject, const std::string& target)
{
    return "cmd.exe /c \"\"" + subject.script + "\" \"" + target + "\"\"";
}

struct Run {
    double latencyMs = -1;
    bool folderRemoved = false;
    DWORD status = STILL_ACTIVE;
};

// One removal: the target is held for holdMs after the subject starts,
// then released; the latency runs from the release to the first poll that
// finds the file gone.
Run MeasureOnce(const Subject& subject, const std::string& folder, DWORD holdMs)
{
    Run run;
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string target = folder + "\\app.exe";
    HANDLE held = HoldNewFile(target);
    PROCESS_INFORMATION process;
    if (held == INVALID_HANDLE_VALUE ||
        !StartProcess(subject.application, subject.commandLine(subject, target), process)) {
        std::fprintf(stderr, "cannot set up a run of %s\n", subject.name);
        std::exit(1);
    }
    Sleep(holdMs);
    CloseHandle(held);
    const double released = NowMs();
    const double gone = WaitUntilGone(target, HANG_MS);
    if (gone >= 0)
        run.latencyMs = gone - released;
    run.status = FinishProcess(process, static_cast<DWORD>(HANG_MS));
    run.folderRemoved = !PathExists(folder);
    return run;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least this fraction at or below it.
    size_t rank = static_cast<size_t>(std::ceil(fraction * values.size()));
    return values[std::max<size_t>(rank, 1) - 1];
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Holds SAMPLES files and keeps the subject waiting on each for seconds,
// for the CPU to be read from outside: under Wine, GetProcessTimes answers
// for another process with the caller's own times.
void HoldForIdle(const Subject& subject, const std::string& folder, int seconds)
{
    const int SAMPLES = 3;
    std::vector<HANDLE> held;
    std::vector<PROCESS_INFORMATION> processes(SAMPLES);
    for (int i = 0; i < SAMPLES; ++i) {
        const std::string target =
            folder + "\\idle-" + subject.key + "-" + std::to_string(i) + ".exe";
        held.push_back(HoldNewFile(target));
        if (held.back() == INVALID_HANDLE_VALUE ||
            !StartProcess(subject.application, subject.commandLine(subject, target), processes[i])) {
            std::fprintf(stderr, "cannot start %s\n", subject.name);
            std::exit(1);
        }
    }
    Sleep(static_cast<DWORD>(seconds) * 1000);
    for (PROCESS_INFORMATION& process : processes)
        FinishProcess(process, 0);
    for (HANDLE file : held)
        CloseHandle(file);
}

void PrintLatencyRow(const char* name, const std::vector<double>& latencies)
{
    const double min = Percentile(latencies, 0), median = Median(latencies);
    const double p95 = Percentile(latencies, 0.95), max = Percentile(latencies, 1);
    std::printf("  %-28s %8.1f %8.1f %8.1f %8.1f\n", name, min, median, p95, max);
    const std::string periods = "  in " + std::to_string(REMOVE_TIMER_MS) + " ms periods";
    std::printf("  %-28s %8.2f %8.2f %8.2f %8.2f\n", periods.c_str(), min / PERIOD_MS,
                median / PERIOD_MS, p95 / PERIOD_MS, max / PERIOD_MS);
}

void PrintTimeRow(const char* name, const std::vector<double>& times)
{
    std::printf("  %-28s %8.1f %8.1f %8.1f\n", name, Percentile(times, 0), Median(times), Percentile(times, 1));
}

// An entry of NSIS's stack, as the plug-in takes it: NSIS allocates each
// with room for its string size.
struct StackEntry {
    StackEntry* next;
    wchar_t text[1];
};
constexpr int NSIS_STRING_SIZE = 1024;
typedef void(__cdecl* HandOverFunction)(HWND, int, wchar_t*, StackEntry**, void*);

void Push(StackEntry** top, const std::wstring& text)
{
    auto* entry = static_cast<StackEntry*>(GlobalAlloc(GPTR, sizeof(StackEntry) + NSIS_STRING_SIZE * sizeof(wchar_t)));
    lstrcpynW(entry->text, text.c_str(), NSIS_STRING_SIZE);
    entry->next = *top;
    *top = entry;
}

// The x86-unicode plug-in's HandOver as remover.nsh calls it, its stack
// freed after.
void PluginHandOver(HandOverFunction handOver, const std::wstring& remover, const std::wstring& target)
{
    static wchar_t variables[NSIS_STRING_SIZE * 25];
    StackEntry* top = nullptr;
    Push(&top, target);
    Push(&top, remover);
    handOver(nullptr, NSIS_STRING_SIZE, variables, &top, nullptr);
    while (top != nullptr) {
        StackEntry* next = top->next;
        GlobalFree(top);
        top = next;
    }
}

// Each run holds a new file and times, in turn: remover.exe started on it
// until its window exists, DeleteAfterExit, and the plug-in's HandOver,
// each to its return; each remover.exe is then closed.
int MeasureHandOvers(const std::string& scratch, int runs)
{
    const std::wstring remover = Widen(ProgramFolder() + "remover.exe");
    HMODULE plugin = LoadLibraryW(Widen(ProgramFolder() + "Plugins\\x86-unicode\\RemoverPlugin.dll").c_str());
    auto handOver = reinterpret_cast<HandOverFunction>(
        reinterpret_cast<void*>(plugin != nullptr ? GetProcAddress(plugin, "HandOver") : nullptr));
    if (handOver == nullptr) {
        std::fprintf(stderr, "cannot load the x86-unicode plug-in\n");
        return 1;
    }
    std::vector<double> window, recipe, pluginTimes;
    const auto closeRemovers = [] {
        while (HWND found = FindWindowA(REMOVER_CLASS_NAME_TEXT, nullptr)) {
            PostMessageA(found, WM_CLOSE, 0, 0);
            Sleep(10);
        }
        WaitUntilNoRemoverWindow(HANG_MS);
    };
    for (int i = 0; i < runs; ++i) {
        const std::string target = scratch + "\\hand-over " + std::to_string(i) + ".exe";
        HANDLE held = HoldNewFile(target);
        PROCESS_INFORMATION process;
        double started = NowMs();
        if (held == INVALID_HANDLE_VALUE ||
            !StartProcess(ProgramFolder() + "remover.exe", "remover.exe " + target, process) ||
            WaitForRemoverWindow(process.dwProcessId, HANG_MS) == nullptr) {
            std::fprintf(stderr, "cannot start remover.exe on a held file\n");
            return 1;
        }
        window.push_back(NowMs() - started);
        closeRemovers();
        FinishProcess(process, static_cast<DWORD>(HANG_MS));
        started = NowMs();
        const int result = DeleteAfterExit(remover.c_str(), Widen(target).c_str());
        recipe.push_back(NowMs() - started);
        closeRemovers();
        started = NowMs();
        PluginHandOver(handOver, remover, Widen(target));
        pluginTimes.push_back(NowMs() - started);
        closeRemovers();
        CloseHandle(held);
        DeleteFileA(target.c_str());
        if (result != REMOVER_HANDED_OVER) {
            std::fprintf(stderr, "DeleteAfterExit gave %d\n", result);
            return 1;
        }
    }
    std::printf("Hand-over of a held file, %d calls each (ms)\n", runs);
    std::printf("  %-28s %8s %8s %8s\n", "", "min", "median", "max");
    PrintTimeRow("remover.exe to its window", window);
    PrintTimeRow("DeleteAfterExit (C recipe)", recipe);
    PrintTimeRow("HandOver (NSIS plug-in)", pluginTimes);
    std::printf("  median over remover.exe's window: recipe %+.1f, plug-in %+.1f\n", Median(recipe) - Median(window),
                Median(pluginTimes) - Median(window));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "latency" && argc == 3) || (mode == "idle" && argc == 4) || (mode == "handover" && argc == 3))) {
        std::fprintf(stderr, "usage: remover_bench latency RUNS | idle remover|batch SECONDS | handover RUNS\n");
        return 2;
    }
    const std::string scratch = MakeScratchFolder("remover bench");
    if (mode == "handover")
        return MeasureHandOvers(scratch, std::max(1, std::atoi(argv[2])));

    char systemFolder[MAX_PATH];
    GetSystemDirectoryA(systemFolder, MAX_PATH);
    Subject subjects[] = {
        {"remover", "remover.exe", ProgramFolder() + "remover.exe", RemoverLine, ""},
        {"batch", "batch loop (1 s pause)", std::string(systemFolder) + "\\cmd.exe", BatchLine,
         scratch + "\\remove-loop.bat"},
    };
    FILE* script = std::fopen(subjects[1].script.c_str(), "wb");
    std::fputs(BATCH_LOOP, script);
    std::fclose(script);

    if (mode == "idle") {
        for (const Subject& subject : subjects)
            if (subject.key == std::string(argv[2]))
                HoldForIdle(subject, scratch, std::atoi(argv[3]));
        return 0;
    }

    const int runs = std::max(1, std::atoi(argv[2]));
    // The same random hold times for both, taken in turn so that both meet
    // the same machine noise.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<DWORD> holdMs(300, 1500);
    std::vector<double> latencies[2];
    int failures[2] = {0, 0};
    for (int i = 0; i < runs; ++i) {
        const DWORD hold = holdMs(random);
        for (int s = 0; s < 2; ++s) {
            const std::string folder =
                scratch + "\\" + subjects[s].key + " run " + std::to_string(i);
            const Run run = MeasureOnce(subjects[s], folder, hold);
            if (run.latencyMs < 0 || !run.folderRemoved || run.status != 0)
                ++failures[s];
            if (run.latencyMs >= 0)
                latencies[s].push_back(run.latencyMs);
        }
    }

    std::printf("Release-to-deletion latency, %d runs each, holds of 300-1500 ms (ms)\n", runs);
    std::printf("  %-28s %8s %8s %8s %8s\n", "", "min", "median", "p95", "max");
    for (int s = 0; s < 2; ++s) {
        if (latencies[s].empty())
            std::printf("  %-28s no run deleted the file\n", subjects[s].name);
        else
            PrintLatencyRow(subjects[s].name, latencies[s]);
    }
    if (!latencies[0].empty() && !latencies[1].empty())
        std::printf("  median ratio, batch loop / remover.exe: %.1f\n",
                    Median(latencies[1]) / Median(latencies[0]));
    for (int s = 0; s < 2; ++s)
        std::printf("  %s: %d of %d runs failed to delete the file, remove the folder or exit 0\n",
                    subjects[s].name, failures[s], runs);
    // Released at any moment of a period, the file goes at the next tick:
    // half a period later in the median, a whole one at most.
    const double medianPeriods = latencies[0].empty() ? 0 : Median(latencies[0]) / PERIOD_MS;
    const bool offPeriod = latencies[0].empty() || medianPeriods > 0.75;
    std::printf("  remover.exe's median is %.2f periods of %u ms (about 0.5 expected; over 0.75 fails)%s\n",
                medianPeriods, REMOVE_TIMER_MS, offPeriod ? ": FAILED" : "");
    return failures[0] == 0 && !offPeriod ? 0 : 1;
}
