// Names of the program's data files. The original named them after its program
// file, VN.EXE -> vn.ini. Our program is "vn" without an extension, so the kind's
// extension is appended (build/vn -> build/vn.ini); a name that has an extension
// has it replaced. Unlike the original the directory is not lower-cased: host
// paths are case-sensitive and a lower-cased directory could name another one.
// When the program's directory cannot be written, the ini, menu and history files
// go to the configuration directory (platform.md).
#include "foundation/os_services.h"

#include "platform/files.h"
#include "platform/program.h"

#include <mutex>
#include <string>

namespace {

std::mutex overrideLock;
std::string iniOverride;

const char* const extensions[] = {"vnh", "inf", "mnu", "ini", "hst"};

std::string withExtension(const std::string& path, const char* ext) {
    size_t slash = path.find_last_of('\\');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    std::string base = dot != std::string::npos && dot >= nameStart ? path.substr(0, dot) : path;
    return base + "." + ext;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 2 ? 3 : slash);
}

}  // namespace

void setIniFileOverride(const Estring& iniPath) {
    std::lock_guard<std::mutex> g(overrideLock);
    iniOverride = iniPath.c_str();
}

Estring programFile(int kind) {
    if (kind < 0 || kind > 4) return Estring();
    std::string base = sys::programPath();
    if (kind == MENU_FILE_KIND || kind == HISTORY_FILE_KIND) {
        std::lock_guard<std::mutex> g(overrideLock);
        if (!iniOverride.empty()) return Estring(withExtension(iniOverride, extensions[kind]).c_str());
    }
    std::string name = withExtension(base, extensions[kind]);
    if (kind >= MENU_FILE_KIND && !sys::directoryWritable(directoryOf(name)) && !sys::pathExists(name)) {
        std::string config = sys::configDirectory();
        if (!config.empty()) {
            size_t slash = name.find_last_of('\\');
            name = config + "\\" + name.substr(slash + 1);
        }
    }
    return Estring(name.c_str());
}
