#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/key_decoder.h"

// The first byte picks the dialect and where the input is split in two feeds,
// so that split sequences and the Linux console's tables are covered too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    sys::KeyDecoderOptions o;
    o.linuxVt = data[0] & 1;
    o.eraseByte = (data[0] & 2) ? 0x08 : 0x7F;
    sys::KeyDecoder d(o);
    d.setTextMapper([](char32_t c) { return c < 0x100 ? static_cast<int>(c) : -1; });
    if (data[0] & 4) d.expectCursorReport();
    std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t cut = in.empty() ? 0 : data[0] % (in.size() + 1);
    d.feed(in.substr(0, cut));
    while (d.next(sys::Millis{0})) {}
    d.feed(in.substr(cut));
    while (d.next(sys::Millis{10})) {}
    while (d.next(sys::Millis{1'000'000})) {}
    return 0;
}
