#pragma once
// A fixture for the archive operations against real archivers: two panels,
// a temporary tree, the archive hooks installed, the prompts recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "archive_test_util.h"
#include "archives/archive.h"
#include "archives/archive_operations.h"
#include "foundation/config.h"
#include "panels/change_directory.h"
#include "panels/listing_source.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/read_panel.h"
#include "panels/temp_tree.h"
#include "platform/process.h"
#include "screen/screen.h"

namespace archive_ops_test {

inline ListingSource* openArchive(const char* file, ListingSource* outer) {
    Archive* a = new Archive(file, static_cast<Archive*>(outer));
    if (a->status == 0) return a;
    delete a;
    return nullptr;
}

// The samples no tool can make; VN_TESTDATA points elsewhere when the
// checkout does not sit beside them.
inline std::string testdataDir() {
    const char* env = std::getenv("VN_TESTDATA");
    return env && *env ? env : VN_TESTDATA_DIR;
}

inline bool have(const char* program) { return !sys::findOnPath(program).empty(); }

class ArchiveOps : public ::testing::Test {
protected:
    void SetUp() override {
        resetScreenForTest(25, 80);
        resetConfig();
        setListingOpener(openArchive);
        setMemberOpener(openMemberArchive);
        Archive::releaseTempDir = releaseArchiveTemp;
        allocatePanels();
        for (int side = 0; side < 2; ++side) {
            panels[side].setPath(tree.system.c_str());
            panels[side].showing = true;
        }
        tree.dir("out");
    }
    void TearDown() override {
        releasePanels();
        setListingOpener(nullptr);
        setMemberOpener(nullptr);
        Archive::releaseTempDir = nullptr;
    }

    std::string host(const std::string& rel) const { return (tree.host / rel).string(); }
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
        std::ofstream(host(rel), std::ios::binary) << text;
    }
    std::string read(const std::string& rel) const { return archive_test::readFile(host(rel)); }
    bool exists(const std::string& rel) const {
        return std::filesystem::exists(std::filesystem::symlink_status(host(rel)));
    }
    // Runs a shell command in a directory of the tree.
    void sh(const std::string& dir, const std::string& command) {
        const std::string cmd = "cd '" + host(dir) + "' && " + command + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << command;
    }
    // The panel shows a path (in the tree, "\" separated) and is read.
    void show(int side, const std::string& rel) {
        ASSERT_TRUE(changeDirectory(panels[side], tree.sysPath(rel).c_str())) << rel;
        readPanel(panels[side]);
    }
    int indexOf(int side, const std::string& name) {
        PanelState& p = panels[side];
        for (int i = 0; i < p.count; ++i)
            if (name == p.entries[i]->name) return i;
        ADD_FAILURE() << name << " not listed";
        return -1;
    }
    void cursorTo(int side, const std::string& name) {
        panels[side].top = 0;
        panels[side].cursorRow = indexOf(side, name);
    }
    void tag(int side, std::initializer_list<const char*> names) {
        for (const char* n : names) setTag(panels[side], indexOf(side, n), 1);
    }
    // Names listed in the archive (stored form, "\" separators), sorted.
    std::vector<std::string> membersOf(const std::string& rel) {
        Archive a(tree.sysPath(rel).c_str(), nullptr);
        std::vector<std::string> out;
        if (a.status != 0) return out;
        for (const archive_test::Member& m : archive_test::members(a))
            if (!m.directory) out.push_back(m.full);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Nothing of ours is left in a directory.
    void expectNoWorkDirectories(const std::string& rel) {
        for (const auto& e : std::filesystem::directory_iterator(host(rel)))
            EXPECT_NE(e.path().filename().string().rfind(".vn-", 0), 0u) << e.path();
    }

    TempTree tree;
    archive_test::ErrorRecorder errors;
};

}  // namespace archive_ops_test
