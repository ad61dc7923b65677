// Monitor command loop, output helpers, the register line and the commands
// that work on memory, registers and files.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/bus.h"
#include "host/files.h"
#include "monitor/monitor_internal.h"
#include "sound/sound.h"
#include "ted/ted.h"

namespace {

// Each prompt reads a line, normalises it into cmd_line and passes it to dispatch, which cuts it
// into parameters and calls one command. Commands get no arguments of their own: they read the
// parameters, data bytes and remembered addresses from the shared MonitorState, so split_params
// has to run before them. Commands report by printing, and dispatch's result tells the loop
// whether to stay or leave. Long listings poll the host after a printed line so that Ctrl-Break
// can end them.
constexpr char kHint[] = "Enter ? for commands list and ! for immediate exit from the emulator";
constexpr uint8_t kDumpCharAttr = 0x70;     // black on light grey
constexpr int kDumpCharColumn = 32;
// A full line takes 5 columns for the address and its blank plus 8 * 3 for the bytes, 29 in all,
// so the glyphs start after a gap of three.
constexpr int kDumpBytesPerLine = 8;
// Bit 5 of the 6502 status register has no flag behind it and reads as 1.
constexpr uint8_t kFlagBit5 = 0x20;

const char* const kHelpText[] = {
    "Help           ?",
    "Assemble       A [address]                           (ex: A1000)",
    "Compare        C range address             (ex: C1000 L200 2000)",
    "Dump           D [range]                        (ex: D1000,1200)",
    "Enter          E address [data]              (ex: E100 12 56 AE)",
    "Fill           F range data                 (ex: F800,LE7,71,AA)",
    "Go             G [=address] [breakpoints]    (ex: G=300,3E7,371)",
    "Go Line        GL line#                              (ex: GL AA)",
    "Hex arithmetic H value1 value2                    (ex: H 77, 17)",
    "Load           L [address]                          (ex: L 0800)",
    "Move           M range address             (ex: M1000,1200,2000)",
    "Name           N filename                      (ex: N EXTRA.PRG)",
    "Proceed        P [=address] [number]             (ex: P=1000,32)",
    "Quit           Q",
    "Register       R [register_name]                      (ex: R PC)",
    "Search         S range data                    (ex: S800,A,D,24)",
    "Trace          T [=address] [number]                    (ex: T4)",
    "Unassemble     U [range]                             (ex: U L80)",
    "View +4 screen V                               (any key returns)",
    "watchpOint     O [=address] [watchpoints]    (ex: O=3000,1,FF11)",
    "Write          W range [mode]                 (ex: W1001,3000,1)",
    "cYcle of TED   Y [number]                      (ex: Y)",
    "Zoom on/off    Z",
    "",
    "Range is either: <START ADDRESS>,<END ADDRESS> or <START ADDRESS>,L<LENGTH>",
    "If mode=0 (default) then the parameter (address) will be saved before data",
    "T command hides interrupts",
    "",
};

}  // namespace

// --- Output ------------------------------------------------------------------

void mon_print(Host& host, const char* fmt, ...) {
    // Longer text is cut at 255 characters by vsnprintf.
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    text_write(host.text, buf);
}

void mon_newline(Host& host) {
    text_put_char(host.text, '\r');
    text_put_char(host.text, '\n');
}

void mon_error(Host& host) { text_write_line(host.text, "  ^ ERROR"); }

// Normalising never lengthens a line, since a blank becomes at most one comma, so out needs no
// more room than raw. The value prompts of E and R pass history as false and get a null history.
void mon_read_normalised(Machine& m, Host& host, char* out, bool history) {
    char raw[kMonitorLineMax + 1];
    text_read_line(m, host, host.text, raw, kMonitorLineMax, history ? &m.monitor.history : nullptr);
    normalise_line(raw, out);
}

// Repeated before each prompt, because the command just finished may have run the machine and
// started a sound again.
void mon_silence(Machine& m) { sound_write(m, 0x11, 0); }

