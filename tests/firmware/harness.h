// Harness for the firmware tests: a machine booted from the built-in ROM
// images, run frame by frame, with keys pressed directly in the key matrix
// and the text screen read back from RAM.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/loop.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "host/headless/headless_host.h"
#include "input/input.h"
#include "input/typing.h"
#include "ted/ted.h"

namespace fw {

// A Plus/4 key by its matrix position: row = the $FD30 bit that selects it,
// column = the $FF08 bit it pulls low (the KERNAL's key index is 8 x row + column).
struct Key {
    uint8_t row = 0, col = 0;
};

constexpr Key kShift{1, 7}, kCtrl{7, 2}, kCbm{7, 5}, kReturn{0, 1}, kDel{0, 0};
constexpr Key kHome{7, 1}, kSpace{7, 4}, kStop{7, 7}, kEsc{6, 4};
constexpr Key kDown{5, 0}, kUp{5, 3}, kLeft{6, 0}, kRight{6, 3}, kF1{0, 4};

// Matrix position of a character typed without modifiers (letters, digits,
// punctuation on their own key); false when the character needs SHIFT or
// has no key.
inline bool key_of(char c, Key& out) {
    static const char* const rows[8] = {
        "\x7f\r\\\x01\x02\x03\x04@",  // DEL RETURN pound HELP F1 F2 F3 @
        "3wa4zse\x05",                 // ... SHIFT
        "5rd6cftx",
        "7yg8bhuv",
        "9ij0mkon",
        "\x06pl\x07.:-,",              // DOWN P L UP . : - ,
        "\x08*;\x09\x0a=+/",           // LEFT * ; RIGHT ESC = + /
        "1\x0b\x0c" "2 \x0eq\x0f",     // 1 HOME CTRL 2 SPACE C= Q STOP
    };
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (uint8_t r = 0; r < 8; ++r)
        for (uint8_t col = 0; col < 8; ++col)
            if (rows[r][col] == c && static_cast<unsigned char>(c) >= 0x20) {
                out = {r, col};
                return true;
            }
    if (c == '\n') {
        out = kReturn;
        return true;
    }
    return false;
}

struct Booted {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    HeadlessHost host;

    // Power on and reset; run `frames` frames so that the firmware is up.
    explicit Booted(uint32_t frames = 60, void (*prepare)(Machine&) = nullptr) {
        machine_power_on(*m);
        if (prepare) prepare(*m);
        machine_reset(*m);
        run(frames);
    }

    void run(uint32_t frames) {
        // the main loop's own body; a reset asked for on the way is done here
        uint32_t target = m->frame_count + frames;
        while (m->frame_count < target) {
            run_frames(*m, host, target - m->frame_count);
            if (m->loop_continuation != LoopContinuation::run_slot) {
                if (m->loop_continuation == LoopContinuation::reset_machine) machine_reset(*m);
                m->loop_continuation = LoopContinuation::run_slot;
            }
        }
    }

    void down(Key k) { m->keyboard.matrix[k.row] &= static_cast<uint8_t>(~(1u << k.col)); }
    void up(Key k) { m->keyboard.matrix[k.row] |= static_cast<uint8_t>(1u << k.col); }
    void release_all() {
        for (auto& row : m->keyboard.matrix) row = 0xFF;
    }

    // Press a key (with an optional modifier) for a few frames, then let go.
    void tap(Key k, const Key* mod = nullptr, uint32_t hold = 3, uint32_t gap = 3) {
        if (mod) down(*mod);
        down(k);
        run(hold);
        up(k);
        if (mod) up(*mod);
        run(gap);
    }

    // Type text: letters come out as upper case (no SHIFT), '\n' is RETURN.
    // Characters that need SHIFT on the Plus/4 keyboard: " ( ) $ etc.
    void type(const std::string& text) {
        for (char c : text) {
            Key k;
            if (key_of(c, k)) {
                tap(k);
                continue;
            }
            static const char shifted[] = "!\"#$%&'()";
            const char* p = nullptr;
            for (const char* s = shifted; *s; ++s)
                if (*s == c) p = s;
            if (p) {
                Key digit;
                key_of(static_cast<char>('1' + (p - shifted)), digit);
                tap(digit, &kShift);
            } else if (c == '<' || c == '>' || c == '?' || c == '[' || c == ']') {
                const char base = c == '<' ? ',' : c == '>' ? '.' : c == '?' ? '/' : c == '[' ? ':' : ';';
                Key b;
                key_of(base, b);
                tap(b, &kShift);
            }
        }
    }

    // Let the CPU finish its instruction, then continue at `addr` with the
    // code given (loaded at addr) and a fresh stack. The firmware's state
    // stays as it is.
    void start_program(uint16_t addr, std::initializer_list<uint8_t> code) {
        uint16_t a = addr;
        for (uint8_t b : code) m->mem.ram[a++] = b;
        while (!cpu_at_boundary(m->cpu)) {
            ted_slot(*m, host);
            run_cpu_slice(*m);
        }
        m->cpu.PC = addr;
        m->cpu.S = 0xFF;
        m->cpu.P = static_cast<uint8_t>(m->cpu.P | 0x04);  // the program clears I itself
    }

