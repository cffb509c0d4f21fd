/*
 * Translates host errno values into the system's result numbers and gives those numbers a text.
 * Most values map by a fixed table in fromErrno; ENOENT also needs a look at the disk to tell a
 * missing file from a missing directory. The variants for creating files and for extended
 * attributes handle the one errno that means something else there and leave the rest to fromErrno.
 * Nothing is stored between calls, but the disk check may itself change errno, so a caller that
 * still needs the value must save it first.
 */
#include "platform/errors.h"

#include <cerrno>
#include <sys/stat.h>

namespace sys {

namespace {

// ENOENT: is the parent directory there? Only then is it the file that is missing.
bool parentExists(const std::string& hostPath) {
    // Trailing slashes are left out so that the parent of "/a/b/" is "/a" and not "/a/b".
    std::string::size_type end = hostPath.size();
    while (end > 1 && hostPath[end - 1] == '/') --end;
    std::string::size_type slash = hostPath.rfind('/', end - 1);
    if (slash == std::string::npos) return true;  // relative name in the working dir
    // For "/name" the text before the slash is empty, so the root is named outright.
    std::string parent = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
    struct stat st;
    // stat follows links, so a link to a directory counts as a parent. A parent that exists but is
    // a plain file does not.
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// For a new "/proc/x" the host says ENOENT although "/proc" is there, and the result is 5. If the
// parent is missing as well, fromErrno gives 3.
unsigned creationError(int err, const std::string& hostPath) {
    if (err == ENOENT && parentExists(hostPath)) return ERROR_ACCESS_DENIED;
    return fromErrno(err, hostPath);
}

// hostPath is looked at for ENOENT only. It should be the path the failed call was about, or the
// choice between 2 and 3 is made from the wrong directory.
unsigned fromErrno(int err, const std::string& hostPath) {
    switch (err) {
    case 0: return NO_ERROR;
    case ENOENT: return parentExists(hostPath) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    // Callers that open with O_NOFOLLOW get ELOOP for a link itself and must handle that first, as
    // openCopySource does.
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return ERROR_NOT_READY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EIO: return ERROR_CRC;
    case ESPIPE: return ERROR_SEEK;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    // rmdir may also report a directory that is not empty this way, so removeDirRef tests for it
    // before coming here.
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL:
    case EFAULT:
    case ERANGE: return ERROR_INVALID_PARAMETER;
    case EINTR: return ERROR_INTERRUPT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    // EOPNOTSUPP is the same number. Only attribute calls mean "no extended
    // attributes here" by it (fromAttributeErrno); elsewhere it is a refused request.
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case ENOSYS: return ERROR_INVALID_FUNCTION;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    // Keeps an unlisted errno a failure: the number is not 0 and has a text of its own in
    // messageText.
    default: return ERROR_UNKNOWN_HOST_ERROR;
    }
}

unsigned fromAttributeErrno(int err, const std::string& hostPath) {
    return err == ENOTSUP ? ERROR_EAS_NOT_SUPPORTED : fromErrno(err, hostPath);
}

// The texts are string literals, so the caller must not free them and may keep the pointer. A new
// result number needs a case here, or callers get nullptr for it.
const char* messageText(unsigned code) {
    switch (code) {
    case NO_ERROR: return "The operation completed successfully.";
    case ERROR_INVALID_FUNCTION: return "The operation is not supported here.";
    case ERROR_FILE_NOT_FOUND: return "The file cannot be found.";
    case ERROR_PATH_NOT_FOUND: return "The path cannot be found.";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many files are open.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is not valid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "There is not enough memory.";
    case ERROR_INVALID_DRIVE: return "The drive does not exist.";
    case ERROR_CURRENT_DIRECTORY: return "The current directory cannot be removed.";
    case ERROR_NOT_SAME_DEVICE: return "The file cannot be moved to another file system.";
    case ERROR_NO_MORE_FILES: return "There are no more files.";
    case ERROR_WRITE_PROTECT: return "The file system is read-only.";
    case ERROR_NOT_READY: return "The drive is not ready.";
    case ERROR_CRC: return "An input or output error occurred on the device.";
    case ERROR_SEEK: return "The file position cannot be moved.";
    case ERROR_GEN_FAILURE: return "The device reported a general failure.";
    case ERROR_SHARING_VIOLATION: return "The file is in use by another program.";
    case ERROR_LOCK_VIOLATION: return "A part of the file is locked.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_FILE_EXISTS: return "The file already exists.";
    case ERROR_CANNOT_MAKE: return "The file or directory cannot be created.";
    case ERROR_INVALID_PARAMETER: return "A parameter is not valid.";
    case ERROR_INTERRUPT: return "The operation was interrupted.";
    case ERROR_BROKEN_PIPE: return "The pipe has been closed.";
    case ERROR_OPEN_FAILED: return "The file cannot be opened.";
    case ERROR_BUFFER_OVERFLOW: return "The data does not fit into the buffer.";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_INVALID_NAME: return "The file name is not valid.";
    case ERROR_NO_VOLUME_LABEL: return "The volume has no label.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_BUSY: return "The resource is in use.";
    case ERROR_FILENAME_EXCED_RANGE: return "The file name is too long.";
    case ERROR_EAS_NOT_SUPPORTED: return "The file system does not support extended attributes.";
    case ERROR_NOT_OWNER: return "The semaphore is not owned by this thread.";
    case ERROR_TOO_MANY_POSTS: return "The semaphore has been posted too often.";
    case ERROR_ALREADY_POSTED: return "The event has already been posted.";
    case ERROR_ALREADY_RESET: return "The event is already reset.";
    case ERROR_SEM_BUSY: return "The semaphore is in use.";
    case ERROR_TIMEOUT: return "The wait timed out.";
    case ERROR_UNKNOWN_HOST_ERROR: return "The operating system reported an unexpected error.";
    case ERROR_SOURCE_CHANGED: return "The file changed while it was being copied.";
    default: return nullptr;
    }
}

}  // namespace sys
