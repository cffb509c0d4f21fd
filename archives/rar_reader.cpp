// RAR 1.5 to 4.x: a chain of blocks, each a 7-byte header (CRC, type, flags,
// size) followed by the rest of the header and, with flag 0x8000, ADD_SIZE bytes
// of data. File headers (type 0x74) carry the members.
//
// Directories: the directory flag (dictionary bits 0xE0 all set) marks them in
// every archive. Beyond that, archives made on Unix keep a Unix mode in ATTR,
// whose bit 0x10 is group write, so there the mode's file type decides; DOS,
// OS/2 and Windows archives keep the attribute bit 0x10.
#include <cstring>

#include "archives/archive.h"
#include "archives/archive_readers.h"
#include "viewer/random_file.h"

namespace {

const char marker[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint64_t sfxScanLimit = 131072;
constexpr uint8_t fileHeader = 0x74;
constexpr uint8_t archiveHeader = 0x73;
constexpr uint16_t hasAddSize = 0x8000;
constexpr uint16_t largeSizes = 0x100;
constexpr uint8_t hostUnix = 3;

struct Block {
    uint64_t start = 0;  // file offset of the block
    uint32_t have = 0;   // header bytes of it in the buffer
};

// Moves to the block after the one in the buffer and reads its 7-byte header.
bool step(RandomFile& f, char* hb, Block& b) {
    const uint16_t flags = get16(hb + 3);
    uint64_t size = get16(hb + 5);
    if (flags & hasAddSize) {
        if (b.have < 11) {
            if (b.start + 11 > f.length) return false;
            f.position = b.start + b.have;
            if (!readHeader(f, hb + b.have, 11 - b.have)) return false;
            b.have = 11;
        }
        size += get32(hb + 7);
        if (static_cast<uint8_t>(hb[2]) == fileHeader && (flags & largeSizes) && b.have >= 40)
            size += uint64_t(get32(hb + 32)) << 32;
    }
    b.start += size;
    f.position = b.start;
    if (!readHeader(f, hb, 7)) return false;
    b.have = 7;
    return true;
}

bool isDirectory(const char* hb) {
    const uint16_t flags = get16(hb + 3);
    if ((flags & 0xE0) == 0xE0) return true;
    const uint32_t attr = get32(hb + 28);
    if (static_cast<uint8_t>(hb[15]) == hostUnix) return (attr & 0xF000) == 0x4000;
    return (attr & 0x10) != 0;
}

}  // namespace

bool readRarArchive(Archive& a, RandomFile& f) {
    char* hb = a.headerBuffer;
    f.position = 0;
    if (!readHeader(f, hb, 7)) return false;
    Block b;
    if (std::memcmp(hb, marker, 7) != 0) {
        if (!isExecutable(hb)) return false;
        int64_t at = scanSignature(f, 7, sfxScanLimit, marker, 7);
        if (at < 0) return false;
        b.start = static_cast<uint64_t>(at);
        f.position = b.start;
        if (!readHeader(f, hb, 7)) return false;
    }
    b.have = 7;
    if (!step(f, hb, b) || static_cast<uint8_t>(hb[2]) != archiveHeader) return false;

    for (;;) {
        if (!step(f, hb, b)) return true;
        const uint16_t headSize = get16(hb + 5);
        if (headSize < 7) {
            a.reportError("Error in RAR header", a.fileName, 0);
            return false;
        }
        if (static_cast<uint8_t>(hb[2]) != fileHeader) continue;
        const uint16_t flags = get16(hb + 3);
        const uint32_t nameAt = (flags & largeSizes) ? 40 : 32;
        f.position = b.start + b.have;
        if (!readHeader(f, hb + b.have, nameAt - b.have)) continue;
        b.have = nameAt;
        const uint32_t n = get16(hb + 26);
        if (nameAt + n > static_cast<uint32_t>(Archive::headerBufferSize)) {
            a.reportError("Error in RAR header", a.fileName, 0);
            return false;
        }
        if (n > 0 && !readHeader(f, hb + nameAt, n, 1)) return false;
        b.have = nameAt + n;

        ArchiveEntry m;
        m.packedSize = get32(hb + 7);
        m.size = get32(hb + 11);
        if (flags & largeSizes) {
            m.packedSize |= uint64_t(get32(hb + 32)) << 32;
            m.size |= uint64_t(get32(hb + 36)) << 32;
        }
        m.time = get16(hb + 20);
        m.date = get16(hb + 22);
        const bool directory = isDirectory(hb);
        m.attributes = static_cast<uint8_t>(hb[15]) == hostUnix ? 0 : get16(hb + 28);
        m.attributes = static_cast<uint16_t>(directory ? (m.attributes | 0x10) : (m.attributes & ~0x10));
        char* name = hb + nameAt;
        Archive::normaliseName(name, n);
        a.addMember(name, m, MEMBER_DIR_WHOLE | MEMBER_NO_DOT_PREFIX);
    }
}
