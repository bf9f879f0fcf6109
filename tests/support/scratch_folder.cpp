/*
 * Gives each test its own folder and resolves the names it uses against root_, which SetUp must
 * set before any other method runs. Narrow names go through stdio or a narrow path, wide ones
 * through std::filesystem.
 */
#include "scratch_folder.h"

#include <chrono>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

void ScratchFolder::SetUp()
{
    static int serial;
    // The clock's stamp separates runs, the serial the tests within one process.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = fs::temp_directory_path() /
            ("remover-test-" + std::to_string(stamp) + "-" + std::to_string(++serial));
    fs::create_directories(root_);
}

void ScratchFolder::TearDown()
{
    // With an error code, a file still held open leaves remains behind instead of throwing.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string ScratchFolder::PathOf(const std::string& name) const
{
    std::string path = root_.string();
    if (!name.empty())
        path += static_cast<char>(fs::path::preferred_separator) + name;
    return path;
}

void ScratchFolder::MakeFolder(const std::string& name) const
{
    fs::create_directories(PathOf(name));
}

// Through stdio, so that names are read in the ANSI code page, as the program reads them.
void ScratchFolder::MakeFile(const std::string& name) const
{
    std::FILE* file = std::fopen(PathOf(name).c_str(), "wb");
    // A failed assertion leaves only this function; the test itself runs on.
    ASSERT_NE(nullptr, file) << PathOf(name);
    std::fputs("remover test file\n", file);
    std::fclose(file);
}

bool ScratchFolder::Exists(const std::string& name) const
{
    // Opening fails for a folder, or a file held without read sharing, so fs::exists decides then.
    std::FILE* file = std::fopen(PathOf(name).c_str(), "rb");
    if (file != nullptr) {
        std::fclose(file);
        return true;
    }
    return fs::exists(PathOf(name));
}

std::wstring ScratchFolder::PathOf(const std::wstring& name) const
{
    // An absolute name would replace root_ here, unlike in the narrow form, which appends.
    return name.empty() ? root_.wstring() : (root_ / name).wstring();
}

void ScratchFolder::MakeFolder(const std::wstring& name) const
{
    fs::create_directories(fs::path(PathOf(name)));
}

void ScratchFolder::MakeFile(const std::wstring& name) const
{
    std::ofstream file(fs::path(PathOf(name)), std::ios::binary);
    ASSERT_TRUE(file.good());
    file << "remover test file\n";
}

bool ScratchFolder::Exists(const std::wstring& name) const
{
    return fs::exists(fs::path(PathOf(name)));
}
