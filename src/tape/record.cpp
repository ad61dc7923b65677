// Recording: the write line's edges become a new block at the end of the
// image. Only pulse lengths are stored while the machine writes; every 4000
// of them the unit (ticks per bit) is estimated from the pulses and each
// pulse becomes a run of bits of its level.
#include <cstring>

#include "core/machine.h"
#include "host/files.h"
#include "tape/tape_private.h"

namespace {

constexpr uint32_t kMinKeptBlockBytes = 8;     // a block of 7 bytes or less is dropped
constexpr uint32_t kRestartDifference = 7;     // a short pulse this close to the next restarts the estimate
constexpr uint32_t kMaxStoredUnit = 255;

uint16_t pulse_at(const TapeDeck& d, uint32_t i) {
    return static_cast<uint16_t>(d.work_buffer[2 * i] | d.work_buffer[2 * i + 1] << 8);
}

// The unit that the bits are written in. The block record keeps 8 bits; an
// estimate above 255 ticks is divided by the smallest whole factor that fits,
// and each pulse then takes that many times more bits.
uint32_t bit_unit(uint32_t unit) {
    if (unit <= kMaxStoredUnit) return unit;
    uint32_t factor = (unit + kMaxStoredUnit - 1) / kMaxStoredUnit;
    return (unit + factor / 2) / factor;
}

void flush_out(TapeDeck& d) {
    if (!d.record_out_count) return;
    if (!tape_write_at(d.image.file, d.record_end, d.record_out, d.record_out_count)) d.record_failed = true;
    d.record_end += d.record_out_count;
    d.record_out_count = 0;
}

void out_byte(TapeDeck& d, uint8_t b) {
    d.record_out[d.record_out_count++] = b;
    if (d.record_out_count == kTapeRecordOutBytes) flush_out(d);
}

// n bits equal to level (0x00 or 0xFF), most significant first.
void append_bits(TapeDeck& d, uint8_t level, uint32_t n) {
    while (n) {
        uint32_t take = 8u - d.accumulator_bits;
        if (take > n) take = n;
        unsigned acc = static_cast<unsigned>(d.accumulator) << take | (level >> (8 - take));
        d.accumulator = static_cast<uint8_t>(acc);
        d.accumulator_bits = static_cast<uint8_t>(d.accumulator_bits + take);
        n -= take;
        if (d.accumulator_bits == 8) {
            out_byte(d, d.accumulator);
            d.accumulator = 0;
            d.accumulator_bits = 0;
        }
    }
}

void accept(TapeDeck& d, uint32_t p, uint32_t& u) {
    d.pulse_sum += p;
    ++d.pulse_count;
    if (u < p) ++u;
    else if (u > p) --u;
}

void clear_recording(TapeDeck& d) {
    d.state = TAPE_IDLE;
    d.pulses = 0;
    d.accumulator = 0;
    d.accumulator_bits = 0;
    d.record_out_count = 0;
    d.record_failed = false;
}

// The image as it was before the recording began.
void cut_back(TapeDeck& d) {
    uint32_t size = d.record_start < d.image.size ? d.record_start : d.image.size;
    tape_cut_at(d.image.file, size);
    d.image.size = size;
}

}  // namespace

void tape_record_start(Machine& m, bool line_now_high) {
    TapeDeck& d = m.tape;
    clear_recording(d);
    d.state = TAPE_RECORDING;
    d.level = line_now_high ? 0x00 : 0xFF;  // the level before this edge
    d.unit = kTapeUnitStart;
    d.pulse_sum = 0;
    d.pulse_count = 0;
    if (d.work_owner != TAPE_WORK_PULSES) tape_claim_work_buffer(m, TAPE_WORK_PULSES);
    // The block record is written properly when the block is closed.
    static constexpr uint8_t kPlaceholder[kCtfBlockRecordBytes] = {};
    if (!tape_write_at(d.image.file, d.record_start, kPlaceholder, sizeof kPlaceholder)) d.record_failed = true;
    d.record_end = d.record_start + kCtfBlockRecordBytes;
    tape_record_edge(m);
}

void tape_record_edge(Machine& m) {
    TapeDeck& d = m.tape;
    uint32_t p = m.cycle_count - d.time_reference;
    if (p > kTapeMaxPulseTicks) p = kTapeMaxPulseTicks;
    d.time_reference = m.cycle_count;
    if (d.work_owner != TAPE_WORK_PULSES) tape_claim_work_buffer(m, TAPE_WORK_PULSES);
    d.work_buffer[2 * d.pulses] = static_cast<uint8_t>(p);
    d.work_buffer[2 * d.pulses + 1] = static_cast<uint8_t>(p >> 8);
    if (++d.pulses == kTapePulseBufferEntries) tape_record_convert(m);
}

void tape_record_convert(Machine& m) {
    TapeDeck& d = m.tape;
    const uint32_t count = d.pulses;
    if (!count) return;
    // Estimate the unit. The running estimate follows accepted pulses one
    // tick at a time; a pulse much longer than it is skipped; one much
    // shorter restarts the estimate when the next pulse has about its length
    // (a run of short pulses: the leader), else it is taken as it is.
    uint32_t u = d.unit;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = pulse_at(d, i);
        if (u < p) {
            if (p < u + u / 2) accept(d, p, u);
        } else if (u > p + p / 2) {
            // The last pulse of the buffer has no next one to compare: it is
            // taken (it may be the short remainder before a motor stop).
            const uint32_t next = i + 1 < count ? pulse_at(d, i + 1) : 0;
            const uint32_t diff = next > p ? next - p : p - next;
            if (i + 1 == count || diff > kRestartDifference) {
                accept(d, p, u);
            } else {
                u = p;
                d.pulse_sum = p;
                d.pulse_count = 1;
            }
        } else {
            accept(d, p, u);
        }
    }
    if (d.pulse_count) u = static_cast<uint32_t>((d.pulse_sum + d.pulse_count / 2) / d.pulse_count);
    if (u == 0) u = 1;
    d.unit = static_cast<uint16_t>(u);
    // Emit the bits: each pulse is its length in units, rounded, at least one.
    const uint32_t bu = bit_unit(u);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = (pulse_at(d, i) + bu / 2) / bu;
        append_bits(d, d.level, n ? n : 1);
        d.level = static_cast<uint8_t>(~d.level);
    }
    d.pulses = 0;
}

void tape_record_finish(Machine& m) {
    TapeDeck& d = m.tape;
    tape_record_edge(m);  // the pulse since the last edge
    tape_record_convert(m);
    if (d.accumulator_bits) out_byte(d, static_cast<uint8_t>(d.accumulator << (8 - d.accumulator_bits)));
    d.accumulator_bits = 0;
    flush_out(d);
    const uint32_t length = d.record_end - d.record_start;
    if (length < kMinKeptBlockBytes || d.record_failed || d.header.stored_count == 0xFFFF) {
        cut_back(d);
        clear_recording(d);
        return;
    }
    uint8_t record[kCtfBlockRecordBytes];
    put_le32(record, d.record_end);
    record[4] = static_cast<uint8_t>(bit_unit(d.unit));
    tape_write_at(d.image.file, d.record_start, record, sizeof record);
    ++d.header.stored_count;
    d.header.current_block = 1;  // the tape is rewound
    d.image.size = d.record_end;
    ctf_write_header(d.image.file, d.header);
    clear_recording(d);
}

void tape_record_discard(Machine& m) {
    TapeDeck& d = m.tape;
    cut_back(d);
    clear_recording(d);
}
