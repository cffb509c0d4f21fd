// RAR 1.5 to 4.x: a chain of blocks, each a 7-byte header (CRC, type, flags,
// size) followed by the rest of the header and, with flag 0x8000, ADD_SIZE bytes
// of data. File headers (type 0x74) carry the members.
//
// Directories: the directory flag (dictionary bits 0xE0 all set) marks them in
// every archive. Beyond that, archives made on Unix keep a Unix mode in ATTR,
// whose bit 0x10 is group write, so there the mode's file type decides; DOS,
// OS/2 and Windows archives keep the attribute bit 0x10.
//
// Names: with flag 0x200 a name field holds the name in the archiver's OEM
// code page, a zero byte and the Unicode name in RAR's compact encoding (or,
// with no zero byte, the name in UTF-8). The archivers work on the Unicode
// name, so that is the one listed, in the process code page; where that code
// page lacks one of its characters the OEM name stays.
#include <cstring>
#include <string>
#include <vector>

#include "archives/archive.h"
#include "archives/archive_readers.h"
#include "platform/codepage.h"
#include "viewer/random_file.h"

namespace {

const char marker[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr uint64_t sfxScanLimit = 131072;
constexpr uint8_t fileHeader = 0x74;
constexpr uint8_t archiveHeader = 0x73;
constexpr uint16_t hasAddSize = 0x8000;
constexpr uint16_t largeSizes = 0x100;
constexpr uint16_t unicodeName = 0x200;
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

// The UTF-16 units of the encoded Unicode name that follows the OEM name
// (oem, oemLength bytes) in the name field. The encoding: a high byte for the
// whole name, then groups of up to four characters led by a byte of 2-bit
// codes, from its top bits: 0 a byte (a character below 256), 1 a byte with
// the high byte above it, 2 two bytes (little-endian), 3 a run that repeats
// the OEM name's bytes at the same positions: a length byte (bit 7: a
// correction byte follows, added to each OEM byte, with the high byte above)
// and (length & 0x7F) + 2 characters. False when the encoding runs past the
// field or the OEM name.
bool decodeUnicodeName(const unsigned char* oem, uint32_t oemLength, const unsigned char* enc,
                       uint32_t encLength, std::vector<uint16_t>& out) {
    out.clear();
    uint32_t at = 0;
    if (at >= encLength) return false;
    const uint16_t high = static_cast<uint16_t>(enc[at++] << 8);
    unsigned codes = 0, codesLeft = 0;
    while (at < encLength) {
        if (codesLeft == 0) {
            codes = enc[at++];
            codesLeft = 4;
            if (at >= encLength) break;  // a code byte with nothing behind it ends the name
        }
        const unsigned code = (codes >> 6) & 3;
        codes <<= 2;
        --codesLeft;
        switch (code) {
        case 0:
            out.push_back(enc[at++]);
            break;
        case 1:
            out.push_back(static_cast<uint16_t>(high | enc[at++]));
            break;
        case 2:
            if (at + 2 > encLength) return false;
            out.push_back(static_cast<uint16_t>(enc[at] | (enc[at + 1] << 8)));
            at += 2;
            break;
        default: {
            const unsigned length = enc[at++];
            unsigned correction = 0;
            uint16_t above = 0;
            if (length & 0x80) {
                if (at >= encLength) return false;
                correction = enc[at++];
                above = high;
            }
            for (unsigned i = 0; i < (length & 0x7F) + 2; ++i) {
                const size_t pos = out.size();
                if (pos >= oemLength) return false;
                out.push_back(static_cast<uint16_t>(above | ((oem[pos] + correction) & 0xFF)));
            }
            break;
        }
        }
    }
    return !out.empty();
}

// The UTF-16 name in the process code page: UTF-8 under code page 1208, else
// the code page's bytes. False when a character is 0, a surrogate is not
// paired, or the code page lacks a character.
bool unicodeToProcessCodePage(const std::vector<uint16_t>& units, std::string& out) {
    const unsigned codePage = sys::processCodePage();
    const bool utf8 = codePage == 1208;
    out.clear();
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        if (c == 0) return false;
        if (c >= 0xD800 && c < 0xE000) {
            if (c >= 0xDC00 || i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (utf8) {
            sys::appendUtf8(out, c);
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            const int b = sys::unicodeToCodePage(codePage, c);
            if (b <= 0) return false;
            out.push_back(static_cast<char>(b));
        }
    }
    return true;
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

    std::vector<uint16_t> units;
    std::string unicode;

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
        const void* zero = std::memchr(name, 0, n);
        const uint32_t oemLength = zero ? static_cast<uint32_t>(static_cast<const char*>(zero) - name) : n;
        if ((flags & unicodeName) && oemLength + 1 < n) {
            const auto* field = reinterpret_cast<const unsigned char*>(name);
            if (decodeUnicodeName(field, oemLength, field + oemLength + 1, n - oemLength - 1, units) &&
                unicodeToProcessCodePage(units, unicode)) {
                unicode.push_back('\0');
                Archive::normaliseName(unicode.data(), static_cast<uint32_t>(unicode.size() - 1));
                a.addMember(unicode.c_str(), m, MEMBER_DIR_WHOLE | MEMBER_NO_DOT_PREFIX);
                continue;
            }
        }
        Archive::normaliseName(name, n);
        a.addMember(name, m, MEMBER_DIR_WHOLE | MEMBER_NO_DOT_PREFIX);
    }
}
