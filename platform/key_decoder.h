#pragma once
// Terminal bytes to PC keys, mouse reports, pastes and query replies.
//
// Pure: bytes go in through feed(), events come out of next(now); the caller
// owns the file descriptor and the clock. An incomplete sequence waits until
// deadline(): then a lone ESC is the Esc key, "ESC [" is Alt+[, and any other
// fragment is dropped. ESC followed at once by a key is Alt with that key.
// Sequences are parsed generically (CSI parameters with ':' sub-parameters) and
// then looked up in the tables of key_tables.h, so every dialect's modified
// forms (CSI 1;5A, CSI 15;2~, SS3 5P, CSI 27;5;13~, CSI 97;5u) share one path.
// Unknown sequences are swallowed whole.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input_event.h"

namespace sys {

struct KeyDecoderOptions {
    Millis escDelay{50};
    uint8_t eraseByte = 0x7F;  // VERASE: Backspace; the other of DEL/BS is Ctrl-Backspace
    bool linuxVt = false;      // the console's keypad letters; modifiers come from setExternalShift
};

// The delay for a lone Esc: ESCDELAY (ms) from the environment, else 50.
Millis escDelayFromEnvironment();

class KeyDecoder {
public:
    // Unicode -> code-page byte for typed text; -1 drops the character;
    // TEXT_AS_UTF8 sends its UTF-8 bytes, one key each.
    using TextMapper = std::function<int(char32_t)>;
    static constexpr int TEXT_AS_UTF8 = 0x100;

    explicit KeyDecoder(KeyDecoderOptions options = {});

    void feed(std::string_view bytes);
    // The next complete event, or nullopt when nothing is complete yet.
    std::optional<InputEvent> next(Millis now);
    // When the pending fragment turns into keys if nothing more arrives.
    std::optional<Millis> deadline() const;
    bool idle() const { return buf_.empty() && !inPaste_ && queued_.empty(); }

    void setTextMapper(TextMapper mapper) { toCodePage_ = std::move(mapper); }
    // The shift word known from elsewhere (Linux console ioctl, X11): its lock
    // bits go into every key; on the Linux console its Shift/Ctrl/Alt also
    // modify keys whose sequence carries no modifiers.
    void setExternalShift(uint16_t shift) { external_ = shift; }
    // The next CSI row;col R is a cursor-position reply, not Ctrl/Shift+F3.
    void expectCursorReport() { cursorReportWanted_ = true; }
    // Kitty's modifier keys as tracked from their press/release events.
    uint16_t kittyModifiers() const;
    void reset();

private:
    enum class Parse { EVENT, SWALLOWED, INCOMPLETE };
    Parse parse(bool force, size_t& used, InputEvent& out);
    Parse parseEscape(bool force, size_t& used, InputEvent& out);
    Parse parseCsi(size_t start, bool force, size_t& used, InputEvent& out);
    Parse parseSs3(size_t start, bool force, size_t& used, InputEvent& out);
    Parse parseDcs(size_t start, bool force, size_t& used, InputEvent& out);
    Parse parseText(size_t start, bool force, size_t& used, InputEvent& out);
    bool takePaste(InputEvent& out, Millis now);
    void pasteEvent(InputEvent& out);
    std::string toText(std::string_view utf8) const;
    int mapChar(char32_t c) const;
    // The bytes after the first of a character typed as UTF-8, sent as keys next.
    mutable std::string utf8Rest_;
    std::deque<InputEvent> queued_;

    KeyDecoderOptions opt_;
    TextMapper toCodePage_;
    std::string buf_;
    std::optional<Millis> pendingSince_;
    bool inPaste_ = false;
    std::string paste_;
    // A paste is bounded: it ends at its end marker, after pasteSilence without
    // a byte, or once MAX_PASTE bytes are collected (then delivered at once; the
    // rest up to the marker or the silence is dropped, never taken as keys).
    std::optional<Millis> pasteActive_;  // when the paste last received bytes
    bool pasteFed_ = false;              // bytes arrived since the last next()
    bool pasteDelivered_ = false;        // the paste was cut at MAX_PASTE
    uint16_t external_ = 0;
    uint8_t kittyKeys_ = 0;   // kitty's modifier keys down, bit per Key::L_SHIFT..RAlt
    uint8_t altPrefix_ = 0;   // MOD_ALT while the key after an ESC prefix is parsed
    bool cursorReportWanted_ = false;
};

}  // namespace sys
