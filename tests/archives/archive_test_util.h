/*
 * Gives archive tests real files to work on and plain values to compare. Bytes or an archiver's
 * output go into a directory that lives as long as its TempDir, an Archive opens the result
 * through a system path, and its entries are flattened into Member or Listed records that gtest
 * can compare and print. Prompts are diverted meanwhile into two static lists shared by all
 * ErrorRecorder objects, so a new recorder empties what an earlier one collected.
 */
#pragma once
// Helpers shared by the archive tests: a temporary directory, system paths for
// host files, running archivers, recording the error prompts, and a flat view of
// an Archive's members.
#include "foundation/user_prompt.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "archives/archive.h"
#include "platform/drives.h"

namespace archive_test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random numbers in the name keep test runs going on at the same time out of each
        // other's directories.
        path = fs::temp_directory_path() / ("vn-archive-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempDir() {
        // The error code overload keeps a failed removal from throwing out of the destructor;
        // leftovers are tolerated.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string host(const std::string& rel = "") const { return rel.empty() ? path.string() : (path / rel).string(); }
    fs::path path;
};

inline std::string systemPath(const std::string& host) {
    std::string out;
    sys::toSystem(host, out);
    return out;
}

inline void writeFile(const std::string& host, const std::string& bytes) {
    fs::create_directories(fs::path(host).parent_path());
    // The stream is a temporary, closed at the end of this statement, so an archiver or Archive
    // can open the complete file right after the call.
    std::ofstream(host, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    // A file that cannot be opened reads as an empty string, just like an empty file; check
    // existence separately where the difference matters.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool haveProgram(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a shell command in dir; true on exit status 0.
inline bool run(const std::string& dir, const std::string& command) {
    std::string cmd = "cd '" + dir + "' && " + command + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The error prompts shown while an object lives.
struct ErrorRecorder {
    ErrorRecorder() {
        messages().clear();
        texts().clear();
        // The lambda captures nothing, so it can serve as the plain callback; that is why the
        // lists are static and not members.
        previous = setUserPrompt([](const char* message, const char* text, int) -> uint8_t {
            messages().push_back(message ? message : "");
            texts().push_back(text ? text : "");
            return 27;
        });
    }
    ~ErrorRecorder() { setUserPrompt(previous); }
    static std::vector<std::string>& messages() {
        static std::vector<std::string> m;
        return m;
    }
    static std::vector<std::string>& texts() {
        static std::vector<std::string> t;
        return t;
    }
    UserPrompt previous = nullptr;
};

// One member as the tests compare it: the stored name rebuilt from path and
// name, with "\" between components.
struct Member {
    std::string full;
    bool directory = false;
    uint64_t size = 0, packed = 0;
    uint16_t date = 0, time = 0;
    bool dotPrefix = false;
    // Leaves dotPrefix out, while equality includes it: members differing only there sort as
    // equivalent but still compare unequal.
    bool operator<(const Member& o) const {
        return std::tie(full, directory, size, packed, date, time) <
               std::tie(o.full, o.directory, o.size, o.packed, o.date, o.time);
    }
    bool operator==(const Member& o) const {
        return full == o.full && directory == o.directory && size == o.size && packed == o.packed &&
               date == o.date && time == o.time && dotPrefix == o.dotPrefix;
    }
};

// Unpacks the DOS date and time for failure messages: a date of 0x21 prints as 1980-1-1.
inline void PrintTo(const Member& m, std::ostream* os) {
    *os << "{\"" << m.full << "\" dir=" << m.directory << " size=" << m.size << " packed=" << m.packed
        << " date=" << ((m.date >> 9) + 1980) << "-" << ((m.date >> 5) & 15) << "-" << (m.date & 31)
        << " time=" << (m.time >> 11) << ":" << ((m.time >> 5) & 63) << ":" << 2 * (m.time & 31)
        << " dot=" << m.dotPrefix << "}";
}

inline std::vector<Member> members(const Archive& a) {
    std::vector<Member> out;
    for (int32_t i = 0; i < a.entries.count; ++i) {
        const ArchiveEntry& e = *a.entries[i];
        Member m;
        m.full = e.path.c_str();
        // Path "lib" with name "a.txt" gives "lib\a.txt"; an empty path leaves the bare name, an
        // empty name the bare path.
        if (!e.name.empty()) m.full = m.full.empty() ? std::string(e.name.c_str()) : m.full + "\\" + e.name.c_str();
        m.directory = (e.attributes & 0x10) != 0;
        m.size = e.size;
        m.packed = e.packedSize;
        m.date = e.date;
        m.time = e.time;
        m.dotPrefix = e.dotPrefix;
        out.push_back(m);
    }
    return out;
}

// One listed record of findFirst/findNext.
struct Listed {
    std::string name;
    bool directory;
    uint64_t size;
    bool operator==(const Listed& o) const { return name == o.name && directory == o.directory && size == o.size; }
};

inline void PrintTo(const Listed& l, std::ostream* os) {
    *os << (l.directory ? "[" : "") << l.name << (l.directory ? "]" : "") << ":" << l.size;
}

// The records of one directory inside the archive, ".." included; empty when
// findFirst fails.
inline std::vector<Listed> listDir(Archive& a, const char* dir) {
    std::vector<Listed> out;
    DirEntry* e = nullptr;
    if (a.findFirst(dir, &e) != 0) return out;
    do {
        out.push_back({e->name, e->isDirectory(), e->size});
        // The name was copied into the record above, so the entry can go before findNext supplies
        // another one.
        if (a.allocateEntries) freeDirEntry(e);
    } while (a.findNext(&e) == 0);
    return out;
}

}  // namespace archive_test
