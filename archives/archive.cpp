/*
 * Turns an archive file, or bytes in memory, into a sorted member list and serves it one directory
 * level at a time. The constructors lead to readFrom, which tries the format readers; these hand
 * their members to addMember, and sortMembers then orders the list once. findFirst finds a
 * directory in it by binary search and leaves its place in cursor, currentDir and lastSubdir, from
 * which findNext walks on. An Archive therefore carries one listing at a time, and findFirst must
 * come before findNext. compareArchiveEntries defines the order that both the sort and the search
 * depend on.
 */
#include "archives/archive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archives/archive_readers.h"
#include "archives/libarchive_reader.h"
#include "archives/member_safety.h"
#include "dialogs/message_box.h"
#include "panels/dir_read_progress.h"
#include "foundation/os_services.h"
#include "panels/filter.h"
#include "platform/break_state.h"
#include "platform/drives.h"
#include "viewer/random_file.h"

namespace {

// Byte order of paths: "\" ranks 1, below every other byte but the end.
inline unsigned pathRank(unsigned char c) { return c == '\\' ? 1u : c; }

// The low rank of "\" keeps a directory and its subdirectories together: "a\b" sorts before "a b",
// since 1 is less than 32, so "a b" cannot fall between "a" and "a\b".
int comparePaths(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned ca = pathRank(static_cast<unsigned char>(*a));
        unsigned cb = pathRank(static_cast<unsigned char>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

// The first sixteen bytes of a name as compareNational compares them, as two
// numbers (zeros past the end). ASCII bytes fold through upperCase in every
// code page; a name with any other byte goes through FoldedBytes.
void nameHead(const char* name, uint64_t& high, uint64_t& low) {
    unsigned char head[16] = {};
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    int i = 0;
    for (; i < 16 && p[i] != 0 && p[i] < 0x80; ++i) head[i] = upperCase[p[i]];
    // A byte from 0x80 up stops the ASCII loop, and the head is then folded again from the start
    // of the name through FoldedBytes.
    if (i < 16 && p[i] >= 0x80) {
        FoldedBytes f(name);
        i = 0;
        for (int c; i < 16 && (c = f.next()) != 0; ++i) head[i] = static_cast<unsigned char>(c);
    }
    high = low = 0;
    // The first byte lands in the highest bits, so comparing the numbers gives the same result as
    // comparing the bytes in turn. The folded bytes 41 42 alone give high = 0x4142000000000000 and
    // low = 0.
    for (int k = 0; k < 8; ++k) high = high << 8 | head[k];
    for (int k = 8; k < 16; ++k) low = low << 8 | head[k];
}

// Sorts the members once: a listing that is in order already is only checked.
// Otherwise the order is made in two steps, directory and then name. Each
// distinct path gets its rank among the few paths (a member mostly shares the
// path of the one before it, so the table is rarely asked), the members are
// placed directory by directory by that rank, and each directory's members are
// sorted by the first sixteen bytes of their names as two numbers, the whole
// names deciding only when those are equal. Equal members keep no particular
// order.
void sortMembers(ArchiveEntryList& entries) {
    auto at = [&](size_t i) { return static_cast<ArchiveEntry*>(entries.items[i]); };
    bool ordered = true;
    // Equal neighbours count as ordered, and the first pair out of order ends the check.
    for (int32_t i = 1; i < entries.count && ordered; ++i)
        ordered = compareArchiveEntries(*at(size_t(i) - 1), *at(size_t(i))) <= 0;
    if (ordered) return;
    const size_t count = static_cast<size_t>(entries.count);

    std::vector<uint32_t> pathOf(count);
    std::vector<const char*> paths;  // one member's path for each distinct path
    // The keys are views into the entries' own path text. They stay valid because the sort moves
    // pointers to entries, not the entries or their strings.
    std::unordered_map<std::string_view, uint32_t> known;
    const char* previous = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const char* path = at(i)->path.c_str();
        if (previous && std::strcmp(path, previous) == 0) {
            pathOf[i] = pathOf[i - 1];
            continue;
        }
        previous = path;
        // A new path gets the next free number, which is its index in paths; a known one yields
        // the number it got before.
        auto [where, added] = known.try_emplace(std::string_view(path), static_cast<uint32_t>(paths.size()));
        if (added) paths.push_back(path);
        pathOf[i] = where->second;
    }
    std::vector<uint32_t> byRank(paths.size());
    for (uint32_t k = 0; k < byRank.size(); ++k) byRank[k] = k;
    std::sort(byRank.begin(), byRank.end(),
              [&](uint32_t x, uint32_t y) { return comparePaths(paths[x], paths[y]) < 0; });
    // rankStart[k]: where the members of the path ranked k begin.
    std::vector<uint32_t> rankOf(paths.size()), rankStart(paths.size() + 1, 0);
    // byRank lists path numbers in sorted order; rankOf is its inverse, from path number to rank.
    for (uint32_t r = 0; r < byRank.size(); ++r) rankOf[byRank[r]] = r;
    // Each count goes one slot above its rank, so the running sum turns counts into starts. Two
    // paths with 3 and 2 members give 0, 3, 2 and then 0, 3, 5: rank 0 fills places 0 to 2, rank 1
    // places 3 and 4, and the last value is the total.
    for (size_t i = 0; i < count; ++i) ++rankStart[rankOf[pathOf[i]] + 1];
    for (size_t r = 1; r < rankStart.size(); ++r) rankStart[r] += rankStart[r - 1];

    struct Keyed {
        uint64_t high, low;  // the name's first sixteen bytes
        ArchiveEntry* member;
    };
    std::unique_ptr<Keyed[]> keyed(new Keyed[count]);  // every record is filled below
    // A working copy of the starts, advanced as members are placed; rankStart itself must stay
    // intact because it bounds the sorts below.
    std::vector<uint32_t> next(rankStart.begin(), rankStart.end() - 1);
    for (size_t i = 0; i < count; ++i) {
        Keyed& k = keyed[next[rankOf[pathOf[i]]]++];
        k.member = at(i);
        nameHead(k.member->name.c_str(), k.high, k.low);
    }
    auto before = [](const Keyed& x, const Keyed& y) {
        if (x.high != y.high) return x.high < y.high;
        if (x.low != y.low) return x.low < y.low;
        return compareNational(x.member->name.c_str(), y.member->name.c_str()) < 0;
    };
    // The ranges are already in path order, so sorting within them by name completes the order of
    // compareArchiveEntries.
    for (size_t r = 0; r + 1 < rankStart.size(); ++r)
        std::sort(keyed.get() + rankStart[r], keyed.get() + rankStart[r + 1], before);
    for (size_t i = 0; i < count; ++i) entries.items[i] = keyed[i].member;
}

// Folds ASCII letters and compares other bytes as they are. It does not stop at a NUL, so callers
// check the lengths first.
bool equalNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
        if (ca != cb) return false;
    }
    return true;
}

}  // namespace

