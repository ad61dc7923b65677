// The published single-step records of the NMOS 6502 (10,000 per opcode):
// one instruction from a given state, compared cycle by cycle (address, value,
// read or write), with the cycle count, the final registers and the final RAM.
//
// Where this CPU differs from the chip on purpose, or the data is wrong, the
// comparison names the exception (see `Expectation` below). Every other
// difference is a fault of the CPU.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cpu/opcodes.h"
#include "cpu_fixture.h"

namespace {

using cpu_test::hex;

struct State {
    uint16_t pc;
    uint8_t s, a, x, y, p;
    int nram;
    uint16_t ram_addr[16];
    uint8_t ram_value[16];
};

struct Cycle {
    uint16_t addr;
    uint8_t value;
    bool write;
};

struct Record {
    char name[10];
    State initial, final;
    int ncycles;
    Cycle cycles[16];
};

// Reads the records of one gzip file, back to back, in the converter's
// layout (big-endian addresses).
class RecordReader {
public:
    explicit RecordReader(const std::string& path) : file_(gzopen(path.c_str(), "rb")) {}
    ~RecordReader() {
        if (file_) gzclose(file_);
    }
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    bool ok() const { return file_ != nullptr; }

    bool next(Record& r) {
        if (!bytes(reinterpret_cast<uint8_t*>(r.name), 10)) return false;
        r.name[9] = 0;
        if (!state(r.initial) || !state(r.final)) return false;
        uint8_t n;
        if (!bytes(&n, 1) || n > 16) return false;
        r.ncycles = n;
        for (int i = 0; i < n; ++i) {
            uint8_t c[4];
            if (!bytes(c, 4)) return false;
            r.cycles[i] = Cycle{static_cast<uint16_t>(c[0] << 8 | c[1]), c[2], c[3] == 'w'};
        }
        return true;
    }

private:
    bool bytes(uint8_t* out, unsigned n) { return gzread(file_, out, n) == static_cast<int>(n); }

    bool state(State& s) {
        uint8_t h[8];
        if (!bytes(h, 8) || h[7] > 16) return false;
        s.pc = static_cast<uint16_t>(h[0] << 8 | h[1]);
        s.s = h[2];
        s.a = h[3];
        s.x = h[4];
        s.y = h[5];
        s.p = h[6];
        s.nram = h[7];
        for (int i = 0; i < s.nram; ++i) {
            uint8_t e[3];
            if (!bytes(e, 3)) return false;
            s.ram_addr[i] = static_cast<uint16_t>(e[0] << 8 | e[1]);
            s.ram_value[i] = e[2];
        }
        return true;
    }

