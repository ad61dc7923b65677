// Drive test fixture: a machine whose drives are reached through their TIA
// registers exactly as the KERNAL drives them (code into PA, byte into PA,
// STROBE low, wait for ACK, status from PB, PA 0, STROBE high; a byte
// request switches PA to input and closes with a second strobe), a scratch
// PC directory as the current directory, and helpers for images and files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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

namespace drive_test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The computer's side of the bus for one unit.
struct Bus {
    Machine& m;
    int unit;
    uint8_t st = 0;  // the KERNAL's status byte: OR of the status bits, $40 at the end of data

    Bus(Machine& machine, int u) : m(machine), unit(u) {}

    uint8_t reg(uint8_t r) const { return tia_read(m, unit, r); }
    void set(uint8_t r, uint8_t v) { tia_write(m, unit, r, v); }
    bool ack() const { return reg(kTiaPC) & kTiaAck; }

    // IOINIT's port set-up.
    void init() {
        set(kTiaDDRA, 0xFF);
        set(kTiaDDRB, 0x00);
        set(kTiaDDRC, 0x40);
        set(kTiaPA, 0x00);
        set(kTiaPC, 0x40);
    }

    // One byte to the drive after its code; returns PB's status bits.
    uint8_t send(uint8_t code, uint8_t byte) {
        set(kTiaPA, code);
        EXPECT_FALSE(ack()) << "ACK still high before a byte";
        set(kTiaPA, byte);
        set(kTiaPC, 0x00);
        EXPECT_TRUE(ack()) << "no ACK in the write that dropped STROBE";
        const uint8_t s = reg(kTiaPB) & kTiaStatusMask;
        st |= s;
        set(kTiaPA, 0x00);
        set(kTiaPC, 0x40);
        return s;
    }

    // One byte from the drive; status bits in *status.
    uint8_t receive(uint8_t* status = nullptr) {
        set(kTiaPA, 0x84);
        EXPECT_FALSE(ack());
        set(kTiaDDRA, 0x00);
        set(kTiaPC, 0x00);
        EXPECT_TRUE(ack());
        const uint8_t s = reg(kTiaPB) & kTiaStatusMask;
        st |= s == 3 ? 0x40 : s;
        if (status) *status = s;
        const uint8_t byte = reg(kTiaPA);
        set(kTiaPC, 0x40);
        EXPECT_FALSE(ack());
        set(kTiaDDRA, 0xFF);
        set(kTiaPA, 0x00);
        set(kTiaPC, 0x00);
        EXPECT_TRUE(ack());
        set(kTiaPC, 0x40);
        return byte;
    }

    uint8_t listen() { return send(0x81, 0x20); }
    uint8_t talk() { return send(0x81, 0x40); }
    uint8_t unlisten() { return send(0x81, 0x3F); }
    uint8_t untalk() { return send(0x81, 0x5F); }
    uint8_t second(uint8_t b) { return send(0x82, b); }
    uint8_t data(uint8_t b) { return send(0x83, b); }

    // OPEN sa with a name: LISTEN, $F0+sa, the name, UNLISTEN. Returns the
    // status bits of the UNLISTEN (where the open runs).
    uint8_t open(uint8_t sa, const Bytes& name) {
        listen();
        second(static_cast<uint8_t>(0xF0 | sa));
        for (uint8_t b : name) data(b);
        return unlisten();
    }
    uint8_t open(uint8_t sa, const std::string& name) { return open(sa, bytes_of(name)); }
    uint8_t close(uint8_t sa) {
        listen();
        second(static_cast<uint8_t>(0xE0 | sa));
        return unlisten();
    }

    // TALK, DATA sa, byte requests until the end of data (or an error, or
    // `limit` bytes), UNTALK. *status gets the OR of the status bits.
    Bytes read(uint8_t sa, uint8_t* status = nullptr, size_t limit = 1 << 20) {
        talk();
        second(static_cast<uint8_t>(0x60 | sa));
        Bytes out;
        uint8_t all = 0;
        while (out.size() < limit) {
            uint8_t s;
            const uint8_t b = receive(&s);
            all |= s;
            if (s & kTiaStatusError && s != kTiaStatusEnd) break;
            out.push_back(b);
            if (s == kTiaStatusEnd) break;
        }
        untalk();
        if (status) *status = all;
        return out;
    }