// Stays null until the archive operations set it, which is why the destructor tests it before the
// call.
void (*Archive::releaseTempDir)(Archive&) = nullptr;

// The room is raw aligned bytes: creating a Chunk builds no entries and deleting one destroys
// none, so entries must be destroyed before their chunk goes.
struct ArchiveEntryList::Chunk {
    Chunk* next;
    alignas(ArchiveEntry) unsigned char room[chunkEntries * sizeof(ArchiveEntry)];
};

ArchiveEntryList::~ArchiveEntryList() {
    if (count == built) {
        // Every entry ever placed is still listed: they are released block by
        // block, in the order they lie in memory, not in the sorted order.
        int32_t used = usedInChunk;
        // The newest chunk, first in the chain, may be partly filled; the older ones are full.
        // With 2500 entries the loop destroys 452, then 1024 and 1024.
        for (Chunk* c = chunks; c; c = c->next, used = chunkEntries)
            for (int32_t i = 0; i < used; ++i)
                reinterpret_cast<ArchiveEntry*>(c->room + sizeof(ArchiveEntry) * static_cast<size_t>(i))
                    ->~ArchiveEntry();
        // The entries are destroyed by now, so the list must look empty to clear() or they would
        // be destroyed a second time.
        count = 0;
    }
    clear();
    while (chunks) {
        Chunk* c = chunks;
        chunks = c->next;
        delete c;
    }
}

// Hands out raw memory and counts it as built at once, so the caller must construct an entry
// there. usedInChunk starts at chunkEntries, which makes the first call allocate a chunk.
void* ArchiveEntryList::room() {
    if (usedInChunk == chunkEntries) {
        // The room is left uninitialised: entries are built into it one by one.
        Chunk* c = new Chunk;
        c->next = chunks;
        chunks = c;
        usedInChunk = 0;
    }
    ++built;
    return chunks->room + sizeof(ArchiveEntry) * static_cast<size_t>(usedInChunk++);
}

