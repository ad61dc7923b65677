/*
 * Turns the text matrix the TED displays into a string. screen_text derives the matrix address and
 * the character set from two TED registers, then passes the RAM bytes row by row through
 * screen_code_to_ascii; it only reads the machine.
 */
#include "core/screen_text.h"

#include "core/machine.h"

char screen_code_to_ascii(unsigned char code, bool lower_case_set) {
    code &= 0x7F;  // reverse video shows the same character
    if (code == 0) return '@';
    if (code <= 26) return static_cast<char>((lower_case_set ? 'a' : 'A') + code - 1);
    switch (code) {
    case 27: return '[';
    case 28: return '#';   // pound sign
    case 29: return ']';
    case 30: return '^';   // up arrow
    case 31: return '_';   // left arrow
    default: break;
    }
    if (code < 64) return static_cast<char>(code);  // blank, digits, punctuation
    if (lower_case_set && code >= 65 && code <= 90) return static_cast<char>('A' + code - 65);
    return '.';
}

std::string screen_text(const Machine& m) {
    // The top five bits of $FF14 place the matrix in 2 KB steps: $08 gives $0800, so characters
    // start at $0C00.
    const uint16_t base = static_cast<uint16_t>(((m.ted.reg[0x14] & 0xF8) << 8) + 0x400);
    const bool lower = (m.ted.reg[0x13] & 0x04) != 0;
    std::string out;
    out.reserve(25 * 41);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 40; ++col)
            out += screen_code_to_ascii(m.mem.ram[static_cast<uint16_t>(base + row * 40 + col)], lower);
        out += '\n';
    }
    return out;
}
