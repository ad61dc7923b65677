// Snapshot test support: machines booted from the built-in firmware, a run
// loop that resumes a machine the way it is given back after a front end,
// and a C2F image built field by field from the file layout.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/bus.h"
#include "core/machine.h"
#include "host/headless/headless_host.h"
#include "snapshot/snapshot.h"

namespace snaptest {

constexpr size_t kFileBytes = 65586;  // 2 + 18 + 32 + 65,534

struct Rig {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    HeadlessHost host;

    Rig() {
        machine_power_on(*m);
        machine_reset(*m);
    }

    // The main loop's work for a number of TED slots (resets by the machine
    // are carried out, other continuations dropped).
    void run_slots(uint32_t slots) {
        for (uint32_t i = 0; i < slots; ++i) {
            ted_slot(*m, host);
            run_cpu_slice(*m);
            if (m->loop_continuation == LoopContinuation::reset_machine) machine_reset(*m);
            m->loop_continuation = LoopContinuation::run_slot;
        }
    }
    void run_frames(uint32_t frames) {
        const uint32_t target = m->frame_count + frames;
        while (m->frame_count < target) run_slots(1);
    }
    // Stop at an instruction boundary, as on entry to a front end.
    void stop() { finish_instruction(*m, host); }
    // Give the machine back as a front end does: the cycle left in the
    // current slot first, then the loop.
    void resume_slots(uint32_t slots) {
        step_one_cycle(*m);
        run_slots(slots);
    }
};

// Little-endian word into a byte image.
inline void put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The values of the reference image below, chosen so that every field has a
// value of its own.
struct Reference {
    static constexpr uint8_t slot_mode = 1;
    static constexpr uint16_t pc = 0x1234;
    static constexpr uint8_t s = 0xBC, x = 0x78, y = 0x9A, p = 0xE5, a = 0x56;
    static constexpr uint8_t port_ddr = 0x2F, port_latch = 0xC5;
    static constexpr uint8_t bank_select = 0x09;    // low bank 1, high bank 2
    static constexpr uint8_t host_config = 0x4D;    // FM; port 2 PORT2, port 1 PORT1
    static constexpr uint16_t timer1_reload = 0xABCD;
    static constexpr uint8_t lock_state = 0x50;     // PLAY and shift lock
    static constexpr uint16_t timer1 = 0x4321;
};

// $FF00-$FF1F of the reference image as the CPU reads them after the writes
// listed with them (the bits a register does not implement read as 1).
struct TedValue {
    uint8_t reg, written, read;
};
inline const std::vector<TedValue>& reference_ted() {
    static const std::vector<TedValue> v = {
        {0x00, 0xCD, 0x21}, {0x01, 0xAB, 0x43},  // reload $ABCD; the counter has run on to $4321
        {0x02, 0x11, 0x11}, {0x03, 0x22, 0x22}, {0x04, 0x33, 0x33}, {0x05, 0x44, 0x44},
        {0x06, 0x3B, 0x3B},                      // bitmap, display on, 25 rows, YSCROLL 3
        {0x07, 0xC8, 0xC8},
        {0x08, 0xFF, 0xFF},                      // no key down, no joystick selected
        {0x09, 0x0A, 0xAF},                      // raster and timer 1 flags; pending once enabled
        {0x0A, 0x0B, 0xAB},                      // both enabled, raster compare bit 8
        {0x0B, 0x42, 0x42},
        {0x0C, 0xFE, 0xFE}, {0x0D, 0x77, 0x77},  // CURSOR $277
        {0x0E, 0x81, 0x81}, {0x0F, 0x92, 0x92}, {0x10, 0x03, 0x03}, {0x11, 0x37, 0x37},
        {0x12, 0x0E, 0xCE},                      // bitmap base $2000 from ROM
        {0x13, 0xD2, 0xD3},                      // single clock; bit 0 is the ROM visibility
        {0x14, 0x08, 0x0F},
        {0x15, 0x01, 0x81}, {0x16, 0x12, 0x92}, {0x17, 0x23, 0xA3}, {0x18, 0x34, 0xB4},
        {0x19, 0x45, 0xC5},
        {0x1A, 0x01, 0xFD}, {0x1B, 0x99, 0x99},  // CHARPOS $199
        {0x1C, 0x01, 0xFF}, {0x1D, 0x05, 0x05},  // RASTER $105
        {0x1E, 0xAF, 0x4E},                      // HPOS 20 reads 2 x (2 x 20 - 1)
        {0x1F, 0x2D, 0xAD},                      // SUBROW 5, FLASH $F5
    };
    return v;
}

inline uint8_t reference_ram(uint32_t addr) { return static_cast<uint8_t>(addr * 7 + (addr >> 8) + 3); }

// The reference image, byte for byte from the file layout.
inline std::vector<uint8_t> reference_file() {
    using R = Reference;
    std::vector<uint8_t> f(kFileBytes, 0xEE);
    put16(f, 0, 1);                 // version
    f[2] = R::slot_mode;
    put16(f, 3, R::pc);
    f[5] = R::s;
    f[6] = 0x01;                    // the stack page
    f[7] = R::x;
    f[8] = 0;
    f[9] = R::y;
    f[10] = 0;
    f[11] = R::p;
    f[12] = R::a;
    f[13] = R::port_ddr;
    f[14] = R::port_latch;
    f[15] = R::bank_select;
    f[16] = R::host_config;
    put16(f, 17, R::timer1_reload);
    f[19] = R::lock_state;
    for (const TedValue& t : reference_ted()) f[20 + t.reg] = t.read;
    for (uint32_t addr = 2; addr < 0x10000; ++addr) f[52 + addr - 2] = reference_ram(addr);
    return f;
}

// The whole record, padding included, to show that nothing changed.
inline std::vector<uint8_t> bytes_of(const Machine& m) {
    std::vector<uint8_t> b(sizeof(Machine));
    std::memcpy(b.data(), &m, sizeof(Machine));
    return b;
}

}  // namespace snaptest
