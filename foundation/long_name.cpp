/*
 * Stores a name in an extended attribute as a four-byte header plus text, reads it back, and
 * clears it when a rename makes it stale.
 */
#include "foundation/os_services.h"

#include "platform/errors.h"
#include "platform/xattr.h"

#include <string>

unsigned readLongName(Estring& out, const Estring& path, const char* attributeName) {
    out = "";
    std::string value;
    unsigned rc = sys::readXattr(path.c_str(), attributeName, value);
    if (rc) return rc;
    if (value.size() > 300) value.resize(300);  // the original read into 300 bytes
    if (value.size() <= 4) return sys::NO_ERROR;
    // Low byte first: 05 00 means 5 bytes of text. substr stops at the value's end if the length
    // runs past it.
    unsigned length = (unsigned char)value[2] | (unsigned char)value[3] << 8;
    std::string text = value.substr(4, length);
    out = text.c_str();
    return sys::NO_ERROR;
}

unsigned writeLongName(const Estring& path, const char* attributeName, const Estring& text) {
    std::string value;
    unsigned n = unsigned(text.length());
    // Empty text leaves the value without even a header, which removes the attribute.
    if (n) {
        value.push_back(char(EAT_ASCII & 0xFF));
        value.push_back(char(EAT_ASCII >> 8));
        value.push_back(char(n & 0xFF));
        value.push_back(char(n >> 8));
        value.append(text.c_str(), n);
    }
    return sys::writeXattr(path.c_str(), attributeName, value);
}

void dropStaleLongName(const Estring& oldPath, const Estring& newPath) {
    const char* oldName = oldPath.c_str() + (oldPath.findLast('\\') + 1);
    const char* newName = newPath.c_str() + (newPath.findLast('\\') + 1);
    // Compares exact bytes, where Estring would ignore ASCII case: a.txt to A.txt counts as a
    // rename, a move keeping the name does not.
    if (std::string(oldName) == newName) return;
    Estring current;
    if (readLongName(current, newPath, ".LONGNAME") == sys::NO_ERROR && !current.empty())
        writeLongName(newPath, ".LONGNAME", "");
}
