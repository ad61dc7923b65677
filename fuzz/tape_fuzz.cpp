// Fuzzes the datasette on arbitrary CTF images: playing the current block
// through the processor port, motor stops that move the head or split a
// block, recording onto the image, and read_tape_byte over every block.
//
// Input: byte 0 selects keys and the write-line activity, bytes 1-2 the time
// between port reads, the rest is the image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/bus.h"
#include "fuzz_support.h"
#include "tape/tape.h"

namespace {

// Port reads per motor run: with up to 4096 ticks between them a run moves
// the tape through whole blocks, and past the 32-bit wrap of the tick count
// when it starts near it. Recording with pauses closes a block at nearly
// every read, each with its file writes, so more reads mostly repeat that.
constexpr int kReadsPerRun = 300;

void port_write(Machine& m, uint8_t value) { write_byte(m, 0x0001, value); }

// Runs the motor once: reads every `step` ticks, toggling the write line
// every `toggle_every` reads when that is not 0.
void motor_run(Machine& m, uint32_t step, uint32_t toggle_every, int reads) {
    port_write(m, static_cast<uint8_t>(m.mem.port_latch & ~kPortMotorOff));
    for (int i = 0; i < reads; ++i) {
        m.cycle_count += step;
        read_byte(m, 0x0001);
        if (toggle_every && i % toggle_every == 0) port_write(m, static_cast<uint8_t>(m.mem.port_latch ^ kPortWriteLine));
        const TapeDeck& d = m.tape;
        if (d.state == TAPE_PLAYING && d.work_owner == TAPE_WORK_WINDOW &&
            (d.window_end < d.window_start || d.window_end - d.window_start > kTapeWorkBufferBytes ||
             d.window_end > d.data_length))
            std::abort();
    }
    port_write(m, static_cast<uint8_t>(m.mem.port_latch | kPortMotorOff));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string& dir = fuzz::scratch_dir("tapefuzz");
    static const std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    const uint32_t step = 1 + (data[1] | data[2] << 8) % 4096;
    fuzz::write_file(dir + "/T.CTF", data + 3, size - 3);
    // The deck never changes the current directory: the host files start
    // once, and each input closes what it left open.
    HostFiles& hf = host_files();
    static const bool started = files_init(hf, dir.c_str());
    if (!started) std::abort();
    Machine& m = *machine;
    fuzz::copy_machine(m, fuzz::booted_machine());
    m.cycle_count = (mode & 0x80) ? 0xFFFF0000u : 1000;
    if (!tape_attach_image(m, "T.CTF")) return 0;

    m.keyboard.play = true;
    m.keyboard.record = (mode & 1) != 0;
    const uint32_t toggle_every = (mode >> 1) & 7;
    motor_run(m, step, toggle_every, kReadsPerRun);
    if (mode & 0x10) restart_statistics(m);
    motor_run(m, step, toggle_every, kReadsPerRun);
    if (mode & 0x20) {
        // A reset in the middle of a run.
        port_write(m, static_cast<uint8_t>(m.mem.port_latch & ~kPortMotorOff));
        for (int i = 0; i < kReadsPerRun / 2; ++i) {
            m.cycle_count += step;
            read_byte(m, 0x0001);
            if (toggle_every) port_write(m, static_cast<uint8_t>(m.mem.port_latch ^ kPortWriteLine));
        }
        tape_stop(m);
    }

    // The image browser's walk: every block decoded from data index 5, each
    // found from the one before it by its link.
    if (tape_image_attached(m)) {
        const int file = m.tape.image.file;
        CtfHeader h;
        const int64_t end = files_seek(hf, file, 0, SeekFrom::end);
        const uint32_t file_size = end > 0 ? static_cast<uint32_t>(end) : 0;
        if (ctf_read_header(file, h)) {
            uint32_t blocks = h.stored_count ? h.stored_count - 1u : 0;
            if (blocks > 8) blocks = 8;
            uint32_t offset = kCtfHeaderBytes;
            for (uint32_t b = 1; b <= blocks; ++b) {
                TapeReader r;
                uint8_t unit = 0;
                if (!tape_reader_open_block(r, file, offset, file_size, 5, &unit)) break;
                uint8_t byte;
                for (int n = 0; n < 512 && read_tape_byte(m, r, byte); ++n) {
                }
                CtfBlockRecord record;
                if (!ctf_read_block_record(file, offset, record) || record.next_offset < offset + kCtfBlockRecordBytes ||
                    record.next_offset >= file_size)
                    break;
                offset = record.next_offset;
            }
        }
    }
    tape_detach_image(m);
    files_close_all(hf);
    return 0;
}
