#pragma once
// Reading and writing the ini file, and the four association lists it fills.
//
// Format: lines of at most 198 characters (longer ones are taken in pieces),
// trimmed; ten section headers; "key=value" in the archiver sections and
// "[General Options]", "pattern: value" in the list sections (and as an
// association in "[General Options]"). Written with CR LF through a "!!!"
// temporary file that replaces the old file.
#include <cstddef>
#include <cstdint>

#include "panels/associations.h"
#include "foundation/estring.h"


// Reads the ini file. Not reloading: every setting first gets its default, and
// "[General Options]" is taken in. Reloading: only the association lists (emptied
// first) and the archiver sections are taken in.
void loadConfig(bool reloading);

// Writes every setting to the ini file (re-reading its lists and archiver
// sections first). 0 on success, otherwise the code of the failure, which has
// been shown.
unsigned saveConfig();

// Writes only the named "[General Options]" keys with their present values
// into the ini file as it is on the disk (the other lines stay as they are;
// keys it lacks are added to the section). Without an ini file, saveConfig.
unsigned saveConfigKeys(const char* const* names, int count);

// The ini file to read or to write.
Estring iniPath(bool forWriting);


// Handles the text of an ini file held in memory as loadConfig handles the file
// (without the defaults and the corrections of a fresh load).
void readIniText(const char* data, size_t size, bool reloading);

// What a fresh load does to the screen and keyboard; filled in by start-up.
// Empty entries are skipped.
struct ConfigLoadEffects {
    void (*applyNumLock)() = nullptr;
    // Sets the text mode to `rows` lines (132 columns when wide).
    void (*setScreenLines)(int rows, bool wide) = nullptr;
};
extern ConfigLoadEffects configLoadEffects;

