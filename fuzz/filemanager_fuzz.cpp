// Fuzzes the image browser on outside images: arbitrary bytes become a CTF
// tape image or the directory and data area of a D64 disk image, which the
// file panel opens; listed rows are extracted into PC files, and Enter
// loads the first row (disk) or sets the head position (tape). Chains, block
// records and bit streams of any shape must end, stay inside RAM and the
// image, and bring the file manager back.
//
// Input: byte 0 selects the kind (bit 0: tape), the rest is the image (tape)
// or the bytes from track 18 sector 0 on (disk; the rest of the disk is
// zeros).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/machine.h"
#include "host/files.h"
#include "host/headless/headless_host.h"

namespace {

constexpr uint32_t kDirectoryOffset = 91392;

const std::string& work_dir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/tedbox-fmfuzz-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        return std::string(tmpl);
    }();
    return dir;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool tape = data[0] & 1;
    const std::string& dir = work_dir();
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
    if (tape) {
        write_file(dir + "/IMG.CTF", data + 1, size - 1);
    } else {
        std::string image(kD64Bytes, '\0');
        const size_t n = std::min<size_t>(size - 1, kD64Bytes - kDirectoryOffset);
        image.replace(kDirectoryOffset, n, reinterpret_cast<const char*>(data + 1), n);
        write_file(dir + "/IMG.D64", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    }

    static const std::unique_ptr<Machine> powered = [] {
        auto p = std::make_unique<Machine>();
        machine_power_on(*p);
        machine_reset(*p);
        return p;
    }();
    auto m = std::make_unique<Machine>(*powered);
    HeadlessHost host;
    if (!files_init(host_files(), dir.c_str())) std::abort();
    file_manager_start(*m, host);
    // Rows: the drive, "..", the image. Into the browser, extract the first
    // rows and the last, then Enter on the first.
    std::string keys = "{DOWN}{DOWN}\n";
    for (int i = 0; i < 24; ++i) keys += "{F5}x\n{DOWN}";
    keys += "{END}{F5}x\n";
    keys += "{HOME}\n{ESC}";
    std::string error;
    if (!host.typist().add(keys, 0, error)) std::abort();
    try {
        run_file_manager(*m, host);
    } catch (const LoopJump&) {
        // the script ended while the file manager waited
    }
    files_close_all(host_files());
    return 0;
}
