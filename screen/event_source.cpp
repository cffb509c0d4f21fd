/*
 * Supplies input events from the terminal's reader or from a prepared script. Callers go through
 * eventSource(), which gives the source set last, or the reader when none is set. The scripted
 * source moves one position through its list with next() and clear(), while peek() leaves it in
 * place.
 */
#include "screen/event_source.h"

#include <chrono>

#include "platform/input_reader.h"

bool ReaderEventSource::next(sys::InputEvent& out, int waitMs) {
    return sys::inputReader().wait(out, sys::Millis{waitMs});
}

bool ReaderEventSource::peek(sys::InputEvent& out) { return sys::inputReader().peek(out); }

void ReaderEventSource::clear() { sys::inputReader().clear(); }

int64_t ReaderEventSource::nowMs() {
    using namespace std::chrono;
    // This is the system clock since its epoch, so it can jump when the clock is set.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void ReaderEventSource::wantAllMotion(bool on) { sys::inputReader().setAllMotion(on); }

ScriptedEventSource::ScriptedEventSource(std::vector<Step> script, int64_t startMs)
    : script_(std::move(script)), now_(startMs) {}

bool ScriptedEventSource::next(sys::InputEvent& out, int waitMs) {
    if (pos_ < script_.size()) {
        Step& s = script_[pos_++];
        if (!s) {
            // Only an empty step moves the virtual clock, by the full wait: from 1,000,000 a wait
            // of 100 gives 1,000,100.
            now_ += waitMs;
            return false;
        }
        out = *s;
        return true;
    }
    ++escapes_;
    out = sys::InputEvent::ofKey(0x1B, 0x01);
    return true;
}

bool ScriptedEventSource::peek(sys::InputEvent& out) {
    if (pos_ < script_.size()) {
        // An empty step stays in place here, so a caller that only peeks never gets past it;
        // next() has to use it up.
        if (!script_[pos_]) return false;
        out = *script_[pos_];
        return true;
    }
    out = sys::InputEvent::ofKey(0x1B, 0x01);
    return true;
}

// Stops at the next empty step: with key, key, idle, key both leading keys go and the last one is
// still played.
void ScriptedEventSource::clear() {
    while (pos_ < script_.size() && script_[pos_]) ++pos_;
}

ScriptedEventSource::Step ScriptedEventSource::key(uint8_t ch, uint8_t scan, uint16_t shift, uint8_t flags) {
    return sys::InputEvent::ofKey(ch, scan, shift, flags);
}

ScriptedEventSource::Step ScriptedEventSource::shift(uint16_t s) { return sys::InputEvent::ofShift(s); }

ScriptedEventSource::Step ScriptedEventSource::mouse(uint8_t kind, int col, int row, uint16_t shift) {
    sys::InputEvent e;
    e.kind = sys::InputKind::POINTER;
    e.pointer = {kind, col, row, shift};
    return e;
}

ScriptedEventSource::Step ScriptedEventSource::paste(const char* text) {
    sys::InputEvent e;
    e.kind = sys::InputKind::PASTE;
    e.text = text;
    return e;
}

namespace {

ReaderEventSource readerSource;
// Held as a bare pointer and not owned: the source must outlive its use here or be replaced first.
EventSource* current = nullptr;

}  // namespace

void setEventSource(EventSource* source) { current = source; }

EventSource& eventSource() { return current ? *current : readerSource; }
