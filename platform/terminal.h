#pragma once
// The terminal session: owns the tty, its termios and every mode we switch on.
//
// One object per process is started on the real terminal (`terminal()`); tests
// start their own objects on a string sink. Starting saves termios, sets raw
// mode and sends the mode string; stopping sends the prebuilt restore string and
// puts termios back. The restore string is kept in a static buffer so that the
// fatal-signal handlers can write() it without allocating. Start and stop are
// idempotent; the process-wide session also stops at exit().
//
// Signals (real session only): every signal whose default action ends the
// process restores and re-raises with the default action; INT and XFSZ are
// ignored (child programs must be started with default dispositions); SIGTSTP restores and stops; SIGCONT re-enters
// raw mode and the modes and reports through the signal pipe so that the screen
// is repainted; SIGWINCH reports through the signal pipe.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// Bits read from the signal pipe by drainSignals().
enum : unsigned { SIGNAL_RESIZED = 1, SIGNAL_CONTINUED = 2 };

// Ends the program as a hang-up of the terminal does (SIGHUP: the terminal is
// restored as far as it still exists, nothing is saved).
void hangUp();

class Terminal {
public:
    Terminal() = default;
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts on the controlling terminal (/dev/tty, else stdin/stdout when they
    // are a tty). 0 on success, 6 (invalid handle) without a terminal.
    unsigned start();
    // Starts on a string sink with a fixed size, for tests: no tty, no signals.
    void startOnSink(std::string* sink, int rows, int cols, bool linuxVt = false);
    // Restores everything (modes, title, termios). Idempotent.
    void stop();

    // Around a child program: modes off and termios back (title kept), then
    // raw mode and modes again; resume() also takes the foreground back.
    void suspend();
    void resume();

    bool started() const { return started_; }
    bool suspended() const { return suspended_; }
    bool onSink() const { return sink_ != nullptr; }

    // fd the input reader polls and reads; -1 on a sink.
    int inputFd() const { return inFd_; }
    // Read end of the self-pipe written by SIGWINCH and SIGCONT; -1 on a sink.
    int signalFd() const;
    // Empties the signal pipe; SIGNAL_* bits of what arrived (0 when nothing).
    unsigned drainSignals();

    // Current size from TIOCGWINSZ (the sink's fixed size in tests). False when
    // the terminal cannot tell; rows and cols are then left unchanged.
    bool size(int& rows, int& cols) const;
    // Tests: the size the sink reports from now on.
    void setSinkSize(int rows, int cols) { sinkRows_ = rows, sinkCols_ = cols; }

    // The Linux virtual console (TIOCLINUX subcode 6 succeeded): a smaller mode
    // set, no title, cursor shape by CSI ?n c.
    bool isLinuxVt() const { return linuxVt_; }
    // COLORTERM says "truecolor" or "24bit": the terminal shows 24-bit colour.
    static bool announcesTrueColour();
    // The byte the terminal's VERASE names (Backspace); DEL when unknown.
    uint8_t eraseByte() const { return erase_; }

    // Extra modes chosen after start (keyboard protocol, metaSendsEscape, the
    // screen saver's all-motion mouse): `enter` is sent now and on every resume,
    // `leave` on suspend and stop, before the base modes in reverse order of adding.
    void addModes(std::string_view enter, std::string_view leave);
    // Takes back one addModes pair (sends its `leave` now when it was entered).
    void removeModes(std::string_view enter);

    // Writes the bytes whole (partial writes and EINTR looped). Thread-safe.
    void write(std::string_view bytes);
    // Writes to the user's screen while suspended (a child's transcript: the
    // echoed command, a line end); nothing while vn owns the screen.
    void writeSuspended(std::string_view bytes);

    // The strings sent at start/resume and at suspend/stop (tests check that
    // the second undoes the first).
    std::string enterString(bool atStart) const;
    std::string leaveString(bool atExit) const;

private:
    void rebuildRestore();
    void writeRaw(std::string_view bytes);
    bool enterRaw();
    void leaveRaw();
    void installSignals();

    bool started_ = false;
    bool suspended_ = false;
    bool linuxVt_ = false;
    bool ownsInFd_ = false;
    int inFd_ = -1;
    int outFd_ = -1;
    uint8_t erase_ = 0x7F;
    std::string* sink_ = nullptr;   // not owned; tests only
    int sinkRows_ = 25, sinkCols_ = 80;
    struct Modes { std::string enter, leave; };
    std::vector<Modes> extra_;
    mutable std::mutex writeLock_;
    alignas(8) unsigned char savedTermios_[128] = {};  // struct termios, kept opaque here
    bool haveTermios_ = false;
};

// The process-wide session.
Terminal& terminal();

}  // namespace sys
