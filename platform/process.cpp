// Child processes. A foreground child gets its own process group and the
// terminal's foreground, so Ctrl-C and Ctrl-Z reach it and not vn; vn blocks
// SIGTTOU while it takes the foreground back. A stopped child is reported,
// continued and ended by its process group; which jobs exist is the caller's.
#include "platform/process.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"

namespace sys {

namespace {

// Classifies programs by their first bytes and linked libraries, finds and quotes them, and starts
// them in the terminal, captured through a pipe, or detached. runForeground and runCaptured share
// argvOf and childAttributes and wait with waitpid; runDetached forks twice and learns of a failed
// exec through a pipe, and startSession hands it a terminal command. holdInterrupts and
// releaseInterrupts share saved signal actions and a depth count, so their calls must pair. The
// terminal helpers save the modes of ttyFd, change them and put them back before they return.
bool readAt(int fd, uint64_t offset, void* buffer, size_t size) {
    return pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// One loadable segment: where it sits in memory and in the file. The size is the one in the file,
// so an address in the zero-filled tail of a segment matches no Load.
struct Load { uint64_t vaddr, offset, size; };

// The DT_NEEDED names of an ELF file (either class, little or big endian as
// the host is; other files give none).
template <typename Ehdr, typename Phdr, typename Dyn>
std::vector<std::string> neededLibraries(int fd) {
    std::vector<std::string> names;
    Ehdr eh;
    // The table is read in steps of sizeof(Phdr), so a file whose entries have another size is
    // turned away here.
    if (!readAt(fd, 0, &eh, sizeof eh) || eh.e_phentsize != sizeof(Phdr) || eh.e_phnum > 256) return names;
    std::vector<Load> loads;
    uint64_t dynOffset = 0, dynSize = 0;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Phdr ph;
        if (!readAt(fd, eh.e_phoff + uint64_t(i) * sizeof ph, &ph, sizeof ph)) return names;
        if (ph.p_type == PT_LOAD) loads.push_back({ph.p_vaddr, ph.p_offset, ph.p_filesz});
        if (ph.p_type == PT_DYNAMIC) dynOffset = ph.p_offset, dynSize = ph.p_filesz;
    }
    // The sizes come from the file itself, so this limit of 1 MiB and the one of 4 MiB on the
    // string table bound what a damaged file can make us allocate. A program with no dynamic
    // segment keeps dynSize at 0 and also ends here.
    if (!dynSize || dynSize > (1u << 20)) return names;
    std::vector<Dyn> dyn(dynSize / sizeof(Dyn));
    if (dyn.empty() || !readAt(fd, dynOffset, dyn.data(), dyn.size() * sizeof(Dyn))) return names;
    uint64_t strAddr = 0, strSize = 0;
    std::vector<uint64_t> needed;
    for (const Dyn& d : dyn) {
        if (d.d_tag == DT_NULL) break;
        if (d.d_tag == DT_STRTAB) strAddr = d.d_un.d_ptr;
        if (d.d_tag == DT_STRSZ) strSize = d.d_un.d_val;
        // The value is an offset into the string table, whose own tag may come later in the array,
        // so the names are looked up only after the loop.
        if (d.d_tag == DT_NEEDED) needed.push_back(d.d_un.d_val);
    }
    if (!strSize || strSize > (4u << 20)) return names;
    for (const Load& l : loads) {
        // DT_STRTAB holds a memory address, and the segment that covers it gives the file offset.
        // With vaddr 0x3000, offset 0x2000 and size 0x1000, the address 0x3400 is read from 0x2000
        // + 0x400 = 0x2400.
        if (strAddr < l.vaddr || strAddr >= l.vaddr + l.size) continue;
        std::string table(strSize, '\0');
        if (!readAt(fd, l.offset + (strAddr - l.vaddr), table.data(), strSize)) return names;
        // An offset beyond the table is skipped. A last name without its null byte still ends, at
        // the terminator std::string keeps after the table.
        for (uint64_t at : needed)
            if (at < strSize) names.emplace_back(table.c_str() + at);
        break;
    }
    return names;
}

// With position 0, rfind tests the start of the string alone and does not search the rest.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Linked against a graphical toolkit and not against a terminal library:
// programs such as vim.gtk3 or emacs that link both also run in a terminal.
bool graphicalOnly(const std::vector<std::string>& libs) {
    bool gui = false;
    for (const std::string& l : libs) {
        // A terminal library decides at once, wherever it stands in the list, so an earlier
        // graphical match is dropped.
        if (startsWith(l, "libtinfo") || startsWith(l, "libncurses")) return false;
        // The dot keeps relatives out: "libX11.so.6" matches, "libX11-xcb.so.1" does not.
        if (startsWith(l, "libX11.") || startsWith(l, "libwayland-client.") || startsWith(l, "libgtk-") ||
            startsWith(l, "libQt5Gui") || startsWith(l, "libQt6Gui") || startsWith(l, "libQt5Widgets") ||
            startsWith(l, "libQt6Widgets"))
            gui = true;
    }
    return gui;
}

void resetSignalsInChild() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
#if defined(__linux__) && defined(__x86_64__)
    // glibc's sigaction refuses the two signals it keeps for itself (32 and
    // 33); ignored by whoever started us, the program would inherit them
    // ignored. The kernel's own call sets them to their default.
    struct KernelSigaction {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    } kernelDefault{SIG_DFL, 0, nullptr, 0};
    for (int sig = 32; sig <= 33; ++sig)
        (void)syscall(SYS_rt_sigaction, sig, &kernelDefault, nullptr, sizeof kernelDefault.mask);
#endif
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The pointers lead into the strings of argv, which must stay alive and unchanged until the
// program has been started. The closing null pointer is what the exec functions take as the end of
// the list.
std::vector<char*> argvOf(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Runs `fn` with SIGTTOU blocked (a background process may then set the
// terminal's foreground group).
template <typename F>
void withoutTtou(F fn) {
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    fn();
    // Puts back the caller's mask instead of unblocking SIGTTOU, which the caller may have had
    // blocked already.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

// Tests run from the cheapest to the dearest: stat, then the first bytes, and for an executable
// ELF file its library list. ELF files and scripts without execute permission stay PLAIN.
ProgramKind programKind(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return ProgramKind::MISSING;
    if (!S_ISREG(st.st_mode)) return ProgramKind::PLAIN;
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ProgramKind::PLAIN;
    unsigned char head[EI_NIDENT] = {};
    ssize_t n = pread(fd, head, sizeof head, 0);
    ProgramKind kind = ProgramKind::PLAIN;
    const bool executable = access(hostPath.c_str(), X_OK) == 0;
    if (n >= 4 && std::memcmp(head, ELFMAG, SELFMAG) == 0) {
        if (executable) {
            std::vector<std::string> libs = head[EI_CLASS] == ELFCLASS64
                                                ? neededLibraries<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(fd)
                                                : neededLibraries<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(fd);
            kind = graphicalOnly(libs) ? ProgramKind::GRAPHICAL : ProgramKind::NATIVE;
        }
    } else if (n >= 2 && head[0] == '#' && head[1] == '!') {
        if (executable) kind = ProgramKind::NATIVE;
    } else if (n >= 2 && head[0] == 'M' && head[1] == 'Z') {
        // Execute permission is not asked for, as wine loads such a file and the host does not
        // execute it directly.
        kind = ProgramKind::WINDOWS;
    }
    ::close(fd);
    return kind;
}

bool desktopRunning() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset, here and in the other lookups of this kind
    // below.
    return (x && *x) || (w && *w);
}

bool insideTmux() {
    const char* t = std::getenv("TMUX");
    return t && *t;
}

std::string commandProcessor() {
    const char* c = std::getenv("COMSPEC");
    return c && *c ? c : "/bin/sh";
}

std::vector<std::string> commandProcessorArgs(const std::string& text) {
    return {commandProcessor(), "-c", text};
}

std::string quoteForShell(const std::string& word) {
    bool plain = !word.empty();
    for (unsigned char c : word)
        if (!(std::isalnum(c) || std::strchr("/._-+,:@%", c))) plain = false;
    if (plain) return word;
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') out += "'\\''";
        else if (c == '\\') out += "'\\\\'";   // outside the quotes: fish reads \\ and \' inside them as escapes
        else out += c;
    }
    return out + "'";
}

std::string findOnPath(const std::string& name) {
    if (name.empty()) return {};
    auto usable = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) return usable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The test is <= so that an empty last entry is still tried. For "/bin:" the second round
    // starts at 5, the size of the list, and gives ".", as an empty PATH entry means the current
    // directory.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string candidate = end > start ? list.substr(start, end - start) : std::string(1, '.');
        candidate += '/';
        candidate += name;
        if (usable(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

namespace {

// A child starts with every signal at its default, none blocked, in a
// process group of its own (or, away from the terminal, a session of its own).
void childAttributes(posix_spawnattr_t& attr, bool ownSession = false) {
    posix_spawnattr_init(&attr);
    // Every bit set: glibc's sigfillset leaves out the two signals it keeps
    // for itself (32 and 33), and posix_spawn would start the child with
    // those ignored, which the program it runs inherits.
    sigset_t all, none;
    std::memset(&all, 0xff, sizeof all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    if (!ownSession) posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        (ownSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP));
}

}  // namespace

namespace {

// Waits for the foreground child `pid` (the leader of its process group) to
// end or stop. A stop is reported through *stoppedGroup when there is one;
// otherwise the child is continued. The terminal goes back to vn either way.
int waitForeground(pid_t pid, int ttyFd, int* stoppedGroup, int* endSignal) {
    if (stoppedGroup) *stoppedGroup = 0;
    if (endSignal) *endSignal = 0;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WUNTRACED);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            status = -1;
            break;
        }
        if (WIFSTOPPED(status)) {
            // One that read the terminal before it had the foreground is
            // stopped by SIGTTIN or SIGTTOU: that is no stop of the user's.
            const int sig = WSTOPSIG(status);
            if (stoppedGroup && sig != SIGTTIN && sig != SIGTTOU) {
                *stoppedGroup = pid;
                break;
            }
            if (ttyFd >= 0) withoutTtou([&] { tcsetpgrp(ttyFd, pid); });
            kill(-pid, SIGCONT);
            continue;
        }
        break;
    }
    if (ttyFd >= 0) withoutTtou([&] { tcsetpgrp(ttyFd, getpgrp()); });
    if (status == -1) return -1;
    if (endSignal && WIFSIGNALED(status)) *endSignal = WTERMSIG(status);
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int runForeground(const std::vector<std::string>& argv, int ttyFd, unsigned* startError, int* stoppedGroup,
                  int* endSignal) {
    if (startError) *startError = 0;
    if (endSignal) *endSignal = 0;
    if (stoppedGroup) *stoppedGroup = 0;
    if (argv.empty()) return -1;
    // posix_spawn does not copy vn's address space: the start stays quick
    // however large the process has grown.
    posix_spawnattr_t attr;
    childAttributes(attr);
    std::vector<char*> args = argvOf(argv);
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        if (startError) *startError = fromErrno(err, argv[0]);
        return -1;
    }
    // The child may already read the terminal; one that got there first is
    // stopped by SIGTTIN or SIGTTOU and continued by the wait.
    if (ttyFd >= 0) withoutTtou([&] { tcsetpgrp(ttyFd, pid); });
    return waitForeground(pid, ttyFd, stoppedGroup, endSignal);
}

int continueForeground(int group, int ttyFd, int* stoppedGroup, int* endSignal) {
    if (stoppedGroup) *stoppedGroup = 0;
    if (endSignal) *endSignal = 0;
    int result = -1;
    if (group <= 0 || childEnded(group, &result)) return result;
    if (ttyFd >= 0) withoutTtou([&] { tcsetpgrp(ttyFd, group); });
    kill(-group, SIGCONT);
    return waitForeground(group, ttyFd, stoppedGroup, endSignal);
}

bool childEnded(int group, int* result) {
    int status = 0;
    pid_t r;
    while ((r = waitpid(group, &status, WNOHANG)) < 0 && errno == EINTR) {}
    if (r == 0) return false;
    // Gone (r < 0: not our child any more, already waited for).
    if (result) *result = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

void endStopped(int group) {
    if (group <= 0 || childEnded(group, nullptr)) return;
    // What a shell sends its stopped jobs when it exits: the hang-up, and
    // SIGCONT so that a stopped process gets it.
    kill(-group, SIGHUP);
    kill(-group, SIGCONT);
    // A program that takes its time over the hang-up is not waited for long.
    for (int i = 0; i < 100; ++i) {
        if (childEnded(group, nullptr)) return;
        usleep(10000);
    }
}

namespace {

// Starts argv away from the terminal: standard input /dev/null, standard
// output and error onto outFd and errFd, in hostDir when given, with every
// signal at its default and a session of its own, so that it has no
// controlling terminal to read a question's answer from (and its process
// group is the session's). The child's id, or -1 with *startError set.
pid_t spawnAway(const std::vector<std::string>& argv, const std::string& hostDir, int outFd, int errFd,
                unsigned* startError) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (!hostDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, hostDir.c_str());
    posix_spawnattr_t attr;
    childAttributes(attr, true);
    std::vector<char*> args = argvOf(argv);
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        if (startError) *startError = fromErrno(err, argv[0]);
        return -1;
    }
    return pid;
}

// The exit code of a child that ended with `status`, or -1 (signal says which).
int exitCodeOf(int status, int* signal) {
    if (WIFSIGNALED(status) && signal) *signal = WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appends n bytes to the end kept of a stream: the last `keep` bytes stay.
void keepEnd(std::string& kept, const char* bytes, size_t n, size_t keep) {
    kept.append(bytes, n);
    if (kept.size() > 2 * keep + 1) kept.erase(0, kept.size() - keep);
}

}  // namespace

int runCaptured(const std::vector<std::string>& argv, const std::string& hostDir, std::string* output,
                unsigned* startError, size_t maxOutput) {
    if (startError) *startError = 0;
    if (output) output->clear();
    if (argv.empty()) return -1;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (startError) *startError = fromErrno(errno, argv[0]);
        return -1;
    }
    const pid_t pid = spawnAway(argv, hostDir, pipeFds[1], pipeFds[1], startError);
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output && output->size() < maxOutput)
            output->append(buffer, std::min(static_cast<size_t>(n), maxOutput - output->size()));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return exitCodeOf(status, nullptr);
}

int runWatched(const std::vector<std::string>& argv, const std::string& hostDir, WatchedRun& run,
               unsigned* startError) {
    if (startError) *startError = 0;
    run.out.clear();
    run.err.clear();
    run.signal = 0;
    run.stopped = false;
    if (argv.empty()) return -1;
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        if (startError) *startError = fromErrno(errno, argv[0]);
        return -1;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        if (startError) *startError = fromErrno(errno, argv[0]);
        ::close(outPipe[0]), ::close(outPipe[1]);
        return -1;
    }
    const pid_t pid = spawnAway(argv, hostDir, outPipe[1], errPipe[1], startError);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]), ::close(errPipe[0]);
        return -1;
    }
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* kept[2] = {&run.out, &run.err};
    int open = 2;
    int status = 0;
    bool reaped = false;
    int64_t termAt = -1;  // milliseconds of the monotonic clock when SIGTERM went
    auto now = [] {
        timespec t {};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    int64_t lastPoll = now();
    char buffer[16384];
    // Until both streams end; a program that is gone but left a descendant
    // holding them open is not waited for past the next quiet tenth.
    while (open > 0) {
        const int ready = ::poll(fds, 2, 100);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                keepEnd(*kept[i], buffer, static_cast<size_t>(n), run.keepBytes);
                continue;
            }
            ::close(fds[i].fd);
            fds[i].fd = -1;
            --open;
        }
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid) reaped = true;
        if (reaped && ready == 0) break;
        const int64_t t = now();
        if (t - lastPoll >= 100 || ready == 0) {
            lastPoll = t;
            if (!run.stopped && run.poll && run.poll()) {
                run.stopped = true;
                ::kill(-pid, SIGTERM);
                termAt = t;
            }
        }
        if (termAt >= 0 && t - termAt >= 1000) {
            ::kill(-pid, SIGKILL);
            termAt = -1;
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    while (!reaped && waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return exitCodeOf(status, &run.signal);
}

std::string signalName(int signal) {
    const char* abbrev = ::sigabbrev_np(signal);
    return abbrev ? std::string("SIG") + abbrev : std::to_string(signal);
}

std::string signalDescription(int signal) {
    const char* text = ::strsignal(signal);
    return text ? text : "signal " + std::to_string(signal);
}

namespace {
// The actions that were in force before the outermost hold; they mean something only while
// holdDepth is above 0.
struct sigaction heldInt, heldQuit, heldTstp;
int holdDepth = 0;
}  // namespace

void holdInterrupts() {
    // Only the outermost call saves and sets. A nested one would save SIG_IGN as the old action,
    // and the final release would then leave the keys ignored for good.
    if (holdDepth++ > 0) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &heldInt);
    sigaction(SIGQUIT, &ignore, &heldQuit);
    sigaction(SIGTSTP, &ignore, &heldTstp);
}

