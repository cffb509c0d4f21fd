// Words put into shell text at every kind of point, run by the real shells:
// each comes back as exactly the word and none of them runs as code.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/shell_context.h"

namespace {

namespace fs = std::filesystem;

// Each "touch PWNED" leaves a file behind if a shell ever runs it. The rest try quotes, a
// backslash at the end, line breaks, a pattern, an option and a byte that is not valid UTF-8. No
// word may hold a NUL, which separates the results, or end in a line break, which $(...) would
// strip.
const std::vector<std::string> hostileWords = {
    "$(touch PWNED)", "`touch PWNED`", "a\"b", "a'b", "a\\b", "a\\", "\\", "'", "\"",
    "a\nb", "n\ntouch PWNED #", ";touch PWNED;'", "x'$(touch PWNED)'", "caf\xe9", "a b", "$HOME",
    "*", "-n", "(", ")", "#x", "\\`touch PWNED\\`", "}", "plain.txt",
};

// One point in shell text. The text before, the quoted word and the text after must together form
// complete commands that print one result ended by NUL. value includes the text that shares the
// argument: with "<" before and ">" after, the word "a b" gives "<a b>". Shells that read the same
// text differently need separate rows.
struct Place {
    const char* name;
    std::string before, after;   // the text around the word
    std::vector<const char*> shells;
    std::function<std::string(const std::string&)> value;   // what printf gets
};

const std::vector<const char*> posixShells = {"sh", "bash", "zsh"};
const std::vector<const char*> allShells = {"sh", "bash", "zsh", "fish"};

std::string same(const std::string& w) { return w; }

bool onPath(const char* program) { return !sys::findOnPath(program).empty(); }

class ShellContextTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // A random number keeps runs apart, so a PWNED left by one cannot fail another.
        dir = fs::temp_directory_path() / ("vn-shell-" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed cleanup there instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The shell's output for the text, run in the test's directory.
    std::string run(const char* shell, const std::string& text) {
        std::string out;
        // The directory matters: a relative "touch PWNED" lands where the test looks for it. Error
        // messages are captured along with the output, so a complaint from the shell also spoils
        // the comparison.
        EXPECT_EQ(sys::runCaptured({shell, "-c", text}, dir.string(), &out), 0) << shell << " on\n" << text;
        return out;
    }
    fs::path dir;
};

TEST_F(ShellContextTest, HostileWordsReachTheProgramFromEveryPoint) {
    auto between = [](const char* a, const char* b) {
        // Only the pointers are captured, so a and b must outlive the function; the string
        // literals passed below do.
        return [a, b](const std::string& w) { return a + w + b; };
    };
    // Inside a substitution the inner printf writes no NUL, since the shell could not carry it in
    // a value; the outer printf adds it. The rows after "$" differ because $'a b' is a quoted
    // string of its own in bash and zsh, giving "a b", while dash keeps the dollar sign and gives
    // "$a b".
    const Place places[] = {
        {"outside quotes", "printf '%s\\0' ", "", allShells, same},
        {"inside \"...\"", "printf '%s\\0' \"<", ">\"", posixShells, between("<", ">")},
        {"inside '...'", "printf '%s\\0' '<", ">'", allShells, between("<", ">")},
        {"in \"$(...)\"", "printf '%s\\0' \"$(printf '%s' ", ")\"", posixShells, same},
        {"in \"$(\"...\")\"", "printf '%s\\0' \"$(printf '%s' \"", "\")\"", posixShells, same},
        {"in \"$('...')\"", "printf '%s\\0' \"$(printf '%s' '", "')\"", posixShells, same},
        {"in $(...)", "x=$(printf '%s' ", "); printf '%s\\0' \"$x\"", posixShells, same},
        {"in nested $(...)", "printf '%s\\0' \"$(printf '%s' \"$(printf '%s' '", "')\")\"", posixShells, same},
        {"in \"`...`\"", "printf '%s\\0' \"`printf '%s' ", "`\"", posixShells, same},
        {"in \"`\"...\"`\"", "printf '%s\\0' \"`printf '%s' \"", "\"`\"", posixShells, same},
        {"in \"`'...'`\"", "printf '%s\\0' \"`printf '%s' '", "'`\"", posixShells, same},
        {"in `...`", "x=`printf '%s' ", "`; printf '%s\\0' \"$x\"", posixShells, same},
        {"in `\"...\"`", "x=`printf '%s' \"", "\"`; printf '%s\\0' \"$x\"", posixShells, same},
        {"after a backslash", "printf '%s\\0' \\", "", posixShells, between("\\", "")},
        {"after a backslash in \"...\"", "printf '%s\\0' \"\\", "\"", posixShells, between("\\", "")},
        {"after a backslash in `...`", "printf '%s\\0' \"`printf '%s' \\", "`\"", posixShells, between("\\", "")},
        {"after a backslash in $(...)", "printf '%s\\0' \"$(printf '%s' \\", ")\"", posixShells, between("\\", "")},
        {"after \"$\" in \"...\"", "printf '%s\\0' \"$", "\"", posixShells, between("$", "")},
        {"after \"$\" (dash)", "printf '%s\\0' $", "", {"sh"}, between("$", "")},
        {"after \"$\" (bash, zsh)", "printf '%s\\0' $", "", {"bash", "zsh"}, same},
        {"in $'...' (dash)", "printf '%s\\0' $'<", ">'", {"sh"}, between("$<", ">")},
        {"in $'...' (bash, zsh)", "printf '%s\\0' $'<", ">'", {"bash", "zsh"}, between("<", ">")},
        {"after \"${...}\"", "printf '%s\\0' \"${x-{${y-<}}}", ">\"", posixShells, between("{<}", ">")},
        {"after ${...}", "printf '%s\\0' ${x-<}", "", posixShells, between("<", "")},
        {"in a comment", "printf '%s\\0' ok # ", "", allShells, [](const std::string&) { return "ok"; }},
        {"in a comment in $(...)", "x=$(printf ok # ", "\n); printf '%s\\0' \"$x\"", posixShells,
         [](const std::string&) { return "ok"; }},
        {"in a comment after a joined line", "printf '%s\\0' \\\n# ", "", posixShells,
         [](const std::string&) { return ""; }},
    };
    for (const Place& place : places) {
        // One context follows all the words of a place, just as one shell later reads them all, so
        // a state left wrong by one word shows in the next.
        sys::ShellContext context;
        std::string text, want;
        for (const std::string& word : hostileWords) {
            // The context must have read everything up to the word before quote can choose the
            // form. The quoted word is then fed as well, because the shell will read it too, and
            // the line break ends the command or comment before the next round.
            context.feed(place.before);
            std::string quoted;
            ASSERT_TRUE(context.quote(word, quoted)) << place.name << ": " << word;
            context.feed(quoted);
            context.feed(place.after + "\n");
            text += place.before + quoted + place.after + "\n";
            // A char is appended here; the literal "\0" would count as an empty string and add
            // nothing.
            want += place.value(word) + '\0';
        }
        for (const char* shell : place.shells) {
            if (!onPath(shell)) {
                std::cout << "[ SKIPPED ] " << shell << " is not installed\n";
                // A shell that is not installed is passed over without failing the test.
                continue;
            }
            EXPECT_EQ(run(shell, text), want) << place.name << " under " << shell << ":\n" << text;
        }
    }
    // Matching output is not enough: a word could print correctly and still have run. The
    // directory is shared by all places and shells, so one look at the end covers them.
    EXPECT_FALSE(fs::exists(dir / "PWNED"));
}

// Where the shells would not agree, or where following the text would take
// more than quoting, only words that need no quoting go in.
TEST_F(ShellContextTest, PointsNotFollowedTakeOnlyPlainWords) {
    // Each text stops inside an open construct, so the word would land at the very point that is
    // not followed.
    const char* const texts[] = {
        "x=\"$(case a in a) printf '%s' ",          // the pattern's ")" would end the $(...)
        "x=\"`printf \\`printf '%s' ",              // backquotes nested with \`
        "cat <<E\n",                                // the lines of a here-document
        "printf '%s\\0' 'C:\\' ",                   // fish reads \' inside '...' as a quote
        "printf '%s\\0' $'it\\'s ",                 // bash reads \' inside $'...' as a quote
        "printf '%s\\0' \"${x:-",                     // bash reads '...' inside "${...}" as quotes
    };
    for (const char* text : texts) {
        sys::ShellContext context;
        context.feed(text);
        std::string quoted;
        EXPECT_FALSE(context.quote("$(touch PWNED)", quoted)) << text;
        EXPECT_EQ(quoted, "");
        // The same context is asked again after its refusal, so a refused word must not keep a
        // plain one from going in unchanged.
        EXPECT_TRUE(context.quote("plain-name.txt", quoted)) << text;
        EXPECT_EQ(quoted, "plain-name.txt");
    }
}

}  // namespace
