// Names from a Unicode caller. The shipped image reads its command line in
// UTF-8 and so gets every name exactly; the image without that manifest
// setting, as older Windows runs the program, gets the ANSI code page's
// conversion, and must never act on a best-fit look-alike of the name it
// was given. Run in code pages 1252 and 932.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "remover_fixture.h"

namespace {

// True when every character of text has an exact form in the ANSI code page.
bool ExactInCodePage(const std::wstring& text)
{
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr,
                        &usedDefault);
    return !usedDefault;
}

struct NameCase {
    const wchar_t* folder;
    // What the ANSI code page's best fit makes of it, where that is another name.
    const wchar_t* lookAlike;
};

const NameCase NameCases[] = {
    {L"\u042E\u0440\u0438\u0439", nullptr},                  // Юрий
    {L"\u0395\u03BB\u03AD\u03BD\u03B7", nullptr},            // Ελένη
    {L"\uBBFC\uC900", nullptr},                              // 민준
    {L"\u4E88\u5B9A\u8868", nullptr},                        // 予定表, second bytes 0x5C in 932
    {L"\U0001F642 App", nullptr},                            // an emoji
    {L"Caf\u00E9", nullptr},                                 // Café
    {L"\u0141ukasz", L"Lukasz"},                             // Łukasz
    {L"\uFF34ool", L"Tool"},                                 // a full-width T
    {L"Apps\uFF3CTool", L"Apps\\Tool"},                      // a full-width backslash
    {L"Yen\u00A5Tool", L"Yen\\Tool"},                        // ¥, 0x5C in 932
};

class Names : public Remover {
protected:
    void MakeCase(const NameCase& c)
    {
        MakeFolder(std::wstring(c.folder));
        MakeFile(std::wstring(c.folder) + L"\\uninstall.exe");
        if (c.lookAlike != nullptr) {
            MakeFolder(std::wstring(c.lookAlike));
            MakeFile(std::wstring(c.lookAlike) + L"\\uninstall.exe");
        }
    }

    DWORD RunOn(const NameCase& c, const wchar_t* image)
    {
        const std::wstring target = PathOf(std::wstring(c.folder) + L"\\uninstall.exe");
        return WaitForExit(Start(L"remover.exe " + target, Launch().Image(image)));
    }

    void ExpectLookAlikeKept(const NameCase& c)
    {
        if (c.lookAlike != nullptr)
            EXPECT_TRUE(Exists(std::wstring(c.lookAlike) + L"\\uninstall.exe"));
    }
};

TEST_F(Names, RemovesEveryNameWithItsFolderAndNeverALookAlike)
{
    for (const NameCase& c : NameCases) {
        SCOPED_TRACE(static_cast<int>(&c - NameCases));
        MakeCase(c);
        EXPECT_EQ(0u, RunOn(c, REMOVER_IMAGE));
        EXPECT_FALSE(Exists(std::wstring(c.folder)));
        ExpectLookAlikeKept(c);
    }
}

// Without UTF-8, a name that the code page holds exactly is still removed;
// any other ends the program at once, with nothing deleted.
TEST_F(Names, InTheAnsiCodePageTakesOnlyExactNames)
{
    for (const NameCase& c : NameCases) {
        const bool exact = ExactInCodePage(c.folder);
        SCOPED_TRACE(std::to_string(&c - NameCases) + (exact ? ", exact" : ", not exact") +
                     " in code page " + std::to_string(GetACP()));
        MakeCase(c);
        EXPECT_EQ(0u, RunOn(c, ANSI_REMOVER_IMAGE));
        EXPECT_EQ(!exact, Exists(std::wstring(c.folder) + L"\\uninstall.exe"));
        ExpectLookAlikeKept(c);
    }
}

// A wide caller may pass an unpaired surrogate. The UTF-8 command line
// carries U+FFFD in its place, the name of another file or folder, which
// must stay; the program ends at once.
TEST_F(Names, NeverTakesTheLookAlikeOfAnUnpairedSurrogate)
{
    const std::wstring replacement(1, wchar_t(0xFFFD));
    for (wchar_t surrogate : {wchar_t(0xD800), wchar_t(0xDC00)}) {
        const std::wstring lone(1, surrogate);
        const struct {
            std::wstring target;
            std::wstring lookAlike;
        } cases[] = {
            {L"S\\a" + lone + L".exe", L"S\\a" + replacement + L".exe"},
            {L"F" + lone + L"\\uninstall.exe", L"F" + replacement + L"\\uninstall.exe"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(surrogate) + ", case " + std::to_string(&c - cases));
            const std::wstring folder = c.lookAlike.substr(0, c.lookAlike.find(L'\\'));
            MakeFolder(folder);
            MakeFile(c.lookAlike);
            for (const wchar_t* image : {REMOVER_IMAGE, ANSI_REMOVER_IMAGE}) {
                EXPECT_EQ(0u, WaitForExit(Start(L"remover.exe " + PathOf(c.target), Launch().Image(image))));
                EXPECT_TRUE(Exists(c.lookAlike));
            }
        }
    }
}

// Without UTF-8, a relative target started in a folder whose name the code
// page holds only by best fit: the right file goes, never the look-alike
// that the best-fit name of the start folder would give.
TEST_F(Names, InTheAnsiCodePageResolvesARelativeTargetInTheRightFolder)
{
    const struct {
        const wchar_t* startFolder;
        const wchar_t* target;
        const wchar_t* file;
        const wchar_t* lookAlike;
    } cases[] = {
        {L"\u0141F", L".\\x.exe", L"\u0141F\\x.exe", L"LF\\x.exe"},
        {L"\u0141F\\H", L"..\\G\\x.exe", L"\u0141F\\G\\x.exe", L"LF\\G\\x.exe"},
        {L"\uFF34ool\\H", L"..\\G\\x.exe", L"\uFF34ool\\G\\x.exe", L"Tool\\G\\x.exe"},
        // ¥ is 0x5C in code page 932.
        {L"Yen\u00A5Tool", L".\\x.exe", L"Yen\u00A5Tool\\x.exe", L"Yen\\Tool\\x.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases) + " in code page " + std::to_string(GetACP()));
        for (const wchar_t* path : {c.file, c.lookAlike}) {
            const std::wstring name = path;
            MakeFolder(name.substr(0, name.rfind(L'\\')));
            MakeFile(name);
        }
        MakeFolder(std::wstring(c.startFolder));
        const std::wstring startFolder = PathOf(std::wstring(c.startFolder));
        EXPECT_EQ(0u, WaitForExit(Start(std::wstring(L"remover.exe ") + c.target,
                                        Launch().Image(ANSI_REMOVER_IMAGE).In(startFolder))));
        EXPECT_FALSE(Exists(std::wstring(c.file)));
        EXPECT_TRUE(Exists(std::wstring(c.lookAlike)));
    }
}

// The case table means what it says in this code page.
TEST(NameCases, CafeIsExactIn1252AndTheLookAlikesAreNot)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "code page " << GetACP();
    EXPECT_TRUE(ExactInCodePage(L"Caf\u00E9"));
    EXPECT_FALSE(ExactInCodePage(L"\u0141ukasz"));
    EXPECT_FALSE(ExactInCodePage(L"\uFF34ool"));
}

} // namespace