// The masks keep RASTER to three digits, HPOS to two and slot_mode to one, so the line has a fixed
// width of 78 characters plus the terminator.
void format_register_line(Machine& m, char* out) {
    const CpuCore& c = m.cpu;
    char flags[9];
    const char names[] = "SV1BDIZC";
    for (int i = 0; i < 8; ++i) {
        // Bit 7 comes first, to match the order of names. P = $23 has bits 5, 1 and 0 set and
        // gives "--1---ZC"; the 1 at index 2 is shown whatever P holds.
        bool set = (c.P >> (7 - i)) & 1;
        flags[i] = (set || i == 2) ? names[i] : '-';
    }
    flags[8] = 0;
    // The cast makes the subtraction wrap in 8 bits: a reading of $02 with slot_mode 2 gives $FE.
    uint8_t pos2 = static_cast<uint8_t>(read_byte(m, 0xFF1E) - 2 * c.slot_mode);
    std::sprintf(out, "PC=%04X  AC=%02X  XR=%02X  YR=%02X  SP=%02X  SR=%02X  %s LINE=%03X POS=%02X/%02X 2CPU=%X",
                 c.PC, c.A, c.X, c.Y, c.S, c.P, flags, m.ted.RASTER & 0xFFF, m.ted.HPOS & 0xFF, pos2,
                 static_cast<uint8_t>(c.slot_mode) & 0x0F);
}

void show_registers(Machine& m, Host& host) {
    char line[128];
    format_register_line(m, line);
    text_write_line(host.text, line);
    disassemble_line(m, host, m.cpu.PC, true);
    // The next U without an address starts at the instruction just shown.
    m.monitor.list_address = m.cpu.PC;
}

namespace {

// --- Memory commands ---------------------------------------------------------

// "range,address" of C and M.
bool parse_range_and_address(const MonitorState& ms, Range& r, uint16_t& dest) {
    // The range takes parameters 0 and 1, the address parameter 2. Passing false makes an L
    // without digits an error here, while F and S accept it.
    return ms.param_count == 3 && parse_range(ms, 0, RangeUse::wrapping, false, r) &&
           param_hex(ms, 2, 4, dest);
}

// After each line of a long listing: true when Ctrl-Break was pressed, which
// ends the listing there.
bool listing_stopped(Machine& m, Host& host) {
    // Key events arrive through this poll, so without it break_count would not change during a
    // listing. run_monitor clears the count before each command, so a nonzero value belongs to
    // this one.
    host.poll_events(m);
    return m.keyboard.break_count != 0;
}

// C range,address: list the bytes that differ; Ctrl-Break ends the list.
void cmd_compare(Machine& m, Host& host) {
    Range r;
    uint16_t dest;
    if (!parse_range_and_address(m.monitor, r, dest)) return mon_error(host);
    // The index is 32 bits wide because count can be 65536; both addresses wrap from $FFFF to
    // $0000 independently.
    for (uint32_t i = 0; i < r.count; ++i) {
        uint16_t a = static_cast<uint16_t>(r.start + i);
        uint16_t b = static_cast<uint16_t>(dest + i);
        uint8_t x = read_byte(m, a);
        uint8_t y = read_byte(m, b);
        if (x == y) continue;
        mon_print(host, "%04X  %02X  %02X  %04X\r\n", a, x, y, b);
        if (listing_stopped(m, host)) return;
    }
}

}  // namespace

// D [range]: hex bytes and, from column 32, the same bytes as glyphs.
void cmd_dump(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    Range r;
    // Without an end, 64 bytes are listed: eight lines of eight.
    if (!parse_listing_range(ms, ms.dump_address, 64, r)) return mon_error(host);
    TextScreen& ts = host.text;
    // pos and end are 32 bits wide so that a range up to $FFFF can finish: from $FFF8 with 8
    // bytes, end is $10000, which a 16-bit position would never reach.
    uint32_t pos = r.start;
    const uint32_t end = static_cast<uint32_t>(r.start) + r.count;
    while (pos < end) {
        uint8_t bytes[kDumpBytesPerLine];
        int n = 0;
        mon_print(host, "%04X ", static_cast<uint16_t>(pos));
        while (n < kDumpBytesPerLine && pos < end) {
            bytes[n] = read_byte(m, static_cast<uint16_t>(pos++));
            mon_print(host, " %02X", bytes[n++]);
        }
        // The glyphs go straight into screen cells, so a byte such as $0D is shown and not obeyed
        // as a control character. This must come before the newline, while cursor_row is still the
        // row of this line.
        for (int i = 0; i < n; ++i)
            text_put_cell(ts, ts.cursor_row, kDumpCharColumn + i, bytes[i], kDumpCharAttr);
        mon_newline(host);
        if (listing_stopped(m, host)) return;  // dump_address keeps its value
    }
    // After a listing up to $FFFF the cast gives 0, so the next D goes on at $0000.
    ms.dump_address = static_cast<uint16_t>(pos);
}

