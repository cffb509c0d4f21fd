/*
 * Decides under which host name a create, replace or save takes place, and translates host entries
 * back to the spelling shown to the user. toHostTarget is the core: it keeps the last component as
 * typed, then swaps in the stored entry if the directory folds case. That answer comes from one
 * process-wide predicate, held in an atomic and applied to the name of the file system, so it has
 * to be set before folding has an effect.
 */
#include "platform/target_path.h"

#include <atomic>
#include <sys/stat.h>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/volume.h"

namespace sys {

namespace {

std::atomic<bool (*)(const std::string&)> foldingTest{nullptr};

// "/a/b" gives "/a", while "/a" and a name without a slash both give "/", so the result is never
// empty for these.
std::string parentOf(const std::string& host) {
    const size_t slash = host.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : host.substr(0, slash);
}

std::string leafOf(const std::string& host) {
    const size_t slash = host.find_last_of('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string joined(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() != '/' ? dir + "/" + name : dir + name;
}

}  // namespace

void setCaseFoldingTest(bool (*folds)(const std::string& fileSystemName)) { foldingTest.store(folds); }

// A file system whose name cannot be found counts as telling case apart, so the typed name is then
// kept.
bool foldsCase(const std::string& hostDir) {
    bool (*folds)(const std::string&) = foldingTest.load();
    if (!folds) return false;
    const std::string name = fileSystemNameAt(hostDir);
    return !name.empty() && folds(name);
}

unsigned toHostTarget(const std::string& systemPath, std::string& hostPath) {
    std::string full;
    if (unsigned rc = fullPath(systemPath, full)) return rc;
    if (unsigned rc = toHostLiteralLeaf(full, hostPath)) return rc;
    const size_t slash = full.find_last_of('\\');
    if (slash == std::string::npos || slash + 1 >= full.size()) return NO_ERROR;  // a drive root
    const std::string dir = parentOf(hostPath);
    std::string stored;
    // The directory is searched only after the folding test passes. When it holds no match,
    // hostPath keeps the leaf as written, which is the name a new file gets.
    if (foldsCase(dir) && storedEntryName(dir, full.substr(slash + 1), stored)) hostPath = joined(dir, stored);
    return NO_ERROR;
}

std::string existingTarget(const std::string& systemPath) {
    std::string host, system;
    struct stat st;
    // A non-zero return code ends the chain early. lstat does not follow links, so a symbolic link
    // whose target is gone still counts as an existing entry.
    if (toHostTarget(systemPath, host) || ::lstat(host.c_str(), &st) != 0 || !toSystem(host, system)) return {};
    return system;
}

std::string storedSpelling(const std::string& systemPath) {
    std::string full, host, system;
    struct stat st;
    if (fullPath(systemPath, full) || toHost(full, host) || ::lstat(host.c_str(), &st) != 0 ||
        !toSystem(host, system))
        return systemPath;
    // A path that another drive's mapping would name differently keeps its own.
    return system[0] == full[0] ? system : full;
}

unsigned resolveTargetRef(const std::string& systemPath, FileRef& ref) { return toHostTarget(systemPath, ref.host); }

FileRef childTargetRef(const FileRef& dir, const std::string& systemName, bool folds) {
    std::string stored;
    if (folds && storedEntryName(dir.host, systemName, stored)) return childRef(dir, stored);
    return childRefNamed(dir, systemName);
}

std::string refName(const FileRef& ref) {
    std::string name;
    hostNameToSystem(parentOf(ref.host), leafOf(ref.host).c_str(), name);
    return name;
}

}  // namespace sys
