/*
 * Serialises a list of made-up items into the bytes of a ZIP archive held in a string. Fields are
 * appended in file order through little-endian helpers, and bytes() measures the string as it
 * grows, so the offsets and sizes in the end records match what was written. Items, the ZIP64
 * switch and the archive comment must be set before bytes() is called.
 */
#pragma once
// Builds the parts of a ZIP file that the reader looks at: a local header
// signature at the start, the central directory and the end record (with the
// ZIP64 end record and locator when asked). Member data is not written.
#include <cstdint>
#include <string>
#include <vector>

namespace archive_test {

struct ZipBuilder {
    struct Item {
        std::string name;
        uint64_t size, packed;
        uint16_t time, date;
        std::string extra;
    };
    std::vector<Item> items;
    bool zip64 = false;
    std::string comment;

    // The default date 0x21 is 1 January 1980 in DOS form: day 1 plus month 1 shifted left by 5.
    // An all-ones packed size means "same as size".
    void add(const std::string& name, uint64_t size = 0, uint16_t time = 0, uint16_t date = 0x21,
             uint64_t packed = ~uint64_t(0)) {
        items.push_back({name, size, packed == ~uint64_t(0) ? size : packed, time, date, {}});
    }

    static void put16(std::string& s, uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    }
    static void put32(std::string& s, uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }
    static void put64(std::string& s, uint64_t v) {
        put32(s, static_cast<uint32_t>(v));
        put32(s, static_cast<uint32_t>(v >> 32));
    }

    std::string centralEntry(const Item& it) const {
        std::string extra = it.extra;
        // 0xFFFFFFFF is itself the ZIP64 marker, so that value already counts as too big. If
        // either size is, both move to the extra field, which keeps its data at 16 bytes.
        const bool big = it.size >= 0xFFFFFFFFu || it.packed >= 0xFFFFFFFFu;
        if (big) {
            put16(extra, 1);
            put16(extra, 16);
            put64(extra, it.size);
            put64(extra, it.packed);
        }
        std::string s = "PK\x01\x02";
        put16(s, 20);
        put16(s, 20);
        put16(s, 0);
        put16(s, 0);
        put16(s, it.time);
        put16(s, it.date);
        put32(s, 0);
        put32(s, big ? 0xFFFFFFFFu : static_cast<uint32_t>(it.packed));
        put32(s, big ? 0xFFFFFFFFu : static_cast<uint32_t>(it.size));
        put16(s, static_cast<uint32_t>(it.name.size()));
        put16(s, static_cast<uint32_t>(extra.size()));
        put16(s, 0);
        put16(s, 0);
        put16(s, 0);
        put32(s, 0);
        // Every entry gives offset 0 and so shares the single local header at the start.
        put32(s, 0);
        return s + it.name + extra;
    }

    std::string bytes() const {
        std::string s = "PK\x03\x04";
        // Four signature bytes plus 26 make the fixed 30-byte local header, so the directory
        // starts at offset 30.
        s.append(26, '\0');
        const uint64_t cdOffset = s.size();
        for (const Item& it : items) s += centralEntry(it);
        const uint64_t cdSize = s.size() - cdOffset;
        if (zip64) {
            const uint64_t recordAt = s.size();
            s += "PK\x06\x06";
            // The record's length leaves out the signature and this field: 2 + 2 + 4 + 4 + 4 * 8 =
            // 44.
            put64(s, 44);
            put16(s, 45);
            put16(s, 45);
            put32(s, 0);
            put32(s, 0);
            put64(s, items.size());
            put64(s, items.size());
            put64(s, cdSize);
            put64(s, cdOffset);
            s += "PK\x06\x07";
            put32(s, 0);
            put64(s, recordAt);
            put32(s, 1);
        }
        s += "PK\x05\x06";
        put16(s, 0);
        put16(s, 0);
        // All-ones fields send the reader to the ZIP64 record for the real values.
        put16(s, zip64 ? 0xFFFF : static_cast<uint32_t>(items.size()));
        put16(s, zip64 ? 0xFFFF : static_cast<uint32_t>(items.size()));
        put32(s, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(cdSize));
        put32(s, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(cdOffset));
        put16(s, static_cast<uint32_t>(comment.size()));
        return s + comment;
    }
};

}  // namespace archive_test
