// A powered-on machine whose host files live in a fresh temporary directory,
// with the datasette driven through the processor port as the firmware does
// it: $0001 bit 3 the motor (0 = on), bit 1 the write line, bit 4 the read
// line; time is cycle_count, set by the test.
//
// CtfImage builds images from the format's description (header words, block
// records, bit streams) independently of the deck's own code.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/machine.h"
#include "host/files.h"
#include "tape/tape.h"

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void put32(Bytes& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}
inline uint32_t le16(const Bytes& v, size_t at) { return v[at] | v[at + 1] << 8; }
inline uint32_t le32(const Bytes& v, size_t at) { return le16(v, at) | le16(v, at + 2) << 16; }

struct CtfBlock {
    uint8_t unit;
    Bytes data;
};

// header word 0 = 0, word 1 = head position, word 2 = blocks + 1; then each
// block: next-block offset (dword), unit (byte), data.
inline Bytes ctf_image(const std::vector<CtfBlock>& blocks, uint16_t current = 1) {
    Bytes v;
    put16(v, 0);
    put16(v, current);
    put16(v, static_cast<uint32_t>(blocks.size() + 1));
    for (const CtfBlock& b : blocks) {
        put32(v, static_cast<uint32_t>(v.size() + 5 + b.data.size()));
        v.push_back(b.unit);
        v.insert(v.end(), b.data.begin(), b.data.end());
    }
    return v;
}

// Bits of a bit string "0011..." packed most significant bit first; the last
// byte is padded with zeros.
inline Bytes pack_bits(const std::string& bits) {
    Bytes v((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') v[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return v;
}
inline std::string unpack_bits(const Bytes& v, size_t from, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        size_t bit = from * 8 + i;
        s += (v[bit / 8] & (0x80 >> (bit % 8))) ? '1' : '0';
    }
    return s;
}

class TapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tedbox-tape-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_TRUE(files_init(host_files(), dir_.c_str()));
        m_ = std::make_unique<Machine>();
        machine_power_on(*m_);
        m().cycle_count = 1000;
    }
    void TearDown() override {
        tape_detach_image(m());
        files_close_all(host_files());
        std::filesystem::remove_all(dir_);
    }
    Machine& m() { return *m_; }

    void write_file(const std::string& name, const Bytes& bytes) {
        std::FILE* f = std::fopen((dir_ / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    Bytes read_file(const std::string& name) {
        Bytes v;
        std::FILE* f = std::fopen((dir_ / name).c_str(), "rb");
        if (!f) return v;
        int c;
        while ((c = std::fgetc(f)) != EOF) v.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        return v;
    }
    void attach(const std::string& name, const Bytes& image) {
        write_file(name, image);
        ASSERT_TRUE(tape_attach_image(m(), name.c_str()));
    }

    void at(uint32_t t) { m().cycle_count = t; }
    void advance(uint32_t ticks) { m().cycle_count += ticks; }
    void keys(bool play, bool record) {
        m().keyboard.play = play;
        m().keyboard.record = record;
    }
    uint8_t port() { return m().mem.port_latch; }
    void write_port(uint8_t value) { write_byte(m(), 0x0001, value); }
    void motor_on() { write_port(static_cast<uint8_t>(port() & ~kPortMotorOff)); }
    void motor_off() { write_port(static_cast<uint8_t>(port() | kPortMotorOff)); }
    // The read line as the firmware sees it.
    int read_line() { return (read_byte(m(), 0x0001) & kPortReadLine) ? 1 : 0; }
    void toggle_write_line() { write_port(static_cast<uint8_t>(port() ^ kPortWriteLine)); }

    std::filesystem::path dir_;
    std::unique_ptr<Machine> m_;
};
