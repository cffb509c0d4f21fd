// The viewer's display lines: for any file and any settings, drawing a line
// ends where nextLineStart says, and stepping back from each line start with
// prevLineStart finds the line start before it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz_temp_file.h"
#include "platform/drives.h"
#include "screen/screen.h"
#include "viewer/random_file.h"
#include "viewer/view_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 20000) return 0;
    static bool screen = (resetScreenForTest(25, 80), true);
    (void)screen;
    const uint8_t settings = data[0];
    static FuzzTempFile input("vn-fuzz-viewer-");
    std::ofstream(input.host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    const std::string& name = input.systemPath;
    if (name.empty()) return 0;

    RandomFile file(name.c_str(), 0);
    if (file.openError != 0) return 0;
    ViewLayout layout(file);
    layout.wrap = settings & 1;
    layout.hex = (settings & 0x30) == 0x30;
    layout.tabWidth = 1 + ((settings >> 1) & 7);
    layout.width = 20 + ((settings >> 6) & 3) * 20;

    const int64_t length = static_cast<int64_t>(file.length);
    std::vector<int64_t> starts{0};
    while (starts.back() < length && starts.size() < 100000) {
        int64_t at = starts.back();
        int64_t next = layout.nextLineStart(at);
        int64_t drawn = layout.drawLine(1, at, 0);
        if (next <= at) __builtin_trap();
        if (drawn >= 0 && drawn != next) __builtin_trap();
        starts.push_back(next);
    }
    int64_t hint = 0;
    for (size_t i = starts.size() - 1; i > 0; --i) {
        if (starts[i] > length || (layout.hex && starts[i] == length)) continue;
        if (layout.prevLineStart(starts[i], hint) != starts[i - 1]) __builtin_trap();
    }
    return 0;
}
