#pragma once

// What a test shares with stand_in_remover.exe: the mutex it holds while it
// runs; and the class name and title of the window it makes, remover.exe's.
// And what a caller's test does with a stand-in.

#include <windows.h>

#include "remover_contract.h"

#define STAND_IN_MUTEX L"remover-stand-in"

// Whether a stand-in remover.exe still runs.
inline bool StandInRuns()
{
    HANDLE running = OpenMutexW(SYNCHRONIZE, FALSE, STAND_IN_MUTEX);
    if (running != nullptr)
        CloseHandle(running);
    return running != nullptr;
}

// Ends the stand-in remover.exe that has its window, if one has.
inline void CloseStandIn()
{
    if (HWND window = FindWindowA(REMOVER_CLASS_NAME_TEXT, nullptr))
        PostMessageA(window, WM_CLOSE, 0, 0);
}
