#pragma once
// The archives libarchive reads beyond our own five formats: tar (plain or
// compressed by gzip, bzip2, xz, zstd, lz4, lzip, lzma), 7z, ISO 9660, cpio,
// ar (and .deb), rpm, cab, xar, RAR 5, and a single compressed file, which
// lists as its one decompressed member. Listing and extracting both read the
// archive from its start; nothing here changes an archive.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Archive;

// Fills the archive's entries and sets its format name. False when libarchive
// does not know the file. A damaged archive keeps what could be read and
// shows libarchive's error text with the archive's name.
bool readLibarchiveArchive(Archive& a);

// The stored name ("\" separated, "./" removed, no trailing "\") of every
// member is passed to `wanted`; those it accepts are written below the
// current directory. Names that climb out or are absolute, links to such
// names, device nodes and FIFOs are never written, and go to `skipped`; no
// path is written through a symbolic link and set-user-ID bits are dropped.
// 0 on success, else 1 with libarchive's error text (or the name of an
// encrypted member, which is not written) in `error`; 2 when the user
// stopped it with the break key, or `progress` (given the bytes written so
// far, after every block) returned false.
int extractLibarchiveMembers(const Archive& a, const std::function<bool(const std::string&)>& wanted,
                             std::vector<std::string>& skipped, std::string& error,
                             const std::function<bool(uint64_t)>& progress = nullptr);
