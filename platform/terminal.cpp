/*
 * Moves the terminal between the shell's settings and a raw full-screen mode, and keeps the way
 * back available to signal handlers. start saves the old termios, prepares the leave and enter
 * strings, installs the handlers and then enters; suspend and resume lend the terminal out in
 * between, and stop undoes the rest. Handlers work from the plain copies in sigState, which
 * rebuildRestore renews when the extra modes change, and report to the main loop through a pipe
 * read by drainSignals. A session on a sink writes to a string and leaves tty and signals alone.
 */
#include "platform/terminal.h"

#include "platform/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sys {
namespace {

static_assert(sizeof(termios) <= 128);

constexpr const char* ESC = "\x1b";

// What the signal handlers see. They run on whatever thread the kernel picks,
// so everything here is plain data written with the handled signals blocked.
struct SignalState {
    char restore[2048];          // leave modes + title pop
    volatile sig_atomic_t restoreLen;
    char enter[2048];            // modes, for SIGCONT
    volatile sig_atomic_t enterLen;
    termios saved;
    termios raw;
    volatile sig_atomic_t haveTermios;
    volatile sig_atomic_t inFd, outFd;
    volatile sig_atomic_t live;  // started and not suspended
    // Made by the first start that succeeds in it and kept open across stop, so a later start
    // reuses it. Both ends are -1 without a pipe.
    int pipe[2];
};
SignalState sigState = {{}, 0, {}, 0, {}, {}, 0, -1, -1, 0, {-1, -1}};
Terminal* realSession = nullptr;  // the one Terminal started on the tty

// Every signal whose default action ends the process (SIGKILL aside, which
// cannot be caught): the terminal is restored before it takes effect.
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,    SIGABRT, SIGTERM, SIGHUP,
                                SIGQUIT, SIGTRAP, SIGSYS,  SIGPIPE,   SIGALRM, SIGUSR1, SIGUSR2,
                                SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT};
// Ignored: Ctrl-C is a key in raw mode, so SIGINT can only come from outside
// and must not end the program; hitting the file-size limit must make the
// write fail (and the caller roll back) instead of killing us mid-save.
constexpr int ignoredSignals[] = {SIGINT, SIGXFSZ};

void blockHandled(sigset_t& old) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : fatalSignals) sigaddset(&set, s);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &set, &old);
}

void unblock(const sigset_t& old) { pthread_sigmask(SIG_SETMASK, &old, nullptr); }

// Short writes go on from where they stopped. An error other than EINTR or EAGAIN drops the rest
// silently, since callers get no result.
void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // A non-blocking tty that is full: wait until it drains.
                fd_set fds;
                FD_ZERO(&fds);
                FD_SET(fd, &fds);
                select(fd + 1, nullptr, &fds, nullptr, nullptr);
                continue;
            }
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// While the session is suspended or stopped, live is 0 and the terminal is left as its current
// user has it.
void restoreFromSignal() {
    if (!sigState.live) return;
    writeAll(sigState.outFd, sigState.restore, static_cast<size_t>(sigState.restoreLen));
    if (sigState.haveTermios) tcsetattr(sigState.inFd, TCSANOW, &sigState.saved);
}

// The handler may have interrupted code that is about to read errno, so it is put back. The pipe
// is non-blocking: when it is full the byte is dropped instead of hanging the handler.
void notifyPipe(char c) {
    int saved = errno;
    if (sigState.pipe[1] >= 0) (void)!::write(sigState.pipe[1], &c, 1);
    errno = saved;
}

void onFatal(int sig) {
    removeTemporaries();  // a save cut short leaves no hidden copy behind
    restoreFromSignal();
    sigState.live = 0;
    // With the default action back in place, raising the signal again ends the process by that
    // same signal, so the parent sees the true cause.
    signal(sig, SIG_DFL);
    raise(sig);
}

// tcsetattr from a background process group brings SIGTTOU, which stops the process by default;
// the handlers therefore ask this before they take the terminal back.
bool inForeground() { return tcgetpgrp(sigState.inFd) == getpgrp(); }

