// ARJ: a main header, then one header per member, each the id 0x60 0xEA, a
// basic header of B bytes, its CRC, extended headers (16-bit size, data, CRC;
// a size of 0 ends them) and the packed data. A basic header of size 0 ends
// the archive. Archives made on Unix (host OS 2) keep a Unix time in the
// date-time field instead of the DOS date and time.
#include <cstring>
#include <ctime>

#include "archives/archive.h"
#include "archives/archive_readers.h"
#include "platform/clock.h"
#include "viewer/random_file.h"

namespace {

constexpr uint64_t sfxScanLimit = 65536;
constexpr uint8_t hostUnix = 2;
constexpr uint8_t typeMainHeader = 2;
constexpr uint8_t typeDirectory = 3;

bool isArjId(const char* p) {
    return static_cast<uint8_t>(p[0]) == 0x60 && static_cast<uint8_t>(p[1]) == 0xEA;
}

// A main header in a self-extractor: a plausible basic header size and first
// header size, and the main-header file type.
bool plausibleMainHeader(RandomFile& f, uint64_t id) {
    int lo = f.byteAt(id + 2), hi = f.byteAt(id + 3), first = f.byteAt(id + 4), type = f.byteAt(id + 10);
    if (lo < 0 || hi < 0 || first < 0 || type < 0 || f.byteAt(id + 2 + 33 - 1) < 0) return false;
    return (lo | (hi << 8)) <= 2600 && first <= 40 && type == typeMainHeader;
}

}  // namespace

bool readArjArchive(Archive& a, RandomFile& f) {
    char* hb = a.headerBuffer;
    f.position = 0;
    if (!readHeader(f, hb, 4)) return false;
    uint64_t id = 0;
    if (!isArjId(hb)) {
        if (!isExecutable(hb)) return false;
        for (uint64_t from = 4;; from = id + 2) {
            int64_t at = scanSignature(f, from, sfxScanLimit, "\x60\xEA", 2);
            if (at < 0) return false;
            id = static_cast<uint64_t>(at);
            if (plausibleMainHeader(f, id)) break;
        }
    }
    const int byteLo = f.byteAt(id + 2), byteHi = f.byteAt(id + 3);
    if (byteLo < 0 || byteHi < 0) return false;
    uint64_t pos = id + 10 + static_cast<uint32_t>(byteLo | (byteHi << 8));

    int32_t listed = 0;
    uint32_t ordinal = 0;  // arj numbers every member header, directories too
    for (;;) {
        f.position = pos;
        if (!readHeader(f, hb, 4)) break;
        const uint32_t b = get16(hb + 2);
        if (b == 0 || b >= 8188) break;
        if (!readHeader(f, hb + 4, b) || !isArjId(hb)) break;
        const uint32_t first = static_cast<uint8_t>(hb[4]);
        ArchiveEntry m;
        m.ordinal = ++ordinal;
        const uint32_t stamp = get32(hb + 12);
        if (static_cast<uint8_t>(hb[7]) == hostUnix) {
            sys::toPacked(static_cast<time_t>(stamp), m.date, m.time);
        } else {
            m.time = static_cast<uint16_t>(stamp);
            m.date = static_cast<uint16_t>(stamp >> 16);
        }
        m.packedSize = get32(hb + 16);
        m.size = get32(hb + 20);
        if (static_cast<uint8_t>(hb[10]) == typeDirectory) m.attributes = 0x10;
        const uint32_t nameAt = 4 + first, end = 4 + b;
        if (nameAt < end) {
            char* name = hb + nameAt;
            if (Archive::normaliseName(name, end - nameAt) > 0) {
                a.addMember(name, m, MEMBER_DIR_WHOLE);
                ++listed;
            }
        }
        // The basic header's CRC, then the extended headers.
        pos += 4 + b + 4;
        for (;;) {
            f.position = pos;
            if (!readHeader(f, hb, 2)) break;
            pos += 2;
            const uint32_t ext = get16(hb);
            if (ext == 0) break;
            pos += ext + 4;
        }
        pos += m.packedSize;
    }
    return listed > 0;
}
