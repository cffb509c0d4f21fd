/*
 * Searches a file for a byte signature and loads header blocks into a caller's buffer, leaving
 * defined bytes there even when a read fails.
 */
#include <cstring>

#include "archives/archive_readers.h"
#include "viewer/random_file.h"

int64_t scanSignature(RandomFile& f, uint64_t from, uint64_t limit, const char* signature, unsigned length,
                      bool wildcard) {
    if (limit > f.length) limit = f.length;
    const int first = static_cast<unsigned char>(signature[0]);
    // A match must end by limit: with length 5 and limit 65536 the last start tried is 65531.
    for (uint64_t at = from; at + length <= limit; ++at) {
        if (f.byteAt(at) != first) continue;
        unsigned i = 1;
        for (; i < length; ++i) {
            // Only later positions can be wild; the first byte is compared literally.
            if (wildcard && signature[i] == '?') continue;
            if (f.byteAt(at + i) != static_cast<unsigned char>(signature[i])) break;
        }
        if (i == length) return static_cast<int64_t>(at);
    }
    return -1;
}

// dest must have room for n + clear bytes, since a failed read zeroes them all.
bool readHeader(RandomFile& f, char* dest, uint32_t n, uint32_t clear) {
    if (f.read(dest, n) != 0) {
        std::memset(dest, 0, n + clear);
        return false;
    }
    std::memset(dest + n, 0, clear);
    return true;
}
