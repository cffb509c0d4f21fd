#include "foundation/os_services.h"

#include "foundation/user_prompt.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/errors.h"

#include <string>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && isSpace(s[a])) ++a;
    while (b > a && isSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

}  // namespace

// The texts are our own (platform/errors.cpp); the shaping is the original's, so a
// text of any source comes out as one line ending in " (n)".
void systemMessage(Estring& out, unsigned error) {
    const char* text = sys::messageText(error);
    std::string s = text ? text : "The system has no message for this error.";
    s += '\n';  // the message file's texts end in a line end, dropped next
    s.pop_back();
    s = trimmed(s);
    if (s.size() >= 3 && (s[0] & ~0x20) == 'S' && (s[1] & ~0x20) == 'Y' && (s[2] & ~0x20) == 'S') {
        size_t colon = s.find(':');
        if (colon != std::string::npos) s = trimmed(s.substr(colon + 1));
    }
    for (;;) {
        size_t at = s.find('\r');
        if (at == std::string::npos) at = s.find('\n');
        if (at == std::string::npos || at == 0) break;
        bool spaceNear = s[at - 1] == ' ' || (at + 1 < s.size() && s[at + 1] == ' ');
        if (spaceNear) s.erase(at, 1);
        else s[at] = ' ';
    }
    s += " (" + std::to_string(error) + ")";
    out = s.c_str();
}

double secondsNow() { return sys::millisecondCounter() / 1000.0; }

// Through Unicode. A translation into a multi-byte code page keeps all its bytes
// rather than cutting characters in half; characters the target lacks become '?'.
// A code page without a name, or text that cannot be read as its code page, only
// gives the result; the way back from Unicode failing is told to the user, once
// for the text, since that is where a broken target shows.
unsigned translateCodePage(Estring& text, unsigned fromCodePage, unsigned toCodePage) {
    if (!sys::iconvName(fromCodePage) || !sys::iconvName(toCodePage)) return sys::ERROR_INVALID_PARAMETER;
    std::u32string wide;
    if (unsigned rc = sys::toUnicode(text.c_str(), fromCodePage, wide)) return rc;
    std::string out;
    if (unsigned rc = sys::fromUnicode(wide, toCodePage, out)) {
        const std::string message = "Error translating text from Unicode to CP" + std::to_string(toCodePage);
        askUser(message.c_str(), systemMessageText(rc).c_str(), 0);
        return rc;
    }
    text = out.c_str();
    return sys::NO_ERROR;
}

Estring systemMessageText(unsigned error)
{
    Estring text;
    systemMessage(text, error);
    return text;
}
