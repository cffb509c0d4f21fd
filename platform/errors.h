#pragma once
// Result numbers of the original system (0 = success), and the one place where a
// host errno becomes such a number.
#include <string>

namespace sys {

enum : unsigned {
    NO_ERROR = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_DRIVE = 15,
    ERROR_CURRENT_DIRECTORY = 16,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_NOT_READY = 21,
    ERROR_CRC = 23,
    ERROR_SEEK = 25,
    ERROR_GEN_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_LOCK_VIOLATION = 33,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_FILE_EXISTS = 80,
    ERROR_CANNOT_MAKE = 82,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INTERRUPT = 95,
    ERROR_BROKEN_PIPE = 109,
    ERROR_OPEN_FAILED = 110,
    ERROR_BUFFER_OVERFLOW = 111,
    ERROR_DISK_FULL = 112,
    ERROR_INVALID_NAME = 123,
    ERROR_NO_VOLUME_LABEL = 125,
    ERROR_DIR_NOT_EMPTY = 145,
    ERROR_BUSY = 170,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_EAS_NOT_SUPPORTED = 282,
    ERROR_NOT_OWNER = 288,
    ERROR_TOO_MANY_POSTS = 298,
    ERROR_ALREADY_POSTED = 299,
    ERROR_ALREADY_RESET = 300,
    ERROR_SEM_BUSY = 301,
    ERROR_TIMEOUT = 640,
    ERROR_UNKNOWN_HOST_ERROR = 65000,  // an errno the table below does not know
    ERROR_SOURCE_CHANGED = 65001,      // a copy's source changed while it was read
};

// The only errno -> result translation. ENOENT gives 2 when the parent directory of
// hostPath exists and 3 when it does not, as the original told the two apart.
// ENOTSUP (EOPNOTSUPP) gives 50.
unsigned fromErrno(int err, const std::string& hostPath);
// The same for making hostPath: ENOENT where its directory exists means the
// directory takes no new names (/proc, /sys), which is access denied.
unsigned creationError(int err, const std::string& hostPath);
// The same for extended-attribute calls, where ENOTSUP means the file system has
// no extended attributes: 282.
unsigned fromAttributeErrno(int err, const std::string& hostPath);

// Our own one-line text for a result number (every code fromErrno can return has
// one); nullptr for a number we have no text for.
const char* messageText(unsigned code);

}  // namespace sys
