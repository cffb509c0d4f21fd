#include "archives/libarchive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <string>

#include "archives/archive.h"
#include "archives/archive_support.h"
#include "archives/member_safety.h"
#include "platform/break_state.h"
#include "platform/clock.h"
#include "platform/private_dir.h"
#include "platform/unix_entry.h"

namespace {

// The formats tried: those our own readers do not cover. mtree and the
// other text formats are left out, so that a text file is never taken for
// an archive; "raw" is accepted only behind a compression filter (a single
// compressed file).
struct archive* openReader(const Archive& a) {
    struct archive* r = archive_read_new();
    archive_read_support_filter_all(r);
    archive_read_support_format_tar(r);
    archive_read_support_format_gnutar(r);
    archive_read_support_format_cpio(r);
    archive_read_support_format_7zip(r);
    archive_read_support_format_iso9660(r);
    archive_read_support_format_ar(r);
    archive_read_support_format_cab(r);
    archive_read_support_format_xar(r);
    archive_read_support_format_rar5(r);
    archive_read_support_format_raw(r);
    if (archive_read_open_filename(r, archive_support::hostOf(a.fileName).c_str(), 65536) != ARCHIVE_OK) {
        archive_read_free(r);
        return nullptr;
    }
    return r;
}

// The archive's file name without the compressor's extension: the name of
// the one member of a single compressed file.
std::string rawMemberName(const Archive& a) {
    std::string name = a.fileName.c_str();
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    static const char* const ends[] = {".gz", ".bz2", ".xz", ".zst", ".lz4", ".lz", ".lzma", ".Z", ".z"};
    for (const char* end : ends) {
        const size_t n = std::strlen(end);
        if (name.size() > n && name.compare(name.size() - n, n, end) == 0)
            return name.substr(0, name.size() - n);
    }
    return name + ".out";
}

// A member's name as our listing stores it.
std::string storedNameOf(const Archive& a, struct archive* r, struct archive_entry* e) {
    if (archive_format(r) == ARCHIVE_FORMAT_RAW) return rawMemberName(a);
    const char* p = archive_entry_pathname(e);
    std::string name = p ? p : "";
    for (char& c : name)
        if (c == '/') c = '\\';
    while (name.size() >= 2 && name[0] == '.' && name[1] == '\\') name.erase(0, 2);
    while (!name.empty() && name.back() == '\\') name.pop_back();
    if (name == ".") name.clear();
    return name;
}

// The raw reader takes any byte stream: only one that a filter decompressed
// is a single compressed file rather than no archive at all.
bool plainRaw(struct archive* r) {
    return archive_format(r) == ARCHIVE_FORMAT_RAW && archive_filter_count(r) <= 1;
}

// The member's mode with its type; ar stores none, and its members are files.
uint32_t ownMode(struct archive_entry* e) {
    const uint32_t mode = archive_entry_mode(e);
    return (mode & AE_IFMT) ? mode : (mode | AE_IFREG);
}

// The stored user or group name, or its number when the archive has none.
std::string ownerName(const char* name, la_int64_t id) { return name && *name ? name : std::to_string(id); }

// libarchive's own words for what went wrong with a reader or writer.
std::string errorText(struct archive* failed) {
    const char* text = archive_error_string(failed);
    return text ? text : "The archive is damaged";
}

}  // namespace

bool readLibarchiveArchive(Archive& a) {
    struct archive* r = openReader(a);
    if (!r) return false;
    std::string error;
    int32_t read = 0;
    for (;;) {
        struct archive_entry* e = nullptr;
        const int rc = archive_read_next_header(r, &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) {
            error = errorText(r);
            break;
        }
        if (read == 0 && plainRaw(r)) {
            archive_read_free(r);
            return false;
        }
        ++read;
        const std::string name = storedNameOf(a, r, e);
        if (name.empty()) continue;
        ArchiveEntry fields;
        const bool dir = archive_entry_filetype(e) == AE_IFDIR;
        fields.attributes = dir ? 0x10 : 0x20;
        fields.size = dir || !archive_entry_size_is_set(e) ? 0 : static_cast<uint64_t>(archive_entry_size(e));
        fields.packedSize = fields.size;
        if (archive_entry_filetype(e) == AE_IFLNK) fields.link = sys::LINK_SYMBOLIC;
        if (archive_entry_mtime_is_set(e)) sys::toPacked(archive_entry_mtime(e), fields.date, fields.time);
        std::string buffer = name;
        a.addMember(buffer.data(), fields, MEMBER_DIR_WHOLE);
        a.setMemberUnix(name, ownMode(e), ownerName(archive_entry_uname(e), archive_entry_uid(e)),
                        ownerName(archive_entry_gname(e), archive_entry_gid(e)),
                        archive_entry_filetype(e) == AE_IFLNK ? archive_entry_symlink(e) : nullptr);
        if (archive_entry_is_encrypted(e) && !error.size()) error = "The archive holds encrypted members";
    }
    if (read == 0 && !error.empty() && archive_format(r) == ARCHIVE_FORMAT_RAW) {
        archive_read_free(r);
        return false;
    }
    const char* format = archive_format_name(r);
    std::string type = format ? format : "";
    for (int i = archive_filter_count(r) - 2; i >= 0; --i) {
        const char* f = archive_filter_name(r, i);
        if (f && *f) type += std::string(", ") + f;
    }
    a.formatName = type.c_str();
    archive_read_free(r);
    if (read == 0 && error.empty() == false && a.entries.count == 0) return false;
    if (!error.empty()) a.reportError(error.c_str(), a.fileName.c_str(), 0);
    return true;
}