ArchiveEntry* ArchiveEntryList::add(ArchiveEntry&& e) {
    auto* placed = new (room()) ArchiveEntry(std::move(e));
    PtrList::add(placed);
    return placed;
}

// Replaces the pointer array alone; the entries stay where they are, so pointers to them remain
// valid. A request not above the present slots does nothing.
void ArchiveEntryList::reserve(int32_t n) {
    if (n <= slots) return;
    void** bigger = new void*[static_cast<size_t>(n)];
    std::memcpy(bigger, items, sizeof(void*) * static_cast<size_t>(count));
    delete[] items;
    items = bigger;
    slots = n;
}

ArchiveEntry* ArchiveEntryList::addNew() {
    auto* placed = new (room()) ArchiveEntry;
    PtrList::add(placed);
    return placed;
}

// The memory belongs to a Chunk, so deleting the item here would free an address inside a larger
// block.
void ArchiveEntryList::releaseItem(void* item) { static_cast<ArchiveEntry*>(item)->~ArchiveEntry(); }

// A directory member has an empty name and so comes before the named members of the same path. The
// probe in findFirst uses this to land at the start of a directory.
int compareArchiveEntries(const ArchiveEntry& a, const ArchiveEntry& b) {
    int c = comparePaths(a.path.c_str(), b.path.c_str());
    if (c != 0) return c;
    return compareNational(a.name.c_str(), b.name.c_str());
}

Archive::Archive(const char* archiveFileName, Archive* parentArchive) : parent(parentArchive) {
    std::memset(&record, 0, sizeof record);
    fileName = archiveFileName;
    read(-1);
}

Archive::Archive(const char* archiveFileName, Archive* parentArchive, ArchiveType onlyFormat)
    : parent(parentArchive) {
    std::memset(&record, 0, sizeof record);
    fileName = archiveFileName;
    read(onlyFormat);
}

// onDisk stays false here, so readFrom leaves libarchive out, which would need the file itself.
Archive::Archive(const void* bytes, size_t size, const char* displayName, ArchiveType onlyFormat) {
    std::memset(&record, 0, sizeof record);
    fileName = displayName;
    file = new RandomFile(RandomFile::Bytes{bytes, size});
    readFrom(onlyFormat);
}

Archive::~Archive() {
    // Must come first: the hook receives this object and needs its fields still intact.
    if (!tempDir.empty() && releaseTempDir) releaseTempDir(*this);
    delete progress;
    delete file;
}

void Archive::read(int onlyFormat) {
    std::string full;
    // If the full path cannot be found, the name is used as given.
    if (sys::fullPath(fileName.c_str(), full) == 0) fileName = full.c_str();
    file = new RandomFile(fileName.c_str(), 2);
    if (file->openError != 0) {
        status = -1;
        delete file;
        file = nullptr;
        return;
    }
    // The display watches readCount, which addMember updates after each member it places.
    progress = new DirReadProgress(&readCount);
    onDisk = true;
    readFrom(onlyFormat);
}

// Bytes in memory are read at once: they get no progress display.
void Archive::readFrom(int onlyFormat) {
    sys::busyState.store(1);

    // The position in this table is the ArchiveType value, so the order must match the enum from
    // ARCHIVE_ZIP to ARCHIVE_ACE.
    static bool (*const readers[])(Archive&, RandomFile&) = {readZipArchive, readRarArchive, readLhaArchive,
                                                             readArjArchive, readAceArchive};
    status = -1;
    for (int t = ARCHIVE_ZIP; t <= ARCHIVE_ACE; ++t) {
        // A negative onlyFormat lets the loop try the readers in turn until one accepts the file.
        if (onlyFormat >= 0 && t != onlyFormat) continue;
        if (readers[t](*this, *file)) {
            type = static_cast<ArchiveType>(t);
            status = 0;
            break;
        }
    }
    // libarchive last: our readers know the five formats better and faster.
    if (status != 0 && onDisk && (onlyFormat < 0 || onlyFormat == ARCHIVE_LIBARCHIVE)) {
        // Our handle is closed before libarchive reads the archive, and the file is opened again
        // afterwards just for its date and time.
        delete file;
        file = nullptr;
        if (readLibarchiveArchive(*this)) {
            type = ARCHIVE_LIBARCHIVE;
            status = 0;
            file = new RandomFile(fileName.c_str(), 2);
        }
    }
    if (status == 0) {
        sortMembers(entries);
        // findFirst gives this date and time to the ".." record.
        if (file) file->lastWriteDateTime(fileDate, fileTime);
    }
    // Setting the pointer to null matters beyond the delete: reportError tests it, and the
    // destructor deletes it again.
    delete progress;
    progress = nullptr;
    sys::busyState.store(0);
    delete file;
    file = nullptr;
}

