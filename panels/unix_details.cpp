/*
 * Supplies the link mark, the Unix details and the "name -> target" text of one panel entry,
 * asking the open archive when there is one and the disk otherwise.
 */
#include "panels/unix_details.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "panels/listing_source.h"

char linkMark(const DirEntry& e) {
    switch (e.link) {
        case sys::LINK_SYMBOLIC: return '@';
        case sys::LINK_BROKEN: return '!';
        default: return 0;
    }
}

bool entryUnixDetails(const PanelState& p, const DirEntry& e, sys::UnixEntry& out) {
    if (p.archive) {
        // The panel path is the archive's shown path, then the directory inside.
        Estring shown;
        p.archive->displayPath(shown);
        const char* inside = p.path + std::min<size_t>(std::strlen(p.path), shown.length());
        while (*inside == '\\') ++inside;
        std::string member = inside;
        if (!member.empty() && member.back() != '\\') member += '\\';
        return p.archive->memberDetails((member + e.name).c_str(), out);
    }
    const Estring path = Estring(p.path).withBackslash() + e.name;
    return sys::unixEntry(path.c_str(), out) == 0;
}

Estring nameWithTarget(const PanelState& p, const DirEntry& e) {
    Estring text(e.name);
    sys::UnixEntry u;
    // The cheap isLink test comes first, so ordinary entries cost no lookup. If the lookup fails
    // or finds no link any more, the plain name is returned.
    if (e.isLink() && entryUnixDetails(p, e, u) && u.link != sys::LINK_NONE) text += (" -> " + u.target).c_str();
    return text;
}
