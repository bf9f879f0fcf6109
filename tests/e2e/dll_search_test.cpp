// An elevated uninstaller starts remover.exe from a temporary folder that
// unelevated processes can write to. A DLL planted there under the name of
// one the system loads later (UxTheme, once a window exists) must not be
// loaded. Wine prefers a DLL found on the search path over its own only when
// told to, which is what Windows does for every DLL that is not a known
// system DLL.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "remover_fixture.h"

namespace {

namespace fs = std::filesystem;

// Wine's own setting for this, per program: HKCU\Software\Wine\AppDefaults\
// <exe name>\DllOverrides, "uxtheme" = "native,builtin". Removed again after the test.
class PreferPlantedUxTheme {
public:
    explicit PreferPlantedUxTheme(const std::string& exeName)
        : key_("Software\\Wine\\AppDefaults\\" + exeName + "\\DllOverrides")
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return;
        const char order[] = "native,builtin";
        RegSetValueExA(key, "uxtheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
        RegCloseKey(key);
    }
    ~PreferPlantedUxTheme() { RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()); }

private:
    std::string key_;
};

using DllSearch = Remover;

TEST_F(DllSearch, NeverLoadsADllPlantedBesideTheProgram)
{
    MakeFolder("Temp");
    const fs::path plantFolder = PathOf("Temp");
    const fs::path programs = ProgramFolder();
    fs::copy_file(programs / "remover.exe", plantFolder / "remover.exe");
    fs::copy_file(programs / "dll_search_probe.exe", plantFolder / "dll_search_probe.exe");
    fs::copy_file(programs / "planted_uxtheme.dll", plantFolder / "uxtheme.dll");
    const std::string marker = PathOf("Temp\\planted-dll-loaded");
    const std::string target = MakeTool();
    PreferPlantedUxTheme probeOverride("dll_search_probe.exe");
    PreferPlantedUxTheme removerOverride("remover.exe");

    // The plant is found by a program that does not guard against it.
    ASSERT_EQ(0u, WaitForExit(Start(L"dll_search_probe.exe",
                                    Launch().Image((plantFolder / "dll_search_probe.exe").wstring()))));
    ASSERT_TRUE(PathExists(marker)) << "the planted DLL was not loaded by the probe";
    ASSERT_TRUE(DeleteFileA(marker.c_str()));

    EXPECT_EQ(0u, WaitForExit(StartOn(target, Launch().Image((plantFolder / "remover.exe").wstring()))));
    EXPECT_FALSE(Exists("Tool"));
    EXPECT_FALSE(PathExists(marker));
}

} // namespace
