#pragma once

// What a test shares with stand_in_remover.exe: the mutex it holds while it
// runs; and the class name and title of the window it makes, remover.exe's.

#include "remover_contract.h"

#define STAND_IN_MUTEX L"remover-stand-in"
