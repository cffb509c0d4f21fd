/*
 * Reads, writes and lists extended attributes through the host's xattr calls. The path-level
 * functions convert the path with toHost() and put "user." before the name, then hand over to the
 * host-level pair, which takes both as given. Failures go through xattrError(), except a missing
 * attribute, which counts as success with an empty value.
 */
#include "platform/xattr.h"

#include "platform/drives.h"
#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace sys {

namespace {

unsigned xattrError(int err, const std::string& host) {
    // ENOTSUP on a file system without user attributes; EPERM on files where the
    // user namespace is not allowed (symbolic links, devices).
    if (err == EPERM && !host.empty()) return ERROR_EAS_NOT_SUPPORTED;
    return fromAttributeErrno(err, host);
}

}  // namespace

unsigned readHostXattr(const std::string& hostPath, const char* hostName, std::string& value) {
    value.clear();
    // Asks for the size, then reads. Another process may enlarge the value between the two calls;
    // the read then fails with ERANGE and the loop asks again.
    for (;;) {
        ssize_t n = ::getxattr(hostPath.c_str(), hostName, nullptr, 0);
        if (n < 0) {
            if (errno == ENODATA) return NO_ERROR;
            return xattrError(errno, hostPath);
        }
        value.resize(size_t(n));
        // A size of 0 skips the second call, since getxattr() with a zero size would only report
        // the length again.
        ssize_t m = n ? ::getxattr(hostPath.c_str(), hostName, value.data(), value.size()) : 0;
        if (m >= 0) {
            // The value may also have shrunk since the size was asked, so the length really read
            // counts.
            value.resize(size_t(m));
            return NO_ERROR;
        }
        if (errno != ERANGE) {
            value.clear();
            if (errno == ENODATA) return NO_ERROR;
            return xattrError(errno, hostPath);
        }
    }
}

unsigned writeHostXattr(const std::string& hostPath, const char* hostName, const std::string& value) {
    // An empty value is never stored: it means removal, which matches readHostXattr() giving an
    // empty value for a missing attribute.
    if (value.empty()) {
        if (::removexattr(hostPath.c_str(), hostName) == 0 || errno == ENODATA) return NO_ERROR;
        return xattrError(errno, hostPath);
    }
    if (::setxattr(hostPath.c_str(), hostName, value.data(), value.size(), 0) == 0) return NO_ERROR;
    return xattrError(errno, hostPath);
}

unsigned readXattr(const std::string& path, const std::string& name, std::string& value) {
    std::string host;
    value.clear();
    if (unsigned rc = toHost(path, host)) return rc;
    return readHostXattr(host, ("user." + name).c_str(), value);
}

unsigned writeXattr(const std::string& path, const std::string& name, const std::string& value) {
    std::string host;
    if (unsigned rc = toHost(path, host)) return rc;
    return writeHostXattr(host, ("user." + name).c_str(), value);
}

unsigned listXattrs(const std::string& path, std::vector<std::string>& names) {
    std::string host;
    names.clear();
    if (unsigned rc = toHost(path, host)) return rc;
    std::string buf;
    for (;;) {
        ssize_t n = ::listxattr(host.c_str(), nullptr, 0);
        if (n < 0) return xattrError(errno, host);
        buf.resize(size_t(n));
        ssize_t m = n ? ::listxattr(host.c_str(), buf.data(), buf.size()) : 0;
        if (m >= 0) {
            buf.resize(size_t(m));
            break;
        }
        if (errno != ERANGE) return xattrError(errno, host);
    }
    // The list is a run of names, each ended by a zero byte: after "user.a" (6 characters) at 0
    // the next name starts at 7. Names of other namespaces are passed over, and so is
    // user.vn.attrib, which callers therefore do not see.
    for (size_t i = 0; i < buf.size();) {
        const char* s = buf.c_str() + i;
        size_t len = std::strlen(s);
        if (std::strncmp(s, "user.", 5) == 0 && std::strcmp(s, "user.vn.attrib") != 0)
            names.emplace_back(s + 5);
        i += len + 1;
    }
    return NO_ERROR;
}

}  // namespace sys
