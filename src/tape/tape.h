// TapeDeck: the datasette (device 1) on the processor port, playing and
// recording CTF tape images.
//
// In:  processor-port reads ($0001: the read line, bit 4, is refreshed) and
//      writes that change the write line (bit 1) or the motor line (bit 3,
//      0 = motor on); the PLAY and RECORD keys (m.keyboard); cycle_count as
//      the only clock.
// Out: the read line in port_latch while a block plays; recorded blocks
//      appended to the attached image; the head position kept in the image's
//      header.
// Not emulated: tape speed, wow and flutter, the analogue signal. The deck
// knows nothing of tape file formats: it replays and records levels.
//
// CTF image (little-endian):
//   0  word  0 (carried through unchanged by the deck)
//   2  word  current block, 1-based: the block the next motor start plays
//   4  word  number of blocks + 1 (an empty tape holds 1)
//   6  ...   blocks, each: dword offset of the next block (= offset of this
//            block + 5 + data length), byte unit (cycle_count ticks per data
//            bit), then the data bits, most significant bit of a byte first.
// Bit i of a block is the level of the cassette line during the i-th unit of
// time after the block starts playing.
#pragma once
#include <cstdint>

struct Machine;

// Processor-port lines of the datasette.
constexpr uint8_t kPortWriteLine = 0x02;   // output: cassette write
constexpr uint8_t kPortMotorOff = 0x08;    // output: 0 = motor on
constexpr uint8_t kPortReadLine = 0x10;    // input: cassette read

constexpr uint32_t kCtfHeaderBytes = 6;
constexpr uint32_t kCtfBlockRecordBytes = 5;   // next-block offset and unit
constexpr uint32_t kTapeWorkBufferBytes = 8000;
constexpr uint32_t kTapePulseBufferEntries = kTapeWorkBufferBytes / 2;
constexpr uint32_t kTapeMaxPulseTicks = 1024;  // longer pulses are recorded as this
constexpr uint32_t kTapeIdleTicks = 2048;      // recording: no edge for this long closes the block
constexpr uint16_t kTapeUnitStart = 1024;      // recording: first unit estimate
constexpr uint32_t kTapePathBytes = 80;        // "C:\" + a 67-byte directory path + an 8.3 name
constexpr uint32_t kTapeRecordOutBytes = 512;  // recorded bytes gathered before a file write

enum TapeState : uint8_t { TAPE_IDLE, TAPE_PLAYING, TAPE_RECORDING };

// Who holds work_buffer: the recording's pulse lengths, the playback window
// or the image browser's reader. Only one at a time; a new holder takes it
// over (pending pulses are converted first).
enum TapeWorkOwner : uint8_t { TAPE_WORK_NONE, TAPE_WORK_PULSES, TAPE_WORK_WINDOW, TAPE_WORK_READER };

struct CtfHeader {
    uint16_t first_word;
    uint16_t current_block;     // 1-based
    uint16_t stored_count;      // number of blocks + 1
};

// Device 1's association: the CTF image attached to the datasette.
struct TapeImage {
    char path[kTapePathBytes];  // full path, "C:\DIR\NAME.CTF"
    uint8_t name_pos;           // where the name starts in path; absent while path[name_pos] == 0
    int32_t file;               // host file handle (read and write)
    uint32_t size;              // bytes; set at attach, updated after each recording
};

struct TapeDeck {
    TapeState state;
    TapeImage image;
    CtfHeader header;           // as last read (at motor start)
    bool prepared;              // the motor-start preparation was made for this run of the motor
    uint32_t block_offset;      // file offset of the block being played or about to be played
    uint32_t next_offset;       // of the played block, as stored
    uint32_t data_length;       // of the played block (bytes that the file really holds)
    uint16_t unit;              // ticks per bit of the played block; while recording the estimate
    // cycle_count at the start of the played block; while recording, at the
    // last edge. restart_statistics moves it with cycle_count.
    uint32_t time_reference;
    uint32_t bit_index;         // bit position of the last read of the played block
    uint32_t record_start;      // file offset where the block being recorded begins
    uint32_t record_end;        // file offset of the next recorded byte
    uint8_t level;              // level of the pulse being measured: 0x00 or 0xFF
    uint8_t accumulator;        // recorded bits not yet a byte (low bits)
    uint8_t accumulator_bits;   // how many: 0-7
    uint16_t pulses;            // entries in the PulseBuffer (work_buffer)
    uint64_t pulse_sum;         // accepted pulses of this recording
    uint32_t pulse_count;
    uint32_t window_start;      // playback window: data indexes window_start .. window_end - 1
    uint32_t window_end;
    uint16_t record_out_count;
    TapeWorkOwner work_owner;
    uint32_t work_generation;   // +1 at each taking of work_buffer (a reader checks its window with it)
    bool record_failed;         // a write of the recording failed: the block is not kept
    uint8_t record_out[kTapeRecordOutBytes];
    // Shared by the PulseBuffer (4000 16-bit pulse lengths), the playback
    // window and read_tape_byte.
    alignas(4) uint8_t work_buffer[kTapeWorkBufferBytes];
};

