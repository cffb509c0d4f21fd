// The user-menu file parser on arbitrary text: every entry found has a key
// and a position inside the text, and its command lines can be read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands/user_menu.h"
#include "foundation/display_text.h"
#include "foundation/os_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool tables = (buildCaseTables(), true);
    (void)tables;
    const std::string text(reinterpret_cast<const char*>(data), size);
    MenuStore entries;
    const int longest = parseMenu(text, entries);
    if (longest < 0) std::abort();
    for (int32_t i = 0; i < entries.count; ++i) {
        MenuEntry* e = entries.at(i);
        if (e->key == 0 || e->position < 0 || static_cast<size_t>(e->position) > text.size()) std::abort();
        if (displayWidth(e->title.c_str()) > longest) std::abort();  // the widest title, in cells
        for (const std::string& line : menuCommandLines(text, e->position))
            if (line.empty()) std::abort();
    }
    return 0;
}
