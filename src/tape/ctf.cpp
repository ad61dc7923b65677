// CTF image format: header, block records, the block chain, new empty images,
// and positioned access to the image file through the host file services.
#include <cstring>

#include "host/files.h"
#include "tape/tape.h"
#include "tape/tape_private.h"

// Returns the bytes really read and zeroes the rest of buf, also when the seek or read fails, so a
// caller that ignores the count sees zeros instead of stale data.
uint32_t tape_read_at(int file, uint32_t offset, void* buf, uint32_t count) {
    HostFiles& hf = host_files();
    uint32_t got = 0;
    if (files_seek(hf, file, offset, SeekFrom::start) == offset) {
        int32_t n = files_read(hf, file, buf, count);
        if (n > 0) got = static_cast<uint32_t>(n);
    }
    if (got < count) std::memset(static_cast<uint8_t*>(buf) + got, 0, count - got);
    return got;
}

bool tape_write_at(int file, uint32_t offset, const void* buf, uint32_t count) {
    HostFiles& hf = host_files();
    if (files_seek(hf, file, offset, SeekFrom::start) != offset) return false;
    return files_write(hf, file, buf, count) == static_cast<int32_t>(count);
}

// A write of zero bytes cuts the file at the current position, as in DOS, so the seek must succeed
// first.
bool tape_cut_at(int file, uint32_t size) {
    HostFiles& hf = host_files();
    if (files_seek(hf, file, size, SeekFrom::start) != size) return false;
    return files_write(hf, file, nullptr, 0) == 0;
}

// Leaves the file position at the end; the helpers above seek before each transfer and do not
// depend on it. A failed seek gives 0, like an empty file.
uint32_t tape_file_size(int file) {
    int64_t n = files_seek(host_files(), file, 0, SeekFrom::end);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

bool ctf_read_header(int file, CtfHeader& out) {
    uint8_t b[kCtfHeaderBytes];
    bool whole = tape_read_at(file, 0, b, sizeof b) == sizeof b;
    // Built byte by byte, so the result does not depend on the host's byte order.
    out.first_word = static_cast<uint16_t>(b[0] | b[1] << 8);
    out.current_block = static_cast<uint16_t>(b[2] | b[3] << 8);
    out.stored_count = static_cast<uint16_t>(b[4] | b[5] << 8);
    return whole;
}

bool ctf_write_header(int file, const CtfHeader& h) {
    const uint8_t b[kCtfHeaderBytes] = {
        static_cast<uint8_t>(h.first_word), static_cast<uint8_t>(h.first_word >> 8),
        static_cast<uint8_t>(h.current_block), static_cast<uint8_t>(h.current_block >> 8),
        static_cast<uint8_t>(h.stored_count), static_cast<uint8_t>(h.stored_count >> 8),
    };
    return tape_write_at(file, 0, b, sizeof b);
}

bool ctf_read_block_record(int file, uint32_t offset, CtfBlockRecord& out) {
    uint8_t b[kCtfBlockRecordBytes];
    bool whole = tape_read_at(file, offset, b, sizeof b) == sizeof b;
    out.next_offset = get_le32(b);
    out.unit = b[4];
    return whole;
}

// Passing stored_count gives the end of the last block, where a recording is appended. With
// stored_count 3 and links 6 -> 111 -> 211, two steps return 211 and reached is 3. Numbers 0 and 1
// return 6 without reading.
uint32_t ctf_block_offset(int file, uint32_t file_size, uint32_t number, uint32_t* reached) {
    uint32_t offset = kCtfHeaderBytes;
    uint32_t i = 1;
    for (; i < number; ++i) {
        CtfBlockRecord r;
        if (!ctf_read_block_record(file, offset, r)) break;
        // A damaged link ends the walk: the chain only ever moves forward
        // and stays inside the file.
        if (r.next_offset < offset + kCtfBlockRecordBytes || r.next_offset > file_size) break;
        // A link equal to file_size gets here too, since the last block's link points to the end
        // of the file.
        offset = r.next_offset;
    }
    // After an early break i is below number, which tells prepare to append at the end of the file
    // instead.
    if (reached) *reached = i;
    return offset;
}

bool tape_create_empty_image(const char* path) {
    HostFiles& hf = host_files();
    int file = files_create(hf, path);
    if (file == kNoHandle) return false;
    // current_block equal to stored_count keeps tape_port_read from starting playback on an empty
    // tape.
    const CtfHeader empty{0, 1, 1};
    bool ok = ctf_write_header(file, empty);
    files_close(hf, file);
    return ok;
}
