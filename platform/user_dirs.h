#pragma once
// What the shell's cd asks of the host: a user's home directory for "~user",
// and why a path cannot be entered, in the host's own words.
#include <string>

namespace sys {

// The home directory of the named user (the password database), or "" when
// there is no such user.
std::string homeOf(const std::string& user);

// Why hostPath cannot be entered as a directory, as the host's C library
// words it ("No such file or directory", "Not a directory", "Permission
// denied"), or "" when it can.
std::string enterProblem(const std::string& hostPath);

}  // namespace sys
