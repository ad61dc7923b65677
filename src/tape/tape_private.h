// Internals shared by the deck's files: positioned file access on the image
// and the steps that playback and recording call in each other.
#pragma once
#include <cstdint>

#include "tape/tape.h"

struct Machine;

// Whole reads and writes at a file offset. A read that comes short fills
// the rest with zeros and returns the bytes that the file held.
uint32_t tape_read_at(int file, uint32_t offset, void* buf, uint32_t count);
bool tape_write_at(int file, uint32_t offset, const void* buf, uint32_t count);
// Cuts the file to `size` bytes.
bool tape_cut_at(int file, uint32_t size);
// The file's length (0 when it cannot be measured).
uint32_t tape_file_size(int file);

inline uint32_t get_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void put_le32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Takes work_buffer for a new holder. Pulses of a recording still in it are
// converted to bits first; a playback window or a reader window held before
// is given up (its holder loads it again).
void tape_claim_work_buffer(Machine& m, TapeWorkOwner owner);


// Recording (record.cpp).
void tape_record_start(Machine& m, bool line_now_high);
void tape_record_edge(Machine& m);
void tape_record_convert(Machine& m);
// Closes the block being recorded: kept when longer than 7 bytes (the tape is
// then rewound to block 1), else the image is cut back.
void tape_record_finish(Machine& m);
// Drops the recording in progress: the image is cut back to where it began.
void tape_record_discard(Machine& m);
