// The deck: the motor and write lines of the processor port, playback of the
// current block on the read line, the head position in the image's header,
// reset, and device 1's association.
//
// The image stays open from attach to detach. A DOS deck closes and reopens
// it after a motor stop or a recording to commit its size; here every write
// reaches the file at once, and reopening by the DOS path could even miss the
// file when the 8.3 alias of a directory on the way shifts as other names
// appear beside it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine.h"
#include "host/files.h"
#include "tape/tape_private.h"

namespace {

constexpr CtfHeader kEmptyTapeHeader{0, 1, 1};
// A pause of the port reads this long after the last one (or the motor
// start) keeps the tape from starting: a read loop that polls the line
// starts it, the occasional read of an interrupt routine does not.
constexpr uint32_t kPlayStartBackdateTicks = 1024;
// Stopping inside the last block of a long recording of this unit splits
// it, so that the next start goes on from the point reached.
constexpr uint8_t kSplitUnitLow = 18;
constexpr uint8_t kSplitUnitHigh = 21;
constexpr uint32_t kSplitMinBytes = 4096;
constexpr uint32_t kSplitAfterPlayed = 2;   // the split point: the byte being played + 2

bool motor_running(const Machine& m) { return !(m.mem.port_latch & kPortMotorOff); }

// The motor-start preparation: an image (asked for while none is attached),
// its header and the current block's offset; recording appends behind the
// last block.
void prepare(Machine& m) {
    TapeDeck& d = m.tape;
    if (d.state == TAPE_RECORDING) tape_record_finish(m);
    d.state = TAPE_IDLE;  // a play that a stop with PLAY up left standing ends here
    while (!tape_image_attached(m))
        if (!file_panel_request_tape_image(m)) break;
    d.prepared = true;
    d.time_reference = m.cycle_count;
    if (!tape_image_attached(m)) {
        d.header = CtfHeader{};
        return;
    }
    const int file = d.image.file;
    const uint32_t size = tape_file_size(file);
    d.image.size = size;
    if (!ctf_read_header(file, d.header)) {
        // Shorter than a header: an empty tape, which a recording completes.
        d.header = kEmptyTapeHeader;
        d.block_offset = kCtfHeaderBytes;
        d.record_start = kCtfHeaderBytes;
        return;
    }
    d.block_offset = ctf_block_offset(file, size, d.header.current_block);
    // Recordings go behind the last block. Bytes after it that belong to no
    // block (a recording cut off by a crash) are overwritten; when the chain
    // does not reach its last block the image's end is used.
    uint32_t reached = 0;
    uint32_t end = ctf_block_offset(file, size, d.header.stored_count, &reached);
    d.record_start = (d.header.stored_count >= 1 && reached == d.header.stored_count) ? end : size;
}

void start_playing(Machine& m) {
    TapeDeck& d = m.tape;
    d.state = TAPE_PLAYING;
    d.time_reference = m.cycle_count;
    CtfBlockRecord r;
    ctf_read_block_record(d.image.file, d.block_offset, r);
    d.next_offset = r.next_offset;
    d.unit = r.unit ? r.unit : 256;  // 0 stands for 256, the low 8 bits of it
    const uint64_t data_start = uint64_t{d.block_offset} + kCtfBlockRecordBytes;
    const uint64_t end = std::min(r.next_offset, d.image.size);  // a cut image plays what it holds
    d.data_length = end > data_start ? static_cast<uint32_t>(end - data_start) : 0;
    d.window_start = 0;
    d.window_end = 0;
    d.bit_index = 0;
}

void load_window(Machine& m, uint32_t index) {
    TapeDeck& d = m.tape;
    tape_claim_work_buffer(m, TAPE_WORK_WINDOW);
    d.window_start = index - index % kTapeWorkBufferBytes;
    uint32_t count = std::min(kTapeWorkBufferBytes, d.data_length - d.window_start);
    tape_read_at(d.image.file, d.block_offset + kCtfBlockRecordBytes + d.window_start, d.work_buffer, count);
    d.window_end = d.window_start + count;
}

// The level of the played block at the time of this read.
void play_read(Machine& m) {
    TapeDeck& d = m.tape;
    const uint32_t elapsed = m.cycle_count - d.time_reference;
    uint32_t n = elapsed / d.unit;
    if (2 * (elapsed % d.unit) >= d.unit) ++n;  // half a unit or more rounds up
    m.mem.port_latch &= static_cast<uint8_t>(~kPortReadLine);
    const uint32_t index = n >> 3;
    if (index >= d.data_length) {
        // Past the end: the block starts again at a later read while the
        // motor keeps running.
        d.state = TAPE_IDLE;
        d.time_reference = m.cycle_count;
        return;
    }
    if (d.work_owner != TAPE_WORK_WINDOW || index < d.window_start || index >= d.window_end)
        load_window(m, index);
    d.bit_index = n;
    if (d.work_buffer[index - d.window_start] & (0x80u >> (n & 7))) m.mem.port_latch |= kPortReadLine;
}

// The last block was stopped inside a long recording: it becomes two, the
// second starting two bytes after the byte being played. Its 5-byte record
// takes the place of the five data bytes before that point.
bool split_block(Machine& m) {
    TapeDeck& d = m.tape;
    if (d.unit < kSplitUnitLow || d.unit > kSplitUnitHigh || d.header.stored_count == 0xFFFF) return false;
    const uint32_t split = (d.bit_index >> 3) + kSplitAfterPlayed;
    if (split < kSplitMinBytes || split > d.data_length || d.data_length - split < kSplitMinBytes) return false;
    const uint32_t at = d.block_offset + split;
    uint8_t link[4];
    put_le32(link, at);
    uint8_t record[kCtfBlockRecordBytes];
    put_le32(record, d.next_offset);
    record[4] = static_cast<uint8_t>(d.unit);
    return tape_write_at(d.image.file, d.block_offset, link, sizeof link) &&
           tape_write_at(d.image.file, at, record, sizeof record);
}

// Motor stop after playing: the head moves to the next block (or into the
// second half of a split block), wrapping to block 1 after the last.
void stop_playing(Machine& m) {
    TapeDeck& d = m.tape;
    uint32_t current = d.header.current_block;
    uint32_t stored = d.header.stored_count;
    if (current + 1 < stored) {
        ++current;
    } else if (split_block(m)) {
        ++stored;
        ++current;
    } else {
        current = 1;
    }
    d.header.current_block = static_cast<uint16_t>(current);
    d.header.stored_count = static_cast<uint16_t>(stored);
    ctf_write_header(d.image.file, d.header);
    d.state = TAPE_IDLE;
}

void motor_start(Machine& m) {
    m.tape.prepared = false;
    if (m.keyboard.play) prepare(m);
}

void motor_stop(Machine& m) {
    TapeDeck& d = m.tape;
    d.prepared = false;
    switch (d.state) {
    case TAPE_RECORDING:
        // Kept whatever the keys are now: the machine wrote it.
        tape_record_finish(m);
        return;
    case TAPE_PLAYING:
        if (m.keyboard.play) stop_playing(m);
        return;
    case TAPE_IDLE:
        return;
    }
}

void write_line_changed(Machine& m) {
    TapeDeck& d = m.tape;
    switch (d.state) {
    case TAPE_PLAYING:
        return;
    case TAPE_RECORDING:
        tape_record_edge(m);
        return;
    case TAPE_IDLE:
        // The head writes only while RECORD is down.
        if (!m.keyboard.record) return;
        if (!d.prepared) prepare(m);
        if (!tape_image_attached(m)) return;  // no cassette: nothing is recorded
        tape_record_start(m, (m.mem.port_latch & kPortWriteLine) != 0);
        return;
    }
}

// A DOS path as the full upper-case path "C:\DIR\NAME.EXT", with "." and ".."
// taken out. False when it names another drive or does not fit.
bool full_path(const char* in, char* out, uint8_t& name_pos) {
    std::string s(in);
    for (char& c : s) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.size() >= 2 && s[1] == ':') {
        if (s[0] != 'C') return false;
        s.erase(0, 2);
    }
    std::vector<std::string> parts;
    if (s.empty() || s[0] != '\\') {
        std::string current;
        if (!files_current_directory(host_files(), kDriveC, current)) return false;
        size_t start = 0;
        while (start < current.size()) {
            size_t end = current.find('\\', start);
            if (end == std::string::npos) end = current.size();
            parts.push_back(current.substr(start, end - start));
            start = end + 1;
        }
    }
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('\\', start);
        if (end == std::string::npos) end = s.size();
        std::string part = s.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) return false;
    std::string full = "C:\\";
    for (size_t i = 0; i + 1 < parts.size(); ++i) full += parts[i] + "\\";
    name_pos = static_cast<uint8_t>(std::min<size_t>(full.size(), 255));
    full += parts.back();
    if (full.size() >= kTapePathBytes) return false;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return true;
}

