#include "panels/panel_services.h"

#include <atomic>

#include "foundation/os_services.h"
#include "panels/dir_entry.h"
#include "panels/filter.h"

namespace {

std::atomic<uint8_t> busy{0};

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

uint8_t readBusyState() { return busy.load(std::memory_order_relaxed); }
void writeBusyState(uint8_t state) { busy.store(state, std::memory_order_relaxed); }
