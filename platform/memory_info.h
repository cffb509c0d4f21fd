#pragma once
// The machine's physical memory, as the host reports it.
#include <cstdint>

namespace sys {

// Total and available physical memory in bytes (MemTotal and MemAvailable of
// /proc/meminfo, MemFree where the kernel has no MemAvailable). 0, or 110 when
// the figures cannot be read (both are then 0).
unsigned physicalMemory(uint64_t& total, uint64_t& available);

}  // namespace sys