// Restores the terminal, really stops, and takes the terminal back once continued. live is 0
// across the stop, so onContinue, which runs on the same SIGCONT, merely sends its byte and the
// modes are entered again here.
void onStop(int) {
    int savedErrno = errno;
    bool wasLive = sigState.live;
    restoreFromSignal();
    sigState.live = 0;
    signal(SIGTSTP, SIG_DFL);
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    // SIGTSTP is blocked while its own handler runs; without unblocking it, the raise below would
    // stay pending and the process would not stop here.
    pthread_sigmask(SIG_UNBLOCK, &set, &old);
    raise(SIGTSTP);  // stops here until SIGCONT
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The default action set for the stop has replaced this handler, so it is installed again for
    // the next Ctrl-Z.
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
    if (wasLive && inForeground()) {
        if (sigState.haveTermios) tcsetattr(sigState.inFd, TCSANOW, &sigState.raw);
        writeAll(sigState.outFd, sigState.enter, static_cast<size_t>(sigState.enterLen));
        sigState.live = 1;
    }
    notifyPipe('C');
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    // After SIGSTOP (which we cannot catch) the shell may have changed termios.
    if (sigState.live && inForeground()) {
        if (sigState.haveTermios) tcsetattr(sigState.inFd, TCSANOW, &sigState.raw);
        writeAll(sigState.outFd, sigState.enter, static_cast<size_t>(sigState.enterLen));
    }
    notifyPipe('C');
    errno = savedErrno;
}

void onWinch(int) { notifyPipe('W'); }

void restoreAtExit() {
    if (realSession) realSession->stop();
}

// Cuts at 2047 bytes, within the 2048-byte arrays: a string of 3000 bytes loses its last 953.
// Readers go by the length, not by a terminator.
void copyInto(char* dst, volatile sig_atomic_t& len, const std::string& s) {
    size_t n = std::min(s.size(), size_t{2047});
    std::memcpy(dst, s.data(), n);
    len = static_cast<sig_atomic_t>(n);
}

}  // namespace

Terminal::~Terminal() { stop(); }

// Returns 0 also when already started, and 6 when another session holds the tty or there is no
// terminal. The descriptor is /dev/tty where it opens, so redirected standard input or output does
// not matter.
unsigned Terminal::start() {
    if (started_) return 0;
    if (realSession && realSession != this) return 6;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        inFd_ = outFd_ = fd;
        ownsInFd_ = true;
    } else if (isatty(0) && isatty(1)) {
        inFd_ = 0;
        outFd_ = 1;
        ownsInFd_ = false;
    } else {
        return 6;
    }
    char arg = 6;  // TIOCL_GETSHIFTSTATE
    // The request succeeds on a Linux virtual console and fails on other terminals; the result
    // picks the escape sequences in enterString and leaveString.
    linuxVt_ = ioctl(inFd_, TIOCLINUX, &arg) == 0;

    termios t;
    haveTermios_ = tcgetattr(inFd_, &t) == 0;
    if (haveTermios_) {
        std::memcpy(savedTermios_, &t, sizeof t);
        if (t.c_cc[VERASE] != _POSIX_VDISABLE) erase_ = t.c_cc[VERASE];
        termios raw = t;
        // ISIG off: Ctrl-C and Ctrl-\ are keys; IXON off: Ctrl-S, Ctrl-Q are keys;
        // ICRNL off: Enter (CR) and Ctrl-J (LF) stay apart; IEXTEN off: Ctrl-V, Ctrl-O.
        raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        // Without output processing a line feed no longer returns the cursor to the first column,
        // so text written in this mode needs its own CR.
        raw.c_oflag &= ~OPOST;
        raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        // A read waits for at least one byte and has no time limit.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        sigState.saved = t;
        sigState.raw = raw;
        sigState.haveTermios = 1;
    }
    sigState.inFd = inFd_;
    sigState.outFd = outFd_;
    if (sigState.pipe[0] < 0) {
        if (pipe2(sigState.pipe, O_CLOEXEC | O_NONBLOCK) != 0) sigState.pipe[0] = sigState.pipe[1] = -1;
    }
    // rebuildRestore ignores a session that is not realSession, so this comes before it; the
    // strings must be ready before live lets a handler use them.
    realSession = this;
    started_ = true;
    suspended_ = false;
    rebuildRestore();
    installSignals();
    static bool atexitDone = false;
    if (!atexitDone) {
        std::atexit(restoreAtExit);
        atexitDone = true;
    }
    enterRaw();
    writeRaw(enterString(true));
    sigState.live = 1;
    return 0;
}

