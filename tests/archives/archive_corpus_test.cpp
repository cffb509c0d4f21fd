// Every archive of the shared corpus against the listing an independent tool
// gave for it (NAME.tsv). Where our reader reads a file differently on
// purpose, the case says how, and the difference is asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "archive_test_util.h"
#include "platform/clock.h"
#include "platform/codepage.h"

using namespace archive_test;

namespace {

const std::string corpusDir = std::string(VN_TESTDATA_DIR) + "/archives";

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

enum TimeKind { DOS_FIELDS, UNIX_TIME };

std::vector<Member> readTsv(const std::string& file, TimeKind times, bool rarNames) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::vector<Member> out;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::stringstream ss(line);
        std::string path, dir, size, packed, mtime;
        std::getline(ss, path, '\t');
        std::getline(ss, dir, '\t');
        std::getline(ss, size, '\t');
        std::getline(ss, packed, '\t');
        std::getline(ss, mtime, '\t');
        Member m;
        std::replace(path.begin(), path.end(), '/', '\\');
        if (path.rfind(".\\", 0) == 0) {
            path = path.substr(2);
            m.dotPrefix = !rarNames;
        }
        m.full = path;
        m.directory = dir == "1";
        m.size = std::stoull(size);
        m.packed = std::stoull(packed);
        int y, mo, d, h, mi, s;
        std::sscanf(mtime.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        if (times == UNIX_TIME) {
            time_t t = static_cast<time_t>(daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s);
            sys::toPacked(t, m.date, m.time);
        } else {
            m.date = sys::packDate(y, mo, d);
            m.time = static_cast<uint16_t>((h << 11) | (mi << 5) | (s / 2));
        }
        out.push_back(m);
    }
    return out;
}

using Adjust = std::function<void(std::vector<Member>&)>;

