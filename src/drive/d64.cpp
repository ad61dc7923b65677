// D64 disk images as the drive's storage: 683 sectors of 256 bytes in linear
// order (35 tracks), optionally followed by one error byte per sector. Track
// 18 holds the BAM (sector 0) and the directory chain from sector 1. Files
// are sector chains: bytes 0-1 link to the next sector; a link track of 0
// marks the last sector, whose byte 1 is the index of its last used byte.
//
// The BAM lives in the association (read at attach) and is written back after
// every change. Directory reads go through the shared DirectorySnapshot.
// Chains are followed with limits, so that looping or cross-linked chains in
// a damaged image end instead of running on; a file read that comes back to
// a sector it read already ends with 66, ILLEGAL TRACK AND SECTOR.
//
// Damaged images and host failures are reported: a sector beyond the end of
// a short image reads as 21, READ ERROR and is never written (25, WRITE
// ERROR: the image does not grow); a failed host write gives 72 for a full
// disk, 26 for a read-only file, 25 otherwise. Each failure is set on the
// slot being handled, which ends the operation.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "drive/drive_private.h"
#include "host/files.h"

namespace {

constexpr uint8_t kPad = 0xA0;
constexpr uint8_t kClosed = 0x80;
constexpr uint8_t kLocked = 0x40;
constexpr uint8_t kDirSectors = 18;           // sectors 1-18 of track 18
constexpr uint16_t kMaxChainSectors = 768;    // every sector of 40 tracks once
constexpr uint32_t kBamOffset = 91392;        // track 18 sector 0

// Entry fields relative to the type byte (entry offset + 2).
constexpr uint8_t kEntryFirst = 1;            // first data sector, track and sector
constexpr uint8_t kEntryName = 3;             // 16 bytes padded with $A0
constexpr uint8_t kEntrySide = 19;            // side-sector chain of a relative file
constexpr uint8_t kEntryRecordLength = 21;
constexpr uint8_t kEntrySize = 28;            // blocks, low byte first

// New directory sectors are taken in this order.
constexpr uint8_t kDirOrder[kDirSectors] = {1, 4, 7, 10, 13, 16, 3, 6, 9, 12, 15, 18, 2, 5, 8, 11, 14, 17};

uint8_t sectors_on_track(uint8_t t) {
    return t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
}

bool valid_track(uint8_t t) { return t >= 1 && t <= kD64MaxTrack; }

uint32_t sector_index(uint8_t t, uint8_t s) {
    uint32_t first = t <= 17 ? (t - 1) * 21u : t <= 24 ? 357 + (t - 18) * 19u
                   : t <= 30 ? 490 + (t - 25) * 18u : 598 + (t - 31) * 17u;
    return first + s;
}

// The bytes of sector data an image file of `size` bytes holds: all of it,
// except the error bytes of a 175,531-byte image.
uint32_t data_bytes(uint32_t size) { return size == kD64BytesWithErrors ? kD64Bytes : size; }

int64_t sector_offset(uint8_t t, uint8_t s) { return static_cast<int64_t>(sector_index(t, s)) * 256; }

// Reads a sector of the image open as `handle`, whose sector data end at
// `limit`. False for a sector that lies beyond them (a short image) or that
// cannot be read whole; `out` is then zeros.
bool read_sector_at(int handle, uint32_t limit, uint8_t t, uint8_t s, uint8_t* out) {
    std::memset(out, 0, 256);
    if (handle < 0 || !valid_track(t) || sector_offset(t, s) + 256 > limit) return false;
    HostFiles& hf = host_files();
    if (files_seek(hf, handle, sector_offset(t, s), SeekFrom::start) < 0) return false;
    if (files_read(hf, handle, out, 256) == 256) return true;
    std::memset(out, 0, 256);
    return false;
}

DiskAssociation& image_of(Machine& m, int unit) { return m.drives[unit].image; }

// 21, READ ERROR or another message with the track and sector concerned.
void sector_error(Machine& m, int unit, uint8_t n, uint8_t t, uint8_t s) {
    set_drive_error(m, unit, n);
    m.drive_shared.status_fields[0] = t;
    m.drive_shared.status_fields[1] = s;
}

// Reads a sector of the unit's image; false after 21, READ ERROR.
bool read_sector(Machine& m, int unit, uint8_t t, uint8_t s, uint8_t* out) {
    const DiskAssociation& a = image_of(m, unit);
    if (read_sector_at(a.file, data_bytes(a.size), t, s, out)) return true;
    sector_error(m, unit, MSG_21_READ_ERROR, t, s);
    return false;
}

// Writes a sector; false after the failure was set: 26 for an image attached
// read-only, 25 for a sector beyond the end of the image file (which never
// grows) or a track off the disk, or the host's cause.
bool write_sector(Machine& m, int unit, uint8_t t, uint8_t s, const uint8_t* data) {
    DiskAssociation& a = image_of(m, unit);
    if (a.write_protect) {
        set_drive_error(m, unit, MSG_26_WRITE_PROTECT_ON);
        return false;
    }
    HostFiles& hf = host_files();
    if (a.file < 0 || !valid_track(t) || sector_offset(t, s) + 256 > data_bytes(a.size) ||
        files_seek(hf, a.file, sector_offset(t, s), SeekFrom::start) < 0) {
        sector_error(m, unit, MSG_25_WRITE_ERROR, t, s);
        return false;
    }
    if (files_write(hf, a.file, data, 256) == 256) return true;
    const HostError e = files_last_error(hf);
    set_drive_error(m, unit, e == HostError::none ? MSG_25_WRITE_ERROR : host_error_message(e));
    return false;
}

// The BAM goes back to the image after every change. When the other unit
// has the same image attached, its copy follows: each unit would otherwise
// hand out the sectors the other has just taken. When the write fails, the
// copy is read again from the image, so that it never claims what the
// image does not hold.
bool write_bam(Machine& m, int unit) {
    DiskAssociation& a = image_of(m, unit);
    if (!write_sector(m, unit, kDirTrack, 0, a.bam)) {
        uint8_t on_disk[256];
        if (read_sector_at(a.file, data_bytes(a.size), kDirTrack, 0, on_disk)) std::memcpy(a.bam, on_disk, 256);
        return false;
    }
    DriveUnit& other = m.drives[1 - unit];
    if (has_image(other) && std::strcmp(other.image.path, a.path) == 0) std::memcpy(other.image.bam, a.bam, sizeof a.bam);
    return true;
}

// --- BAM --------------------------------------------------------------------------

// Only sectors that exist on tracks 1-35 have a BAM bit.
bool in_bam(uint8_t t, uint8_t s) { return t >= 1 && t <= kD64BamTracks && s < sectors_on_track(t); }

uint8_t* bam_entry(uint8_t* bam, uint8_t t) { return bam + 4 + 4 * (t - 1); }

bool bam_free(uint8_t* bam, uint8_t t, uint8_t s) {
    return in_bam(t, s) && (bam_entry(bam, t)[1 + s / 8] >> (s % 8) & 1);
}

// Marks a sector used; false when it was not free.
bool bam_allocate(uint8_t* bam, uint8_t t, uint8_t s) {
    if (!bam_free(bam, t, s)) return false;
    uint8_t* e = bam_entry(bam, t);
    e[1 + s / 8] &= static_cast<uint8_t>(~(1u << (s % 8)));
    --e[0];
    return true;
}

// Marks a sector free; false when it was not used.
bool bam_release(uint8_t* bam, uint8_t t, uint8_t s) {
    if (!in_bam(t, s) || bam_free(bam, t, s)) return false;
    uint8_t* e = bam_entry(bam, t);
    e[1 + s / 8] |= static_cast<uint8_t>(1u << (s % 8));
    ++e[0];
    return true;
}

// The lowest free sector of the first track from `from` on that has one.
bool find_free_sector(uint8_t* bam, uint8_t from, uint8_t& t, uint8_t& s) {
    for (uint8_t tt = from < 1 ? 1 : from; tt <= kD64BamTracks; ++tt)
        for (uint8_t ss = 0; ss < sectors_on_track(tt); ++ss)
            if (bam_free(bam, tt, ss)) {
                t = tt;
                s = ss;
                return true;
            }
    return false;
}

// File data never goes to track 18.
bool find_data_sector(uint8_t* bam, uint8_t& t, uint8_t& s) {
    if (!find_free_sector(bam, 1, t, s)) return false;
    return t != kDirTrack || find_free_sector(bam, kDirTrack + 1, t, s);
}

bool on_directory_chain(Machine& m, int unit, uint8_t t, uint8_t s);

// The next sector of a file being written, marked used in the BAM at once:
// a sector chosen but left free until it is filled would be chosen again by
// a second file written at the same time, and the two chains would cross.
// A damaged image's directory chain may run through sectors its BAM calls
// free: such a sector is marked used and never given to the file, which
// would overwrite the directory (and a later validate or scratch, taking the
// file's data for directory entries, the file). False after 72, DISK FULL,
// or after the failure of the BAM's write.
bool take_data_sector(Machine& m, int unit, uint8_t& t, uint8_t& s) {
    uint8_t* bam = m.drives[unit].image.bam;
    bool changed = false;
    for (;;) {
        if (!find_data_sector(bam, t, s)) {
            if (changed) write_bam(m, unit);
            set_drive_error(m, unit, MSG_72_DISK_FULL);
            return false;
        }
        bam_allocate(bam, t, s);
        changed = true;
        if (!on_directory_chain(m, unit, t, s)) return write_bam(m, unit);
    }
}

void fill_blank_bam(uint8_t* b) {
    std::memset(b, 0, 256);
    b[0] = kDirTrack;
    b[1] = 1;
    b[2] = 0x41;  // DOS version "A"
    for (uint8_t t = 1; t <= kD64BamTracks; ++t) {
        uint8_t* e = bam_entry(b, t);
        const uint8_t n = sectors_on_track(t);
        const uint32_t bits = (1u << n) - 1;
        e[0] = n;
        e[1] = static_cast<uint8_t>(bits);
        e[2] = static_cast<uint8_t>(bits >> 8);
        e[3] = static_cast<uint8_t>(bits >> 16);
    }
    bam_allocate(b, kDirTrack, 0);
    bam_allocate(b, kDirTrack, 1);
    std::memset(b + 0x90, kPad, 0x1B);  // name, ID and DOS type fields
    b[0xA2] = b[0xA3] = 'A';
    b[0xA5] = '2';
    b[0xA6] = 'A';
    // $AB-$FF stay 0
}

// --- Directory ---------------------------------------------------------------------

const char* const kKindText[8] = {"DEL", "SEQ", "PRG", "USR", "REL", "REL", "REL", "REL"};

// Walks the directory chain from 18/1. A chain that leaves the tracks,
// returns to a sector already visited or runs past 18 sectors ends.
struct DirChain {
    uint8_t t = kDirTrack, s = 1;
    uint8_t seen_t[kDirSectors], seen_s[kDirSectors];
    int count = 0;

