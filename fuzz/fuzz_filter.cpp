// evaluateFilter on arbitrary expressions. The first bytes pick the entry's
// fields; the rest, up to a NUL, is the expression; after it comes the name.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "panels/filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    DirEntryBuffer buffer{};
    DirEntry& e = buffer.entry;
    std::memcpy(&e.size, data, 8);
    e.attributes = data[8];
    e.date = uint16_t(data[9] | data[10] << 8);
    e.time = uint16_t(data[11] << 8);
    const std::string rest(reinterpret_cast<const char*>(data + 12), size - 12);
    const std::string expression = rest.substr(0, rest.find('\0'));
    std::string name = rest.size() > expression.size() ? rest.substr(expression.size() + 1) : "file.txt";
    name = name.substr(0, std::min<size_t>(name.find('\0'), 266));
    std::memcpy(e.name, name.c_str(), name.size() + 1);
    evaluateFilterDetailed(expression.c_str(), e);
    evaluateFilterName(expression.c_str(), e.name);
    return 0;
}
