/*
 * Passes the directory model's calls on to the functions that compare names, map case, fetch error
 * texts, evaluate filters and hold the busy state.
 */
#include "panels/panel_services.h"

#include "platform/break_state.h"

#include <atomic>

#include "foundation/os_services.h"
#include "panels/dir_entry.h"
#include "panels/filter.h"

namespace {


}  // namespace

int nationalCompare(const char* a, const char* b) { return compareNational(a, b); }
int nameCompare(const char* a, const char* b) { return compareNames(a, b); }
void upperText(char* text) { toUpperText(text); }
void lowerText(char* text) { toLowerText(text); }

Estring errorText(unsigned code)
{
    Estring text;
    systemMessage(text, code);
    return text;
}

bool filterAccepts(const char* expression, const DirEntry& e) { return evaluateFilter(expression, e); }

// Load and store are separate atomic steps, so a read followed by a write can overwrite a change
// made in between.
uint8_t readBusyState() { return sys::busyState.load(); }
void writeBusyState(uint8_t state) { sys::busyState.store(state); }
