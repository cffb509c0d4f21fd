// The " File Find " dialog on scripted events over a real tree on a drive of
// its own (T:), so that "Start at Root" stays inside the tree.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "dialogs/dialog_fixture.h"
#include "foundation/user_prompt.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "tools/file_find.h"

namespace fs = std::filesystem;

namespace {

constexpr int F8 = 1066, F3 = 1061;

int promptsAsked = 0;
uint8_t answerYes(const char*, const char*, int) {
    ++promptsAsked;
    return 121;
}

class FileFindDialog : public DialogTest {
protected:
    fs::path root;
    void SetUp() override {
        DialogTest::SetUp();
        root = historyDir_ / "drive";
        for (const char* f : {"top.c", "sub/inner.c", "sub/deep/x.txt"}) {
            fs::create_directories((root / f).parent_path());
            std::ofstream(root / f) << "text of " << f << "\n";
        }
        setenv("VN_DRIVES", ("T=" + root.string()).c_str(), 1);
        sys::resetDrives();
        allocatePanels();
        PanelState& p = panels[0];
        p.setPath("T:\\sub");
        p.showing = true;
        p.pageSize = 10;
        readPanel(p);
        resetFileFind();
        promptsAsked = 0;
        setUserPrompt(answerYes);
    }
    void TearDown() override {
        setUserPrompt(nullptr);
        resetFileFind();
        releasePanels();
        unsetenv("VN_DRIVES");
        sys::resetDrives();
        DialogTest::TearDown();
    }
    // The events, where the event after the Enter that starts the search
    // waits until the search has ended.
    void run(std::vector<Step> steps, size_t searchStep, bool showPrevious = false) {
        play(std::move(steps), [searchStep](int n) {
            if (n != int(searchStep) + 1) return;
            // A generous limit: under a loaded machine (or ASan) the search
            // thread may be slow to get going.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // The search ends with its line "Search Complete:" on the screen.
            while (std::chrono::steady_clock::now() < until &&
                   screenText(0, 0, screenCols - 1, screenRows - 1).find("Search Complete:") == std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        fileFindCommand(panels, 0, showPrevious);
    }
    std::set<std::string> found() {
        std::set<std::string> out;
        for (const FindResult& r : findResults().results) out.insert(r.entry->name);
        return out;
    }
};

TEST_F(FileFindDialog, EmptyMaskFindsNothing) {
    run(keys({KEY_ENTER}) + std::vector<Step>{ScriptedEventSource::idle()} + keys({KEY_ESC}), 0);
    EXPECT_TRUE(found().empty());
}

TEST_F(FileFindDialog, StartAtRootAndFromTheCurrentDirectory) {
    config().FFRootSearch = 1;
    run(text("*.c") + keys({KEY_ENTER}) + std::vector<Step>{ScriptedEventSource::idle()} + keys({KEY_ESC}), 3);
    EXPECT_EQ(found(), (std::set<std::string>{"T:\\top.c", "T:\\sub\\inner.c"}));
    // Alt+R switches "Start at Root" off.
    run(text("*.c") + std::vector<Step>{alt('r')} + keys({KEY_ENTER}) +
            std::vector<Step>{ScriptedEventSource::idle()} + keys({KEY_ESC}), 4);
    EXPECT_EQ(found(), (std::set<std::string>{"T:\\sub\\inner.c"}));
    EXPECT_EQ(config().FFRootSearch, 0);
}

TEST_F(FileFindDialog, DeleteRemovesTheLineAndGoToShowsTheFile) {
    config().FFRootSearch = 1;
    // After the search the selection follows the last result; F8 deletes it
    // after the question, Enter in the list goes to the other one.
    run(text("*.c") + keys({KEY_ENTER}) + std::vector<Step>{ScriptedEventSource::idle()} + keys({F8, KEY_ENTER}), 3);
    EXPECT_EQ(promptsAsked, 1);
    ASSERT_EQ(findResults().results.size(), 1u);
    const std::string kept = findResults().results[0].entry->name;
    const std::string gone = kept == "T:\\top.c" ? "sub/inner.c" : "top.c";
    EXPECT_FALSE(fs::exists(root / gone));
    const size_t cut = kept.find_last_of('\\');
    std::string dir = kept.substr(0, cut);
    if (dir.size() == 2) dir += '\\';
    EXPECT_EQ(std::string(panels[0].path), dir);
    ASSERT_NE(panels[0].current(), nullptr);
    EXPECT_EQ(std::string(panels[0].current()->name), kept.substr(cut + 1));
}

TEST_F(FileFindDialog, ShowPreviousKeepsTheResultsWithoutSearching) {
    config().FFRootSearch = 1;
    run(text("*.c") + keys({KEY_ENTER}) + std::vector<Step>{ScriptedEventSource::idle()} + keys({KEY_ESC}), 3);
    const std::set<std::string> first = found();
    fs::remove(root / "top.c");
    play(keys({KEY_ESC}));
    fileFindCommand(panels, 0, true);
    EXPECT_EQ(found(), first);
}

}  // namespace
