/*
 * Translates between the bytes of the edited text and those of the system's code page. When both
 * sides are single-byte and differ, a cached pair of 256-entry tables does the work. When exactly
 * one side is UTF-8, whole characters are decoded and encoded instead, and the table getters
 * return null. The same settings are read again on each call, so a change of translation code page
 * takes effect at the next one.
 */
#include "editor/editor_codepage.h"

#include "dialogs/message_box.h"
#include "editor/vn_editor.h"
#include "foundation/os_services.h"
#include "platform/codepage.h"
#include "viewer/viewer_state.h"

namespace {

struct ByteMaps {
    unsigned codePage = 0;
    bool valid = false;
    uint8_t toSystem[256];
    uint8_t fromSystem[256];
};

// Every byte 1 ... 255 in one translation (a failing one is told to the user
// once, not for each byte): single-byte code pages keep the positions. A byte
// the target lacks comes back as '?' and becomes `missing`, as do all of them
// when the translation fails.
void translateBytes(uint8_t map[256], unsigned from, unsigned to, uint8_t missing) {
    // Starts at byte 1, so byte b sits at index b - 1; the length check below guards that
    // correspondence.
    Estring all(255u);
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const bool whole = translateCodePage(all, from, to) == 0 && all.length() == 255;
    map[0] = 0;
    for (int b = 1; b < 256; ++b) {
        const char c = whole ? all[b - 1] : '?';
        // A real question mark, byte 63, maps to itself; '?' at another position means there was
        // no counterpart.
        map[b] = c == '?' && b != '?' ? missing : static_cast<uint8_t>(c);
    }
}

const ByteMaps* currentMaps() {
    // Callers receive pointers into this one static object, so a table's contents change when the
    // maps are rebuilt for another code page.
    static ByteMaps maps;
    unsigned cp = sys::canonicalCodePage(editorTranslationCodePage());
    unsigned system = sys::processCodePage();
    if (cp == 0 || cp == system) return nullptr;
    if (system == 1208 || cp == 1208) return nullptr;  // not byte for byte
    if (!maps.valid || maps.codePage != cp) {
        translateBytes(maps.toSystem, unsigned(cp), system, '?');
        // The typing direction uses 0x7F as its marker, which typeTextByte tests to refuse the
        // key; the display direction just shows '?'.
        translateBytes(maps.fromSystem, system, unsigned(cp), 0x7F);
        // Control bytes stay themselves both ways whatever the translation gave, so a tab (9)
        // remains 9.
        for (int b = 0; b < 32; ++b) maps.toSystem[b] = maps.fromSystem[b] = static_cast<uint8_t>(b);
        maps.codePage = cp;
        maps.valid = true;
    }
    return &maps;
}

}  // namespace

const uint8_t* editorToSystemMap() {
    const ByteMaps* m = currentMaps();
    return m ? m->toSystem : nullptr;
}

const uint8_t* editorFromSystemMap() {
    const ByteMaps* m = currentMaps();
    return m ? m->fromSystem : nullptr;
}

const uint32_t* editorUnicodeMap() {
    const unsigned cp = sys::canonicalCodePage(editorTranslationCodePage());
    if (sys::processCodePage() != 1208 || cp == 0 || cp == 1208) return nullptr;
    return sys::codePageToUnicode(cp);
}

bool editorUtf8OnByteScreen() { return sys::processCodePage() != 1208 && editorUtf8(); }

uint8_t editorScreenByte(uint32_t codePoint) {
    if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
    // Code points 0x80 to 0x9F are control codes, so they become '?' without a lookup.
    const int b = codePoint < 0xA0 ? -1 : sys::unicodeToCodePage(sys::processCodePage(), codePoint);
    return b < 0 ? '?' : static_cast<uint8_t>(b);
}

namespace {

// Single-byte text of a code page as UTF-8.
std::string toUtf8(const std::string& text, unsigned codePage) {
    const uint32_t* unicode = sys::codePageToUnicode(codePage);
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Without a table the bytes pass through unchanged.
        if (b < 0x80 || !unicode)
            out += c;
        else
            sys::appendUtf8(out, unicode[b] ? unicode[b] : uint32_t('?'));
    }
    return out;
}

// UTF-8 text as the bytes of a single-byte code page.
std::string fromUtf8(const std::string& text, unsigned codePage, bool* complete) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // decodeUtf8 moves i on, so the start is kept to fetch the original byte when decoding
        // fails.
        const size_t at = i;
        const int32_t u = sys::decodeUtf8(p, text.size(), i);
        const int b = u < 0 ? p[at] : u < 0x80 ? u : sys::unicodeToCodePage(codePage, uint32_t(u));
        // The flag is only ever cleared here; editorTextFromSystem sets it to true beforehand.
        if (b < 0 && complete) *complete = false;
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

}  // namespace

std::string editorTextFromSystem(const std::string& systemText, bool* complete) {
    if (complete) *complete = true;
    // The two conversions exclude each other: this one needs a UTF-8 system, the next a system
    // that is not.
    if (editorUnicodeMap())
        return fromUtf8(systemText, sys::canonicalCodePage(editorTranslationCodePage()), complete);
    if (editorUtf8OnByteScreen()) return toUtf8(systemText, sys::processCodePage());
    return systemText;
}

std::string editorTextToSystem(const std::string& text) {
    if (editorUnicodeMap()) return toUtf8(text, sys::canonicalCodePage(editorTranslationCodePage()));
    if (editorUtf8OnByteScreen()) return fromUtf8(text, sys::processCodePage(), nullptr);
    return text;
}

void showMissingCharacter(const std::string& systemText, const char* outcome) {
    const std::string text = "Code page " + std::to_string(sys::canonicalCodePage(editorTranslationCodePage())) +
                             " of this text has no \"" + systemText + "\": " + outcome + ".";
    messageBox(text.c_str(), "", MB_OK | MB_NOTICE);
}

// Returns a reference into the shared viewer state, so assigning to it changes the setting there.
unsigned& editorTranslationCodePage() { return viewerShared().translationCodePage; }
