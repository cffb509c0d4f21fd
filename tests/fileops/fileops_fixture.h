/*
 * Replaces the prompt hooks of the file operations with functions that take queued answers from
 * one shared script and record what they were asked. The fixture installs them before each test
 * and puts the former hooks back afterwards. A test queues its answers, runs an operation, then
 * looks at the record and at the files on disk. Answers must be queued before the operation
 * starts, since a hook that finds its queue empty falls back to a fixed reply and does not wait.
 */
#pragma once
// The file operations under test: a real temporary directory mapped as drive
// T: (and made current), an in-memory screen for the progress windows, and
// scripted answers for every question the operations ask.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

#include "fileops/answers.h"
#include "fileops/file_prompts.h"
#include "foundation/os_services.h"
#include "platform/break_state.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "screen/screen.h"

namespace fs = std::filesystem;

// The answers the prompts give, and what they were asked.
struct PromptScript {
    std::deque<int> answers;          // for ask(); Esc when empty
    std::deque<int> errorAnswers;     // for reportError: 'r', 's' or Esc; 's' when empty
    std::vector<std::string> asked;   // "message|detail"
    std::vector<int> errors;          // codes given to reportError
    int escAfter = -1;                // escWaiting says yes from this call on (-1 never)
    int escCalls = 0;
    std::deque<int> treeAnswers;      // for askTree; Esc when empty
};

// An inline function with a static inside gives one script for the whole program, even when
// several source files include this header.
inline PromptScript& script() {
    static PromptScript s;
    return s;
}

// A missing detail is recorded as empty text, so the entry still has its bar: "message|". Each
// answer is used once.
inline uint8_t scriptedAsk(const char* message, const char* detail, int) {
    script().asked.push_back(std::string(message) + "|" + (detail ? detail : ""));
    if (script().answers.empty()) return 27;
    const int a = script().answers.front();
    script().answers.pop_front();
    return uint8_t(a);
}

// Replies through its references. 'r' sets giveUp to false; 's' sets it to true and leaves the
// code; Esc sets it to true and changes the code to -1. The original code is recorded first, so
// the log is not affected by that change.
inline void scriptedError(int& error, bool& giveUp, const char* name, const char*) {
    script().errors.push_back(error);
    script().asked.push_back("error " + std::to_string(error) + "|" + name);
    int a = 's';
    if (!script().errorAnswers.empty()) {
        a = script().errorAnswers.front();
        script().errorAnswers.pop_front();
    }
    if (a == 27) error = -1;
    giveUp = a != 'r';
}

inline bool scriptedEsc() {
    // The count before this call is compared: with escAfter at 2, calls 0 and 1 say no, and the
    // third call and later ones say yes.
    const int n = script().escCalls++;
    return script().escAfter >= 0 && n >= script().escAfter;
}

inline int scriptedTree(const char* name, bool) {
    script().asked.push_back(std::string("tree|") + name);
    if (script().treeAnswers.empty()) return 27;
    const int a = script().treeAnswers.front();
    script().treeAnswers.pop_front();
    return a;
}

class FileOpsTest : public ::testing::Test {
protected:
    fs::path savedCwd;
    fs::path root;  // host path of drive T:
    FilePrompts savedPrompts{};
    UserPrompt savedAsk = nullptr;

    void SetUp() override {
        savedCwd = fs::current_path();
        std::random_device rd;
        root = fs::temp_directory_path() / ("vn-fileops-" + std::to_string(rd()));
        fs::create_directories(root);
        // Resolves symbolic links in the temporary path. The directory has to exist for this, so
        // it is created first.
        root = fs::canonical(root);
        // U: points at the src directory below T:, which a test creates when it needs it. The
        // variable is set before resetDrives so that the new table is built from it.
        setenv("VN_DRIVES", ("T=" + root.string() + ";U=" + (root / "src").string()).c_str(), 1);
        sys::setCodePageSetting(850);
        sys::resetNameMemory();
        sys::resetDrives();
        buildCaseTables();
        resetScreenForTest(25, 80);
        sys::setCurrentDrive('T');
        sys::setCurrentDir("T:\\");
        // The old hooks are copied before the next line overwrites them.
        savedPrompts = filePrompts();
        filePrompts() = FilePrompts{scriptedError, scriptedEsc, scriptedTree};
        savedAsk = setUserPrompt(scriptedAsk);
        script() = PromptScript{};
        resetAnswers();
        answers().sourceCaseFiltered = answers().sourceIsCdfs = false;
        sys::resetBusyState();
        unsetenv("DELDIR");
    }
    void TearDown() override {
        filePrompts() = savedPrompts;
        setUserPrompt(savedAsk);
        // The working directory is put back before the tree goes, so that the process is not left
        // in a deleted directory.
        fs::current_path(savedCwd);
        std::error_code ec;
        // A test may have taken permissions away, so the owner gets them back for the removal.
        // Links are passed over because setting permissions follows them and could change a file
        // outside the tree.
        for (auto& e : fs::recursive_directory_iterator(root, ec))
            if (!e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
        unsetenv("VN_DRIVES");
        sys::setCodePageSetting(0);
        sys::resetNameMemory();
        sys::resetDrives();
        sys::resetBusyState();
    }
    std::string host(const std::string& rel) const { return (root / rel).string(); }
    void makeFile(const std::string& rel, const std::string& content = "x") {
        fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::string readFile(const std::string& rel) const {
        std::ifstream in(root / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& rel) const {
        std::error_code ec;
        // The link itself is examined, not its target, so a dangling link counts as existing.
        return fs::symlink_status(root / rel, ec).type() != fs::file_type::not_found;
    }
    // Leftover temporary copies anywhere below the root.
    int partFiles() const {
        int n = 0;
        // Any name containing ".part" counts, so a test's own files must not contain it.
        for (auto& e : fs::recursive_directory_iterator(root))
            if (e.path().filename().string().find(".part") != std::string::npos) ++n;
        return n;
    }
    bool askedFor(const std::string& message) const {
        // A prefix match: entries have the form "message|detail", so the message alone is enough
        // to find one.
        for (const std::string& a : script().asked)
            if (a.compare(0, message.size(), message) == 0) return true;
        return false;
    }
};
