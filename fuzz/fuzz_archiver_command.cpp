// The command lines made for the external archivers from hostile member and
// file names: every name of ours is one argument, none can be taken for an
// option unless a "--" stands before it, and where the settings' text makes
// the line go through the shell, nothing of ours is left for the shell to
// interpret. The first byte picks the settings' command line, the names'
// kind, whether the entry is a directory and the directory pattern (DirSpec); the
// NUL-separated parts after it are the member prefix and the names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "archives/archiver_command.h"
#include "commands/launcher.h"
#include "foundation/os_services.h"
#include "panels/dir_entry.h"
#include "shell_words.h"

namespace {

// Arguments of ours after the archive: none may look like an option before a
// "--" (lha reads options only from its first word).
void checkNames(const std::vector<std::string>& ours, bool lha) {
    bool guarded = lha;
    for (size_t i = 1; i < ours.size(); ++i) {
        if (ours[i] == "--" && !guarded) {
            guarded = true;
            continue;
        }
        if (!guarded && !ours[i].empty() && ours[i][0] == '-') std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tables = (buildCaseTables(), true);
    (void)tables;
    if (size < 2) return 0;
    static const char* const commands[] = {"unzip -o", "zip -r -q", "arj a -r", "lha a", "zip -d",
                                           "unzip -o -d out >/dev/null", "arj e -y | cat", "lha x"};
    const uint8_t options = data[0];
    ArchiverCall call;
    call.command = commands[options & 7];
    call.names = (options & 8) ? NAMES_FILES : NAMES_MEMBERS;
    // Directory patterns (DirSpec) as the settings write them; the name stands for "!".
    static const char* const dirSpecs[] = {"", "! !\\*", "!\\*", "!/ x!"};
    const char* dirSpec = dirSpecs[(options >> 5) & 3];
    call.archive = "/tmp/it's an -archive;$(x).zip";

    const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> parts;
    for (size_t at = 0; at <= all.size() && parts.size() < 7;) {
        size_t end = all.find('\0', at);
        if (end == std::string::npos) end = all.size();
        parts.push_back(all.substr(at, std::min<size_t>(end - at, 200)));
        at = end + 1;
    }
    const std::string prefix = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        DirEntryBuffer buffer{};
        std::memcpy(buffer.entry.name, parts[i].c_str(), parts[i].size() + 1);
        buffer.entry.attributes = (options & 16) ? 0x10 : 0x20;
        for (ArchiverPart& p : archiverArgument(buffer.entry, prefix.c_str(), dirSpec)) call.parts.push_back(p);
    }
    const ArchiverCommandLine line = buildArchiverCommand(call);
    if (!line.found) return 0;  // the archiver is not installed here
    std::string rest;
    firstWord(call.command.c_str(), &rest);
    const bool settingsShell = std::strpbrk(call.command.c_str(), "<>|&;`$(){}") != nullptr;
    const bool lha = std::strncmp(call.command.c_str(), "lha", 3) == 0;
    // The program and the settings' words come first in a direct run.
    const size_t settingsWords = settingsShell ? 0 : shellWords("x" + rest)->size();

    std::vector<std::string> ours;
    if (!line.argv.empty()) {
        if (settingsShell) std::abort();
        ours.assign(line.argv.begin() + long(settingsWords), line.argv.end());
    } else {
        if (!settingsShell) std::abort();
        // The settings' text runs up to its end; what follows is ours.
        const size_t cut = line.shellText.find(rest);
        if (cut == std::string::npos) std::abort();
        const std::optional<std::vector<std::string>> words = shellWords(line.shellText.substr(cut + rest.size()));
        if (!words) std::abort();
        ours = *words;
    }
    if (ours.empty() || ours[0] != call.archive) std::abort();
    // One argument per name, and at most one "--" besides (a name may itself
    // be "--").
    if (ours.size() < 1 + call.parts.size() || ours.size() > 2 + call.parts.size()) std::abort();
    if (ours.size() == 2 + call.parts.size() && std::find(ours.begin(), ours.end(), "--") == ours.end()) std::abort();
    checkNames(ours, lha);
    return 0;
}
