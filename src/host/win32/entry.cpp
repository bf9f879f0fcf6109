// The process start-up, in place of the C runtime's: the program links no
// runtime library, so this is the image's entry point.

#include "platform.h"
#include "target_path.h"

extern "C" void WINAPI RemoverStartup()
{
    ExitProcess(WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandTail(), SW_SHOWNORMAL));
}