void releaseInterrupts() {
    // A release without a hold does nothing, and with nested holds the last release restores the
    // actions.
    if (holdDepth == 0 || --holdDepth > 0) return;
    sigaction(SIGINT, &heldInt, nullptr);
    sigaction(SIGQUIT, &heldQuit, nullptr);
    sigaction(SIGTSTP, &heldTstp, nullptr);
}

// The pipe tells whether exec worked. A successful exec closes the write end through O_CLOEXEC, so
// the parent reads 0 bytes and returns 0; a failed one writes its errno first, and the parent
// translates that. The wait is for the start alone, not for the program to end.
unsigned runDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return 87;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return fromErrno(errno, argv[0]);
    // Built before the fork, so the child has no list to allocate between fork and exec.
    std::vector<char*> args = argvOf(argv);
    pid_t pid = fork();
    if (pid < 0) {
        ::close(report[0]), ::close(report[1]);
        return fromErrno(errno, argv[0]);
    }
    if (pid == 0) {
        ::close(report[0]);
        setsid();
        // A second fork: the program is nobody's child here and leaves no zombie.
        if (fork() != 0) _exit(0);
        int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        resetSignalsInChild();
        execvp(args[0], args.data());
        int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        _exit(127);
    }
    ::close(report[1]);
    int status = 0;
    // Collects the first child, which exits right after the second fork; the program itself is not
    // waited for.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    return got == static_cast<ssize_t>(sizeof err) ? fromErrno(err, argv[0]) : 0;
}