int extractLibarchiveMembers(const Archive& a, const std::function<bool(const std::string&)>& wanted,
                             std::vector<std::string>& skipped, std::string& error,
                             const std::function<bool(uint64_t)>& progress) {
    struct archive* r = openReader(a);
    if (!r) {
        error = "Unable to open";
        return 1;
    }
    struct archive* w = archive_write_disk_new();
    // No ".." and no absolute names, nothing written through a symbolic
    // link; without ARCHIVE_EXTRACT_PERM the umask applies and set-user-ID
    // bits are not restored. Times are kept.
    archive_write_disk_set_options(w, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                          ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                          ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_UNLINK);
    int result = 0;
    uint64_t written = 0;
    bool stopped = false;
    for (;;) {
        if (stopped || sys::busyState.load() == sys::BUSY_BREAK) {
            result = 2;
            break;
        }
        struct archive_entry* e = nullptr;
        const int rc = archive_read_next_header(r, &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) {
            error = errorText(r);
            result = 1;
            break;
        }
        const std::string name = storedNameOf(a, r, e);
        if (name.empty() || !wanted(name)) continue;
        const char* rawPath = archive_entry_pathname(e);
        // ar stores a mode without the file type: its members are files.
        if (archive_entry_filetype(e) == 0) archive_entry_set_filetype(e, AE_IFREG);
        const unsigned type = archive_entry_filetype(e);
        const char* link = archive_entry_hardlink(e);
        std::string linkName = link ? link : "";
        for (char& c : linkName)
            if (c == '/') c = '\\';
        const bool outside = MemberSafety::leadsOutside(name) || (rawPath && rawPath[0] == '/') ||
                             (link && (link[0] == '/' || MemberSafety::leadsOutside(linkName)));
        const bool special = type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK;
        if (archive_entry_is_encrypted(e)) {
            // The others still come out; the message names what did not.
            error = "The member is encrypted: " + name;
            result = 1;
            continue;
        }
        if (outside || special) {
            skipped.push_back(name);
            continue;
        }
        std::string path = name;
        for (char& c : path)
            if (c == '\\') c = '/';
        archive_entry_set_pathname(e, path.c_str());
        archive_entry_set_perm(e, archive_entry_perm(e) & 0777);
        archive_entry_set_uid(e, 0);
        archive_entry_set_gid(e, 0);
        if (archive_write_header(w, e) < ARCHIVE_WARN) {
            skipped.push_back(name);
            continue;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int drc;
        struct archive* failed = nullptr;  // the side whose error ends the extraction
        while ((drc = archive_read_data_block(r, &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(w, block, size, offset) < ARCHIVE_WARN) {
                failed = w;  // a full disk, say: the half-written file is found by its size
                break;
            }
            written += size;
            if (sys::busyState.load() == sys::BUSY_BREAK || (progress && !progress(written))) {
                stopped = true;
                break;
            }
        }
        if (drc < ARCHIVE_WARN) failed = r;
        if (archive_write_finish_entry(w) < ARCHIVE_WARN && !failed) failed = w;
        // Finishing the entry sets the file to its full size (a sparse
        // file's last hole), so a stopped one would pass for whole: it goes.
        if (stopped && type == AE_IFREG) sys::removeTree(path);  // below the current directory
        if (failed) {
            error = errorText(failed);
            result = 1;
            break;
        }
    }
    archive_write_close(w);
    archive_write_free(w);
    archive_read_free(r);
    return result;
}