    // Calls a KERNAL routine from a small program at $3000 with the given
    // registers and carry; begin_call starts it, wait_call runs frames until
    // it returned (false if it did not within max_frames).
    struct Regs {
        uint8_t a, x, y, p;
        bool carry() const { return p & 0x01; }
        bool zero() const { return p & 0x02; }
    };
    static constexpr uint16_t kCallTrap = 0x3019;
    void begin_call(uint16_t target, uint8_t a = 0, uint8_t x = 0, uint8_t y = 0, bool carry = false) {
        start_program(0x3000, {
            0x58,                                   // cli
            static_cast<uint8_t>(carry ? 0x38 : 0x18),  // sec / clc
            0xA9, a, 0xA2, x, 0xA0, y,              // lda, ldx, ldy
            0x20, static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8),
            0x08,                                   // php
            0x8D, 0xF0, 0x30, 0x8E, 0xF1, 0x30, 0x8C, 0xF2, 0x30,  // sta/stx/sty $30F0-2
            0x68, 0x8D, 0xF3, 0x30,                 // pla, sta $30F3
            0x4C, 0x19, 0x30,                       // jmp * (the trap)
        });
    }
    bool wait_call(uint32_t max_frames = 100) {
        for (uint32_t f = 0; f < max_frames; ++f) {
            if (m->cpu.PC >= kCallTrap && m->cpu.PC < kCallTrap + 3) return true;
            run(1);
        }
        return m->cpu.PC >= kCallTrap && m->cpu.PC < kCallTrap + 3;
    }
    Regs result() const { return {ram(0x30F0), ram(0x30F1), ram(0x30F2), ram(0x30F3)}; }
    Regs call(uint16_t target, uint8_t a = 0, uint8_t x = 0, uint8_t y = 0, bool carry = false) {
        begin_call(target, a, x, y, carry);
        wait_call();
        return result();
    }

    // Print PETSCII bytes (up to 255, no zero byte) through CHROUT.
    void print(const std::string& petscii) {
        poke_text(0x3200, petscii);
        start_program(0x3000, {
            0x58, 0xA2, 0x00,                       // cli; ldx #0
            0xBD, 0x00, 0x32,                       // lda $3200,x
            0xF0, 0x11,                             // beq trap
            0x20, 0xD2, 0xFF,                       // jsr CHROUT
            0xE8, 0xD0, 0xF5,                       // inx; bne
            0x4C, 0x19, 0x30,                       // jmp trap
            0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA,
            0x4C, 0x19, 0x30,                       // trap: jmp *
        });
        wait_call(50);
    }

    // Text in RAM at addr as PETSCII bytes, zero-terminated.
    void poke_text(uint16_t addr, const std::string& text) {
        for (char c : text) m->mem.ram[addr++] = static_cast<uint8_t>(c);
        m->mem.ram[addr] = 0;
    }

    // Type text the way a user of the emulator does: PC scan codes through
    // the keyboard handler, paced as the headless runner paces them.
    bool type_pc(const std::string& text) {
        uint32_t frame = m->frame_count + 1;
        std::vector<TimedCode> codes;
        std::string error;
        if (!type_text(text, frame, codes, error)) return false;
        size_t i = 0;
        while (i < codes.size()) {
            run(1);
            while (i < codes.size() && codes[i].frame <= m->frame_count)
                keyboard_interrupt(*m, codes[i++].code);
        }
        run(kTypeGapFrames);
        return true;
    }

    uint8_t ram(uint16_t a) const { return m->mem.ram[a]; }
    uint16_t ram16(uint16_t a) const { return static_cast<uint16_t>(ram(a) | ram(a + 1) << 8); }
    uint8_t screen(int row, int col) const { return ram(static_cast<uint16_t>(0x0C00 + 40 * row + col)); }
    uint8_t colour(int row, int col) const { return ram(static_cast<uint16_t>(0x0800 + 40 * row + col)); }

    // One screen row as text: screen codes of letters, digits and the usual
    // punctuation as ASCII (reverse ignored), anything else as '~'.
    std::string line(int row) const {
        std::string s;
        for (int c = 0; c < 40; ++c) s += sc_to_ascii(screen(row, c));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    std::string text() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += line(r) + "\n";
        return s;
    }
    int cursor_row() const { return ram(0xCD); }
    int cursor_col() const { return ram(0xCA); }

    static char sc_to_ascii(uint8_t sc) {
        sc &= 0x7F;
        if (sc == 0) return '@';
        if (sc >= 1 && sc <= 26) return static_cast<char>('A' + sc - 1);
        if (sc >= 0x20 && sc <= 0x3F) return static_cast<char>(sc);
        if (sc == 0x1B) return '[';
        if (sc == 0x1D) return ']';
        return '~';
    }
};

}  // namespace fw
