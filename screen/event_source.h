#pragma once
// Where readEvent and escPressed take their events from: the terminal's input
// reader, or a script in tests. The scripted source plays its list, then
// answers Esc forever, so that a modal loop with a bug ends instead of hanging
// the run; it also keeps a virtual clock that each wait advances.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input_event.h"

class EventSource {
public:
    virtual ~EventSource() = default;
    // The next event, waiting up to waitMs for one (0: do not wait).
    virtual bool next(sys::InputEvent& out, int waitMs) = 0;
    // The event next() would return now, left in place.
    virtual bool peek(sys::InputEvent& out) = 0;
    // Empties what is waiting (the keyboard buffer).
    virtual void clear() = 0;
    // Milliseconds of local time: the clock display and the idle time.
    virtual int64_t nowMs() = 0;
    // All-motion mouse reports, for the screen saver's hot corner.
    virtual void wantAllMotion(bool) {}
};

// The input reader of the terminal (sys::inputReader()).
class ReaderEventSource : public EventSource {
public:
    bool next(sys::InputEvent& out, int waitMs) override;
    bool peek(sys::InputEvent& out) override;
    void clear() override;
    int64_t nowMs() override;
    void wantAllMotion(bool on) override;
};

class ScriptedEventSource : public EventSource {
public:
    // An empty entry is one wait in which nothing arrives.
    using Step = std::optional<sys::InputEvent>;
    explicit ScriptedEventSource(std::vector<Step> script, int64_t startMs = 1'000'000);

    bool next(sys::InputEvent& out, int waitMs) override;
    bool peek(sys::InputEvent& out) override;
    void clear() override;
    int64_t nowMs() override { return now_; }

    // Steps not played yet, and how many times Esc was given after the end.
    size_t remaining() const { return script_.size() - pos_; }
    int escapesGiven() const { return escapes_; }
    bool allMotion() const { return allMotion_; }
    void wantAllMotion(bool on) override { allMotion_ = on; }

    // Script helpers.
    static Step key(uint8_t ch, uint8_t scan, uint16_t shift = 0, uint8_t flags = 0);
    static Step shift(uint16_t shift);
    static Step mouse(uint8_t kind, int col, int row, uint16_t shift = 0);
    static Step paste(const char* text);
    static Step idle() { return std::nullopt; }

private:
    std::vector<Step> script_;
    size_t pos_ = 0;
    int64_t now_;
    int escapes_ = 0;
    bool allMotion_ = false;
};

// The source readEvent uses; nullptr goes back to the input reader.
void setEventSource(EventSource* source);
EventSource& eventSource();
