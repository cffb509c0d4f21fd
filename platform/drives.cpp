// The drive table, per-drive current directories and the path translation.
//
// Name conversion traps: a host name can hold bytes that are not UTF-8, characters
// the process code page lacks, or a backslash. Such names are listed with a
// stand-in '_' for each offending character and, when that form is taken in the
// directory, a "~N" before the extension. The mapping is remembered per host
// directory, and a remembered name is looked up before anything else, so the
// listed name reaches exactly its host file. Printable ASCII names cost nothing.
#include "platform/drives.h"

#include "platform/codepage.h"
#include "platform/errors.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace sys {

namespace {

// One slot per letter, index 0 for A: up to 25 for Z:. A slot in current holds neither the drive
// nor a leading backslash, so "D:\dir\sub" is kept as "dir\sub". Index 2, C:, stays current when
// loadLocked cannot place the working directory.
struct DriveTable {
    bool loaded = false;
    std::string root[26];        // host root, empty when the letter is not mapped
    std::string current[26];     // system form below the root, "" for the root
    int currentIndex = 2;
};

// Guards drives. It is not recursive, so code holding it must not call fullPath, toHost, toSystem
// or driveRoot, which lock it themselves. Where both locks are needed, this one is taken before
// nameLock, as loadLocked does through hostNameToSystem.
std::mutex driveLock;
DriveTable drives;

struct DirNames {
    std::unordered_map<std::string, std::string> byHost, bySystem;
};
std::mutex nameLock;
// Keyed by the host directory's path as text. Lookups only meet if that path is spelled the same
// way each time, which normalizeHost and joinHost provide for drive paths.
std::unordered_map<std::string, DirNames> remembered;

// The cast matters because toupper is undefined for negative char values. Anything but a letter
// gives -1, which callers must test before using it as an index.
int indexOf(char letter) {
    int c = std::toupper((unsigned char)letter);
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

// Works on the text alone: "/mnt//data/../x/" becomes "/mnt/x", and ".." at the root stays at the
// root. The result starts with "/" and has no trailing slash unless it is "/" itself, which the
// prefix tests on drive roots rely on.
std::string normalizeHost(const std::string& p) {
    std::string out;
    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && p[i] == '/') ++i;
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        i = j;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            size_t s = out.rfind('/');
            out.erase(s == std::string::npos ? 0 : s);
            continue;
        }
        out += '/';
        out += comp;
    }
    return out.empty() ? "/" : out;
}

