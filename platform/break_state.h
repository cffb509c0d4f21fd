#pragma once
// The one abort channel of the process. Long operations set busyState to
// BUSY_WORKING and poll it for BUSY_BREAK; the input reader sets BUSY_BREAK when
// Ctrl-C (or Ctrl+Pause) arrives while it is BUSY_WORKING. At rest Ctrl-C is the
// key 3 and Ctrl+Pause reaches readEvent as the Ctrl-Break key.
#include <atomic>
#include <cstdint>

namespace sys {

enum : uint8_t {
    BUSY_REST = 0,
    BUSY_WORKING = 1,  // a long operation is running
    BUSY_BREAK = 2,    // the user asked to abort it
    BUSY_CHILD = 3,    // a child process is running and being waited for
};

inline std::atomic<uint8_t> busyState{BUSY_REST};

// Ctrl-Break pressed: while something runs, ask it to stop. False at rest (the
// caller then treats the key as an ordinary key or asks the terminate question).
inline bool requestBreak() {
    uint8_t s = busyState.load();
    if (s == BUSY_REST) return false;
    busyState.store(BUSY_BREAK);
    return true;
}

// Tests: back to rest.
inline void resetBusyState() { busyState.store(BUSY_REST); }

}  // namespace sys
