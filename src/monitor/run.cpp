// Monitor commands that run the machine (G, GL, P, T, O, Y), the display
// commands (V, Z, X) and the switching between the text screen and the
// emulated screen.
//
// The runs drive the TED and CPU exactly as the main loop does, one TED slot
// at a time with step_one_cycle, so timing, DMA and interrupts behave as in
// normal emulation. Each command chooses its boundary check once; the stepping
// loop is a template, so no run pays for the checks of another.
#include <cstring>

#include "core/bus.h"
#include "monitor/monitor_internal.h"
#include "ted/ted.h"

namespace {

// Release codes of the hot keys the run loops take at instruction boundaries.
constexpr uint8_t kF9Released = 0xC3;
constexpr uint8_t kF10Released = 0xC4;
constexpr uint8_t kF11Released = 0xD7;

bool at_boundary(const Machine& m) { return cpu_at_boundary(m.cpu); }

// The stepping shape of every run: spend a cycle left from the previous slot,
// run a slot, and check after each of its (up to) two cycles. `check` gets
// whether the cycle just before it ran and returns true to stop.
template <class Check>
void run_loop(Machine& m, Host& host, Check check) {
    for (;;) {
        step_one_cycle(m);
        ted_slot(m, host);
        uint32_t before = m.cpu.monitor_cycle_count;
        step_one_cycle(m);
        if (check(m.cpu.monitor_cycle_count != before)) return;
        before = m.cpu.monitor_cycle_count;
        step_one_cycle(m);
        if (check(m.cpu.monitor_cycle_count != before)) return;
    }
}

// Hot keys at an instruction boundary: true for F9 (stop the run); F10 leaves
// the emulator; F11 resets the machine and the run goes on from the reset
// vector. Keys reach the machine at frame ends, where the frame-end poll may
// have taken the event first: its loop continuation is acted on the same way.
bool poll_hot_keys(Machine& m) {
    uint8_t code;
    if (keyboard_take_hot_key(m, code)) {
        if (code == kF9Released) return true;
        if (code == kF10Released) jump_to_exit();
        if (code == kF11Released) machine_reset(m);
    }
    LoopContinuation c = m.loop_continuation;
    if (c == LoopContinuation::run_slot) return false;
    m.loop_continuation = LoopContinuation::run_slot;
    switch (c) {
    case LoopContinuation::enter_monitor: return true;
    case LoopContinuation::exit_emulator: jump_to_exit();
    case LoopContinuation::reset_machine: machine_reset(m); return false;
    default: return false;
    }
}

bool in_stop_list(const MonitorState& ms, uint16_t addr) {
    for (int i = 0; i < ms.stop_count; ++i)
        if (ms.stop_list[i] == addr) return true;
    return false;
}

// Runs until F9 or until the CPU reaches an address of stop_list at an
// instruction boundary; the instruction at the start always runs first. With
// `break_stops` a Ctrl-Break press stops it too.
void run_until_stop(Machine& m, Host& host, bool break_stops = false) {
    run_loop(m, host, [&](bool ran) {
        if (!ran || !at_boundary(m)) return false;
        return poll_hot_keys(m) || in_stop_list(m.monitor, m.cpu.PC) || (break_stops && m.keyboard.break_count);
    });
}

// The emulated screen is shown while G, GL, P and O run.
void show_emulated_screen(Machine& m, Host& host) {
    save_text_screen(m, host);
    restore_emulator_screen(m, host);
    keyboard_release_all(m);  // with a locked SHIFT still down
    host.text.shown = false;
}

void show_text_screen(Machine& m, Host& host) {
    save_emulator_screen(m, host);
    restore_text_screen(m, host);
}

// Parameters "[=address][,address...]" of G and O: sets PC from "=address"
// and fills stop_list with the other addresses. Nothing changes on an error.
bool parse_go_params(Machine& m) {
    MonitorState& ms = m.monitor;
    uint16_t start = m.cpu.PC;
    int first = 0;
    if (param_is_assign(ms, 0)) {
        bool has_value;
        uint16_t v;
        if (!param_assign_value(ms, 0, has_value, v)) return false;
        if (has_value) start = v;
        first = 1;
    }
    uint16_t list[kMonitorParamsMax];
    int n = 0;
    for (int i = first; i < ms.param_count; ++i)
        if (!param_hex(ms, i, 4, list[n++])) return false;
    m.cpu.PC = start;
    ms.stop_count = static_cast<uint16_t>(n);
    std::memcpy(ms.stop_list, list, sizeof(uint16_t) * n);
    return true;
}

// Parameters "[=address][,count]" of P and T (count default 1, 0 = 65536).
bool parse_count_params(Machine& m, uint32_t& count) {
    MonitorState& ms = m.monitor;
    if (ms.param_count > 2) return false;
    uint16_t start = m.cpu.PC;
    uint16_t n = 1;
    int next = 0;
    if (param_is_assign(ms, 0)) {
        bool has_value;
        uint16_t v;
        if (!param_assign_value(ms, 0, has_value, v)) return false;
        if (has_value) start = v;
        next = 1;
    } else if (ms.param_count == 2) {
        return false;  // two parameters: the first must be "=address"
    }
    if (next < ms.param_count && !param_hex(ms, next, 4, n)) return false;
    m.cpu.PC = start;
    count = n == 0 ? 0x10000u : n;
    return true;
}

void print_cycle_count(Machine& m, Host& host) {
    mon_print(host, "%06X\n\r", m.cpu.monitor_cycle_count & 0xFFFFFF);
}

}  // namespace

