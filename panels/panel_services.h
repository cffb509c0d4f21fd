#pragma once
// The few services of other layers that the directory model calls, in one place:
// national name comparison and case mapping, the text of a system error, the
// panel filter and the process-wide abort channel.
#include <cstdint>

#include "foundation/estring.h"

struct DirEntry;

// compareNames: through the national upper-case table, an underscore at the
// deciding position counting as 1.
int nameCompare(const char* a, const char* b);
// compareNational: through the national upper-case table.
int nationalCompare(const char* a, const char* b);
void upperText(char* text);
void lowerText(char* text);
// The system message for an error number, as a message box shows it.
Estring errorText(unsigned code);
// True when the panel filter expression admits the entry.
bool filterAccepts(const char* expression, const DirEntry& e);

// busyState (platform/break_state.h): 0 idle, 1 busy, 2 abort asked (Ctrl-Break), 3 waiting for a child.
uint8_t readBusyState();
void writeBusyState(uint8_t state);
