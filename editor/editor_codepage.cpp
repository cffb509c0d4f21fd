#include "editor/editor_codepage.h"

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

uint8_t translateByte(int byte, unsigned from, unsigned to, uint8_t missing) {
    if (byte == 0) return 0;
    Estring s(1, static_cast<char>(byte));
    if (translateCodePage(s, from, to) != 0 || s.length() != 1) return missing;
    if (s[0] == '?' && byte != '?') return missing;
    return static_cast<uint8_t>(s[0]);
}

const ByteMaps* currentMaps() {
    static ByteMaps maps;
    unsigned cp = sys::canonicalCodePage(editorTranslationCodePage());
    unsigned system = sys::processCodePage();
    if (cp == 0 || cp == system) return nullptr;
    if (system == 1208 || cp == 1208) return nullptr;  // not byte for byte
    if (!maps.valid || maps.codePage != cp) {
        for (int b = 0; b < 256; ++b) {
            maps.toSystem[b] = translateByte(b, unsigned(cp), system, '?');
            maps.fromSystem[b] = translateByte(b, system, unsigned(cp), 0x7F);
        }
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

std::string editorTextFromSystem(const std::string& systemText) {
    if (!editorUnicodeMap()) return systemText;
    std::string out;
    return sys::translate(systemText, 1208, editorTranslationCodePage(), out) == 0 ? out : systemText;
}

std::string editorTextToSystem(const std::string& text) {
    if (!editorUnicodeMap()) return text;
    std::string out;
    return sys::translate(text, editorTranslationCodePage(), 1208, out) == 0 ? out : text;
}

unsigned& editorTranslationCodePage() { return viewerShared().translationCodePage; }
