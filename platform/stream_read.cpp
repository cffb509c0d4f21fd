/*
 * Waits with poll for one descriptor to become readable and then reads once, so fewer than n bytes
 * is a normal result.
 */
#include "platform/stream_read.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/errors.h"

namespace sys {

unsigned readAvailable(FileHandle h, void* buffer, uint32_t n, uint32_t& done, int waitMs, bool& ended) {
    done = 0;
    ended = false;
    if (h <= 0) return ERROR_INVALID_HANDLE;
    struct pollfd p = {h, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, waitMs);
    while (r < 0 && errno == EINTR);
    if (r < 0) return fromErrno(errno, {});
    if (r == 0) return NO_ERROR;
    // A hang-up with data still buffered also sets POLLIN, so those bytes are read before the end
    // is reported.
    if (!(p.revents & POLLIN)) {
        ended = (p.revents & (POLLHUP | POLLERR)) != 0;
        return NO_ERROR;
    }
    ssize_t got;
    do got = ::read(h, buffer, n);
    while (got < 0 && errno == EINTR);
    if (got < 0) return errno == EAGAIN ? NO_ERROR : fromErrno(errno, {});
    done = static_cast<uint32_t>(got);
    ended = got == 0;
    return NO_ERROR;
}

}  // namespace sys
