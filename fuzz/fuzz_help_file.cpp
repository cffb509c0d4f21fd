// The help file reader on arbitrary bytes: every topic search stays inside
// the data and gives lines within the window's limits. The same bytes as a
// help source go through the compiler, whose output must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dialogs/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int topic : {0, 1, 3, 100, int(HELP_LAST_TOPIC), -1}) {
        const HelpPage page = findHelpPage(data, size, topic);
        if (page.lines.size() > HELP_MAX_LINES) std::abort();
        for (const std::string& line : page.lines)
            if (line.size() > HELP_LINE_WIDTH) std::abort();
    }
    std::string error;
    const std::string compiled = compileHelpSource(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!compiled.empty() &&
        findHelpPage(reinterpret_cast<const uint8_t*>(compiled.data()), compiled.size(), HELP_LAST_TOPIC).topic !=
            HELP_LAST_TOPIC)
        std::abort();
    return 0;
}
