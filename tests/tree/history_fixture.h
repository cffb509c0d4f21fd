/*
 * Gives each history test a private directory and points the process-wide ini path at it, so that
 * the history file is found beside that ini file. The drive table, the ini path, the lists and the
 * current directory are shared by the whole process; TearDown puts them back before the next test.
 */
#pragma once
// History tests: the dialog test set-up plus a temporary directory that holds
// the history file (named after an ini file there) and empty histories.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "foundation/os_services.h"
#include "platform/drives.h"
#include "tree/histories.h"

class HistoryTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // A test before this one may have left the directory it removed current.
        std::error_code cwdError;
        savedCwd_ = std::filesystem::current_path(cwdError);
        if (cwdError) savedCwd_ = std::filesystem::temp_directory_path();
        std::random_device rd;
        host = std::filesystem::temp_directory_path() / ("vn-hs1-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(host);
        // Resolves symbolic links in the temporary path, so that host and system are built from
        // the real directory.
        host = std::filesystem::canonical(host);
        sys::resetDrives();
        sys::toSystem(host.string(), system);
        setIniFileOverride((system + "\\vn.ini").c_str());
        resetHistories();
    }
    void TearDown() override {
        resetHistories();
        setIniFileOverride("");
        // Leaves the test directory before it is removed, in case the test made it current.
        std::filesystem::current_path(savedCwd_);
        sys::resetDrives();
        std::error_code ec;
        std::filesystem::remove_all(host, ec);
        DialogTest::TearDown();
    }

    std::filesystem::path historyHost() const { return host / "vn.hst"; }
    std::string historyBytes() const {
        std::ifstream in(historyHost(), std::ios::binary);
        // A missing file reads as an empty string, so use exists() to tell it from an empty one.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeHistory(const std::string& bytes) const {
        // Replaces the old contents; the stream is closed on return, so loadHistory() can follow
        // directly.
        std::ofstream(historyHost(), std::ios::binary) << bytes;
    }
    std::string sysPath(const std::string& rel) const {
        std::string p = system + "\\" + rel;
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }
    static std::vector<std::string> entries(const EstringStore& list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.count; ++i) out.push_back(historyEntry(list, i));
        return out;
    }

    std::filesystem::path host;
    std::string system;

private:
    std::filesystem::path savedCwd_;
};
