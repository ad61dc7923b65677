// Fuzzes the Monitor's command lines: the input is typed into a running
// Monitor byte by byte (CR ends a line), so normalisation, parameters,
// numbers, ranges, the assembler, the file commands and the run commands all
// see arbitrary text. Runs are bounded: the machine runs a few thousand slots
// per input (then the host asks it to stop, which reaches the run loops of G,
// GL, O and P as at F10; twice that ends the input, for T and Y, which do not
// look), and the files of L and W live in a scratch directory
// (the input can name no other: path separators are typed as '_'). The
// processor, the TED and the sound carry no coverage here (see the fuzz
// section of CMakeLists.txt): the features come from the Monitor.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/machine.h"
#include "fuzz_support.h"
#include "host/files.h"
#include "host/host.h"

namespace {

// Budget waits a whole input may run the machine for (each pays for a few
// dozen slots): the run commands end well within a frame.
constexpr uint32_t kWaitsPerInput = 200;
constexpr uint32_t kPollsPerInput = 100;

class FuzzHost : public Host {
public:
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    uint32_t waits = 0;
    uint32_t polls = 0;

    void wait_for_budget(Machine& m) override {
        timer_tick(m, *this);
        if (++waits >= kWaitsPerInput) m.loop_continuation = LoopContinuation::exit_emulator;
        // T and Y do not look at the loop continuation, and their counts
        // go up to 65536: a run well past the budget ends the input there.
        if (waits >= 2 * kWaitsPerInput) jump_to_exit();
    }
    void frame_end(Machine& m) override {}
    // Listings poll between lines; after a screenful or two this one says
    // Ctrl-Break, as a user would.
    void poll_events(Machine& m) override {
        if (++polls >= kPollsPerInput) ++m.keyboard.break_count;
    }
    // Each idle types the next byte; a 0 byte stands for a cursor key so the
    // line editor's moves are covered too. The end of the input ends the run.
    void idle(Machine& m) override {
        if (pos >= size) jump_to_exit();
        uint8_t c = data[pos++];
        if (c == '\n') c = '\r';
        // No path separators: N, L and W would otherwise reach any directory
        // of the host ("\NAME" is the root). The host-path target covers the
        // path parser.
        if (c == '\\' || c == '/') c = '_';
        HostKey key{0x39, c};
        if (c == 0 && pos < size) key = HostKey{static_cast<uint8_t>(0x47 + (data[pos++] & 15)), 0};
        host_key_push(m, key);
    }
};

struct World {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::string dir = fuzz::scratch_dir("monitorfuzz");
    World() {
        // The Monitor never changes the current directory: the host files
        // start once, and each input removes the files it wrote.
        if (!files_init(host_files(), dir.c_str())) std::abort();
    }
};

World& world() {
    static World w;
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    fuzz::clear_dir(w.dir);
    fuzz::copy_machine(*w.machine, fuzz::booted_machine());
    FuzzHost host;
    host.data = data;
    host.size = size;
    Machine& m = *w.machine;
    try {
        run_monitor(m, host);
    } catch (const LoopJump&) {
    }
    files_close_all(host_files());
    return 0;
}