void clear_image(TapeDeck& d) {
    std::memset(&d.image, 0, sizeof d.image);
    d.image.file = kNoHandle;
    d.header = CtfHeader{};
}

}  // namespace

void tape_power_on(Machine& m) {
    m.tape = TapeDeck{};
    clear_image(m.tape);
}

void tape_port_read(Machine& m) {
    if (!motor_running(m)) return;
    TapeDeck& d = m.tape;
    switch (d.state) {
    case TAPE_PLAYING:
        play_read(m);
        return;
    case TAPE_RECORDING:
        if (m.cycle_count - d.time_reference >= kTapeIdleTicks) {
            // A pause in the signal closes the block; the deck is armed again
            // as by a motor stop and start, so the next edge opens a new one.
            tape_record_finish(m);
            d.prepared = false;
            if (m.keyboard.play) prepare(m);
        }
        return;
    case TAPE_IDLE:
        // PLAY pressed while the motor already ran: the tape starts now.
        if (!d.prepared) {
            if (!m.keyboard.play) return;
            prepare(m);
        }
        if (!tape_image_attached(m) || d.header.current_block >= d.header.stored_count) return;
        if (m.cycle_count - d.time_reference >= kTapeIdleTicks) {
            d.time_reference = m.cycle_count - kPlayStartBackdateTicks;
            return;
        }
        if (m.keyboard.play && !m.keyboard.record) start_playing(m);
        return;
    }
}

