// The viewer's display lines: for any file, any settings and any code page,
// drawing a line ends where nextLineStart says, and stepping back from each
// line start with prevLineStart finds the line start before it. The first
// byte picks the settings, the second the file's code page (the translation)
// and the screen's code page (the glyphs the terminal is sent); the rest is
// the file, read from memory.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "screen/screen.h"
#include "viewer/random_file.h"
#include "viewer/view_layout.h"
#include "viewer/viewer_state.h"

namespace {

// Every code page the program can translate, UTF-8 (1208) included.
constexpr unsigned codePages[] = {437, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869,
                                  874, 819, 912, 915, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1208};
constexpr size_t codePageCount = sizeof codePages / sizeof codePages[0];

// The translation maps, made once: making one goes through iconv.
const std::array<uint8_t, 256>& translation(size_t index) {
    static std::vector<std::array<uint8_t, 256>> maps = [] {
        std::vector<std::array<uint8_t, 256>> all(codePageCount);
        for (size_t i = 0; i < codePageCount; ++i) std::memcpy(all[i].data(), codePageMap(codePages[i]), 256);
        return all;
    }();
    return maps[index];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 20000) return 0;
    static bool screen = (resetScreenForTest(25, 80), true);
    (void)screen;
    const uint8_t settings = data[0];
    const size_t fileCodePage = (data[1] & 0x1F) % (codePageCount + 1);  // the last: no translation
    const size_t screenCodePage = (data[1] >> 5) * 4 % codePageCount;
    static size_t shownCodePage = codePageCount;
    if (screenCodePage != shownCodePage) {  // a new code page repaints the whole screen
        setScreenCodePage(static_cast<int>(codePages[screenCodePage]));
        shownCodePage = screenCodePage;
    }

    RandomFile file(RandomFile::Bytes{data + 2, size - 2});
    ViewLayout layout(file);
    layout.wrap = settings & 1;
    layout.hex = (settings & 0x30) == 0x30;
    layout.tabWidth = 1 + ((settings >> 1) & 7);
    layout.width = 20 + ((settings >> 6) & 3) * 20;
    layout.charMap = fileCodePage < codePageCount ? translation(fileCodePage).data() : nullptr;

    const int64_t length = static_cast<int64_t>(file.length);
    std::vector<int64_t> starts{0};
    while (starts.back() < length && starts.size() < 100000) {
        int64_t at = starts.back();
        int64_t next = layout.nextLineStart(at);
        int64_t drawn = layout.drawLine(1 + static_cast<int>(starts.size() % 23), at, 0);
        if (next <= at) __builtin_trap();
        if (drawn >= 0 && drawn != next) __builtin_trap();
        starts.push_back(next);
    }
    int64_t hint = 0;
    for (size_t i = starts.size() - 1; i > 0; --i) {
        if (starts[i] > length || (layout.hex && starts[i] == length)) continue;
        if (layout.prevLineStart(starts[i], hint) != starts[i - 1]) __builtin_trap();
    }
    layout.drawScreen(0, 25, 0, static_cast<int>(settings & 0x0F) * 7);
    flushScreen();
    screenTestOutput().clear();
    return 0;
}
