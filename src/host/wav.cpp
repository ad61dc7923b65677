/*
 * Writes 16-bit samples to disk as a PCM WAV file, building the header in memory and then
 * streaming the samples in blocks. All numbers pass through put16 and put32, which fix the byte
 * order.
 */
#include "host/wav.h"

#include <cstdio>
#include <vector>

namespace {

// Low byte first; bits above 15 are dropped.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void put_tag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

}  // namespace

bool write_wav_file(const char* path, const int16_t* samples, size_t count, int rate, int channels) {
    // A RIFF chunk size is 32-bit: longer captures cannot be stored.
    const uint64_t data_bytes = static_cast<uint64_t>(count) * 2;
    // 36 is the part of the header that the RIFF size counts: 4 for WAVE, 24 for the format chunk
    // and 8 for the data chunk's tag and size.
    if (data_bytes > 0xFFFFFFFFull - 36 || channels < 1 || rate < 1) return false;
    std::vector<uint8_t> head;
    put_tag(head, "RIFF");
    put32(head, static_cast<uint32_t>(36 + data_bytes));
    put_tag(head, "WAVE");
    put_tag(head, "fmt ");
    put32(head, 16);                                        // format chunk size
    put16(head, 1);                                         // PCM
    put16(head, static_cast<uint32_t>(channels));
    put32(head, static_cast<uint32_t>(rate));
    put32(head, static_cast<uint32_t>(rate * channels * 2)); // bytes per second
    put16(head, static_cast<uint32_t>(channels * 2));        // bytes per frame
    put16(head, 16);                                        // bits per sample
    put_tag(head, "data");
    put32(head, static_cast<uint32_t>(data_bytes));

    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    // Samples little-endian whatever the host's order.
    std::vector<uint8_t> block;
    block.reserve(8192);
    // Each block holds 4096 samples, and the last may be shorter. With count 0 the loop is skipped
    // and a valid 44-byte file remains.
    for (size_t i = 0; ok && i < count; ++i) {
        put16(block, static_cast<uint16_t>(samples[i]));
        if (block.size() >= 8192 || i + 1 == count) {
            ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
            block.clear();
        }
    }
    // Buffered bytes may reach the disk only on closing, so a failure here also counts.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}
