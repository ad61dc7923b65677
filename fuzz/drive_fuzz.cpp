// Fuzzes the drive's command channel and file names, and "C64File" header
// files in the PC directory. The first input byte picks what the rest is:
//   0: a header file in the PC directory, then listing, loading, rename,
//      copy and relative-file access;
//   1, 2: lines (split at '\n') sent alternately as OPEN names on changing
//      secondary addresses and as channel 15 commands, each followed by reads,
//      with PC files (1) or with an image (2).
// Whole D64 images are the d64 target's. Every exchange is bounded; its first
// bytes take the port's whole handshake, the rest go to the drive's byte step
// directly (Bus::handshaken). The files live in a scratch directory, and each
// input starts from a copy of a booted machine. Between inputs the image is
// kept beside the scratch directory, out of its listings, and rewritten in
// place when an input needs it: the pages of its 170 KB are reused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using fuzz::Bus;

constexpr size_t kMaxRead = 4096;
constexpr size_t kLoadLimit = 20000;
constexpr int kMaxLines = 64;
constexpr size_t kHandshaken = 2;  // bytes of an exchange handshaken

struct World {
    std::string dir = fuzz::scratch_dir("drivefuzz");
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::vector<uint8_t> formatted;  // a blank image as our format leaves it
    // Where DISK.D64 waits between inputs: beside the scratch directory, on
    // its file system, so that a rename moves it in and out.
    std::string parked = std::filesystem::canonical(dir).string() + ".D64";
    World() {
        // The drive never changes the current directory: the host files
        // start once, and each input only closes what it left open.
        if (!files_init(host_files(), dir.c_str())) std::abort();
        reset();
        std::vector<uint8_t> blank(kD64Bytes, 0);
        write("DISK.D64", blank.data(), blank.size());
        Bus bus{*machine, 0, kHandshaken};
        bus.init();
        drive_attach_image(*machine, 0, "DISK.D64");
        bus.command("N:FUZZ,FZ");
        drive_detach_image(*machine, 0);
        std::FILE* f = std::fopen((dir + "/DISK.D64").c_str(), "rb");
        if (!f) std::abort();
        formatted.resize(kD64Bytes);
        if (std::fread(formatted.data(), 1, formatted.size(), f) != formatted.size()) std::abort();
        std::fclose(f);
    }
    ~World() { std::remove(parked.c_str()); }
    void reset() {
        files_close_all(host_files());
        struct stat st;
        if (lstat((dir + "/DISK.D64").c_str(), &st) == 0 && S_ISREG(st.st_mode))
            std::rename((dir + "/DISK.D64").c_str(), parked.c_str());
        fuzz::clear_dir(dir);
        fuzz::copy_machine(*machine, fuzz::booted_machine());
    }
    void write(const std::string& name, const uint8_t* data, size_t size) {
        fuzz::write_file(dir + "/" + name, data, size);
    }
};

World& world() {
    static World w;
    return w;
}

void fuzz_header_file(World& w, Bus& bus, const uint8_t* data, size_t size) {
    w.write("FUZZ.P00", data, size);
    w.write("REL.R00", data, size);
    w.write("PLAIN.PRG", data, size);
    bus.load("$", kLoadLimit);
    bus.load("*", kLoadLimit);
    if (size > 10)
        bus.load(std::string(reinterpret_cast<const char*>(data) + 8, std::min<size_t>(size - 8, 16)), kLoadLimit);
    bus.command("C:JOINED=*,PLAIN");
    bus.command("R:RENAMED=FUZZ*");
    bus.open(2, "REL,L,\x10");
    bus.write(15, std::string("P\x62\x02\x00\x01", 5));
    bus.write(2, "record");
    bus.write(15, std::string("P\x62\x01\x00", 4));
    bus.read(2, kMaxRead);
    bus.close(2);
    bus.open(3, "*,A");
    bus.write(3, "more");
    bus.close(3);
    bus.open(4, "*,R");
    bus.read(4, kMaxRead);
    // A file written with every step reported 00, OK reads back as written,
    // whatever the header files around it claim to be. Sent as OPEN names,
    // since an error left on channel 15 keeps later data-sent commands from
    // running.
    bus.open(15, "I");
    bus.open(4, "WRITTEN,S,W");
    bool written = bus.status() == 0;
    bus.write(4, "written");
    bus.close(4);
    written = bus.status() == 0 && written;
    bus.load("$", kLoadLimit);
    std::string back;
    bus.open(4, "WRITTEN,S,R");
    const bool opened = bus.status() == 0;
    bus.read(4, kMaxRead, &back);
    const bool read = bus.status() == 0;
    bus.close(4);
    if (written && opened && read && back != "written") std::abort();
    bus.command("S:*");
}

// The lines on PC files or on an image: every PC-file operation reads the
// directory again (a dozen listings), so doing both for each input would
// halve the rate for the image's sake.
void fuzz_names_and_commands(World& w, Bus& bus, bool image, const uint8_t* data, size_t size) {
    if (image) {
        std::rename(w.parked.c_str(), (w.dir + "/DISK.D64").c_str());  // none parked: written anew
        w.write("DISK.D64", w.formatted.data(), w.formatted.size());
        drive_attach_image(*w.machine, 0, "DISK.D64");
    }
    size_t pos = 0;
    int n = 0;
    while (pos < size && n < kMaxLines) {
        size_t end = pos;
        while (end < size && data[end] != '\n') ++end;
        const std::string line(reinterpret_cast<const char*>(data) + pos, end - pos);
        pos = end + 1;
        const uint8_t sa = static_cast<uint8_t>(n % 16);
        if (n % 2) {
            bus.command(line);
        } else {
            bus.open(sa, line);
            bus.write(sa, "data");
            bus.read(sa, kMaxRead);
            if (n % 4 == 0) bus.close(sa);
        }
        bus.read(15, 64);
        ++n;
    }
    close_all_files(*w.machine, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    World& w = world();
    w.reset();
    Bus bus{*w.machine, 0, kHandshaken};
    bus.init();
    switch (data[0] % 3) {
    case 0: fuzz_header_file(w, bus, data + 1, size - 1); break;
    case 1: fuzz_names_and_commands(w, bus, false, data + 1, size - 1); break;
    default: fuzz_names_and_commands(w, bus, true, data + 1, size - 1); break;
    }
    drive_shutdown(*w.machine);
    return 0;
}
