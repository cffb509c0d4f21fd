#pragma once
// Mouse reports -> the pointer events of the original mouse queue: button
// state tracking, double clicks by our own clock (terminals report none) and
// the wheel as cursor keys (no event kind exists for it). Pure: time passed in.
#include <optional>
#include <vector>

#include "platform/input_event.h"

namespace sys {

class MouseTracker {
public:
    // Appends the pointer events and wheel keys one report stands for.
    void onReport(const MouseReport& r, Millis now, std::vector<InputEvent>& out);
    void reset();

    int wheelLines = 3;                      // Up/Down keys per wheel notch
    Millis doubleClickTime{500};

private:
    void pointer(uint8_t kind, const MouseReport& r, std::vector<InputEvent>& out);

    bool leftDown_ = false, rightDown_ = false;
    std::optional<Millis> lastPress_;
    int lastCol_ = 0, lastRow_ = 0;
};

}  // namespace sys
