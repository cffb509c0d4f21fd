#pragma once
// Dialogs under test: a fresh 80 x 25 in-memory screen, default settings, empty
// histories and a private clipboard; events come from a script that then
// answers Esc for ever. `look` runs before the script's event n is handled.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../screen/screen_picture.h"
#include "dialogs/dialog.h"
#include "dialogs/field_histories.h"
#include "foundation/os_services.h"
#include "platform/drives.h"
#include "platform/clipboard.h"
#include "platform/input_event.h"
#include "screen/event_source.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "foundation/config.h"

using Step = ScriptedEventSource::Step;

class ObservedSource : public ScriptedEventSource {
public:
    ObservedSource(std::vector<Step> steps, std::function<void(int)> look)
        : ScriptedEventSource(std::move(steps)), look_(std::move(look)) {}
    bool next(sys::InputEvent& out, int waitMs) override {
        bool got = ScriptedEventSource::next(out, waitMs);
        if (got && look_) look_(played_++);
        return got;
    }

private:
    std::function<void(int)> look_;
    int played_ = 0;
};

// A key code as the dialogs see it: 1 ... 255, 1000 + scan, 2000 + scan (Shift).
inline Step key(int code) {
    // Grey cursor-block keys arrive with 0xE0: as 0 with a Ctrl+keypad scan
    // they would be taken for Ctrl with a keypad digit.
    auto grey = [](int scan) -> uint8_t {
        for (int s : {146, 117, 145, 118, 115, 143, 116, 119, 141, 132})
            if (s == scan) return 0xE0;
        return 0;
    };
    if (code >= 2000) return ScriptedEventSource::key(grey(code - 2000), static_cast<uint8_t>(code - 2000), sys::SHIFT_LEFT);
    if (code >= 1000) return ScriptedEventSource::key(grey(code - 1000), static_cast<uint8_t>(code - 1000));
    return ScriptedEventSource::key(static_cast<uint8_t>(code), 0);
}

inline Step alt(char letter) {
    static const char rows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    for (int i = 0; i < static_cast<int>(sizeof rows); ++i)
        if (rows[i] == letter) return ScriptedEventSource::key(0, static_cast<uint8_t>(16 + i), sys::SHIFT_ALT);
    return ScriptedEventSource::key(0, 0, sys::SHIFT_ALT);
}

inline Step mouse(uint8_t kind, int col, int row) { return ScriptedEventSource::mouse(kind, col, row); }

// Keys in order; a pause between two equal extended keys, which the input
// side would otherwise take for auto-repeat and collapse.
inline std::vector<Step> keys(std::initializer_list<int> codes) {
    std::vector<Step> out;
    int last = -1;
    for (int c : codes) {
        if (c == last && c >= 1000) out.push_back(ScriptedEventSource::idle());
        out.push_back(key(c));
        last = c;
    }
    return out;
}

inline std::vector<Step> text(const char* s) {
    std::vector<Step> out;
    for (; *s; ++s) out.push_back(key(static_cast<unsigned char>(*s)));
    return out;
}

inline std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Entries confirmed in fields go to the history file: keep it in a
        // directory of the test's own. The name is random: heap addresses
        // repeat from process to process (always under ASan), so parallel
        // test processes would otherwise share, and delete, one directory.
        std::random_device rd;
        historyDir_ = std::filesystem::temp_directory_path() /
                      ("vn-dialogs-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(historyDir_);
        std::string ini;
        sys::toSystem((historyDir_ / "vn.ini").string(), ini);
        setIniFileOverride(Estring(ini.c_str()));
        resetScreenForTest(25, 80);
        resetConfig();
        resetFieldHistories();
        resetInputState();
        sys::setClipboardUsesDesktop(false);
        sys::putClipboardText("");
    }
    void TearDown() override {
        setEventSource(nullptr);
        resetFieldHistories();
        setIniFileOverride(Estring());
        std::error_code ec;
        std::filesystem::remove_all(historyDir_, ec);
    }
    void play(std::vector<Step> steps, std::function<void(int)> look = nullptr) {
        source_ = std::make_unique<ObservedSource>(std::move(steps), std::move(look));
        setEventSource(source_.get());
    }

    std::unique_ptr<ObservedSource> source_;
    std::filesystem::path historyDir_;
};