// The string is kept by pointer and stop still appends the leave sequences to it, so it must
// outlive the session. realSession stays unset, which keeps the signal code out.
void Terminal::startOnSink(std::string* sink, int rows, int cols, bool linuxVt) {
    if (started_) return;
    sink_ = sink;
    sinkRows_ = rows;
    sinkCols_ = cols;
    linuxVt_ = linuxVt;
    started_ = true;
    suspended_ = false;
    writeRaw(enterString(true));
}

void Terminal::stop() {
    if (!started_) return;
    if (realSession == this) {
        sigset_t old;
        blockHandled(old);
        // Cleared before the leave string goes out, so that a handler does not restore the
        // terminal a second time.
        sigState.live = 0;
        unblock(old);
    }
    if (!suspended_) {
        writeRaw(leaveString(true));
        leaveRaw();
    } else if (!linuxVt_) {
        // suspend has already undone the modes but kept the saved title on the terminal's stack;
        // popping it is all that is left.
        writeRaw(std::string(ESC) + "[23;0t");
    }
    started_ = false;
    suspended_ = false;
    if (realSession == this) {
        realSession = nullptr;
        // Descriptors 0 and 1 belong to the process and stay open.
        if (ownsInFd_) ::close(inFd_);
        sigState.inFd = -1;
        sigState.outFd = -1;
        sigState.haveTermios = 0;
    }
    inFd_ = outFd_ = -1;
    sink_ = nullptr;
    // Extra modes do not survive a stop; they have to be added again for the next start.
    extra_.clear();
}

// From here on another program may use the terminal. live goes to 0 first, so a signal meanwhile
// does not write our sequences into its screen.
void Terminal::suspend() {
    if (!started_ || suspended_) return;
    if (realSession == this) sigState.live = 0;
    writeRaw(leaveString(false));
    leaveRaw();
    suspended_ = true;
}

