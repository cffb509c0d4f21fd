// Saving keeps the file itself (links, permissions), leaves no backup behind,
// handles read-only files, and large files load and save whole.
#include "editor_fixture.h"

namespace editor_test {
namespace {

class SaveTest : public EditorTest {
protected:
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SaveTest, RewritesTheFileInPlaceAndRemovesTheBackup) {
    make("f.txt", "old text\r\n");
    fs::permissions(dir / "f.txt", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_hard_link(dir / "f.txt", dir / "link.txt");
    edit("f.txt", text("new ") + keys({ShiftF10}));
    EXPECT_EQ(read("f.txt"), "new old text\r\n");
    EXPECT_EQ(read("link.txt"), "new old text\r\n");
    EXPECT_NE(fs::status(dir / "f.txt").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(names(), (std::vector<std::string>{"f.txt", "link.txt"}));
}

TEST_F(SaveTest, ReadOnlyFileStaysReadOnly) {
    make("f.txt", "text");
    fs::permissions(dir / "f.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // A privileged user writes it without being asked.
    const bool privileged = std::ofstream(dir / "f.txt", std::ios::app).is_open();
    std::string question;
    auto steps = text("x") + keys({F2});
    if (!privileged) steps = steps + keys({'y'});
    steps = steps + keys({F10});
    edit("f.txt", steps, [&](int n) { if (n == 2) question = screenText(0, 0, 79, 24); });
    EXPECT_EQ(read("f.txt"), "xtext");
    if (!privileged) {
        EXPECT_NE(question.find("File is Read Only, override?"), std::string::npos);
    }
    EXPECT_EQ(fs::status(dir / "f.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(source_->extra, 0);
}

TEST_F(SaveTest, LargeFileLoadsAndSavesWhole) {
    std::string body;
    body.reserve(10'500'000);
    for (int i = 0; body.size() < 10'000'000; ++i) body += "line " + std::to_string(i) + " of a rather large text file\r\n";
    make("big.txt", body);
    VNEditor e;
    play(keys({CtrlPgDn}) + text("end") + keys({F2, F10}));
    ASSERT_TRUE(e.load(path("big.txt").c_str(), -1, 0));
    const int32_t lines = static_cast<int32_t>(std::count(body.begin(), body.end(), '\n')) + 1;
    EXPECT_EQ(e.lineCount, lines);
    e.run();
    EXPECT_EQ(read("big.txt"), body + "end");
}

TEST_F(SaveTest, HistoryOfAFileChangedOnDiskIsNotApplied) {
    make("f.txt", "one\ntwo\nthree\nfour\n");
    edit("f.txt", keys({CtrlPgDn, Up}) + text("4") + keys({ShiftF10}));
    EXPECT_EQ(read("f.txt"), "one\ntwo\nthree\n4four\n");
    make("f.txt", "x");
    VNEditor e;
    play(std::vector<Step>{altBackspace(), altBackspace()} + keys({F10}));
    ASSERT_TRUE(e.load(path("f.txt").c_str(), -1, 0));
    e.run();
    e.storeLine();
    EXPECT_EQ(textOf(e), "x");
    EXPECT_EQ(e.modified, 0);
}

}  // namespace
}  // namespace editor_test