void Archive::reportError(const char* message, const char* text, int flag) {
    if (progress) progress->stop();
    messageBox(message, text, flag);
}

// The terminator may land at name[n]. "a/b", a NUL and "c" with n = 5 become "a\b" with the result
// 3.
uint32_t Archive::normaliseName(char* name, uint32_t n) {
    uint32_t len = 0;
    while (len < n && name[len] != 0) {
        if (name[len] == '/') name[len] = '\\';
        ++len;
    }
    name[len] = 0;
    return len;
}

void Archive::addMember(const char* name, const ArchiveEntry& fields, unsigned rules) {
    addMember(name, std::strlen(name), fields, rules);
}

// name must be NUL-terminated at nameLength, because the leaf is copied together with its
// terminator.
void Archive::addMember(const char* name, size_t nameLength, const ArchiveEntry& fields, unsigned rules) {
    if (name[0] == 0) return;  // nothing a panel could show or an archiver could name
    // The split is found on the stored name first and the entry is then built
    // where it stays, so a member costs no string copies on the way.
    const bool directory = (fields.attributes & 0x10) != 0;
    const char* path = name;
    size_t pathLength = 0;
    const char* leaf = name;
    if ((rules & MEMBER_DIR_WHOLE) && directory) {
        pathLength = nameLength;
        leaf = "";
    } else {
        // Scans back to behind the last "\". "dir\sub\f.txt" has length 13 and stops at sep = 8,
        // giving the path "dir\sub" of 7 bytes and the leaf "f.txt" of 5. "dir\" gives the path
        // "dir" and an empty leaf, the form of a directory member.
        size_t sep = nameLength;
        while (sep > 0 && name[sep - 1] != '\\') --sep;
        if (sep > 0) {
            pathLength = sep - 1;
            leaf = name + sep;
        }
    }
    // An empty leaf may point to a separate literal instead of into name, so the pointers are
    // subtracted only when it has text.
    const size_t leafLength = leaf[0] ? nameLength - static_cast<size_t>(leaf - name) : 0;
    // A stored ".\" goes; a top-level "./name" leaves "." alone in path, which
    // must go the same way.
    bool dotted = false;
    // ".\a\f" arrives here with the path ".\a" and leaves with "a", skipping 2 bytes; for a path
    // of "." alone 1 byte is skipped and nothing remains.
    if (pathLength > 0 && path[0] == '.' && (pathLength == 1 || path[1] == '\\')) {
        const size_t skip = pathLength == 1 ? 1 : 2;
        path += skip;
        pathLength -= skip;
        dotted = !(rules & MEMBER_NO_DOT_PREFIX);
    }
    // This test precedes addNew, so a dropped member takes no place in the list. The length checks
    // also keep equalNoCase within the text.
    if ((rules & MEMBER_DROP_EA_FILES) &&
        ((pathLength == 3 && equalNoCase(path, "EAS", 3)) ||
         (leafLength == 12 && equalNoCase(leaf, "Apply-Ea.Cmd", 12))))
        return;
    ArchiveEntry& e = *entries.addNew();
    // A shorter path fits the fresh entry's inline buffer with its NUL; a longer one first needs
    // an Estring of its own size.
    if (pathLength >= Estring::inlineSize)
        e.path = Estring(static_cast<unsigned>(pathLength));
    if (pathLength > 0) {
        std::memcpy(e.path.text, path, pathLength);
        e.path.text[pathLength] = 0;
    }
    if (leafLength >= Estring::inlineSize) {
        e.name = leaf;
    } else if (leafLength > 0) {
        std::memcpy(e.name.text, leaf, leafLength + 1);  // a fresh entry's inline buffer
    }
    e.size = fields.size;
    e.packedSize = fields.packedSize;
    e.attributes = fields.attributes;
    e.date = fields.date;
    e.time = fields.time;
    e.dotPrefix = dotted;
    e.ordinal = fields.ordinal;
    e.link = fields.link;
    // An absolute name ("\x", "C:x") loses its root in the split above; the
    // archive operations must still know it.
    e.rooted = name[0] == '\\' || (name[0] && name[1] == ':');
    // Judged on the full stored name, since path has already lost a leading ".\" and possibly the
    // root.
    e.outside = MemberSafety::leadsOutside(std::string_view(name, nameLength));
    storeReadCount(&readCount, entries.count);
}

