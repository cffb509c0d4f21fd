/*
 * Polls the X server for held modifier keys through libX11 functions looked up at run time. open()
 * loads the library, connects and stores the key code of each modifier; shiftState() then tests
 * those codes in the server's key vector. A broken connection is noted in a flag shared by all
 * objects, and the next shiftState() that sees it closes its object.
 */
#include "platform/x11_keymap.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>

#include "platform/input_event.h"

namespace sys {

namespace {

// Keysyms of the modifier keys (X11/keysymdef.h).
constexpr unsigned long modifierSyms[8] = {0xFFE1, 0xFFE2, 0xFFE3, 0xFFE4, 0xFFE9, 0xFFEA, 0xFFE7, 0xFFE8};
// Runs parallel to modifierSyms and codes_: index i means the same key in all three. Both Ctrl
// keys share one bit, and Meta counts as Alt.
constexpr uint16_t modifierBits[8] = {SHIFT_LEFT, SHIFT_RIGHT, SHIFT_CTRL, SHIFT_CTRL,
                                      SHIFT_ALT, SHIFT_ALT, SHIFT_ALT, SHIFT_ALT};

// Xlib ends the process when the connection breaks unless an exit handler is
// set (libX11 1.7 and later); without one we do not use X11 at all.
std::atomic<bool> connectionLost{false};
int quietIoError(void*) { return 0; }
void onConnectionLost(void*, void*) { connectionLost = true; }

}  // namespace

X11Keymap::~X11Keymap() { close(); }

bool X11Keymap::open() {
    if (display_) return true;
    const char* disp = std::getenv("DISPLAY");
    if (!disp || !*disp) return false;
    lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return false;
    auto openDisplay = reinterpret_cast<void* (*)(const char*)>(dlsym(lib_, "XOpenDisplay"));
    auto keysymToKeycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(lib_, "XKeysymToKeycode"));
    queryKeymap_ = reinterpret_cast<int (*)(void*, char*)>(dlsym(lib_, "XQueryKeymap"));
    closeDisplay_ = reinterpret_cast<int (*)(void*)>(dlsym(lib_, "XCloseDisplay"));
    auto setIoHandler = reinterpret_cast<void* (*)(int (*)(void*))>(dlsym(lib_, "XSetIOErrorHandler"));
    auto setExitHandler =
        reinterpret_cast<void (*)(void*, void (*)(void*, void*), void*)>(dlsym(lib_, "XSetIOErrorExitHandler"));
    // The display is opened last, once every function is known to be there, so a failure leaves
    // close() only the library to unload.
    if (!openDisplay || !keysymToKeycode || !queryKeymap_ || !closeDisplay_ || !setIoHandler || !setExitHandler ||
        !(display_ = openDisplay(nullptr))) {
        close();
        return false;
    }
    connectionLost = false;
    setIoHandler(quietIoError);
    setExitHandler(display_, onConnectionLost, nullptr);
    for (int i = 0; i < 8; ++i) codes_[i] = keysymToKeycode(display_, modifierSyms[i]);
    return true;
}

void X11Keymap::close() {
    // After a lost connection the display is dropped without XCloseDisplay, which would talk to
    // the server again.
    if (display_ && closeDisplay_ && !connectionLost) closeDisplay_(display_);
    display_ = nullptr;
    if (lib_) dlclose(lib_);
    lib_ = nullptr;
}

uint16_t X11Keymap::shiftState() {
    if (!display_) return 0;
    char keys[32] = {};
    queryKeymap_(display_, keys);
    // The loss shows during the query, so the flag is tested before the keys are used.
    if (connectionLost) {
        close();
        return 0;
    }
    uint16_t s = 0;
    for (int i = 0; i < 8; ++i) {
        uint8_t c = codes_[i];
        // Code 0 means that the keyboard has no such key. Otherwise the code is a bit number in
        // the 256-bit vector: code 50 is bit 2 of byte 6.
        if (c && (static_cast<unsigned char>(keys[c / 8]) >> (c % 8)) & 1) s |= modifierBits[i];
    }
    return s;
}

}  // namespace sys