struct CorpusCase {
    const char* file;
    int type;                  // ArchiveType, ARCHIVE_NONE when no reader may take it
    const char* message;       // the one error prompt expected, or null for none
    TimeKind times = DOS_FIELDS;
    Adjust adjust = nullptr;   // how our listing differs from the tool's
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

Member* find(std::vector<Member>& v, const std::string& full) {
    for (Member& m : v)
        if (m.full == full) return &m;
    return nullptr;
}

// Level 0 LHA symbolic links ("-lhd-" members named "link|target") are read by
// the name alone: without a closing "\" they are files, split at the "\" of the
// target.
void level0Symlinks(std::vector<Member>& v) {
    for (Member& m : v)
        if (m.full.find('|') != std::string::npos) m.directory = false;
}

// The members carrying OS/2 extended attributes are not listed.
void dropEaMembers(std::vector<Member>& v) {
    for (const char* gone : {"Apply-Ea.Cmd", "EAS", "EAS\\00000001.EA", "EAS\\00000002.EA", "sub\\apply-ea.cmd"}) {
        auto it = std::find_if(v.begin(), v.end(), [&](const Member& m) { return m.full == gone; });
        ASSERT_NE(it, v.end()) << gone;
        v.erase(it);
    }
}

// dir2/c of ace_dir2 has the seconds field 30 in its time word, which the tool
// shows as 1980-01-01; we keep the words as stored.
void aceInvalidTime(std::vector<Member>& v) {
    Member* m = find(v, "dir2\\c");
    ASSERT_NE(m, nullptr);
    m->date = sys::packDate(2022, 9, 5);
    m->time = static_cast<uint16_t>((15 << 11) | (50 << 5) | 30);
}

const CorpusCase corpus[] = {
    {"zip_tree.zip", ARCHIVE_ZIP, nullptr},
    {"zip_nodirs.zip", ARCHIVE_ZIP, nullptr},
    {"zip_dotslash.zip", ARCHIVE_ZIP, nullptr},  // top-level ./readme.txt loses "./" too
    {"zip_7zip.zip", ARCHIVE_ZIP, nullptr},
    {"zip_empty.zip", ARCHIVE_ZIP, nullptr},
    {"zip_comment.zip", ARCHIVE_ZIP, nullptr},
    {"zip_nested.zip", ARCHIVE_ZIP, nullptr},
    {"la_zip_utf8_ru.zip", ARCHIVE_ZIP, nullptr},
    {"mz_noarchive.exe", ARCHIVE_NONE, nullptr},
    {"zip_truncated.zip", ARCHIVE_NONE, "Central directory not found in"},
    {"zip_bad_cdoffset.zip", ARCHIVE_NONE, "ZIP corrupt, nonsense header read"},
    {"zip_sfx_rel.exe", ARCHIVE_ZIP, nullptr},
    // RAR made on Unix: directories by the Unix mode, so the listing is the tool's.
    {"la_rar.rar", ARCHIVE_RAR, nullptr},
    {"la_rar_windows.rar", ARCHIVE_RAR, nullptr},
    {"la_rar_sfx.exe", ARCHIVE_RAR, nullptr},
    {"la_rar_subblock.rar", ARCHIVE_RAR, nullptr},
    {"la_rar_compress_best.rar", ARCHIVE_RAR, nullptr},
    {"la_rar_multivol_first.rar", ARCHIVE_RAR, nullptr},
    {"la_rar4_encrypted.rar", ARCHIVE_RAR, nullptr},
    {"la_rar_noeof.rar", ARCHIVE_RAR, nullptr},
    {"patool_t.rar", ARCHIVE_RAR, nullptr},
    {"patool_p_rar5.rar", ARCHIVE_LIBARCHIVE, nullptr},  // RAR 5: libarchive reads it
    {"rar_dotslash.rar", ARCHIVE_RAR, nullptr},  // ".\" removed everywhere, no dotPrefix
    {"rar_bad_headsize.rar", ARCHIVE_NONE, "Error in RAR header"},
    {"lha_l0.lzh", ARCHIVE_LHA, nullptr},
    // Level 1 extended headers and the level 2 layout are read.
    {"lha_l1.lzh", ARCHIVE_LHA, nullptr},
    {"lha_l2.lzh", ARCHIVE_LHA, nullptr, UNIX_TIME},
    {"lha_eas_l0.lzh", ARCHIVE_LHA, nullptr, DOS_FIELDS, dropEaMembers},
    {"lha_dotslash.lzh", ARCHIVE_LHA, nullptr},
    {"lha_sfx.exe", ARCHIVE_LHA, nullptr},
    {"la_lha_header0.lzh", ARCHIVE_LHA, nullptr, DOS_FIELDS, level0Symlinks},
    {"la_lha_header1.lzh", ARCHIVE_LHA, nullptr, UNIX_TIME},
    {"la_lha_header2.lzh", ARCHIVE_LHA, nullptr, UNIX_TIME},
    {"patool_t.lha", ARCHIVE_LHA, nullptr},
    {"arj_tree.arj", ARCHIVE_ARJ, nullptr},
    {"arj_nodirs.arj", ARCHIVE_ARJ, nullptr},
    {"arj_empty.arj", ARCHIVE_NONE, nullptr},
    {"arj_sfx.exe", ARCHIVE_ARJ, nullptr},
    {"arj_big.arj", ARCHIVE_ARJ, nullptr},
    // Host Unix: the date-time field is a Unix time, converted.
    {"arj_unixhost.arj", ARCHIVE_ARJ, nullptr, UNIX_TIME},
    {"patool_t.arj", ARCHIVE_ARJ, nullptr, UNIX_TIME},
    {"arj_truncated.arj", ARCHIVE_ARJ, nullptr},
    {"ace_dir2.ace", ARCHIVE_ACE, nullptr, DOS_FIELDS, aceInvalidTime},
    {"ace_zdir.ace", ARCHIVE_ACE, nullptr},
    {"ace_zgfx2.ace", ARCHIVE_ACE, nullptr},
    {"ace_onefile.ace", ARCHIVE_ACE, nullptr},
    {"ace_passwd2.ace", ARCHIVE_ACE, nullptr},
    {"sflock_ace_nested2.ace", ARCHIVE_ACE, nullptr},
    {"patool_t.ace", ARCHIVE_ACE, nullptr},
    {"ace_sfx.exe", ARCHIVE_ACE, nullptr, DOS_FIELDS, aceInvalidTime},
    {"ace_truncated.ace", ARCHIVE_ACE, nullptr, DOS_FIELDS, aceInvalidTime},
};

class ArchiveCorpus : public ::testing::TestWithParam<CorpusCase> {
protected:
    void SetUp() override {
        if (!fs::is_directory(corpusDir)) GTEST_SKIP() << "corpus not found at " << corpusDir << " (VN_TESTDATA_DIR)";
    }
};

TEST_P(ArchiveCorpus, ListsWhatTheToolListed) {
    const CorpusCase& c = GetParam();
    const std::string host = corpusDir + "/" + c.file;
    ErrorRecorder errors;
    Archive a(systemPath(host).c_str(), nullptr);

    if (c.message) {
        ASSERT_EQ(errors.messages().size(), 1u);
        EXPECT_EQ(errors.messages()[0], c.message);
        EXPECT_EQ(errors.texts()[0], systemPath(host));
    } else {
        EXPECT_TRUE(errors.messages().empty()) << errors.messages()[0];
    }
    // The same bytes read from memory give the same outcome; libarchive
    // reads only files, after our readers refused them.
    const std::string bytes = readFile(host);
    Archive inMemory(bytes.data(), bytes.size(), "memory", ARCHIVE_NONE);
    if (c.type == ARCHIVE_LIBARCHIVE) {
        EXPECT_EQ(inMemory.status, -1);
        ASSERT_EQ(a.status, 0);
        EXPECT_EQ(a.type, ARCHIVE_LIBARCHIVE);
        EXPECT_FALSE(a.entries.count == 0);
        return;
    }
    EXPECT_EQ(inMemory.status, a.status);
    EXPECT_EQ(inMemory.type, a.type);
    EXPECT_EQ(members(inMemory), members(a));
    if (c.type == ARCHIVE_NONE) {
        EXPECT_EQ(a.status, -1);
        return;
    }
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.type, c.type);

