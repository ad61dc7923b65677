// Machine top level: power-on, start-up, the main loop with its continuation,
// the machine reset and the orderly shutdown with the frame-rate report.
#include "core/machine.h"

#include <cstring>

#include "core/bus.h"
#include "core/loop.h"
#include "core/roms.h"
#include "host/files.h"
#include "host/host.h"
#include "host/signals.h"

const char kBanner[] =
    "tedbox -- a cycle-exact Commodore Plus/4 emulator";

void jump_to_reset() { throw LoopJump{LoopContinuation::reset_machine}; }
void jump_to_exit() { throw LoopJump{LoopContinuation::exit_emulator}; }
void jump_to_loop() { throw LoopJump{LoopContinuation::run_slot}; }

void machine_power_on(Machine& m) {
    m.loop_continuation = LoopContinuation::run_slot;
    m.host_config = kHostConfigStart;
    m.frontend_active = false;
    m.aborted = false;
    m.cycle_count = 0;
    m.frame_count = 0;
    m.tick_count = 0;
    m.slot_budget = 0;
    m.slots_per_tick = kSlotsPerTickStart;
    m.run = RunControl{};
    m.run.tape_warp = true;
    memory_power_on(m);
    install_builtin_roms(m);
    cpu_power_on(m.cpu);
    ted_power_on(m);
    input_power_on(m);
    sound_power_on(m);
    drive_power_on(m);
    tape_power_on(m);
    monitor_power_on(m);
    file_manager_power_on(m);
}

void machine_reset(Machine& m) {
    m.mem.low_bank = 0;
    m.mem.high_bank = 0;
    bank_changed(m);
    uint8_t lo = read_byte(m, 0xFFFC);
    uint8_t hi = read_byte(m, 0xFFFD);
    m.cpu.PC = static_cast<uint16_t>(lo | hi << 8);
    cpu_set_fetch(m.cpu);
    drive_reset(m);
    tape_stop(m);
}

void machine_start(Machine& m, Host& host) {
    // The start-up order of the original program, on this host:
    // host version check, mouse reset, display mode, Ctrl-Break and critical-
    // error handlers, keyboard and timer handlers: the Host was constructed
    // before this (errors are plain results here, so no handlers are needed).
    (void)host;
    // Sound driver and joystick set-up: their subsystems' start hooks.
    // ROM files and the start directory: the file services start in the
    // process's working directory, which is where the ROM files are looked up.
    input_start(m, host);  // joystick modes, game-port calibration, lock keys, LEDs
    files_init(host_files());
    load_roms(m);
    m.cycle_count = 0;
    file_manager_start(m, host);  // drive rows, current directory, panel highlight
    machine_reset(m);
    m.loop_continuation = LoopContinuation::run_slot;
}

void restart_statistics(Machine& m) {
    // The count restarts at 1: move the tape's reference by one less than the
    // old count, so the time since the last tape edge stays what it was.
    m.tape.time_reference -= m.cycle_count - 1;
    sound_rebase_slots(m, m.cycle_count - 1);
    m.frame_count = 1;
    m.tick_count = 1;
    m.cycle_count = 1;
}

void finish_instruction(Machine& m, Host& host) {
    m.cpu.slot_mode = 0;
    while (!cpu_at_boundary(m.cpu)) {
        ted_slot(m, host);
        step_one_cycle(m);
        if (!cpu_at_boundary(m.cpu)) step_one_cycle(m);
    }
}

bool tape_motor_turning(const Machine& m) {
    return !(m.mem.port_latch & kPortMotorOff) && (m.keyboard.play || m.keyboard.record);
}

bool drive_light(const Machine& m, int unit) {
    const uint32_t at = m.run.drive_byte_frame[unit];
    return at != 0 && m.frame_count - at < 10;
}

bool warp_active(const Machine& m) { return m.run.warp || (m.run.tape_warp && tape_motor_turning(m)); }

