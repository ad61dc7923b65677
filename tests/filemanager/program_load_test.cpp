// Program files into RAM: address word, data, and the BASIC end pointers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/machine.h"
#include "filemanager/program_load.h"
#include "host/files.h"

namespace {

// Each test writes a small file into a fresh temporary directory served through HostFiles, loads
// it by name into a powered-on Machine, and checks RAM and, in some tests, the ProgramLoad result.
// SetUp must find the directory in place before files_init, and TearDown deletes it with
// everything written there.
struct ProgramLoadTest : ::testing::Test {
    std::filesystem::path dir;
    HostFiles files;
    std::unique_ptr<Machine> m = std::make_unique<Machine>();

    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/tedbox-load-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_TRUE(files_init(files, dir.c_str()));
        machine_power_on(*m);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write(const char* name, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // The address goes low byte first, then n bytes counting up from first: prg(0x1001, 200) gives
    // 01 10, then 1 to 200.
    static std::vector<uint8_t> prg(uint16_t addr, size_t n, uint8_t first = 1) {
        std::vector<uint8_t> v{static_cast<uint8_t>(addr), static_cast<uint8_t>(addr >> 8)};
        for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(first + i));
        return v;
    }
    uint16_t word(uint16_t a) const { return static_cast<uint16_t>(m->mem.ram[a] | m->mem.ram[a + 1] << 8); }
    void expect_pointers(uint16_t value) const {
        for (uint16_t a : {0x2D, 0x2F, 0x31, 0x9D}) EXPECT_EQ(word(a), value) << "pointer at " << a;
    }
};

TEST_F(ProgramLoadTest, BasicProgramSetsTheEndPointers) {
    write("PROG.PRG", prg(0x1001, 200));
    ProgramLoad r{};
    ASSERT_TRUE(load_program_file(*m, files, "PROG.PRG", &r));
    // The end is one past the last byte: $1001 + 200 = $10C9.
    EXPECT_EQ(r.end, 0x10C9);
    expect_pointers(0x10C9);
    EXPECT_EQ(m->mem.ram[0x1001], 1);
    EXPECT_EQ(m->mem.ram[0x1001 + 199], 200);
    EXPECT_EQ(m->mem.ram[0x10C9], 0);  // nothing beyond the data
}

TEST_F(ProgramLoadTest, EndsOutsideBasicLeaveThePointers) {
    // A filler that neither file's end address equals, so a write to any of the four pointers
    // shows up.
    for (uint16_t a : {0x2D, 0x2F, 0x31, 0x9D}) m->mem.ram[a] = m->mem.ram[a + 1] = 0x77;
    write("LOW.PRG", prg(0x0400, 5));        // end $0405 < $1009
    write("HIGH.PRG", prg(0xFCF0, 0x20));    // end $FD10 >= $FD00
    ASSERT_TRUE(load_program_file(*m, files, "LOW.PRG"));
    ASSERT_TRUE(load_program_file(*m, files, "HIGH.PRG"));
    expect_pointers(0x7777);
    EXPECT_EQ(m->mem.ram[0x0404], 5);
    EXPECT_EQ(m->mem.ram[0xFD0F], 0x20);
}

TEST_F(ProgramLoadTest, P0xFileLoadsLikeThePrgInside) {
    std::vector<uint8_t> p07 = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
    // The signature is padded to a 26-byte header; the program's address word follows at offset
    // 26.
    p07.resize(26, 0);
    std::vector<uint8_t> body = prg(0x1001, 40, 9);
    p07.insert(p07.end(), body.begin(), body.end());
    write("GAME.P07", p07);
    write("GAME.PRG", body);
    auto other = std::make_unique<Machine>();
    machine_power_on(*other);
    ASSERT_TRUE(load_program_file(*m, files, "GAME.P07"));
    ASSERT_TRUE(load_program_file(*other, files, "GAME.PRG"));
    // Both machines start alike, so comparing all of RAM also catches header bytes stored
    // anywhere.
    EXPECT_EQ(0, std::memcmp(m->mem.ram, other->mem.ram, kRamSize));
    expect_pointers(0x1029);
}

TEST_F(ProgramLoadTest, DataPastTheTopOfRamAreDropped) {
    write("WRAP.PRG", prg(0xFFFE, 4, 0x50));
    // Marks the two cells where the third and fourth bytes would land if the address wrapped.
    m->mem.ram[0] = m->mem.ram[1] = 0xEE;
    ProgramLoad r{};
    ASSERT_TRUE(load_program_file(*m, files, "WRAP.PRG", &r));
    EXPECT_EQ(m->mem.ram[0xFFFE], 0x50);
    EXPECT_EQ(m->mem.ram[0xFFFF], 0x51);
    EXPECT_EQ(m->mem.ram[0x0000], 0xEE);
    EXPECT_EQ(m->mem.ram[0x0001], 0xEE);
    EXPECT_EQ(r.bytes_loaded, 2u);
    // The end still counts all four bytes, modulo 64K: $FFFE + 4 = $10002, kept as $0002.
    EXPECT_EQ(r.end, 0x0002);
    EXPECT_FALSE(r.pointers_set);
}

TEST_F(ProgramLoadTest, FilesWithoutAnAddressLoadNothing) {
    write("ONE.PRG", {0x01});
    // One byte short: 26 of header plus half an address word.
    std::vector<uint8_t> short_p00(27, 0);
    write("SHORT.P00", short_p00);
    Machine before = *m;
    EXPECT_FALSE(load_program_file(*m, files, "ONE.PRG"));
    EXPECT_FALSE(load_program_file(*m, files, "SHORT.P00"));
    EXPECT_FALSE(load_program_file(*m, files, "MISSING.PRG"));
    EXPECT_EQ(0, std::memcmp(m->mem.ram, before.mem.ram, kRamSize));
}

}  // namespace
