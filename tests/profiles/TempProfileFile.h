// Test fixture: a private temporary folder holding a profile file the test writes and inspects.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

// Each test gets its own new folder, created in SetUp, which must run before Write, Read or Mode
// because those use the path it sets.
class TempProfileFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "profiles-test-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the buffer, so afterwards pattern holds the
        // created folder's name; a null result is a fatal failure, and gtest then skips the test
        // body.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder + "/korvex.ini";
    }
    // Removes the folder together with the profile file and anything else a test left in it.
    void TearDown() override { std::filesystem::remove_all(folder); }

    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string Read() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    unsigned Mode() const {
        struct stat info {};
        // Keeps the permission bits plus setuid, setgid and sticky; a failed stat, for example
        // when the file is missing, gives 0.
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    std::string folder;
    std::string path;
};
