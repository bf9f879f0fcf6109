/* The application of the CPack client: it does nothing; it is there to be
   installed, upgraded and uninstalled. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show)
{
    (void)instance, (void)previous, (void)arguments, (void)show;
    return 0;
}
