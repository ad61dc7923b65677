// TedChip: the TED's raster scheduler, registers, timers, interrupts and the
// display it draws into.
//
// One call of ted_slot advances the chip by one slot (one single-clock CPU
// cycle, eight pixels): it paces the machine on slot_budget, fetches screen
// data on bad lines, renders and outputs eight pixels, counts lines, frames
// and the three timers, raises interrupts and sets the CPU's allowance
// slot_mode. ted_read / ted_write are the CPU-visible registers $FF00-$FF1F;
// every write keeps the decoded state (scroll, window, bases, fetch source,
// video mode, colour words) current so that the slot routine never decodes
// register bits.
//
// The field names in upper case are the names the Monitor shows.
//
// Not here: the TED's sound generator (its registers are passed to the sound
// subsystem) and the keyboard latch (computed by the input subsystem). The
// picture is the 320 x 207 frame of colour bytes and the full picture around
// it with the borders a PAL screen shows; the blanking intervals and the
// analogue signal are not produced.
#pragma once
#include <cstdint>

struct Machine;
class Host;

constexpr int kSlotsPerLine = 57;           // HPOS 0-56
constexpr int kLinesPerFrame = 312;         // RASTER 0-311
constexpr int kSlotsPerFrame = kSlotsPerLine * kLinesPerFrame;
constexpr uint32_t kSlotsPerSecond = 886724;  // a PAL machine at full speed
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 207;
constexpr uint32_t kFrameBytes = kFrameWidth * kFrameHeight;  // 66,240

// The full picture: the frame with its borders. 48 slots wide (the four
// before the 40 output slots, HPOS $34-$37, and the four after them,
// $27-$2A) and 288 lines: the last 38 lines of the previous frame as the top
// border, then BEAMY 0-249 of this one. The frame is its part at x 32-351,
// lines 38-244.
constexpr int kFullWidth = 384;
constexpr int kFullHeight = 288;
constexpr int kFullTopLines = 38;
constexpr int kFullFrameLines = kFullHeight - kFullTopLines;  // BEAMY 0-249
constexpr int kFullFrameX = 32;
constexpr int kFullFrameY = kFullTopLines;
constexpr uint32_t kFullBytes = kFullWidth * kFullHeight;  // 110,592

constexpr int kRowCells = 40;               // cells of a text row
constexpr int kLinebufBytes = kRowCells * 8 + 7;  // 40 cells plus up to 7 pixels of XSCROLL

// Interrupt sources: bit positions of $FF09 (status) and $FF0A (mask).
constexpr uint8_t kIrqRaster = 0x02;
constexpr uint8_t kIrqTimer1 = 0x08;
constexpr uint8_t kIrqTimer2 = 0x10;
constexpr uint8_t kIrqTimer3 = 0x40;
constexpr uint8_t kIrqPending = 0x80;

// Rows of the ClockSlotTable: which CPU allowance each HPOS grants.
enum ClockSlotRow : uint8_t {
    kRowDMAF,   // bad line
    kRowDMAS,   // bad line, single clock forced
    kRowNORF,   // text line
    kRowNBS,    // any line, single clock forced ($FF13 bit 1)
    kRowBLAF,   // border or blank line
    kClockSlotRows
};
// The names the Monitor prints for the rows.
extern const char* const kClockSlotRowNames[kClockSlotRows];

// slot_mode of the three slots before a bad line's DMA: only write cycles run.
constexpr int8_t kSlotHalted = static_cast<int8_t>(0x90);

// FETCH_SOURCE: 0 = RAM, otherwise 1 + the index of the ROM half in MemoryBus::rom.
constexpr uint8_t kFetchRam = 0;

struct TedChip {
    // Register images as written ($FF00-$FF1F). $FF09 is the live interrupt
    // status (the CPU reads its bit 7 directly), $FF0A the mask, $FF13 bit 0
    // the ROM visibility kept by the MemoryBus.
    uint8_t reg[0x20];

    // Raster unit
    uint16_t HPOS;              // slot within the line, 0-56 (57-63 after odd $FF1E writes)
    uint16_t RASTER;            // line counter, 9 bits
    uint16_t BEAMY;             // output line within the frame, independent of RASTER
    uint8_t ISDMA;              // 0 border only, 1 display on but no row fetched yet, 2 text rows running
    uint8_t ISDMANOW;           // 0 no bad line, 1 attribute-fetch line, 2 character-fetch line
    uint8_t slot_row;           // ClockSlotRow in use for the current line

    // Character and attribute address generation
    uint16_t DMA_B;             // offset of the current text row in the video matrix
    uint16_t CP_CURREN;         // current character position (cell counter)
    uint16_t CHARPOS;           // character position reload
    uint16_t CURSOR;            // 10-bit cursor position
    uint8_t SUBROW;             // pixel row within the text row, 0-7
    uint8_t FLASH;              // blink counter $F0-$FF