void monitor_text_mode(Machine& m, Host& host, bool clear) {
    text_set_mode(host.text, m.monitor.zoom ? 25 : kTextRowsMax, clear);
}

void save_text_screen(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    std::memcpy(ms.saved_text, host.text.cells, kTextBytes);
    ms.saved_cursor_row = host.text.cursor_row;
    ms.saved_cursor_col = host.text.cursor_col;
}

void restore_text_screen(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    monitor_text_mode(m, host, true);
    std::memcpy(host.text.cells, ms.saved_text, kTextBytes);
    text_set_cursor(host.text, ms.saved_cursor_row, ms.saved_cursor_col);
}

// G [=address][,breakpoint...] and GL line.
void cmd_go(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    const bool go_line = ms.cmd_line[1] == 'L';
    uint16_t line = 0;
    if (go_line) {
        if (ms.param_count > 1 || (ms.param_count == 1 && !param_hex(ms, 0, 4, line)))
            return mon_error(host);
        ms.stop_count = 1;
        ms.stop_list[0] = line;
    } else if (!parse_go_params(m)) {
        return mon_error(host);
    }
    show_emulated_screen(m, host);
    if (go_line) {
        run_loop(m, host, [&](bool ran) {
            if (!ran || !at_boundary(m)) return false;
            return poll_hot_keys(m) || m.ted.RASTER == line;
        });
    } else {
        run_until_stop(m, host);
    }
    show_text_screen(m, host);
    show_registers(m, host);
}

// P [=address][,count]: step over instructions and calls; each repetition
// runs until the CPU arrives one to three bytes after where it started.
void cmd_proceed(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    uint32_t count;
    if (!parse_count_params(m, count)) return mon_error(host);
    show_emulated_screen(m, host);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t pc = m.cpu.PC;
        ms.stop_count = 3;
        for (int k = 0; k < 3; ++k) ms.stop_list[k] = static_cast<uint16_t>(pc + 1 + k);
        run_until_stop(m, host);
    }
    show_text_screen(m, host);
    show_registers(m, host);
}

// T [=address][,count]: trace whole instructions on the text screen.
// Interrupts are hidden: their sequence, handler and return run without being
// counted. Stalled slots count nothing. Ctrl-Break ends the trace at the next
// instruction boundary, in a hidden handler too: a count of up to 65536 takes
// a while, and an interrupt that its handler never acknowledges is taken
// again at every return, so the trace would never get past it.
void cmd_trace(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    uint32_t count;
    if (!parse_count_params(m, count)) return mon_error(host);
    m.cpu.monitor_cycle_count = 0;
    m.frontend_active = false;
    run_loop(m, host, [&](bool ran) {
        if (m.cpu.next_step == kStepIrqFirst) {
            ms.stop_count = 1;
            ms.stop_list[0] = m.cpu.PC;  // where the interrupted program goes on
            run_until_stop(m, host, true);
            return m.keyboard.break_count != 0;
        }
        if (!ran || !at_boundary(m)) return false;
        return --count == 0 || m.keyboard.break_count != 0;
    });
    m.frontend_active = true;
    // Hot keys seen by the frame-end poll meanwhile are not acted on.
    m.loop_continuation = LoopContinuation::run_slot;
    print_cycle_count(m, host);
    show_registers(m, host);
}