    // Records the current sector as visited (call before reading it).
    void visit() {
        seen_t[count] = t;
        seen_s[count] = s;
        ++count;
    }
    bool contains(uint8_t tt, uint8_t ss) const {
        for (int k = 0; k < count; ++k)
            if (seen_t[k] == tt && seen_s[k] == ss) return true;
        return false;
    }
    // Follows the link of the sector just read; false at the end of the chain.
    bool follow(const uint8_t* sec) {
        const uint8_t nt = sec[0], ns = sec[1];
        if (!valid_track(nt) || count == kDirSectors || contains(nt, ns)) return false;
        t = nt;
        s = ns;
        return true;
    }
};

// Whether a sector is one of the directory chain's.
bool on_directory_chain(Machine& m, int unit, uint8_t t, uint8_t s) {
    const DiskAssociation& a = image_of(m, unit);
    uint8_t sec[256];
    DirChain chain;
    do {
        if (chain.t == t && chain.s == s) return true;
        chain.visit();
        if (!read_sector_at(a.file, data_bytes(a.size), chain.t, chain.s, sec)) return false;
    } while (chain.follow(sec));
    return false;
}

// Reads the directory chain into the snapshot. False when a sector of the
// chain cannot be read (`bad` names it): the snapshot holds the entries
// before it.
bool read_snapshot_from(Machine& m, int handle, uint32_t limit, int8_t owner, DirChain& bad) {
    DirectorySnapshot& snap = m.drive_shared.snapshot;
    snap.count = 0;
    snap.owner = owner;
    uint8_t sec[256];
    DirChain& chain = bad;
    do {
        chain.visit();
        if (!read_sector_at(handle, limit, chain.t, chain.s, sec)) return false;
        for (int e = 0; e < 8; ++e) {
            const uint8_t* p = sec + e * 32 + 2;
            if (p[0] == 0 || snap.count >= kSnapshotEntries) continue;
            SnapshotEntry& out = snap.entry[snap.count++];
            std::memcpy(out.name, p + kEntryName, kNameBytes);
            std::memcpy(out.type_text, kKindText[p[0] & 7], 3);
            const bool closed = p[0] & kClosed, locked = p[0] & kLocked;
            out.type_text[3] = closed ? (locked ? '<' : ' ') : (locked ? '#' : '*');
            out.record_length = p[kEntryRecordLength];
            out.blocks = static_cast<uint16_t>(p[kEntrySize] | p[kEntrySize + 1] << 8);
            out.first_track = p[kEntryFirst];
            out.first_sector = p[kEntryFirst + 1];
            out.dir_track = chain.t;
            out.dir_sector = chain.s;
            out.type_offset = static_cast<uint8_t>(e * 32 + 2);
        }
    } while (chain.follow(sec));
    return true;
}

// The unit's directory into the snapshot; false after 21, READ ERROR.
bool read_snapshot(Machine& m, int unit) {
    const DiskAssociation& a = image_of(m, unit);
    DirChain chain;
    if (read_snapshot_from(m, a.file, data_bytes(a.size), static_cast<int8_t>(unit), chain)) return true;
    sector_error(m, unit, MSG_21_READ_ERROR, chain.t, chain.s);
    return false;
}

// The first snapshot entry from `from` on whose name the pattern matches, or -1.
int find_entry(Machine& m, const uint8_t* pattern, uint8_t length, int from) {
    const DirectorySnapshot& snap = m.drive_shared.snapshot;
    for (int i = from; i < snap.count; ++i)
        if (name_matches(pattern, length, snap.entry[i].name, padded_name_length(snap.entry[i].name))) return i;
    return -1;
}

constexpr int kUnreadable = -2;

// The entry of the parsed name, -1 when there is none, or kUnreadable after
// the directory could not be read.
int find_parsed(Machine& m, int unit) {
    if (!read_snapshot(m, unit)) return kUnreadable;
    return find_entry(m, m.drives[unit].parsed.name, m.drives[unit].parsed.name_length, 0);
}

// A free directory entry for a new file: the first empty entry along the
// chain; when the chain is full it grows by a sector of track 18 that is
// neither in the chain nor used in the BAM, taken in the usual order after
// the last one. False after 72, DISK FULL, or after a read or write failed.
bool find_free_entry(Machine& m, int unit, uint8_t& et, uint8_t& es, uint8_t& eo) {
    uint8_t sec[256];
    DirChain chain;
    do {
        chain.visit();
        if (!read_sector(m, unit, chain.t, chain.s, sec)) return false;
        for (int e = 0; e < 8; ++e) {
            if (sec[e * 32 + 2] == 0) {
                et = chain.t;
                es = chain.s;
                eo = static_cast<uint8_t>(e * 32 + 2);
                return true;
            }
        }
    } while (chain.follow(sec));
    const uint8_t t = chain.t, s = chain.s;  // the last sector, read into sec
    int start = 0;
    for (int k = 0; k < kDirSectors; ++k)
        if (t == kDirTrack && kDirOrder[k] == s) start = k;
    uint8_t* bam = image_of(m, unit).bam;
    for (int k = 1; k <= kDirSectors; ++k) {
        const uint8_t c = kDirOrder[(start + k) % kDirSectors];
        if (chain.contains(kDirTrack, c) || !bam_free(bam, kDirTrack, c)) continue;
        // The new sector is made empty before the chain links to it.
        std::memset(sec, 0, sizeof sec);
        sec[1] = 0xFF;
        bam_allocate(bam, kDirTrack, c);
        if (!write_bam(m, unit) || !write_sector(m, unit, kDirTrack, c, sec)) return false;
        if (!read_sector(m, unit, t, s, sec)) return false;
        sec[0] = kDirTrack;
        sec[1] = c;
        if (!write_sector(m, unit, t, s, sec)) return false;
        et = kDirTrack;
        es = c;
        eo = 2;
        return true;
    }
    set_drive_error(m, unit, MSG_72_DISK_FULL);
    return false;
}

// Follows a chain, releasing (scratch) or allocating (validate) each sector
// in the BAM; stops where the chain leaves the tracks, or at a sector that
// is already in the wanted state (a loop, or a chain joining another).
// False after a sector could not be read.
bool walk_chain(Machine& m, int unit, uint8_t t, uint8_t s, bool allocate) {
    uint8_t* bam = image_of(m, unit).bam;
    uint8_t sec[256];
    for (uint16_t n = 0; n < kMaxChainSectors && valid_track(t); ++n) {
        if (in_bam(t, s) && !(allocate ? bam_allocate(bam, t, s) : bam_release(bam, t, s))) return true;
        if (!read_sector(m, unit, t, s, sec)) return false;
        t = sec[0];
        s = sec[1];
    }
    return true;
}

bool walk_entry_chains(Machine& m, int unit, const uint8_t* type_byte, bool allocate) {
    if (!walk_chain(m, unit, type_byte[kEntryFirst], type_byte[kEntryFirst + 1], allocate)) return false;
    // relative: its side sectors too
    return (type_byte[0] & 7) < 4 || walk_chain(m, unit, type_byte[kEntrySide], type_byte[kEntrySide + 1], allocate);
}

bool write_protected(Machine& m, int unit) {
    if (!image_of(m, unit).write_protect) return false;
    set_drive_error(m, unit, MSG_26_WRITE_PROTECT_ON);
    return true;
}

// --- Channels ------------------------------------------------------------------------

void d64_open_read(Machine& m, int unit, ChannelSlot& s) {
    const int i = find_parsed(m, unit);
    if (i == kUnreadable) return;
    if (i < 0) {
        set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
        return;
    }
    const SnapshotEntry& e = m.drive_shared.snapshot.entry[i];
    s.mode = MODE_READ;
    s.is_open = true;
    s.length = s.position = 0;
    s.link_track = e.first_track;
    s.link_sector = e.first_sector;
    std::memset(s.chain_seen, 0, sizeof s.chain_seen);
}

void d64_open_write(Machine& m, int unit, ChannelSlot& s) {
    DriveUnit& d = m.drives[unit];
    ParsedName& p = d.parsed;
    // A read-only image cannot take the file: refused here rather than
    // losing every write later.
    if (write_protected(m, unit)) return;
    const int found = find_parsed(m, unit);
    if (found == kUnreadable) return;
    if (found >= 0) {
        set_drive_error(m, unit, p.replace ? MSG_75_CMD_NOT_SUPPORTED : MSG_63_FILE_EXISTS);
        return;
    }
    if (p.type_letter == 'X') p.type_letter = 'P';
    if (p.wildcards) {
        set_drive_error(m, unit, MSG_33_SYNTAX_ERROR);
        return;
    }
    s.mode = MODE_WRITE;
    s.length = s.position = 0;
    s.block_counter = 0;
    uint8_t et, es, eo;
    if (!find_free_entry(m, unit, et, es, eo)) return;
    uint8_t sec[256];
    if (!read_sector(m, unit, et, es, sec)) return;
    uint8_t* e = sec + eo;
    e[0] = p.type_letter == 'S' ? 1 : p.type_letter == 'P' ? 2 : 3;
    std::memset(e + kEntrySide, 0, 11);  // side sector .. size
    std::memset(e + kEntryName, kPad, kNameBytes);
    std::memcpy(e + kEntryName, p.name, p.name_length < kNameBytes ? p.name_length : kNameBytes);
    uint8_t ft, fs;
    if (!take_data_sector(m, unit, ft, fs)) return;
    e[kEntryFirst] = ft;
    e[kEntryFirst + 1] = fs;
    s.link_track = ft;
    s.link_sector = fs;
    s.entry_track = et;
    s.entry_sector = es;
    s.entry_offset = eo;
    s.is_open = write_sector(m, unit, et, es, sec);
}

void d64_refused(Machine& m, int unit, ChannelSlot&) {
    set_drive_error(m, unit, MSG_75_CMD_NOT_SUPPORTED);
}

char d64_find_type(Machine& m, int unit) {
    const int i = find_parsed(m, unit);
    return i < 0 ? 0 : m.drive_shared.snapshot.entry[i].type_text[0];
}

// The next sector of the file. A chain that comes back to a sector it has
// read already would deliver the same data again and again: it ends with
// 66, ILLEGAL TRACK AND SECTOR, naming the link. A sector that cannot be
// read ends it with 21, READ ERROR.
uint16_t d64_refill_file(Machine& m, int unit, ChannelSlot& s) {
    s.length = s.position = 0;
    if (!valid_track(s.link_track)) return 0;
    const uint32_t index = sector_index(s.link_track, s.link_sector);
    uint8_t& seen = s.chain_seen[index / 8];
    if (seen >> (index % 8) & 1) {
        sector_error(m, unit, MSG_66_ILLEGAL_TRACK_AND_SECTOR, s.link_track, s.link_sector);
        return 0;
    }
    seen = static_cast<uint8_t>(seen | 1u << (index % 8));
    uint8_t* sec = m.drive_shared.sector;
    if (!read_sector(m, unit, s.link_track, s.link_sector, sec)) return 0;
    s.link_track = sec[0];
    s.link_sector = sec[1];
    const uint16_t n = sec[0] != 0 ? 254 : sec[1] >= 2 ? sec[1] - 1 : 0;
    std::memcpy(s.buffer, sec + 2, n);
    s.length = n;
    return n;
}

// Writes the sector being filled, linked to (t, s); the rest of the sector is 0.
bool write_data_sector(Machine& m, int unit, ChannelSlot& c, uint8_t t, uint8_t s, uint16_t bytes) {
    uint8_t* sec = m.drive_shared.sector;
    std::memset(sec, 0, 256);
    sec[0] = t;
    sec[1] = s;
    std::memcpy(sec + 2, c.buffer, bytes);
    return write_sector(m, unit, c.link_track, c.link_sector, sec);
}

void d64_store_byte(Machine& m, int unit, ChannelSlot& s, uint8_t value) {
    if (s.length < 254) {
        s.buffer[s.length++] = value;
        return;
    }
    uint8_t nt, ns;
    if (!take_data_sector(m, unit, nt, ns) || !write_data_sector(m, unit, s, nt, ns, 254)) return;
    ++s.block_counter;
    uint8_t sec[256];
    if (!read_sector(m, unit, s.entry_track, s.entry_sector, sec)) return;
    sec[s.entry_offset + kEntrySize] = static_cast<uint8_t>(s.block_counter);
    sec[s.entry_offset + kEntrySize + 1] = static_cast<uint8_t>(s.block_counter >> 8);
    if (!write_sector(m, unit, s.entry_track, s.entry_sector, sec)) return;
    s.link_track = nt;
    s.link_sector = ns;
    s.buffer[0] = value;
    s.length = 1;
}

void d64_finish_write(Machine& m, int unit, ChannelSlot& s) {
    if (!write_data_sector(m, unit, s, 0, static_cast<uint8_t>(s.length + 1), s.length)) return;
    uint8_t sec[256];
    if (!read_sector(m, unit, s.entry_track, s.entry_sector, sec)) return;
    uint8_t* e = sec + s.entry_offset;
    e[0] |= kClosed;
    const uint16_t size = static_cast<uint16_t>((e[kEntrySize] | e[kEntrySize + 1] << 8) + 1);
    e[kEntrySize] = static_cast<uint8_t>(size);
    e[kEntrySize + 1] = static_cast<uint8_t>(size >> 8);
    write_sector(m, unit, s.entry_track, s.entry_sector, sec);
}

// Reading channels hold nothing to close; a file being written when all files
// are closed stays an unclosed entry.
void d64_nothing(Machine&, int, ChannelSlot&) {}

// --- Listing -------------------------------------------------------------------------------

void d64_directory_open(Machine& m, int unit) { read_snapshot(m, unit); }

void d64_listing_title(Machine& m, int unit, uint8_t* title, uint8_t* id) {
    const uint8_t* bam = image_of(m, unit).bam;
    for (int i = 0; i < 16; ++i) title[i] = bam[0x90 + i] & 0x7F;
    for (int i = 0; i < 5; ++i) id[i] = bam[0xA2 + i] & 0x7F;
}

bool d64_listing_next(Machine& m, int unit, ChannelSlot& s, ListingEntry& out) {
    DirectorySnapshot& snap = m.drive_shared.snapshot;
    // The snapshot is shared: read this image's directory again when another
    // reader replaced it meanwhile.
    if (snap.owner != unit && !read_snapshot(m, unit)) return false;
    for (int i = s.list_index; i >= 0 && i < snap.count; ++i) {
        const SnapshotEntry& e = snap.entry[i];
        if (!listing_wants(s, e.name, padded_name_length(e.name), e.type_text[0])) continue;
        out.blocks = e.blocks;
        listing_name_field(e.name, out.name_field);
        const char flag = e.type_text[3];
        out.before_type = (flag == '*' || flag == '#') ? '*' : ' ';
        std::memcpy(out.type, e.type_text, 3);
        out.after_type = (flag == '<' || flag == '#') ? '<' : ' ';
        s.list_index = static_cast<int16_t>(i + 1);
        return true;
    }
    return false;
}

uint16_t d64_blocks_free(Machine& m, int unit) {
    uint8_t* bam = image_of(m, unit).bam;
    uint16_t n = 0;
    for (uint8_t t = 1; t <= kD64BamTracks; ++t)
        if (t != kDirTrack) n = static_cast<uint16_t>(n + bam_entry(bam, t)[0]);
    return n;
}

// --- Commands ------------------------------------------------------------------------------

void d64_scratch(Machine& m, int unit) {
    if (!parse_scratch(m, unit) || !command_may_run(m.drives[unit])) return;
    if (write_protected(m, unit)) return;
    const ParsedName& p = m.drives[unit].parsed;
    if (!read_snapshot(m, unit)) return;
    const DirectorySnapshot& snap = m.drive_shared.snapshot;
    uint8_t count = 0;
    uint8_t sec[256];
    for (int i = find_entry(m, p.name, p.name_length, 0); i >= 0; i = find_entry(m, p.name, p.name_length, i + 1)) {
        const SnapshotEntry& e = snap.entry[i];
        if (!read_sector(m, unit, e.dir_track, e.dir_sector, sec)) return;
        uint8_t entry[32];
        std::memcpy(entry, sec + e.type_offset, 30);
        sec[e.type_offset] = 0;
        if (!write_sector(m, unit, e.dir_track, e.dir_sector, sec)) return;
        // A chain that cannot be followed to its end keeps the rest of its
        // sectors used; the BAM takes what was released.
        const bool walked = walk_entry_chains(m, unit, entry, false);
        if (!write_bam(m, unit) || !walked) return;
        ++count;
    }
    report_scratched(m, unit, count);
}

void d64_rename(Machine& m, int unit) {
    if (!parse_rename(m, unit) || !command_may_run(m.drives[unit])) return;
    if (write_protected(m, unit)) return;
    const ParsedName& p = m.drives[unit].parsed;
    if (!read_snapshot(m, unit)) return;
    const int old_index = find_entry(m, p.name2, p.name2_length, 0);
    if (old_index < 0) {
        set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
        return;
    }
    const uint8_t length = renamed_name_length(p);
    if (find_entry(m, p.name, length, 0) >= 0) {
        set_drive_error(m, unit, MSG_63_FILE_EXISTS);
        return;
    }
    const SnapshotEntry& e = m.drive_shared.snapshot.entry[old_index];
    uint8_t sec[256];
    if (!read_sector(m, unit, e.dir_track, e.dir_sector, sec)) return;
    uint8_t* name = sec + e.type_offset + kEntryName;
    std::memset(name, kPad, kNameBytes);
    std::memcpy(name, p.name, length < kNameBytes ? length : kNameBytes);
    write_sector(m, unit, e.dir_track, e.dir_sector, sec);
}

void d64_format(Machine& m, int unit) {
    if (!parse_new(m, unit) || !command_may_run(m.drives[unit])) return;
    if (write_protected(m, unit)) return;
    const ParsedName& p = m.drives[unit].parsed;
    uint8_t* bam = image_of(m, unit).bam;
    fill_blank_bam(bam);
    std::memcpy(bam + 0x90, p.name, p.name_length < kNameBytes ? p.name_length : kNameBytes);
    bam[0xA2] = p.name2_length > 0 ? p.name2[0] : kPad;
    bam[0xA3] = p.name2_length > 1 ? p.name2[1] : kPad;
    if (!write_bam(m, unit)) return;
    uint8_t sec[256] = {};
    sec[1] = 0xFF;
    if (!write_sector(m, unit, kDirTrack, 1, sec)) return;
    sec[1] = 0;
    for (uint8_t s = 2; s <= kDirSectors; ++s)
        if (!write_sector(m, unit, kDirTrack, s, sec)) return;
}

// Rebuilds the BAM from the closed files of the directory; unclosed entries
// are deleted. The directory sectors themselves stay marked used. A sector
// that cannot be read or written stops it, and the BAM stays as it was: one
// rebuilt from part of the files would offer the sectors of the others.
void d64_validate(Machine& m, int unit) {
    if (!command_may_run(m.drives[unit]) || write_protected(m, unit)) return;
    uint8_t* bam = image_of(m, unit).bam;
    uint8_t before[256];
    std::memcpy(before, bam, sizeof before);
    uint8_t blank[256];
    fill_blank_bam(blank);
    std::memcpy(bam + 4, blank + 4, 0x90 - 4);
    uint8_t sec[256];
    DirChain chain;
    do {
        chain.visit();
        bam_allocate(bam, chain.t, chain.s);
        bool ok = read_sector(m, unit, chain.t, chain.s, sec);
        for (int e = 0; ok && e < 8; ++e) {
            uint8_t* p = sec + e * 32 + 2;
            if (p[0] == 0) continue;
            if (p[0] & kClosed) ok = walk_entry_chains(m, unit, p, true);
            else p[0] = 0;
        }
        if (!ok || !write_sector(m, unit, chain.t, chain.s, sec)) {
            std::memcpy(bam, before, sizeof before);
            return;
        }
    } while (chain.follow(sec));
    write_bam(m, unit);
}

// The data channel a block command names; only a channel the program opened
// is used (a command for another would disturb an unrelated file).
ChannelSlot* block_channel(Machine& m, int unit, uint8_t channel) {
    DriveUnit& d = m.drives[unit];
    for (int i = 0; i < kCommandSlot; ++i)
        if (d.slot[i].sa == channel) return &d.slot[i];
    set_drive_error(m, unit, MSG_70_NO_CHANNEL);
    return nullptr;
}

// Position after the command letters, an optional ':' and spaces.
uint16_t block_parameters(const DriveUnit& d, uint16_t pos) {
    if (pos < d.command_length && d.command_buffer[pos] == ':') ++pos;
    while (pos < d.command_length && d.command_buffer[pos] == ' ') ++pos;
    return pos;
}

// A track and sector that lie inside the image file (the 35 tracks, or as
// many of tracks 36-40 as a larger image holds); never the error bytes.
bool block_in_image(Machine& m, int unit, uint8_t t, uint8_t s) {
    const DiskAssociation& a = image_of(m, unit);
    uint32_t sectors = a.size == kD64BytesWithErrors ? kD64Sectors : a.size / 256;
    if (sectors < kD64Sectors) sectors = kD64Sectors;
    if (valid_track(t) && s < sectors_on_track(t) && sector_index(t, s) < sectors) return true;
    set_drive_error(m, unit, MSG_66_ILLEGAL_TRACK_AND_SECTOR);
    m.drive_shared.status_fields[0] = t;
    m.drive_shared.status_fields[1] = s;
    return false;
}

void d64_block_read(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    uint8_t v[4];  // channel, drive, track, sector
    parse_decimals(d, block_parameters(d, 2), v, 4);
    if (!command_may_run(d)) return;
    ChannelSlot* s = block_channel(m, unit, v[0]);
    if (!s || !block_in_image(m, unit, v[2], v[3])) return;
    if (!read_sector(m, unit, v[2], v[3], s->buffer)) return;
    const uint8_t code = image_of(m, unit).error_table[sector_index(v[2], v[3]) % kD64Sectors];
    if (code >= 2 && code <= 11) set_drive_error(m, unit, code);
    else if (code == 15) set_drive_error(m, unit, MSG_74_DRIVE_NOT_READY);
}

void d64_block_write(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    uint8_t v[4];
    parse_decimals(d, block_parameters(d, 2), v, 4);
    if (!command_may_run(d) || write_protected(m, unit)) return;
    ChannelSlot* s = block_channel(m, unit, v[0]);
    if (!s || !block_in_image(m, unit, v[2], v[3])) return;
    write_sector(m, unit, v[2], v[3], s->buffer);
}

void d64_buffer_pointer(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    uint8_t v[2];  // channel, position
    parse_decimals(d, block_parameters(d, 3), v, 2);
    if (!command_may_run(d)) return;
    if (ChannelSlot* s = block_channel(m, unit, v[0])) s->position = v[1];
}

// B-A and B-F: drive, track, sector. Tracks outside 1-35 and sectors the
// track does not have are refused.
bool parse_block_sector(Machine& m, int unit, uint8_t& t, uint8_t& s) {
    DriveUnit& d = m.drives[unit];
    uint8_t v[3];
    parse_decimals(d, block_parameters(d, 3), v, 3);
    t = v[1];
    s = v[2];
    if (t == 0 || t > kD64BamTracks) {
        set_drive_error(m, unit, MSG_66_ILLEGAL_TRACK_AND_SECTOR);
        m.drive_shared.status_fields[0] = t;
        return false;
    }
    if (s >= sectors_on_track(t)) {
        set_drive_error(m, unit, MSG_66_ILLEGAL_TRACK_AND_SECTOR);
        m.drive_shared.status_fields[0] = t;
        m.drive_shared.status_fields[1] = s;
        return false;
    }
    return command_may_run(d) && !write_protected(m, unit);
}

void d64_block_allocate(Machine& m, int unit) {
    uint8_t t, s;
    if (!parse_block_sector(m, unit, t, s)) return;
    uint8_t* bam = image_of(m, unit).bam;
    if (bam_allocate(bam, t, s)) {
        write_bam(m, unit);  // a failure is reported and the copy read again
        return;
    }
    uint8_t ft = 0, fs = 0;
    find_free_sector(bam, t, ft, fs);
    set_drive_error(m, unit, MSG_65_NO_BLOCK);
    m.drive_shared.status_fields[0] = ft;
    m.drive_shared.status_fields[1] = fs;
}

void d64_block_free(Machine& m, int unit) {
    uint8_t t, s;
    if (!parse_block_sector(m, unit, t, s)) return;
    if (bam_release(image_of(m, unit).bam, t, s)) write_bam(m, unit);
}

// --- Attachment ---------------------------------------------------------------------------

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The full DOS path of the association: the directory (absolute, with its
// trailing backslash), the 8-byte padded name, '.', the extension.
bool association_path(const char* path, DiskAssociation& a) {
    std::string p = upper(path);
    for (char& c : p)
        if (c == '/') c = '\\';
    HostFiles& hf = host_files();
    std::string drive(1, static_cast<char>('A' + files_current_drive(hf)));
    if (p.size() >= 2 && p[1] == ':') {
        drive = p.substr(0, 1);
        p = p.substr(2);
    }
    std::vector<std::string> parts;
    if (p.empty() || p[0] != '\\') {
        std::string cwd;
        if (!files_current_directory(hf, drive[0] - 'A', cwd)) return false;
        p = "\\" + cwd + (cwd.empty() ? "" : "\\") + p;
    }
    size_t pos = 0;
    while (pos <= p.size()) {
        size_t end = p.find('\\', pos);
        if (end == std::string::npos) end = p.size();
        std::string part = p.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) return false;
    const std::string leaf = parts.back();
    parts.pop_back();
    std::string dir = drive + ":\\";
    for (const std::string& part : parts) dir += part + "\\";
    const size_t dot = leaf.find('.');
    std::string name = leaf.substr(0, dot), ext = dot == std::string::npos ? "" : leaf.substr(dot + 1);
    if (name.empty() || name.size() > 8 || ext.size() > 3) return false;
    name.resize(8, ' ');
    const std::string full = dir + name + "." + ext;
    if (full.size() >= sizeof a.path) return false;
    std::memset(a.path, 0, sizeof a.path);
    std::memcpy(a.path, full.data(), full.size());
    a.name_position = static_cast<uint8_t>(dir.size());
    return true;
}

}  // namespace

uint32_t d64_sector_index(uint8_t track, uint8_t sector) { return sector_index(track, sector); }

void d64_open_buffer(Machine& m, int unit, ChannelSlot& s) {
    s.mode = MODE_BUFFER;
    s.length = 256;
    s.position = 0;
}

void d64_write_buffer(Machine& m, int unit, ChannelSlot& s, uint8_t value) {
    if (write_protected(m, unit)) return;
    s.buffer[s.position & 0xFF] = value;
    s.position = static_cast<uint16_t>((s.position + 1) & 0xFF);
}

void d64_read_snapshot(Machine& m, int handle) {
    const int64_t size = files_seek(host_files(), handle, 0, SeekFrom::end);
    DirChain chain;
    read_snapshot_from(m, handle, size < 0 ? 0 : data_bytes(static_cast<uint32_t>(size)), -1, chain);
}

bool drive_has_image(const Machine& m, int unit) { return has_image(m.drives[unit]); }

void drive_detach_image(Machine& m, int unit) {
    close_all_files(m, unit);
    DiskAssociation& a = image_of(m, unit);
    if (a.file >= 0) files_close(host_files(), a.file);
    a.file = kNoHandle;
    a.path[a.name_position] = 0;
    a.write_protect = false;
    if (m.drive_shared.snapshot.owner == unit) m.drive_shared.snapshot.owner = -1;
}

bool drive_attach_image(Machine& m, int unit, const char* path) {
    drive_detach_image(m, unit);
    DiskAssociation& a = image_of(m, unit);
    DiskAssociation fresh{};
    fresh.file = kNoHandle;
    if (!association_path(path, fresh)) return false;
    char plain[13];
    files_plain_name(fresh.path + fresh.name_position, plain);
    const std::string open_path = std::string(fresh.path, fresh.name_position) + plain;
    HostFiles& hf = host_files();
    fresh.file = files_open(hf, open_path.c_str(), OpenMode::read_write);
    if (fresh.file < 0) {
        fresh.write_protect = true;
        fresh.file = files_open(hf, open_path.c_str(), OpenMode::read_only);
        if (fresh.file < 0) return false;
    }
    const int64_t size = files_seek(hf, fresh.file, 0, SeekFrom::end);
    fresh.size = size < 0 ? 0 : static_cast<uint32_t>(size);
    std::memset(fresh.bam, 0, sizeof fresh.bam);
    if (files_seek(hf, fresh.file, kBamOffset, SeekFrom::start) >= 0) files_read(hf, fresh.file, fresh.bam, 256);
    std::memset(fresh.error_table, 1, sizeof fresh.error_table);
    if (fresh.size == kD64BytesWithErrors && files_seek(hf, fresh.file, kD64Bytes, SeekFrom::start) >= 0)
        files_read(hf, fresh.file, fresh.error_table, kD64Sectors);
    a = fresh;
    return true;
}

namespace {
constexpr CommandFn kD64Commands[kDriveCommands] = {
    command_nothing,        // CMD_NONE
    command_reset_dos,      // CMD_RESET_DOS
    command_initialize,     // CMD_INITIALIZE
    d64_validate,           // CMD_VALIDATE
    command_nothing,        // CMD_PERCENT
    d64_block_read,         // CMD_BLOCK_READ
    d64_block_write,        // CMD_BLOCK_WRITE
    command_nothing,        // CMD_USER_OTHER
    d64_buffer_pointer,     // CMD_BUFFER_POINTER
    d64_block_allocate,     // CMD_BLOCK_ALLOCATE
    d64_block_free,         // CMD_BLOCK_FREE
    command_syntax_39,      // CMD_BLOCK_OTHER
    command_nothing,        // CMD_MEMORY_OTHER
    d64_format,             // CMD_NEW
    d64_scratch,            // CMD_SCRATCH
    d64_rename,             // CMD_RENAME
    command_not_supported,  // CMD_COPY: no copy inside an image; say so rather than report success
    command_nothing,        // CMD_POSITION
    command_nothing,        // CMD_UNKNOWN
};
}  // namespace

const DriveStorage kD64Storage = {
    d64_open_read,
    d64_open_write,
    d64_refused,  // append
    d64_refused,  // relative files
    d64_find_type,
    d64_directory_open,
    d64_listing_title,
    d64_listing_next,
    d64_blocks_free,
    d64_refill_file,
    d64_store_byte,
    d64_finish_write,
    d64_nothing,  // close of a reading channel
    d64_nothing,  // abandon
    kD64Commands,
};
