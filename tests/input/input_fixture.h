// A powered-on machine with a headless host, and helpers that read the key
// matrix the way the firmware does: a row selected through $FD30, the
// columns read back from the $FF08 latch.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "core/bus.h"
#include "core/machine.h"
#include "host/headless/headless_host.h"

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ = std::make_unique<Machine>();
        machine_power_on(*m_);
    }
    Machine& m() { return *m_; }

    void send(std::initializer_list<uint8_t> codes) {
        for (uint8_t c : codes) keyboard_interrupt(m(), c);
    }

    // Columns of a row as $FF08 returns them with no joystick selected.
    uint8_t row_bits(int row) {
        write_byte(m(), 0xFD30, static_cast<uint8_t>(~(1u << row)));
        return compute_ff08(m(), 0xFF);
    }
    bool key_down(int row, int column) { return !(row_bits(row) & (1u << column)); }

    // "r,c" of every pressed key, in row order, for readable failures.
    std::string pressed() {
        std::string out;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (key_down(r, c)) out += (out.empty() ? "" : " ") + std::to_string(r) + "," + std::to_string(c);
        return out;
    }

    void poll() { frame_end_poll(m(), host_); }

    HeadlessHost host_;
    std::unique_ptr<Machine> m_;
};

// Plus/4 matrix positions (row, column) by key, for expectations.
struct Pos {
    int row, column;
};
inline std::string pos_text(Pos p) { return std::to_string(p.row) + "," + std::to_string(p.column); }
constexpr Pos kShift{1, 7};
