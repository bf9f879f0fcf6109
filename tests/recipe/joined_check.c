/* The recipe's own helper for joining strings, checked at its bounds: a
   result that fits size characters with its terminator is written whole,
   one that does not leaves out as it was, and nothing is written past
   size. Built with the recipe's source, whose helpers are its own.
     joined_check        exit status: how many checks failed */

#include "delete_after_exit.c"

#define SIZE 8
#define GUARD L'#'

static int JoinedAt(const wchar_t* a, const wchar_t* b, const wchar_t* c, BOOL fits)
{
    wchar_t out[SIZE + 1];
    int i, failures = 0;
    for (i = 0; i <= SIZE; ++i)
        out[i] = GUARD;
    if (Joined(out, SIZE, a, b, c) != fits)
        ++failures;
    if (out[SIZE] != GUARD)
        ++failures; /* written past the buffer */
    if (!fits && out[0] != GUARD)
        ++failures; /* out changed */
    return failures;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR arguments, int show)
{
    (void)instance, (void)previous, (void)arguments, (void)show;
    return JoinedAt(L"abc", L"de", L"fg", TRUE)       /* 7 characters and the terminator */
           + JoinedAt(L"abc", L"de", L"fgh", FALSE)   /* 8: one too many */
           + JoinedAt(L"abcdefgh", L"", L"", FALSE)   /* a alone too long */
           + JoinedAt(L"", L"abcdefg", L"", TRUE)
           + JoinedAt(L"", L"", L"abcdefgh", FALSE);
}
