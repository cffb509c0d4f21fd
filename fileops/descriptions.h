#pragma once
// File descriptions: a hidden "descript.ion" in a directory holds one line per
// described file (its name, in double quotes when it holds a blank or a '%' or
// begins with '-', one blank, the description, CR LF). The functions keep the
// lines in step when files are copied, moved and deleted; a description file
// that cannot be opened is passed over silently.
#include "foundation/estring.h"
#include "foundation/std_file.h"

constexpr const char* descriptionFileName = "descript.ion";

// Opens the description file of the path's directory (the current directory
// for a bare name); name (optional) gets the path's last component. Waits for
// a file in use by another program, up to 100 times 50 ms.
int openDescriptions(const char* path, Estring* name, StdFile& file, bool write, bool create);
// The description of `name` in an open description file; false when none.
bool findDescription(StdFile& file, const char* name, Estring& description);
// Copies the source's line (from the open description file of its directory)
// to the target's directory.
void copyDescription(const char* source, const char* target, StdFile& file);
// Sets the target's line, replacing any it had.
void appendDescription(const char* target, const char* text);
// Removes the path's line; a description file left empty is deleted (other, the
// caller's open description file of the same directory, is closed first).
// True when the description file was deleted.
bool removeDescription(const char* path, StdFile* other);
// copyDescription, then removeDescription of the source.
void moveDescription(const char* source, const char* target, StdFile& file);
