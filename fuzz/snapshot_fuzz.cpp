// Fuzzes the C2F restore: arbitrary bytes restored into a booted machine,
// which then runs on for nine raster lines. A refused file must leave the
// machine unchanged; an accepted one must leave it at an instruction boundary
// with counters that the TED can run from. The processor, the TED and the
// sound carry no coverage here (see the fuzz section of CMakeLists.txt): the
// features come from the restore.
//
// Input: the file image itself. Inputs shorter than a snapshot are padded
// from a real one (so that the state block and the registers get explored),
// and the raw input is tried as it stands as well.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/bus.h"
#include "core/machine.h"
#include "fuzz_support.h"
#include "host/headless/headless_host.h"
#include "snapshot/snapshot.h"

namespace {

struct Booted {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    std::vector<uint8_t> image = std::vector<uint8_t>(kSnapshotBytes);
    Booted() {
        HeadlessHost host;
        machine_power_on(*m);
        machine_reset(*m);
        for (int i = 0; i < 20000; ++i) {
            ted_slot(*m, host);
            run_cpu_slice(*m);
        }
        finish_instruction(*m, host);
        snapshot_encode(*m, image.data());
    }
};

// Nine raster lines after the restore: the rest of the restored line and
// its end, then eight whole lines, one of which is a bad line when the
// display is on inside its rows. Longer runs only repeat the same lines.
constexpr int kSlotsAfterRestore = 9 * kSlotsPerLine;

void run_after_restore(Machine& m, HeadlessHost& host) {
    try {
        for (int i = 0; i < kSlotsAfterRestore; ++i) {
            ted_slot(m, host);
            run_cpu_slice(m);
        }
    } catch (const LoopJump&) {
        // a halting opcode resets the machine: the run ends there
    }
}

void try_image(const Booted& b, const uint8_t* data, size_t size) {
    static const std::unique_ptr<Machine> m = std::make_unique<Machine>();
    fuzz::copy_machine(*m, *b.m);
    HeadlessHost host;
    // Sticks on every axis: the restore's game-port calibration ends after a
    // few reads instead of reading to its limit.
    for (int axis = 0; axis < kGameAxes; ++axis) host.game_port().set_axis_reads(axis, 1);
    if (!snapshot_apply(*m, host, data, size)) {
        if (std::memcmp(m.get(), b.m.get(), sizeof(Machine)) != 0) std::abort();
        return;
    }
    if (!cpu_at_boundary(m->cpu) || m->cpu.irq_marker != kNoStep || m->cpu.slot_mode > 2) std::abort();
    if (m->ted.HPOS > 63 || m->ted.RASTER > 511) std::abort();
    run_after_restore(*m, host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Booted booted;
    try_image(booted, data, size);
    if (size < kSnapshotBytes) {
        static std::vector<uint8_t> padded(kSnapshotBytes);
        std::memcpy(padded.data(), data, size);
        std::memcpy(padded.data() + size, booted.image.data() + size, kSnapshotBytes - size);
        try_image(booted, padded.data(), padded.size());
    }
    return 0;
}
