#include "fileops/descriptions.h"

#include <cstring>
#include <string>
#include <thread>

#include "foundation/os_services.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

Estring descriptionPath(const char* path, Estring* name) {
    const Estring p(path);
    const int slash = p.findLast('\\');
    if (name) *name = slash < 0 ? p : p.mid(unsigned(slash + 1));
    return (slash < 0 ? Estring() : p.left(slash + 1)) + descriptionFileName;
}

const char* lastComponent(const char* path) {
    const char* s = std::strrchr(path, '\\');
    return s ? s + 1 : path;
}

// The first word of a line (quoted or up to white space, at most 259
// characters) and where the text after it and its blanks starts.
Estring lineName(const char* line, const char** rest) {
    Estring name;
    const char* p = line;
    if (*p == '"') {
        const char* end = std::strchr(p + 1, '"');
        const char* stop = end ? end : p + std::strlen(p);
        name = Estring(std::string(p + 1, size_t(stop - p - 1)).c_str());
        p = end ? end + 1 : stop;
    } else {
        const char* stop = p;
        while (*stop && *stop != ' ' && *stop != '\t') ++stop;
        name = Estring(std::string(p, size_t(stop - p)).c_str());
        p = stop;
    }
    if (name.length() > 259) name = name.left(259);
    while (*p == ' ' || *p == '\t') ++p;
    *rest = p;
    return name;
}

Estring quotedName(const char* name) {
    if (std::strpbrk(name, " \t%") || name[0] == '-') return Estring("\"") + name + "\"";
    return Estring(name);
}

// A name a line can give back: one holding a double quote or a line end would
// read as another name.
bool describable(const char* name) { return *name && !std::strpbrk(name, "\"\r\n"); }

std::string readAll(StdFile& file) {
    std::string all;
    char chunk[4096];
    uint32_t got = 0;
    file.rewind();
    while (file.read(chunk, sizeof chunk, &got) == 0 && got > 0) all.append(chunk, got);
    return all;
}

// Each line of the text (without its line end) with its start and the start
// of the next; f returns false to stop.
template <typename F>
void eachLine(const std::string& all, F f) {
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        end = end == std::string::npos ? all.size() : end + 1;
        std::string line = all.substr(start, end - start);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!f(line, start, end)) return;
        start = end;
    }
}

}  // namespace

int openDescriptions(const char* path, Estring* name, StdFile& file, bool write, bool create) {
    const Estring dp = descriptionPath(path, name);
    const unsigned flags = !write ? StdFile::OPEN_READ
                           : create ? StdFile::OPEN_READ | StdFile::OPEN_WRITE | StdFile::OPEN_APPEND | StdFile::OPEN_CREATE
                                    : StdFile::OPEN_READ | StdFile::OPEN_WRITE | StdFile::OPEN_APPEND;
    const unsigned share = write ? StdFile::DENY_WRITE : StdFile::DENY_NONE;
    int rc = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        rc = file.open(dp, flags, share);
        // Another program holding the file: wait a moment and try again.
        if (rc != int(sys::ERROR_SHARING_VIOLATION)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return rc;
}

bool findDescription(StdFile& file, const char* name, Estring& description) {
    if (!file.handle) return false;
    // The whole file at once, so that a line of any length is one line: a
    // piece of a long description never reads as another file's line.
    bool found = false;
    eachLine(readAll(file), [&](const std::string& line, size_t, size_t) {
        const char* rest = nullptr;
        if (compareNational(lineName(line.c_str(), &rest), name) != 0) return true;
        description = rest;
        found = true;
        return false;
    });
    return found;
}

void copyDescription(const char* source, const char* target, StdFile& file) {
    Estring text;
    if (findDescription(file, lastComponent(source), text)) appendDescription(target, text);
}

void appendDescription(const char* target, const char* text) {
    removeDescription(target, nullptr);
    if (!describable(lastComponent(target))) return;
    StdFile file;
    Estring name;
    if (openDescriptions(target, &name, file, true, true)) return;
    // A last line without its line end (a file edited by hand) gets one, so
    // that the new line does not join it.
    const std::string before = readAll(file);
    Estring line = !before.empty() && before.back() != '\n' ? "\r\n" : "";
    line += quotedName(name) + " ";
    for (const char* t = text; *t; ++t) line += *t == '\r' || *t == '\n' ? ' ' : *t;
    line += "\r\n";
    file.write(line.c_str(), uint32_t(line.length()));
    const Estring path(file.name);
    file.close();
    sys::setPathAttributes(path.c_str(), sys::FILE_HIDDEN);
}

bool removeDescription(const char* path, StdFile* other) {
    StdFile file;
    Estring name;
    if (openDescriptions(path, &name, file, true, false)) return false;
    // Every line of the name goes, so a file edited by hand to hold two
    // leaves none behind to be found.
    const std::string old = readAll(file);
    std::string all;
    size_t first = std::string::npos;
    eachLine(old, [&](const std::string& line, size_t start, size_t end) {
        const char* rest = nullptr;
        if (compareNational(lineName(line.c_str(), &rest), name) == 0) {
            if (first == std::string::npos) first = all.size();
        } else {
            all.append(old, start, end - start);
        }
        return true;
    });
    if (first != std::string::npos) {
        file.seek(uint32_t(first));
        if (all.size() > first) file.write(all.data() + first, uint32_t(all.size() - first));
        file.flush();
        file.setSize(uint32_t(all.size()));
    }
    if (!all.empty()) return false;
    const Estring dp(file.name);
    file.close();
    if (other) other->close();
    return sys::forceDelete(dp.c_str()) == 0;
}

void moveDescription(const char* source, const char* target, StdFile& file) {
    copyDescription(source, target, file);
    removeDescription(source, &file);
}