void Terminal::resume() {
    if (!started_ || !suspended_) return;
    if (realSession == this) {
        // The child may have left its own process group in the foreground.
        sigset_t set, old;
        sigemptyset(&set);
        sigaddset(&set, SIGTTOU);
        // tcsetpgrp called from a background group brings SIGTTOU, which would stop us; with the
        // signal blocked the call goes through.
        pthread_sigmask(SIG_BLOCK, &set, &old);
        tcsetpgrp(inFd_, getpgrp());
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    enterRaw();
    writeRaw(enterString(false));
    suspended_ = false;
    if (realSession == this) sigState.live = 1;
}

int Terminal::signalFd() const { return realSession == this ? sigState.pipe[0] : -1; }

// Reads until the non-blocking pipe is empty and merges repeats: "WWC" gives both bits once, so
// many resizes cost one redraw request.
unsigned Terminal::drainSignals() {
    if (realSession != this || sigState.pipe[0] < 0) return 0;
    unsigned bits = 0;
    char buf[64];
    for (;;) {
        ssize_t n = ::read(sigState.pipe[0], buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) bits |= buf[i] == 'W' ? SIGNAL_RESIZED : SIGNAL_CONTINUED;
    }
    return bits;
}

bool Terminal::announcesTrueColour() {
    const char* v = std::getenv("COLORTERM");
    return v && (std::strcmp(v, "truecolor") == 0 || std::strcmp(v, "24bit") == 0);
}

bool Terminal::size(int& rows, int& cols) const {
    if (sink_) {
        rows = sinkRows_;
        cols = sinkCols_;
        return true;
    }
    if (outFd_ < 0) return false;
    winsize ws {};
    // Some terminals report 0 rows or columns when the size is not known; that counts as failure,
    // and rows and cols keep the caller's values.
    if (ioctl(outFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

// Before start, or while suspended, the modes are merely stored, and enterString sends them later.
// The restore text is renewed before the mode is switched on, so a fatal signal right after it
// also switches it off.
void Terminal::addModes(std::string_view enter, std::string_view leave) {
    extra_.push_back({std::string(enter), std::string(leave)});
    if (started_) {
        rebuildRestore();
        if (!suspended_) writeRaw(enter);
    }
}

// Takes out the first entry with the same enter text; one added twice needs two calls. The leave
// text is copied because erasing destroys the entry.
void Terminal::removeModes(std::string_view enter) {
    for (auto it = extra_.begin(); it != extra_.end(); ++it) {
        if (it->enter != enter) continue;
        std::string leave = it->leave;
        extra_.erase(it);
        if (started_) {
            rebuildRestore();
            if (!suspended_) writeRaw(leave);
        }
        return;
    }
}

void Terminal::write(std::string_view bytes) {
    if (!started_ || suspended_) return;
    writeRaw(bytes);
}

// Counterpart of write, which drops its bytes while suspended; this one drops them unless
// suspended.
void Terminal::writeSuspended(std::string_view bytes) {
    if (!started_ || !suspended_) return;
    writeRaw(bytes);
}

std::string Terminal::enterString(bool atStart) const {
    std::string s;
    if (linuxVt_) {
        // The console has no alternate screen, title, mouse reports or queries.
        s = "\x1b[?7l\x1b=";
    } else {
        // Saves the title on the terminal's stack. resume passes false, so one push at start
        // matches the one pop in stop.
        if (atStart) s += "\x1b[22;0t";
        // Alternate screen, no automatic wrap, application keypad, mouse reports, bracketed paste
        // and focus reports; leaveString turns each off again.
        s += "\x1b[?1049h\x1b[?7l\x1b=\x1b[?1000;1002;1006h\x1b[?2004h\x1b[?1004h";
    }
    for (const Modes& m : extra_) s += m.enter;
    return s;
}

std::string Terminal::leaveString(bool atExit) const {
    // Ends a synchronized frame first, in case a signal arrived in the middle of one.
    std::string s = linuxVt_ ? "" : "\x1b[?2026l";
    // Undone in reverse: modes A, B entered in that order are left as B, A.
    for (auto it = extra_.rbegin(); it != extra_.rend(); ++it) s += it->leave;
    if (linuxVt_) {
        s += "\x1b[?0c\x1b>\x1b[0m\x1b[?25h\x1b[?7h";
        return s;
    }
    s += "\x1b[?1006;1003;1002;1000l\x1b[?2004l\x1b[?1004l\x1b>\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
    if (atExit) s += "\x1b[23;0t";
    return s;
}

// Has to follow each change of extra_. The leave text includes the title pop, since a handler may
// be ending the program; the enter text has no push, since it is for coming back.
void Terminal::rebuildRestore() {
    if (realSession != this) return;
    sigset_t old;
    blockHandled(old);
    copyInto(sigState.restore, sigState.restoreLen, leaveString(true));
    copyInto(sigState.enter, sigState.enterLen, enterString(false));
    unblock(old);
}

// The lock keeps sequences from two threads from mixing. Handlers call writeAll directly: taking a
// mutex the interrupted thread holds would hang them.
void Terminal::writeRaw(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(writeLock_);
    if (sink_) {
        sink_->append(bytes);
        return;
    }
    if (outFd_ >= 0) writeAll(outFd_, bytes.data(), bytes.size());
}

bool Terminal::enterRaw() {
    if (sink_ || !haveTermios_) return false;
    return tcsetattr(inFd_, TCSANOW, &sigState.raw) == 0;
}

void Terminal::leaveRaw() {
    if (sink_ || !haveTermios_) return;
    termios t;
    std::memcpy(&t, savedTermios_, sizeof t);
    // TCSADRAIN lets the leave sequences already written go out under the raw settings before the
    // old ones return.
    tcsetattr(inFd_, TCSADRAIN, &t);
}

// Done once per process; the handlers stay installed after stop, where live being 0 keeps them off
// the terminal.
void Terminal::installSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = onFatal;
    // SA_NODEFER leaves the signal unblocked in its handler, so the raise in onFatal acts at once.
    // SA_RESETHAND makes a second fault of the same kind inside the handler end the process
    // instead of looping.
    sa.sa_flags = SA_NODEFER | SA_RESETHAND;
    for (int s : fatalSignals) sigaction(s, &sa, nullptr);
    sa.sa_flags = 0;
    sa.sa_handler = SIG_IGN;
    for (int s : ignoredSignals) sigaction(s, &sa, nullptr);
    // Reads and writes interrupted by these three signals are restarted; poll and select still
    // return EINTR, which wakes a waiting loop.
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = onStop;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = onContinue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = onWinch;
    sigaction(SIGWINCH, &sa, nullptr);
}

// Once the handlers are installed, this ends the program through onFatal, so temporaries are
// removed and the terminal is restored on the way out.
void hangUp() { ::kill(::getpid(), SIGHUP); }

// Built on the first call and shared from then on; its destructor at exit calls stop, which does
// nothing if the session has already ended.
Terminal& terminal() {
    static Terminal session;
    return session;
}

}  // namespace sys
