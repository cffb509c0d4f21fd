/*
 * Passes drive and directory requests to the platform layer and hands back its error codes, zero
 * meaning success.
 */
#include "foundation/os_services.h"

#include "platform/drives.h"
#include "platform/errors.h"

#include <string>

unsigned setCurrentPath(const Estring& path) {
    // The drive changes first; if that fails, the directory is left alone.
    if (path.length() >= 2 && path[1] == ':')
        if (unsigned rc = sys::setCurrentDrive(path[0])) return rc;
    return sys::setCurrentDir(path.c_str());
}

unsigned setCurrentDrive(char letter) { return sys::setCurrentDrive(letter); }

char currentDrive() { return sys::currentDrive(); }

unsigned currentDirectory(Estring& out, char letter) {
    // Clearing bit 0x20 makes the letter upper case: 'c' (0x63) becomes 'C' (0x43).
    char drive = letter ? char(letter & ~0x20) : sys::currentDrive();
    std::string dir;
    unsigned rc = sys::currentDir(drive, dir);
    if (rc) {
        out = "";
        return rc;
    }
    // With the three bytes of "X:\" the result stays within 301.
    if (dir.size() > 298) dir.resize(298);
    out = (std::string(1, drive) + ":\\" + dir).c_str();
    return sys::NO_ERROR;
}

uint32_t logicalDrives() { return sys::driveMap(); }
