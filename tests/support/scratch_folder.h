#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder for each test, removed
// with all it holds afterwards. Names are joined with the platform's own
// separator and passed to the program as plain 8-bit strings.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The 8-bit path of name inside the scratch folder ("" for the folder).
    std::string PathOf(const std::string& name) const;
    void MakeFolder(const std::string& name) const;
    void MakeFile(const std::string& name) const;
    bool Exists(const std::string& name) const;

    // The same for names in Unicode, whatever the ANSI code page holds.
    std::wstring PathOf(const std::wstring& name) const;
    void MakeFolder(const std::wstring& name) const;
    void MakeFile(const std::wstring& name) const;
    bool Exists(const std::wstring& name) const;

private:
    std::filesystem::path root_;
};
