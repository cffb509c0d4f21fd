// The editor's line loader on arbitrary bytes, read from memory: its lines are
// those of a plain reading of the rule (a CR, LF and NUL each at most once end
// a line), and when it reports nothing that saving would change, the lines
// joined by the line end it saw give back the bytes exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/text_file.h"
#include "viewer/random_file.h"

namespace {

int kind(int byte) { return byte == '\r' ? 1 : byte == '\n' ? 2 : byte == 0 ? 4 : 0; }

std::vector<std::string> plainLines(const std::string& s) {
    std::vector<std::string> lines;
    size_t at = 0;
    bool first = true;
    while (at < s.size()) {
        if (!first)
            for (int taken = 0; at < s.size() && kind(s[at]) && !(taken & kind(s[at])); ++at) taken |= kind(s[at]);
        first = false;
        std::string line;
        while (at < s.size() && !kind(s[at]) && line.size() < size_t(MAX_LINE_BYTES)) line += s[at++];
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    RandomFile file(RandomFile::Bytes{data, size});
    LineLoader loader(file);
    static std::vector<char> buffer(MAX_LINE_BYTES + 1);
    std::vector<std::string> lines;
    int32_t length = 0;
    while (loader.next(buffer.data(), length)) {
        if (length < 0 || length > MAX_LINE_BYTES || buffer[size_t(length)] != 0) std::abort();
        lines.emplace_back(buffer.data(), size_t(length));
    }
    if (lines != plainLines(bytes)) std::abort();
    if (!loader.splitLine && !loader.droppedNul && !loader.sawOtherEnd && !(loader.sawCRLF && loader.sawLF)) {
        const std::string end = loader.sawCRLF ? "\r\n" : "\n";
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) joined += (i ? end : "") + lines[i];
        if (joined != bytes) std::abort();
    }
    return 0;
}
