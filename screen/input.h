#pragma once
// Keyboard and mouse input: readEvent delivers the next key, shift change or
// mouse event to whatever is modal, and does the idle work while it waits
// (the clock once a second, the screen saver after the idle time, the screen
// flushed on every pass).
//
// Key codes: 1..255 a character; 0 an extended key (the caller forms 1000 +
// scan code; grey cursor keys also give 0); 300 + d and 400 + d Ctrl and
// Ctrl+Shift with a keypad digit; 500 a change of the shift keys; -1 a mouse
// event, described in the MouseEvent record.
#include <cstdint>
#include <functional>
#include <string>

class EventSource;

enum : int {
    KEY_SHIFT_CHANGE = 500,
    KEY_MOUSE = -1,
    KEY_NONE = -2,                // readEventWithin: nothing came in time
    KEY_CTRL_KEYPAD = 300,        // + digit
    KEY_CTRL_SHIFT_KEYPAD = 400,  // + digit
};

// The mouse event record.
struct MouseEvent {
    uint8_t kind = 0;  // 0 left down, 1 right down, 2 left drag, 3 right drag, 4 double click, 5 left up, 6 right up
    int32_t col = 0, row = 0;
    uint16_t shift = 0;  // bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 4 Scroll, 5 Num, 6 Caps Lock
};

// Waits for the next event and returns its code; the scan code of every key
// goes through `scan`, the shift state (and for -1 the mouse event) through
// `mouse`. Either may be null.
int readEvent(uint8_t* scan, MouseEvent* mouse);
// The same, giving up after about timeoutMs milliseconds without an event
// (KEY_NONE): a caller that watches something besides the keyboard (the
// viewer following a file) looks at it between the waits. The clock is
// drawn as in readEvent; the screen saver, which needs minutes of one wait,
// does not start.
int readEventWithin(uint8_t* scan, MouseEvent* mouse, int timeoutMs);

// Hot keys: an Alt key code mapped back to the character on its key (Alt+A
// 1030 -> 'a'; with a Shift key down, Alt+1 -> '!'); other codes unchanged.
int altKeyChar(int code, uint16_t shift);

// For long operations: true when a key was waiting and it is Esc. Any other
// waiting key is consumed.
bool escPressed();

// Scroll Lock as of the last key event.
extern bool scrollLockOn;

// The shift keys held (and the lock states) as last reported, for the key bar.
uint16_t currentShiftState();
// The last key's byte could also have been another PC key (Ctrl-H from BS,
// + - * without keypad information, LF): the caller may apply its heuristics.
bool lastKeyAmbiguous();
// The text of the last bracketed paste; readEvent returns Shift+Ins after it.
// True (once) when there is one.
bool takePastedText(std::string& out);

// What the shell fills in; each may be empty.
struct InputHooks {
    std::function<void()> drawClock;          // once a second while waiting
    std::function<int()> saverMinutes;        // "Saver" in minutes, 0 off
    std::function<void()> runScreenSaver;     // empty: the built-in stars
    std::function<void()> ctrlBreak;          // Ctrl-Break at rest (the terminate question)
    std::function<void(int rows, int cols)> resized;  // empty: the screen adopts the size
    std::function<void()> idle;               // once per waiting pass (other queues)
};
InputHooks& inputHooks();
// A new terminal size arrived: the `resized` hook, or the screen adopts it.
void terminalResized(int rows, int cols);

// The terminal's input reader: started after startScreen, stopped before
// stopScreen; parked around a child program that gets the terminal.
unsigned startInput();
void stopInput();
void suspendInput();
void resumeInput();
// Keys read from the terminal while input was suspended, taken first on resume.
void putBackInput(const std::string& bytes);

// The built-in screen saver (runs inside readEvent): stars until any event.
void screenSaver(EventSource& source);

// Tests: forget the remembered shift, mouse and paste state.
void resetInputState();
