#include "exact_tail.h"

#include "platform.h"
#include "target_path.h"

// The exact form of the wide tail, to compare with the ANSI one.
static char ExactTail[TARGET_PATH_SIZE];

bool ConvertExactly(const wchar_t* wide, char* exact)
{
    // UTF-8 takes neither the no-best-fit flag nor a used-default flag,
    // and Windows refuses the call if given them; its own flag refuses an
    // unpaired surrogate.
    UINT codePage = GetACP();
    bool utf8 = codePage == CP_UTF8;
    BOOL usedDefault = FALSE;
    int size = WideCharToMultiByte(codePage, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, wide, -1, exact,
                                   TARGET_PATH_SIZE, nullptr, utf8 ? nullptr : &usedDefault);
    return size != 0 && !usedDefault;
}

bool TailIsExactInCodePage(const wchar_t* wideTail, const char* tail)
{
    if (!ConvertExactly(wideTail, ExactTail))
        return false;
    // A character that best fit turns into a space or a quote would cut the
    // ANSI line elsewhere: its tail must be the very same bytes.
    int i = 0;
    while (ExactTail[i] != '\0' && ExactTail[i] == tail[i])
        ++i;
    return ExactTail[i] == tail[i];
}