int32_t Archive::outsideCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < entries.count; ++i) n += entries[i]->outside ? 1 : 0;
    return n;
}

// The byte behind the prefix decides: for dir "ab", the paths "ab" and "ab\c" lie inside, while
// "abc" does not. An empty dir contains everything.
bool Archive::liesInside(const Estring& path, const Estring& dir) const {
    size_t n = static_cast<size_t>(dir.length());
    if (n == 0) return true;
    if (static_cast<size_t>(path.length()) < n) return false;
    if (!equalNoCase(path.c_str(), dir.c_str(), n)) return false;
    return path[static_cast<unsigned>(n)] == '\\' || path[static_cast<unsigned>(n)] == 0;
}

// Fills either a newly allocated record that the caller receives through out, or the shared
// record, which the next call overwrites. In the shared record a name longer than its room is cut.
DirEntry* Archive::produce(const char* name, uint16_t attributes, uint64_t size, uint16_t date, uint16_t time,
                           DirEntry** out, uint8_t link) {
    DirEntry* e;
    if (allocateEntries && out) {  // a record nobody receives would leak
        e = allocateDirEntry(name);
    } else {
        std::memset(&record, 0, sizeof record);
        e = &record.entry;
        size_t room = sizeof record.room;
        size_t n = std::min(std::strlen(name), room);
        std::memcpy(e->name, name, n);
        e->name[n] = 0;
    }
    e->size = size;
    e->attributes = attributes;
    e->date = date;
    e->time = time;
    e->link = link;
    if (out) *out = e;
    return e;
}

