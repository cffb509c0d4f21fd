#pragma once
// Builds RAR 2.9 archives of stored members, with real data and checksums, so
// that unrar-free extracts them: a marker, an archive header, one file header
// and the data per member, and an end block. A member's name field is its OEM
// name, and with a Unicode name a zero byte and the name in RAR's encoding.
// A directory member has the directory flag, a Unix directory mode and no data.
#include <cstdint>
#include <string>
#include <vector>

namespace archive_test {

struct RarBuilder {
    struct Item {
        std::string oemName;
        std::string encodedName;  // the encoded Unicode name; empty for none
        std::string data;
        bool unicodeFlag = false;
        bool directory = false;
    };
    std::vector<Item> items;

    // A member with an OEM name only.
    void add(const std::string& oemName, const std::string& data) {
        items.push_back({oemName, "", data, false});
    }
    // A directory member ("a/b" separated by "/").
    void addDirectory(const std::string& name) { items.push_back({name, "", "", false, true}); }
    // A member whose Unicode name is given already encoded.
    void addEncoded(const std::string& oemName, const std::string& encoded, const std::string& data) {
        items.push_back({oemName, encoded, data, true});
    }
    // A member whose Unicode name (UTF-16 units) is encoded character by
    // character: units below 256 as one byte, others as two.
    void addUnicode(const std::string& oemName, const std::vector<uint16_t>& units, const std::string& data) {
        std::string enc(1, '\0');  // high byte
        for (size_t i = 0; i < units.size(); i += 4) {
            unsigned codes = 0;
            std::string group;
            for (size_t j = i; j < i + 4 && j < units.size(); ++j) {
                const bool wide = units[j] > 0xFF;
                codes |= (wide ? 2u : 0u) << (6 - 2 * (j - i));
                group += static_cast<char>(units[j] & 0xFF);
                if (wide) group += static_cast<char>(units[j] >> 8);
            }
            enc += static_cast<char>(codes);
            enc += group;
        }
        addEncoded(oemName, enc, data);
    }

    static uint32_t crc32(const std::string& s) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : s) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    }
    static void put16(std::string& s, uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    }
    static void put32(std::string& s, uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }
    // A block: CRC (low 16 bits of the CRC-32 of the rest), type, flags, size.
    static std::string block(uint8_t type, uint16_t flags, const std::string& body) {
        std::string rest(1, static_cast<char>(type));
        put16(rest, flags);
        put16(rest, static_cast<uint32_t>(7 + body.size()));
        rest += body;
        std::string out;
        put16(out, crc32(rest) & 0xFFFF);
        return out + rest;
    }

    std::string bytes() const {
        std::string out("Rar!\x1A\x07\x00", 7);
        out += block(0x73, 0, std::string(6, '\0'));
        for (const Item& it : items) {
            std::string name = it.oemName;
            if (!it.encodedName.empty()) name += std::string(1, '\0') + it.encodedName;
            std::string body;
            put32(body, static_cast<uint32_t>(it.data.size()));  // packed
            put32(body, static_cast<uint32_t>(it.data.size()));  // unpacked
            body += '\x03';                                      // made on Unix
            put32(body, crc32(it.data));
            put32(body, 0x5A2B6000);  // 2025-01-11 12:00
            body += '\x1D';           // version 2.9 to extract
            body += '\x30';           // stored
            put16(body, static_cast<uint32_t>(name.size()));
            put32(body, it.directory ? 040755 : 0100644);
            body += name;
            const unsigned flags = 0x8000 | (it.unicodeFlag ? 0x200 : 0) | (it.directory ? 0xE0 : 0);
            out += block(0x74, static_cast<uint16_t>(flags), body) + it.data;
        }
        return out + block(0x7B, 0x4000, "");
    }
};

}  // namespace archive_test