void tape_power_on(Machine& m);
// Processor-port read ($0001): refreshes the read line (bit 4 of port_latch).
void tape_port_read(Machine& m);
// Processor-port write that changed bits `changed` of the latch; old_latch is
// the value before the write.
void tape_port_write(Machine& m, uint8_t old_latch, uint8_t changed);
// Machine reset and program exit: a recording in progress is discarded (the
// image is cut back to where it began), the deck goes idle and the motor line
// is set to off. The header is not rewritten.
void tape_stop(Machine& m);

// Device 1's association. path: a DOS path (relative to the host files'
// current directory, or absolute); stored as a full path so that the image
// is found again after the current directory changes. The image must open
// for reading and writing; otherwise nothing changes and false is returned.
// An image attached before is detached first (a recording in progress on it
// is discarded, as by a reset).
bool tape_attach_image(Machine& m, const char* path);
void tape_detach_image(Machine& m);
bool tape_image_attached(const Machine& m);

// Creates (or overwrites) an empty tape image: the header 00 00 01 00 01 00.
// The deck's copy of the attached image's header is not touched.
bool tape_create_empty_image(const char* path);

// The datasette's request for an image: called when the machine starts the
// tape and no image is attached. The file manager asks the main loop to show
// "ASSIGN A FILE FOR THE CBM DEVICE #1" and the file panel at the next
// instruction boundary (no Host is at hand inside a port access) and returns
// false: the tape turns without a cassette for now (nothing plays or
// records). An image attached there re-arms the deck (tape_attach_image),
// so the next port read starts it. The deck asks again while it returns
// true and no image is attached. Provided by the file manager.
bool file_panel_request_tape_image(Machine& m);

// --- CTF format helpers (on any open image file) ---

// The 6-byte header. False when the file holds fewer than 6 bytes.
bool ctf_read_header(int file, CtfHeader& out);
bool ctf_write_header(int file, const CtfHeader& header);

struct CtfBlockRecord {
    uint32_t next_offset;
    uint8_t unit;
};
// The 5-byte record at the start of the block at `offset`. False when the
// file ends before it.
bool ctf_read_block_record(int file, uint32_t offset, CtfBlockRecord& out);
// The offset of block `number` (1-based) reached from offset 6 through the
// next-block offsets, stopping early at a link that leaves the file
// (file_size) or does not point past its own record. reached, when given,
// receives the number of the block whose offset is returned.
uint32_t ctf_block_offset(int file, uint32_t file_size, uint32_t number, uint32_t* reached = nullptr);

// --- read_tape_byte: KERNAL-format bytes out of a block's bit stream ---
//
// A byte is a marker (bits equal to 1 skipped, then 0000 1111 0011), then
// nine cells (1 bits skipped, a 0, a decision bit d, four bits skipped;
// d = 1 is data bit 0, d = 0 data bit 1): eight data bits least significant
// first and a check bit that is read and ignored. At a mismatch in the
// marker the search goes on with the bit after the mismatching one.
struct TapeReader {
    int32_t file;               // the caller's open image
    uint32_t data_start;        // file offset of the block's data
    uint32_t data_length;
    uint32_t next_index;        // data index of the next byte to take into `bits`
    uint32_t window_start;      // bytes of data held in work_buffer
    uint32_t window_end;
    uint64_t bits;              // bits taken in but not yet decoded, the next one highest
    uint8_t bit_count;          // how many
    uint32_t generation;        // work_generation when the window was loaded
    bool mismatch;              // set by a marker search that met a mismatch; the caller clears it
};

// Sets up the reader on a block: data start and length, the data index to
// decode from, an empty window, the mismatch flag clear.
void tape_reader_start(TapeReader& r, int file, uint32_t data_start, uint32_t data_length,
                       uint32_t start_index);
// The same from the block record at block_offset (the image browser's way);
// false when the record cannot be read. unit_out receives the block's unit.
bool tape_reader_open_block(TapeReader& r, int file, uint32_t block_offset, uint32_t file_size,
                            uint32_t start_index, uint8_t* unit_out);
// The next byte of the block, or false when no byte is left. Uses the deck's
// work_buffer for its window.
bool read_tape_byte(Machine& m, TapeReader& r, uint8_t& out);
