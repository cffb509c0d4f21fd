/*
 * Turns the raw bytes a terminal sends into key, paste, mouse, focus and reply events. feed()
 * appends bytes to buf_; next() parses from its front, erases what was used and returns one event.
 * Each parse step answers EVENT, SWALLOWED (bytes used, nothing to report) or INCOMPLETE (wait for
 * more). Since a lone ESC may be a key or the start of a sequence, next() notes when waiting began
 * and, once the escape delay is over, parses again with force set. A paste bypasses the parser:
 * parseCsi() sets inPaste_ and takePaste() collects bytes until the end marker or silence.
 * KeyBuilder turns a decoded key or character plus modifiers into the PC character, scan code and
 * shift word.
 */
#include "platform/key_decoder.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/glyphs.h"
#include "platform/key_tables.h"

namespace sys {

using keys::Key;
using keys::MOD_ALT;
using keys::MOD_CTRL;
using keys::MOD_SHIFT;

namespace {

constexpr char ESC = '\x1b';
constexpr size_t MAX_SEQUENCE = 256;     // longer unfinished sequences are dropped
constexpr size_t MAX_PASTE = 1 << 20;    // bytes of one paste kept
constexpr Millis PASTE_SILENCE{1000};    // an unterminated paste ends after this
constexpr std::string_view PASTE_END = "\x1b[201~";

// Kitty's extra modifier bits (xterm's are 1 Shift, 2 Alt, 4 Ctrl).
constexpr unsigned KITTY_CAPS = 64, KITTY_NUM = 128;
// kittyKeys_ bits, in the order of Key::L_SHIFT..Key::R_ALT.
constexpr uint8_t KITTY_SHIFT_KEYS = 0x03, KITTY_CTRL_KEYS = 0x0C, KITTY_ALT_KEYS = 0x30;

using SeqMap = std::unordered_map<std::string_view, const keys::SeqRow*>;

SeqMap buildMap(const keys::SeqRow* rows, size_t n) {
#ifndef NDEBUG
    std::string a, b;
    assert(!keys::findPrefixConflict(rows, n, &a, &b) && "key sequence is a prefix of another");
#endif
    SeqMap m;
    // The map holds views and pointers into the table, so the rows must outlive it. emplace keeps
    // the first row if two share a sequence.
    for (size_t i = 0; i < n; ++i) m.emplace(rows[i].seq, &rows[i]);
    return m;
}

const keys::SeqRow* lookup(std::string_view seq, bool linuxVt) {
    static const SeqMap base = buildMap(keys::sequenceTable, keys::sequenceTableSize);
    static const SeqMap vt = buildMap(keys::linuxVtTable, keys::linuxVtTableSize);
    // The console table is asked first, so its rows override base rows with the same sequence;
    // what it lacks falls through to the base table.
    if (linuxVt) {
        auto it = vt.find(seq);
        if (it != vt.end()) return it->second;
    }
    auto it = base.find(seq);
    return it == base.end() ? nullptr : it->second;
}

// CSI parameters: up to 8 fields of up to 4 ':'-separated numbers, -1 when empty.
struct Params {
    int v[8][4];
    int count = 0;
    // An absent field and an empty one both give def. Neither index is checked against the array
    // beyond count, so sub must stay within 0..3.
    int get(int field, int sub = 0, int def = -1) const {
        if (field >= count) return def;
        int x = v[field][sub];
        return x < 0 ? def : x;
    }
};

// Splits the text between the CSI prefix and the final byte. "1;5:3" gives count 2 with v[0][0] =
// 1, v[1][0] = 5 and v[1][1] = 3. Other characters are skipped.
Params parseParams(std::string_view s) {
    Params p;
    for (auto& f : p.v)
        for (int& x : f) x = -1;
    if (s.empty()) return p;
    int field = 0, sub = 0;
    p.count = 1;
    for (char c : s) {
        if (c == ';') {
            // A ninth field ends the scan; count stays at 8, so get() can't read past the array.
            if (++field >= 8) break;
            sub = 0;
            p.count = field + 1;
        } else if (c == ':') {
            if (sub < 3) ++sub;
        } else if (c >= '0' && c <= '9') {
            int& x = p.v[field][sub];
            if (x < 0) x = 0;
            // Digits are dropped once the value reaches nine digits, so it can't exceed 999999999
            // and the int can't overflow.
            if (x < 100000000) x = x * 10 + (c - '0');
        }
    }
    return p;
}

// Decodes one UTF-8 character at s; 0 when incomplete, -1 when invalid.
int decodeUtf8(std::string_view s, char32_t& cp) {
    // Reads s[0] unchecked, so callers must pass at least one byte.
    auto b0 = static_cast<unsigned char>(s[0]);
    // 0x80..0xC1 can't start a character: they are continuation bytes or would begin an overlong
    // two-byte form.
    int len = b0 < 0x80 ? 1 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : b0 >= 0xE0 && b0 < 0xF0 ? 3
            : b0 >= 0xF0 && b0 < 0xF5 ? 4 : -1;
    if (len < 0) return -1;
    cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int i = 1; i < len; ++i) {
        // Running out of bytes is reported only after those present have passed the check below,
        // so a bad byte gives -1 at once instead of a wait.
        if (static_cast<size_t>(i) >= s.size()) return 0;
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past the Unicode range. ED A0 80, for example,
    // works out to 0xD800 and is refused.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return -1;
    return len;
}

// The range of bytes that end a CSI or SS3 sequence. '[' lies inside it, which is why parseCsi()
// handles CSI [ before it searches for a final byte.
bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

Millis escDelayFromEnvironment() {
    const char* v = std::getenv("ESCDELAY");
    if (v && *v) {
        char* end = nullptr;
        long ms = std::strtol(v, &end, 10);
        // The whole value must be a number from 0 to 10000. Anything else, such as "50ms", a
        // negative number or one too big for a long, falls back to 50 ms.
        if (end && *end == '\0' && ms >= 0 && ms <= 10000) return Millis{ms};
    }
    return Millis{50};
}

// The pieces that turn a key and its modifiers into a PC key. They live in a
// small helper so that an Alt prefix (ESC before a key) can add its modifier.
struct KeyBuilder {
    const KeyDecoderOptions& opt;
    uint16_t external;     // setExternalShift
    uint16_t kittyHeld;    // modifier keys known to be down
    int lockBits;          // -1: take the locks from `external`
    uint8_t extraMods;     // Alt from an ESC prefix

