#pragma once
// The reader thread: owns reading the terminal, so that Ctrl-Break reaches
// busyState while the interface thread copies or scans without reading keys.
//
// It polls the tty, the terminal's signal pipe (SIGWINCH, SIGCONT) and its own
// wake pipe; feeds the decoder with the time and keeps its Esc deadline; polls
// the shift state (Linux console ioctl, else X11's key vector every 25 ms while
// the terminal has the focus; kitty reports modifier keys itself); and queues
// keys, pointer events, wheel keys, pastes, shift changes and resizes.
//
// start() asks the terminal what it can do (kitty flags, XTVERSION, DA2, then
// DA1, which every terminal answers; at most 500 ms) and registers the best key
// protocol's modes with the terminal: kitty flags 31, else modifyOtherKeys 2 on
// xterm and tmux, else the legacy keys.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/input_event.h"

namespace sys {

class Terminal;

enum class KeyProtocol : uint8_t { LEGACY, MODIFY_OTHER_KEYS, KITTY };

struct InputReaderOptions {
    Millis escDelay{-1};          // -1: ESCDELAY from the environment, else 50 ms
    bool queryTerminal = true;    // send the start-up queries (never on the Linux console)
    Millis queryTimeout{500};
    bool useX11 = true;           // poll X11 for the shift state when DISPLAY is set
    int wheelLines = 3;
    // Unicode -> code-page byte for typed and pasted text (-1: none); ASCII only when empty.
    std::function<int(char32_t)> toCodePage;
    // Called (on the reader thread) when the terminal is gone: a read gave end
    // of file or an I/O error. The program passes hangUp() (terminal.h).
    std::function<void()> onHangUp;
};

class InputReader {
public:
    InputReader() = default;
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Starts the thread on a started terminal. 0 on success, 6 when the
    // terminal has no input fd.
    unsigned start(Terminal& term, InputReaderOptions options = {});
    // Tests: read from `fd` (a pipe), write queries and modes to `term` (a sink).
    unsigned startOnFd(int fd, Terminal& term, InputReaderOptions options = {});
    // Stops and joins the thread; takes back the modes it registered.
    void stop();
    bool running() const { return thread_.joinable(); }

    // Around a child program: the reader leaves the tty alone until unpark().
    // Type-ahead stays in the tty queue and is read as keys afterwards.
    void park();
    void unpark();
    // Bytes read from the tty by someone else while the reader was parked
    // (keys typed before a terminal's answer): decoded first after unpark().
    void putBack(std::string_view bytes);

    // The queue. wait() pops the first event, waiting up to `timeout`.
    bool wait(InputEvent& out, Millis timeout);
    bool peek(InputEvent& out);
    void clear();

    uint16_t shiftState() const;
    KeyProtocol protocol() const { return protocol_; }
    std::string terminalVersion() const;

    // All-motion mouse reports (the screen saver's hot corner) on or off.
    void setAllMotion(bool on);
    // Sends CSI 6n and waits for the reply (after a child program: the column
    // the cursor was left in). False when none came.
    bool cursorPosition(int& row, int& col, Millis timeout);

private:
    void run();
    void handle(InputEvent e);
    void push(const InputEvent& e);
    void setShift(uint16_t shift);
    void wake();
    unsigned launch(int fd, Terminal& term, InputReaderOptions options);
    void negotiate();

    Terminal* term_ = nullptr;   // not owned; outlives the reader
    int fd_ = -1;                // not owned: the terminal's
    int wakePipe_[2] = {-1, -1};
    int signalFd_ = -1;
    bool linuxVt_ = false;
    InputReaderOptions opt_;
    std::thread thread_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<InputEvent> queue_;
    bool stopping_ = false;
    bool parkWanted_ = false, parked_ = false;
    std::string putBack_;
    uint16_t shift_ = 0;
    bool focused_ = true;
    bool da1Seen_ = false;
    int kittyFlags_ = -1;
    std::string version_;
    bool cursorWanted_ = false, cursorSeen_ = false;
    int cursorRow_ = 0, cursorCol_ = 0;
    int rows_ = 0, cols_ = 0;
    KeyProtocol protocol_ = KeyProtocol::LEGACY;
    bool allMotion_ = false;
    std::string modesEnter_;   // what negotiate() registered with the terminal
    std::string metaEnter_;
};

// The process-wide reader.
InputReader& inputReader();

}  // namespace sys
