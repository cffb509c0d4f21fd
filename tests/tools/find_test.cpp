// The search of file find on real trees: name patterns, contents with and
// without case and as whole words, recursion, unreadable entries, symbolic
// link loops, empty and large files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "foundation/config.h"
#include "panels/temp_tree.h"
#include "platform/files.h"
#include "tools/find_engine.h"
#include "tools/text_search.h"

namespace fs = std::filesystem;

namespace {

// Makes missing parent directories first, so callers name only files; "src/deep/more.c" brings src
// and src/deep with it.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // Binary mode keeps the bytes exactly as given, which the tests of sizes and offsets count on.
    // The temporary stream is closed at the end of the statement, so the data is on disk before a
    // search starts.
    std::ofstream(p, std::ios::binary) << text;
}

// The found paths relative to the tree, with '/' between components; "!" in
// front of a file that could not be opened, "?" in front of an unreadable directory.
std::set<std::string> found(FindEngine& engine, const TempTree& tree) {
    // A set drops order and duplicates. Tests that depend on order, offsets or the number of
    // results read engine.results instead.
    std::set<std::string> out;
    for (const FindResult& r : engine.results) {
        std::string name = r.entry->name;
        // Cuts the root and the separator after it; a name no longer than the root is the root
        // itself and becomes ".".
        std::string rel = name.size() > tree.system.size() ? name.substr(tree.system.size() + 1) : ".";
        std::replace(rel.begin(), rel.end(), '\\', '/');
        // The offset field carries either the position of the match or one of these codes, so the
        // code decides the prefix.
        if (r.offset == FIND_OPEN_ERROR) rel = "!" + rel;
        if (r.offset == FIND_DIRECTORY_ERROR) rel = "?" + rel;
        out.insert(rel);
    }
    return out;
}

// GoogleTest builds a new fixture for each test, so files, counters and a stop request left in one
// test do not reach the next.
class FindTree : public ::testing::Test {
protected:
    TempTree tree;
    FindEngine engine;

    void SetUp() override {
        resetConfig();
        write(tree.host / "main.c", "int main() { return 0; }\n");
        write(tree.host / "util.h", "#define HELLO 1\n");
        write(tree.host / "notes.txt", "Hello world, the cat sat.\n");
        write(tree.host / "src/lib.c", "void concatenate(void);\n");
        write(tree.host / "src/deep/more.c", "/* hello */\n");
        write(tree.host / "src/.hidden.c", "hello\n");
        write(tree.host / "empty.c", "");
    }
    // The request is taken by value, so the start filled in here does not leak into the caller's
    // copy. Old results are cleared before each search, and the new ones stay in the engine for
    // closer checks afterwards.
    std::set<std::string> run(FindRequest r) {
        if (r.start.empty()) r.start = tree.system;
        engine.clearResults();
        engine.run(r);
        return found(engine, tree);
    }
};

struct Case {
    const char* what;
    const char* mask;
    const char* containing;
    bool recurse, caseSensitive, wholeWord;
    std::set<std::string> expected;
};

TEST_F(FindTree, PatternsAndContents) {
    // The contents are chosen to separate the rows: "cat" is a word in notes.txt but lies inside
    // "concatenate" in src/lib.c, and "hello" appears as HELLO, Hello and hello. src/.hidden.c
    // also contains hello, yet is expected in no row, because no row asks for hidden entries.
    const Case cases[] = {
        {"name pattern, recursive", "*.c", "", true, false, false, {"main.c", "empty.c", "src/lib.c", "src/deep/more.c"}},
        {"pattern without case", "*.C", "", true, false, false, {"main.c", "empty.c", "src/lib.c", "src/deep/more.c"}},
        {"pattern with case", "*.C|MAIN.c|main.c", "", true, true, false, {"main.c"}},
        {"alternatives", "*.h|*.txt", "", true, false, false, {"util.h", "notes.txt"}},
        {"directories match names", "src|deep", "", true, false, false, {"src", "src/deep"}},
        {"recursion off", "*.c", "", false, false, false, {"main.c", "empty.c"}},
        {"contents without case", "*", "hello", true, false, false, {"util.h", "notes.txt", "src/deep/more.c"}},
        {"contents with case", "*", "Hello", true, true, false, {"notes.txt"}},
        {"contents limited by the mask", "*.c", "HELLO", true, false, false, {"src/deep/more.c"}},
        {"whole word", "*", "cat", true, false, true, {"notes.txt"}},
        {"inside a word", "*", "cat", true, false, false, {"notes.txt", "src/lib.c"}},
        {"whole word before a comma", "*", "world", true, false, true, {"notes.txt"}},
        {"nothing matches", "*.zip", "", true, false, false, {}},
    };
    for (const Case& c : cases) {
        FindRequest r;
        r.mask = c.mask;
        r.containing = c.containing;
        r.recurse = c.recurse;
        r.caseSensitive = c.caseSensitive;
        r.wholeWord = c.wholeWord;
        EXPECT_EQ(run(r), c.expected) << c.what;
        EXPECT_FALSE(engine.stopped) << c.what;
    }
}

