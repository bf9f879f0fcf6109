/*
 * Declares the message handler and the entry point whose loop feeds it.
 */
#pragma once

#include "platform.h"

LRESULT CALLBACK RemoverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandTail, int showCommand);
