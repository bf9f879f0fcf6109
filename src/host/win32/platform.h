#pragma once

// On Windows the program calls the system's own ANSI operations.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
