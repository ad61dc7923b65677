// PLACEHOLDER TED: paces the machine and counts lines and frames; no picture.
#include "ted/ted.h"

#include "core/machine.h"
#include "host/host.h"

// ted_slot spends one unit of slot budget per call, waiting on the host at zero, then moves HPOS
// and, once a line, RASTER. Registers are plain storage with no side effects.
void ted_power_on(Machine& m) {
    m.ted = TedChip{};
    m.ted.reg[0x13] = 0xD1;
    m.ted.HPOS = 0x31;
}

int8_t ted_slot(Machine& m, Host& host) {
    if (m.slot_budget == 0) host.wait_for_budget(m);
    --m.slot_budget;
    ++m.cycle_count;
    // RASTER steps at HPOS 0x31, not at the wrap to 0; 312 lines of 57 slots make 17,784 slots a
    // frame.
    if (m.ted.HPOS == 0x31) {
        if (++m.ted.RASTER > 0x137) {
            m.ted.RASTER = 0;
            ++m.frame_count;
            machine_frame_end(m, host);
        }
    }
    m.ted.HPOS = m.ted.HPOS == 56 ? 0 : m.ted.HPOS + 1;
    m.cpu.slot_mode = 1;
    return 1;
}

uint8_t ted_read(Machine& m, uint8_t reg) { return m.ted.reg[reg & 0x1F]; }
void ted_write(Machine& m, uint8_t reg, uint8_t value) { m.ted.reg[reg & 0x1F] = value; }
void bank_changed(Machine&) {}

void display_palette_rgb(uint8_t out[256][3]) {
    for (int i = 0; i < 256; ++i) {
        uint8_t lum = static_cast<uint8_t>(((i >> 4) & 7) * 36);
        out[i][0] = out[i][1] = out[i][2] = lum;
    }
}
