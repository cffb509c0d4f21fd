/*
 * Converts settings between TCONFIG members and their text form, driven by one table. A caller
 * finds the row for a key name with findConfigKey and passes it to readConfigValue to parse text
 * into the structure, or to writeConfigValue to get the text back. The row's type picks the
 * conversion and its member pointer says where the value lives, so the two switches must stay in
 * step for a value to survive a round trip. Bad values are not reported: they fall back to a
 * default, are clamped, or leave the setting alone.
 */
#include "shell/config_keys.h"

#include <climits>
#include <cstdio>

#include "panels/dir_entry.h"

namespace {

using T = ConfigKeyType;

// These builders fill the pointer slots by position: text, number, byte, character, bits. Each
// sets exactly one and leaves the others null, which the NUMBER and SWITCH cases rely on to choose
// a member.
constexpr ConfigKey text(const char* n, Estring TCONFIG::*m) { return {n, T::TEXT, m, nullptr, nullptr, nullptr, nullptr}; }
constexpr ConfigKey number(const char* n, int32_t TCONFIG::*m) { return {n, T::NUMBER, nullptr, m, nullptr, nullptr, nullptr}; }
// Shares the NUMBER type with number(); the non-null bits pointer is what marks the member as
// unsigned.
constexpr ConfigKey bits(const char* n, uint32_t TCONFIG::*m) { return {n, T::NUMBER, nullptr, nullptr, nullptr, nullptr, m}; }
constexpr ConfigKey flag(const char* n, uint8_t TCONFIG::*m) { return {n, T::SWITCH, nullptr, nullptr, m, nullptr, nullptr}; }
// A switch stored in an int32_t: the byte pointer stays null, so the number pointer is used.
constexpr ConfigKey flag32(const char* n, int32_t TCONFIG::*m) { return {n, T::SWITCH, nullptr, m, nullptr, nullptr, nullptr}; }
constexpr ConfigKey character(const char* n, char TCONFIG::*m) { return {n, T::CHARACTER, nullptr, nullptr, nullptr, m, nullptr}; }
// For bytes that hold an index or a mode, which the type translates to and from a word.
constexpr ConfigKey ofType(const char* n, T t, uint8_t TCONFIG::*m) { return {n, t, nullptr, nullptr, m, nullptr, nullptr}; }

bool sameText(const char* a, const char* b) { return Estring::compare(a, b) == 0; }

}  // namespace

