// The Workplace Shell's object creation on a freedesktop desktop.
//
// A folder is a directory, a program object a .desktop file named after its
// title in its folder. Object identifiers ("<ZO2_FOLDER>") map to their host
// paths in a registry file, $XDG_DATA_HOME/vn/objects, one "id<TAB>path" line
// each (path in the desktop entry string escapes). "<WP_DESKTOP>" is the
// desktop directory itself. A program object without an identifier is known
// by its folder and title, so creating it again replaces the same file.
#include "platform/install/desktop_entry.h"
#include "platform/install/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace sys {
namespace {

bool desktopRunning() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::string homeDir() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

// Makes a directory and its parents; true when it exists afterwards.
bool makeDirs(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirs(path.substr(0, slash))) return false;
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool isDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where xdg-user-dir looks: the variable, then user-dirs.dirs, then ~/Desktop.
std::string desktopDir() {
    if (const char* env = std::getenv("XDG_DESKTOP_DIR"); env && *env == '/') return env;
    std::string home = homeDir();
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    std::string file = (cfg && *cfg == '/') ? std::string(cfg) : home + "/.config";
    if (FILE* f = std::fopen((file + "/user-dirs.dirs").c_str(), "r")) {
        char line[4096];
        std::string found;
        while (std::fgets(line, sizeof line, f)) {
            std::string s(line);
            const std::string key = "XDG_DESKTOP_DIR=\"";
            if (s.compare(0, key.size(), key) != 0) continue;
            size_t end = s.find('"', key.size());
            if (end == std::string::npos) continue;
            std::string v = s.substr(key.size(), end - key.size());
            if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
            if (!v.empty() && v[0] == '/') found = v;
        }
        std::fclose(f);
        if (!found.empty()) return found;
    }
    return home.empty() ? "" : home + "/Desktop";
}

std::string registryFile() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base = (data && *data == '/') ? std::string(data) : homeDir() + "/.local/share";
    return base + "/vn/objects";
}

std::string unescapeValue(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char c = v[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
    }
    return out;
}

std::map<std::string, std::string> readRegistry() {
    std::map<std::string, std::string> ids;
    FILE* f = std::fopen(registryFile().c_str(), "r");
    if (!f) return ids;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        size_t tab = line.find('\t');
        if (tab != std::string::npos) ids[line.substr(0, tab)] = unescapeValue(line.substr(tab + 1));
        line.clear();
    }
    std::fclose(f);
    return ids;
}

// Writes a file whole under a temporary name and renames it into place, so a
// replaced object is never seen half written.
bool writeFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool registerObject(const std::string& id, const std::string& path) {
    std::map<std::string, std::string> ids = readRegistry();
    ids[id] = path;
    std::string file = registryFile();
    if (!makeDirs(file.substr(0, file.find_last_of('/')))) return false;
    std::string text;
    for (const auto& [key, value] : ids) text += key + "\t" + escapeValue(value) + "\n";
    return writeFileAtomically(file, text, 0644);
}

// A setup string: "KEY=value;KEY=value", keys in any case, "^" takes the next
// character literally (so "^;" is a semicolon inside a value).
std::map<std::string, std::string> parseSetup(const char* setup) {
    std::map<std::string, std::string> keys;
    std::string item;
    auto flush = [&] {
        size_t eq = item.find('=');
        if (eq != std::string::npos) {
            std::string key = item.substr(0, eq);
            for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            keys.emplace(key, item.substr(eq + 1));
        }
        item.clear();
    };
    for (const char* p = setup ? setup : ""; *p; ++p) {
        if (*p == '^' && p[1]) item += *++p;
        else if (*p == ';') flush();
        else item += *p;
    }
    flush();
    return keys;
}

// A location: an object identifier (the desktop's own or a registered one) or
// a drive path.
bool locationDir(const std::string& location, std::string& dir) {
    if (location == "<WP_DESKTOP>") {
        dir = desktopDir();
        return !dir.empty() && makeDirs(dir);
    }
    if (!location.empty() && location[0] == '<') {
        auto ids = readRegistry();
        auto it = ids.find(location);
        if (it == ids.end()) return false;
        dir = it->second;
    } else if (!hostPath(location, dir)) {
        return false;
    }
    return isDir(dir);
}

// A title as a file name: '/' has no place in a host name.
std::string fileName(const std::string& title) {
    std::string name = title;
    for (char& c : name)
        if (c == '/') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return name;
}

unsigned long nextHandle = 0x10000;

unsigned long createFolder(const std::string& title, const std::string& location,
                           const std::map<std::string, std::string>& setup, unsigned long flags) {
    auto id = setup.find("OBJECTID");
    if (id != setup.end()) {
        auto ids = readRegistry();
        auto known = ids.find(id->second);
        if (known != ids.end() && isDir(known->second))
            return flags == CO_FAILIFEXISTS ? 0 : ++nextHandle;
    }
    std::string parent;
    if (!locationDir(location, parent)) return 0;
    std::string dir = parent + "/" + fileName(title);
    if (!makeDirs(dir)) return 0;
    if (id != setup.end() && !registerObject(id->second, dir)) return 0;
    return ++nextHandle;
}

unsigned long createProgram(const std::string& title, const std::string& location,
                            const std::string& setupText,
                            const std::map<std::string, std::string>& setup, unsigned long flags) {
    auto exe = setup.find("EXENAME");
    if (exe == setup.end() || exe->second.empty()) return 0;
    std::string folder;
    if (!locationDir(location, folder)) return 0;
    std::string file = folder + "/" + fileName(title) + ".desktop";
    if (flags == CO_FAILIFEXISTS && ::access(file.c_str(), F_OK) == 0) return 0;

    DesktopEntry entry;
    entry.name = title;
    entry.setup = setupText;
    std::string program;
    // A name without a drive is used as written: found on PATH when it runs.
    if (!hostPath(exe->second, program)) program = exe->second;
    entry.exec.push_back(program);
    if (auto p = setup.find("PARAMETERS"); p != setup.end())
        for (const std::string& word : splitParameters(p->second)) entry.exec.push_back(word);
    if (auto d = setup.find("STARTUPDIR"); d != setup.end()) hostPath(d->second, entry.path);

    // Launchers on the desktop must be executable to be trusted.
    if (!writeFileAtomically(file, desktopEntryText(entry), 0755)) return 0;
    if (auto id = setup.find("OBJECTID"); id != setup.end() && !registerObject(id->second, file))
        return 0;
    return ++nextHandle;
}

}  // namespace

unsigned long createObject(const char* className, const char* title, const char* setup,
                           const char* location, unsigned long flags) {
    if (!desktopRunning() || !className || !title || !location) return 0;
    std::map<std::string, std::string> keys = parseSetup(setup);
    if (std::strcmp(className, "WPFolder") == 0) return createFolder(title, location, keys, flags);
    if (std::strcmp(className, "WPProgram") == 0)
        return createProgram(title, location, setup ? setup : "", keys, flags);
    return 0;
}

std::string systemEditor() {
    const char* editor = std::getenv("EDITOR");
    return editor && *editor ? editor : "vi";
}

}  // namespace sys