// The root "/" already ends in a slash, so it gets no second one.
std::string joinHost(const std::string& dir, const std::string& name) {
    return dir.size() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The caller holds driveLock. Builds a fresh table from VN_DRIVES, then finds the drive that holds
// the working directory and converts the path below its root to system form.
void loadLocked() {
    DriveTable t;
    t.loaded = true;
    // Set before the list is read, so an item such as "C=/srv" replaces it. A letter given twice
    // keeps its last valid item.
    t.root[2].assign(1, '/');
    if (const char* env = std::getenv("VN_DRIVES")) {
        std::string list(env);
        size_t i = 0;
        // The bound includes size() so that an empty list or a trailing ';' just yields one empty
        // item, which the length test drops. After the last item i is size() + 1 and the loop
        // ends.
        while (i <= list.size()) {
            size_t j = list.find(';', i);
            if (j == std::string::npos) j = list.size();
            std::string item = list.substr(i, j - i);
            i = j + 1;
            // A usable item has at least three characters: the letter, '=' and one character of
            // path. Bad items are skipped and do not stop the rest from loading.
            if (item.size() < 3 || item[1] != '=' || indexOf(item[0]) < 0) continue;
            std::string path = item.substr(2);
            if (path[0] == '~' && path.size() > 1 && path[1] != '/') continue;  // no "~user"
            if (path[0] == '~') {
                const char* home = std::getenv("HOME");
                if (!home) continue;
                path = std::string(home) + path.substr(1);
            }
            if (path[0] != '/') continue;
            t.root[indexOf(item[0])] = normalizeHost(path);
        }
    }
    // Stored before the working directory is examined, because the code below reads the new roots.
    // It also sets loaded, so table() does not load again.
    drives = t;
    char buf[4096];
    if (::getcwd(buf, sizeof buf)) {
        std::string cwd = normalizeHost(buf);
        int best = -1;
        size_t bestLen = 0;
        for (int d = 0; d < 26; ++d) {
            const std::string& r = drives.root[d];
            if (r.empty()) continue;
            // The character after the prefix must be a slash: with the root "/mnt/data",
            // "/mnt/data/x" is under it but "/mnt/database" is not.
            bool under = r == "/" || cwd == r || (cwd.compare(0, r.size(), r) == 0 && cwd[r.size()] == '/');
            // The longest root wins, so "/mnt/data/x" belongs to a drive at "/mnt/data" rather
            // than to one at "/". For equal roots the strict comparison keeps the lower letter.
            if (under && (best < 0 || r.size() > bestLen)) best = d, bestLen = r.size();
        }
        if (best >= 0) {
            drives.currentIndex = best;
            std::string rest = cwd.substr(drives.root[best] == "/" ? 0 : bestLen);
            std::string sys;
            std::string hostDir = drives.root[best];
            size_t i = 0;
            while (i < rest.size()) {
                while (i < rest.size() && rest[i] == '/') ++i;
                if (i >= rest.size()) break;
                size_t j = rest.find('/', i);
                if (j == std::string::npos) j = rest.size();
                std::string comp = rest.substr(i, j - i), name;
                hostNameToSystem(hostDir, comp.c_str(), name);
                if (!sys.empty()) sys += '\\';
                sys += name;
                hostDir = joinHost(hostDir, comp);
                i = j;
            }
            drives.current[best] = sys;
        }
    }
}

// Loads the table on first use. The caller must hold driveLock, and for as long as it uses the
// returned reference.
DriveTable& table() {
    if (!drives.loaded) loadLocked();
    return drives;
}

// Keeps one 256-byte map for the process and refills it only when the code page differs from the
// one it was made for.
const unsigned char* upperTable() {
    static std::mutex lock;
    static unsigned cachedPage = 0;
    static unsigned char upper[256];
    std::lock_guard<std::mutex> g(lock);
    unsigned cp = processCodePage();
    if (cp != cachedPage) {
        upperCaseMap(cp, upper);
        cachedPage = cp;
    }
    return upper;
}

// Compares byte by byte through the map, so names of different length never match. The casts keep
// bytes from 0x80 up from becoming negative indexes.
bool equalsNoCase(const std::string& a, const std::string& b, const unsigned char* upper) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper[(unsigned char)a[i]] != upper[(unsigned char)b[i]]) return false;
    return true;
}

bool plainAscii(const char* s) {
    for (; *s; ++s) {
        unsigned char c = (unsigned char)*s;
        if (c < 0x20 || c > 0x7E || c == '\\' || c == '*' || c == '?') return false;
    }
    return true;
}

// Literal conversion of a code-page name to a host name.
void literalHost(const std::string& name, std::string& host) {
    host.clear();
    unsigned cp = processCodePage();
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    // Pure ASCII needs no table, and under page 1208 hostNameToSystem passes the host's UTF-8
    // bytes through, so they go back unchanged too.
    if (ascii || cp == 1208) { host = name; return; }
    const uint32_t* table = codePageToUnicode(cp);
    for (unsigned char c : name) {
        // A byte the table has no character for is kept as it is, so the conversion always yields
        // a name.
        if (c < 0x80 || !table || !table[c]) host.push_back(char(c));
        else appendUtf8(host, table[c]);
    }
}

bool hostExists(const std::string& path) {
    struct stat st;
    // With lstat a dangling link still counts as an existing name. Any failure, a refused
    // permission included, counts as absent.
    return ::lstat(path.c_str(), &st) == 0;
}

// One component of a system path inside hostDir to its host name.
// Drops a remembered stand-in whose host file has gone, so that the name can be
// created anew as written and a file that takes the old host name later gets a
// stand-in of its own instead of this one.
void forgetStandIn(const std::string& hostDir, const std::string& name) {
    std::lock_guard<std::mutex> g(nameLock);
    auto dir = remembered.find(hostDir);
    if (dir == remembered.end()) return;
    auto it = dir->second.bySystem.find(name);
    if (it == dir->second.bySystem.end()) return;
    // Goes first because it needs the host name that the bySystem entry still holds.
    dir->second.byHost.erase(it->second);
    dir->second.bySystem.erase(it);
}

