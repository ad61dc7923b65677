// C2F freeze and restore. The freeze reads the TED registers through
// read_byte, so live counters are stored as the CPU would read them; the
// restore writes them back through write_byte with all their effects, so the
// TED rebuilds its decoded video state, timers 2 and 3, the raster and
// character counters and the sound driver's view itself.
#include "snapshot/snapshot.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/bus.h"
#include "core/machine.h"
#include "host/files.h"
#include "host/host.h"
#include "ted/registers.h"

namespace {

// Offsets of the file.
constexpr uint32_t kOffVersion = 0;
constexpr uint32_t kOffSlotMode = 2;
constexpr uint32_t kOffPC = 3;
constexpr uint32_t kOffS = 5;
constexpr uint32_t kOffX = 7;
constexpr uint32_t kOffY = 9;
constexpr uint32_t kOffP = 11;
constexpr uint32_t kOffA = 12;
constexpr uint32_t kOffPortDdr = 13;
constexpr uint32_t kOffPortLatch = 14;
constexpr uint32_t kOffBankSelect = 15;
constexpr uint32_t kOffHostConfig = 16;
constexpr uint32_t kOffTimer1Reload = 17;
constexpr uint32_t kOffLockState = 19;
constexpr uint32_t kOffTedRegisters = 20;
constexpr uint32_t kOffRam = 52;
constexpr uint32_t kTedRegisterCount = 0x20;
constexpr uint32_t kRamImageBytes = kRamSize - 2;  // $0002-$FFFF
static_assert(kOffRam == kOffTedRegisters + kTedRegisterCount);
static_assert(kOffRam + kRamImageBytes == kSnapshotBytes);

using namespace ted_reg;

constexpr uint16_t kTedBase = 0xFF00;
constexpr uint16_t kSelectRom = 0xFF3E;
constexpr uint16_t kSelectRam = 0xFF3F;
constexpr uint16_t kBankSelectBase = 0xFDD0;

constexpr uint8_t kSoundModeBits = 0x03;
constexpr uint8_t kJoystickBits = 0xFC;
constexpr uint8_t kStatusBit5 = 0x20;       // P bit 5 is always 1 in the processor
constexpr uint8_t kLargestAllowance = 2;

inline void put_word(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint16_t get_word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// $FF1E reads the horizontal position as 2 x (2 x HPOS - 1), with HPOS 0 read
// as $E2; a write sets HPOS = (NOT value) >> 2. Writing the read value back
// would move the beam (HPOS 1 would become 63), so the stored read value is
// turned back into HPOS and written in the form a write understands. $E2 is
// HPOS 0 (a position 57 reached through $FF1E tricks reads the same).
uint8_t hpos_write_value(uint8_t read_value) {
    const unsigned t = read_value >> 1;
    const unsigned hpos = t == 0x71 ? 0 : ((t + 1) >> 1) & 0x3F;
    return static_cast<uint8_t>(~(hpos << 2));
}

// The raster unit's line state -- the output line, the bad-line state, the
// text row and cell counters, the fetch buffers, the line buffer and the beam
// in the frame -- is not in the file. In normal running it follows from the
// frame position and the registers, so it is rebuilt by running the TED's
// own slot routine from the start of the frame up to the restored RASTER and
// HPOS on a copy of the restored machine, with the registers as restored.
// The copy's timers, interrupts and statistics are dropped; its line state
// and the part of the frame drawn so far are taken over. A position that a
// frame never reaches in order (RASTER beyond $137, HPOS 57-63, a position
// inside the slots a bad line takes from the CPU) keeps the machine's own
// line state, which the next frame start resets.
constexpr uint16_t kLineStartHpos = 0x32;   // the slot after the line end
constexpr uint16_t kLastRaster = 0x137;

inline int frame_slot_index(uint16_t raster, uint16_t hpos) {
    const int in_line = hpos >= kLineStartHpos ? hpos - kLineStartHpos : hpos + kSlotsPerLine - kLineStartHpos;
    return raster * kSlotsPerLine + in_line;
}

void rebuild_line_state(Machine& m, Host& host) {
    const TedChip& t = m.ted;
    if (t.RASTER > kLastRaster || t.HPOS >= kSlotsPerLine) return;
    const int target = frame_slot_index(t.RASTER, t.HPOS);

    auto copy = std::make_unique<Machine>(m);
    Machine& c = *copy;
    TedChip& ct = c.ted;
    // The state the frame end leaves: the counters at the top of the frame,
    // text rows enabled by $FF06 bit 4, and the row of the last line, a
    // border line.
    ted_write(c, kRasterHi, 0);
    ted_write(c, kRasterLo, 0);
    ted_write(c, kCharposHi, 0);
    ted_write(c, kCharposLo, 0);
    ted_write(c, kHpos, static_cast<uint8_t>(~(kLineStartHpos << 2)));
    ted_write(c, kSubrowFlash, static_cast<uint8_t>((ct.FLASH & 0x0F) << 3 | 7));  // SUBROW 7
    ct.BEAMY = 0;
    ct.BEAM_ADDR = 0;
    ct.CP_CURREN = 0;
    ct.DMA_B = 0;
    ct.ISDMANOW = 0;
    ct.ISDMA = (ct.reg[kControl1] & kCtrl1DisplayOn) ? 1 : 0;
    ct.slot_row = (ct.reg[kCharBase] & kSingleClock) ? kRowNBS : kRowBLAF;
    // No pacing waits: a frame has fewer slots than the budget holds. The
    // frame end is never run: the target lies before it.
    c.slot_budget = 0xFFFF;
    while (frame_slot_index(ct.RASTER, ct.HPOS) < target) ted_slot(c, host);
    if (ct.RASTER != t.RASTER || ct.HPOS != t.HPOS) return;

    TedChip& mt = m.ted;
    mt.BEAMY = ct.BEAMY;
    mt.ISDMA = ct.ISDMA;
    mt.ISDMANOW = ct.ISDMANOW;
    mt.slot_row = ct.slot_row;
    mt.DMA_B = ct.DMA_B;
    mt.CP_CURREN = ct.CP_CURREN;
    std::memcpy(mt.ATTR_FETCH, ct.ATTR_FETCH, sizeof mt.ATTR_FETCH);
    std::memcpy(mt.CHAR_ROW, ct.CHAR_ROW, sizeof mt.CHAR_ROW);
    std::memcpy(mt.ATTR_ROW, ct.ATTR_ROW, sizeof mt.ATTR_ROW);
    std::memcpy(mt.LINEBUF, ct.LINEBUF, sizeof mt.LINEBUF);
    mt.VD_PTR_BEAM = ct.VD_PTR_BEAM;
    mt.VD_PTR_FILL = ct.VD_PTR_FILL;
    mt.BEAM_ADDR = ct.BEAM_ADDR;
    const uint8_t* drawn = c.display.parked ? c.display.offscreen : c.display.frame;
    uint8_t* frame = m.display.parked ? m.display.offscreen : m.display.frame;
    std::memcpy(frame, drawn, ct.BEAM_ADDR < kFrameBytes ? ct.BEAM_ADDR : kFrameBytes);
}

}  // namespace

void snapshot_encode(Machine& m, uint8_t out[kSnapshotBytes]) {
    const CpuCore& c = m.cpu;
    put_word(out + kOffVersion, kSnapshotVersion);
    out[kOffSlotMode] = static_cast<uint8_t>(c.slot_mode);
    put_word(out + kOffPC, c.PC);
    put_word(out + kOffS, static_cast<uint16_t>(0x0100 | c.S));  // the stack pointer as an address
    put_word(out + kOffX, c.X);
    put_word(out + kOffY, c.Y);
    out[kOffP] = c.P;
    out[kOffA] = c.A;
    out[kOffPortDdr] = m.mem.port_ddr;
    out[kOffPortLatch] = m.mem.port_latch;
    out[kOffBankSelect] = m.mem.last_bank_write & 0x0F;
    out[kOffHostConfig] = m.host_config;
    put_word(out + kOffTimer1Reload, m.ted.TIMER1_RELOAD);
    out[kOffLockState] = keyboard_lock_state(m);
    for (uint32_t r = 0; r < kTedRegisterCount; ++r)
        out[kOffTedRegisters + r] = read_byte(m, static_cast<uint16_t>(kTedBase + r));
    std::memcpy(out + kOffRam, m.mem.ram + 2, kRamImageBytes);
}

bool snapshot_apply(Machine& m, Host& host, const uint8_t* data, size_t size) {
    if (size != kSnapshotBytes || get_word(data + kOffVersion) != kSnapshotVersion) return false;
    if (!cpu_at_boundary(m.cpu)) return false;
    const uint8_t sound_mode_before = m.sound.active_set;
    const uint8_t config_before = m.host_config;

    // The processor and host state block.
    CpuCore& c = m.cpu;
    // An allowance above two cycles does not exist: taken as two.
    const int8_t slot_mode = static_cast<int8_t>(data[kOffSlotMode]);
    c.slot_mode = slot_mode > kLargestAllowance ? kLargestAllowance : slot_mode;
    c.PC = get_word(data + kOffPC);
    c.S = data[kOffS];  // the high bytes of S, X and Y are not registers
    c.X = data[kOffX];
    c.Y = data[kOffY];
    c.P = data[kOffP] | kStatusBit5;
    c.A = data[kOffA];
    m.mem.port_ddr = data[kOffPortDdr];
    m.mem.port_latch = data[kOffPortLatch];
    const uint8_t bank_select = data[kOffBankSelect] & 0x0F;
    m.host_config = data[kOffHostConfig];
    m.ted.TIMER1_RELOAD = get_word(data + kOffTimer1Reload);
    const uint8_t lock_state = data[kOffLockState];
    const uint8_t* regs = data + kOffTedRegisters;
    std::memcpy(m.mem.ram + 2, data + kOffRam, kRamImageBytes);

    // Joystick modes: both 0 (KEYS1 on both ports) keeps the modes in force,
    // and host_config keeps saying which they are.
    const uint8_t port1_mode = m.host_config >> 5 & 7;
    const uint8_t port2_mode = m.host_config >> 2 & 7;
    if (port1_mode != 0 || port2_mode != 0)
        joystick_set_modes(m, port1_mode, port2_mode);
    else
        m.host_config = static_cast<uint8_t>((m.host_config & kSoundModeBits) | (config_before & kJoystickBits));

    // A new sound mode: the old set is silenced, the new one initialised; the
    // sound registers reach it with the register writes below.
    const uint8_t sound_mode = m.host_config & kSoundModeBits;
    if (sound_mode != sound_mode_before) sound_switch_mode(m, host, sound_mode);
    calibrate_game_port(m, host);

    // TED: TIMER1 is set without the reload a write would also change; the
    // other registers are written in ascending order with all their effects;
    // the interrupt status is set as it was (a write would acknowledge).
    m.ted.TIMER1 = static_cast<uint16_t>(regs[kTimer1Lo] | regs[kTimer1Hi] << 8);
    for (uint8_t r = kTimer2Lo; r < kTedRegisterCount; ++r) {
        const uint8_t value = r == kHpos ? hpos_write_value(regs[r]) : regs[r];
        write_byte(m, static_cast<uint16_t>(kTedBase + r), value);
    }
    m.ted.reg[kIrqStatus] = regs[kIrqStatus];
    opl_flush(m, host);

    write_byte(m, (regs[kCharBase] & kRomVisible) ? kSelectRom : kSelectRam, 0);
    write_byte(m, static_cast<uint16_t>(kBankSelectBase + bank_select), 0);
    rebuild_line_state(m, host);

    // PLAY, RECORD and shift lock (SHIFT held by it); the other keys stay as
    // the caller leaves them (the file manager releases all on leaving).
    keyboard_set_lock_state(m, lock_state);
    set_leds(m);
    host.show_lock_leds(keyboard_leds(m));

    cpu_set_fetch(c);
    c.irq_marker = kNoStep;
    return true;
}

namespace {

// The 8.3 name at the end of a DOS path ("C:\\GAMES\\GAME.C2F" -> "GAME.C2F").
const char* leaf_name(const char* path) {
    const char* leaf = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') leaf = p + 1;
    return leaf;
}

}  // namespace

bool snapshot_freeze(Machine& m, Host& host, const char* name, HostError* why) {
    (void)host;
    HostError failure = HostError::io;
    auto fail = [&](HostError e) {
        if (why) *why = e;
        return false;
    };
    if (!cpu_at_boundary(m.cpu)) return fail(failure);
    std::vector<uint8_t> image(kSnapshotBytes);
    snapshot_encode(m, image.data());
    // Written under a temporary name, then given its own (replacing a file of
    // that name): a failure leaves no short file, and an older snapshot of
    // that name as it was.
    HostFiles& hf = host_files();
    const int handle = files_create_temporary(hf, name);
    if (handle == kNoHandle) return fail(files_last_error(hf));
    files_write(hf, handle, image.data(), kSnapshotBytes);  // a failure stays with the handle
    failure = files_commit(hf, handle, leaf_name(name), true);
    if (failure != HostError::none) return fail(failure);
    if (why) *why = HostError::none;
    return true;
}

bool snapshot_restore(Machine& m, Host& host, const char* name) {
    HostFiles& hf = host_files();
    const int handle = files_open(hf, name, OpenMode::read_only);
    if (handle == kNoHandle) return false;
    // The whole file is read and checked before anything is applied, so a
    // short or long file changes nothing.
    std::vector<uint8_t> image(kSnapshotBytes);
    const bool complete = files_seek(hf, handle, 0, SeekFrom::end) == kSnapshotBytes &&
                          files_seek(hf, handle, 0, SeekFrom::start) == 0 &&
                          files_read(hf, handle, image.data(), kSnapshotBytes) == static_cast<int32_t>(kSnapshotBytes);
    files_close(hf, handle);
    return complete && snapshot_apply(m, host, image.data(), image.size());
}
