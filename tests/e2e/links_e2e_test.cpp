// Symbolic links in the running program on real files: the marks in the
// panel, the status line name -> target, the info panel's mode, owner and
// group (checked against stat and readlink), a link to a directory entered
// as a directory, and the Links slot of the colour dialog.
#include "e2e/vn_session.h"

using e2e::VnSession;

namespace {

std::string run(const std::vector<std::string>& argv)
{
    std::string out;
    e2e::runProgram(argv, &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class LinksE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = e2e::fs;
        fs::create_directories(s.work / "docdir");
        e2e::writeFile(s.work / "docdir" / "inside.txt", 4);
        e2e::writeFile(s.work / "big", 5000);
        e2e::writeFile(s.work / "plain.txt", 3);
        fs::permissions(s.work / "plain.txt", fs::perms(0750));
        fs::create_directory_symlink("docdir", s.work / "docdir_link");
        fs::create_symlink("big", s.work / "link_to_big");
        fs::create_symlink("nowhere", s.work / "broken");
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitFor("10Quit"));
    }
    VnSession s;
};

}  // namespace

TEST_F(LinksE2E, MarksTargetsOwnersAndALinkedDirectory)
{
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("\u2551docdir       \u2502\u25baSUBDIR\u25c4\u2502"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2551docdir_link @\u2502\u25baDIRLNK\u25c4\u2502"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2551link_to_big @\u2502    5000\u2502"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2551broken      !\u2502"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\u2551big          \u2502    5000\u2502"), std::string::npos) << screen;

    // The status line names the target as readlink gives it.
    const std::string target = run({"readlink", (s.work / "broken").string()});
    ASSERT_EQ(target, "nowhere");
    ASSERT_TRUE(s.stepUntilRow(21, "\u2551broken -> " + target + " ", "Down", 8));

    // Ctrl-L: the right panel tells about the left one's cursor entry.
    s.keys({"C-l"});
    ASSERT_TRUE(s.waitFor(" INFO "));
    const std::string linkMode = run({"stat", "-c", "%A  %U %G", (s.work / "broken").string()});
    EXPECT_EQ(linkMode.rfind("lrwxrwxrwx", 0), 0u) << linkMode;
    // Centred in the 38 columns of the page: ten blanks before it.
    ASSERT_TRUE(s.waitFor("\u2551          broken -> nowhere "));
    ASSERT_TRUE(s.waitFor(linkMode));
    const std::string fileMode = run({"stat", "-c", "%A  %U %G", (s.work / "plain.txt").string()});
    EXPECT_EQ(fileMode.rfind("-rwxr-x---", 0), 0u) << fileMode;
    ASSERT_TRUE(s.stepUntilRow(21, "\u2551plain.txt", "Down", 8));
    ASSERT_TRUE(s.waitFor(fileMode));
    s.keys({"C-l"});
    ASSERT_TRUE(s.waitGone(" INFO "));

    // Enter on the link to a directory enters it.
    ASSERT_TRUE(s.stepUntilRow(21, "\u2551docdir_link", "Up", 8));
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("docdir_link\\ "));
    ASSERT_TRUE(s.waitFor("\u2551inside.txt "));
}

TEST_F(LinksE2E, ColourDialogListsTheLinksSlot)
{
    ASSERT_TRUE(s.stepUntilRow(21, "\u2551big ", "Down", 8));
    auto colouredRow = [this](const std::string& name) {
        std::istringstream in(s.screenWithColours());
        for (std::string l; std::getline(in, l);)
            if (l.find(name) != std::string::npos)
                return l;
        return std::string();
    };
    const std::string before = colouredRow("link_to_big @");
    const std::string fileBefore = colouredRow("big          ");
    ASSERT_FALSE(before.empty());
    s.keys({"F9"});
    ASSERT_TRUE(s.waitFor("Options"));
    s.keys({"o"});
    ASSERT_TRUE(s.waitFor("Colours"));
    s.keys({"o"});
    ASSERT_TRUE(s.waitFor("ZU/2 Colours"));
    s.keys({"End"});
    ASSERT_TRUE(s.waitFor(">Links "));
    // F steps the Links foreground; OK draws the link in it, the file not.
    s.keys({"f"});
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("ZU/2 Colours"));
    ASSERT_TRUE(s.waitUntil([&](const std::string&) { return colouredRow("link_to_big @") != before; },
                            "the link in its new colour"));
    EXPECT_EQ(colouredRow("big          "), fileBefore);
}
