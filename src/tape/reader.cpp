// read_tape_byte: decodes the bytes that the KERNAL's tape writer put into a
// block. At one bit per half-wave of its signal, a byte marker (one long
// dipole, then one of medium length) is 0000 1111 0011; a data bit is a short
// and a medium dipole (01 0011: bit 0) or the reverse (0011 01: bit 1).
#include <algorithm>

#include "core/machine.h"
#include "tape/tape_private.h"

namespace {

constexpr uint8_t kMarker[12] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1};
constexpr int kCellsPerByte = 9;     // eight data bits, least significant first, and the check bit
constexpr int kCellSkippedBits = 4;

uint8_t fetch(Machine& m, TapeReader& r, uint32_t index) {
    TapeDeck& d = m.tape;
    if (d.work_owner != TAPE_WORK_READER || d.work_generation != r.generation || index < r.window_start ||
        index >= r.window_end) {
        tape_claim_work_buffer(m, TAPE_WORK_READER);
        r.generation = d.work_generation;
        r.window_start = index;
        r.window_end = index + std::min(kTapeWorkBufferBytes, r.data_length - index);
        tape_read_at(r.file, r.data_start + index, d.work_buffer, r.window_end - index);
    }
    return d.work_buffer[index - r.window_start];
}

// The next bit of the block, or -1 at its end.
int next_bit(Machine& m, TapeReader& r) {
    if (!r.current_bits) {
        if (r.next_index >= r.data_length) return -1;
        r.current = fetch(m, r, r.next_index++);
        r.current_bits = 8;
    }
    --r.current_bits;
    return (r.current >> r.current_bits) & 1;
}

uint64_t bits_left(const TapeReader& r) {
    uint64_t bytes = r.next_index < r.data_length ? r.data_length - r.next_index : 0;
    return r.current_bits + 8 * bytes;
}

// Skips bits equal to 1 up to and including the next 0. False at the end.
bool skip_to_zero(Machine& m, TapeReader& r) {
    for (;;) {
        int b = next_bit(m, r);
        if (b < 0) return false;
        if (b == 0) return true;
    }
}

}  // namespace

void tape_reader_start(TapeReader& r, int file, uint32_t data_start, uint32_t data_length,
                       uint32_t start_index) {
    r.file = file;
    r.data_start = data_start;
    r.data_length = data_length;
    r.next_index = start_index;
    r.window_start = 0;
    r.window_end = 0;
    r.current = 0;
    r.current_bits = 0;
    r.generation = 0;
    r.mismatch = false;
}

bool tape_reader_open_block(TapeReader& r, int file, uint32_t block_offset, uint32_t file_size,
                            uint32_t start_index, uint8_t* unit_out) {
    CtfBlockRecord record;
    if (!ctf_read_block_record(file, block_offset, record)) return false;
    const uint64_t data_start = uint64_t{block_offset} + kCtfBlockRecordBytes;
    const uint64_t end = std::min(record.next_offset, file_size);
    const uint32_t length = end > data_start ? static_cast<uint32_t>(end - data_start) : 0;
    tape_reader_start(r, file, static_cast<uint32_t>(data_start), length, start_index);
    if (unit_out) *unit_out = record.unit;
    return true;
}

bool read_tape_byte(Machine& m, TapeReader& r, uint8_t& out) {
    // The byte marker. The whole marker must lie in the block; at a mismatch
    // the search goes on with the bit after the mismatching one.
    for (;;) {
        if (!skip_to_zero(m, r)) return false;
        if (bits_left(r) < sizeof kMarker - 1) return false;
        size_t i = 1;
        while (i < sizeof kMarker && next_bit(m, r) == kMarker[i]) ++i;
        if (i == sizeof kMarker) break;
        r.mismatch = true;
    }
    unsigned value = 0;
    for (int cell = 0; cell < kCellsPerByte; ++cell) {
        if (!skip_to_zero(m, r)) return false;
        int decision = next_bit(m, r);
        if (decision < 0) return false;
        for (int k = 0; k < kCellSkippedBits; ++k)
            if (next_bit(m, r) < 0) return false;
        if (cell < 8 && decision == 0) value |= 1u << cell;  // a short first dipole (d = 1) is bit 0
    }
    out = static_cast<uint8_t>(value);
    return true;
}