    uint16_t shiftWord(uint8_t mods) const {
        uint16_t s = 0;
        if (mods & MOD_SHIFT) {
            uint16_t sides = (kittyHeld | external) & (SHIFT_LEFT | SHIFT_RIGHT);
            // When Shift is reported but neither side is known to be down, the left one stands in
            // for it.
            s |= sides ? sides : uint16_t{SHIFT_LEFT};
        }
        if (mods & MOD_CTRL) s |= SHIFT_CTRL;
        if (mods & MOD_ALT) s |= SHIFT_ALT;
        // Locks carried by the sequence itself win; with -1 the last state set from outside is
        // used.
        s |= lockBits >= 0 ? static_cast<uint16_t>(lockBits) : (external & SHIFT_LOCKS);
        return s;
    }
    // Adds modifiers from outside on the Linux console and nothing elsewhere. character() leaves
    // Shift out, because the typed character already shows its effect.
    uint8_t externalMods(bool withShift) const {
        if (!opt.linuxVt) return 0;
        uint8_t m = 0;
        if (withShift && (external & (SHIFT_LEFT | SHIFT_RIGHT))) m |= MOD_SHIFT;
        if (external & SHIFT_CTRL) m |= MOD_CTRL;
        if (external & SHIFT_ALT) m |= MOD_ALT;
        return m;
    }

    std::optional<KeyEvent> key(Key k, uint8_t mods, uint8_t flags = 0) const {
        // Modifiers named by the sequence win; the outside state is asked only when there were
        // none.
        if (mods == 0) mods = externalMods(true);
        // The Alt of an ESC prefix is added after that test, so it doesn't keep the outside state
        // from being used.
        mods |= extraMods;
        if (opt.linuxVt && k >= Key::KP0 && k <= Key::KP_DOT && !(external & SHIFT_NUM))
            k = k == Key::KP_DOT ? Key::KP_DEL : static_cast<Key>(static_cast<int>(Key::KP_NAV0) + (static_cast<int>(k) - static_cast<int>(Key::KP0)));
        // The console sends F11/F12 for Shift+F1/F2 too; its ioctl tells which.
        if (opt.linuxVt && (k == Key::F11 || k == Key::F12) && (mods & MOD_SHIFT))
            k = k == Key::F11 ? Key::F1 : Key::F2;
        if (k == Key::PAUSE) {
            if (!(mods & MOD_CTRL)) return std::nullopt;
            return KeyEvent{0, 0, shiftWord(mods), static_cast<uint8_t>(flags | KEY_BREAK)};
        }
        // Modifier keys sit at the end of the enum, from L_SHIFT on, and produce no key event
        // here; parseCsi() reports them as shift changes.
        if (k >= Key::L_SHIFT || k == Key::NONE) return std::nullopt;
        const keys::ScanRow& r = keys::scanRow(k);
        KeyEvent e{r.ch, r.plain, shiftWord(mods), flags};
        // Alt beats Ctrl, which beats Shift. A zero scan code in the row means no such
        // combination, and the next modifier is tried, down to the plain key. The shift word still
        // lists every modifier.
        if ((mods & MOD_ALT) && r.alt) e.ch = 0, e.scan = r.alt;
        else if ((mods & MOD_CTRL) && r.ctrl) e.ch = r.chCtrl, e.scan = r.ctrl;
        else if ((mods & MOD_SHIFT) && r.shift) e.ch = r.chShift, e.scan = r.shift;
        return e;
    }