TEST_F(FindTree, HiddenEntriesOnlyWhenAsked) {
    FindRequest r;
    r.mask = "*.c";
    r.hidden = true;
    EXPECT_TRUE(run(r).count("src/.hidden.c"));
    r.hidden = false;
    EXPECT_FALSE(run(r).count("src/.hidden.c"));
}

TEST_F(FindTree, FoundEntriesCarryTheirRecordAndOffset) {
    FindRequest r;
    r.mask = "notes.txt";
    r.containing = "cat";
    run(r);
    ASSERT_EQ(engine.results.size(), 1u);
    // "Hello world, the " takes 17 bytes, so the zero-based offset of "cat" is 17; with the
    // newline the file has 26.
    EXPECT_EQ(engine.results[0].offset, 17);
    EXPECT_EQ(engine.results[0].entry->size, 26u);
    EXPECT_NE(engine.results[0].entry->date, 0);
    // The request is reused, so the text must be emptied, or the empty file would have to contain
    // "cat".
    r.containing = "";
    r.mask = "empty.c";
    run(r);
    ASSERT_EQ(engine.results.size(), 1u);
    EXPECT_EQ(engine.results[0].offset, FIND_NO_TEXT);
    EXPECT_EQ(engine.results[0].entry->size, 0u);
}

TEST_F(FindTree, FilterExpressionsWithSizes) {
    write(tree.host / "big.dat", std::string(5000, 'x'));
    FindRequest r;
    // The largest file of the set-up is notes.txt with 26 bytes, so only big.dat passes the size
    // test.
    r.mask = "*.dat | %size>30 & !*.txt";
    EXPECT_EQ(run(r), (std::set<std::string>{"big.dat"}));
}

TEST_F(FindTree, SymbolicLinkLoopIsNotFollowed) {
    // src/loop leads back to the root, and following it would never end. The link "again" is no
    // loop, but following it would list src/lib.c a second time as again/lib.c.
    fs::create_directory_symlink(tree.host, tree.host / "src" / "loop");
    fs::create_directory_symlink(tree.host / "src", tree.host / "again");
    FindRequest r;
    r.mask = "*.c";
    EXPECT_EQ(run(r), (std::set<std::string>{"main.c", "empty.c", "src/lib.c", "src/deep/more.c"}));
    // The links themselves are listed under their names, as a panel shows them.
    r.mask = "loop|again";
    EXPECT_EQ(run(r), (std::set<std::string>{"src/loop", "again"}));
}

TEST_F(FindTree, UnreadableEntriesAreListedAndTheSearchGoesOn) {
    write(tree.host / "locked/inner.c", "hello\n");
    write(tree.host / "secret.c", "hello\n");
    fs::permissions(tree.host / "locked", fs::perms::none);
    fs::permissions(tree.host / "secret.c", fs::perms::none);
    // Permission bits do not hold root back, so under root the search has to run with another
    // effective user.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        // Must come before the change of identity: the other user needs access to the tree, and
        // could not change the modes of root's files.
        fs::permissions(tree.host, fs::perms::all);
        for (const char* d : {"src", "src/deep"}) fs::permissions(tree.host / d, fs::perms::all);
        if (seteuid(65534) != 0) GTEST_SKIP() << "cannot take the identity of an ordinary user";
    }
    FindRequest r;
    r.mask = "*.c";
    r.containing = "hello";
    // The result is kept and checked only after the identity is restored.
    const std::set<std::string> result = run(r);
    if (asRoot) {
        EXPECT_EQ(seteuid(0), 0);
    }
    // Without this the directory could not be emptied when the tree is removed. secret.c needs no
    // such step, since deleting a file depends on its directory's permissions.
    fs::permissions(tree.host / "locked", fs::perms::owner_all);
    // "locked" does not match the mask but is reported as unreadable, and its inner.c stays
    // unseen.
    EXPECT_EQ(result, (std::set<std::string>{"?locked", "!secret.c", "src/deep/more.c"}));
    EXPECT_EQ(engine.unreadableDirectories.load(), 1);
    EXPECT_EQ(engine.unreadableFiles.load(), 1);
}

TEST_F(FindTree, TheResultLimitEndsTheSearch) {
    for (int i = 0; i < FindEngine::maxResults + 10; ++i) {
        std::ofstream(tree.host / ("f" + std::to_string(i) + ".n"));
    }
    FindRequest r;
    r.mask = "*.n";
    run(r);
    EXPECT_EQ(engine.results.size(), size_t(FindEngine::maxResults));
    // Reaching the limit is not the same as being stopped.
    EXPECT_FALSE(engine.stopped);
}

TEST_F(FindTree, StopEndsTheSearchAtOnce) {
    FindRequest r;
    r.mask = "*";
    // Set before the run, so neither clearResults nor the start of the search may reset it.
    engine.stopRequested = true;
    run(r);
    EXPECT_TRUE(engine.results.empty());
    EXPECT_TRUE(engine.stopped);
}

