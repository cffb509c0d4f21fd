// Names of the program's data files. The original named them after its program
// file, VN.EXE -> vn.ini. Our program is "vn" without an extension, so the kind's
// extension is appended (build/vn -> build/vn.ini); a name that has an extension
// has it replaced. Unlike the original the directory is not lower-cased: host
// paths are case-sensitive and a lower-cased directory could name another one.
//
// Where the settings live: a program with its ini file beside it is a portable
// copy and keeps its ini, menu and history files beside it (or in the
// configuration directory when that directory cannot be written); any other
// keeps them in the user's XDG directories, the ini and menu files in
// $XDG_CONFIG_HOME/vn and the history in $XDG_STATE_HOME/vn, so that a build
// directory or an installation holds no user's settings. The help file and the
// manual are the program's own and are always looked for beside it.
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
    if (kind < MENU_FILE_KIND) return Estring(name.c_str());
    const bool portable = sys::pathExists(withExtension(base, extensions[INI_FILE_KIND]));
    if (portable && (sys::directoryWritable(directoryOf(name)) || sys::pathExists(name)))
        return Estring(name.c_str());
    const std::string dir = !portable && kind == HISTORY_FILE_KIND ? sys::stateDirectory() : sys::configDirectory();
    if (!dir.empty()) name = dir + "\\" + name.substr(name.find_last_of('\\') + 1);
    return Estring(name.c_str());
}
