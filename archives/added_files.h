#pragma once
// The files an add to an archive takes from the entries of a directory
// panel, each by the member name the archiver stores it under, and the
// file members an archive's listing holds, in the same form. An add asks
// before it replaces a member, and a move deletes a source only once the
// archive's listing shows it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/estring.h"

class Archive;
struct DirEntry;

struct AddedFile {
    std::string member;  // host names below the source directory, "\" between them
    Estring shown;       // the system path below the source directory
    uint64_t size = 0;
    bool regular = false;  // a plain file, whose size the member must have
};

// The entry itself when it is no directory, else every file, link and
// special file below it (links are not followed). complete becomes false
// when the entry or a directory below it could not be read.
std::vector<AddedFile> addedFiles(const Estring& sourceDir, const DirEntry& entry, bool& complete);

// The file members of the listing: stored name (".\" removed) to size.
std::map<std::string, uint64_t> fileMembers(const Archive& a);

// True when the listing holds the file as a member (of its size, for a
// plain file).
bool memberHolds(const std::map<std::string, uint64_t>& members, const AddedFile& f);
