/*
 * Searches a temporary directory mapped as drive T: and checks the names, return codes and record
 * fields that come back. The helper runs a whole search, from findFirst through findNext until a
 * code other than NO_ERROR ends it. The tests create files on the host, then look them up by drive
 * path.
 */
#include "platform/errors.h"
#include "platform/files.h"
#include "temp_drive.h"

#include <vector>

using namespace sys;

using Find = TempDrive;

namespace {

// firstRc keeps the code of findFirst alone, because the loop overwrites rc.
std::vector<std::string> listAll(const std::string& pattern, unsigned attributes, unsigned* firstRc = nullptr) {
    std::vector<std::string> names;
    FindHandle h;
    FindRecord rec;
    unsigned rc = findFirst(pattern, attributes, h, rec);
    if (firstRc) *firstRc = rc;
    for (; rc == NO_ERROR; rc = findNext(h, rec)) names.push_back(rec.name);
    if (h) findClose(h);
    // Sorting makes the result independent of host directory order. A leading "." and the entry
    // after it stay in place, so the tests also check that the search returns them first. The rest
    // sort by byte, which puts Read.Me before file.txt.
    std::sort(names.begin() + std::min<size_t>(names.size(), names.size() && names[0] == "." ? 2 : 0), names.end());
    return names;
}

}  // namespace

TEST_F(Find, AttributeFilterFollowsTheOriginalRule) {
    makeFile("d/file.txt", "12345");
    makeFile("d/.hidden");
    makeFile("d/Read.Me");
    makeFile("d/noext");
    std::filesystem::create_directory(root / "d" / "sub");
    using V = std::vector<std::string>;
    EXPECT_EQ(listAll("T:\\d\\*", 0x37), (V{".", "..", ".hidden", "Read.Me", "file.txt", "noext", "sub"}));
    // Without bits 0x06 only .hidden drops out: a leading dot counts as hidden.
    EXPECT_EQ(listAll("T:\\d\\*", 0x31), (V{".", "..", "Read.Me", "file.txt", "noext", "sub"}));
    EXPECT_EQ(listAll("T:\\d\\*", 0x00), (V{"Read.Me", "file.txt", "noext"}));
    EXPECT_EQ(listAll("T:\\d\\*", 0x1010), (V{".", "..", "sub"}));  // must-have directory
    EXPECT_EQ(listAll("T:\\d\\*.TXT", 0x37), (V{"file.txt"}));
    EXPECT_EQ(listAll("T:\\d\\*.*", 0), (V{"Read.Me", "file.txt", "noext"}));
    EXPECT_EQ(listAll("T:\\d\\noext.*", 0), (V{"noext"}));
    EXPECT_EQ(listAll("T:\\d\\?ead.m?", 0), (V{"Read.Me"}));
    // A drive root lists neither "." nor "..".
    EXPECT_EQ(listAll("T:\\*", 0x37), (V{"d"}));
    unsigned rc;
    listAll("T:\\d\\*.zip", 0x37, &rc);
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    listAll("T:\\nowhere\\*", 0x37, &rc);
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
}

TEST_F(Find, RecordsCarrySizeDateAndSingleNameLookup) {
    makeFile("Big.Dat", std::string(3000, 'x'));
    // The non-zero start shows that findFirst itself sets the handle to 0.
    FindHandle h = 77;
    FindRecord rec;
    ASSERT_EQ(findFirst("T:\\big.dat", 0x37, h, rec), NO_ERROR);  // no wildcard: one look-up
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(rec.name, "Big.Dat");
    EXPECT_EQ(rec.size, 3000u);
    EXPECT_GE(rec.allocated, 3000u);
    EXPECT_NE(rec.writeDate, 0);
    EXPECT_EQ(rec.attributes, 0u);
    EXPECT_EQ(findNext(0, rec), ERROR_INVALID_HANDLE);
    EXPECT_EQ(findFirst("T:\\missing.dat", 0x37, h, rec), ERROR_NO_MORE_FILES);
}