namespace {

// E address[,byte...]: enter bytes, or show one and read its new value.
void cmd_enter(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    uint16_t addr;
    if (ms.param_count < 1 || !param_hex(ms, 0, 4, addr)) return mon_error(host);
    if (ms.param_count > 1) {
        // All bytes are parsed before the first is stored, so a bad one leaves memory unchanged.
        if (!parse_bytes(ms, 1)) return mon_error(host);
        for (int i = 0; i < ms.scratch_count; ++i)
            write_byte(m, static_cast<uint16_t>(addr + i), ms.scratch[i]);
        return;
    }
    mon_print(host, "%04X  %02X.", addr, read_byte(m, addr));
    char line[kMonitorLineMax + 1];
    mon_read_normalised(m, host, line, false);
    mon_newline(host);
    // An empty line keeps the old byte.
    if (!line[0]) return;
    uint16_t v;
    if (!parse_hex(line, static_cast<int>(std::strlen(line)), 2, v)) return mon_error(host);
    write_byte(m, addr, static_cast<uint8_t>(v));
}

// F range,byte[,byte...]: fill with a repeating pattern.
void cmd_fill(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    Range r;
    // parse_bytes succeeds only with at least one byte, which keeps the modulo below from dividing
    // by zero. A bare L counts as length 0, and the range parser turns that into 65536 bytes, the
    // whole address space.
    if (ms.param_count < 3 || !parse_range(ms, 0, RangeUse::wrapping, true, r) || !parse_bytes(ms, 2))
        return mon_error(host);
    // F800,LE7,71,AA fills $0800-$08E6: even offsets get 71, odd ones AA, and the last, offset
    // 230, gets 71.
    for (uint32_t i = 0; i < r.count; ++i)
        write_byte(m, static_cast<uint16_t>(r.start + i), ms.scratch[i % ms.scratch_count]);
}

// H value1,value2: sum and difference.
void cmd_hex(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    uint16_t a, b;
    if (ms.param_count != 2 || !param_hex(ms, 0, 4, a) || !param_hex(ms, 1, 4, b)) return mon_error(host);
    // Both results are cut to 16 bits: H 77,17 prints 008E and 0060, H 1,2 prints 0003 and FFFF.
    mon_print(host, "%04X  %04X\r\n", static_cast<uint16_t>(a + b), static_cast<uint16_t>(a - b));
}

// L [address]: load file_name into RAM. Without an address the file starts
// with its load address. Bytes that would land beyond $FFFF are not loaded:
// the load never wraps into zero page.
void cmd_load(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    uint16_t addr = 0;
    if (ms.param_count > 1 || (ms.param_count == 1 && !param_hex(ms, 0, 4, addr))) return mon_error(host);
    HostFiles& hf = host_files();
    int h = files_open(hf, ms.file_name, OpenMode::read_only);
    if (h == kNoHandle) return text_write_line(host.text, "File not found");
    bool ok = false;
    // Seeking to the end yields the size; the second seek goes back to the start for reading.
    int64_t size = files_seek(hf, h, 0, SeekFrom::end);
    // A file of 65536 bytes or more, or a failed seek, leaves ok false and ends in the read error
    // message.
    if (size >= 0 && size < 0x10000 && files_seek(hf, h, 0, SeekFrom::start) == 0) {
        uint32_t data = static_cast<uint32_t>(size);
        ok = true;
        if (ms.param_count == 0) {
            uint8_t header[2];
            ok = files_read(hf, h, header, 2) == 2;
            // The load address is stored low byte first, as cmd_write puts it.
            addr = static_cast<uint16_t>(header[0] | header[1] << 8);
            // A file shorter than two bytes fails the header read, and data becomes 0 here instead
            // of wrapping below zero.
            data = ok ? data - 2 : 0;
        }
        // Room is counted up to the end of RAM: at $FF00 it is $100 bytes, and the rest of a
        // longer file is dropped without a message.
        uint32_t room = 0x10000u - addr;
        uint32_t n = data < room ? data : room;
        if (ok && n > 0) ok = files_read(hf, h, &m.mem.ram[addr], n) == static_cast<int32_t>(n);
    }
    files_close(hf, h);
    if (!ok) text_write_line(host.text, "File read error");
}

// M range,address: copy byte by byte in ascending order.
void cmd_move(Machine& m, Host& host) {
    Range r;
    uint16_t dest;
    if (!parse_range_and_address(m.monitor, r, dest)) return mon_error(host);
    // Each byte is written before the next is read, so overlap matters: M1000,1003,1001 spreads
    // the byte at $1000 over $1001-$1004.
    for (uint32_t i = 0; i < r.count; ++i)
        write_byte(m, static_cast<uint16_t>(dest + i), read_byte(m, static_cast<uint16_t>(r.start + i)));
}

// N filename
void cmd_name(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    // A comma splits the name into two parameters and is refused. A bare N is refused as well, so
    // the old name stays.
    if (ms.param_count != 1) return mon_error(host);
    // A line holds 61 characters, so after the N at most 60 remain, which is just what file_name
    // can take with its terminator.
    std::snprintf(ms.file_name, sizeof ms.file_name, "%s", param_text(ms, 0));
}

// R [register]: show the registers, or read a new value for one.
void cmd_register(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    if (ms.param_count == 0) return show_registers(m, host);
    // The R command indents its error by one blank, unlike mon_error with two; dispatch does the
    // same for R.
    auto error = [&] { text_write_line(host.text, " ^ ERROR"); };
    static const char* const kNames[] = {"AC", "XR", "YR", "SP", "SR", "PC"};
    int which = -1;
    // The length is checked first because strncmp looks at two characters only and would accept
    // ACX as AC.
    if (ms.param_count == 1 && param_length(ms, 0) == 2)
        for (int i = 0; i < 6; ++i)
            if (std::strncmp(param_text(ms, 0), kNames[i], 2) == 0) which = i;
    if (which < 0) return error();
    mon_print(host, ":");
    char line[kMonitorLineMax + 1];
    mon_read_normalised(m, host, line, false);
    mon_newline(host);
    if (!line[0]) return;
    uint16_t v;
    // Index 5 is PC, which takes up to four digits; the others take two.
    if (!parse_hex(line, static_cast<int>(std::strlen(line)), which == 5 ? 4 : 2, v)) return error();
    CpuCore& c = m.cpu;
    switch (which) {
    case 0: c.A = static_cast<uint8_t>(v); break;
    case 1: c.X = static_cast<uint8_t>(v); break;
    case 2: c.Y = static_cast<uint8_t>(v); break;
    case 3: c.S = static_cast<uint8_t>(v); break;
    case 4: c.P = static_cast<uint8_t>(v); break;
    default: c.PC = v; break;
    }
    // Applied after any change, so SR set to 00 becomes 20.
    c.P |= kFlagBit5;
}

// S range,byte[,byte...]: every start address whose bytes match the pattern
// (a match may reach past the end of the range); Ctrl-Break ends the list.
void cmd_search(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    Range r;
    if (ms.param_count < 3 || !parse_range(ms, 0, RangeUse::wrapping, true, r) || !parse_bytes(ms, 2))
        return mon_error(host);
    // Every start is tried, even inside an earlier match: the pattern AA,AA is found twice in AA
    // AA AA.
    for (uint32_t i = 0; i < r.count; ++i) {
        uint16_t a = static_cast<uint16_t>(r.start + i);
        int k = 0;
        while (k < ms.scratch_count && read_byte(m, static_cast<uint16_t>(a + k)) == ms.scratch[k]) ++k;
        if (k < ms.scratch_count) continue;
        mon_print(host, "%04X\n\r", a);
        if (listing_stopped(m, host)) return;
    }
}

// W range[,mode]: write RAM to file_name, with mode 0 (or none) after the
// two-byte start address. Bytes beyond $FFFF are not written: RAM ends there.
// The parameters are checked before the file is created, so a mistyped
// command leaves an existing file as it was.
void cmd_write(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    Range r;
    // The end is exclusive here: W1001,3000 saves $1001-$2FFF, $1FFF bytes. A bare L gives a count
    // of 0, so mode 0 then writes just the header.
    if (ms.param_count < 2 || ms.param_count > 3 || !parse_range(ms, 0, RangeUse::exclusive, true, r))
        return mon_error(host);
    uint16_t mode = 0;
    if (ms.param_count == 3 && !param_hex(ms, 2, 1, mode)) return text_write_line(host.text, "File access error");
    HostFiles& hf = host_files();
    int h = files_create(hf, ms.file_name);
    if (h == kNoHandle) return text_write_line(host.text, "File access error");
    bool ok = true;
    uint32_t written = 0;
    if (mode == 0) {
        uint8_t header[2] = {static_cast<uint8_t>(r.start), static_cast<uint8_t>(r.start >> 8)};
        ok = files_write(hf, h, header, 2) == 2;
        // The header counts in the reported total, so W1001,3000 reports 2001 and the same range
        // with mode 1 reports 1FFF.
        written += 2;
    }
    uint32_t room = 0x10000u - r.start;
    // WFF00,L200 is clipped to the $100 bytes left in RAM.
    uint32_t n = r.count < room ? r.count : room;
    if (ok && n > 0) {
        ok = files_write(hf, h, &m.mem.ram[r.start], n) == static_cast<int32_t>(n);
        written += n;
    }
    files_close(hf, h);
    if (!ok) return text_write_line(host.text, "File access error");
    mon_print(host, "Writing %04X byte(s)\r\n", written);
}

void cmd_help(Host& host) {
    for (const char* line : kHelpText) text_write_line(host.text, line);
}

// Tells run_monitor whether to prompt again; Q alone yields quit.
enum class Next { stay, quit };

// One normalised command line.
Next dispatch(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    const char c = ms.cmd_line[0];
    // Commands without parameters ignore the rest of the line.
    switch (c) {
    // These are handled before the line is split, so stray commas after them cause no error.
    case '?': cmd_help(host); return Next::stay;
    case 'Q': return Next::quit;
    case 'V': cmd_view(m, host); return Next::stay;
    case 'X': cmd_ted_state(m, host); return Next::stay;
    case 'Z': cmd_zoom(m, host); return Next::stay;
    case '!': jump_to_exit();
    default: break;
    }
    // The test for 0 is needed because strchr also finds the terminator of its string. An empty
    // line therefore prints the hint.
    if (c == 0 || !std::strchr("ACDEFGHLMNOPRSTUWY", c)) {
        text_write_line(host.text, kHint);
        return Next::stay;
    }
    // L is no hex digit, so GL cannot be confused with G and an address. "GL AA" is normalised to
    // GLAA, and skipping two letters leaves AA as the parameter.
    const bool go_line = c == 'G' && ms.cmd_line[1] == 'L';
    // A bare command letter passes with no parameters; whether that is allowed is up to the
    // command.
    if (!split_params(ms, go_line ? 2 : 1)) {
        if (c == 'R') text_write_line(host.text, " ^ ERROR");
        else mon_error(host);
        return Next::stay;
    }
    switch (c) {
    case 'A': cmd_assemble(m, host); break;
    case 'C': cmd_compare(m, host); break;
    case 'D': cmd_dump(m, host); break;
    case 'E': cmd_enter(m, host); break;
    case 'F': cmd_fill(m, host); break;
    case 'G': cmd_go(m, host); break;
    case 'H': cmd_hex(m, host); break;
    case 'L': cmd_load(m, host); break;
    case 'M': cmd_move(m, host); break;
    case 'N': cmd_name(m, host); break;
    case 'O': cmd_watch(m, host); break;
    case 'P': cmd_proceed(m, host); break;
    case 'R': cmd_register(m, host); break;
    case 'S': cmd_search(m, host); break;
    case 'T': cmd_trace(m, host); break;
    case 'U': cmd_unassemble(m, host); break;
    case 'W': cmd_write(m, host); break;
    case 'Y': cmd_cycle(m, host); break;
    default: break;
    }
    return Next::stay;
}

}  // namespace

