// The native layer's stand-in for WideCharToMultiByte refuses what Windows
// refuses for UTF-8: any flag but WC_ERR_INVALID_CHARS, a default
// character, and a used-default pointer (ERROR_INVALID_PARAMETER on
// Windows). Were it laxer, the native tests would pass a conversion that
// fails on every Windows, as Wine, which takes WC_NO_BEST_FIT_CHARS for
// UTF-8, passes it too.

#include <gtest/gtest.h>

#include "platform.h"

namespace {

TEST(NativeWideCharToMultiByte, RefusesWhatWindowsRefusesForUtf8)
{
    BOOL usedDefault = 0;
    const struct {
        const char* what;
        UINT codePage;
        DWORD flags;
        const char* defaultChar;
        BOOL* usedDefault;
        bool converts;
    } cases[] = {
        {"no flags", CP_UTF8, 0, nullptr, nullptr, true},
        {"WC_ERR_INVALID_CHARS", CP_UTF8, WC_ERR_INVALID_CHARS, nullptr, nullptr, true},
        {"WC_NO_BEST_FIT_CHARS", CP_UTF8, WC_NO_BEST_FIT_CHARS, nullptr, nullptr, false},
        {"a default character", CP_UTF8, 0, "?", nullptr, false},
        {"a used-default pointer", CP_UTF8, 0, nullptr, &usedDefault, false},
        {"WC_ERR_INVALID_CHARS with a used-default pointer", CP_UTF8, WC_ERR_INVALID_CHARS, nullptr, &usedDefault,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char out[16] = "";
        const int length = WideCharToMultiByte(c.codePage, c.flags, L"Caf\u00E9", -1, out, sizeof out,
                                               c.defaultChar, c.usedDefault);
        EXPECT_EQ(c.converts ? 6 : 0, length);
        if (c.converts)
            EXPECT_STREQ("Caf\xC3\xA9", out);
    }
}

} // namespace
