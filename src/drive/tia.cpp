// The TIA port of a drive and its bus protocol.
//
// Before each byte the computer writes a handshake code into PA, then the
// byte, then drops STROBE; since the drive remembers the PA value before the
// latest write as last_code, it finds the code there and the byte in PA when
// STROBE falls. A byte request is the code $84 with PA switched to input.
// Everything the byte causes is done inside the write that drops STROBE.
#include "drive/drive_private.h"

namespace {

constexpr uint8_t kCodeBusCommand = 0x81;
constexpr uint8_t kCodeSecondary = 0x82;
constexpr uint8_t kCodeData = 0x83;
constexpr uint8_t kCodeRequest = 0x84;

constexpr uint8_t kListen = 0x20;
constexpr uint8_t kTalk = 0x40;
constexpr uint8_t kUnlisten = 0x3F;
constexpr uint8_t kUntalk = 0x5F;

constexpr uint8_t kSecondaryData = 0x60;
constexpr uint8_t kSecondaryClose = 0xE0;
constexpr uint8_t kSecondaryOpen = 0xF0;
constexpr uint8_t kCarriageReturn = 0x0D;

// Unexpected byte: back to idle. The mark is visible on screen: the first
// pixel of each four-pixel group of the border colour moves on by one colour
// until the program writes $FF19 again.
void protocol_error(Machine& m, DriveUnit& d) {
    d.bus_state = BUS_IDLE;
    uint64_t w = m.ted.border_word;
    for (int shift : {0, 32}) {
        const uint64_t pixel = ((w >> shift) + 1) & 0xFF;
        w = (w & ~(uint64_t{0xFF} << shift)) | (pixel << shift);
    }
    m.ted.border_word = w;
}

// LISTEN or TALK starts an exchange; any other bus command is an error.
// A status line read only in part stays in command_buffer over a TALK, so
// that the next read goes on with it (a GET# loop reads it byte by byte,
// each byte in an exchange of its own). Anything else starts collecting
// afresh; the status line is then read from its start the next time.
void new_command(Machine& m, DriveUnit& d) {
    const uint8_t pa = d.tia.reg[kTiaPA];
    if (pa != kTalk || !d.status_line_loaded) {
        d.command_length = 0;
        d.status_line_loaded = false;
    }
    d.command_overflow = false;
    if (pa == kListen) d.bus_state = BUS_LISTENING;
    else if (pa == kTalk) d.bus_state = BUS_TALKING;
    else protocol_error(m, d);
}

// Slot 3 serves secondary address 15; slots 0-2 the others, the slot that
// owns the address first, else the first free one.
bool select_channel(Machine& m, int unit, uint8_t sa) {
    DriveUnit& d = m.drives[unit];
    if (sa == 15) {
        ChannelSlot& s = d.slot[kCommandSlot];
        s.sa = 15;  // slot 3 only ever holds 15 or SA_FREE
        d.current_slot = kCommandSlot;
        return true;
    }
    for (uint8_t i = 0; i < kCommandSlot; ++i) {
        if (d.slot[i].sa == sa) {
            d.current_slot = i;
            return true;
        }
    }
    for (uint8_t i = 0; i < kCommandSlot; ++i) {
        if (d.slot[i].sa == SA_FREE) {
            d.slot[i].sa = sa;
            d.current_slot = i;
            return true;
        }
    }
    set_drive_error(m, unit, MSG_70_NO_CHANNEL);
    return false;
}

// The data sent to channel 15 ends: a trailing carriage return is dropped,
// then the command runs.
void channel15_end(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    if (d.current_slot != kCommandSlot) return;
    ChannelSlot& s = d.slot[kCommandSlot];
    if (d.command_channel_closed && s.error) {
        s.error = MSG_00_OK;
        d.status_message = MSG_00_OK;
    }
    d.command_channel_closed = false;
    if (d.command_length > 0 && d.command_buffer[d.command_length - 1] == kCarriageReturn && !d.command_overflow)
        --d.command_length;
    run_command(m, unit);
}

// An OPEN name is complete (or cut short by another bus command).
void end_of_name(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    ChannelSlot& s = current(m, unit);
    if (s.error) {
        s.error = MSG_00_OK;
        d.status_message = MSG_00_OK;
        if (s.is_open) drop_channel_file(m, unit, s);
    }
    if (d.current_slot == kCommandSlot) {
        d.command_channel_closed = false;
    } else {
        // An OPEN on a data channel starts afresh, as on a real drive: an
        // older failure nobody read (a failed rename, say) is no longer
        // reported, so a program that reads the status after its OPEN sees
        // the OPEN's own result.
        d.slot[kCommandSlot].error = MSG_00_OK;
        d.status_message = MSG_00_OK;
    }
    if (d.tia.reg[kTiaPA] != kUnlisten) {
        new_command(m, d);  // the OPEN is dropped
        return;
    }
    d.bus_state = BUS_IDLE;
    if (d.current_slot == kCommandSlot) run_command(m, unit);
    else open_channel(m, unit);
}

// A falling edge of STROBE: handle the byte by the state the bus is in.
void strobe(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    const uint8_t c = d.last_code;
    const uint8_t pa = d.tia.reg[kTiaPA];
    switch (d.bus_state) {
    case BUS_IDLE:
        if (c == kCodeBusCommand) new_command(m, d);
        else protocol_error(m, d);
        return;
    case BUS_LISTENING:
        if (c == kCodeBusCommand) {
            new_command(m, d);
        } else if (c == kCodeSecondary) {
            if (!select_channel(m, unit, pa & 0x0F)) {
                protocol_error(m, d);
                return;
            }
            switch (pa & 0xF0) {
            case kSecondaryOpen: d.bus_state = BUS_OPEN_NAME; break;
            case kSecondaryClose:
                current(m, unit).sa = SA_FREE;
                d.bus_state = BUS_CLOSING;
                break;
            case kSecondaryData: d.bus_state = BUS_LISTEN_DATA; break;
            default: protocol_error(m, d); break;
            }
        } else {
            protocol_error(m, d);
        }
        return;
    case BUS_TALKING:
        if (c == kCodeBusCommand) {
            new_command(m, d);
        } else if (c == kCodeSecondary) {
            if (!select_channel(m, unit, pa & 0x0F) || (pa & 0xF0) != kSecondaryData) protocol_error(m, d);
            else d.bus_state = BUS_TALK_DATA;
        } else {
            protocol_error(m, d);
        }
        return;
    case BUS_OPEN_NAME:
        if (c == kCodeBusCommand) end_of_name(m, unit);
        else if (c == kCodeData) collect_command_byte(d, pa);
        else protocol_error(m, d);
        return;
    case BUS_CLOSING:
        if (c != kCodeBusCommand) {
            protocol_error(m, d);
        } else if (pa == kUnlisten) {
            d.bus_state = BUS_IDLE;
            if (d.current_slot == kCommandSlot) {
                // The KERNAL sends no OPEN for a channel opened without a
                // name, so this CLOSE is the only sign that the command
                // channel is opened again: the next command ends an error
                // left on it as an OPEN name would.
                d.command_channel_closed = true;
            } else if (current(m, unit).error) {
                // The error stays and is reported; the file is given up as
                // at a reset, so that a PC file whose writes failed goes now
                // and its handle is freed.
                d.tia.reg[kTiaPB] |= kTiaStatusError;
                if (current(m, unit).is_open) drop_channel_file(m, unit, current(m, unit));
            } else {
                close_channel(m, unit);
            }
        } else {
            new_command(m, d);
        }
        return;
    case BUS_LISTEN_DATA:
        if (c == kCodeBusCommand) {
            if (pa == kUnlisten) {
                d.bus_state = BUS_IDLE;
                channel15_end(m, unit);
            } else {
                channel15_end(m, unit);
                new_command(m, d);
            }
        } else if (c == kCodeData) {
            write_channel_byte(m, unit, pa);
        } else {
            protocol_error(m, d);
        }
        return;
    case BUS_TALK_DATA:
        if (d.tia.reg[kTiaDDRA] != 0) {
            // The computer drives PA: only a bus command may follow.
            if (c != kCodeBusCommand) protocol_error(m, d);
            else if (pa == kUntalk) d.bus_state = BUS_IDLE;
            else new_command(m, d);
            return;
        }
        if (pa != kCodeRequest) {
            protocol_error(m, d);
            return;
        }
        // The computer's closing strobe for this byte (PA = 0, output again)
        // is acknowledged but not handled.
        d.skip_next_strobe = true;
        talk_byte(m, unit);
        return;
    }
}

}  // namespace

