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

// Loads the window of work_buffer that holds data index `index`, unless it
// is there already.
void ensure_window(Machine& m, TapeReader& r, uint32_t index) {
    TapeDeck& d = m.tape;
    if (d.work_owner == TAPE_WORK_READER && d.work_generation == r.generation && index >= r.window_start &&
        index < r.window_end)
        return;
    tape_claim_work_buffer(m, TAPE_WORK_READER);
    r.generation = d.work_generation;
    r.window_start = index;
    r.window_end = index + std::min(kTapeWorkBufferBytes, r.data_length - index);
    tape_read_at(r.file, r.data_start + index, d.work_buffer, r.window_end - index);
}

// Takes whole bytes of data into `bits` while they fit (63 bits at most, so
// that no take is a whole-word shift).
void refill(Machine& m, TapeReader& r) {
    while (r.bit_count <= 55 && r.next_index < r.data_length) {
        ensure_window(m, r, r.next_index);
        const uint8_t* window = m.tape.work_buffer;
        const uint32_t end = std::min(r.window_end, r.next_index + (63u - r.bit_count) / 8u);
        for (; r.next_index < end; r.bit_count = static_cast<uint8_t>(r.bit_count + 8))
            r.bits |= uint64_t{window[r.next_index++ - r.window_start]} << (56 - r.bit_count);
    }
}

uint64_t bits_left(const TapeReader& r) {
    uint64_t bytes = r.next_index < r.data_length ? r.data_length - r.next_index : 0;
    return r.bit_count + 8 * bytes;
}

// Takes n bits (at most bit_count).
void take_bits(TapeReader& r, int n) {
    r.bits <<= n;
    r.bit_count = static_cast<uint8_t>(r.bit_count - n);
}

// The next n bits (at most bits_left, at most 56), the first of them
// highest; nothing is taken.
uint32_t peek_bits(Machine& m, TapeReader& r, int n) {
    if (r.bit_count < n) refill(m, r);
    return static_cast<uint32_t>(r.bits >> (64 - n));
}

// Skips bits equal to 1 up to and including the next 0. False at the end,
// with every bit taken.
bool skip_to_zero(Machine& m, TapeReader& r) {
    for (;;) {
        if (!r.bit_count) {
            refill(m, r);
            if (!r.bit_count) return false;
        }
        // Bits below bit_count are 0, so the leading ones stop there.
        const int ones = std::countl_one(r.bits);
        if (ones < r.bit_count) {
            take_bits(r, ones + 1);
            return true;
        }
        r.bits = 0;
        r.bit_count = 0;
    }
}

// The byte marker. The whole marker must lie in the block; at a mismatch the
// search goes on with the bit after the mismatching one.
bool find_marker(Machine& m, TapeReader& r) {
    for (;;) {
        if (r.bit_count < kMarkerRestBits + 1) refill(m, r);
        if (!r.bit_count) return false;
        // A 0 followed by a 1 mismatches at once and the search goes on after
        // the 1, so a stretch of 1s and 01 pairs (a leader) is passed in one
        // step, up to the next 00: when at least a marker's length of bits
        // follows the bits at hand, none of its 0s meets the end of the block.
        if (bits_left(r) >= r.bit_count + kMarkerRestBits + 1u) {
            const uint64_t zeros = ~r.bits & ~(~uint64_t{0} >> r.bit_count);
            const uint64_t pairs = zeros & (zeros << 1);  // the first 0 of each 00
            int n;
            if (pairs) n = std::countl_zero(pairs);
            else n = (zeros >> (64 - r.bit_count)) & 1 ? r.bit_count - 1 : r.bit_count;  // a last 0 waits for its follower
            if (n > 0) {
                if (zeros & ~(~uint64_t{0} >> n)) r.mismatch = true;
                take_bits(r, n);
                if (!pairs) continue;
            }
        }
        const int ones = std::countl_one(r.bits);  // bits below bit_count are 0
        if (ones >= r.bit_count) {
            r.bits = 0;
            r.bit_count = 0;
            continue;
        }
        take_bits(r, ones + 1);
        if (r.bit_count < kMarkerRestBits) {
            refill(m, r);
            if (r.bit_count < kMarkerRestBits) return false;  // the marker does not fit
        }
        const uint32_t diff = static_cast<uint32_t>(r.bits >> (64 - kMarkerRestBits)) ^ kMarkerRest;
        if (!diff) {
            take_bits(r, kMarkerRestBits);
            return true;
        }
        // Up to and including the first bit that differs.
        take_bits(r, std::countl_zero(diff) - (32 - kMarkerRestBits) + 1);
        r.mismatch = true;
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
    r.bits = 0;
    r.bit_count = 0;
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
    if (!find_marker(m, r)) return false;
    unsigned value = 0;
    for (int cell = 0; cell < kCellsPerByte; ++cell) {
        if (!skip_to_zero(m, r)) return false;
        if (bits_left(r) < kCellBits) {
            r.bits = 0;  // the block ends inside the cell: all taken
            r.bit_count = 0;
            return false;
        }
        const uint32_t decision = peek_bits(m, r, kCellBits) >> (kCellBits - 1);
        take_bits(r, kCellBits);
        if (cell < 8 && decision == 0) value |= 1u << cell;  // a short first dipole (d = 1) is bit 0
    }
    out = static_cast<uint8_t>(value);
    return true;
}
