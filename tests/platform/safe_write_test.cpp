// Backups of files in directories the user cannot write go to the user's
// private backup directory, with the original's permissions, and are found
// there again; never in a shared temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/safe_write.h"

namespace {

namespace fs = std::filesystem;

// The backup steps run in a forked child, which reports through its exit code: 0 for success, 10
// to 17 for the step that failed. A failed gtest check there would be recorded only in the child's
// copy of the process.
TEST(SafeWrite, BackupOfAFileInAnUnwritableDirectoryIsPrivate) {
    std::random_device rd;
    const fs::path root = fs::temp_directory_path() / ("vn-safe-" + std::to_string(rd()));
    const fs::path locked = root / "locked", home = root / "home";
    fs::create_directories(locked);
    fs::create_directories(home);
    std::ofstream(locked / "f.txt") << "secret";
    ::chmod((locked / "f.txt").c_str(), 0600);
    // An ordinary user: the directory is not writable for it, the file is.
    const uid_t nobody = 65534;
    // Root ignores permission bits, so a root run hands the tree to an ordinary uid and the child
    // switches to it.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ::chown(root.c_str(), nobody, nobody);
        ::chown(home.c_str(), nobody, nobody);
        ::chown(locked.c_str(), nobody, nobody);
        ::chown((locked / "f.txt").c_str(), nobody, nobody);
    }
    ::chmod(locked.c_str(), 0555);
    pid_t pid = fork();
    if (pid == 0) {
        // The group has to change first: once the uid is dropped, the process may no longer change
        // its gid.
        if (asRoot && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) _exit(10);
        ::setenv("XDG_CACHE_HOME", home.c_str(), 1);
        std::string name, temporary, backup;
        sys::toSystem((locked / "f.txt").string(), name);
        sys::ReplaceInfo how;
        // Replacing by rename needs a writable directory, so byRename must be false here.
        if (sys::replaceInfo(name, how) != 0 || !how.exists || how.byRename) _exit(11);
        sys::FileHandle h = 0;
        if (sys::createBackup(name, h, temporary) != 0) _exit(12);
        uint32_t done = 0;
        sys::writeFile(h, "secret", 6, done);
        sys::closeFile(h);
        if (sys::publishBackup(name, temporary, backup) != 0) _exit(13);
        std::string host;
        sys::toHost(backup, host);
        const fs::path dir = home / "vn" / "backup";
        struct stat st {}, d {};
        if (::stat(host.c_str(), &st) != 0 || ::stat(dir.c_str(), &d) != 0) _exit(14);
        if (fs::path(host).parent_path() != dir) _exit(15);
        // The file repeats the 0600 of the original, and the directory admits its owner only.
        if ((st.st_mode & 0777) != 0600 || (d.st_mode & 0777) != 0700) _exit(16);
        std::vector<std::string> found = sys::leftoverBackups(name);
        if (found.size() != 1 || found[0] != backup) _exit(17);
        // _exit skips the exit handlers and stream flushing inherited from the parent, which must
        // run there only.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ::chmod(locked.c_str(), 0755);
    // Deleting f.txt needs write permission on its directory, hence the chmod before this.
    fs::remove_all(root);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
