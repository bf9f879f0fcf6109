#pragma once

// On Windows the program calls the system's own ANSI operations.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Constants that live in the code section: the image then needs no
// read-only data section of its own, 512 bytes of a file of a few KB.
#define REMOVER_CODE_CONSTANT __attribute__((section(".text$constants")))
