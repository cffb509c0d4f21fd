/*
 * Gives each test a fresh host directory reachable as drive T:, with code page 850. SetUp
 * publishes the mapping in VN_DRIVES and then resets the drives so that it takes effect; a test
 * that changes the variable has to call resetDrives again. TearDown undoes the environment, code
 * page and name memory, which are shared by the whole process.
 */
#pragma once
// A real temporary directory mapped as drive T: for the platform tests.
#include "platform/codepage.h"
#include "platform/drives.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

class TempDrive : public ::testing::Test {
protected:
    std::filesystem::path savedCwd;
    std::filesystem::path root;  // host path of drive T:

    void SetUp() override {
        savedCwd = std::filesystem::current_path();
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("vn-platform-" + std::to_string(rd()));
        std::filesystem::create_directories(root);
        // canonical needs an existing path, so it follows the creation. It resolves symbolic
        // links, so tests can compare host paths with root as text.
        root = std::filesystem::canonical(root);
        setenv("VN_DRIVES", ("T=" + root.string()).c_str(), 1);
        sys::setCodePageSetting(850);
        sys::resetNameMemory();
        sys::resetDrives();
    }
    void TearDown() override {
        std::filesystem::current_path(savedCwd);  // drive changes move the working directory
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(root, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        // Permissions are widened first because a directory a test has locked could not be
        // emptied. The error code keeps cleanup from throwing.
        std::filesystem::remove_all(root, ec);
        unsetenv("VN_DRIVES");
        sys::setCodePageSetting(0);
        sys::resetNameMemory();
        sys::resetDrives();
    }
    // Creates a host file below the root with the given content.
    std::string makeFile(const std::string& rel, const std::string& content = "x") {
        std::filesystem::path p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the content is written out
        // before the path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::string readHost(const std::string& rel) {
        std::ifstream in(root / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