// Listing directories ahead on other threads changes nothing the user sees:
// on a generated tree (nesting of many depths, hidden entries, a link loop,
// more results than the limit) the results and the directories taken come in
// the order of the walk alone, for name tests, record tests and contents.
TEST_F(FindTree, ListingAheadKeepsTheOrderOfAWalkAlone) {
    // A fixed seed gives the same tree on every run.
    unsigned x = 12345;
    auto next = [&] { return x = x * 1103515245u + 12345u, (x >> 16) % 1000; };
    std::vector<fs::path> dirs{tree.host / "gen"};
    // Each parent is drawn from the directories already listed, which gives varied depths; the
    // number keeps names unique. A draw divisible by 5 makes the directory hidden.
    for (int d = 0; d < 120; ++d) dirs.push_back(dirs[next() % dirs.size()] / ((next() % 5 ? "d" : ".d") + std::to_string(d)));
    static const char* ext[] = {".c", ".h", ".txt", ".c", ".o"};
    for (size_t d = 0; d < dirs.size(); ++d)
        for (unsigned f = 0, n = next() % 80; f < n; ++f)
            write(dirs[d] / ((f % 7 == 3 ? "." : "") + ("f" + std::to_string(f)) + ext[next() % 5]), f % 3 ? "hello\n" : "");
    // dirs[7] must exist on disk by now, or this throws. Directories are only created by writing
    // files in or below them, so take care when changing the seed or counts.
    fs::create_directory_symlink(tree.host / "gen", dirs[7] / "loop");

    struct Walk {
        std::vector<std::string> results, directories;
    };
    auto walk = [&](FindRequest r, int walkers) {
        Walk w;
        r.start = tree.system;
        r.walkers = walkers;
        r.workers = 1;  // contents results in the order the walk hands them over
        engine.clearResults();
        // The callback captures nothing and reaches w through this pointer.
        engine.context = &w;
        engine.directoryTaken = [](void* c, const std::string& dir) { static_cast<Walk*>(c)->directories.push_back(dir); };
        engine.run(r);
        // w is local to this call, so the callback must not outlive it.
        engine.directoryTaken = nullptr;
        for (const FindResult& f : engine.results) w.results.push_back(std::string(f.entry->name) + " " + std::to_string(f.offset));
        return w;
    };
    struct Row {
        const char* mask;
        const char* containing;
        bool hidden;
    } rows[] = {{"*.c", "", false}, {"*", "", true}, {"*.c | *.h", "", true}, {"* & %size>0", "", false}, {"*.c", "hello", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        FindRequest r;
        r.mask = row.mask;
        r.containing = row.containing;
        r.hidden = row.hidden;
        const Walk alone = walk(r, 1), ahead = walk(r, 4);
        // Keeps the comparisons below from passing on two empty lists.
        EXPECT_GT(alone.results.size(), 50u);
        EXPECT_EQ(ahead.results, alone.results);
        EXPECT_EQ(ahead.directories, alone.directories);
    }
}

// A large file: matches across the block boundary, at its very end, and the
// word test on both sides of a boundary.
TEST(TextSearch, LargeFileAcrossBlocks) {
    TempTree tree;
    const size_t block = TextPattern::blockSize;
    // Dots are not word characters, so the filler does not disturb the whole-word rows.
    std::string data(3 * block + 100, '.');
    auto put = [&](size_t at, const char* s) { data.replace(at, std::strlen(s), s); };
    put(block - 3, "needle");                 // straddles the first boundary
    // X is the last byte of the second block and "word" starts the third. The plain search finds
    // it at 2 * block; the whole-word search must look back across the boundary, reject it and go
    // on to 2 * block + 11, after the space.
    put(2 * block - 1, "Xword");              // a word glued to the text before a boundary
    put(2 * block + 10, " word ");
    put(data.size() - 4, "tail");             // ends the file
    write(tree.host / "big.bin", data);
    struct Row {
        const char* text;
        bool caseSensitive, wholeWord;
        int64_t expected;
    } rows[] = {
        {"needle", true, false, int64_t(block - 3)},
        {"NEEDLE", false, false, int64_t(block - 3)},
        {"NEEDLE", true, false, TEXT_NOT_FOUND},
        {"word", false, false, int64_t(2 * block)},
        {"word", false, true, int64_t(2 * block + 11)},
        {"tail", false, true, int64_t(data.size() - 4)},
        {"absent", false, false, TEXT_NOT_FOUND},
    };
    for (const Row& row : rows) {
        sys::FileHandle h = 0;
        ASSERT_EQ(sys::openFile(tree.sysPath("big.bin"), 0x01, 0x40, h), 0u);
        std::vector<uint8_t> buffer;
        TextPattern p(row.text, row.caseSensitive, row.wholeWord);
        // EXPECT rather than ASSERT, so that a mismatch still reaches closeFile.
        EXPECT_EQ(p.searchFile(h, buffer, nullptr), row.expected) << row.text;
        sys::closeFile(h);
    }
}

}  // namespace
