#pragma once
// Reading a pipe or a device without waiting: what a writer has put into it
// so far, and nothing when it has written nothing yet. Regular files never
// need this; the viewer reads FIFOs this way so that an idle writer does not
// hold up the screen.
#include <cstdint>

#include "platform/files.h"

namespace sys {

// Up to n bytes that can be read within waitMs milliseconds (0: only what is
// there now). done is 0 when nothing came; `ended` is set when the other end
// is closed and nothing is left (a FIFO without a writer).
unsigned readAvailable(FileHandle h, void* buffer, uint32_t n, uint32_t& done, int waitMs, bool& ended);

}  // namespace sys