// Bytes collected for an OPEN name or a command; what does not fit is
// dropped and remembered, so that the line is refused as too long.
void collect_command_byte(DriveUnit& d, uint8_t value) {
    if (d.command_length < kCommandBufferBytes) d.command_buffer[d.command_length++] = value;
    else d.command_overflow = true;
}

void talk_byte(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    const bool last = read_channel_byte(m, unit);
    // A lingering error on the command channel blocks commands, not the
    // reading of the status line.
    if (d.current_slot != kCommandSlot && current(m, unit).error) d.tia.reg[kTiaPB] |= kTiaStatusError;
    else if (last) d.tia.reg[kTiaPB] |= kTiaStatusEnd;
}

void set_drive_error(Machine& m, int unit, uint8_t n) {
    DriveUnit& d = m.drives[unit];
    current(m, unit).error = n;
    d.status_message = n;
    m.drive_shared.status_fields[0] = 0;
    m.drive_shared.status_fields[1] = 0;
    d.tia.reg[kTiaPB] |= kTiaStatusError;
}

uint8_t tia_read(Machine& m, int unit, uint8_t reg) {
    return reg < 6 ? m.drives[unit].tia.reg[reg] : 0xFF;
}

void tia_write(Machine& m, int unit, uint8_t reg, uint8_t value) {
    DriveUnit& d = m.drives[unit];
    uint8_t* r = d.tia.reg;
    switch (reg) {
    case kTiaPA:
        d.last_code = r[kTiaPA];
        r[kTiaPA] = static_cast<uint8_t>((r[kTiaPA] & ~r[kTiaDDRA]) | (value & r[kTiaDDRA]));
        r[kTiaPB] &= static_cast<uint8_t>(~kTiaStatusMask);
        return;
    case kTiaPB:
        r[kTiaPB] = static_cast<uint8_t>((r[kTiaPB] & ~r[kTiaDDRB]) | (value & r[kTiaDDRB]));
        return;
    case kTiaPC: {
        const uint8_t old = r[kTiaPC];
        r[kTiaPC] = static_cast<uint8_t>((old & ~r[kTiaDDRC]) | (value & r[kTiaDDRC]));
        if (!((old ^ r[kTiaPC]) & kTiaStrobe)) return;
        if (r[kTiaPC] & kTiaStrobe) {
            r[kTiaPC] &= static_cast<uint8_t>(~kTiaAck);
            return;
        }
        r[kTiaPC] |= kTiaAck;
        if (d.skip_next_strobe) d.skip_next_strobe = false;
        else strobe(m, unit);
        return;
    }
    case kTiaDDRA:
    case kTiaDDRB:
    case kTiaDDRC:
        r[reg] = value;
        return;
    default:
        return;  // indexes 6 and 7
    }
}