int Archive::findFirst(const char* dir, DirEntry** out) {
    currentDir = dir ? dir : "";
    // Stored paths carry no trailing "\", so one in the request would prevent a match.
    while (!currentDir.empty() && currentDir[currentDir.length() - 1] == '\\')
        currentDir = currentDir.dropRight(1);
    ArchiveEntry probe;
    probe.path = currentDir;
    int32_t count = entries.count;
    int32_t low = 0, high = count, position = -1;
    // high may start at count because low < count keeps mid below it. With paths "", "a", "a\b",
    // "c" and one file in each, a search for "a" tries 2, 0 and 1, finds no equal entry and ends
    // with low = 1, the first member of "a".
    while (low <= high && low < count) {
        int32_t mid = (low + high) / 2;
        int c = compareArchiveEntries(probe, *entries[mid]);
        if (c == 0) {
            position = mid;
            break;
        }
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    if (position < 0) position = low;
    // One before the start, because findNext advances before it reads.
    cursor = position - 1;
    // The directory exists when a listed member lies in it.
    while (position < count && entries[position]->outside && liesInside(entries[position]->path, currentDir))
        ++position;
    const ArchiveEntry* at = position < count ? entries[position] : nullptr;
    dotPrefix = at ? at->dotPrefix : false;
    lastSubdir = "";
    // The top level exists even in an empty archive; another directory needs a listable member in
    // or below it.
    bool exists = status == 0 && (currentDir.empty() || (at && liesInside(at->path, currentDir)));
    if (!exists) return -1;
    produce("..", 0x10, 0, fileDate, fileTime, out);
    return 0;
}

int Archive::findNext(DirEntry** out) {
    const unsigned dirLength = static_cast<unsigned>(currentDir.length());
    for (;;) {
        ++cursor;
        if (status != 0 || cursor >= entries.count) {
            // Parking the cursor at the end keeps repeated calls from moving it further.
            cursor = entries.count;
            return -1;
        }
        const ArchiveEntry& e = *entries[cursor];
        if (e.outside) continue;
        if (!e.name.empty() && std::strcmp(e.path.c_str(), currentDir.c_str()) == 0) {
            produce(e.name.c_str(), 0, e.size, e.date, e.time, out, e.link);
            dotPrefix = e.dotPrefix;
            return 0;
        }
        // The sorted list keeps a directory's members together, so the first one beyond it ends
        // the listing.
        if (!liesInside(e.path, currentDir)) return -1;
        // Cuts out the next component: for the directory "a" and the path "a\b\c", below becomes
        // "b\c" and n = 1, which gives "b".
        const char* below = e.path.c_str() + dirLength;
        if (dirLength > 0 && *below == '\\') ++below;
        const char* end = std::strchr(below, '\\');
        size_t n = end ? static_cast<size_t>(end - below) : std::strlen(below);
        // Nothing is left below when the entry is the directory member of the listed directory
        // itself.
        if (n == 0) continue;
        // Members of one subdirectory follow each other, so remembering the last name is enough to
        // report it once.
        if (std::strlen(lastSubdir.c_str()) == n && std::memcmp(lastSubdir.c_str(), below, n) == 0) continue;
        lastSubdir = Estring(static_cast<unsigned>(n));
        std::memcpy(lastSubdir.text, below, n);
        lastSubdir.text[n] = 0;
        // The date comes from the first entry met for this subdirectory. That is its own directory
        // member if the archive has a listable one, as its empty name sorts first.
        produce(lastSubdir.c_str(), 0x10, 0, e.date, e.time, out);
        dotPrefix = e.dotPrefix;
        return 0;
    }
}

void Archive::displayPath(Estring& out) const {
    if (!parent) {
        out = fileName;
        return;
    }
    // Recursion builds the path from the outermost archive inwards. An outer "C:\x.zip" listing
    // "sub" and an inner file "y.rar" give "C:\x.zip\sub\y.rar"; this archive's own currentDir is
    // not added.
    parent->displayPath(out);
    if (out.empty() || out[out.length() - 1] != '\\') out += '\\';
    if (!parent->currentDir.empty()) {
        out += parent->currentDir;
        if (out[out.length() - 1] != '\\') out += '\\';
    }
    int sep = fileName.findLast('\\');
    out += fileName.c_str() + (sep >= 0 ? sep + 1 : 0);
}

void Archive::totals(uint64_t& size, uint64_t& packedSize) const {
    size = packedSize = 0;
    for (int32_t i = 0; i < entries.count; ++i) {
        const ArchiveEntry& e = *entries[i];
        if (e.attributes & 0x10) continue;
        size += e.size;
        packedSize += e.packedSize;
    }
}

const char* Archive::typeNameOf(int t) {
    // Indexed by ArchiveType, so the order must follow the enum; ARCHIVE_NONE and other values out
    // of range give an empty string.
    static const char* const names[] = {"ZIP", "RAR", "LHARC", "ARJ", "ACE", "libarchive"};
    return t >= 0 && t <= ARCHIVE_LIBARCHIVE ? names[t] : "";
}

void Archive::typeName(Estring& out) const {
    out = type == ARCHIVE_LIBARCHIVE && !formatName.empty() ? formatName : Estring(typeNameOf(type));
}

unsigned Archive::first(const char* dir, uint32_t, DirEntry** out) {
    return findFirst(dir, out) == 0 ? 0u : ListingSource::reported;
}

unsigned Archive::next(DirEntry** out) { return findNext(out) == 0 ? 0u : 18u; }

// Owners and groups share one table, so a name used for both is stored once. The largest index
// given out is 0xFFFE, which leaves 0xFFFF free to mean no name; memberDetails turns it into an
// empty string.
uint16_t Archive::ownerIndex(const std::string& name) {
    for (size_t i = 0; i < ownerNames.size(); ++i)
        if (ownerNames[i] == name) return static_cast<uint16_t>(i);
    if (ownerNames.size() >= 0xFFFF) return 0xFFFF;  // more names than any archive holds: none shown
    ownerNames.push_back(name);
    return static_cast<uint16_t>(ownerNames.size() - 1);
}

void Archive::setMemberUnix(const std::string& stored, uint32_t mode, const std::string& owner,
                            const std::string& group, const char* linkTarget) {
    MemberUnix& m = memberUnix[stored];
    m.mode = static_cast<uint16_t>(mode);
    m.owner = ownerIndex(owner);
    m.group = ownerIndex(group);
    // Without a target nothing is entered, and memberDetails reads a missing entry as LINK_NONE.
    if (linkTarget) linkTargets[stored] = linkTarget;
}

bool Archive::memberDetails(const char* member, sys::UnixEntry& out) const {
    const auto m = memberUnix.find(member);
    // For an unknown member, out is left untouched.
    if (m == memberUnix.end()) return false;
    out.mode = m->second.mode;
    out.owner = m->second.owner < ownerNames.size() ? ownerNames[m->second.owner] : std::string();
    out.group = m->second.group < ownerNames.size() ? ownerNames[m->second.group] : std::string();
    const auto t = linkTargets.find(member);
    out.link = t == linkTargets.end() ? sys::LINK_NONE : sys::LINK_SYMBOLIC;
    out.target = t == linkTargets.end() ? std::string() : t->second;
    return true;
}
