#pragma once
// The editor under test: a fresh 80 x 25 in-memory screen, default settings,
// no remembered positions, real files in a temporary directory, and keys from
// a script that ends in Esc for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "../dialogs/dialog_fixture.h"
#include "../screen/screen_picture.h"
#include "dialogs/field_histories.h"
#include "editor/clip_text.h"
#include "editor/edit_positions.h"
#include "editor/text_file.h"
#include "editor/vn_editor.h"
#include "platform/clipboard.h"
#include "platform/drives.h"
#include "viewer/viewer_state.h"

namespace editor_test {

namespace fs = std::filesystem;

// Key codes of the editor.
constexpr int
    F2 = 1060, F10 = 1068, ShiftF10 = 1093, Ins = 1082, Del = 1083, Left = 1075, Right = 1077, Up = 1072,
    Down = 1080, Home = 1071, End = 1079, PgUp = 1073, PgDn = 1081, CtrlLeft = 1115, CtrlRight = 1116,
    CtrlHome = 1119, CtrlEnd = 1117, CtrlPgUp = 1132, CtrlPgDn = 1118, CtrlDel = 1147, Enter = 13,
    Backspace = 8, Esc = 27, CtrlY = 25, CtrlQ = 17, CtrlBackspace = 127;

inline Step altBackspace(bool shift = false) {
    return ScriptedEventSource::key(0, 14, static_cast<uint16_t>(sys::SHIFT_ALT | (shift ? sys::SHIFT_LEFT : 0)));
}
inline Step altDigit(int d) { return ScriptedEventSource::key(0, static_cast<uint8_t>(119 + d), sys::SHIFT_ALT); }

// Scripted keys for the editor; `look` runs before event n is handled. After
// its script the source gives Esc and 'd' in turn, so that an editor left with
// unsaved changes discards them and ends instead of asking for ever.
class EditorSource : public ScriptedEventSource {
public:
    EditorSource(std::vector<Step> steps, std::function<void(int)> look)
        : ScriptedEventSource(std::move(steps)), look_(std::move(look)) {}
    bool next(sys::InputEvent& out, int waitMs) override {
        bool got = true;
        if (remaining() > 0) {
            got = ScriptedEventSource::next(out, waitMs);
        } else {
            out = tail();
            ++extra;
        }
        if (got && look_) look_(played_++);
        return got;
    }
    bool peek(sys::InputEvent& out) override {
        if (remaining() > 0) return ScriptedEventSource::peek(out);
        out = tail();
        return true;
    }
    int extra = 0;  // events given after the script

private:
    sys::InputEvent tail() const { return extra % 2 ? sys::InputEvent::ofKey('d', 0) : sys::InputEvent::ofKey(0x1B, 1); }
    std::function<void(int)> look_;
    int played_ = 0;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The single-byte editor, whatever the locale; UTF-8 tests ask for 1208.
        sys::setCodePageSetting(437);
        resetScreenForTest(25, 80);
        resetConfig();
        resetInputState();
        editPositions().clear();
        std::random_device rd;
        dir = fs::temp_directory_path() / ("vn-editor-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        // Dialog fields keep their histories beside the ini file: the test's own.
        setIniFileOverride(Estring(path("vn.ini").c_str()));
        resetFieldHistories();
        resetViewerShared();
        clipText().clear();
        editorReplaceText() = "";
        sys::setClipboardUsesDesktop(false);
        sys::putClipboardText("");
    }
    void TearDown() override {
        sys::setCodePageSetting(0);
        setEventSource(nullptr);
        setIniFileOverride(Estring());
        resetFieldHistories();
        resetViewerShared();
        clipText().clear();
        editPositions().clear();
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto& e : fs::directory_iterator(dir, ec))
            fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    // Writes a file; its system path.
    std::string make(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    std::string path(const std::string& name) {
        std::string out;
        sys::toSystem((dir / name).string(), out);
        return out;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void play(std::vector<Step> steps, std::function<void(int)> look = nullptr) {
        source_ = std::make_unique<EditorSource>(std::move(steps), std::move(look));
        setEventSource(source_.get());
    }
    // Runs the editor on a file with the keys; the key that ended it.
    int edit(const std::string& name, std::vector<Step> steps, std::function<void(int)> look = nullptr) {
        play(std::move(steps), std::move(look));
        return editFile(path(name).c_str());
    }
    // The text of all lines of an editor, joined by "\n".
    static std::string textOf(VNEditor& e) {
        std::string out;
        for (int32_t i = 0; i < e.lineCount; ++i) {
            if (i) out += '\n';
            out += e.textOf(i);
        }
        return out;
    }
    static std::string row(int r) { return screenText(0, r, 79, r); }

    fs::path dir;
    std::unique_ptr<EditorSource> source_;
};

}  // namespace editor_test
