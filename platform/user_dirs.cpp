/*
 * Looks up a user's home directory and words the reason why a directory cannot be entered, both
 * from the C library's answers.
 */
#include "platform/user_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace sys {

std::string homeOf(const std::string& user) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit: 16384 bytes become 32768, and so on. Other failures
    // leave found null.
    while (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
}

std::string enterProblem(const std::string& hostPath) {
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    // On a directory X_OK asks for search permission, not for reading.
    if (access(hostPath.c_str(), X_OK) != 0) return std::strerror(errno);
    return "";
}

}  // namespace sys
