// LHA: a chain of headers, each followed by its packed data. Three layouts are
// in use and all start with the method "-lh?-" at offset 2 and the level at 20:
// - level 0: one-byte header size H (bytes after the first two), DOS date and
//   time, the full name with "\" in the header;
// - level 1: as level 0, but the base header holds only the last name
//   component; the directory name (0xFF between components), a longer file
//   name and a Unix time follow in extended headers, which the "packed size"
//   field counts as well;
// - level 2: a 16-bit total header size, a Unix time, and every name in
//   extended headers.
// Directories are "-lhd-" members (level 1 and 2) or names ending in "\".
// Members in a top-level directory "EAS" and files "Apply-Ea.Cmd" carry OS/2
// extended attributes stored by the archiver and are not listed.
#include <cstring>
#include <ctime>
#include <string>

#include "archives/archive.h"
#include "archives/archive_readers.h"
#include "platform/clock.h"
#include "viewer/random_file.h"

namespace {

constexpr uint64_t sfxScanLimit = 65536;
constexpr uint32_t bufferSize = Archive::headerBufferSize;

size_t boundedLength(const char* p, size_t n) {
    const void* nul = std::memchr(p, 0, n);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : n;
}

struct Extended {
    std::string fileName;
    std::string dirName;
    bool haveFileName = false;
    bool haveUnixTime = false;
    uint32_t unixTime = 0;
    uint64_t total = 0;  // bytes of all extended headers
};

// Walks extended headers from `pos`; the first size was read from the base
// header. Stops at a size of 0, a malformed size, or beyond `limit` bytes.
void readExtended(RandomFile& f, char* hb, uint64_t pos, uint32_t size, uint64_t limit, Extended& x) {
    while (size != 0) {
        if (size < 3 || x.total + size > limit) return;
        const uint32_t take = size < bufferSize ? size : bufferSize;
        f.position = pos;
        if (!readHeader(f, hb, take)) return;
        const uint32_t dataLength = take >= size ? size - 3 : take - 1;
        const char* data = hb + 1;
        switch (static_cast<uint8_t>(hb[0])) {
            case 0x01:
                x.fileName.assign(data, boundedLength(data, dataLength));
                x.haveFileName = true;
                break;
            case 0x02:
                x.dirName.assign(data, boundedLength(data, dataLength));
                for (char& c : x.dirName)
                    if (static_cast<uint8_t>(c) == 0xFF) c = '\\';
                break;
            case 0x54:
                if (dataLength >= 4) {
                    x.unixTime = get32(data);
                    x.haveUnixTime = true;
                }
                break;
            default:
                break;
        }
        uint32_t next;
        if (take >= size) {
            next = get16(hb + size - 2);
        } else {
            f.position = pos + size - 2;
            if (!readHeader(f, hb, 2)) return;
            next = get16(hb);
        }
        pos += size;
        x.total += size;
        size = next;
    }
}

}  // namespace

bool readLhaArchive(Archive& a, RandomFile& f) {
    char* hb = a.headerBuffer;
    f.position = 0;
    if (!readHeader(f, hb, 7)) return false;
    uint64_t start = 0;
    if (!(std::memcmp(hb + 2, "-lh", 3) == 0 && hb[6] == '-')) {
        if (!isExecutable(hb)) return false;
        int64_t at = scanSignature(f, 7, sfxScanLimit, "-lh?-", 5, true);
        if (at < 2) return false;
        start = static_cast<uint64_t>(at) - 2;
    }

    for (;;) {
        f.position = start;
        if (!readHeader(f, hb, 22)) return true;
        const uint8_t level = static_cast<uint8_t>(hb[20]);
        const bool dirMethod = std::memcmp(hb + 2, "-lhd-", 5) == 0;
        ArchiveEntry m;
        m.size = get32(hb + 11);
        std::string name;
        Extended x;
        uint64_t next;
        if (level == 0 || level == 1) {
            const uint32_t h = static_cast<uint8_t>(hb[0]);
            if (h == 0) return true;
            f.position = start;
            if (!readHeader(f, hb, h + 2)) return true;
            uint32_t n = static_cast<uint8_t>(hb[21]);
            if (22 + n > h) n = h > 22 ? h - 22 : 0;
            name.assign(hb + 22, boundedLength(hb + 22, n));
            const uint64_t stored = get32(hb + 7);
            m.time = get16(hb + 15);
            m.date = get16(hb + 17);
            if (level == 0) {
                m.packedSize = stored;
            } else {
                if (h >= 25) readExtended(f, hb, start + h + 2, get16(hb + h), stored, x);
                m.packedSize = stored - x.total;
            }
            next = start + h + 2 + stored;
        } else if (level == 2) {
            const uint32_t total = get16(hb);
            if (total < 26) return true;
            m.packedSize = get32(hb + 7);
            x.unixTime = get32(hb + 15);
            x.haveUnixTime = true;
            f.position = start;
            if (!readHeader(f, hb, 26)) return true;
            next = start + total + m.packedSize;
            readExtended(f, hb, start + 26, get16(hb + 24), total - 26, x);
        } else {
            return true;
        }
        if (x.haveUnixTime) sys::toPacked(static_cast<time_t>(x.unixTime), m.date, m.time);
        if (level > 0) {
            std::string full = x.dirName;
            if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
            full += x.haveFileName ? x.fileName : name;
            name = full;
            if (dirMethod && !name.empty() && name.back() != '\\' && name.back() != '/') name += '\\';
        }
        if (name.size() >= bufferSize) name.resize(bufferSize - 1);
        std::memcpy(hb, name.data(), name.size());
        const uint32_t len = Archive::normaliseName(hb, static_cast<uint32_t>(name.size()));
        if (len > 0 && hb[len - 1] == '\\') m.attributes = 0x10;
        a.addMember(hb, m, MEMBER_SPLIT_AT_LAST | MEMBER_DROP_EA_FILES);
        start = next;
    }
}
