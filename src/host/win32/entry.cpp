// The process start-up, in place of the C runtime's: the program links no
// runtime library, so this is the image's entry point.

#include "platform.h"
#include "startup.h"
#include "target_path.h"

extern "C" void WINAPI RemoverStartup()
{
    // Before anything can make the system load a DLL by name.
    LoadDllsFromSystemFolderOnly();
    ExitProcess(WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandTail(), SW_SHOWNORMAL));
}
