/*
 * Turns terminal bytes into queued events on a background thread, while callers take events and
 * send requests from other threads. launch() resets the shared state and starts run(), and only
 * then does negotiate() ask the terminal its questions, because the answers come back through that
 * thread. In each pass run() feeds bytes to the decoder, and handle() either records a result in a
 * field or passes the event to push(), from where wait() and peek() serve it. lock_ guards the
 * queue and the flags, and changed_ announces changes to both. The thread may sleep in poll() or
 * on changed_, so stop() signals both.
 */
#include "platform/input_reader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/break_state.h"
#include "platform/key_decoder.h"
#include "platform/mouse_tracker.h"
#include "platform/terminal.h"
#include "platform/x11_keymap.h"

namespace sys {

namespace {

// When the queue is full the newest event is dropped, so older input keeps its order.
constexpr size_t MAX_QUEUE = 4096;
constexpr Millis SHIFT_POLL{25};

// A steady clock keeps the decoder's deadlines right when the wall clock is set.
Millis monotonicNow() {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

// TIOCL_GETSHIFTSTATE's byte -> the PC shift word.
uint16_t fromConsoleShift(unsigned char b) {
    uint16_t s = 0;
    if (b & 0x10) s |= SHIFT_LEFT;
    if (b & 0x20) s |= SHIFT_RIGHT;
    // Bit 0x01 means Shift without a side and counts as left only when no side is known: 0x01
    // gives SHIFT_LEFT, but 0x21 gives SHIFT_RIGHT alone.
    if ((b & 0x01) && !(s & (SHIFT_LEFT | SHIFT_RIGHT))) s |= SHIFT_LEFT;
    if (b & 0x04) s |= SHIFT_CTRL;
    if (b & 0x08) s |= SHIFT_ALT;
    return s;
}

uint16_t consoleShift(int fd) {
    // The byte carries the request code in and the shift state out. If the call fails, s stays 0
    // and the code is not mistaken for a state.
    char arg = 6;  // TIOCL_GETSHIFTSTATE
    uint16_t s = 0;
    if (ioctl(fd, TIOCLINUX, &arg) == 0) s = fromConsoleShift(static_cast<unsigned char>(arg));
    char locks = 0;
    if (ioctl(fd, KDGKBLED, &locks) == 0) {
        if (locks & LED_SCR) s |= SHIFT_SCROLL;
        if (locks & LED_NUM) s |= SHIFT_NUM;
        if (locks & LED_CAP) s |= SHIFT_CAPS;
    }
    return s;
}

}  // namespace

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
InputReader::~InputReader() { stop(); }

unsigned InputReader::start(Terminal& term, InputReaderOptions options) {
    // A second start succeeds without effect: the running thread keeps its terminal and the new
    // options are ignored.
    if (running()) return 0;
    if (term.inputFd() < 0) return 6;
    return launch(term.inputFd(), term, std::move(options));
}

unsigned InputReader::startOnFd(int fd, Terminal& term, InputReaderOptions options) {
    if (running()) return 0;
    if (fd < 0) return 6;
    return launch(fd, term, std::move(options));
}

unsigned InputReader::launch(int fd, Terminal& term, InputReaderOptions options) {
    opt_ = std::move(options);
    if (opt_.escDelay < Millis{0}) opt_.escDelay = escDelayFromEnvironment();
    term_ = &term;
    fd_ = fd;
    linuxVt_ = term.isLinuxVt();
    signalFd_ = term.signalFd();
    // Non-blocking at both ends: run() can drain the pipe until it is empty, and wake() cannot
    // hang on a full one. A failure here returns before the thread exists, so running() stays
    // false.
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) return 8;
    // Done before the thread starts; from then on only run() touches rows_ and cols_, which is why
    // they need no lock.
    if (!term.size(rows_, cols_)) rows_ = cols_ = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        // A reader can be started again after stop(), so answers and flags of the earlier run must
        // not count for this one.
        stopping_ = parkWanted_ = parked_ = false;
        queue_.clear();
        shift_ = 0;
        focused_ = true;
        da1Seen_ = false;
        kittyFlags_ = -1;
        version_.clear();
        protocol_ = KeyProtocol::LEGACY;
    }
    thread_ = std::thread(&InputReader::run, this);
    negotiate();
    return 0;
}

