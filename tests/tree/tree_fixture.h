#pragma once
// Tree tests: the dialog set-up plus a real directory tree mapped as drive T:,
// a cache directory of the test's own for the tree data files, and the two
// panels with the tree's hooks installed. Panel 0 starts at T:\.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "../dialogs/dialog_fixture.h"
#include "panels/panel_display.h"
#include "panels/panel_hooks.h"
#include "panels/panel_state.h"
#include "platform/drives.h"
#include "tree/dir_tree.h"
#include "tree/tree_view.h"

class TreeTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        std::random_device rd;
        base = std::filesystem::temp_directory_path() / ("vn-tree-" + std::to_string(rd()) + std::to_string(rd()));
        root = base / "drive";
        cache = base / "cache";
        std::filesystem::create_directories(root);
        setenv("VN_DRIVES", ("T=" + root.string()).c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.string().c_str(), 1);
        sys::resetDrives();
        savedTreeHooks = treeHooks;
        treeHooks.readTree = showTreeInPanel;
        treeHooks.knownSize = treeKnownSize;
        treeHooks.noteListing = noteTreeListing;
        treeHooks.freeTree = freeTree;
        panelViewHooks.treeLinePath = treeLinePath;
        allocatePanels();
        for (int side = 0; side < 2; ++side) {
            panels[side].setPath("T:\\");
            panels[side].showing = true;
            panels[side].volumeSerial = 0x1234ABCD;
        }
    }
    void TearDown() override {
        for (int side = 0; side < 2; ++side) {
            freeSubtree(panels[side].treeRoot);
            panels[side].treeRoot = nullptr;
        }
        releasePanels();
        treeHooks = savedTreeHooks;
        unsetenv("VN_DRIVES");
        unsetenv("XDG_CACHE_HOME");
        sys::resetDrives();
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
        DialogTest::TearDown();
    }

    void dir(const std::string& rel) { std::filesystem::create_directories(root / rel); }
    void file(const std::string& rel, size_t size) {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << std::string(size, 'x');
    }
    std::filesystem::path treeFile(char drive = 'T') const {
        return cache / "vn" / (std::string("zo2tree") + drive + ".dat");
    }
    std::string treeBytes(char drive = 'T') const {
        std::ifstream in(treeFile(drive), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeTreeFile(const std::string& bytes, char drive = 'T') const {
        std::filesystem::create_directories(cache / "vn");
        std::ofstream(treeFile(drive), std::ios::binary) << bytes;
    }
    static std::string serialBytes(uint32_t s) {
        return std::string{char(s & 0xFF), char((s >> 8) & 0xFF), char((s >> 16) & 0xFF), char(s >> 24)};
    }
    // The tree as indented text: one line per node, two spaces per level.
    static std::string shape(const DirNode* n, int level = 0) {
        std::string out;
        for (; n; n = n->next) {
            out += std::string(size_t(level) * 2, ' ') + n->name.c_str() + "\n";
            out += shape(n->child, level + 1);
        }
        return out;
    }
    // A scanned tree of panel 0, complete and written as the tree view leaves it.
    void scanComplete(PanelState& p) {
        scanDrive(p);
        p.treeComplete = p.treeNodeCount > 1;
        saveTree(p);
    }

    std::filesystem::path base, root, cache;
    TreeHooks savedTreeHooks;
};
