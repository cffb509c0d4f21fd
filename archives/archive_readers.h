#pragma once
// The five format readers and what they share. Each reader positions the file
// itself, reads headers with the sequential read into the archive's header
// buffer and scans for signatures with the cached byte access. A reader returns
// true when it recognised and read the archive (its `type` is then set by the
// caller); a reader that fails may have shown a message and appended entries.
#include <cstdint>

class Archive;
class RandomFile;

bool readZipArchive(Archive& a, RandomFile& f);
bool readRarArchive(Archive& a, RandomFile& f);
bool readLhaArchive(Archive& a, RandomFile& f);
bool readArjArchive(Archive& a, RandomFile& f);
bool readAceArchive(Archive& a, RandomFile& f);

inline uint16_t get16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t get32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
}
inline uint64_t get64(const char* p) { return get32(p) | (uint64_t(get32(p + 4)) << 32); }

inline bool isExecutable(const char* header) { return header[0] == 'M' && header[1] == 'Z'; }

// First offset in [from, limit) at which the signature lies wholly before limit
// and before the end of the file; '?' in the signature matches any byte. -1
// when there is none. Used on self-extracting executables, whose archive lies
// somewhere after the extractor.
int64_t scanSignature(RandomFile& f, uint64_t from, uint64_t limit, const char* signature, unsigned length,
                      bool wildcard = false);

// Reads n bytes at the file's position into dest and clears the `clear` bytes
// behind them, so that fields read past a short header are 0 rather than what
// an earlier header left. False when nothing could be read.
bool readHeader(RandomFile& f, char* dest, uint32_t n, uint32_t clear = 48);
