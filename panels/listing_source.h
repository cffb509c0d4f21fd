#pragma once
// Where a panel's entries come from. A disk directory is one source; an open
// archive is another (the archives layer implements it), and a listing that
// lies inside a source file chains to the source it was taken from.
#include <cstdint>

#include "foundation/estring.h"
#include "platform/unix_entry.h"

struct DirEntry;

class ListingSource {
public:
    // The result of first() when the source has already told the user why it
    // cannot list.
    static constexpr unsigned reported = 0xFFFFFFFFu;

    virtual ~ListingSource() = default;
    // Starts listing `dir` (for an archive the part of the panel path behind
    // displayPath, no leading backslash, empty for the top level). 0 with *out
    // set to a newly allocated entry owned by the caller; otherwise an error
    // code or `reported`.
    virtual unsigned first(const char* dir, uint32_t attributes, DirEntry** out) = 0;
    // The next entry (allocated, caller owns); non-zero at the end.
    virtual unsigned next(DirEntry** out) = 0;
    // The path shown for the source; a panel path inside it begins with it.
    virtual void displayPath(Estring& out) const = 0;
    // Full path of the file the entries are read from (empty for a directory).
    virtual const char* sourceFile() const = 0;
    // The source this one was taken out of, or none; not owned.
    virtual ListingSource* outerSource() const = 0;
    // Total unpacked and packed size of everything in the source.
    virtual void totals(uint64_t& size, uint64_t& packedSize) const = 0;
    // The kind of source as the info panel names it ("ZIP", ...).
    virtual void typeName(Estring& out) const = 0;
    // Its members can only be read: a change is refused before any question.
    virtual bool readOnly() const { return false; }
    // The mode, owner, group and link target a member was stored with
    // (`member` its path inside, no leading backslash); false when the
    // format keeps none.
    // The format stores them, so the info panel has a place for them.
    virtual bool keepsMemberDetails() const { return false; }
    virtual bool memberDetails(const char* member, sys::UnixEntry& out) const {
        (void)member;
        (void)out;
        return false;
    }
};

// Opens `file` as a listing source inside `outer` (none for a disk file); null
// when it is not one. Filled in by the program's wiring with the archive reader.
using ListingOpener = ListingSource* (*)(const char* file, ListingSource* outer);
void setListingOpener(ListingOpener opener);
ListingSource* openListingSource(const char* file, ListingSource* outer);

// Opens the member `member` of `outer` (its path inside, no leading backslash)
// as a nested listing source: the archive layer takes it out and reads it.
// The nested source's outerSource() is `outer` and its displayPath() the
// outer's followed by a backslash and `member`.
// Null when the member is no archive or cannot be taken out. Filled in by the
// program's wiring; without it a walk stops at members.
using MemberOpener = ListingSource* (*)(ListingSource& outer, const char* member);
void setMemberOpener(MemberOpener opener);
ListingSource* openMemberSource(ListingSource& outer, const char* member);
