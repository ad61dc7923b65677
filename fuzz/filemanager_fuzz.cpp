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
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/machine.h"
#include "fuzz_support.h"
#include "host/files.h"
#include "host/headless/headless_host.h"

namespace {

constexpr uint32_t kDirectoryOffset = 91392;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool tape = data[0] & 1;
    // The keys below press Enter nine times at most: a directory twelve deep
    // keeps every ".." they may reach, and with it every file the file
    // manager creates (F5 makes new media where extraction fails), inside
    // the scratch directory.
    const std::string dir = fuzz::deep_dir(fuzz::scratch_dir("fmfuzz"), 12);
    if (tape) {
        fuzz::write_file(dir + "/IMG.CTF", data + 1, size - 1);
    } else {
        std::string image(kD64Bytes, '\0');
        const size_t n = std::min<size_t>(size - 1, kD64Bytes - kDirectoryOffset);
        image.replace(kDirectoryOffset, n, reinterpret_cast<const char*>(data + 1), n);
        fuzz::write_file(dir + "/IMG.D64", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    }

    static const std::unique_ptr<Machine> m = std::make_unique<Machine>();
    fuzz::copy_machine(*m, fuzz::booted_machine());
    HeadlessHost host;
    // The same directory for every input: a copy of the state files_init
    // left saves listing every directory above it again.
    static const HostFiles started = [&dir] {
        HostFiles hf;
        if (!files_init(hf, dir.c_str())) std::abort();
        return hf;
    }();
    host_files() = started;
    file_manager_start(*m, host);
    // Rows: the drive, "..", the image. Into the browser, extract the first
    // six rows and the last, then Enter on the first.
    std::string keys = "{DOWN}{DOWN}\n";
    for (int i = 0; i < 6; ++i) keys += "{F5}x\n{DOWN}";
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
