// remover.exe and the deletions that Windows may have been asked for at
// the next boot: once it has deleted its target, the deletion of that very
// name goes from PendingFileRenameOperations, and so does its folder's
// once the folder is gone; every other pair stays, byte for byte. Ended
// before the file is released, it withdraws nothing: the reboot still
// deletes the file.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "remover_fixture.h"

namespace {

const wchar_t* const SESSION_MANAGER = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t* const PENDING = L"PendingFileRenameOperations";

// The value's bytes, empty where there is none.
std::vector<BYTE> PendingValue()
{
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, SESSION_MANAGER, PENDING, RRF_RT_REG_MULTI_SZ | RRF_NOEXPAND, nullptr,
                     nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> value(size);
    HKEY key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER, 0, KEY_QUERY_VALUE, &key);
    RegQueryValueExW(key, PENDING, nullptr, nullptr, value.data(), &size);
    RegCloseKey(key);
    value.resize(size);
    return value;
}

// Writes the value's bytes as they are; empty deletes it.
void SetPendingValue(const std::vector<BYTE>& value)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER, 0, KEY_SET_VALUE, &key));
    if (value.empty())
        RegDeleteValueW(key, PENDING);
    else
        RegSetValueExW(key, PENDING, 0, REG_MULTI_SZ, value.data(), static_cast<DWORD>(value.size()));
    RegCloseKey(key);
}

// The pairs as the value holds them, with the list's own terminator, and
// an odd byte after it where asked.
std::vector<BYTE> ValueOf(const std::vector<std::wstring>& strings, bool oddByte = false)
{
    std::wstring text;
    for (const std::wstring& string : strings)
        text += string + L'\0';
    text += L'\0';
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(text.data()),
                            reinterpret_cast<const BYTE*>(text.data() + text.size()));
    if (oddByte)
        bytes.push_back(0x7F);
    return bytes;
}

using RemoverRebootDeletions = Remover;

TEST_F(RemoverRebootDeletions, WithdrawsOnlyTheDeletionsOfItsTargetOnceItIsGone)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        GTEST_SKIP() << "this process may not write the pending operations (not elevated)";
    RegCloseKey(key);
    const std::vector<BYTE> untouched = PendingValue();
    const std::wstring tool = L"\\??\\" + Widen(PathOf("Tool\\tool.exe"));
    const std::wstring folder = L"\\??\\" + Widen(PathOf("Tool"));
    const std::wstring another = L"\\??\\" + Widen(PathOf("another's.tmp"));
    // A hard link is the same file under another name: a reboot deletes
    // that name, which stays asked for.
    const std::wstring link = L"\\??\\" + Widen(PathOf("Other\\tool.exe"));
    const std::wstring rename = L"\\??\\" + Widen(PathOf("moved.exe"));
    std::wstring shouting = tool;
    for (wchar_t& letter : shouting)
        letter = towupper(letter);
    const struct {
        const char* what;
        std::vector<std::wstring> pending;
        bool keepsAFileOfAnothers, closedBeforeRelease, oddByte;
        std::vector<std::wstring> left; // with no pair left, the value goes
    } cases[] = {
        {"the file and its folder, among others'",
         {another, L"", tool, L"", link, L"", tool, rename, folder, L"", another, L"x"},
         false, false, false,
         {another, L"", link, L"", tool, rename, another, L"x"}},
        {"its folder kept by a file of another's", {tool, L"", folder, L""}, true, false, false, {folder, L""}},
        {"named in another case, with an odd last byte", {shouting, L"", another, L""}, false, false, true,
         {another, L""}},
        {"nothing but the file's and its folder's", {tool, L"", folder, L""}, false, false, false, {}},
        {"ended before the file was released", {tool, L"", folder, L""}, false, true, false, {tool, L"", folder, L""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFolder("Tool");
        if (c.keepsAFileOfAnothers)
            MakeFile("Tool\\settings.ini");
        HeldFile held(PathOf("Tool\\tool.exe"));
        ASSERT_TRUE(held.IsHeld());
        SetPendingValue(ValueOf(c.pending, c.oddByte));
        PROCESS_INFORMATION process = StartWaiting(PathOf("Tool\\tool.exe"));
        Sleep(3 * REMOVE_TIMER_MS);
        EXPECT_EQ(ValueOf(c.pending, c.oddByte), PendingValue()) << "withdrawn while the file was held";
        if (c.closedBeforeRelease) {
            CloseFromOutside(process);
            held.Release();
        } else {
            held.Release();
            EXPECT_EQ(0u, WaitForExit(process));
        }
        const std::vector<BYTE> left = c.left.empty() ? std::vector<BYTE>() : ValueOf(c.left, c.oddByte);
        EXPECT_EQ(left, PendingValue());
        SetPendingValue(untouched);
        std::error_code ignored;
        std::filesystem::remove_all(PathOf("Tool"), ignored);
    }
}

} // namespace
