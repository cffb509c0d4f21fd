// Listing behaviour of Archive on archives built byte by byte: the sort with
// "\" ranking lowest, implicit directories, "..", totals, paths of inner
// archives, ZIP64 records.
#include <gtest/gtest.h>

#include "archive_test_util.h"
#include "zip_builder.h"
#include "platform/clock.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>

using namespace archive_test;

namespace {

// Writes the bytes to a file in the TempDir and opens an Archive on it. The caller owns the
// result. Two archives in one TempDir need different names, because the file is written at
// t.host(name) and would otherwise be replaced.
Archive* open(const TempDir& t, const std::string& bytes, const char* name = "t.zip", Archive* parent = nullptr) {
    writeFile(t.host(name), bytes);
    return new Archive(systemPath(t.host(name)).c_str(), parent);
}

TEST(ArchiveListing, DirectoryMemberAndItsFile) {
    TempDir t;
    ZipBuilder z;
    z.add("dir/");
    z.add("dir/a.txt", 5);
    std::unique_ptr<Archive> a(open(t, z.bytes()));
    ASSERT_EQ(a->status, 0);
    EXPECT_EQ(listDir(*a, ""), (std::vector<Listed>{{"..", true, 0}, {"dir", true, 0}}));
    EXPECT_EQ(listDir(*a, "dir"), (std::vector<Listed>{{"..", true, 0}, {"a.txt", false, 5}}));
    // A trailing backslash on the directory asked for makes no difference.
    EXPECT_EQ(listDir(*a, "dir\\"), (std::vector<Listed>{{"..", true, 0}, {"a.txt", false, 5}}));
}

// Names that lead outside the archive's directory are not listed anywhere,
// nor do directories that only they lie in appear; they are counted.
TEST(ArchiveListing, MembersLeadingOutsideAreLeftOut) {
    TempDir t;
    ZipBuilder z;
    // The first six names are the ones left out. "only/../z" counts among them although its ".."
    // climbs no higher than the root it started from; "a" still appears because "a/ok.txt" lies in
    // it.
    for (const char* name :
         {"../x", "/abs", "/dir/abs", "C:drive", "a/../../y", "only/../z", "a/ok.txt", "top.txt"})
        z.add(name, 1);
    std::unique_ptr<Archive> a(open(t, z.bytes()));
    ASSERT_EQ(a->status, 0);
    EXPECT_EQ(listDir(*a, ""), (std::vector<Listed>{{"..", true, 0}, {"top.txt", false, 1}, {"a", true, 0}}));
    EXPECT_EQ(listDir(*a, "a"), (std::vector<Listed>{{"..", true, 0}, {"ok.txt", false, 1}}));
    EXPECT_TRUE(listDir(*a, "only").empty());
    EXPECT_EQ(a->outsideCount(), 6);
}

TEST(ArchiveListing, ImplicitDirectories) {
    TempDir t;
    ZipBuilder z;
    z.add("a/b/c.txt", 3, 0x5000, 0x3C21);
    std::unique_ptr<Archive> a(open(t, z.bytes()));
    ASSERT_EQ(a->status, 0);
    EXPECT_EQ(listDir(*a, ""), (std::vector<Listed>{{"..", true, 0}, {"a", true, 0}}));
    EXPECT_EQ(listDir(*a, "a"), (std::vector<Listed>{{"..", true, 0}, {"b", true, 0}}));
    EXPECT_EQ(listDir(*a, "a\\b"), (std::vector<Listed>{{"..", true, 0}, {"c.txt", false, 3}}));
    // A directory gets the date and time of its first member.
    DirEntry* e = nullptr;
    // findFirst gives "..", which is freed unread; the next call gives the implicit "a". In this
    // mode each entry handed out belongs to the caller.
    ASSERT_EQ(a->findFirst("", &e), 0);
    freeDirEntry(e);
    ASSERT_EQ(a->findNext(&e), 0);
    EXPECT_EQ(e->date, 0x3C21);
    EXPECT_EQ(e->time, 0x5000);
    freeDirEntry(e);
    EXPECT_EQ(a->findNext(&e), -1);
    // "b" exists only below "a", and "a\b\c.txt" is a file. For either the listing is empty,
    // without even "..".
    EXPECT_TRUE(listDir(*a, "b").empty());
    EXPECT_TRUE(listDir(*a, "a\\b\\c.txt").empty());
}

TEST(ArchiveListing, BackslashSortsBelowBlank) {
    TempDir t;
    ZipBuilder z;
    z.add("a b/g", 1);
    z.add("a/x/f", 1);
    z.add("a!/z", 2);
    z.add("a/y", 1);
    std::unique_ptr<Archive> a(open(t, z.bytes()));
    ASSERT_EQ(a->status, 0);
    std::vector<std::string> paths;
    for (const Member& m : members(*a)) paths.push_back(m.full);
    // In plain byte order a blank (0x20) and "!" (0x21) come before a backslash (0x5C), so the
    // directories would run "a", "a b", "a!", "a\x" and the members below "a" would be split. With
    // the backslash lowest, "a\x" follows "a" directly.
    EXPECT_EQ(paths, (std::vector<std::string>{"a\\y", "a\\x\\f", "a b\\g", "a!\\z"}));
    EXPECT_EQ(listDir(*a, ""),
              (std::vector<Listed>{{"..", true, 0}, {"a", true, 0}, {"a b", true, 0}, {"a!", true, 0}}));
}

// Members in random order, with paths and names that share long beginnings and
// differ in case only: the listing is in the order compareArchiveEntries gives.
TEST(ArchiveListing, ShuffledMembersSortAsTheComparisonOrders) {
    TempDir t;
    ZipBuilder z;
    // The seed is fixed, so a failure comes back with the same names on the next run.
    std::mt19937 rng(8);
    const char* parts[] = {"a", "A b", "a!", "long_directory_name_", "LONG_DIRECTORY_NAME_x", "x", "readme.txt"};
    for (int i = 0; i < 400; ++i) {
        std::string name;
        // depth starts at 0, 1 or 2, which gives names of one to three parts; about half of the
        // parts get a number from 0 to 19.
        for (int depth = int(rng() % 3); depth >= 0; --depth) {
            if (!name.empty()) name += '/';
            name += parts[rng() % 7];
            if (rng() % 2) name += std::to_string(rng() % 20);
        }
        z.add(name, 1);
    }
    std::unique_ptr<Archive> a(open(t, z.bytes()));
    ASSERT_EQ(a->status, 0);
    // Random names can repeat, so this asks for a lower bound and not for exactly 400. It also
    // keeps the loop below from passing on an almost empty list.
    ASSERT_GT(a->entries.count, 300);
    // Neighbours may compare equal, hence "not greater" and not "less".
    for (int32_t i = 1; i < a->entries.count; ++i)
        ASSERT_LE(compareArchiveEntries(*a->entries[i - 1], *a->entries[i]), 0)
            << a->entries[i - 1]->path.c_str() << " | " << a->entries[i - 1]->name.c_str() << " before "
            << a->entries[i]->path.c_str() << " | " << a->entries[i]->name.c_str();
}

// A central directory larger than the part read at a time, of long names, so
// that headers and names straddle the boundaries: every member comes whole.
TEST(ArchiveListing, LongCentralDirectoryIsReadWhole) {
    TempDir t;
    ZipBuilder z;
    std::mt19937 rng(3);
    std::vector<Member> expected;
    for (int i = 0; i < 700; ++i) {
        // A leaf is one letter repeated 200 to 1099 times. With 700 members the central directory
        // comes to roughly half a megabyte.
        std::string dir = "d" + std::to_string(rng() % 5), leaf(200 + rng() % 900, 'a' + char(rng() % 26));
        // The index makes each name unique, so the sorted lists below can be compared one to one.
        leaf += std::to_string(i);
        z.add(dir + "/" + leaf, uint64_t(i));
        z.items.back().extra = std::string(4 + rng() % 40, '\0');  // unknown extra fields are skipped
        Member m;
        m.full = dir + "\\" + leaf;
        // These are the values the member gets when only a size is given to add: packed equals
        // size, and the date is 0x21.
        m.size = m.packed = uint64_t(i);
        m.date = 0x21;
        expected.push_back(m);
    }
    std::unique_ptr<Archive> a(open(t, z.bytes()));
    ASSERT_EQ(a->status, 0);
    std::vector<Member> got = members(*a);
    // Both lists are put in Member's own order, so this comparison is about content alone; the
    // loop after it checks the order of the archive's entries.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    for (int32_t i = 1; i < a->entries.count; ++i)
        ASSERT_LE(compareArchiveEntries(*a->entries[i - 1], *a->entries[i]), 0);
}

TEST(ArchiveListing, DotDotHasTheArchiveFileDateAndRecordsCanBeReused) {
    TempDir t;
    ZipBuilder z;
    z.add("one.txt", 1);
    z.add("two.txt", 2);
    std::unique_ptr<Archive> a(open(t, z.bytes()));
    ASSERT_EQ(a->status, 0);
    run(t.host(""), "touch -d @1000000000 t.zip");
    // A second Archive is opened after the touch, so that it meets the new file date.
    Archive again(systemPath(t.host("t.zip")).c_str(), nullptr);
    uint16_t date, time;
    sys::toPacked(1000000000, date, time);
    // With this off, the find calls fill the archive's own record and hand out a pointer to it.
    // There is nothing to free, and each call overwrites the entry before it.
    again.allocateEntries = false;
    DirEntry* e = nullptr;
    ASSERT_EQ(again.findFirst("", &e), 0);
    EXPECT_EQ(e, &again.record.entry);
    EXPECT_STREQ(e->name, "..");
    EXPECT_EQ(e->date, date);
    EXPECT_EQ(e->time, time);
    // The pointer argument may be null; the result is then read from the record.
    ASSERT_EQ(again.findNext(nullptr), 0);
    EXPECT_STREQ(again.record.entry.name, "one.txt");
    ASSERT_EQ(again.findNext(&e), 0);
    EXPECT_STREQ(e->name, "two.txt");
    EXPECT_EQ(e->size, 2u);
    EXPECT_EQ(again.findNext(&e), -1);
}

TEST(ArchiveListing, TotalsLeaveOutDirectories) {
    TempDir t;
    ZipBuilder z;
    // The directory's packed size of 777 must show up in neither total: 100 + 11 = 111 and 40 + 5
    // = 45.
    z.add("d/", 0, 0, 0, 777);
    z.add("d/f", 100, 0, 0, 40);
    z.add("g", 11, 0, 0, 5);
    std::unique_ptr<Archive> a(open(t, z.bytes()));
    uint64_t size = 0, packed = 0;
    a->totals(size, packed);
    EXPECT_EQ(size, 111u);
    EXPECT_EQ(packed, 45u);
    Estring name;
    a->typeName(name);
    EXPECT_STREQ(name.c_str(), "ZIP");
    EXPECT_STREQ(Archive::typeNameOf(ARCHIVE_LHA), "LHARC");
}

TEST(ArchiveListing, InnerArchivePathRunsThroughItsParent) {
    TempDir t;
    ZipBuilder z;
    z.add("inner/x.zip", 1);
    std::unique_ptr<Archive> outer(open(t, z.bytes(), "outer.zip"));
    // The search makes "inner" the current directory of the outer archive, and the inner archive's
    // path is built from that.
    ASSERT_EQ(outer->findFirst("inner", nullptr), 0);
    ZipBuilder zi;
    zi.add("deep.txt", 1);
    // outer is declared first and so destroyed last, which keeps the parent alive for as long as
    // inner refers to it.
    std::unique_ptr<Archive> inner(open(t, zi.bytes(), "x.zip", outer.get()));
    ASSERT_EQ(inner->status, 0);
    Estring shown;
    inner->displayPath(shown);
    EXPECT_EQ(std::string(shown.c_str()), systemPath(t.host("outer.zip")) + "\\inner\\x.zip");
    // The path is worked out at each call from the parent's current directory of that moment, not
    // kept from the time of opening.
    outer->currentDir = "";
    inner->displayPath(shown);
    EXPECT_EQ(std::string(shown.c_str()), systemPath(t.host("outer.zip")) + "\\x.zip");
}

TEST(ArchiveListing, MissingFileIsNoArchive) {
    TempDir t;
    ErrorRecorder errors;
    Archive a(systemPath(t.host("none.zip")).c_str(), nullptr);
    // A file that is not there gives status -1 without a message, and a search in such an archive
    // fails too.
    EXPECT_EQ(a.status, -1);
    EXPECT_TRUE(errors.messages().empty());
    EXPECT_EQ(a.findFirst("", nullptr), -1);
}

// More than 65,535 members or offsets past 4 GiB: the ZIP64 end record holds
// the real count and offset, the extra field the sizes.
TEST(ArchiveListing, Zip64RecordsAndSizes) {
    TempDir t;
    ZipBuilder z;
    // Both sizes are above 4,294,967,295, the largest value a 32-bit field can hold.
    z.add("big.bin", 5'000'000'000ull, 0, 0, 4'500'000'000ull);
    z.add("small.txt", 3);
    z.zip64 = true;
    std::unique_ptr<Archive> a(open(t, z.bytes()));
    ASSERT_EQ(a->status, 0);
    std::vector<Member> m = members(*a);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].full, "big.bin");
    EXPECT_EQ(m[0].size, 5'000'000'000ull);
    EXPECT_EQ(m[0].packed, 4'500'000'000ull);
    DirEntry* e = nullptr;
    ASSERT_EQ(a->findFirst("", &e), 0);
    freeDirEntry(e);
    ASSERT_EQ(a->findNext(&e), 0);
    EXPECT_EQ(e->size, 5'000'000'000ull);
    freeDirEntry(e);
}

TEST(ArchiveListing, ZipOfMoreThan65535Members) {
    if (!haveProgram("zip")) GTEST_SKIP() << "zip is not installed";
    TempDir t;
    fs::create_directories(t.host("src"));
    // seq -w pads with zeros, giving f00001 to f66000. xargs splits the names over several touch
    // commands, as they may be too long for one.
    ASSERT_TRUE(run(t.host("src"), "seq -w 1 66000 | sed 's/^/f/' | xargs touch"));
    ASSERT_TRUE(run(t.host("src"), "zip -q -0 ../many.zip -r ."));
    Archive a(systemPath(t.host("many.zip")).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.entries.count, 66000);
    // The 66,000 files and "..".
    EXPECT_EQ(listDir(a, "").size(), 66001u);
}

}  // namespace
