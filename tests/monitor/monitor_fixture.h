// A machine and a headless host with the Monitor driven by typed lines: the
// text goes through scan codes and the keyboard handler into the host key
// queue, as a user's typing does; the result is read from the text screen.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/machine.h"
#include "host/headless/headless_host.h"

class MonitorTest : public ::testing::Test {
protected:
    std::unique_ptr<Machine> machine_ = std::make_unique<Machine>();
    Machine& m = *machine_;
    HeadlessHost host;

    void SetUp() override {
        machine_power_on(m);
        machine_reset(m);
        m.cpu.PC = 0x2000;
    }

    // Typed keys come late in the script, so the frame ends of a run never
    // take them: the waiting Monitor takes each one as it asks for input.
    void type(const std::string& text) {
        std::string error;
        ASSERT_TRUE(host.typist().add(text, typing_frame_, error)) << "untypable text: " << text << ": " << error;
        typing_frame_ = host.typist().end_frame();
    }

    // Typing delivered before the frame-end keys of a run: a script is taken
    // in frame order, so keys meant for a running machine come after it.
    void type_at(uint32_t frame, const std::string& text) {
        typing_frame_ = frame;
        type(text);
    }

    // Enters the Monitor and types `lines`; returns when they are used up.
    void run(const std::string& lines) {
        type(lines);
        try {
            run_monitor(m, host);
        } catch (const LoopJump&) {
        }
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int r = 0; r < host.text.rows; ++r) out.push_back(text_row(host.text, r));
        return out;
    }

    // The rows written after the typed command line `cmd` (shown as "-cmd"),
    // up to the next prompt.
    std::vector<std::string> output_of(const std::string& cmd, int occurrence = 0) const {
        std::vector<std::string> all = rows();
        std::vector<std::string> out;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] != "-" + cmd || occurrence-- > 0) continue;
            for (size_t j = i + 1; j < all.size() && all[j].rfind('-', 0) != 0; ++j) out.push_back(all[j]);
            return out;
        }
        ADD_FAILURE() << "no command line -" << cmd << " on the screen:\n" << text_dump(host.text);
        return out;
    }

    std::string screen() const { return text_dump(host.text); }

    void poke(uint16_t addr, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) m.mem.ram[addr++] = b;
    }

private:
    uint32_t typing_frame_ = 1000000;
};
