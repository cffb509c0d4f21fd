#pragma once
// Archive: the member list of a ZIP, RAR (1.5 to 4.x), LHA, ARJ or ACE archive
// (or of any other format libarchive reads, see libarchive_reader.h),
// read once from its headers and then handed to a panel one directory level at a
// time through findFirst/findNext, in the DirEntry records the directory reader
// gives. Nothing is decompressed; extracting, adding and deleting go through the
// external archivers, which also use the temporary-directory fields.
//
// The list is sorted by path with "\" ranking below every other character, so the
// members of one directory and of all its subdirectories follow each other; a
// directory is then found by binary search and listed by walking forward, and
// directories that exist only inside member paths show up as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/estring.h"
#include "foundation/ptr_list.h"
#include "panels/dir_entry.h"
#include "panels/listing_source.h"
#include "platform/private_dir.h"

class RandomFile;
class DirReadProgress;

enum ArchiveType : int8_t {
    ARCHIVE_NONE = -1,
    ARCHIVE_ZIP = 0,
    ARCHIVE_RAR = 1,
    ARCHIVE_LHA = 2,
    ARCHIVE_ARJ = 3,
    ARCHIVE_ACE = 4,
    ARCHIVE_LIBARCHIVE = 5,  // every other format libarchive reads (libarchive_reader.h)
};

// One member. Directory members of RAR, ARJ and ACE keep their whole name in
// `path`; ZIP and LHA directory members end the same way because their stored
// names end in "\".
struct ArchiveEntry {
    Estring path;       // directory part, "\" separated, empty at the top level
    Estring name;       // last component; empty for directory members
    uint64_t size = 0;  // uncompressed bytes (64-bit for ZIP64 and large RAR members)
    uint64_t packedSize = 0;
    uint16_t attributes = 0;  // only 0x10 (directory) is derived
    uint16_t date = 0;        // packed date and time, as the file system's
    uint16_t time = 0;
    bool dotPrefix = false;  // the stored name began with ".\", which was removed
    bool rooted = false;     // the stored name was absolute (never extracted)
    bool outside = false;    // absolute or with a ".." component: not listed, never extracted
    uint8_t link = 0;        // sys::LinkKind: a symbolic link member (libarchive formats)
    uint32_t ordinal = 0;    // ARJ: the member's number in the archive, from 1; 0 unknown
};

// The member list. Entries are placed in blocks of `chunkEntries` owned by the
// list, so a listing of 100,000 members costs a hundred allocations, not
// 100,000; releasing an item only runs its destructor.
class ArchiveEntryList : public PtrList {
public:
    static constexpr int32_t chunkEntries = 1024;

    ArchiveEntryList() = default;
    ~ArchiveEntryList() override;
    // Appends a copy made from `e` (moved) and returns it.
    ArchiveEntry* add(ArchiveEntry&& e);
    // Appends an empty entry, built in its place, and returns it.
    ArchiveEntry* addNew();
    // Makes room for n items at once, so a long listing is not copied as it grows.
    void reserve(int32_t n);
    ArchiveEntry* operator[](int32_t i) const { return static_cast<ArchiveEntry*>(items[i]); }

protected:
    void releaseItem(void* item) override;

private:
    struct Chunk;
    void* room();             // the place of the next entry
    Chunk* chunks = nullptr;  // owned, newest first
    int32_t usedInChunk = chunkEntries;
    int32_t built = 0;  // entries ever placed in the blocks
};

// How the common member handling treats a name.
enum MemberRules : unsigned {
    MEMBER_SPLIT_AT_LAST = 0,  // ZIP, LHA: a directory's name ends in "\" anyway
    MEMBER_DIR_WHOLE = 1,      // RAR, ARJ, ACE: a directory's whole name goes to path
    MEMBER_NO_DOT_PREFIX = 2,  // RAR: ".\" is removed without setting dotPrefix
    MEMBER_DROP_EA_FILES = 4,  // LHA: drop the "EAS" directory and "Apply-Ea.Cmd"
};

class Archive : public ListingSource {
public:
    static constexpr int headerBufferSize = 8192;

    // Reads the listing of the archive file; test `status` (0 read, -1 not an
    // archive or not readable) and destroy the object when it is not 0.
    Archive(const char* archiveFileName, Archive* parentArchive);
    // Tries only one reader (fuzzing and tests of a single format).
    Archive(const char* archiveFileName, Archive* parentArchive, ArchiveType onlyFormat);
    // Reads the listing from `size` bytes in memory (fuzzing and tests of the
    // readers); `displayName` stands for the file name. ARCHIVE_NONE tries every
    // reader.
    Archive(const void* bytes, size_t size, const char* displayName, ArchiveType onlyFormat);
    ~Archive() override;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Starts listing a directory inside the archive ("" for the top level); the
    // first record is "..". 0, or -1 when no member lies in that directory.
    // Members whose names lead outside the archive's directory are not listed.
    int findFirst(const char* dir, DirEntry** out);
    // The next file or subdirectory of that directory, or -1.
    int findNext(DirEntry** out);

