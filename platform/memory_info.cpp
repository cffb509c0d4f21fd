/*
 * Reads /proc/meminfo line by line, picks out three figures in whatever order they come, and
 * converts them from kB to bytes.
 */
#include "platform/memory_info.h"

#include <cstdio>
#include <cstring>

namespace sys {

unsigned physicalMemory(uint64_t& total, uint64_t& available) {
    total = available = 0;
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return 110;
    uint64_t memFree = 0;
    bool haveAvailable = false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemTotal: %llu", &kb) == 1) {
            total = kb * 1024;
        } else if (std::sscanf(line, "MemAvailable: %llu", &kb) == 1) {
            available = kb * 1024;
            haveAvailable = true;
        } else if (std::sscanf(line, "MemFree: %llu", &kb) == 1) {
            memFree = kb * 1024;
        }
    }
    std::fclose(f);
    // Decided only after the whole file is read, and by a flag, so that a genuine MemAvailable of
    // 0 is not replaced by MemFree.
    if (!haveAvailable) available = memFree;
    return total ? 0 : 110;
}

}  // namespace sys