// The rows are in no strict order, since lookup goes through them one by one. "Manual" is a known
// key that reads and writes nothing. "Colours" has no member pointer because its cases use the
// Colours array directly.
const ConfigKey configKeys[] = {
    flag("AutoIndent", &TCONFIG::AutoIndent),
    flag("AutoSave", &TCONFIG::AutoSave),
    text("Background", &TCONFIG::Background),
    flag("BriefWordRight", &TCONFIG::BriefWordRight),
    text("CaseFilter", &TCONFIG::CaseFilter),
    text("CaseMod", &TCONFIG::CaseMod),
    flag32("Clock", &TCONFIG::Clock),
    character("CmdChar", &TCONFIG::CmdChar),
    flag("CMPContents", &TCONFIG::CMPContents),
    text("CMPMask", &TCONFIG::CMPMask),
    number("CMPSize", &TCONFIG::CMPSize),
    number("CMPTime", &TCONFIG::CMPTime),
    flag("CMPUnmatched", &TCONFIG::CMPUnmatched),
    number("CodePage", &TCONFIG::CodePage),
    bits("Confirmations", &TCONFIG::Confirmations),
    flag("CopyFollowLinks", &TCONFIG::CopyFollowLinks),
    flag("CopyHardLinks", &TCONFIG::CopyHardLinks),
    flag("CopyKeepAttributes", &TCONFIG::CopyKeepAttributes),
    flag("CtrlRDriveChng", &TCONFIG::CtrlRDriveChng),
    flag("DeleteToTrash", &TCONFIG::DeleteToTrash),
    flag("DisableInvert", &TCONFIG::DisableInvert),
    text("Editor", &TCONFIG::Editor),
    text("Editor2", &TCONFIG::Editor2),
    flag("EscPanelSwitch", &TCONFIG::EscPanelSwitch),
    ofType("ExactColours", T::ON_OFF_AUTO, &TCONFIG::ExactColours),
    flag("FFRootSearch", &TCONFIG::FFRootSearch),
    flag("FFRecurse", &TCONFIG::FFRecurse),
    flag("FFCase", &TCONFIG::FFCase),
    flag("FFWholeWord", &TCONFIG::FFWholeWord),
    flag("FixedPanels", &TCONFIG::FixedPanels),
    flag("FullScreen", &TCONFIG::FullScreen),
    {"Manual", T::IGNORED, nullptr, nullptr, nullptr, nullptr, nullptr},
    flag32("Hidden", &TCONFIG::Hidden),
    number("IndentWidth", &TCONFIG::IndentWidth),
    text("Left", &TCONFIG::Left),
    text("Right", &TCONFIG::Right),
    text("LeftFilter", &TCONFIG::LeftFilter),
    text("RightFilter", &TCONFIG::RightFilter),
    ofType("LeftSort", T::SORT, &TCONFIG::LeftSort),
    ofType("RightSort", T::SORT, &TCONFIG::RightSort),
    ofType("LeftStyle", T::STYLE, &TCONFIG::LeftStyle),
    ofType("RightStyle", T::STYLE, &TCONFIG::RightStyle),
    flag("LeftShowing", &TCONFIG::LeftShowing),
    flag("RightShowing", &TCONFIG::RightShowing),
    ofType("LeftType", T::PANEL_TYPE, &TCONFIG::LeftType),
    ofType("RightType", T::PANEL_TYPE, &TCONFIG::RightType),
    number("Lines", &TCONFIG::Lines),
    number("MouSpeed", &TCONFIG::MouSpeed),
    flag32("NumLock", &TCONFIG::NumLock),
    flag("OverStrike", &TCONFIG::OverStrike),
    text("PathAppend", &TCONFIG::PathAppend),
    flag("PathPrompt", &TCONFIG::PathPrompt),
    flag("PMClip", &TCONFIG::PMClip),
    flag("RetainCount", &TCONFIG::RetainCount),
    number("Saver", &TCONFIG::Saver),
    number("ScrollDelay", &TCONFIG::ScrollDelay),
    flag("SaveTabs", &TCONFIG::SaveTabs),
    flag("Shadows", &TCONFIG::Shadows),
    flag("SizeCountPause", &TCONFIG::SizeCountPause),
    character("StartupSide", &TCONFIG::StartupSide),
    flag("StickyAlt", &TCONFIG::StickyAlt),
    number("TabWidth", &TCONFIG::TabWidth),
    flag("TagDirs", &TCONFIG::TagDirs),
    {"TimeMode", T::TIME_MODE, nullptr, &TCONFIG::TimeMode, nullptr, nullptr, nullptr},
    flag("ThousandSep", &TCONFIG::ThousandSep),
    text("TranslateCP", &TCONFIG::TranslateCP),
    text("TreeDir", &TCONFIG::TreeDir),
    flag("Use132", &TCONFIG::Use132),
    text("Viewer", &TCONFIG::Viewer),
    text("Viewer2", &TCONFIG::Viewer2),
    flag("ViewerWrap", &TCONFIG::ViewerWrap),
    flag("WaitDOS", &TCONFIG::WaitDOS),
    {"Colours", T::COLOURS, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Computed from the table, so a new row needs no count changed.
const int configKeyCount = sizeof configKeys / sizeof configKeys[0];

// Returns a pointer into the static table, which the caller must not free, or null for an unknown
// name.
const ConfigKey* findConfigKey(const char* name) {
    for (const ConfigKey& k : configKeys)
        if (sameText(k.name, name)) return &k;
    return nullptr;
}

// Reads an optional sign and digits after leading white space and stops at the first other
// character: "12abc" gives 12, and text without digits gives 0. Values out of range are clamped to
// the int32_t limits.
int32_t decimalValue(const char* s) {
    while (*s == ' ' || (*s >= 9 && *s <= 13)) ++s;
    bool negative = false;
    // The sign is stepped over either way; only '-' sets negative. A blank after the sign ends the
    // number, so "- 5" gives 0.
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // Holding v at 2147483648 keeps the next multiplication far inside int64_t, however many
        // digits follow. That value is one above INT32_MAX because the negative range reaches one
        // further.
        if (v > int64_t(INT32_MAX) + 1) {
            v = int64_t(INT32_MAX) + 1;
        }
    }
    // "-2147483648" arrives here as 2147483648 and gives INT32_MIN, while the same digits without
    // the sign give INT32_MAX.
    if (negative) return v > INT32_MAX ? INT32_MIN : int32_t(-v);
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// Stores one value in the member the key names. The key's type must match its pointer, as the
// table's rows do, because the pointers are used without a check.
void readConfigValue(TCONFIG& c, const ConfigKey& key, const char* value) {
    switch (key.type) {
    case T::TEXT: c.*key.text = value; break;
    case T::NUMBER:
        // Bit sets go through the signed form, matching the writer: "-1" sets all 32 bits.
        if (key.bits) c.*key.bits = static_cast<uint32_t>(decimalValue(value));
        else c.*key.number = decimalValue(value);
        break;
    case T::SWITCH: {
        // Only "on" switches on; any other word, or an empty value, switches off.
        const bool on = sameText(value, "on");
        if (key.byte) c.*key.byte = on;
        else c.*key.number = on;
        break;
    }
    case T::ON_OFF_AUTO:
        // Anything but "on" and "off" is the default, "auto".
        c.*key.byte = sameText(value, "on") ? EXACT_COLOURS_ON : sameText(value, "off") ? EXACT_COLOURS_OFF : EXACT_COLOURS_AUTO;
        break;
    // Only the first character counts; the rest of the value is dropped.
    case T::CHARACTER:
        // An empty value keeps the setting: a NUL command marker or start side
        // would mean nothing to the parts that use them.
        if (*value) c.*key.character = *value;
        break;
    // Anything but "24" means the 12-hour clock, so the member ends up as 12 or 24 and nothing
    // else.
    case T::TIME_MODE: c.*key.number = Estring::compare(value, "24") == 0 ? 24 : 12; break;
    // Sort order, style and panel type work alike: the name is turned into an index, and a
    // negative result is stored as 0, since the byte could not hold it.
    case T::SORT: {
        const int i = sortOrderFromName(value);
        c.*key.byte = static_cast<uint8_t>(i < 0 ? 0 : i);
        break;
    }
    case T::STYLE: {
        const int i = styleFromName(value);
        c.*key.byte = static_cast<uint8_t>(i < 0 ? 0 : i);
        break;
    }
    case T::PANEL_TYPE: {
        const int i = panelTypeFromName(value);
        c.*key.byte = static_cast<uint8_t>(i < 0 ? 0 : i);
        break;
    }
    // Reads numbers separated by blanks or tabs into the slots in order. The first thing that is
    // not a number ends the list, and the remaining slots keep their colours: "7 112 x 30" sets
    // slots 0 and 1 only. Numbers beyond the last slot are ignored.
    case T::COLOURS: {
        const char* s = value;
        for (int slot = 0; slot < COLOUR_SLOT_COUNT; ++slot) {
            while (*s == ' ' || *s == '\t') ++s;
            // Looks past a sign to check that a digit follows, while s stays on the sign for
            // decimalValue.
            const char* digits = s + (*s == '-' || *s == '+');
            if (*digits < '0' || *digits > '9') break;
            // The cast keeps the low eight bits, so 300 is stored as 44.
            c.Colours[slot] = static_cast<uint8_t>(decimalValue(s));
            s = digits;
            while (*s >= '0' && *s <= '9') ++s;
        }
        break;
    }
    case T::IGNORED: break;
    }
}

// The counterpart of readConfigValue: returns the text that reads back to the same setting for
// values the reader can produce.
Estring writeConfigValue(const TCONFIG& c, const ConfigKey& key) {
    // Large enough for the longest number, "-2147483648" with its terminator, which takes 12
    // bytes.
    char buf[16];
    switch (key.type) {
    case T::TEXT: return c.*key.text;
    case T::NUMBER:
        // Bit sets are printed as signed numbers, so a set top bit gives a negative value, which
        // the reader turns back into the same bits.
        std::snprintf(buf, sizeof buf, "%d", key.bits ? static_cast<int>(c.*key.bits) : static_cast<int>(c.*key.number));
        return Estring(buf);
    case T::SWITCH: return Estring((key.byte ? c.*key.byte : c.*key.number) ? "on" : "off");
    // A byte that is neither the on nor the off value is written as "auto", the same default the
    // reader uses.
    case T::ON_OFF_AUTO:
        return Estring(c.*key.byte == EXACT_COLOURS_ON ? "on" : c.*key.byte == EXACT_COLOURS_OFF ? "off" : "auto");
    case T::CHARACTER: {
        Estring s;
        s += c.*key.character;
        return s;
    }
    case T::TIME_MODE: return Estring(static_cast<int32_t>(c.*key.number));
    case T::SORT: return Estring(sortOrderName(c.*key.byte));
    case T::STYLE: return Estring(styleName(c.*key.byte));
    case T::PANEL_TYPE: return Estring(panelTypeName(c.*key.byte));
    // Every number is followed by a blank, the last one too: 7 and 112 give "7 112 ". The reader
    // skips the trailing blank and stops at the end of the text.
    case T::COLOURS: {
        Estring s(80u);
        for (uint8_t v : c.Colours) {
            std::snprintf(buf, sizeof buf, "%d ", v);
            s += buf;
        }
        return s;
    }
    case T::IGNORED: break;
    }
    // Reached for an ignored key, which yields an empty value.
    return Estring();
}
