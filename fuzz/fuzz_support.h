// Shared pieces of the fuzz targets: a scratch directory on a memory file
// system, a booted Machine to copy for each input, and the computer's side of
// the drive's bus handshakes.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/machine.h"
#include "drive/drive.h"
#include "drive/drive_private.h"
#include "host/files.h"

namespace fuzz {

// A directory of its own for the target's files (one per program: the first
// call's tag names it), removed at exit. The host file layer syncs what it
// writes, which costs milliseconds on a disk, so the files live on /dev/shm
// where that exists; the directory is reached through a link in /tmp, since
// every path is resolved from the root by listing each directory on the way,
// and /dev is long and needs a stat for every device.
inline const std::string& scratch_dir(const char* tag) {
    static std::string real;
    static const std::string dir = [tag] {
        std::string link = std::string("/tmp/tedbox-") + tag + "-XXXXXX";
        if (!std::filesystem::is_directory("/dev/shm")) {
            if (!mkdtemp(link.data())) std::abort();
            return link;
        }
        real = std::string("/dev/shm/tedbox-") + tag + "-XXXXXX";
        if (!mkdtemp(real.data())) std::abort();
        link.replace(link.size() - 6, 6, real.substr(real.size() - 6));
        if (symlink(real.c_str(), link.c_str()) != 0) std::abort();
        return link;
    }();
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(real.empty() ? dir : real, ec);
            std::filesystem::remove(dir, ec);
        });
        return true;
    }();
    (void)registered;
    return dir;
}

// Removes everything inside the scratch directory.
inline void clear_dir(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
}

// A directory `levels` deep inside `root` ("root/D/D/.../D"), made afresh
// after emptying `root`. For the front ends, which can leave a directory by
// "..": each level stands for one step up that still ends inside `root`.
inline std::string deep_dir(const std::string& root, int levels) {
    clear_dir(root);
    std::string dir = root;
    for (int i = 0; i < levels; ++i) {
        dir += "/D";
        if (mkdir(dir.c_str(), 0755) != 0) std::abort();
    }
    return dir;
}

// Writes the file in place: pages the file already has are reused, which on
// a memory file system saves freeing and allocating them again.
inline void write_file(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) std::abort();
    if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) std::abort();
    ::close(fd);
}

// A machine powered on and reset once; each input starts from a copy of it
// (a Machine holds no pointers), which is far cheaper than powering on anew.
inline const Machine& booted_machine() {
    static const std::unique_ptr<Machine> booted = [] {
        auto m = std::make_unique<Machine>();
        machine_power_on(*m);
        machine_reset(*m);
        return m;
    }();
    return *booted;
}

inline void copy_machine(Machine& to, const Machine& from) {
    std::memcpy(static_cast<void*>(&to), &from, sizeof(Machine));
}

// Harness code: no coverage of its own, so that its loop over every byte
// sent or read feeds neither the comparison hooks nor the features.
#define FUZZ_HARNESS __attribute__((no_sanitize("coverage")))

// The computer's side of the TIA handshakes, as the KERNAL does them.
struct Bus {
    Machine& m;
    int unit;
    // Data bytes of an exchange (name, data sent or read) after the first
    // `handshaken` ones go to the drive's byte step directly, as the strobe
    // would hand them over, without the register handshake for each: for the
    // targets whose subject is the DOS and its storage rather than the port,
    // which then spend their time there. The first bytes of every exchange
    // still take the whole handshake.
    size_t handshaken = SIZE_MAX;
    FUZZ_HARNESS void set(uint8_t r, uint8_t v) { tia_write(m, unit, r, v); }
    FUZZ_HARNESS uint8_t send(uint8_t code, uint8_t byte) {
        set(kTiaPA, code);
        set(kTiaPA, byte);
        set(kTiaPC, 0x00);
        const uint8_t s = tia_read(m, unit, kTiaPB) & 3;
        set(kTiaPA, 0x00);
        set(kTiaPC, 0x40);
        return s;
    }
    FUZZ_HARNESS uint8_t receive(uint8_t& status) {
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
    // A byte requested of a talking drive without the handshake: the
    // request code in PA and the status bits cleared, as the computer's
    // write of the code leaves them, then the drive's step.
    FUZZ_HARNESS uint8_t take(uint8_t& status) {
        uint8_t* r = m.drives[unit].tia.reg;
        r[kTiaPA] = 0x84;
        r[kTiaPB] &= static_cast<uint8_t>(~kTiaStatusMask);
        talk_byte(m, unit);
        status = r[kTiaPB] & kTiaStatusMask;
        return r[kTiaPA];
    }
    FUZZ_HARNESS void init() {
        set(kTiaDDRA, 0xFF);
        set(kTiaDDRC, 0x40);
        set(kTiaPA, 0);
        set(kTiaPC, 0x40);
    }
    // A data byte to a listening drive, handshaken or handed over directly.
    FUZZ_HARNESS void put(size_t index, char c) {
        DriveUnit& d = m.drives[unit];
        const uint8_t byte = static_cast<uint8_t>(c);
        if (index < handshaken) send(0x83, byte);
        else if (d.bus_state == BUS_OPEN_NAME) collect_command_byte(d, byte);
        else if (d.bus_state == BUS_LISTEN_DATA) write_channel_byte(m, unit, byte);
        else send(0x83, byte);  // whatever the port makes of it
    }
    FUZZ_HARNESS void open(uint8_t sa, const std::string& name) {
        send(0x81, 0x20);
        send(0x82, static_cast<uint8_t>(0xF0 | sa));
        for (size_t i = 0; i < name.size(); ++i) put(i, name[i]);
        send(0x81, 0x3F);
    }
    FUZZ_HARNESS void close(uint8_t sa) {
        send(0x81, 0x20);
        send(0x82, static_cast<uint8_t>(0xE0 | sa));
        send(0x81, 0x3F);
    }
    FUZZ_HARNESS void write(uint8_t sa, const std::string& bytes) {
        send(0x81, 0x20);
        send(0x82, static_cast<uint8_t>(0x60 | sa));
        for (size_t i = 0; i < bytes.size(); ++i) put(i, bytes[i]);
        send(0x81, 0x3F);
    }
    // Reads until the drive reports the end or an error, or `limit` bytes;
    // the bytes go to `out` when given. A drive that did not take the TALK
    // (no channel free) has nothing to send: the KERNAL would time out.
    FUZZ_HARNESS size_t read(uint8_t sa, size_t limit, std::string* out = nullptr) {
        send(0x81, 0x40);
        send(0x82, static_cast<uint8_t>(0x60 | sa));
        size_t n = 0;
        uint8_t s = 0;
        while (n < limit && m.drives[unit].bus_state == BUS_TALK_DATA) {
            const uint8_t b = n < handshaken ? receive(s) : take(s);
            if (out) out->push_back(static_cast<char>(b));
            ++n;
            if (s) break;
        }
        send(0x81, 0x5F);
        return n;
    }
    FUZZ_HARNESS void load(const std::string& name, size_t limit) {
        open(0, name);
        read(0, limit);
        close(0);
    }
    FUZZ_HARNESS void command(const std::string& text) { write(15, text + "\r"); }
    // The status line: its number.
    FUZZ_HARNESS int status() {
        std::string line;
        read(15, 64, &line);
        if (line.size() < 2 || line[0] < '0' || line[0] > '9' || line[1] < '0' || line[1] > '9') return -1;
        return (line[0] - '0') * 10 + (line[1] - '0');
    }
};

}  // namespace fuzz
