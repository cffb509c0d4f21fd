/*
 * Gathers what the host knows of one directory entry and spells its mode as ten characters.
 * unixEntry converts the path, takes the status of the entry itself, turns the owner and group
 * numbers into names and, for a symbolic link, adds its text and whether its target answers.
 * modeText needs just the mode value and touches no file.
 */
#include "platform/unix_entry.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/errors.h"

namespace sys {

namespace {

std::string userName(uid_t uid) {
    std::vector<char> buf(4096);
    struct passwd pw, *found = nullptr;
    // A number without an entry gives 0 with found still null, so both are tested. The name lies
    // in buf and is copied out by the return.
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
    return std::to_string(uid);
}

std::string groupName(gid_t gid) {
    std::vector<char> buf(4096);
    struct group gr, *found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

char typeLetter(uint32_t mode) {
    // The types are values of one field, not single flag bits, so the whole field is compared.
    switch (mode & S_IFMT) {
        case S_IFDIR: return 'd';
        case S_IFLNK: return 'l';
        case S_IFCHR: return 'c';
        case S_IFBLK: return 'b';
        case S_IFIFO: return 'p';
        case S_IFSOCK: return 's';
        default: return '-';
    }
}

}  // namespace

unsigned unixEntry(const std::string& systemPath, UnixEntry& out) {
    out = UnixEntry{};
    std::string host;
    if (unsigned rc = toHost(systemPath, host)) return rc;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return fromErrno(errno, host);
    out.mode = st.st_mode;
    out.owner = userName(st.st_uid);
    out.group = groupName(st.st_gid);
    if (S_ISLNK(st.st_mode)) {
        // A link may report size 0, hence the 255; readlink adds no terminator, so n alone sets
        // the length.
        std::vector<char> text(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(host.c_str(), text.data(), text.size());
        if (n >= 0) {
            std::string raw(text.data(), size_t(n));
            if (translate(raw, 1208, processCodePage(), out.target) != 0) out.target = raw;
        }
        struct stat target;
        out.link = ::stat(host.c_str(), &target) == 0 ? LINK_SYMBOLIC : LINK_BROKEN;
    }
    return NO_ERROR;
}

std::string modeText(uint32_t mode) {
    std::string s(10, '-');
    s[0] = typeLetter(mode);
    const char letters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (mode & (0400u >> i)) s[size_t(1 + i)] = letters[i];
    auto special = [&s, mode](size_t at, uint32_t bit, char set) {
        if (!(mode & bit)) return;
        // Mode 04755 has x at place 3 and gives 's'; 04644 has '-' there and gives 'S'.
        s[at] = s[at] == 'x' ? set : char(set - 'a' + 'A');
    };
    special(3, S_ISUID, 's');
    special(6, S_ISGID, 's');
    special(9, S_ISVTX, 't');
    return s;
}

}  // namespace sys