// send_byte: the next byte of the current slot into PA. The refill after the
// last buffered byte looks ahead, so that the end of data is flagged on the
// last byte itself.
using RefillFn = uint16_t (*)(Machine& m, int unit, ChannelSlot& s);
uint16_t refill_status(Machine& m, int unit, ChannelSlot& s);
uint16_t refill_file(Machine& m, int unit, ChannelSlot& s);
uint16_t refill_directory(Machine& m, int unit, ChannelSlot& s);
uint16_t refill_buffer(Machine& m, int unit, ChannelSlot& s);

namespace {
constexpr RefillFn kRefill[kRefillKinds] = {refill_status, refill_file, refill_directory, refill_buffer};
}

bool send_byte(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    ChannelSlot& s = current(m, unit);
    const bool command = d.current_slot == kCommandSlot;
    const uint8_t* buffer = command ? d.command_buffer : s.buffer;
    uint16_t& length = command ? d.command_length : s.length;
    const uint8_t error_before = s.error;
    const RefillFn refill = kRefill[s.refill];
    if (s.position >= length) {
        // The status line's refill reports nothing every other time, for the
        // look-ahead after its last byte; a read that starts there gets the
        // line, never a stale byte.
        if (refill(m, unit, s) == 0 && command) refill(m, unit, s);
        if (s.error != error_before) return false;
    }
    const uint16_t limit = command ? kCommandBufferBytes : kChannelBufferBytes;
    d.tia.reg[kTiaPA] = buffer[s.position < limit ? s.position : 0];
    ++s.position;
    if (s.position < length) return false;
    const uint16_t produced = refill(m, unit, s);
    if (s.error != error_before) return false;
    return produced == 0;
}
