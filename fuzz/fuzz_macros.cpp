// The macro expander of user commands with hostile file names, checking that
// no name can become part of the command: the expanded command, split by the
// shell's rules, gives back each name as exactly one word, and nothing in it
// is left for the shell to interpret.
//
// Input: a tag mask for each panel, macro letters up to the first NUL, then
// NUL-separated host file names, dealt to the left and the right panel in
// turn. The files are made in two directories whose own names are hostile.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "commands/macros.h"
#include "foundation/config.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "platform/drives.h"
#include "shell_words.h"

namespace fs = std::filesystem;

namespace {

struct Side {
    fs::path host;
    std::string system;
};

Side makeSide(const fs::path& base, const char* name) {
    Side s{base / name, {}};
    fs::create_directories(s.host);
    sys::toSystem(s.host.string(), s.system);
    return s;
}

struct Folders {
    Folders() {
        base = fs::temp_directory_path() / ("vn-fuzz-macros-" + std::to_string(std::random_device()()));
        sides[0] = makeSide(base, "it's $(left) `dir`");
        sides[1] = makeSide(base, "right;side & |x| \"q\"");
    }
    ~Folders() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    fs::path base;
    Side sides[2];
};

// The word a bare name stands for: its host name, "./" before a leading "-".
std::string nameWord(const std::string& host) { return !host.empty() && host[0] == '-' ? "./" + host : host; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folders folders;
    static bool ready = (buildCaseTables(), resetConfig(), allocatePanels(), true);
    (void)ready;
    if (size < 3) return 0;
    const std::string all(reinterpret_cast<const char*>(data), size);
    const uint8_t tagMask[2] = {data[0], data[1]};
    size_t at = all.find('\0', 2);
    const std::string letters = all.substr(2, (at == std::string::npos ? all.size() : at) - 2).substr(0, 10);
    std::vector<std::string> hostNames[2];
    for (int n = 0; at != std::string::npos && at < all.size() && n < 12; ++n) {
        const size_t end = all.find('\0', at + 1);
        std::string name = all.substr(at + 1, (end == std::string::npos ? all.size() : end) - at - 1).substr(0, 100);
        at = end;
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
        hostNames[n & 1].push_back(name);
    }
    if (hostNames[0].empty() || hostNames[1].empty()) return 0;

    // The files exist first, then the panels list them as a read would.
    sys::resetNameMemory();
    std::vector<std::string> hosts[2];
    for (int side = 0; side < 2; ++side) {
        const Side& s = folders.sides[side];
        for (const std::string& name : hostNames[side]) std::ofstream(s.host / name).put('x');
        PanelState& p = panels[side];
        p.clearEntries();
        p.setPath(s.system.c_str());
        copyText(p.listedPath, PanelState::pathSize, p.path);
        p.top = p.cursorRow = 0;
        std::vector<std::string> systemNames;
        for (const std::string& name : hostNames[side]) {
            std::string systemName;
            sys::hostNameToSystem(s.host.string(), name.c_str(), systemName);
            bool seen = systemName.empty() || systemName.find('\\') != std::string::npos;
            for (const std::string& other : systemNames) seen = seen || other == systemName;
            if (seen) continue;
            systemNames.push_back(systemName);
            hosts[side].push_back(name);
            p.entries[p.count++] = allocateDirEntry(systemName.c_str());
            if (tagMask[side] & (1u << ((p.count - 1) & 7))) setTag(p, p.count - 1, 1);
        }
    }

    // Each macro between two "--" words, outside quotes or inside the
    // user's "..." or '...'; what each should give.
    static const char table[] = " fFpPsSxlLt";
    std::string command = "cmd --";
    std::string macros;
    std::vector<int> quoting;
    for (unsigned char c : letters) {
        const char letter = table[c % (sizeof table - 1)];
        const int q = c / (sizeof table - 1) % 3;
        macros += letter;
        quoting.push_back(q);
        const std::string macro = letter == ' ' ? std::string("!") : std::string("!") + letter;
        command += q == 0 ? std::string(" !") + letter + " --"
                          : " " + std::string(q == 1 ? "\"" : "'") + macro + (q == 1 ? "\"" : "'") + " --";
    }
    const std::string dirs[2] = {folders.sides[0].host.string(), folders.sides[1].host.string()};
    std::vector<bool> tagged[2];
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < panels[side].count; ++i) tagged[side].push_back(panels[side].entries[i]->tagged != 0);

    std::string expanded = command;
    MacroUse use;
    if (expandMacros(expanded, nullptr, 0, MACRO_RUN, nullptr, &use) < 0) std::abort();
    const std::optional<std::vector<std::string>> words = shellWords(expanded);
    if (!words) std::abort();
    size_t w = 0;
    auto take = [&](const std::string& want) {
        if (w >= words->size() || (*words)[w] != want) std::abort();
        ++w;
    };
    take("cmd");
    take("--");
    for (size_t m = 0; m < macros.size(); ++m) {
        const char letter = macros[m];
        const bool quoted = quoting[m] != 0;
        const std::string current = hosts[0][0];
        switch (letter) {
        case ' ':
        case 't': take(nameWord(current)); break;
        case 'f': take(dirs[0] + "/" + current); break;
        case 'F': take(dirs[1] + "/" + hosts[1][0]); break;
        case 'p': take(dirs[0]); break;
        case 'P': take(dirs[1]); break;
        case 's': take(dirs[0] + "/"); break;
        case 'S': take(dirs[1] + "/"); break;
        case 'x': {
            // Cut from the real name (the panel's form may hold stand-ins).
            std::string name = current;
            const size_t dot = name.rfind('.');
            if (dot != std::string::npos && dot > 0) name.resize(dot);
            take(nameWord(name));
            break;
        }
        case 'l':
        case 'L': {
            const int side = letter == 'L';
            bool any = false;
            for (bool t : tagged[side]) any = any || t;
            if (!any) {
                if (side == 0) take(nameWord(current));
                else if (quoted) take("");
                break;
            }
            if (quoted) {
                // One word: the names with their spaces, as many as the limit let in.
                if (w >= words->size()) std::abort();
                const std::string& got = (*words)[w++];
                std::string built;
                size_t given = 0;
                for (size_t i = 0; i < tagged[side].size() && built != got; ++i) {
                    if (!tagged[side][i]) continue;
                    built += side ? (given ? " " : "") + dirs[1] + "/" + hosts[1][i] : nameWord(hosts[0][i]) + " ";
                    tagged[side][i] = false;
                    ++given;
                }
                if (built != got || (!use.listLeft && std::count(tagged[side].begin(), tagged[side].end(), true)))
                    std::abort();
                break;
            }
            // The tagged names in order, as many as the length limit let in.
            size_t given = 0;
            for (size_t i = 0; i < tagged[side].size(); ++i) {
                if (!tagged[side][i]) continue;
                if (w < words->size() && (*words)[w] == "--") break;
                take(side ? dirs[1] + "/" + hosts[1][i] : nameWord(hosts[0][i]));
                tagged[side][i] = false;
                ++given;
            }
            if (given == 0 || (!use.listLeft && std::count(tagged[side].begin(), tagged[side].end(), true)))
                std::abort();
            break;
        }
        }
        take("--");
    }
    if (w != words->size()) std::abort();

    for (int side = 0; side < 2; ++side) {
        panels[side].clearEntries();
        for (const std::string& name : hostNames[side]) {
            std::error_code ec;
            fs::remove(folders.sides[side].host / name, ec);
        }
    }
    return 0;
}
