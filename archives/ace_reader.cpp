// ACE: a chain of blocks, each a 16-bit CRC, a 16-bit header size, and that many
// header bytes beginning with the type (0 archive header, 1 file). A file
// block's packed data follows its header.
#include <cstring>

#include "archives/archive.h"
#include "archives/archive_readers.h"
#include "viewer/random_file.h"

namespace {

constexpr uint64_t sfxScanLimit = 65536;
constexpr uint32_t maxHeadSize = 8188;
constexpr uint8_t typeArchive = 0;
constexpr uint8_t typeFile = 1;

// Reads the block at the file's position into the buffer; the position then
// stands behind its header, or behind the packed data of a file block.
bool readBlock(RandomFile& f, char* hb, uint32_t& headSize) {
    if (!readHeader(f, hb, 4)) return false;
    headSize = get16(hb + 2);
    if (headSize > maxHeadSize) return false;
    if (headSize > 0 && !readHeader(f, hb + 4, headSize)) return false;
    if (headSize > 0 && static_cast<uint8_t>(hb[4]) == typeFile) f.position += get32(hb + 7);
    return true;
}

}  // namespace

bool readAceArchive(Archive& a, RandomFile& f) {
    char* hb = a.headerBuffer;
    uint32_t headSize = 0;
    f.position = 0;
    if (!readBlock(f, hb, headSize)) return false;
    if (std::memcmp(hb + 7, "**ACE**", 7) != 0) {
        if (!isExecutable(hb)) return false;
        int64_t at = scanSignature(f, 4 + headSize, sfxScanLimit, "**ACE**", 7);
        if (at < 7) return false;
        f.position = static_cast<uint64_t>(at) - 7;
        if (!readBlock(f, hb, headSize)) return false;
    }
    if (headSize == 0 || static_cast<uint8_t>(hb[4]) != typeArchive) return false;

    for (;;) {
        if (!readBlock(f, hb, headSize)) return true;
        if (headSize == 0 || static_cast<uint8_t>(hb[4]) != typeFile) continue;
        ArchiveEntry m;
        m.packedSize = get32(hb + 7);
        m.size = get32(hb + 11);
        m.time = get16(hb + 15);
        m.date = get16(hb + 17);
        m.attributes = get16(hb + 19);
        // The name must lie inside the block that was read.
        const uint32_t end = 4 + headSize;
        uint32_t n = get16(hb + 33);
        if (35 + n > end) n = end > 35 ? end - 35 : 0;
        char* name = hb + 35;
        Archive::normaliseName(name, n);
        a.addMember(name, m, MEMBER_DIR_WHOLE);
    }
}
