// Shared set-up of the sound tests: a powered-on machine, register writes as
// the TED hands them on, and a host that records the OPL writes it receives.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/machine.h"
#include "host/host.h"
#include "sound/sound.h"

struct RecordingHost : Host {
    std::vector<OplWrite> writes;
    void wait_for_budget(Machine& m) override { timer_tick(m, *this); }
    void frame_end(Machine&) override {}
    void idle(Machine&) override { jump_to_exit(); }
    void opl_write(uint8_t reg, uint8_t value) override { writes.push_back({reg, value}); }
};

inline bool operator==(const OplWrite& a, const OplWrite& b) { return a.reg == b.reg && a.value == b.value; }

inline void PrintTo(const OplWrite& w, std::ostream* os) {
    char text[16];
    std::snprintf(text, sizeof text, "$%02X=$%02X", w.reg, w.value);
    *os << text;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ = std::make_unique<Machine>();
        machine_power_on(*m_);
    }
    Machine& m() { return *m_; }

    // A sound register write as the TED performs it: stored, then handed on.
    void poke(uint8_t reg, uint8_t value) {
        m().ted.reg[reg] = value;
        sound_write(m(), reg, value);
    }
    void set_voice1(uint16_t f) {
        poke(0x12, static_cast<uint8_t>((m().ted.reg[0x12] & 0xFC) | f >> 8));
        poke(0x0E, static_cast<uint8_t>(f & 0xFF));
    }
    void set_voice2(uint16_t f) {
        poke(0x10, static_cast<uint8_t>((m().ted.reg[0x10] & 0xFC) | f >> 8));
        poke(0x0F, static_cast<uint8_t>(f & 0xFF));
    }
    // The speaker line over the next n ticks.
    std::vector<bool> ticks(int n) {
        std::vector<bool> out;
        for (int i = 0; i < n; ++i) {
            timer_tick(m(), host_);
            out.push_back(m().sound.speaker_out);
        }
        return out;
    }

    std::unique_ptr<Machine> m_;
    RecordingHost host_;
};