namespace {

std::string environmentText(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : std::string();
}

}  // namespace

std::string pagerCommand() {
    const std::string pager = environmentText("PAGER");
    return pager.empty() ? "less" : pager;
}

std::string editorCommand() {
    for (const char* name : {"VISUAL", "EDITOR"})
        if (std::string e = environmentText(name); !e.empty()) return e;
    return "vi";
}

std::string sessionPrefix() {
    if (insideTmux() && !findOnPath("tmux").empty()) return "tmux new-window";
    if (!desktopRunning()) return {};
    const std::string named = environmentText("TERMINAL");
    if (!named.empty() && !findOnPath(named).empty()) return quoteForShell(named) + " -e";
    if (!findOnPath("x-terminal-emulator").empty()) return "x-terminal-emulator -e";
    return {};
}

bool startSession(const std::string& prefix, const std::string& commandText, const std::string& hostDir) {
    // The prefix's program is looked for first: the shell that runs it is
    // detached and could not tell that it is missing.
    const size_t start = prefix.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    std::string program = prefix.substr(start, prefix.find_first_of(" \t", start) - start);
    // (sessionPrefix quotes a $TERMINAL that needs it)
    if (program.size() >= 2 && program.front() == '\'' && program.back() == '\'') program = program.substr(1, program.size() - 2);
    if (findOnPath(program).empty()) return false;
    // A tmux client that is not attached opens the window in its own
    // directory, and a terminal starts its program there.
    const std::vector<std::string> argv = commandProcessorArgs(prefix + " " + quoteForShell(commandProcessor()) + " -c " +
                                                               quoteForShell(commandText));
    std::string old;
    if (char* cwd = getcwd(nullptr, 0)) old = cwd, std::free(cwd);
    const bool moved = !hostDir.empty() && ::chdir(hostDir.c_str()) == 0;
    const unsigned r = runDetached(argv);
    if (moved && !old.empty()) (void)!::chdir(old.c_str());
    return r == 0;
}