    // Decoded by register writes
    uint8_t YSCROLL, XSCROLL;
    uint16_t SVSA, EVSA;        // first and last raster line of the window
    uint8_t SHSA, EHSA;         // first and last slot of the window
    bool in_vwindow;            // SVSA <= RASTER <= EVSA, kept with RASTER and the window
    uint64_t hwindow_slots;     // bit HPOS set where HPOS = SHSA or HPOS <= EHSA
    uint8_t VMODE;              // Renderer index: bitmap, ext. colour, multicolour, 256 chars, flash phase
    uint8_t VMBSE;              // video matrix base, high byte
    uint8_t CHARBASE, GFXBASE;  // character set / pattern base, high bytes
    uint8_t FETCH_SOURCE;       // where pattern fetches read: kFetchRam or 1 + ROM half
    // Colour words: backgrounds 0-3 and border as eight equal pixels, so
    // renderers store pairs, quads and whole cells without building them.
    uint64_t bg_word[4];
    uint64_t border_word;

    // Timers: count down once per slot
    uint16_t TIMER1, TIMER2, TIMER3;
    uint16_t TIMER1_RELOAD;
    uint8_t ff08_latch;         // keyboard/joystick latch computed at the last $FF08 write

    // Fetch buffers, filled on bad lines from RAM
    uint8_t ATTR_FETCH[kRowCells];
    uint8_t CHAR_ROW[kRowCells];
    uint8_t ATTR_ROW[kRowCells];

    // Line buffer: renderers write at VD_PTR_FILL, the output reads at VD_PTR_BEAM
    alignas(8) uint8_t LINEBUF[kLinebufBytes];
    uint16_t VD_PTR_BEAM;
    uint16_t VD_PTR_FILL;
    uint32_t BEAM_ADDR;         // next output offset in the frame (or in the parked copy)
    // The border colour of HPOS $34-$37 and $27-$2A on this line (the full
    // picture's cells 0-3 and 44-47, by cell AND 7), put into the full
    // picture at the line end.
    uint8_t side_border[8];

    // Slot groups (the main loop's fast path, src/ted/slot_engine.h): while
    // in_group is set the timers lag behind by cycle_count - group_origin
    // slots; group_break asks the group to end after the current slot.
    bool in_group;
    bool group_break;
    uint32_t group_origin;
};

constexpr int kVideoStateBytes = 64 * 64;   // at most 64 blocks of 64 bytes

struct Display {
    alignas(64) uint8_t frame[kFrameBytes];       // the picture the host shows: TED colour bytes
    alignas(64) uint8_t offscreen[kFrameBytes];   // the frame parked while a front end owns the screen
    // The full picture, complete at each frame end and as the host got it
    // until the next: the slots outside the frame draw into it as they run,
    // the frame and the top border are copied in at the frame end.
    alignas(64) uint8_t full[kFullBytes];
    // The lines from BEAMY 250 on, by BEAMY mod 38.
    alignas(64) uint8_t full_lower[kFullTopLines * kFullWidth];
    // The last 38 lines of the frame before: the top border at the next frame end.
    alignas(64) uint8_t full_next_top[kFullTopLines * kFullWidth];
    uint8_t video_state[kVideoStateBytes];  // host video state saved with it
    uint8_t palette[256][3];          // 6-bit red, green, blue: the 128 colours twice
    bool parked;                      // BEAM_ADDR points into offscreen
};

void ted_power_on(Machine& m);

// Run slots until one grants the CPU something; stores that allowance in
// m.cpu.slot_mode and returns it (1, 2 or negative: halted except for writes).
int8_t ted_slot(Machine& m, Host& host);

uint8_t ted_read(Machine& m, uint8_t reg);
void ted_write(Machine& m, uint8_t reg, uint8_t value);
// Set a source's status bit; when the mask enables it, set the pending bit and,
// when that bit was clear (the line goes low now), record the CPU's next_step
// in irq_marker.
void raise_irq(Machine& m, uint8_t source);
// Recompute the fetch source after a change of the ROM banks.
void bank_changed(Machine& m);

// Load the palette (twice) into the Display record.
void display_init(Machine& m);
// The full picture at a frame end: display_full_frame copies the frame (the
// one being drawn, parked or not) and the top border into it, before the host
// shows it; display_full_keep_top then keeps the last 38 of the frame's
// `lines` lines as the next frame's top border.
void display_full_frame(Machine& m);
void display_full_keep_top(Machine& m, uint32_t lines);
// 8-bit RGB of each of the 256 colour bytes as the display shows them
// (the 128 colours twice; bit 7 of a colour byte is ignored).
void display_palette_rgb(uint8_t out[256][3]);
// Park the frame before a front end takes the screen (sets frontend_active)
// and give it back afterwards (clears it). Frames drawn while parked go to
// the off-screen copy and appear when it is given back.
void save_emulator_screen(Machine& m, Host& host);
void restore_emulator_screen(Machine& m, Host& host);
