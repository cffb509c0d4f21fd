// The names files are made and replaced under: exact on a file system that
// tells case apart, the entry that is there on one that folds case. The
// temporary drive is told apart or folded by the folding test the program's
// setting would give.
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/safe_write.h"
#include "platform/target_path.h"
#include "temp_drive.h"

#include <vector>

using namespace sys;

namespace {

bool everyFileSystemFolds(const std::string&) { return true; }

class TargetPath : public TempDrive {
protected:
    void TearDown() override {
        setCaseFoldingTest(nullptr);
        TempDrive::TearDown();
    }
    void setFolding(bool folds) { setCaseFoldingTest(folds ? everyFileSystemFolds : nullptr); }
    std::string hostTarget(const std::string& path) {
        std::string host;
        EXPECT_EQ(toHostTarget(path, host), NO_ERROR) << path;
        return host;
    }
};

TEST_F(TargetPath, TheLastComponentIsExactUnlessTheFileSystemFoldsCase) {
    struct Case {
        bool folds;
        std::vector<const char*> files;  // under the drive's root
        const char* typed;
        const char* target;    // host path below the root
        const char* existing;  // what existingTarget names, "" for none
    } cases[] = {
        {false, {"d/README"}, "T:\\d\\readme", "d/readme", ""},
        {false, {"d/readme"}, "T:\\d\\readme", "d/readme", "T:\\d\\readme"},
        {false, {"d/README", "d/readme"}, "T:\\d\\README", "d/README", "T:\\d\\README"},
        // Directories are found as typed; only the last component is the target.
        {false, {"Dir/x"}, "T:\\DIR\\X", "Dir/X", ""},
        {false, {"Dir/x"}, "T:\\dir\\x", "Dir/x", "T:\\Dir\\x"},
        {true, {"d/README"}, "T:\\d\\readme", "d/README", "T:\\d\\README"},
        {true, {"d/README", "d/readme"}, "T:\\d\\readme", "d/readme", "T:\\d\\readme"},
        {true, {"d/README", "d/readme"}, "T:\\d\\README", "d/README", "T:\\d\\README"},
        {true, {"d/other"}, "T:\\d\\readme", "d/readme", ""},
        {true, {"Dir/x"}, "T:\\DIR\\X", "Dir/x", "T:\\Dir\\x"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(root / "d");
        std::filesystem::remove_all(root / "Dir");
        for (const char* f : c.files) makeFile(f);
        setFolding(c.folds);
        SCOPED_TRACE(std::string(c.typed) + (c.folds ? " folding" : " telling case apart"));
        EXPECT_EQ(hostTarget(c.typed), (root / c.target).string());
        EXPECT_EQ(existingTarget(c.typed), c.existing);
    }
    EXPECT_EQ(hostTarget("T:\\"), root.string());
    // A file found under another spelling is named as it is stored.
    EXPECT_EQ(storedSpelling("T:\\DIR\\X"), "T:\\Dir\\x");
    EXPECT_EQ(storedSpelling("T:\\dir\\new"), "T:\\dir\\new");
}

TEST_F(TargetPath, CreatingAndReplacingNeverReachAnotherSpelling) {
    makeFile("README", "upper");
    const unsigned createOrReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;
    const unsigned mode = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
    FileHandle h = 0;
    ASSERT_EQ(openFile("T:\\readme", createOrReplace, mode, h), NO_ERROR);
    closeFile(h);
    EXPECT_EQ(readHost("README"), "upper");
    // Opening what is there still finds it without regard to case.
    ASSERT_EQ(openFile("T:\\Readme", OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, mode, h), NO_ERROR);
    closeFile(h);

    // A save: the new text replaces the file of the exact name only.
    ReplaceInfo how;
    ASSERT_EQ(replaceInfo("T:\\saved", how), NO_ERROR);
    EXPECT_FALSE(how.exists);
    makeFile("SAVED", "other file");
    ASSERT_EQ(replaceInfo("T:\\saved", how), NO_ERROR);
    EXPECT_FALSE(how.exists);
    makeFile(".new", "new text");
    ASSERT_EQ(replacePath("T:\\.new", "T:\\saved"), NO_ERROR);
    EXPECT_EQ(readHost("saved"), "new text");
    EXPECT_EQ(readHost("SAVED"), "other file");

    // A rename and a new directory beside a name of another case.
    makeFile("a1", "one");
    makeFile("notes", "notes");
    ASSERT_EQ(movePath("T:\\a1", "T:\\NOTES"), NO_ERROR);
    EXPECT_EQ(readHost("notes"), "notes");
    EXPECT_EQ(readHost("NOTES"), "one");
    std::filesystem::create_directory(root / "src");
    EXPECT_EQ(createDir("T:\\SRC"), NO_ERROR);
    EXPECT_TRUE(std::filesystem::is_directory(root / "SRC"));
}

TEST_F(TargetPath, OnAFoldingFileSystemTheEntryThereIsTheTarget) {
    setFolding(true);
    makeFile("a1", "one");
    makeFile("notes", "notes");
    EXPECT_EQ(movePath("T:\\a1", "T:\\NOTES"), ERROR_FILE_EXISTS);
    EXPECT_EQ(readHost("notes"), "notes");
    // A change of case only is a rename.
    ASSERT_EQ(movePath("T:\\notes", "T:\\Notes"), NO_ERROR);
    EXPECT_TRUE(std::filesystem::exists(root / "Notes"));
    EXPECT_FALSE(std::filesystem::exists(root / "notes"));
    std::filesystem::create_directory(root / "src");
    EXPECT_EQ(createDir("T:\\SRC"), ERROR_FILE_EXISTS);
    EXPECT_FALSE(std::filesystem::exists(root / "SRC"));

    // The child of a directory reference: the entry of any case, else as written.
    FileRef dir;
    ASSERT_EQ(resolveTargetRef("T:\\", dir), NO_ERROR);
    EXPECT_EQ(childTargetRef(dir, "NOTES", true).host, (root / "Notes").string());
    EXPECT_EQ(refName(childTargetRef(dir, "NOTES", true)), "Notes");
    EXPECT_EQ(childTargetRef(dir, "fresh", true).host, (root / "fresh").string());
    EXPECT_EQ(childTargetRef(dir, "NOTES", false).host, (root / "NOTES").string());
}

}  // namespace