void pauseForKey(int ttyFd, const char* prompt) {
    const int out = ttyFd >= 0 ? ttyFd : 1;
    (void)!::write(out, prompt, std::strlen(prompt));
    if (ttyFd < 0) return;
    termios saved {}, raw {};
    if (tcgetattr(ttyFd, &saved) != 0) return;
    raw = saved;
    // ISIG is left as it was, so Ctrl-C and Ctrl-Z keep the meaning they had. Without ICANON a key
    // arrives at once and not after Enter.
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(ttyFd, TCSANOW, &raw);
    unsigned char c;
    while (::read(ttyFd, &c, 1) < 0 && errno == EINTR) {}
    // The rest of a key that sends several bytes (an arrow, a function key).
    raw.c_cc[VMIN] = 0;
    // With VMIN 0 and VTIME 1 a read returns 0 after a tenth of a second of silence, which ends
    // the loop below. For an arrow key the first read took ESC, and this one drops "[A" so that it
    // does not appear as typed text.
    raw.c_cc[VTIME] = 1;
    tcsetattr(ttyFd, TCSANOW, &raw);
    unsigned char rest[32];
    while (::read(ttyFd, rest, sizeof rest) > 0) {}
    tcsetattr(ttyFd, TCSANOW, &saved);
    (void)!::write(out, "\r\n", 2);
}

