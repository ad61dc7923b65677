#include "host/wav.h"

#include <vector>

#include "host/files.h"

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

bool write_wav_file(const char* path, const int16_t* samples, size_t count, int rate, int channels,
                    std::string* why) {
    // A RIFF chunk size is 32-bit: longer captures cannot be stored.
    const uint64_t data_bytes = static_cast<uint64_t>(count) * 2;
    if (data_bytes > 0xFFFFFFFFull - 36 || channels < 1 || rate < 1) {
        if (why) *why = "the sound is too long for a WAV file";
        return false;
    }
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

    // Written under a temporary name and given its own only when complete:
    // a failure leaves no partial file and an existing file as it was.
    HostFiles& hf = host_files();
    const int handle = files_create_temporary_host(hf, path, why);
    if (handle == kNoHandle) return false;
    bool ok = files_write(hf, handle, head.data(), static_cast<uint32_t>(head.size())) ==
              static_cast<int32_t>(head.size());
    // Samples little-endian whatever the host's order.
    std::vector<uint8_t> block;
    block.reserve(8192);
    for (size_t i = 0; ok && i < count; ++i) {
        put16(block, static_cast<uint16_t>(samples[i]));
        if (block.size() >= 8192 || i + 1 == count) {
            ok = files_write(hf, handle, block.data(), static_cast<uint32_t>(block.size())) ==
                 static_cast<int32_t>(block.size());
            block.clear();
        }
    }
    // A failed write is kept by the handle: the commit reports it and removes the file.
    return files_commit_host(hf, handle, path, true, why) == HostError::none;
}
