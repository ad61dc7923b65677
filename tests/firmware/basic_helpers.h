// Helpers of the BASIC tests: a booted machine that types commands, waits
// for READY., and reads what a command printed; BASIC V3.5's token table as
// the machine's manual lists it, to build program bytes and expected
// listings without the firmware's own table; 5-byte float packing.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/harness.h"

namespace basic_test {

// Keywords of tokens $80-$FD in token order ($FE is the escape prefix).
inline const std::vector<std::string>& keywords() {
    static const std::vector<std::string> k = {
        "END", "FOR", "NEXT", "DATA", "INPUT#", "INPUT", "DIM", "READ",
        "LET", "GOTO", "RUN", "IF", "RESTORE", "GOSUB", "RETURN", "REM",
        "STOP", "ON", "WAIT", "LOAD", "SAVE", "VERIFY", "DEF", "POKE",
        "PRINT#", "PRINT", "CONT", "LIST", "CLR", "CMD", "SYS", "OPEN",
        "CLOSE", "GET", "NEW", "TAB(", "TO", "FN", "SPC(", "THEN",
        "NOT", "STEP", "+", "-", "*", "/", "^", "AND",
        "OR", ">", "=", "<", "SGN", "INT", "ABS", "USR",
        "FRE", "POS", "SQR", "RND", "LOG", "EXP", "COS", "SIN",
        "TAN", "ATN", "PEEK", "LEN", "STR$", "VAL", "ASC", "CHR$",
        "LEFT$", "RIGHT$", "MID$", "GO", "RGR", "RCLR", "RLUM", "JOY",
        "RDOT", "DEC", "HEX$", "ERR$", "INSTR", "ELSE", "RESUME", "TRAP",
        "TRON", "TROFF", "SOUND", "VOL", "AUTO", "PUDEF", "GRAPHIC", "PAINT",
        "CHAR", "BOX", "CIRCLE", "GSHAPE", "SSHAPE", "DRAW", "LOCATE", "COLOR",
        "SCNCLR", "SCALE", "HELP", "DO", "LOOP", "EXIT", "DIRECTORY", "DSAVE",
        "DLOAD", "HEADER", "SCRATCH", "COLLECT", "COPY", "RENAME", "BACKUP", "DELETE",
        "RENUMBER", "KEY", "MONITOR", "USING", "UNTIL", "WHILE",
    };
    return k;
}

inline uint8_t token_of(const std::string& word) {
    const auto& k = keywords();
    for (size_t i = 0; i < k.size(); ++i)
        if (k[i] == word) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

// One program line for memory: text pieces, with {WORD} standing for the
// token of WORD. Bytes without the link.
inline std::vector<uint8_t> line_bytes(uint16_t number, const std::string& text) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8)};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            size_t end = text.find('}', i);
            out.push_back(token_of(text.substr(i + 1, end - i - 1)));
            i = end;
        } else {
            out.push_back(static_cast<uint8_t>(text[i]));
        }
    }
    out.push_back(0);
    return out;
}

// The listing of such a line: tokens spelled out.
inline std::string line_listing(uint16_t number, const std::string& text) {
    std::string out = std::to_string(number) + " ";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            size_t end = text.find('}', i);
            out += text.substr(i + 1, end - i - 1);
            i = end;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A number in the 5-byte format: exponent + 128 for 0.1xxx binary, then the
// mantissa with the sign in place of its leading 1.
inline std::vector<uint8_t> packed(double v) {
    if (v == 0) return {0, 0, 0, 0, 0};
    bool neg = v < 0;
    int e = 0;
    double m = std::frexp(std::fabs(v), &e);  // m in [0.5, 1)
    uint64_t bits = static_cast<uint64_t>(std::llround(std::ldexp(m, 32)));
    if (bits >> 32) {
        bits >>= 1;
        ++e;
    }
    return {static_cast<uint8_t>(e + 128), static_cast<uint8_t>(((bits >> 24) & 0x7F) | (neg ? 0x80 : 0)),
            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

struct Basic : fw::Booted {
    Basic() : fw::Booted(120) {}

    // Type text as Booted::type does; '^' (the up-arrow, SHIFT+0 on this
    // keyboard) too.
    void type(const std::string& text) {
        std::string run_of;
        for (char c : text) {
            if (c != '^') {
                run_of += c;
                continue;
            }
            fw::Booted::type(run_of);
            run_of.clear();
            fw::Key zero;
            fw::key_of('0', zero);
            tap(zero, &fw::kShift);
        }
        fw::Booted::type(run_of);
    }

    // Type a line and RETURN, then run until BASIC waits for input again: a
    // numbered line is stored silently, anything else ends with READY.
    void enter(const std::string& text, uint32_t max_frames = 1500) {
        type(text + "\n");
        if (!text.empty() && text[0] >= '0' && text[0] <= '9')
            run(10);
        else
            wait_idle(max_frames);
    }

    // Until the screen shows "READY." on the row above the cursor (or the
    // frame budget is spent). False when READY. did not come.
    bool wait_idle(uint32_t max_frames) {
        for (uint32_t f = 0; f < max_frames; ++f) {
            int r = cursor_row();
            if (r > 0 && line(r - 1) == "READY." && cursor_col() == 0 && line(r).empty()) return true;
            run(1);
        }
        return false;
    }

    // Enter a command and return what it printed.
    std::vector<std::string> said(const std::string& command, uint32_t max_frames = 1500) {
        enter(command, max_frames);
        return output_of(command);
    }

    // The rows printed after the last row that shows `command`, up to READY.
    std::vector<std::string> output_of(const std::string& command) const {
        std::vector<std::string> rows;
        std::string shown = command;             // the up-arrow reads back as '~'
        for (char& c : shown)
            if (c == '^') c = '~';
        int start = -1;
        for (int r = 0; r < 25; ++r)
            if (line(r) == shown) start = r;
        if (start < 0) return rows;
        for (int r = start + 1; r < 25 && line(r) != "READY."; ++r) rows.push_back(line(r));
        return rows;
    }

    // Program bytes at $1001 with links, VARTAB after them, as a loader leaves it.
    void put_program(const std::vector<std::pair<uint16_t, std::string>>& lines) {
        uint16_t a = 0x1001;
        for (const auto& [number, text] : lines) {
            std::vector<uint8_t> body = line_bytes(number, text);
            uint16_t next = static_cast<uint16_t>(a + 2 + body.size());
            m->mem.ram[a] = static_cast<uint8_t>(next);
            m->mem.ram[a + 1] = static_cast<uint8_t>(next >> 8);
            for (size_t i = 0; i < body.size(); ++i) m->mem.ram[a + 2 + i] = body[i];
            a = next;
        }
        m->mem.ram[a] = m->mem.ram[a + 1] = 0;
        set_vartab(static_cast<uint16_t>(a + 2));
    }

    void set_vartab(uint16_t end) {
        m->mem.ram[0x2D] = static_cast<uint8_t>(end);
        m->mem.ram[0x2E] = static_cast<uint8_t>(end >> 8);
    }
};

}  // namespace basic_test