// Tries the remembered or literal name first, then the literal one if a remembered file has gone,
// and last a scan that ignores case. On false, host still holds the literal name, because
// storedEntryName writes only when it finds something, so the caller can create the file under it.
bool resolveComponent(const std::string& hostDir, const std::string& comp, bool literalOnly,
                      std::string& host) {
    systemNameToHost(hostDir, comp, host);
    if (hostExists(joinHost(hostDir, host))) return true;
    std::string literal;
    literalHost(comp, literal);
    if (literal != host) {
        forgetStandIn(hostDir, comp);
        host = literal;
        if (hostExists(joinHost(hostDir, host))) return true;
    }
    if (literalOnly) return false;
    return storedEntryName(hostDir, comp, host);
}

// Brings the path to full form first, then walks it from the drive root, turning one component at
// a time into the host name found so far below it.
unsigned toHostImpl(const std::string& systemPath, std::string& hostPath, bool literalLeaf) {
    std::string full;
    if (unsigned rc = fullPath(systemPath, full)) return rc;
    std::string root = driveRoot(full[0]);
    std::string host = root, comp, name;
    bool exists = true;
    // Skips the drive, colon and backslash, so "D:\" alone has no components and gives the root
    // itself.
    size_t i = 3;
    while (i < full.size()) {
        size_t j = full.find('\\', i);
        if (j == std::string::npos) j = full.size();
        comp.assign(full, i, j - i);
        bool leaf = j == full.size();
        // Once a component is missing nothing below it can exist, so the rest is converted
        // literally without touching the disk. literalLeaf affects the last component only;
        // directories above it are still matched without regard to case.
        if (exists) exists = resolveComponent(host, comp, literalLeaf && leaf, name);
        else literalHost(comp, name);
        host = joinHost(host, name);
        i = j + 1;
    }
    hostPath = std::move(host);
    return NO_ERROR;
}

}  // namespace

void resetDrives() {
    std::lock_guard<std::mutex> g(driveLock);
    loadLocked();
}

std::string driveRoot(char letter) {
    int d = indexOf(letter);
    if (d < 0) return {};
    std::lock_guard<std::mutex> g(driveLock);
    return table().root[d];
}

unsigned driveMap() {
    std::lock_guard<std::mutex> g(driveLock);
    unsigned map = 0;
    for (int d = 0; d < 26; ++d)
        if (!table().root[d].empty()) map |= 1u << d;
    return map;
}

char currentDrive() {
    std::lock_guard<std::mutex> g(driveLock);
    return char('A' + table().currentIndex);
}

unsigned setCurrentDrive(char letter) {
    int d = indexOf(letter);
    std::string host;
    {
        std::lock_guard<std::mutex> g(driveLock);
        if (d < 0 || table().root[d].empty()) return ERROR_INVALID_DRIVE;
        drives.currentIndex = d;
    }
    // Children inherit the working directory: keep it on the current drive's.
    if (toHost(std::string(1, char('A' + d)) + ":", host) == NO_ERROR) (void)!::chdir(host.c_str());
    return NO_ERROR;
}

unsigned currentDir(char letter, std::string& dir) {
    int d;
    std::string root;
    {
        std::lock_guard<std::mutex> g(driveLock);
        d = letter ? indexOf(letter) : table().currentIndex;
        if (d < 0 || table().root[d].empty()) return ERROR_INVALID_DRIVE;
        root = drives.root[d];
        dir = drives.current[d];
    }
    struct stat st;
    // A mapped drive whose root is absent or not a directory, such as an unplugged volume, is
    // reported as not ready rather than as invalid.
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        dir.clear();
        return ERROR_NOT_READY;
    }
    return NO_ERROR;
}

