#include "panels/unix_details.h"

char linkMark(const DirEntry& e) {
    switch (e.link) {
        case sys::LINK_SYMBOLIC: return '@';
        case sys::LINK_BROKEN: return '!';
        default: return 0;
    }
}

bool entryUnixDetails(const PanelState& p, const DirEntry& e, sys::UnixEntry& out) {
    if (p.archive) return false;
    const Estring path = Estring(p.path).withBackslash() + e.name;
    return sys::unixEntry(path.c_str(), out) == 0;
}

Estring nameWithTarget(const PanelState& p, const DirEntry& e) {
    Estring text(e.name);
    sys::UnixEntry u;
    if (e.isLink() && entryUnixDetails(p, e, u) && u.link != sys::LINK_NONE) text += (" -> " + u.target).c_str();
    return text;
}