namespace {

// Paused: the machine stands where it is. The host shows the frame and pumps
// input without running timer ticks, so the budget and tick_count stay as
// they are; the poll still turns F9, F10, F12 and the quit box into
// continuations, which leave the pause for as long as they run.
void hold_while_paused(Machine& m, Host& host) {
    while (m.run.paused && m.loop_continuation == LoopContinuation::run_slot) {
        host.pause_wait(m);
        frame_end_poll(m, host);
        signals_request_exit(m);
    }
}

}  // namespace

void machine_frame_end(Machine& m, Host& host) {
    host.frame_end(m);
    joysticks_frame_end(m, host);
    frame_end_poll(m, host);
    // SIGTERM, SIGINT, SIGHUP: the exit F10 takes.
    signals_request_exit(m);
    hold_while_paused(m, host);
}

uint32_t frame_rate_tenths(uint32_t frames, uint32_t ticks) {
    if (ticks == 0) return 0;
    // Ten times the tick rate, 886,724 / 24 Hz, kept exact: frames x
    // 8,867,240 / (24 x ticks).
    const uint64_t num = static_cast<uint64_t>(frames) * (10ull * kMachineSlotsPerSecond);
    const uint64_t den = static_cast<uint64_t>(ticks) * kSlotsPerTickAtFullSpeed;
    uint64_t q = num / den;
    const uint64_t r = num % den;
    if (2 * r >= den) ++q;
    return static_cast<uint32_t>(q);
}

void format_exit_line(char* out, uint32_t frames, uint32_t ticks, bool aborted) {
    uint32_t v = frame_rate_tenths(frames, ticks) % 10000;  // the last four digits
    char digits[5];
    for (int i = 3; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    const char* head = aborted ? "Emulation's  aborted, average frame rate -- "
                               : "Emulation's finished, average frame rate -- ";
    std::strcpy(out, head);
    size_t n = std::strlen(out);
    out[n++] = digits[0];
    out[n++] = digits[1];
    out[n++] = digits[2];
    out[n++] = '.';
    out[n++] = digits[3];
    std::strcpy(out + n, "Hz.");
}

void machine_shutdown(Machine& m, Host& host) {
    tape_stop(m);
    drive_shutdown(m);
    sound_silence(m, host);
    input_shutdown(m, host);  // the host's lock keys and LEDs
    char line[96];
    format_exit_line(line, m.frame_count, m.tick_count, m.aborted);
    host.print_line(kBanner);
    host.print_line(line);
}

namespace {

// The loop proper: returns only by a LoopJump.
[[noreturn]] void run_loop(Machine& m, Host& host) {
    for (;;) {
        run_slots(m, host);
        LoopContinuation c = m.loop_continuation;
        m.loop_continuation = LoopContinuation::run_slot;
        switch (c) {
        case LoopContinuation::run_slot:
            break;
        case LoopContinuation::reset_machine:
            jump_to_reset();
        case LoopContinuation::exit_emulator:
            // The slice has spent the slot's allowance: a snapshot taken at
            // the exit must not run any of it again.
            m.cpu.slot_mode = 0;
            jump_to_exit();
        case LoopContinuation::enter_monitor:
            finish_instruction(m, host);
            run_monitor(m, host);
            break;
        case LoopContinuation::enter_file_manager:
            finish_instruction(m, host);
            run_file_manager(m, host);
            break;
        case LoopContinuation::ask_exit:
            finish_instruction(m, host);
            run_quit_box(m, host);
            break;
        case LoopContinuation::request_tape_image:
            finish_instruction(m, host);
            run_tape_image_request(m, host);
            break;
        }
        // Back from a front end while paused: the pause goes on here.
        hold_while_paused(m, host);
    }
}

}  // namespace

void machine_run(Machine& m, Host& host) {
    for (;;) {
        try {
            run_loop(m, host);
        } catch (const LoopJump& jump) {
            if (jump.target == LoopContinuation::exit_emulator) break;
            if (jump.target == LoopContinuation::reset_machine) machine_reset(m);
            m.loop_continuation = LoopContinuation::run_slot;
        }
    }
    m.loop_continuation = LoopContinuation::run_slot;
    machine_shutdown(m, host);
}
