// wildcardMatch on arbitrary patterns and names: pattern up to the first NUL,
// name after it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "panels/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t split = all.find('\0');
    const std::string pattern = all.substr(0, split);
    std::string name = split == std::string::npos ? "readme.txt" : all.substr(split + 1);
    name = name.substr(0, name.find('\0'));
    wildcardMatch(pattern.c_str(), name.c_str());
    return 0;
}