void InputReader::negotiate() {
    if (linuxVt_ || !opt_.queryTerminal) return;
    // The DA1 request goes last. Answers come in the order of the requests, so once DA1 is
    // answered the wait can end without missing an earlier reply.
    term_->write("\x1b[?u\x1b[>0q\x1b[>c\x1b[c");
    std::unique_lock<std::mutex> g(lock_);
    // On a timeout the replies that did arrive are still used; with none the protocol stays
    // LEGACY.
    changed_.wait_for(g, opt_.queryTimeout, [this] { return da1Seen_ || stopping_; });
    std::string enter, leave;
    // The field starts at -1, so even a reply of 0 shows that the terminal knows the protocol.
    if (kittyFlags_ >= 0) {
        protocol_ = KeyProtocol::KITTY;
        enter = "\x1b[>31u";
        leave = "\x1b[<u";
    } else if (version_.rfind("XTerm(", 0) == 0 || version_.rfind("tmux ", 0) == 0) {
        protocol_ = KeyProtocol::MODIFY_OTHER_KEYS;
        enter = "\x1b[>4;2m";
        leave = "\x1b[>4m";
    }
    bool xterm = version_.rfind("XTerm(", 0) == 0;
    // The terminal is written to without the lock, so the reader thread can go on handling input
    // meanwhile.
    g.unlock();
    if (!enter.empty()) {
        modesEnter_ = enter;
        term_->addModes(enter, leave);
    }
    if (xterm) {
        // Alt sends ESC before the key instead of setting the eighth bit.
        metaEnter_ = "\x1b[?1036s\x1b[?1036h";
        // The enter string saves mode 1036 before setting it, so leaving restores the earlier
        // setting instead of forcing it off.
        term_->addModes(metaEnter_, "\x1b[?1036r");
    }
}

// Must not run on the reader thread, for instance from onHangUp, because a thread cannot join
// itself. A repeated call does nothing.
void InputReader::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    // Reaches callers in wait() and a parked reader; a reader inside poll() needs the wake byte as
    // well.
    changed_.notify_all();
    wake();
    thread_.join();
    // Closed only after the join, since run() polls and drains this pipe until it ends.
    for (int& p : wakePipe_) {
        if (p >= 0) ::close(p);
        p = -1;
    }
    if (term_) {
        if (allMotion_) term_->removeModes("\x1b[?1003h");
        if (!modesEnter_.empty()) term_->removeModes(modesEnter_);
        if (!metaEnter_.empty()) term_->removeModes(metaEnter_);
    }
    allMotion_ = false;
    modesEnter_.clear();
    metaEnter_.clear();
    term_ = nullptr;
    fd_ = -1;
}

void InputReader::wake() {
    // The result can be ignored: a full pipe already holds a wake-up that run() has yet to see.
    if (wakePipe_[1] >= 0) (void)!::write(wakePipe_[1], "w", 1);
}

void InputReader::park() {
    if (!running()) return;
    std::unique_lock<std::mutex> g(lock_);
    parkWanted_ = true;
    g.unlock();
    wake();
    g.lock();
    // Returns only once run() has confirmed at the top of a pass, so no read of the tty is still
    // under way when the child starts.
    changed_.wait(g, [this] { return parked_ || stopping_; });
}

void InputReader::putBack(std::string_view bytes) {
    std::lock_guard<std::mutex> g(lock_);
    // Call this before unpark(): the next full pass takes these bytes before it polls the tty,
    // which keeps them ahead of newer input.
    putBack_.append(bytes);
}

void InputReader::unpark() {
    {
        std::lock_guard<std::mutex> g(lock_);
        parkWanted_ = false;
    }
    // A parked reader sleeps on changed_ and not in poll(), so no wake byte is needed.
    changed_.notify_all();
}