// O [=address][,address...]: run until an instruction writes a watched address.
void cmd_watch(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    if (!parse_go_params(m)) return mon_error(host);
    show_emulated_screen(m, host);
    m.mem.watch_armed = true;
    ms.PrevPC = m.cpu.PC;
    run_loop(m, host, [&](bool ran) {
        if (!ran || !at_boundary(m)) return false;
        if (poll_hot_keys(m) || !m.mem.watch_armed) return true;
        ms.PrevPC = m.cpu.PC;
        return false;
    });
    m.mem.watch_armed = false;
    show_text_screen(m, host);
    mon_print(host, "PrevPC=%04X\r\n", ms.PrevPC);
    show_registers(m, host);
}

// Y [count]: run TED slots; the CPU may stop inside an instruction. The next
// command that is not Y first finishes that instruction.
void cmd_cycle(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    uint16_t n = 1;
    if (ms.param_count > 1 || (ms.param_count == 1 && !param_hex(ms, 0, 4, n))) return mon_error(host);
    uint32_t count = n == 0 ? 0x10000u : n;
    m.frontend_active = false;
    m.cpu.monitor_cycle_count = 0;
    step_one_cycle(m);
    for (uint32_t i = 0; i < count; ++i) {
        ted_slot(m, host);
        step_one_cycle(m);
        step_one_cycle(m);
    }
    m.frontend_active = true;
    m.loop_continuation = LoopContinuation::run_slot;
    ms.mid_instruction = !at_boundary(m);
    print_cycle_count(m, host);
    show_registers(m, host);
}

void finish_current_instruction(Machine& m, Host& host) {
    m.frontend_active = false;
    while (!at_boundary(m)) {
        step_one_cycle(m);
        if (at_boundary(m)) break;
        ted_slot(m, host);
        step_one_cycle(m);
    }
    m.frontend_active = true;
    m.loop_continuation = LoopContinuation::run_slot;
    m.monitor.mid_instruction = false;
}

// V: show the emulated screen until a key or a mouse button.
void cmd_view(Machine& m, Host& host) {
    save_text_screen(m, host);
    restore_emulator_screen(m, host);
    host.text.shown = false;
    m.frontend_active = true;  // keys go to the host while viewing
    mon_silence(m);
    host.wait_microseconds(m, 7 * 65536);
    HostKey key;
    for (;;) {
        if (host_key_pop(m, key)) break;
        if (host.mouse_buttons()) {
            while (host.mouse_buttons()) host.idle(m);
            break;
        }
        host.idle(m);
    }
    while (host_key_pop(m, key)) {
    }
    m.frontend_active = false;
    save_emulator_screen(m, host);
    restore_text_screen(m, host);
}

// Z: 50 text lines <-> 25 text lines, keeping the cursor's text in view.
void cmd_zoom(Machine& m, Host& host) {
    TextScreen& ts = host.text;
    int row = ts.cursor_row;
    int col = ts.cursor_col;
    if (ts.rows == kTextRowsMax) {
        if (row > 24) {
            text_scroll_up(ts, row - 24);
            row = 24;
        }
        text_set_mode(ts, 25, false);
        m.monitor.zoom = 1;
    } else {
        text_set_mode(ts, kTextRowsMax, false);
        m.monitor.zoom = 0;
    }
    text_set_cursor(ts, row, col);
}

// X: the TED scheduler's internal state, then $FF00-$FF1F as D shows it.
void cmd_ted_state(Machine& m, Host& host) {
    const TedChip& t = m.ted;
    // BEAM_ADDR as a segment:offset pair: 16 x high + low, low below $FA00.
    uint32_t beam = t.BEAM_ADDR;
    uint32_t high = (beam / 0xFA00) * 0x0FA0;
    uint32_t low = beam % 0xFA00;
    const char* row = t.slot_row < kClockSlotRows ? kClockSlotRowNames[t.slot_row] : "????";
    mon_print(host,
              "DMA_B=%04X CP_CURREN=%04X ISDMANOW=%u ISDMA=%u LINE=%-4s EVSA=%03X EHSA=%02X VMBSE=%02X"
              "VD_PTR_BEAM=%04X VD_PTR_FILL=%04X VMODE=%04X BEAM_ADDR=%04X:%04X BEAMY=%03X\r\n",
              t.DMA_B, t.CP_CURREN, t.ISDMANOW % 10u, t.ISDMA % 10u, row, t.EVSA & 0xFFF, t.EHSA, t.VMBSE,
              t.VD_PTR_BEAM, t.VD_PTR_FILL, t.VMODE, high & 0xFFFF, low, t.BEAMY & 0xFFF);
    MonitorState& ms = m.monitor;
    std::strcpy(ms.cmd_line, "DFF00,L20");
    split_params(ms, 1);
    cmd_dump(m, host);
}