    gzFile file_;
};

bool is_jam(uint8_t opcode) { return cpu::op_of(opcode) == cpu::Op::JAM; }

bool is_nop_abs_x(uint8_t opcode) {
    return cpu::op_of(opcode) == cpu::Op::NOP && cpu::mode_of(opcode) == cpu::Mode::abx;
}

bool is_high_byte_store(uint8_t opcode) {
    const cpu::Op op = cpu::op_of(opcode);
    return op == cpu::Op::SHA || op == cpu::Op::SHX || op == cpu::Op::SHY || op == cpu::Op::SHS;
}

// Whether the indexing of the instruction at the initial PC crosses a page.
bool indexing_crosses_page(const FlatBus& b, uint8_t opcode) {
    const CpuCore& c = b.cpu;
    const uint8_t operand = b.ram[static_cast<uint16_t>(c.PC + 1)];
    switch (cpu::mode_of(opcode)) {
    case cpu::Mode::abx: return operand + c.X > 0xFF;
    case cpu::Mode::aby: return operand + c.Y > 0xFF;
    case cpu::Mode::izy: return b.ram[operand] + c.Y > 0xFF;
    default: return false;
    }
}

// What the record must show, after the known exceptions.
struct Expectation {
    int ncycles;
    bool skip = false;              // JAM: the data shows a halted chip; this CPU resets
    bool any_store_value = false;   // SHA & co. across a page: the data's value is not the chip's
};

Expectation expectation(const Record& r, const FlatBus& b, uint8_t opcode) {
    Expectation e{r.ncycles};
    if (is_jam(opcode)) e.skip = true;
    // The data's NOP abs ($0C) lacks its last cycle: the chip and this CPU take 4.
    if (opcode == 0x0C) e.ncycles = r.ncycles + 1;
    // The data's NOP abs,X across a page lacks its last cycle: the chip and this CPU take 5.
    if (is_nop_abs_x(opcode) && indexing_crosses_page(b, opcode)) e.ncycles = r.ncycles + 1;
    // SHA, SHX, SHY and SHS across a page store at the normally indexed address
    // with H + 1 of the unindexed base; the data uses H of the indexed address.
    if (is_high_byte_store(opcode) && indexing_crosses_page(b, opcode)) e.any_store_value = true;
    return e;
}

struct OpcodeResult {
    int records = 0;
    int skipped = 0;
    int adjusted = 0;  // compared with one of the named exceptions
    int failures = 0;
    std::string first_failure;
};

std::string describe(const Record& r, const std::string& what) {
    return std::string("record \"") + r.name + "\": " + what;
}

// Runs one record; returns an empty string when it matches.
std::string check_record(FlatBus& b, const Record& r, OpcodeResult& result) {
    for (int i = 0; i < r.initial.nram; ++i) b.ram[r.initial.ram_addr[i]] = r.initial.ram_value[i];
    CpuCore& c = b.cpu;
    c.PC = r.initial.pc;
    c.S = r.initial.s;
    c.A = r.initial.a;
    c.X = r.initial.x;
    c.Y = r.initial.y;
    c.P = r.initial.p | 0x30;  // this CPU keeps bits 4 and 5 set
    c.next_step = kStepFetchOpcode;
    c.irq_marker = kNoStep;
    b.irq_line = false;

    const uint8_t opcode = b.ram[c.PC];
    const Expectation e = expectation(r, b, opcode);
    if (e.skip) {
        ++result.skipped;
        return {};
    }
    if (e.ncycles != r.ncycles || e.any_store_value) ++result.adjusted;

    // One cycle at a time, noting which cycles make no bus access.
    flat_clear_log(b);
    bool idle[32];
    int ncycles = 0;
    do {
        const int before = b.log_count;
        flat_run_step(b);
        if (b.log_count > before + 1) return describe(r, "more than one access in cycle " + std::to_string(ncycles + 1));
        idle[ncycles++] = b.log_count == before;
    } while (c.next_step != kStepFetchOpcode && ncycles < 32);

    if (ncycles != e.ncycles)
        return describe(r, "cycles " + std::to_string(ncycles) + ", expected " + std::to_string(e.ncycles));
    int access = 0;
    uint16_t store_addr = 0;
    bool store_excluded = false;
    for (int i = 0; i < ncycles; ++i) {
        if (idle[i]) continue;  // the chip's dummy read here is not made: matched by position
        const FlatBusAccess& got = b.log[access++];
        if (i >= r.ncycles) return describe(r, "access in cycle " + std::to_string(i + 1) + " beyond the data");
        const Cycle& want = r.cycles[i];
        const bool value_free = e.any_store_value && got.write;
        if (value_free) {
            store_addr = got.addr;
            store_excluded = true;
        }
        if (got.addr != want.addr || got.write != want.write || (!value_free && got.value != want.value))
            return describe(r, "cycle " + std::to_string(i + 1) + ": " + (got.write ? "write " : "read ") +
                                   hex(got.value, 2) + " at " + hex(got.addr, 4) + ", expected " +
                                   (want.write ? "write " : "read ") + hex(want.value, 2) + " at " +
                                   hex(want.addr, 4));
    }

    const State& f = r.final;
    if (c.PC != f.pc || c.S != f.s || c.A != f.a || c.X != f.x || c.Y != f.y || (c.P & 0xCF) != (f.p & 0xCF))
        return describe(r, "registers PC " + hex(c.PC, 4) + " S " + hex(c.S, 2) + " A " + hex(c.A, 2) + " X " +
                               hex(c.X, 2) + " Y " + hex(c.Y, 2) + " P " + hex(c.P & 0xCF, 2) + ", expected PC " +
                               hex(f.pc, 4) + " S " + hex(f.s, 2) + " A " + hex(f.a, 2) + " X " + hex(f.x, 2) +
                               " Y " + hex(f.y, 2) + " P " + hex(f.p & 0xCF, 2));
    for (int i = 0; i < f.nram; ++i) {
        if (store_excluded && f.ram_addr[i] == store_addr) continue;
        if (b.ram[f.ram_addr[i]] != f.ram_value[i])
            return describe(r, "RAM " + hex(f.ram_addr[i], 4) + " = " + hex(b.ram[f.ram_addr[i]], 2) +
                                   ", expected " + hex(f.ram_value[i], 2));
    }
    return {};
}

void run_opcode(const std::string& dir, int opcode, int limit, OpcodeResult& result) {
    static const char kDigits[] = "0123456789abcdef";
    const std::string path = dir + "/" + kDigits[opcode >> 4] + kDigits[opcode & 15] + ".bin.gz";
    RecordReader reader(path);
    if (!reader.ok()) {
        result.failures = 1;
        result.first_failure = "cannot open " + path;
        return;
    }
    auto b = cpu_test::flat_cpu();
    Record r;
    while (result.records < limit && reader.next(r)) {
        ++result.records;
        std::string failure = check_record(*b, r, result);
        if (!failure.empty() && result.failures++ == 0) result.first_failure = failure;
        // leave the RAM clear for the next record
        for (int i = 0; i < r.initial.nram; ++i) b->ram[r.initial.ram_addr[i]] = 0;
        for (int i = 0; i < r.final.nram; ++i) b->ram[r.final.ram_addr[i]] = 0;
    }
}

// Runs `limit` records of every opcode on all cores and reports per opcode.
void run_all(int limit) {
    const std::string dir = std::string(TEDBOX_SHARED_DIR) + "/testdata/cpu/harte6502_bin";
    {
        RecordReader probe(dir + "/a9.bin.gz");
        if (!probe.ok()) GTEST_SKIP() << "single-step data not found in " << dir;
    }
    std::vector<OpcodeResult> results(256);
    std::atomic<int> next_opcode{0};
    const unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int op = next_opcode++; op < 256; op = next_opcode++) run_opcode(dir, op, limit, results[op]);
        });
    for (auto& t : pool) t.join();

    int total = 0, skipped = 0, adjusted = 0;
    for (int op = 0; op < 256; ++op) {
        const OpcodeResult& r = results[op];
        total += r.records;
        skipped += r.skipped;
        adjusted += r.adjusted;
        EXPECT_EQ(r.failures, 0) << "opcode " << hex(static_cast<unsigned>(op), 2) << " ("
                                 << cpu::kOpcodeMap[op].mnemonic << "): " << r.failures << " of " << r.records
                                 << " records differ; first: " << r.first_failure;
        EXPECT_GT(r.records, 0) << "no records for opcode " << hex(static_cast<unsigned>(op), 2);
        if (!is_jam(static_cast<uint8_t>(op))) {
            EXPECT_EQ(r.skipped, 0);
        }
    }
    std::printf("single-step records run: %d, JAM records not compared: %d, compared with an exception: %d\n",
                total, skipped, adjusted);
}

// A sample of every opcode for the normal suite.
TEST(SingleStep, FirstThousandRecordsOfEveryOpcode) { run_all(1000); }

// All 2,560,000 records (make test-full).
TEST(FullSingleStep, AllRecordsOfEveryOpcode) { run_all(10000); }

}  // namespace
