// ZIP: the member list is the central directory, found through the end record
// near the end of the file. Archives of more than 65,535 members or past 4 GiB
// keep the real count and offset in the ZIP64 end record (the ordinary record
// then holds 0xFFFF / 0xFFFFFFFF) and large sizes in the ZIP64 extra field.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "archives/archive.h"
#include "archives/archive_readers.h"
#include "viewer/random_file.h"

namespace {

constexpr uint32_t localSignature = 0x04034B50;
constexpr uint32_t centralSignature = 0x02014B50;
constexpr uint32_t endSignature = 0x06054B50;
constexpr uint32_t zip64EndSignature = 0x06064B50;
constexpr uint32_t zip64LocatorSignature = 0x07064B50;
constexpr uint64_t sfxScanLimit = 131072;
constexpr uint64_t endScanWindow = 65536;

// The central directory and everything after it, read a large window at a
// time, so that the member loop reads its headers from memory without a
// buffer the size of the whole directory. Reads before `start` go to the file.
// A read behaves as RandomFile::read: it fails only when not a byte is there,
// clears what lies past the end and moves `position` on by n.
struct Tail {
    static constexpr size_t windowSize = 1u << 18;  // far more than a header with its name
    std::unique_ptr<char[]> bytes;
    uint64_t start = 0, end = 0;  // the central directory's offset; the file's length
    uint64_t windowAt = 0;        // the file offset of bytes[0]
    size_t windowLength = 0;
    bool loaded = false;

    uint64_t size() const { return end - start; }

    void load(RandomFile& f, uint64_t from) {
        if (from >= f.length) return;
        start = from;
        end = f.length;
        bytes.reset(new char[static_cast<size_t>(std::min<uint64_t>(windowSize, end - start))]);
        loaded = fill(f, from);
    }

    // Left unfilled until read into: every byte of the window is read over.
    bool fill(RandomFile& f, uint64_t from) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(windowSize, end - from));
        uint32_t got = 0;
        if (f.scanRead(from, bytes.get(), static_cast<uint32_t>(n), got) != 0 || got != n) return false;
        windowAt = from;
        windowLength = n;
        return true;
    }

    bool read(RandomFile& f, char* dest, uint32_t n, uint32_t clear = 0) {
        if (!loaded || f.position < start) return readHeader(f, dest, n, clear);
        if (f.position >= end) {
            std::memset(dest, 0, n + clear);
            return false;
        }
        const uint64_t windowEnd = windowAt + windowLength;
        if ((f.position < windowAt || (f.position + n > windowEnd && windowEnd < end)) && !fill(f, f.position)) {
            loaded = false;
            return readHeader(f, dest, n, clear);
        }
        const uint64_t at = f.position - windowAt;
        size_t have = windowLength - at < n ? static_cast<size_t>(windowLength - at) : n;
        std::memcpy(dest, bytes.get() + at, have);
        std::memset(dest + have, 0, n - have + clear);
        f.position += n;
        return true;
    }
};

// Offset of the end record: the highest signature within the last 64 KiB.
int64_t findEndRecord(RandomFile& f) {
    if (f.length < 4) return -1;
    for (uint64_t e = f.length - 1; e > 2 && f.length - e < endScanWindow; --e) {
        if (f.byteAt(e) == 0x06 && f.byteAt(e - 1) == 0x05 && f.byteAt(e - 2) == 0x4B &&
            f.byteAt(e - 3) == 0x50)
            return static_cast<int64_t>(e - 3);
    }
    return -1;
}

// The ZIP64 end record named by the locator just before the end record; its
// offset counts from the embedded archive in a self-extractor that was not
// adjusted, like the central directory's.
bool readZip64End(RandomFile& f, char* hb, uint64_t endRecord, uint64_t sfxOffset, uint64_t& count,
                  uint64_t& cdOffset) {
    if (endRecord < 20) return false;
    f.position = endRecord - 20;
    if (!readHeader(f, hb, 20) || get32(hb) != zip64LocatorSignature) return false;
    uint64_t at = get64(hb + 8);
    for (uint64_t base : {uint64_t(0), sfxOffset}) {
        f.position = at + base;
        if (readHeader(f, hb, 56) && get32(hb) == zip64EndSignature) {
            count = get64(hb + 32);
            cdOffset = get64(hb + 48);
            return true;
        }
        if (sfxOffset == 0) break;
    }
    return false;
}

