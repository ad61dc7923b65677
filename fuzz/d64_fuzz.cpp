// Fuzzes a D64 image as a whole: it is attached to drive 8, listed, every
// file in its directory is read to its end, a file is written, appended to,
// copied, renamed and scratched, the image is validated and listed again, and
// the image browser reads its directory. BAM, directory chain, file chains
// and error bytes of any shape must keep every operation inside the image and
// end every read.
//
// Input: byte 0 the shape of the image file (bits 0-1: 0 a standard image,
// 1 one with error bytes, 2 one cut short at bytes 1-2 times 256 plus byte 0
// bits 4-7, 3 one of 40 tracks; bit 2: the image on drive 9 as well; bit 3:
// the image file read-only, so attached write-protected), then
// sector records of 258 bytes: track, sector, 256 bytes of data (a track and
// sector outside the disk stand for sector (track * 256 + sector) mod 683,
// and track 0 for the error bytes). Sectors without a record are zero.
//
// The first bytes of each exchange with the drive take the port's whole
// handshake; the rest go to the drive's byte step directly (Bus::handshaken).
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using fuzz::Bus;

constexpr size_t kRecordBytes = 258;
constexpr size_t kFileReadLimit = 65536;    // bytes read from one file
constexpr size_t kListingLimit = 8192;      // a full directory listing is below 5 KB
constexpr uint32_t k40TrackBytes = 196608;
constexpr size_t kHandshaken = 2;           // bytes of an exchange handshaken

// The image into `img` (kept from input to input: no large allocation each).
void build_image(const uint8_t* data, size_t size, std::vector<uint8_t>& img) {
    const uint8_t shape = data[0];
    img.assign(kD64BytesWithErrors, 0);
    std::fill(img.begin() + kD64Bytes, img.end(), 1);  // error bytes: no error
    const size_t header = (shape & 3) == 2 ? 3 : 1;
    for (size_t at = header; at < size; at += kRecordBytes) {
        const uint8_t track = data[at];
        const uint8_t sector = at + 1 < size ? data[at + 1] : 0;
        const size_t n = std::min(size - std::min(size, at + 2), size_t{256});
        if (track == 0) {
            for (size_t i = 0; i < n; ++i)
                img[kD64Bytes + (sector * 256u + i) % kD64Sectors] = data[at + 2 + i];
            continue;
        }
        uint32_t index = d64_sector_index(track, sector);
        if (track > kD64BamTracks || index >= kD64Sectors) index = (track * 256u + sector) % kD64Sectors;
        std::copy(data + at + 2, data + at + 2 + n, img.begin() + index * 256);
    }
    switch (shape & 3) {
    case 0: img.resize(kD64Bytes); break;
    case 1: break;
    case 2: {
        const uint32_t cut = size >= 3 ? (data[1] << 8 | data[2]) * 256u + (shape >> 4) : 0;
        img.resize(std::min(cut % kD64Bytes, kD64Bytes));
        break;
    }
    default:
        img.resize(kD64Bytes);
        img.resize(k40TrackBytes, 0);
        break;
    }
}

// A pattern that finds the entry's file by its stored name: the characters
// the DOS would take as separators or wildcards match as '?'.
std::string pattern_of(const SnapshotEntry& e) {
    std::string p;
    for (int i = 0; i < kNameBytes && e.name[i] != 0xA0; ++i) {
        const uint8_t c = e.name[i];
        p += (c == ',' || c == '=' || c == ':' || c == '*' || c == '?' || c == '\r' || c == 0) ? '?'
                                                                                             : static_cast<char>(c);
    }
    return p.empty() ? "?" : p;
}

void read_every_file(Bus& bus, const Machine& m) {
    const DirectorySnapshot& snap = m.drive_shared.snapshot;
    const int count = snap.count;
    std::vector<std::string> names;
    for (int i = 0; i < count && i < kSnapshotEntries; ++i) names.push_back(pattern_of(snap.entry[i]));
    for (const std::string& name : names) {
        bus.open(2, name + ",R");
        bus.read(2, kFileReadLimit);
        bus.close(2);
        bus.status();
    }
}

// RENAMED holds what NEW was given, when every step said 00, OK and it
// reads without an error.
void check_written(Bus& bus, bool written, const std::string& expected) {
    std::string back;
    bus.open(2, "RENAMED,S,R");
    const bool opened = bus.status() == 0;
    bus.read(2, 2000, &back);
    const bool read = bus.status() == 0;
    bus.close(2);
    if (written && opened && read && back != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::string& dir = fuzz::scratch_dir("d64fuzz");
    static const std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    static std::vector<uint8_t> img;
    build_image(data, size, img);
    const std::string path = dir + "/DISK.D64";
    fuzz::write_file(path, img.data(), img.size());
    chmod(path.c_str(), (data[0] & 8) ? 0444 : 0644);  // read-only: attached write-protected
    // The host files start in the scratch directory once: the directory only
    // ever holds the image, and each start lists every directory above it.
    static const bool started = files_init(host_files(), dir.c_str());
    if (!started) std::abort();

    Machine& m = *machine;
    fuzz::copy_machine(m, fuzz::booted_machine());
    Bus bus{m, 0, kHandshaken};
    bus.init();
    if (drive_attach_image(m, 0, "DISK.D64")) {
        // Drive 9 works only on the image: its PC files would stay from one
        // input to the next.
        Bus other{m, 1, kHandshaken};
        other.init();
        const bool both = (data[0] & 4) && drive_attach_image(m, 1, "DISK.D64");
        bus.load("$", kListingLimit);
        bus.status();
        d64_read_snapshot(m, m.drives[0].image.file);
        read_every_file(bus, m);

        // A file written and renamed, each reported as done, reads back as
        // written (here, and after the commands below): whatever the image
        // held before, the drive must not report a lost or mixed-up write as
        // a success. Images take no appends and no copies (75, CMD NOT
        // SUPPORTED): the bytes appended count only where the drive says it
        // took them.
        bool written = bus.status() <= 1;  // the listing leaves 00 (or 01)
        bus.open(1, "NEW,S,W");
        written = bus.status() == 0 && written;
        bus.write(1, std::string(600, 'x'));
        if (both) {
            other.open(1, "OTHER,P,W");
            other.write(1, std::string(300, 'y'));
            other.close(1);
        }
        bus.close(1);
        written = bus.status() == 0 && written;
        bus.open(3, "NEW,S,A");
        const bool appended = bus.status() == 0;
        bus.write(3, "more");
        bus.close(3);
        if (appended) written = bus.status() == 0 && written;
        const std::string expected = std::string(600, 'x') + (appended ? "more" : "");
        // As OPEN names: an error left on channel 15 keeps later commands
        // sent as data from running until it is opened again.
        bus.open(15, "C:COPY=NEW");
        bus.status();
        bus.open(15, "R:RENAMED=NEW");
        written = bus.status() == 0 && written;
        check_written(bus, written, expected);
        bus.command("S:NEW");
        bus.open(4, "#");
        bus.command("U1 4 0 18 1");
        bus.command("B-P 4 2");
        bus.read(4, 300);
        bus.command("U2 4 0 18 1");
        bus.close(4);
        bus.command("V");
        bus.status();
        bus.load("$", kListingLimit);
        check_written(bus, written, expected);
        d64_read_snapshot(m, m.drives[0].image.file);
    }
    drive_shutdown(m);
    files_close_all(host_files());
    // The drive never changes the size of an image: a write beyond the end
    // of a short one fails instead of growing it.
    std::error_code ec;
    const auto after = std::filesystem::file_size(path, ec);
    if (ec || after != img.size()) std::abort();
    return 0;
}