    // The panel's view of the archive: findFirst and findNext, the file and
    // the archive it was taken out of.
    unsigned first(const char* dir, uint32_t attributes, DirEntry** out) override;
    unsigned next(DirEntry** out) override;
    const char* sourceFile() const override { return fileName.c_str(); }
    ListingSource* outerSource() const override { return parent; }

    void displayPath(Estring& out) const override;
    // Sums of sizes and packed sizes of the members without the directory attribute.
    void totals(uint64_t& size, uint64_t& packedSize) const override;
    void typeName(Estring& out) const override;
    static const char* typeNameOf(int type);
    // Stops the progress display, then shows the error prompt.
    void reportError(const char* message, const char* text, int flag);

    // The common handling of one member: name (stored bytes, NUL-terminated in
    // place, "/" already turned into "\" by normaliseName) and header fields.
    void addMember(const char* name, const ArchiveEntry& fields, unsigned rules);
    // The same with the name's length known (the reader has just measured it).
    void addMember(const char* name, size_t nameLength, const ArchiveEntry& fields, unsigned rules);
    // Turns every "/" into "\" in the first n bytes and returns the length up to
    // the first NUL (at most n); name[result] is set to NUL (room for n + 1 bytes).
    static uint32_t normaliseName(char* name, uint32_t n);
    // Members not listed because their names lead outside the archive's directory.
    int32_t outsideCount() const;

    bool dotPrefix = false;       // of the record last returned
    bool allocateEntries = true;  // records are allocated for the caller
    DirEntryBuffer record;        // the record reused when allocateEntries is off
    ArchiveEntryList entries;     // sorted after reading
    ArchiveType type = ARCHIVE_NONE;
    Estring fileName;           // full path of the archive file
    Estring formatName;         // libarchive's name of the format and filters
    Archive* parent = nullptr;  // not owned
    uint16_t fileDate = 0, fileTime = 0;
    Estring currentDir;
    Estring lastSubdir;
    Estring tempDir;  // extracted members (archive operations)
    Estring extractedMember;
    uint16_t extractedDate = 0, extractedTime = 0;
    sys::FileStamp extractedStamp;  // finer than the packed time: an edit within two seconds shows
    int32_t cursor = -1;
    int32_t status = 0;
    RandomFile* file = nullptr;                // open only while reading
    char headerBuffer[headerBufferSize + 64];  // headers and names; a margin for field reads
    DirReadProgress* progress = nullptr;
    int32_t readCount = 0;

    // Brings modified extracted members back and removes tempDir; set by the
    // archive operations. Called by the destructor when tempDir is not empty.
    static void (*releaseTempDir)(Archive& a);

    // A libarchive format: listed and extracted, never changed.
    bool readOnly() const override { return type == ARCHIVE_LIBARCHIVE; }

    // The Unix side of libarchive's members, by stored name. Our own five
    // formats keep none, so it lives here rather than in every entry.
    struct MemberUnix {
        uint16_t mode = 0;   // st_mode: type and permission bits
        uint16_t owner = 0;  // indexes into ownerNames
        uint16_t group = 0;
    };
    void setMemberUnix(const std::string& stored, uint32_t mode, const std::string& owner,
                       const std::string& group, const char* linkTarget);
    bool keepsMemberDetails() const override { return readOnly(); }
    bool memberDetails(const char* member, sys::UnixEntry& out) const override;

private:
    uint16_t ownerIndex(const std::string& name);
    std::unordered_map<std::string, MemberUnix> memberUnix;
    std::unordered_map<std::string, std::string> linkTargets;  // symbolic link members only
    std::vector<std::string> ownerNames;
    bool onDisk = false;  // read from fileName, not from bytes in memory
    void read(int onlyFormat);
    void readFrom(int onlyFormat);  // `file` is open; `progress` is optional
    DirEntry* produce(const char* name, uint16_t attributes, uint64_t size, uint16_t date, uint16_t time,
                      DirEntry** out, uint8_t link = 0);
    bool liesInside(const Estring& path, const Estring& dir) const;
};

// Ordering of the sorted list: path byte by byte with "\" ranking 1, then name
// with the national comparison.
int compareArchiveEntries(const ArchiveEntry& a, const ArchiveEntry& b);
