#pragma once
// Which members an extraction may write. A member whose stored name climbs
// out (a ".." component), is absolute ("\x", "C:x") or lies below a member
// that is a file (the shape of a link written first and then written
// through) is never named to an archiver; a directory holding such members
// is extracted by naming its other members one by one.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class Archive;
struct ArchiveEntry;

class MemberSafety {
public:
    explicit MemberSafety(const Archive& a);
    // The member's stored name ("\" separators, ".\" removed).
    static std::string storedName(const ArchiveEntry& e);
    // The stored name is absolute ("\x", "C:x") or has a ".." component.
    static bool leadsOutside(std::string_view stored);
    bool unsafe(const ArchiveEntry& e) const;
    bool unsafeName(const std::string& stored) const;
    // Members below directory `dir` (stored form, no trailing "\").
    std::vector<const ArchiveEntry*> membersUnder(const std::string& dir) const;
    // True when a member below dir is unsafe.
    bool unsafeUnder(const std::string& dir) const;
    // True when no member lies below directory `dir` (stored form): only
    // naming its own member brings it out.
    bool emptyDirectory(const std::string& dir) const { return !filled.count(dir); }

private:
    const Archive& archive;
    std::unordered_set<std::string> files;   // stored names of file members
    std::unordered_set<std::string> rooted;  // names of absolute members, as listed
    std::unordered_set<std::string> filled;  // directories some member lies below
};
