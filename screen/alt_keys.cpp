#include <cstdint>

#include "screen/input.h"

namespace {

struct AltChar {
    uint8_t scan;
    char ch;
};

// The character on each key, by the scan code its Alt combination gives.
constexpr AltChar unshifted[] = {
    {16, 'q'}, {17, 'w'}, {18, 'e'}, {19, 'r'}, {20, 't'}, {21, 'y'}, {22, 'u'}, {23, 'i'}, {24, 'o'}, {25, 'p'},
    {30, 'a'}, {31, 's'}, {32, 'd'}, {33, 'f'}, {34, 'g'}, {35, 'h'}, {36, 'j'}, {37, 'k'}, {38, 'l'},
    {44, 'z'}, {45, 'x'}, {46, 'c'}, {47, 'v'}, {48, 'b'}, {49, 'n'}, {50, 'm'},
    {120, '1'}, {121, '2'}, {122, '3'}, {123, '4'}, {124, '5'}, {125, '6'}, {126, '7'}, {127, '8'},
    {128, '9'}, {129, '0'}, {130, '-'}, {131, '='}, {51, ','}, {52, '.'}, {39, ';'}, {40, '\''},
    {26, '['}, {27, ']'}, {41, '`'}, {43, '\\'},
};

// With a Shift key down. Alt+8 (127) has no entry, as in the original table.
constexpr AltChar shifted[] = {
    {120, '!'}, {121, '@'}, {122, '#'}, {123, '$'}, {124, '%'}, {125, '^'}, {126, '&'},
    {128, '('}, {129, ')'}, {130, '_'}, {131, '+'}, {26, '{'}, {27, '}'}, {41, '~'},
};

}  // namespace

int altKeyChar(int code, uint16_t shift) {
    if (code <= 1000 || code > 1255) return code;
    auto scan = static_cast<uint8_t>(code - 1000);
    if (shift & 0x03) {
        for (const AltChar& a : shifted)
            if (a.scan == scan) return static_cast<unsigned char>(a.ch);
        return code;
    }
    for (const AltChar& a : unshifted)
        if (a.scan == scan) return static_cast<unsigned char>(a.ch);
    return code;
}
