#pragma once
// The Unix side of a file: its permission bits, owner and group, and the users
// and groups of the system by name. Paths are system paths (drives.h); results
// are the original numbers (errors.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sys {

// An owner or group left as it is.
constexpr uint32_t KEEP_ID = 0xFFFFFFFFu;

struct HostOwnership {
    uint32_t mode = 0;  // permission bits, 07777
    uint32_t uid = 0, gid = 0;
    bool directory = false;
};

// Of the file a path names (a symbolic link is followed).
unsigned hostOwnership(const std::string& path, HostOwnership& out);
unsigned setHostMode(const std::string& path, uint32_t mode);
// KEEP_ID for the one not to change.
unsigned setHostOwner(const std::string& path, uint32_t uid, uint32_t gid);

// The name of a user or group; its number as text when it has none.
std::string userName(uint32_t uid);
std::string groupName(uint32_t gid);
// A name, or a number, typed by the user; false when neither is known.
bool userId(const std::string& nameOrNumber, uint32_t& uid);
bool groupId(const std::string& nameOrNumber, uint32_t& gid);
// Every user and group of the system, sorted by name.
std::vector<std::string> userNames();
std::vector<std::string> groupNames();

// A change of permission bits and owner, as chmod and chown make it.
struct ModeChange {
    uint32_t set = 0, clear = 0;  // bits of 07777
    // chmod's X: the execute bits of set go only to directories and to files
    // some execute bit of which is already on.
    bool executeDirectoriesOnly = false;
    uint32_t uid = KEEP_ID, gid = KEEP_ID;
};

uint32_t changedMode(uint32_t mode, bool directory, const ModeChange& change);

// What the caller answers to a failure inside changeTree.
enum ChangeAnswer { CHANGE_RETRY, CHANGE_SKIP, CHANGE_CANCEL };
using ChangeErrorHandler = std::function<ChangeAnswer(const std::string& systemPath, unsigned code)>;

// Applies the change to everything below systemDir (not to systemDir itself).
// Symbolic links are not followed: a link gets the owner change only (as chown
// -R -h does), never a mode change; pseudo file systems are not entered. 0 at
// the end, 95 (interrupted) when the handler answered Cancel, or the error of
// opening systemDir.
unsigned changeTree(const std::string& systemDir, const ModeChange& change, const ChangeErrorHandler& onError);

}  // namespace sys
