#pragma once
// Commands that change properties of files in place: attributes (Ctrl-A), the
// last-write date and time (Files menu), the case of names (Ctrl-C) and the
// volume label. The first three act on the tagged entries or the cursor entry;
// every failure goes to the error prompt (Retry, Skip, Cancel).
#include <cstdint>

#include "foundation/estring.h"
#include "platform/owners.h"

struct PanelState;
struct DirEntry;

void attributesCommand(PanelState& panel);
// Writes attributes (dates untouched), prompting on errors; the last result.
unsigned setAttributes(const char* name, uint32_t attributes);
// The owner, group and permission change of the dialog's Unix part on one
// entry and, when inside is set, on everything in it. A step skipped at the
// error prompt leaves the others to be done; 0, or the last code (negative
// for Cancel).
int applyModeChange(const char* name, const sys::ModeChange& change, bool inside);

void dateCommand(PanelState& panel);
// Sets the last-write date and time of one entry; true when the user cancelled.
bool setDateTime(const char* name, uint16_t date, uint16_t time);
// A valid date of 1980 to 2099 and time of day.
bool validDateTime(int year, int month, int day, int hour, int minute, int second);

void caseCommand(PanelState& panel);
// Renames one entry to its name in the modes ('l', 'u', 'm', 'n') for the name
// part and the extension; true when the user cancelled.
bool changeCase(const char* name, char nameMode, char extensionMode);
// The name after changeCase's conversion, without renaming.
Estring caseChangedName(const char* name, char nameMode, char extensionMode);
void applyCaseMode(char* text, char mode);

void labelCommand(PanelState& panel);