    std::vector<Member> expected = readTsv(host + ".tsv", c.times, c.type == ARCHIVE_RAR);
    if (c.adjust) c.adjust(expected);
    std::vector<Member> actual = members(a);
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);

    // The ".." of the top level carries the archive file's date.
    auto listed = listDir(a, "");
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0].name, "..");
}

INSTANTIATE_TEST_SUITE_P(Corpus, ArchiveCorpus, ::testing::ValuesIn(corpus),
                         [](const ::testing::TestParamInfo<CorpusCase>& param) {
                             std::string n = param.param.file;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(ArchiveCorpusFiles, EveryArchiveHasACase) {
    if (!fs::is_directory(corpusDir)) GTEST_SKIP() << "corpus not found at " << corpusDir << " (VN_TESTDATA_DIR)";
    size_t archives = 0;
    for (const auto& e : fs::directory_iterator(corpusDir)) {
        std::string name = e.path().filename().string();
        if (e.path().extension() == ".tsv" || name == "README.md") continue;
        ++archives;
        bool listed = name == "la_rar_unicode.rar" || std::any_of(std::begin(corpus), std::end(corpus),
                                  [&](const CorpusCase& c) { return name == c.file; });
        EXPECT_TRUE(listed) << name;
    }
    EXPECT_EQ(archives, std::size(corpus) + 1);
}

// The names of this archive are stored twice: in code page 932 and, after a
// zero byte, in RAR's Unicode encoding (two only in UTF-8). The archivers
// work on the Unicode names: under UTF-8 they are the names listed, and they
// are the tool's. A code page without the characters keeps the stored bytes.
class RarUnicodeCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(host)) GTEST_SKIP() << "corpus not found at " << corpusDir << " (VN_TESTDATA_DIR)";
    }
    void TearDown() override { sys::setCodePageSetting(0); }
    const std::string host = corpusDir + "/la_rar_unicode.rar";
};

TEST_F(RarUnicodeCorpus, UnderUtf8TheUnicodeNamesAreListed) {
    sys::setCodePageSetting(1208);
    ErrorRecorder errors;
    Archive a(systemPath(host).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    EXPECT_TRUE(errors.messages().empty());
    std::vector<Member> expected = readTsv(host + ".tsv", DOS_FIELDS, true);
    std::vector<Member> actual = members(a);
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

TEST_F(RarUnicodeCorpus, ACodePageWithoutTheCharactersKeepsTheStoredNames) {
    sys::setCodePageSetting(437);
    Archive a(systemPath(host).c_str(), nullptr);
    ASSERT_EQ(a.status, 0);
    std::vector<Member> actual = members(a);
    // "表" is 0x95 0x5C in code page 932.
    size_t oem = std::count_if(actual.begin(), actual.end(),
                               [](const Member& m) { return m.full.rfind("\x95\\", 0) == 0; });
    EXPECT_EQ(oem, 4u) << ::testing::PrintToString(actual);
    EXPECT_NE(find(actual, "abcdefghijklmnopqrs\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.txt"), nullptr);
}

}  // namespace