unsigned setCurrentDir(const std::string& systemPath) {
    std::string full, host;
    if (unsigned rc = fullPath(systemPath, full)) return rc;
    if (unsigned rc = toHost(full, host)) return rc;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) {
        unsigned rc = fromErrno(errno, host);
        // A missing last component would read as "file not found", but for a directory change it
        // is the path that is missing.
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    }
    if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    // Keep the names as the directory lists them, so the current directory reads
    // back in the case the host has.
    std::string sys;
    // toSystem picks the longest root, which may belong to another letter when drives overlap. The
    // directory must be stored under the drive that was asked for, so the path as given is used
    // then.
    if (!toSystem(host, sys) || std::toupper((unsigned char)sys[0]) != std::toupper((unsigned char)full[0]))
        sys = full;
    int d = indexOf(full[0]);
    bool isCurrent;
    {
        std::lock_guard<std::mutex> g(driveLock);
        // Cuts off "D:\". The root alone is exactly three characters long and is stored as "".
        table().current[d] = sys.size() > 3 ? sys.substr(3) : std::string();
        isCurrent = drives.currentIndex == d;
    }
    if (isCurrent) (void)!::chdir(host.c_str());
    return NO_ERROR;
}

// Puts the drive's current directory in front of a relative path and resolves the whole. With
// "dir\sub" current on D:, "D:x" gives "D:\dir\sub\x" and "D:..\x" gives "D:\dir\x". A full path
// comes out unchanged, so calling it twice does no harm.
unsigned fullPath(const std::string& systemPath, std::string& full) {
    std::string p = systemPath;
    for (char& c : p)
        if (c == '/') c = '\\';
    int d;
    size_t start = 0;
    std::string base;
    {
        std::lock_guard<std::mutex> g(driveLock);
        DriveTable& t = table();
        if (p.size() >= 2 && p[1] == ':') {
            d = indexOf(p[0]);
            if (d < 0) return ERROR_INVALID_DRIVE;
            start = 2;
        } else {
            d = t.currentIndex;
        }
        if (t.root[d].empty()) return ERROR_INVALID_DRIVE;
        // Only a path without a leading backslash builds on the current directory. This covers
        // "D:" and the empty string, which both give the current directory itself.
        if (start >= p.size() || p[start] != '\\') base = t.current[d];
    }
    std::string all = base + "\\" + p.substr(start);
    std::string out = std::string(1, char('A' + d)) + ":\\";
    size_t rootLen = out.size(), i = 0;
    while (i < all.size()) {
        size_t j = all.find('\\', i);
        if (j == std::string::npos) j = all.size();
        size_t len = j - i;
        if (len == 0 || (len == 1 && all[i] == '.')) {
        } else if (len == 2 && all[i] == '.' && all[i + 1] == '.') {
            size_t s = out.rfind('\\');
            // Never cuts into "D:\": in "D:\dir" the last backslash is at 2, below the root length
            // of 3, so the text is cut to 3. Further ".." parts then change nothing.
            out.erase(s < rootLen ? rootLen : s);
        } else {
            if (out.size() > rootLen) out += '\\';
            out.append(all, i, len);
        }
        i = j + 1;
    }
    full = std::move(out);
    return NO_ERROR;
}

unsigned toHost(const std::string& systemPath, std::string& hostPath) {
    return toHostImpl(systemPath, hostPath, false);
}

unsigned toHostLiteralLeaf(const std::string& systemPath, std::string& hostPath) {
    return toHostImpl(systemPath, hostPath, true);
}

bool toSystem(const std::string& hostPath, std::string& systemPath) {
    if (hostPath.empty() || hostPath[0] != '/') return false;
    std::string host = normalizeHost(hostPath);
    int best = -1;
    size_t bestLen = 0;
    std::string root;
    {
        std::lock_guard<std::mutex> g(driveLock);
        DriveTable& t = table();
        for (int d = 0; d < 26; ++d) {
            const std::string& r = t.root[d];
            if (r.empty()) continue;
            bool under = r == "/" || host == r || (host.compare(0, r.size(), r) == 0 && host[r.size()] == '/');
            if (under && (best < 0 || r.size() > bestLen)) best = d, bestLen = r.size();
        }
        // An absolute path can still lie outside every mapped root, for instance once C: has been
        // given a root other than "/".
        if (best < 0) return false;
        root = t.root[best];
    }
    std::string out = std::string(1, char('A' + best)) + ":\\";
    std::string hostDir = root, comp, name;
    size_t i = root == "/" ? 0 : root.size();
    bool first = true;
    while (i < host.size()) {
        while (i < host.size() && host[i] == '/') ++i;
        if (i >= host.size()) break;
        size_t j = host.find('/', i);
        if (j == std::string::npos) j = host.size();
        comp.assign(host, i, j - i);
        hostNameToSystem(hostDir, comp.c_str(), name);
        if (!first) out += '\\';
        out += name;
        first = false;
        hostDir = joinHost(hostDir, comp);
        i = j;
    }
    systemPath = std::move(out);
    return true;
}

