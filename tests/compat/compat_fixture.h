// Compat test fixture: programs built with cc65 for the plus4 target (the
// tests' own and the cc65 samples, compiled by the build into
// TEDBOX_COMPAT_DIR) run on the whole machine booted from the built-in
// firmware. A program is put into RAM as the file manager loads it and
// started with RUN typed through the PC keyboard path; the test then polls
// the text screen. A scratch directory is the current directory, so a drive
// without an image serves its PC files; D64 images are made there with
// cc1541 and read back with cbmconvert.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/screen_text.h"
#include "drive/drive.h"
#include "drive/drive_fixture.h"
#include "filemanager/program_load.h"
#include "firmware/harness.h"

// Skips a test whose peer tool is missing.
#define COMPAT_NEED(tool) \
    if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh --test installs it)"

namespace compat {

using drive_test::Bytes;
using drive_test::bytes_of;
using drive_test::have_tool;
using drive_test::run_tool;

// A whole host file (empty if it cannot be read).
inline Bytes file_bytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A program built by the build: its PRG file's bytes.
inline Bytes program_file(const std::string& name) {
    return file_bytes(std::string(TEDBOX_COMPAT_DIR) + "/" + name + ".prg");
}

// The power-on function-key texts: KEYBUF's 8 lengths, then the texts.
inline Bytes power_on_keys() {
    const std::vector<std::string> texts = {"GRAPHIC", "DLOAD\"",  "DIRECTORY\r", "SCNCLR\r",
                                            "DSAVE\"",  "RUN\r",    "LIST\r",      "HELP\r"};
    Bytes b;
    for (const std::string& t : texts) b.push_back(static_cast<uint8_t>(t.size()));
    for (const std::string& t : texts) b.insert(b.end(), t.begin(), t.end());
    return b;
}

struct CompatTest : ::testing::Test {
    drive_test::TempDir dir;    // first: the machine's drives serve its PC files
    fw::Booted box;
    Machine& m = *box.m;
    uint32_t started_at = 0;    // frame at which RUN was typed

    void TearDown() override { drive_shutdown(m); }

    // Puts the program into RAM as the file manager does and types RUN.
    void start(const std::string& name) {
        const Bytes prg = program_file(name);
        ASSERT_GT(prg.size(), 2u) << name << ".prg was not built";
        ASSERT_TRUE(load_program_bytes(m, prg.data(), static_cast<uint32_t>(prg.size()), false));
        started_at = m.frame_count;
        ASSERT_TRUE(box.type_pc("RUN\n"));
    }

    std::string screen() const { return screen_text(m); }
    std::string row(int r) const { return screen().substr(static_cast<size_t>(r) * 41, 40); }
    bool screen_has(const std::string& text) const { return screen().find(text) != std::string::npos; }

    // Where the machine stands, for failure messages: the screen (a crash
    // into the monitor shows its register line), the CPU and ST.
    std::string state() const {
        char regs[96];
        std::snprintf(regs, sizeof regs, "PC=$%04X A=$%02X X=$%02X Y=$%02X S=$%02X P=$%02X ST=$%02X frame %u\n",
                      m.cpu.PC, m.cpu.A, m.cpu.X, m.cpu.Y, m.cpu.S, m.cpu.P, m.mem.ram[0x90],
                      m.frame_count - started_at);
        return std::string(regs) + screen();
    }

    // Runs frame by frame until the text is on the screen; false after
    // max_frames without it.
    bool wait_for(const std::string& text, uint32_t max_frames = 300) {
        for (uint32_t f = 0; f < max_frames; ++f) {
            if (screen_has(text)) return true;
            box.run(1);
        }
        return screen_has(text);
    }

    // BASIC is back in direct mode with "ready." just above the cursor.
    bool at_ready() const {
        const int r = box.cursor_row();
        return m.mem.ram[0x3A] == 0xFF && r > 0 && row(r - 1).rfind("ready.", 0) == 0;
    }
    bool wait_ready(uint32_t max_frames = 300) {
        for (uint32_t f = 0; f < max_frames && !at_ready(); ++f) box.run(1);
        return at_ready();
    }

    // The screen's lines from the one after "run" on, trailing blanks cut,
    // up to the first that equals `last` (all of them when none does).
    std::vector<std::string> lines_after_run(const std::string& last) const {
        std::vector<std::string> lines;
        const std::string s = screen();
        size_t at = s.find("\nrun");
        if (at == std::string::npos) return lines;
        at = s.find('\n', at + 1) + 1;
        while (at < s.size()) {
            const size_t end = s.find('\n', at);
            std::string l = s.substr(at, end - at);
            l.erase(l.find_last_not_of(' ') + 1);
            lines.push_back(l);
            if (l == last) break;
            at = end + 1;
        }
        return lines;
    }

    void type(const std::string& text) { ASSERT_TRUE(box.type_pc(text)) << text; }

    // A D64 image made by cc1541 in the scratch directory from (name, type,
    // contents) files, attached to `unit` unless it is negative.
    void make_image(const std::string& image, const std::vector<std::tuple<std::string, std::string, Bytes>>& files,
                    int unit = 0) {
        std::string args;
        int n = 0;
        for (const auto& [name, type, bytes] : files) {
            const std::string host = "in" + std::to_string(n++) + ".bin";
            dir.write(host, bytes);
            args += " -f '" + name + "' -T " + type + " -w '" + dir.file(host) + "'";
        }
        std::string out;
        ASSERT_TRUE(run_tool("cc1541 -q -n compat -i 'c1 2a'" + args + " '" + dir.file(image) + "'", &out)) << out;
        for (int i = 0; i < n; ++i) std::filesystem::remove(dir.file("in" + std::to_string(i) + ".bin"));
        if (unit >= 0) {
            ASSERT_TRUE(drive_attach_image(m, unit, image.c_str()));
        }
    }

    // cc1541's listing of an image (of a copy: cc1541 rewrites what it lists).
    std::string cc1541_listing(const std::string& image) {
        std::filesystem::copy_file(dir.file(image), dir.file("LISTED.D64"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::string out;
        EXPECT_TRUE(run_tool("cc1541 '" + dir.file("LISTED.D64") + "'", &out)) << out;
        return out;
    }

    // Extracts an image with cbmconvert into a fresh folder, where each
    // file is "name.seq", "name.prg" ...; the folder.
    std::filesystem::path extract(const std::string& image) {
        const std::filesystem::path out = dir.path / "extracted";
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        std::string log;
        EXPECT_TRUE(run_tool("cd '" + out.string() + "' && cbmconvert -N -d '" + dir.file(image) + "'", &log)) << log;
        return out;
    }
};

}  // namespace compat
