// The positive control of the planted-DLL test: a program that makes a
// window, as remover.exe does, without limiting where DLLs come from. Run
// beside the plant, it must load it, or the test would prove nothing.

#include <windows.h>

int main()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "dll search probe";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    DestroyWindow(window);
    return 0;
}
