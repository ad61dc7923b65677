// read_tape_byte: decodes the bytes that the KERNAL's tape writer put into a
// block. At one bit per half-wave of its signal, a byte marker (one long
// dipole, then one of medium length) is 0000 1111 0011; a data bit is a short
// and a medium dipole (01 0011: bit 0) or the reverse (0011 01: bit 1).
#include <algorithm>
#include <bit>

#include "core/machine.h"
#include "tape/tape_private.h"

namespace {

// After the marker's first bit (a 0, found by skip_to_zero) its other eleven,
// the first of them highest.
constexpr int kMarkerRestBits = 11;
constexpr uint32_t kMarkerRest = 0b000'1111'0011;
constexpr int kCellsPerByte = 9;     // eight data bits, least significant first, and the check bit
constexpr int kCellBits = 5;         // the decision bit and the four skipped after it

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

uint64_t bits_left(const TapeReader& r) {
    uint64_t bytes = r.next_index < r.data_length ? r.data_length - r.next_index : 0;
    return r.current_bits + 8 * bytes;
}

// The next n bits (n <= 16, at most bits_left), the first of them highest;
// nothing is taken.
uint32_t peek_bits(Machine& m, TapeReader& r, int n) {
    uint32_t v = r.current & ((1u << r.current_bits) - 1);
    int have = r.current_bits;
    for (uint32_t i = r.next_index; have < n; ++i, have += 8) v = v << 8 | fetch(m, r, i);
    return v >> (have - n);
}

// Takes n bits (at most bits_left) that peek_bits has looked at.
void take_bits(Machine& m, TapeReader& r, int n) {
    if (n <= r.current_bits) {
        r.current_bits = static_cast<uint8_t>(r.current_bits - n);
        return;
    }
    n -= r.current_bits;
    r.next_index += static_cast<uint32_t>(n / 8);
    r.current_bits = 0;
    if (n % 8) {
        r.current = fetch(m, r, r.next_index++);
        r.current_bits = static_cast<uint8_t>(8 - n % 8);
    }
}

// Skips bits equal to 1 up to and including the next 0, a byte at a time.
// False at the end, with every bit taken.
bool skip_to_zero(Machine& m, TapeReader& r) {
    for (;;) {
        if (!r.current_bits) {
            if (r.next_index >= r.data_length) return false;
            r.current = fetch(m, r, r.next_index++);
            r.current_bits = 8;
        }
        // The bits not yet taken moved to the top, zeros below them: the
        // leading ones are the 1s before the next 0, if it is in this byte.
        const int ones = std::countl_one(static_cast<uint8_t>(r.current << (8 - r.current_bits)));
        if (ones < r.current_bits) {
            r.current_bits = static_cast<uint8_t>(r.current_bits - ones - 1);
            return true;
        }
        r.current_bits = 0;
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
        if (bits_left(r) < kMarkerRestBits) return false;
        const uint32_t diff = peek_bits(m, r, kMarkerRestBits) ^ kMarkerRest;
        if (!diff) {
            take_bits(m, r, kMarkerRestBits);
            break;
        }
        // Up to and including the first bit that differs.
        take_bits(m, r, std::countl_zero(diff) - (32 - kMarkerRestBits) + 1);
        r.mismatch = true;
    }
    unsigned value = 0;
    for (int cell = 0; cell < kCellsPerByte; ++cell) {
        if (!skip_to_zero(m, r)) return false;
        if (bits_left(r) < kCellBits) {
            r.current_bits = 0;  // the block ends inside the cell: all taken
            return false;
        }
        const uint32_t decision = peek_bits(m, r, kCellBits) >> (kCellBits - 1);
        take_bits(m, r, kCellBits);
        if (cell < 8 && decision == 0) value |= 1u << cell;  // a short first dipole (d = 1) is bit 0
    }
    out = static_cast<uint8_t>(value);
    return true;
}
