#pragma once
// The process's mount table, kept by the volume queries (internal to the
// platform layer).
#include <string>
#include <vector>

namespace sys {

// Every mount point as a host path; empty when the table cannot be read.
std::vector<std::string> mountPoints();

}  // namespace sys
