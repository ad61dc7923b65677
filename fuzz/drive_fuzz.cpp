// Fuzzes the drive with outside data: D64 images (directory chains, BAM,
// file links), "C64File" header files, and file names and commands sent over
// the bus. The first input byte picks what the rest is:
//   0: bytes laid over a formatted image from track 18 on, then listing,
//      loading, scratch, validate and block commands on it;
//   1: a header file in the PC directory, then listing, loading, rename,
//      copy and relative-file access;
//   2: lines (split at '\n') sent alternately as OPEN names on changing
//      secondary addresses and as channel 15 commands, each followed by reads,
//      once with PC files and once with an image.
// Every exchange is bounded; the files live in a scratch directory.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"
#include "drive/drive.h"
#include "host/files.h"

namespace {

constexpr size_t kMaxRead = 4096;

// The computer's side of the handshakes, as the KERNAL does them.
struct Bus {
    Machine& m;
    int unit;
    void set(uint8_t r, uint8_t v) { tia_write(m, unit, r, v); }
    uint8_t send(uint8_t code, uint8_t byte) {
        set(kTiaPA, code);
        set(kTiaPA, byte);
        set(kTiaPC, 0x00);
        const uint8_t s = tia_read(m, unit, kTiaPB) & 3;
        set(kTiaPA, 0x00);
        set(kTiaPC, 0x40);
        return s;
    }
    uint8_t receive(uint8_t& status) {
        set(kTiaPA, 0x84);
        set(kTiaDDRA, 0x00);
        set(kTiaPC, 0x00);
        status = tia_read(m, unit, kTiaPB) & 3;
        const uint8_t b = tia_read(m, unit, kTiaPA);
        set(kTiaPC, 0x40);
        set(kTiaDDRA, 0xFF);
        set(kTiaPA, 0x00);
        set(kTiaPC, 0x00);
        set(kTiaPC, 0x40);
        return b;
    }
    void init() {
        set(kTiaDDRA, 0xFF);
        set(kTiaDDRC, 0x40);
        set(kTiaPA, 0);
        set(kTiaPC, 0x40);
    }
    void open(uint8_t sa, const std::string& name) {
        send(0x81, 0x20);
        send(0x82, static_cast<uint8_t>(0xF0 | sa));
        for (char c : name) send(0x83, static_cast<uint8_t>(c));
        send(0x81, 0x3F);
    }
    void close(uint8_t sa) {
        send(0x81, 0x20);
        send(0x82, static_cast<uint8_t>(0xE0 | sa));
        send(0x81, 0x3F);
    }
    void write(uint8_t sa, const std::string& bytes) {
        send(0x81, 0x20);
        send(0x82, static_cast<uint8_t>(0x60 | sa));
        for (char c : bytes) send(0x83, static_cast<uint8_t>(c));
        send(0x81, 0x3F);
    }
    size_t read(uint8_t sa, size_t limit = kMaxRead) {
        send(0x81, 0x40);
        send(0x82, static_cast<uint8_t>(0x60 | sa));
        size_t n = 0;
        uint8_t s = 0;
        while (n < limit) {
            receive(s);
            ++n;
            if (s) break;
        }
        send(0x81, 0x5F);
        return n;
    }
    void load(const std::string& name) {
        open(0, name);
        read(0, 20000);
        close(0);
    }
    void command(const std::string& text) { write(15, text + "\r"); }
};

struct World {
    std::string dir;
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::vector<uint8_t> formatted;  // a blank image as our format leaves it
    World() {
        char tmpl[] = "/tmp/drivefuzzXXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
        if (!files_init(host_files(), dir.c_str())) std::abort();
        reset();
        std::vector<uint8_t> blank(kD64Bytes, 0);
        write("DISK.D64", blank.data(), blank.size());
        Bus bus{*machine, 0};
        bus.init();
        drive_attach_image(*machine, 0, "DISK.D64");
        bus.command("N:FUZZ,FZ");
        drive_detach_image(*machine, 0);
        std::ifstream f(dir + "/DISK.D64", std::ios::binary);
        formatted.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    ~World() { std::filesystem::remove_all(dir); }
    void reset() {
        files_close_all(host_files());
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
        machine_power_on(*machine);
    }
    void write(const std::string& name, const uint8_t* data, size_t size) {
        std::ofstream f(dir + "/" + name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
};

World& world() {
    static World w;
    return w;
}

void fuzz_image(World& w, Bus& bus, const uint8_t* data, size_t size) {
    std::vector<uint8_t> img = w.formatted;
    constexpr size_t kTrack18 = 91392;
    for (size_t i = 0; i < size; ++i) img[(kTrack18 + i) % img.size()] = data[i];
    // An odd first byte adds the error bytes.
    if (size && (data[0] & 1)) img.resize(kD64BytesWithErrors, data[0]);
    w.write("DISK.D64", img.data(), img.size());
    if (!drive_attach_image(*w.machine, 0, "DISK.D64")) return;
    bus.open(2, "#");
    bus.load("$");
    bus.load("*");
    bus.load("$*=S");
    bus.open(3, "?*,S,R");
    bus.read(3);
    bus.open(4, "*,R");
    bus.read(4);
    bus.command("S:A*");
    bus.command("V");
    bus.open(15, "B-A 0 18 0");
    bus.close(15);
    bus.open(15, "U1 2 0 18 1");
    bus.read(2, 300);
    bus.open(1, "NEW");
    bus.write(1, std::string(600, 'x'));
    bus.close(1);
    bus.load("NEW");
    bus.command("R:OTHER=NEW");
    bus.load("$");
    d64_read_snapshot(*w.machine, w.machine->drives[0].image.file);
}

void fuzz_header_file(World& w, Bus& bus, const uint8_t* data, size_t size) {
    w.write("FUZZ.P00", data, size);
    w.write("REL.R00", data, size);
    w.write("PLAIN.PRG", data, size);
    bus.load("$");
    bus.load("*");
    if (size > 10) bus.load(std::string(reinterpret_cast<const char*>(data) + 8, std::min<size_t>(size - 8, 16)));
    bus.command("C:JOINED=*,PLAIN");
    bus.command("R:RENAMED=FUZZ*");
    bus.open(2, "REL,L,\x10");
    bus.write(15, std::string("P\x62\x02\x00\x01", 5));
    bus.write(2, "record");
    bus.write(15, std::string("P\x62\x01\x00", 4));
    bus.read(2);
    bus.close(2);
    bus.open(3, "*,A");
    bus.write(3, "more");
    bus.close(3);
    bus.open(4, "*,R");
    bus.read(4);
    bus.open(4, "WRITTEN,W");
    bus.write(4, "written");
    bus.close(4);
    bus.load("$");
    bus.command("S:*");
}

void fuzz_names_and_commands(World& w, Bus& bus, const uint8_t* data, size_t size) {
    for (int storage = 0; storage < 2; ++storage) {
        if (storage == 1) {
            w.write("DISK.D64", w.formatted.data(), w.formatted.size());
            drive_attach_image(*w.machine, 0, "DISK.D64");
        }
        size_t pos = 0;
        int n = 0;
        while (pos < size && n < 64) {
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
                bus.read(sa);
                if (n % 4 == 0) bus.close(sa);
            }
            bus.read(15, 64);
            ++n;
        }
        close_all_files(*w.machine, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    World& w = world();
    w.reset();
    Bus bus{*w.machine, 0};
    bus.init();
    switch (data[0] % 3) {
    case 0: fuzz_image(w, bus, data + 1, size - 1); break;
    case 1: fuzz_header_file(w, bus, data + 1, size - 1); break;
    default: fuzz_names_and_commands(w, bus, data + 1, size - 1); break;
    }
    drive_shutdown(*w.machine);
    return 0;
}