// Replaces what the system side cannot show with '_'. If anything was replaced, the result is made
// unique in hostDir and recorded in both maps, which lets systemNameToHost find the file again.
void hostNameToSystem(const std::string& hostDir, const char* hostName, std::string& name) {
    if (plainAscii(hostName)) {
        name.assign(hostName);
        return;
    }
    {
        std::lock_guard<std::mutex> g(nameLock);
        auto dir = remembered.find(hostDir);
        if (dir != remembered.end()) {
            auto it = dir->second.byHost.find(hostName);
            if (it != dir->second.byHost.end()) {
                name = it->second;
                return;
            }
        }
    }
    unsigned cp = processCodePage();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(hostName);
    size_t size = std::strlen(hostName), i = 0;
    bool lossy = false;
    name.clear();
    while (i < size) {
        size_t at = i;
        int32_t u = decodeUtf8(s, size, i);
        if (u < 0 || u < 0x20 || u == 0x7F || u == '\\' || u == '*' || u == '?') {
            name.push_back('_');
            lossy = true;
        } else if (u < 0x80) {
            name.push_back(char(u));
        } else if (cp == 1208) {
            name.append(hostName + at, i - at);
        } else {
            int b = unicodeToCodePage(cp, uint32_t(u));
            // A result below 0x80 is treated as no match, so a character beyond ASCII cannot turn
            // into a separator or another ASCII byte.
            if (b < 0x80) {
                name.push_back('_');
                lossy = true;
            } else {
                name.push_back(char(b));
            }
        }
    }
    // A name converted without loss is not recorded; literalHost is what turns it back.
    if (!lossy) return;
    std::lock_guard<std::mutex> g(nameLock);
    DirNames& dir = remembered[hostDir];
    std::string candidate = name, host;
    size_t dot = name.rfind('.');
    // The number goes before the last dot. A name without a dot, or with its only dot in front,
    // gets it at the end.
    if (dot == 0 || dot == std::string::npos) dot = name.size();
    // For the host name "a\b.txt" the candidates are "a_b.txt", "a_b~1.txt", "a_b~2.txt" and so
    // on. One is taken if another host name here already has it or if a real file bears it. The
    // lock is held until both maps are written, so no two threads pick the same one.
    for (unsigned n = 1;; ++n) {
        literalHost(candidate, host);
        if (!dir.bySystem.count(candidate) && !hostExists(joinHost(hostDir, host))) break;
        candidate = name.substr(0, dot) + "~" + std::to_string(n) + name.substr(dot);
    }
    dir.byHost[hostName] = candidate;
    dir.bySystem[candidate] = hostName;
    name = std::move(candidate);
}

void systemNameToHost(const std::string& hostDir, const std::string& name, std::string& hostName) {
    {
        std::lock_guard<std::mutex> g(nameLock);
        auto dir = remembered.find(hostDir);
        if (dir != remembered.end()) {
            auto it = dir->second.bySystem.find(name);
            if (it != dir->second.bySystem.end()) {
                hostName = it->second;
                return;
            }
        }
    }
    literalHost(name, hostName);
}

bool storedEntryName(const std::string& hostDir, const std::string& name, std::string& hostName) {
    DIR* d = ::opendir(hostDir.c_str());
    if (!d) return false;
    const unsigned char* upper = upperTable();
    std::string listed;
    bool exact = false, found = false;
    while (dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        hostNameToSystem(hostDir, e->d_name, listed);
        exact = listed == name;
        if (exact || (!found && equalsNoCase(listed, name, upper))) {
            hostName = e->d_name;
            found = true;
        }
        if (exact) break;
    }
    ::closedir(d);
    return found;
}

void resetNameMemory() {
    std::lock_guard<std::mutex> g(nameLock);
    remembered.clear();
}

}  // namespace sys
