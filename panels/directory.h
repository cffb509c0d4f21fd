#pragma once
// Directory: the enumerator that lists one directory through the file system's
// find services and turns each found item into a DirEntry.
//
// The original asked the system for 100 records per call into a 30000-byte
// buffer and stepped through them; the platform layer already hands out one
// record at a time from its own batch, so the enumerator keeps only the state a
// caller can see (batch, handle, last error) and no raw buffer.
#include <cstdint>

#include "foundation/estring.h"
#include "panels/dir_entry.h"
#include "panels/listing_source.h"

class Directory {
public:
    static constexpr uint32_t allocateFlag = 0x10000;  // bit 16 of the attributes

    // fsName null: the name is asked of the file system of the path's drive.
    explicit Directory(const char* path, const char* fsName = nullptr);
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Starts a listing of path\pattern. Bits 0-15 of attributes are the find
    // attributes (0x37 admits hidden, system and directories; 0x31 leaves hidden
    // and system out), bit 16 asks for allocateEntries. On 0, *out (when given)
    // points at the first entry: a new block owned by the caller with
    // allocateEntries, else the inline entry.
    unsigned findFirst(const char* pattern, uint32_t attributes, DirEntry** out);
    // The next entry; 18 at the end, also without a call when the previous call
    // delivered nothing.
    unsigned findNext(DirEntry** out);
    // findFirst with a batch of one: tests for one name.
    unsigned findOne(const char* pattern, uint32_t attributes, DirEntry** out);
    void close();

    DirEntryBuffer entry{};     // receives each item when allocateEntries is off
    Estring path;
    Estring fsName;
    uint32_t attributes = 0;
    unsigned error = 0;         // result of the last find call
    bool useOldFind = false;    // NFS, SERVICE, NETWARE: listed by the 16-bit find originally
    uint32_t handle = 0;        // 0: none open
    uint32_t batch = 100;
    bool allocateEntries = false;

private:
    DirEntry* deliver(const void* record);
};

// A disk directory as a panel's listing source: first() opens the directory
// named by `dir` (a full path) with the find attributes given.
class DiskListing : public ListingSource {
public:
    explicit DiskListing(const char* fsName) : fsName_(fsName) {}
    ~DiskListing() override { close(); }
    unsigned first(const char* dir, uint32_t attributes, DirEntry** out) override;
    unsigned next(DirEntry** out) override;
    void displayPath(Estring& out) const override { out = path_; }
    const char* sourceFile() const override { return ""; }
    ListingSource* outerSource() const override { return nullptr; }
    void totals(uint64_t& size, uint64_t& packedSize) const override { size = packedSize = 0; }
    void typeName(Estring& out) const override { out = ""; }
    void close();

private:
    const char* fsName_;
    Estring path_;
    Directory* dir_ = nullptr;
};