// Sizes that overflowed 32 bits come from the ZIP64 extra field (id 1), in
// the order uncompressed, compressed.
void readZip64Sizes(RandomFile& f, Tail& tail, char* scratch, uint32_t extraLength, ArchiveEntry& m) {
    const uint64_t end = f.position + extraLength;
    while (f.position + 4 <= end) {
        if (!tail.read(f, scratch, 4, 0)) return;
        uint16_t id = get16(scratch), size = get16(scratch + 2);
        if (id == 0x0001) {
            uint32_t take = size < 16 ? size : 16;
            if (f.position + take > end || !tail.read(f, scratch, take, 0)) return;
            const char* p = scratch;
            const char* stop = scratch + take;
            if (m.size == 0xFFFFFFFFu && p + 8 <= stop) {
                m.size = get64(p);
                p += 8;
            }
            if (m.packedSize == 0xFFFFFFFFu && p + 8 <= stop) m.packedSize = get64(p);
            return;
        }
        f.position += size;
    }
}

}  // namespace

bool readZipArchive(Archive& a, RandomFile& f) {
    char* hb = a.headerBuffer;
    f.position = 0;
    if (!readHeader(f, hb, 8)) return false;
    uint64_t sfxOffset = 0;
    bool haveSfx = false;
    if (get32(hb) != localSignature && get32(hb) != endSignature && get32(hb + 4) != localSignature) {
        if (!isExecutable(hb)) return false;
        int64_t at = scanSignature(f, 8, sfxScanLimit, "PK\x03\x04", 4);
        if (at < 0) return false;
        sfxOffset = static_cast<uint64_t>(at);
        haveSfx = true;
    }

    int64_t endRecord = findEndRecord(f);
    if (endRecord < 0) {
        a.reportError("Central directory not found in", a.fileName, 0);
        return false;
    }
    f.position = static_cast<uint64_t>(endRecord);
    if (!readHeader(f, hb, 22)) {
        a.reportError("ZIP corrupt, cannot read file list", a.fileName, 0);
        return false;
    }
    uint64_t count = get16(hb + 10);
    uint64_t cdOffset = get32(hb + 16);
    if (count == 0xFFFF || cdOffset == 0xFFFFFFFFu)
        readZip64End(f, hb, static_cast<uint64_t>(endRecord), sfxOffset, count, cdOffset);
    if (cdOffset >= f.length) {
        a.reportError("ZIP corrupt, nonsense header read", a.fileName, 0);
        return false;
    }

    Tail tail;
    tail.load(f, cdOffset);
    // The count is the archive's word; the room made for it is bounded by the
    // headers the file can hold.
    if (tail.loaded) a.entries.reserve(static_cast<int32_t>(std::min<uint64_t>(count, tail.size() / 46)));
    f.position = cdOffset;
    ArchiveEntry m;  // the fields of each member in turn; its names stay empty
    for (uint64_t i = 0; i < count; ++i) {
        if (!tail.read(f, hb, 46)) return true;
        if (get32(hb) != centralSignature) {
            if (a.entries.count == 0 && i == 0 && haveSfx) {
                f.position = sfxOffset + cdOffset;
                if (!tail.read(f, hb, 46) || get32(hb) != centralSignature) return false;
            } else {
                a.reportError("ZIP corrupt, bad central directory", a.fileName, 0);
                return false;
            }
        }
        m.attributes = 0;
        m.time = get16(hb + 12);
        m.date = get16(hb + 14);
        m.packedSize = get32(hb + 20);
        m.size = get32(hb + 24);
        uint32_t n = get16(hb + 28);
        uint32_t extra = get16(hb + 30);
        uint32_t comment = get16(hb + 32);
        if (n >= static_cast<uint32_t>(Archive::headerBufferSize) || (n > 0 && !tail.read(f, hb, n, 1))) {
            a.reportError("ZIP corrupt, cannot read file list", a.fileName, 0);
            return false;
        }
        hb[n] = 0;
        uint64_t next = f.position + extra + comment;
        if (m.size == 0xFFFFFFFFu || m.packedSize == 0xFFFFFFFFu)
            readZip64Sizes(f, tail, hb + n + 1, extra, m);
        n = Archive::normaliseName(hb, n);
        if (n > 0 && hb[n - 1] == '\\') m.attributes = 0x10;
        a.addMember(hb, n, m, MEMBER_SPLIT_AT_LAST);
        f.position = next;
    }
    return true;
}