    // c: the character as typed; byte: its code-page byte (-1: none).
    std::optional<KeyEvent> character(char32_t c, int byte, uint8_t mods, uint8_t flags = 0,
                                      char32_t scanChar = 0) const {
        mods |= externalMods(false) | extraMods;
        // scanChar chooses the physical key when the typed character would point to another one or
        // to none; c still decides the character.
        const keys::CharKey* k = keys::charKey(scanChar ? scanChar : c);
        uint16_t shift = shiftWord(mods);
        // A character on no known key is delivered with scan code 0, provided the code page has a
        // byte for it.
        if (!k) {
            if (byte <= 0) return std::nullopt;
            return KeyEvent{static_cast<uint8_t>(byte), 0, shift, flags};
        }
        bool upper = c == static_cast<unsigned char>(k->upper) && k->upper != k->lower;
        bool digit = k->lower >= '0' && k->lower <= '9';
        if (upper && !(mods & MOD_SHIFT) && (mods & (MOD_ALT | MOD_CTRL)))
            shift |= SHIFT_LEFT;  // Alt+! is Alt+Shift+1 on a PC
        // Alt combinations carry character 0 and are told apart by scan code alone.
        if (mods & MOD_ALT) return KeyEvent{0, k->altScan, shift, flags};
        if (mods & MOD_CTRL) {
            if (digit) return KeyEvent{0, keys::keypadCtrlScan(k->lower - '0'), shift, flags};
            // A key without a Ctrl character falls through and is delivered as its ordinary
            // character, with Ctrl in the shift word.
            if (k->ctrlCh) return KeyEvent{k->ctrlCh, k->scan, shift, flags};
        }
        if (byte <= 0 && c >= 0x80) return std::nullopt;  // the code page lacks it
        uint8_t ch = byte > 0 ? static_cast<uint8_t>(byte) : static_cast<uint8_t>(c);
        // Shift was reported but the character came unshifted, as with CSI 97;2u: 'a' is turned
        // into the key's upper character 'A'.
        if ((mods & MOD_SHIFT) && !upper && c < 0x80 && k->upper != k->lower) ch = static_cast<uint8_t>(k->upper);
        return KeyEvent{ch, k->scan, shift, flags};
    }
};

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : opt_(options) {}

void KeyDecoder::reset() {
    buf_.clear();
    pendingSince_.reset();
    inPaste_ = false;
    paste_.clear();
    pasteActive_.reset();
    pasteDelivered_ = false;
    // Forgets held modifiers, so a release that went unseen can't colour later keys. The state set
    // from outside is kept.
    kittyKeys_ = 0;
    altPrefix_ = 0;
    cursorReportWanted_ = false;
}

void KeyDecoder::feed(std::string_view bytes) {
    buf_.append(bytes);
    // New bytes may complete the waiting sequence, so its delay starts over; next() sets the time
    // again if parsing still comes up short.
    pendingSince_.reset();
    // feed() isn't told the time, so it leaves a flag and takePaste() restarts the silence clock.
    if (inPaste_) pasteFed_ = true;
}

// The time at which next() should be called even if no input arrives; empty when nothing is
// waiting on the clock.
std::optional<Millis> KeyDecoder::deadline() const {
    if (inPaste_) return pasteActive_ ? std::optional<Millis>(*pasteActive_ + PASTE_SILENCE) : std::nullopt;
    if (buf_.empty() || !pendingSince_) return std::nullopt;
    return *pendingSince_ + opt_.escDelay;
}

// Returns the byte for c, or what the converter gives when it has none. In UTF-8 mode it returns
// the first byte and leaves the others in utf8Rest_, which the caller must collect and clear:
// U+00E9 returns 0xC3 and leaves 0xA9.
int KeyDecoder::mapChar(char32_t c) const {
    if (c < 0x80) return static_cast<int>(c);
    const int b = toCodePage_ ? toCodePage_(c) : -1;
    if (b != TEXT_AS_UTF8) return b;
    char bytes[7];
    uint8_t len = 0;
    appendUtf8(c, bytes, len);
    utf8Rest_.assign(bytes + 1, len - 1);
    return static_cast<unsigned char>(bytes[0]);
}

std::string KeyDecoder::toText(std::string_view s) const {
    std::string out;
    while (!s.empty()) {
        char32_t cp = 0;
        int n = decodeUtf8(s, cp);
        // A character cut off at the end of the text (n is 0) takes the same path as an invalid
        // one.
        if (n <= 0) {
            cp = static_cast<unsigned char>(s[0]);  // not UTF-8: take the byte as Latin-1
            n = 1;
        }
        s.remove_prefix(static_cast<size_t>(n));
        if (cp == '\r' || cp == '\n' || cp == '\t') {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // Control characters other than CR, LF and tab are dropped, so escape bytes inside a paste
        // don't reach the text.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;
        int b = mapChar(cp);
        if (b > 0) out.push_back(static_cast<char>(b));
        if (b > 0 && !utf8Rest_.empty()) out += utf8Rest_;
        utf8Rest_.clear();
    }
    return out;
}

// paste_ gathers raw bytes and is converted only here, so a UTF-8 character split between two
// feeds is still decoded whole.
void KeyDecoder::pasteEvent(InputEvent& out) {
    out = InputEvent{};
    out.kind = InputKind::PASTE;
    out.text = toText(paste_);
    paste_.clear();
}

bool KeyDecoder::takePaste(InputEvent& out, Millis now) {
    if (pasteFed_ || !pasteActive_) pasteActive_ = now;
    pasteFed_ = false;
    // The marker has 6 bytes, so up to 5 are held back. With "abc", ESC and "[20" in the buffer, 7
    // bytes, the first 2 move to paste_ and 5 wait for the rest.
    size_t end = buf_.find(PASTE_END);
    const bool silent = end == std::string::npos && now >= *pasteActive_ + PASTE_SILENCE;
    // Without the end marker keep a tail that could be its start, unless the
    // terminal has gone quiet: then the paste ends with what came.
    size_t take = end != std::string::npos ? end
                  : silent ? buf_.size() : buf_.size() - std::min(buf_.size(), PASTE_END.size() - 1);
    if (!pasteDelivered_) paste_.append(buf_, 0, std::min(take, MAX_PASTE - paste_.size()));
    // Erased even when nothing was appended, so whatever exceeds the size limit is consumed rather
    // than decoded as keys.
    buf_.erase(0, end != std::string::npos ? end + PASTE_END.size() : take);
    if (end != std::string::npos || silent) {
        inPaste_ = false;
        pasteActive_.reset();
        const bool delivered = pasteDelivered_;
        pasteDelivered_ = false;
        // The text already went out when the limit was reached; the end marker only leaves paste
        // mode, and next() goes on decoding.
        if (delivered) return false;
        pasteEvent(out);
        return true;
    }
    // A full paste is delivered at once, but inPaste_ stays set so the remainder is discarded up
    // to the marker or the silence.
    if (!pasteDelivered_ && paste_.size() >= MAX_PASTE) {
        pasteDelivered_ = true;
        pasteEvent(out);
        return true;
    }
    return false;
}

std::optional<InputEvent> KeyDecoder::next(Millis now) {
    // The remaining bytes of a UTF-8 character must follow its first byte before any new input is
    // decoded.
    if (!queued_.empty()) {
        InputEvent e = queued_.front();
        queued_.pop_front();
        return e;
    }
    for (;;) {
        if (inPaste_) {
            InputEvent e;
            const bool got = takePaste(e, now);
            if (got) return e;
            if (inPaste_) return std::nullopt;
            continue;  // the paste ended without an event: decode what follows
        }
        if (buf_.empty()) return std::nullopt;
        bool force = pendingSince_ && now >= *pendingSince_ + opt_.escDelay;
        size_t used = 0;
        InputEvent e;
        // A swallowed character may have left bytes here, which would otherwise be attached to the
        // next key.
        utf8Rest_.clear();
        Parse r = parse(force, used, e);
        if (r == Parse::INCOMPLETE) {
            // Set once per wait, so polling next() repeatedly doesn't push the deadline back.
            if (!pendingSince_) pendingSince_ = now;
            return std::nullopt;
        }
        if (used == 0) used = 1;  // never stall on a byte
        buf_.erase(0, std::min(used, buf_.size()));
        if (r == Parse::EVENT) {
            // The rest of a character typed as UTF-8: the same key, one byte each.
            if (e.kind == InputKind::KEY && !utf8Rest_.empty())
                for (char b : utf8Rest_) {
                    InputEvent more = e;
                    more.key.ch = static_cast<uint8_t>(b);
                    queued_.push_back(more);
                }
            utf8Rest_.clear();
            return e;
        }
    }
}

uint16_t KeyDecoder::kittyModifiers() const {
    uint16_t s = 0;
    if (kittyKeys_ & 0x01) s |= SHIFT_LEFT;
    if (kittyKeys_ & 0x02) s |= SHIFT_RIGHT;
    if (kittyKeys_ & KITTY_CTRL_KEYS) s |= SHIFT_CTRL;
    if (kittyKeys_ & KITTY_ALT_KEYS) s |= SHIFT_ALT;
    return s;
}

// buf_ must not be empty; next() checks that before calling.
KeyDecoder::Parse KeyDecoder::parse(bool force, size_t& used, InputEvent& out) {
    altPrefix_ = 0;
    if (buf_[0] == ESC) return parseEscape(force, used, out);
    return parseText(0, force, used, out);
}

// Chooses the parser from the byte after ESC. Where that byte could begin a longer sequence, it
// waits; once forced, ESC [, ESC O and ESC P count as Alt with that character.
KeyDecoder::Parse KeyDecoder::parseEscape(bool force, size_t& used, InputEvent& out) {
    KeyBuilder kb{opt_, external_, kittyModifiers(), -1, 0};
    auto emit = [&](std::optional<KeyEvent> k, size_t n) {
        used = n;
        if (!k) return Parse::SWALLOWED;
        out = InputEvent{};
        out.key = *k;
        return Parse::EVENT;
    };
    if (buf_.size() == 1) {
        if (!force) return Parse::INCOMPLETE;
        return emit(kb.key(Key::ESC, 0), 1);
    }
    char c1 = buf_[1];
    if (c1 == '[') {
        if (buf_.size() == 2 && !force) return Parse::INCOMPLETE;
        if (buf_.size() == 2) return emit(kb.character('[', '[', MOD_ALT), 2);
        return parseCsi(2, force, used, out);
    }
    if (c1 == 'O') {
        if (buf_.size() == 2 && !force) return Parse::INCOMPLETE;
        auto c2 = static_cast<unsigned char>(buf_.size() > 2 ? buf_[2] : 0);
        // A third byte that can't belong to an SS3 sequence means Alt+O was typed; it stays in the
        // buffer as the next key.
        if (buf_.size() == 2 || !(isFinal(c2) || (c2 >= '0' && c2 <= '9')))
            return emit(kb.character('O', 'O', MOD_ALT), 2);
        return parseSs3(2, force, used, out);
    }
    if (c1 == 'P') {
        if (buf_.size() == 2 && !force) return Parse::INCOMPLETE;
        if (buf_.size() > 2 && buf_[2] == '>') return parseDcs(2, force, used, out);
        return emit(kb.character('P', 'P', MOD_ALT), 2);
    }
    if (c1 == ESC) {
        // ESC ESC [ ... is Alt with a key sequence (rxvt, PuTTY); any other
        // ESC ESC is Esc twice.
        if (buf_.size() == 2 && !force) return Parse::INCOMPLETE;
        char c2 = buf_.size() > 2 ? buf_[2] : 0;
        if ((c2 == '[' || c2 == 'O') && buf_.size() > 3) {
            // The parsers expect their sequence at the front of buf_, so the first ESC is taken
            // off for the call and then restored. The extra 1 in used accounts for it: ESC ESC [ A
            // uses 3 bytes inside and 4 in all.
            std::string saved = buf_;
            buf_.erase(0, 1);
            size_t n = 0;
            altPrefix_ = MOD_ALT;
            Parse r = c2 == '[' ? parseCsi(2, force, n, out) : parseSs3(2, force, n, out);
            buf_ = std::move(saved);
            altPrefix_ = 0;
            if (r == Parse::INCOMPLETE) return r;
            used = n + 1;
            return r;
        }
        if ((c2 == '[' || c2 == 'O') && !force) return Parse::INCOMPLETE;
        // Uses one byte only; the second ESC is parsed afresh and may still begin a sequence.
        return emit(kb.key(Key::ESC, 0), 1);
    }
    // ESC + a character or control byte: Alt with that key.
    altPrefix_ = MOD_ALT;
    Parse r = parseText(1, force, used, out);
    altPrefix_ = 0;
    if (r == Parse::INCOMPLETE && force) {
        used = 1;
        return emit(kb.key(Key::ESC, 0), 1);
    }
    return r;
}

// Decodes one key at start, which is 1 after an ESC prefix. used counts from the front of the
// buffer, so it includes that prefix.
KeyDecoder::Parse KeyDecoder::parseText(size_t start, bool force, size_t& used, InputEvent& out) {
    KeyBuilder kb{opt_, external_, kittyModifiers(), -1, altPrefix_};
    auto emit = [&](std::optional<KeyEvent> k, size_t n) {
        used = n;
        if (!k) return Parse::SWALLOWED;
        out = InputEvent{};
        out.key = *k;
        return Parse::EVENT;
    };
    auto b = static_cast<unsigned char>(buf_[start]);
    size_t n1 = start + 1;
    if (b < 0x20 || b == 0x7F) {
        switch (b) {
        // Built without kb.key() or kb.character(), so the Alt prefix has to be added by hand.
        case 0x00: return emit(KeyEvent{0, 0x03, kb.shiftWord(MOD_CTRL | altPrefix_)}, n1);
        case 0x08:
            // eraseByte says which byte Backspace sends. If it is 0x08, that byte is Backspace,
            // otherwise Ctrl+H; 0x7F is likewise Backspace or Ctrl+Backspace.
            if (opt_.eraseByte == 0x08) return emit(kb.key(Key::BACKSPACE, 0, KEY_AMBIGUOUS), n1);
            return emit(kb.character('h', 'h', MOD_CTRL, KEY_AMBIGUOUS), n1);
        case 0x7F:
            if (opt_.eraseByte == 0x7F) return emit(kb.key(Key::BACKSPACE, 0), n1);
            return emit(kb.key(Key::BACKSPACE, MOD_CTRL), n1);
        case 0x09: return emit(kb.key(Key::TAB, 0), n1);
        case 0x0D: return emit(kb.key(Key::ENTER, 0), n1);
        case 0x0A: return emit(kb.key(Key::ENTER, MOD_CTRL, KEY_AMBIGUOUS), n1);
        case 0x1B: return emit(kb.key(Key::ESC, 0), n1);
        case 0x1C: return emit(kb.character('\\', '\\', MOD_CTRL), n1);
        case 0x1D: return emit(kb.character(']', ']', MOD_CTRL), n1);
        case 0x1E: return emit(KeyEvent{0x1E, 0x07, kb.shiftWord(MOD_CTRL | altPrefix_)}, n1);
        case 0x1F: return emit(kb.character('-', '-', MOD_CTRL), n1);
        // The remaining control bytes are Ctrl with a letter: 0x01 + 0x60 is 'a', 0x1A + 0x60 is
        // 'z'.
        default: return emit(kb.character(b + 0x60, b + 0x60, MOD_CTRL), n1);
        }
    }
    char32_t cp = 0;
    int n = decodeUtf8(std::string_view(buf_).substr(start), cp);
    if (n == 0) {
        if (!force) return Parse::INCOMPLETE;
        used = buf_.size();
        return Parse::SWALLOWED;
    }
    if (n < 0) {
        cp = b;  // not UTF-8: take the byte as Latin-1
        n = 1;
    }
    // C1 controls are no typed characters. A stray byte from 0x80 to 0x9F ends up here too,
    // through the Latin-1 fallback.
    if (cp >= 0x80 && cp < 0xA0) {
        used = start + static_cast<size_t>(n);
        return Parse::SWALLOWED;
    }
    // These characters are also on the keypad, and the byte alone doesn't tell which key was
    // pressed.
    uint8_t flags = !altPrefix_ && (cp == '+' || cp == '-' || cp == '*') ? KEY_AMBIGUOUS : 0;
    return emit(kb.character(cp, mapChar(cp), 0, flags), start + static_cast<size_t>(n));
}

KeyDecoder::Parse KeyDecoder::parseSs3(size_t start, bool force, size_t& used, InputEvent& out) {
    size_t i = start;
    while (i < buf_.size() && buf_[i] >= '0' && buf_[i] <= '9') ++i;
    if (i >= buf_.size()) {
        if (!force) return Parse::INCOMPLETE;
        used = buf_.size();
        return Parse::SWALLOWED;
    }
    used = i + 1;
    if (!isFinal(static_cast<unsigned char>(buf_[i]))) {
        // The unexpected byte is left in the buffer and decoded next.
        used = i;
        return Parse::SWALLOWED;
    }
    // Digits before the final byte are 1 + modifiers: ESC O 5 P is looked up as ESC O P with
    // modifier value 4, Ctrl.
    int m = i > start ? std::atoi(buf_.substr(start, i - start).c_str()) : 1;
    std::string seq = std::string("\x1bO") + buf_[i];
    const keys::SeqRow* row = lookup(seq, opt_.linuxVt);
    if (!row) return Parse::SWALLOWED;
    KeyBuilder kb{opt_, external_, kittyModifiers(), -1, altPrefix_};
    uint8_t mods = static_cast<uint8_t>((m > 1 ? m - 1 : 0) & 7) | row->mods;
    auto k = kb.key(row->key, mods);
    if (!k) return Parse::SWALLOWED;
    out = InputEvent{};
    out.key = *k;
    return Parse::EVENT;
}

KeyDecoder::Parse KeyDecoder::parseDcs(size_t start, bool force, size_t& used, InputEvent& out) {
    size_t end = buf_.find("\x1b\\", start);
    if (end == std::string::npos) {
        // Without a terminator the string is given up when forced or once it reaches MAX_SEQUENCE,
        // so it can't hold back input forever.
        if (!force && buf_.size() - start < MAX_SEQUENCE) return Parse::INCOMPLETE;
        used = buf_.size();
        return Parse::SWALLOWED;
    }
    used = end + 2;
    std::string_view body = std::string_view(buf_).substr(start, end - start);
    // Only the version reply is reported; its text is what stands between ">|" and the terminator.
    if (body.substr(0, 2) != ">|") return Parse::SWALLOWED;
    out = InputEvent{};
    out.kind = InputKind::REPLY;
    out.reply = ReplyKind::VERSION;
    out.text = std::string(body.substr(2));
    return Parse::EVENT;
}

KeyDecoder::Parse KeyDecoder::parseCsi(size_t start, bool force, size_t& used, InputEvent& out) {
    const size_t n = buf_.size();
    auto incomplete = [&]() {
        // Shared by every cut-off CSI case: wait, or drop the whole buffer when forced or too
        // long.
        if (!force && n - start < MAX_SEQUENCE) return Parse::INCOMPLETE;
        used = n;
        return Parse::SWALLOWED;
    };
    auto key = [&](std::optional<KeyEvent> k) {
        if (!k) return Parse::SWALLOWED;
        out = InputEvent{};
        out.key = *k;
        return Parse::EVENT;
    };
    KeyBuilder kb{opt_, external_, kittyModifiers(), -1, altPrefix_};

    // Linux console F1..F5: CSI [ A..E.
    if (buf_[start] == '[') {
        if (start + 1 >= n) return incomplete();
        used = start + 2;
        // The lookup text starts at buf_[0], so the sequence has to stand at the very front of the
        // buffer.
        const keys::SeqRow* row = lookup(std::string_view(buf_).substr(0, start + 2), opt_.linuxVt);
        return row ? key(kb.key(row->key, row->mods)) : Parse::SWALLOWED;
    }

    size_t i = start;
    char priv = 0;
    if (std::strchr("<=>?", buf_[i])) priv = buf_[i++];
    size_t paramsEnd = i;
    size_t j = i;
    for (; j < n; ++j) {
        auto c = static_cast<unsigned char>(buf_[j]);
        if (isFinal(c)) break;
        if (c < 0x20 || c > 0x7E) {  // broken off by a control byte: drop what came
            // Stops before the breaking byte, so an ESC there starts the next sequence.
            used = j;
            return Parse::SWALLOWED;
        }
        if (c >= 0x30 && c <= 0x3F) paramsEnd = j + 1;
    }
    if (j >= n) return incomplete();
    const char fin = buf_[j];
    used = j + 1;
    // Bytes between the last parameter and the final byte are intermediates. Such sequences are
    // dropped below, so they aren't mistaken for keys with the same final byte.
    const bool intermediates = paramsEnd != j;
    std::string_view raw = std::string_view(buf_).substr(i, paramsEnd - i);
    Params p = parseParams(raw);

    // X10 mouse report: CSI M and three bytes.
    if (!priv && fin == 'M' && raw.empty() && !intermediates) {
        if (n < j + 4) return incomplete();
        used = j + 4;
        // The button byte is offset by 32 and the 1-based coordinates by 33 in all, so a space
        // followed by "!!" is button 0 at column 0, row 0.
        int b = static_cast<unsigned char>(buf_[j + 1]) - 32;
        out = InputEvent{};
        out.kind = InputKind::MOUSE_REPORT;
        out.report.col = static_cast<unsigned char>(buf_[j + 2]) - 33;
        out.report.row = static_cast<unsigned char>(buf_[j + 3]) - 33;
        out.report.motion = (b & 32) != 0;
        out.report.button = static_cast<uint8_t>((b & 64) ? 64 + (b & 3) : (b & 3));
        // Button value 3 without the wheel or motion bit is a release; this format doesn't say
        // which button.
        out.report.release = (b & 3) == 3 && !(b & 64) && !(b & 32);
        out.report.shift = kb.shiftWord(((b & 4) ? MOD_SHIFT : 0) | ((b & 8) ? MOD_ALT : 0) | ((b & 16) ? MOD_CTRL : 0));
        return Parse::EVENT;
    }
    if (intermediates) return Parse::SWALLOWED;

    if (priv == '<' && (fin == 'M' || fin == 'm')) {
        int b = p.get(0, 0, 0);
        out = InputEvent{};
        out.kind = InputKind::MOUSE_REPORT;
        // Coordinates arrive 1-based: "<0;10;5M" is button 0 at column 9, row 4. A missing one
        // counts as 1 and gives 0.
        out.report.col = p.get(1, 0, 1) - 1;
        out.report.row = p.get(2, 0, 1) - 1;
        out.report.motion = (b & 32) != 0;
        out.report.release = fin == 'm';
        out.report.button = static_cast<uint8_t>((b & 64) ? 64 + (b & 3) : (b & 3));
        out.report.shift = kb.shiftWord(((b & 4) ? MOD_SHIFT : 0) | ((b & 8) ? MOD_ALT : 0) | ((b & 16) ? MOD_CTRL : 0));
        return Parse::EVENT;
    }
    if (priv == '?' || priv == '>') {
        out = InputEvent{};
        out.kind = InputKind::REPLY;
        out.text = std::string(raw);
        if (priv == '?' && fin == 'u') {
            out.reply = ReplyKind::KITTY_FLAGS;
            out.value = p.get(0, 0, 0);
        } else if (fin == 'c') {
            out.reply = priv == '?' ? ReplyKind::DA1 : ReplyKind::DA2;
        } else {
            return Parse::SWALLOWED;
        }
        return Parse::EVENT;
    }
    if (priv) return Parse::SWALLOWED;

    if ((fin == 'I' || fin == 'O') && raw.empty()) {
        out = InputEvent{};
        out.kind = InputKind::FOCUS;
        out.focusIn = fin == 'I';
        return Parse::EVENT;
    }
    // CSI 1;2R can also be a modified F3, so it is taken as a cursor report only while one is
    // awaited, and just once.
    if (fin == 'R' && cursorReportWanted_ && p.count == 2) {
        cursorReportWanted_ = false;
        out = InputEvent{};
        out.kind = InputKind::REPLY;
        out.reply = ReplyKind::CURSOR_POS;
        out.value = p.get(0, 0, 1);
        out.value2 = p.get(1, 0, 1);
        return Parse::EVENT;
    }

    // Modifiers and event type, where the key's field is the first one: the
    // second field is 1 + modifiers, its sub-field 1 press, 2 repeat, 3 release.
    int m = p.get(1, 0, 1);
    int event = p.get(1, 1, 1);
    unsigned mbits = m > 1 ? static_cast<unsigned>(m - 1) : 0;
    // With no lock bits on a plain press the terminal may not report locks at all, so the outside
    // state stays in force. A second field of 66 gives 65: Caps Lock (64) plus Shift (1).
    if (mbits & (KITTY_CAPS | KITTY_NUM) || event != 1)
        kb.lockBits = ((mbits & KITTY_CAPS) ? SHIFT_CAPS : 0) | ((mbits & KITTY_NUM) ? SHIFT_NUM : 0);
    uint8_t mods = static_cast<uint8_t>(mbits & 7);
    uint8_t flags = event == 2 ? KEY_REPEAT : 0;

    if (fin == 'u') {
        int code = p.get(0, 0, 0);
        // Modifier keys alone (kitty with event types): track them by key code.
        Key k = code >= 57344 ? keys::kittyKey(static_cast<uint32_t>(code)) : Key::NONE;
        if (code >= 57344 && k == Key::NONE) return Parse::SWALLOWED;
        if (k >= Key::L_SHIFT && k <= Key::R_ALT) {
            auto bit = static_cast<uint8_t>(1u << (static_cast<int>(k) - static_cast<int>(Key::L_SHIFT)));
            if (event == 3) kittyKeys_ &= static_cast<uint8_t>(~bit);
            else kittyKeys_ |= bit;
            out = InputEvent::ofShift(static_cast<uint16_t>(kittyModifiers() | (kb.lockBits >= 0 ? kb.lockBits : 0)));
            return Parse::EVENT;
        }
        if (event == 3) return Parse::SWALLOWED;
        // Other keys tell the modifiers held; forget modifier presses whose release we missed.
        if (!(mods & MOD_SHIFT)) kittyKeys_ &= ~KITTY_SHIFT_KEYS;
        if (!(mods & MOD_CTRL)) kittyKeys_ &= ~KITTY_CTRL_KEYS;
        if (!(mods & MOD_ALT)) kittyKeys_ &= ~KITTY_ALT_KEYS;
        // kb was built before kittyKeys_ was corrected above, so its copy has to be refreshed.
        kb.kittyHeld = kittyModifiers();
        if (k != Key::NONE) return key(kb.key(k, mods, flags));
        switch (code) {
        case 27: return key(kb.key(Key::ESC, mods, flags));
        case 13: return key(kb.key(Key::ENTER, mods, flags));
        case 9: return key(kb.key(Key::TAB, mods, flags));
        case 127: return key(kb.key(Key::BACKSPACE, mods, flags));
        case 8: return key(kb.key(Key::BACKSPACE, mods, flags));
        default: break;
        }
        if (code <= 0 || code == 0x7F || code > 0x10FFFF) return Parse::SWALLOWED;
        char32_t typed = static_cast<char32_t>(code);
        // The first field is code:shifted:base and the third holds the text produced. The text
        // wins over the shifted code unless Ctrl or Alt is held.
        int shifted = p.get(0, 1, -1), base = p.get(0, 2, -1), text = p.get(2, 0, -1);
        if ((mods & MOD_SHIFT) && shifted > 0) typed = static_cast<char32_t>(shifted);
        if (text > 0 && !(mods & (MOD_CTRL | MOD_ALT))) typed = static_cast<char32_t>(text);
        char32_t scanChar = 0;
        // A non-ASCII key is placed by its base-layout key: CSI 1089::99;5u is Ctrl with a
        // Cyrillic letter on the C key and is treated as Ctrl+C. For ASCII, CSI 50:64;2u types '@'
        // but keeps the scan code of the 2 key.
        if (code >= 0x80 && base > 0 && base < 0x80) scanChar = static_cast<char32_t>(base);
        else if (code < 0x80 && typed != static_cast<char32_t>(code)) scanChar = static_cast<char32_t>(code);
        if (typed < 0x20) return Parse::SWALLOWED;
        return key(kb.character(typed, mapChar(typed), mods, flags, scanChar));
    }
    if (event == 3) return Parse::SWALLOWED;

    if (fin == '~') {
        int code = p.get(0, 0, 0);
        if (code == 200) {
            inPaste_ = true;
            paste_.clear();
            // The silence clock starts at the first takePaste() call, which next() makes as soon
            // as this sequence is removed.
            pasteActive_.reset();
            pasteDelivered_ = false;
            return Parse::SWALLOWED;
        }
        if (code == 27 && p.count >= 3) {
            // xterm's modifyOtherKeys: CSI 27 ; m ; key ~
            int mm = p.get(1, 0, 1);
            uint8_t mo = static_cast<uint8_t>((mm > 1 ? mm - 1 : 0) & 7);
            int c = p.get(2, 0, 0);
            // This form doesn't carry kitty's lock bits, so the locks come from the outside state
            // again.
            kb.lockBits = -1;
            switch (c) {
            case 27: return key(kb.key(Key::ESC, mo));
            case 13: return key(kb.key(Key::ENTER, mo));
            case 9: return key(kb.key(Key::TAB, mo));
            case 127: case 8: return key(kb.key(Key::BACKSPACE, mo));
            default: break;
            }
            if (c < 0x20 || c > 0x10FFFF) return Parse::SWALLOWED;
            return key(kb.character(static_cast<char32_t>(c), mapChar(static_cast<char32_t>(c)), mo));
        }
        // Rebuilt without modifiers so one table row serves all combinations: CSI 3;5~ finds the
        // row for CSI 3~ and the 5 adds Ctrl. The row may add modifiers of its own.
        std::string seq = "\x1b[" + std::to_string(code) + "~";
        const keys::SeqRow* row = lookup(seq, opt_.linuxVt);
        if (!row) return Parse::SWALLOWED;
        return key(kb.key(row->key, static_cast<uint8_t>(mods | row->mods), flags));
    }
    // Letter keys are looked up by the final byte alone, so CSI 1;5A becomes CSI A with Ctrl. The
    // closing 0 ends the string for the conversion to a view.
    char seq[4] = {ESC, '[', fin, 0};
    const keys::SeqRow* row = lookup(seq, opt_.linuxVt);
    if (!row) return Parse::SWALLOWED;
    return key(kb.key(row->key, static_cast<uint8_t>(mods | row->mods), flags));
}

}  // namespace sys
