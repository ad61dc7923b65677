// The published NMOS 6502 functional test image, run on the bare CPU.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "cpu_fixture.h"

namespace {

// Loads a 64 KB image over the whole RAM, starts at kStart and runs instructions until PC stops
// moving. The final PC decides the result: kSuccessTrap is a pass, while another address is
// reported with the byte at kTestNumber. A missing image skips the test.
constexpr uint16_t kStart = 0x0400;
constexpr uint16_t kSuccessTrap = 0x3469;
constexpr uint16_t kTestNumber = 0x0200;

TEST(FunctionalTest, ReachesTheSuccessTrap) {
    const std::string path = std::string(TEDBOX_SHARED_DIR) + "/testdata/cpu/klaus/6502_functional_test.bin";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "functional test image not found: " << path;
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), 0x10000u);

    auto b = cpu_test::flat_cpu();
    for (size_t i = 0; i < image.size(); ++i) b->ram[i] = static_cast<uint8_t>(image[i]);
    b->log_enabled = false;
    b->cpu.PC = kStart;

    // A trap is a jump or branch to itself: the same PC twice in a row.
    uint64_t cycles = 0;
    // Differs from kStart, so the first pass is not taken for a trap.
    uint16_t last_pc = 0xFFFF;
    // The limit ends a run that never settles on one PC.
    for (uint64_t instructions = 0; instructions < 200'000'000; ++instructions) {
        const uint16_t pc = b->cpu.PC;
        if (pc == last_pc) break;
        last_pc = pc;
        cycles += static_cast<uint64_t>(flat_run_instruction(*b));
    }
    EXPECT_EQ(b->cpu.PC, kSuccessTrap) << "trapped at " << cpu_test::hex(b->cpu.PC, 4) << " in test "
                                       << cpu_test::hex(b->ram[kTestNumber], 2) << " after " << cycles
                                       << " cycles";
    EXPECT_EQ(b->jam_count, 0u);
}

}  // namespace