void tape_port_write(Machine& m, uint8_t old_latch, uint8_t changed) {
    // An edge counts when the motor ran before this write: the write that
    // starts the motor and clears the write line with it records nothing.
    if ((changed & kPortWriteLine) && !(old_latch & kPortMotorOff)) write_line_changed(m);
    if (changed & kPortMotorOff) {
        if (m.mem.port_latch & kPortMotorOff) motor_stop(m);
        else motor_start(m);
    }
}

void tape_stop(Machine& m) {
    TapeDeck& d = m.tape;
    if (d.state == TAPE_RECORDING && tape_image_attached(m)) tape_record_discard(m);
    d.state = TAPE_IDLE;
    d.prepared = false;
    d.pulses = 0;
    m.mem.port_latch |= kPortMotorOff;
}

void tape_claim_work_buffer(Machine& m, TapeWorkOwner owner) {
    TapeDeck& d = m.tape;
    if (d.work_owner == TAPE_WORK_PULSES && owner != TAPE_WORK_PULSES && d.pulses) tape_record_convert(m);
    if (owner != TAPE_WORK_WINDOW) {
        d.window_start = 0;
        d.window_end = 0;
    }
    d.work_owner = owner;
    ++d.work_generation;
}

bool tape_attach_image(Machine& m, const char* path) {
    char full[kTapePathBytes] = {};
    uint8_t name_pos = 0;
    if (!path || !full_path(path, full, name_pos)) return false;
    // Opened by the path as given: a relative path is resolved through the
    // current directory's host names, which stay valid when aliases shift.
    int file = files_open(host_files(), path, OpenMode::read_write);
    if (file == kNoHandle) return false;
    tape_detach_image(m);
    TapeDeck& d = m.tape;
    std::memcpy(d.image.path, full, sizeof full);
    d.image.name_pos = name_pos;
    d.image.file = file;
    d.image.size = tape_file_size(file);
    d.prepared = false;
    return true;
}

void tape_detach_image(Machine& m) {
    TapeDeck& d = m.tape;
    if (!tape_image_attached(m)) return;
    if (d.state == TAPE_RECORDING) tape_record_discard(m);
    d.state = TAPE_IDLE;
    d.prepared = false;
    files_close(host_files(), d.image.file);
    clear_image(d);
}

bool tape_image_attached(const Machine& m) {
    return m.tape.image.path[m.tape.image.name_pos] != 0;
}
