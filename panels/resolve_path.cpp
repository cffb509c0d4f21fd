/*
 * Turns a path as typed into a full one, starting from the panel's directory or, without a panel,
 * the current one. resolve does the work on a string of its own, normalising slashes and applying
 * dot components. Both public functions write the result back only on success, so a failed call
 * leaves the caller's text unchanged.
 */
#include "panels/resolve_path.h"

#include <cstring>
#include <string>

#include "panels/panel_state.h"
#include "platform/drives.h"

Estring currentDirectoryOf(char letter)
{
    if (letter == 0)
        letter = sys::currentDrive();
    std::string dir;
    // The empty result is what resolve tests for to reject the path.
    if (sys::currentDir(letter, dir) != 0)
        return Estring();
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 32);
    const char head[4] = {letter, ':', '\\', 0};
    return Estring(head) + dir.c_str();
}

namespace {

// Removes the last backslash and what follows, while the base is longer than
// three characters.
bool goUp(std::string& base)
{
    if (base.size() <= 3)
        return false;
    size_t cut = base.rfind('\\');
    if (cut == std::string::npos)
        return false;
    base.erase(cut);
    return true;
}

bool resolve(const char* input, const PanelState* panel, std::string& result)
{
    std::string text(input);
    for (char& c : text)
        if (c == '/')
            c = '\\';
    // A colon is accepted only as the second character, behind a drive letter.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ':' && i != 1)
            return false;

    std::string base;
    size_t pos = 0;
    bool consumed = false;
    if (text.size() >= 3 && text[1] == ':' && text[2] == '\\') {
        // drive and root: everything is taken as components
    } else if (text.size() >= 2 && text[1] == ':') {
        // A drive without a backslash is relative to that drive's own current directory, not to
        // the panel.
        base = currentDirectoryOf(text[0]).c_str();
        if (base.empty())
            return false;
        pos = 2;
        consumed = true;
    } else if (!text.empty() && text[0] == '\\') {
        char letter = panel && panel->path[0] ? panel->path[0] : sys::currentDrive();
        base = std::string(1, letter) + ":";
    } else {
        base = panel ? std::string(panel->path) : std::string(currentDirectoryOf(0).c_str());
        if (base.empty())
            return false;
    }

    if (!consumed && text.compare(pos, 2, "\\\\") == 0) {
        base = "\\\\";
        pos += 2;
    } else if (pos < text.size() && text[pos] == '\\') {
        ++pos;
        if (base.size() > 3)
            base.erase(3);
    }

    while (pos <= text.size()) {
        size_t end = text.find('\\', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        // Each dot after the first climbs one level, so "..." climbs two and "." none: from
        // C:\a\b, "..." leads to C:\. Climbing above the root makes the whole path fail.
        if (part.find_first_not_of('.') == std::string::npos) {
            for (size_t up = 1; up < part.size(); ++up)
                if (!goUp(base))
                    return false;
            continue;
        }
        if (!base.empty() && base.back() != '\\')
            base += '\\';
        base += part;
    }
    // Climbing to the top leaves a bare "C:", which would mean the drive's current directory
    // without its backslash.
    if (base.size() == 2)
        base += '\\';
    result = base;
    return true;
}

}  // namespace

int resolvePath(Estring& path, const PanelState* panel)
{
    std::string result;
    if (!resolve(path.c_str(), panel, result))
        return -1;
    path = result.c_str();
    return 0;
}

int resolvePathText(char* text, size_t size, const PanelState* panel)
{
    std::string result;
    // size includes the terminator: a buffer of 300 takes at most 299 characters.
    if (!resolve(text, panel, result) || result.size() + 1 > size)
        return -1;
    std::memcpy(text, result.c_str(), result.size() + 1);
    return 0;
}