void monitor_power_on(Machine& m) {
    // All zeros means the 50-line display, an empty file name, no history and no stop addresses.
    std::memset(&m.monitor, 0, sizeof m.monitor);
}

void monitor_write_watch(Machine& m, uint16_t addr) {
    const MonitorState& ms = m.monitor;
    for (int i = 0; i < ms.stop_count; ++i)
        if (ms.stop_list[i] == addr) {
            // One hit is enough: the flag stays cleared for whoever runs the machine to notice. An
            // address outside the list leaves the watch armed.
            m.mem.watch_armed = false;
            return;
        }
}

void run_monitor(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    // A, D and U without an address all begin at the current instruction on each entry.
    ms.asm_address = ms.dump_address = ms.list_address = m.cpu.PC;
    ms.mid_instruction = false;
    // The emulated screen has to be saved before text mode is switched on and cleared.
    save_emulator_screen(m, host);
    monitor_text_mode(m, host, true);
    text_write_line(host.text, kHint);
    for (;;) {
        mon_silence(m);
        text_write(host.text, "-");
        mon_read_normalised(m, host, ms.cmd_line, true);
        mon_newline(host);
        // Cleared after the line has been read, so a Ctrl-Break pressed while typing does not stop
        // the listing that follows.
        m.keyboard.break_count = 0;
        // Any line but Y, even an empty one or Q, first completes the instruction that Y left half
        // done, so commands see PC and registers at an instruction boundary. Y itself goes on from
        // the middle.
        if (ms.mid_instruction && ms.cmd_line[0] != 'Y') finish_current_instruction(m, host);
        if (dispatch(m, host) == Next::quit) break;
    }
    restore_emulator_screen(m, host);
    keyboard_release_all(m);  // with a locked SHIFT still down
    host.text.shown = false;
    // The slot's cycle left by finish_instruction runs before the next slot.
    step_one_cycle(m);
    // Hot keys taken by the frame-end poll while the Monitor ran the machine
    // have been dealt with; the loop goes on running.
    m.loop_continuation = LoopContinuation::run_slot;
}
