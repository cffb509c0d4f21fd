#pragma once
// The Shift, Ctrl and Alt keys held, read from the X server's key vector
// (XQueryKeymap) through libX11 loaded at run time. Used where the terminal
// reports modifiers only together with a key, so that the key bar can follow
// a modifier pressed alone. Only one thread may use an object.
#include <cstdint>

namespace sys {

class X11Keymap {
public:
    X11Keymap() = default;
    ~X11Keymap();
    X11Keymap(const X11Keymap&) = delete;
    X11Keymap& operator=(const X11Keymap&) = delete;

    // Connects when DISPLAY is set and libX11 can be loaded; false otherwise.
    bool open();
    void close();
    bool isOpen() const { return display_ != nullptr; }
    // SHIFT_LEFT/RIGHT, SHIFT_CTRL, SHIFT_ALT of the keys down now.
    uint16_t shiftState();

private:
    void* lib_ = nullptr;
    void* display_ = nullptr;
    int (*queryKeymap_)(void*, char*) = nullptr;
    int (*closeDisplay_)(void*) = nullptr;
    // Key codes of Shift_L, Shift_R, Control_L, Control_R, Alt_L, Alt_R, Meta_L, Meta_R.
    uint8_t codes_[8] = {};
};

}  // namespace sys