    // LISTEN, DATA sa, the bytes, UNLISTEN; the OR of the status bits.
    uint8_t write(uint8_t sa, const Bytes& bytes) {
        listen();
        second(static_cast<uint8_t>(0x60 | sa));
        uint8_t all = 0;
        for (uint8_t b : bytes) all |= data(b);
        return static_cast<uint8_t>(all | unlisten());
    }

    // A command for channel 15 as PRINT#15 sends it (with a carriage return).
    uint8_t command(const std::string& text) {
        Bytes b = bytes_of(text);
        b.push_back(0x0D);
        return write(15, b);
    }

    // The status line without its carriage return.
    std::string status() {
        Bytes b = read(15);
        std::string s(b.begin(), b.end());
        if (!s.empty() && s.back() == '\r') s.pop_back();
        return s;
    }

    // The KERNAL's LOAD: open sa 0, read everything, close. The file's bytes
    // (load address included); *ok false when the first byte failed.
    Bytes load(const std::string& name, bool* ok = nullptr) {
        open(0, name);
        uint8_t s = 0;
        Bytes b = read(0, &s);
        close(0);
        if (ok) *ok = !(s & kTiaStatusError) || s == kTiaStatusEnd;
        return b;
    }

    // The KERNAL's SAVE: open sa 1, the bytes, close. The OR of the status bits.
    uint8_t save(const std::string& name, const Bytes& bytes) {
        uint8_t s = open(1, name);
        s |= write(1, bytes);
        s |= close(1);
        return s;
    }
};

// A scratch directory made the current directory of the host file services.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char tmpl[] = "/tmp/tedbox-drive-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        path = tmpl;
        if (!files_init(host_files(), path.c_str())) std::abort();
    }
    ~TempDir() {
        files_close_all(host_files());
        std::filesystem::remove_all(path);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream f(file(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes read(const std::string& name) const {
        std::ifstream f(file(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path / name); }
};

struct DriveTest : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    Machine& m = *machine;
    Bus bus{m, 0};

    void SetUp() override {
        machine_power_on(m);
        bus.init();
    }
    void TearDown() override { drive_shutdown(m); }

    // A blank 174,848-byte image formatted by our DOS, attached to unit 0.
    void attach_formatted(const std::string& file = "DISK.D64", const std::string& header = "N:TEST DISK,AB") {
        dir.write(file, Bytes(kD64Bytes, 0));
        ASSERT_TRUE(drive_attach_image(m, 0, file.c_str()));
        bus.command(header);
        ASSERT_EQ(bus.status(), "00, OK,00,00");
    }
};

// Linear sector offset in an image.
inline size_t d64_offset(int t, int s) {
    int first = t <= 17 ? (t - 1) * 21 : t <= 24 ? 357 + (t - 18) * 19 : t <= 30 ? 490 + (t - 25) * 18
                                                                                  : 598 + (t - 31) * 17;
    return static_cast<size_t>(first + s) * 256;
}

// A program file: load address then `n` bytes counting from `first`.
inline Bytes program(uint16_t addr, size_t n, uint8_t first = 0) {
    Bytes b{static_cast<uint8_t>(addr), static_cast<uint8_t>(addr >> 8)};
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(first + i * 7));
    return b;
}

// Runs a shell command; its standard output, and whether it exited 0.
inline bool run_tool(const std::string& cmd, std::string* out = nullptr) {
    std::string full = cmd + " 2>&1";
    FILE* p = popen(full.c_str(), "r");
    if (!p) return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int rc = pclose(p);
    if (out) *out = text;
    return rc == 0;
}

inline bool have_tool(const char* name) {
    return run_tool(std::string("command -v ") + name + " >/dev/null");
}

}  // namespace drive_test