namespace {

// The length of a cursor report "ESC [ row ; col R" ending `text`, or 0.
size_t reportAtEnd(const std::string& text) {
    if (text.empty() || text.back() != 'R') return 0;
    size_t i = text.size() - 1;
    int fields = 0;
    for (;;) {
        size_t digits = 0;
        while (i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1]))) --i, ++digits;
        if (!digits || i == 0) return 0;
        ++fields;
        if (text[i - 1] == ';' && fields == 1) {
            --i;
            continue;
        }
        if (fields != 2 || i < 2 || text[i - 1] != '[' || text[i - 2] != '\x1b') return 0;
        return text.size() - (i - 2);
    }
}

}  // namespace

bool cursorPosition(int ttyFd, int& row, int& col, std::string* typeAhead) {
    if (ttyFd < 0) return false;
    termios saved {}, raw {};
    if (tcgetattr(ttyFd, &saved) != 0) return false;
    raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 2;   // tenths of a second
    tcsetattr(ttyFd, TCSANOW, &raw);
    (void)!::write(ttyFd, "\x1b[6n", 4);
    std::string got;
    size_t report = 0;
    char c;
    // Ends with the report, after about 0.2 seconds without a byte, or at 4096 bytes. An R the
    // user typed does not end it, as reportAtEnd then gives 0. Single bytes are read so that
    // nothing after the report is taken from the terminal.
    while (got.size() < 4096 && ::read(ttyFd, &c, 1) == 1) {
        got += c;
        if (c == 'R' && (report = reportAtEnd(got)) != 0) break;
    }
    tcsetattr(ttyFd, TCSANOW, &saved);
    // What came before the answer was typed: it is the user's.
    if (typeAhead) typeAhead->assign(got, 0, got.size() - report);
    if (!report) return false;
    const std::string reply = got.substr(got.size() - report);
    // Skips ESC and "["; atoi stops at the semicolon, and the column is read from just behind it.
    row = std::atoi(reply.c_str() + 2);
    col = std::atoi(reply.c_str() + reply.find(';') + 1);
    return row > 0 && col > 0;
}

std::string privateTempDirectory() {
    const char* base = nullptr;
    // The first variable that is not empty decides; when its directory cannot be used, the later
    // ones are not tried.
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            base = v;
            break;
        }
    }
    std::string dir = std::string(base ? base : "/tmp");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir += "/vn-" + std::to_string(getuid());
    // An existing directory is no error yet, as the checks below decide whether it will do. They
    // use lstat, so a symbolic link is refused even when it leads to a suitable directory.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return dir;
}

unsigned createNewFile(const std::string& hostPath) {
    // O_EXCL makes the test for the name and the creation one step, so of two processes creating
    // the same name only one succeeds.
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? 80 : fromErrno(errno, hostPath);
    ::close(fd);
    return 0;
}

unsigned processId() { return static_cast<unsigned>(getpid()); }

}  // namespace sys
