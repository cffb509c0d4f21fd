#pragma once
// The viewer under test: a fresh 80 x 25 in-memory screen, default settings,
// real files in a private temporary directory, and scripted events. Each run
// ends with Esc; the screen is captured before every scripted event is handled
// (shots[n] shows the screen as event n arrives, so the last one is the page
// the viewer left on, and a message box shows in the shot of the key that
// closes it).
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../dialogs/dialog_fixture.h"
#include "foundation/os_services.h"
#include "platform/break_state.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

using Screen = std::vector<std::string>;  // rows 0 ... 24 as UTF-8, blanks at the right dropped

inline std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline Screen captureScreen() {
    Screen s;
    for (int r = 0; r < screenRows; ++r) s.push_back(rtrim(screenText(0, r, screenCols - 1, r)));
    return s;
}

inline bool anyShotHas(const std::vector<Screen>& shots, const std::string& text) {
    for (const Screen& s : shots)
        for (const std::string& row : s)
            if (row.find(text) != std::string::npos) return true;
    return false;
}

class ViewerTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        resetViewerShared();
        viewerHooks() = ViewerHooks();
        sys::resetBusyState();
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("vn-viewer-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        viewerHooks() = ViewerHooks();
        DialogTest::TearDown();
    }

    // Writes a file; its name in the system's form.
    std::string make(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return systemName(name);
    }
    void append(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary | std::ios::app)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string systemName(const std::string& name) {
        std::string out;
        sys::toSystem((dir / name).string(), out);
        return out;
    }

    // Runs the viewer on the steps and a final Esc; `before(n)` runs as event n
    // arrives, before the screen is captured.
    int view(const std::string& file, std::vector<Step> steps, int64_t start = -1,
             std::function<void(int)> before = nullptr) {
        steps.push_back(key(27));
        shots.clear();
        play(std::move(steps), [this, before](int n) {
            if (before) before(n);
            shots.push_back(captureScreen());
        });
        return viewFile(file.c_str(), start);
    }
    // The page the viewer left on.
    const Screen& last() const { return shots.back(); }
    // Text rows 1 ... 23 of the last page.
    std::string row(int r) const { return last()[static_cast<size_t>(r)]; }

    std::filesystem::path dir;
    std::vector<Screen> shots;
};

inline std::vector<Step> repeat(int code, int times) {
    std::vector<Step> out;
    for (int i = 0; i < times; ++i) {
        out.push_back(key(code));
        out.push_back(ScriptedEventSource::idle());
    }
    return out;
}