void InputReader::push(const InputEvent& e) {
    {
        // Takes lock_ itself, and the mutex is not recursive, so callers must have released it.
        std::lock_guard<std::mutex> g(lock_);
        if (queue_.size() >= MAX_QUEUE) return;
        queue_.push_back(e);
    }
    changed_.notify_all();
}

bool InputReader::wait(InputEvent& out, Millis timeout) {
    std::unique_lock<std::mutex> g(lock_);
    // A zero or negative timeout only looks at the queue. After a stop, events still queued can be
    // taken.
    if (timeout > Millis{0}) changed_.wait_for(g, timeout, [this] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return false;
    out = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

bool InputReader::peek(InputEvent& out) {
    std::lock_guard<std::mutex> g(lock_);
    if (queue_.empty()) return false;
    out = queue_.front();
    return true;
}

void InputReader::clear() {
    std::lock_guard<std::mutex> g(lock_);
    queue_.clear();
}

uint16_t InputReader::shiftState() const {
    std::lock_guard<std::mutex> g(lock_);
    return shift_;
}

std::string InputReader::terminalVersion() const {
    std::lock_guard<std::mutex> g(lock_);
    return version_;
}

void InputReader::setAllMotion(bool on) {
    if (!term_ || linuxVt_ || on == allMotion_) return;
    allMotion_ = on;
    if (on) term_->addModes("\x1b[?1003h", "\x1b[?1003l");
    else term_->removeModes("\x1b[?1003h");
}

bool InputReader::cursorPosition(int& row, int& col, Millis timeout) {
    if (!running() || !term_) return false;
    std::unique_lock<std::mutex> g(lock_);
    // Set before the request is sent, so the pass that reads the reply has already told the
    // decoder to expect it.
    cursorWanted_ = true;
    cursorSeen_ = false;
    g.unlock();
    term_->write("\x1b[6n");
    g.lock();
    // On a timeout or stop without a reply, row and col keep the caller's values.
    bool ok = changed_.wait_for(g, timeout, [this] { return cursorSeen_ || stopping_; }) && cursorSeen_;
    cursorWanted_ = false;
    if (ok) row = cursorRow_, col = cursorCol_;
    return ok;
}

// Called with lock_ held.
void InputReader::setShift(uint16_t shift) {
    // A change outside SHIFT_KEYS is stored but queues no event. The event is queued here directly
    // because push() would lock again.
    bool keysChanged = ((shift ^ shift_) & SHIFT_KEYS) != 0;
    shift_ = shift;
    if (keysChanged && queue_.size() < MAX_QUEUE) {
        queue_.push_back(InputEvent::ofShift(shift));
        changed_.notify_all();
    }
}

void InputReader::handle(InputEvent e) {
    std::unique_lock<std::mutex> g(lock_);
    // Under kitty the key events bring their own modifiers; otherwise the last known state is
    // merged in.
    const bool polled = linuxVt_ || protocol_ != KeyProtocol::KITTY;
    switch (e.kind) {
    case InputKind::KEY:
        if (polled) e.key.shift |= shift_ & (SHIFT_KEYS | SHIFT_LOCKS);
        // Ctrl-C (and Ctrl+Pause) while something runs asks it to stop and is dropped.
        if (((e.key.ch == 3 && e.key.scan == 0x2E) || (e.key.flags & KEY_BREAK)) && requestBreak()) return;
        // Also reached when requestBreak() returns false, and the key is then queued like any
        // other.
        break;
    case InputKind::SHIFT:
        // Lock bits already known survive an event that does not carry them.
        setShift(static_cast<uint16_t>(e.shift | (shift_ & SHIFT_LOCKS & ~e.shift)));
        return;
    case InputKind::FOCUS:
        focused_ = e.focusIn;
        // Keys released while another window has the focus are not reported here, so held keys are
        // cleared and the locks kept.
        if (!focused_) setShift(static_cast<uint16_t>(shift_ & ~SHIFT_KEYS));
        return;
    case InputKind::REPLY:
        switch (e.reply) {
        // Replies are not queued; they fill the fields that negotiate() and cursorPosition() wait
        // on.
        case ReplyKind::KITTY_FLAGS: kittyFlags_ = e.value; break;
        case ReplyKind::VERSION: version_ = e.text; break;
        case ReplyKind::DA1: da1Seen_ = true; break;
        case ReplyKind::DA2: break;
        case ReplyKind::CURSOR_POS:
            cursorRow_ = e.value;
            cursorCol_ = e.value2;
            cursorSeen_ = true;
            break;
        }
        g.unlock();
        changed_.notify_all();
        return;
    default:
        break;
    }
    g.unlock();
    push(e);
}

void InputReader::run() {
    KeyDecoderOptions dopt;
    dopt.escDelay = opt_.escDelay;
    dopt.eraseByte = term_->eraseByte();
    dopt.linuxVt = linuxVt_;
    KeyDecoder decoder(dopt);
    if (opt_.toCodePage) decoder.setTextMapper(opt_.toCodePage);
    MouseTracker mouse;
    mouse.wheelLines = opt_.wheelLines;
    X11Keymap x11;
    bool x11Tried = false;
    // Once cleared, the tty is left out of poll(), which would otherwise return at once in every
    // pass. The loop lives on for signals and stop().
    bool ttyOpen = true;
    char buf[4096];
    std::vector<InputEvent> pointerEvents;

    for (;;) {
        bool useX11 = false, focused = true;
        std::string putBack;
        {
            std::unique_lock<std::mutex> g(lock_);
            if (stopping_) break;
            if (parkWanted_) {
                parked_ = true;
                changed_.notify_all();
                changed_.wait(g, [this] { return !parkWanted_ || stopping_; });
                parked_ = false;
                if (stopping_) break;
                // The child may have changed the size (SIGWINCH reaches only its group).
                int r = rows_, c = cols_;
                if (term_->size(r, c) && (r != rows_ || c != cols_)) {
                    rows_ = r, cols_ = c;
                    InputEvent e;
                    e.kind = InputKind::RESIZE;
                    e.value = r, e.value2 = c;
                    // Added directly because lock_ is held here and push() would deadlock.
                    queue_.push_back(e);
                    changed_.notify_all();
                }
                // Buttons may have changed while the child had the terminal, so tracking starts
                // afresh.
                mouse.reset();
                continue;
            }
            // X11 only when nothing better tells the modifiers; the protocol is
            // known once the start-up queries are answered.
            if (!linuxVt_ && opt_.useX11 && protocol_ != KeyProtocol::KITTY && (da1Seen_ || !opt_.queryTerminal)) {
                // Opening is tried once per run, so a missing X server does not cost an attempt in
                // every pass.
                if (!x11Tried) x11Tried = true, x11.open();
                useX11 = x11.isOpen();
            } else if (x11.isOpen() && protocol_ == KeyProtocol::KITTY) {
                x11.close();
            }
            focused = focused_;
            putBack.swap(putBack_);
        }
        if (!putBack.empty()) decoder.feed(putBack);

        Millis now = monotonicNow();
        int timeout = -1;
        // A deadline already past gives 0, so poll() returns at once and the decoder can settle
        // its pending input.
        if (auto dl = decoder.deadline()) timeout = static_cast<int>(std::max<int64_t>(0, (*dl - now).count()));
        // The shorter wait wins: a deadline 40 ms away becomes 25, one 10 ms away stays 10, and no
        // deadline (-1) becomes 25. Without focus X11 needs no polling, and the thread can sleep
        // until something arrives.
        if (linuxVt_ || (useX11 && focused)) timeout = timeout < 0 ? int(SHIFT_POLL.count()) : std::min(timeout, int(SHIFT_POLL.count()));
        if (!putBack.empty()) timeout = 0;   // its keys are taken at once

        pollfd fds[3];
        nfds_t n = 0;
        int ttyIndex = -1, sigIndex = -1, wakeIndex;
        // Absent descriptors take no slot, so the indexes move: with the tty closed and a signal
        // pipe present, signals are at 0 and the wake pipe at 1.
        if (ttyOpen) fds[ttyIndex = int(n++)] = {fd_, POLLIN, 0};
        if (signalFd_ >= 0) fds[sigIndex = int(n++)] = {signalFd_, POLLIN, 0};
        fds[wakeIndex = int(n++)] = {wakePipe_[0], POLLIN, 0};
        int pr = ::poll(fds, n, timeout);
        // An interrupted poll() goes on with pr at -1; the tests for pr > 0 then skip revents, but
        // shift state and deadlines are still served.
        if (pr < 0 && errno != EINTR) break;

        if (pr > 0 && (fds[wakeIndex].revents & POLLIN)) {
            char drain[64];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {}
        }
        if (pr > 0 && sigIndex >= 0 && (fds[sigIndex].revents & POLLIN)) {
            unsigned bits = term_->drainSignals();
            int r = rows_, c = cols_;
            // After a continue the event is sent even if the size is unchanged.
            if (bits && term_->size(r, c) && (r != rows_ || c != cols_ || (bits & SIGNAL_CONTINUED))) {
                rows_ = r, cols_ = c;
                InputEvent e;
                e.kind = InputKind::RESIZE;
                e.value = r, e.value2 = c;
                push(e);
            }
        }
        // Tests every bit, not just POLLIN, because a hang-up or error must reach read() to be
        // recognised.
        if (pr > 0 && ttyIndex >= 0 && fds[ttyIndex].revents) {
            ssize_t got = ::read(fd_, buf, sizeof buf);
            if (got > 0) {
                decoder.feed(std::string_view(buf, static_cast<size_t>(got)));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                // The terminal went away, perhaps without a SIGHUP reaching us
                // (another session, a killed terminal server).
                ttyOpen = false;
                if (opt_.onHangUp) opt_.onHangUp();
            }
        }

        uint16_t polledShift = 0;
        bool havePolled = false;
        if (linuxVt_) polledShift = consoleShift(fd_), havePolled = true;
        else if (useX11) polledShift = focused ? x11.shiftState() : 0, havePolled = true;
        {
            std::lock_guard<std::mutex> g(lock_);
            // The console poll supplies the locks too and replaces the whole state; for X11 the
            // lock bits already held are kept. This comes before decoding, so the keys just read
            // meet the fresh state.
            if (havePolled) setShift(static_cast<uint16_t>(polledShift | (linuxVt_ ? 0 : (shift_ & SHIFT_LOCKS))));
            decoder.setExternalShift(shift_);
            if (cursorWanted_) decoder.expectCursorReport();
        }

        // Read again because poll() may have slept up to the deadline, which next() must see as
        // reached.
        now = monotonicNow();
        while (auto e = decoder.next(now)) {
            if (e->kind == InputKind::MOUSE_REPORT) {
                pointerEvents.clear();
                mouse.onReport(e->report, now, pointerEvents);
                // One report can yield several events. Pointer events get held keys and locks, the
                // others the locks alone.
                for (InputEvent& p : pointerEvents) {
                    std::lock_guard<std::mutex> g(lock_);
                    if (p.kind == InputKind::POINTER) p.pointer.shift |= shift_ & (SHIFT_KEYS | SHIFT_LOCKS);
                    else p.key.shift |= shift_ & SHIFT_LOCKS;
                }
                // A separate loop, since push() needs the lock that the loop above holds for each
                // event.
                for (InputEvent& p : pointerEvents) push(p);
                continue;
            }
            handle(std::move(*e));
        }
    }
    x11.close();
}

InputReader& inputReader() {
    // Built on first use and destroyed at exit, where the destructor calls stop(). A terminal
    // still attached then must still exist, so stop the reader before the terminal goes.
    static InputReader reader;
    return reader;
}

}  // namespace sys
