// A booted machine, a temporary current directory with the test's files and
// a headless host that drives the file manager as a user does: keys typed
// through the keyboard handler into the host key queue, mouse buttons pressed
// and released at text cells. The result is read from the text cells, the
// files and the machine.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"
#include "filemanager/filemanager.h"
#include "host/files.h"
#include "host/headless/headless_host.h"

// The headless host with a script of typed text and mouse steps, taken in
// order while the file manager waits. With the script used up the run ends
// (jump_to_exit), leaving the screen as it stood.
class PanelHost : public HeadlessHost {
public:
    void type(const std::string& keys) { steps_.push_back({keys, 0, 0, 0, false}); }
    // One set-1 byte as it stands (a key pressed without its release).
    void raw(uint8_t code) { steps_.push_back({std::string(1, static_cast<char>(code)), 0, 0, 0, false, true}); }
    void mouse(uint8_t buttons, int row, int col) { steps_.push_back({"", buttons, row, col, true}); }
    // Buttons down before the file manager starts (held from the emulation).
    void hold(uint8_t buttons) { buttons_ = buttons; }
    void click(int row, int col, uint8_t button = 1) {
        mouse(button, row, col);
        mouse(0, row, col);
    }

    void idle(Machine& m) override {
        for (;;) {
            if (!typist().done()) return HeadlessHost::idle(m);
            if (steps_.empty()) jump_to_exit();
            const Step s = steps_.front();
            steps_.pop_front();
            if (s.is_raw) {
                keyboard_interrupt(m, static_cast<uint8_t>(s.text[0]));
                return;
            }
            if (!s.is_mouse) {
                std::string error;
                if (!typist().add(s.text, 0, error)) ADD_FAILURE() << "untypable: " << s.text << ": " << error;
                continue;
            }
            buttons_ = s.buttons;
            row_ = s.row;
            col_ = s.col;
            return;
        }
    }
    bool mouse_present() override { return true; }
    uint8_t mouse_buttons() override { return buttons_; }
    void mouse_cell(int& row, int& col) override {
        row = row_;
        col = col_;
    }

private:
    struct Step {
        std::string text;
        uint8_t buttons;
        int row, col;
        bool is_mouse;
        bool is_raw = false;
    };
    std::deque<Step> steps_;
    uint8_t buttons_ = 0;
    int row_ = 0, col_ = 0;
};

class FileManagerTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<Machine> machine_ = std::make_unique<Machine>();
    Machine& m = *machine_;
    PanelHost host;

    void SetUp() override {
        char tmpl[] = "/tmp/tedbox-fm-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        machine_power_on(m);
        machine_reset(m);
        m.joysticks.mouse_present = true;
        start_in(dir);
    }
    void TearDown() override {
        files_close_all(host_files());
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir);
    }

    // The file services and the panel start in `where`, as the emulator
    // starts in its working directory.
    void start_in(const std::filesystem::path& where) {
        ASSERT_TRUE(files_init(host_files(), where.c_str()));
        file_manager_power_on(m);
        directory_table_power_on(m);
        file_manager_start(m, host);
    }

    // Runs the file manager with the script given so far, entered as the
    // main loop enters it. True when the user left it, false when the script
    // ran out while it waited.
    bool run() {
        try {
            finish_instruction(m, host);
            run_file_manager(m, host);
            return true;
        } catch (const LoopJump&) {
            return false;
        }
    }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
    void make_dir(const std::string& name) { std::filesystem::create_directory(dir / name); }

    static std::vector<uint8_t> prg(uint16_t addr, size_t n, uint8_t first = 1) {
        std::vector<uint8_t> v{static_cast<uint8_t>(addr), static_cast<uint8_t>(addr >> 8)};
        for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(first + i));
        return v;
    }
    // A "C64File" file: the header with a C64 name, then the body.
    static std::vector<uint8_t> c64file(const std::string& name, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> v = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
        v.resize(26, 0);
        for (size_t i = 0; i < name.size() && i < 16; ++i) v[8 + i] = static_cast<uint8_t>(name[i]);
        v.insert(v.end(), body.begin(), body.end());
        return v;
    }

    // --- The screen ---

    std::string row_text(int row) const { return text_row(host.text, row); }
    // Cells of a row as characters, trailing blanks kept.
    std::string cells(int row, int first, int last) const {
        std::string s;
        for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(text_char_at(host.text, row, c)));
        return s;
    }
    uint8_t attr(int row, int col) const { return text_attr_at(host.text, row, col); }
    // The name cells (11-18) of panel list line `line`.
    std::string panel_name(int line) const {
        std::string s = cells(2 + line, 11, 18);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The list line whose name cell is highlighted (black on light grey), or -1.
    int highlighted_line(int name_col = 11) const {
        int found = -1;
        for (int line = 0; line < 21; ++line)
            if (attr(2 + line, name_col) == 0x70) {
                if (found >= 0) return -2;  // more than one
                found = line;
            }
        return found;
    }
    std::string screen() const { return text_dump_utf8(host.text); }
    // List lines (other than `highlighted`) with a cell from column first to
    // last not in its plain colour: light grey, the machine-font cells from
    // machine_first to machine_last bright white.
    int lines_with_stale_colours(int highlighted, int first, int last, int machine_first, int machine_last) const {
        int stale = 0;
        for (int line = 0; line < 21; ++line) {
            if (line == highlighted) continue;
            for (int col = first; col <= last; ++col) {
                const uint8_t want = col >= machine_first && col <= machine_last ? 0x0F : 0x07;
                if (attr(2 + line, col) != want) {
                    ++stale;
                    break;
                }
            }
        }
        return stale;
    }

    // The panel row with this name (8.3 form, "GAME.PRG"), or -1.
    int table_row(const std::string& name) const {
        const DirectoryTable& t = m.directory_table;
        for (int r = 0; r < t.count; ++r) {
            char plain[13];
            row_plain_name(t.rows[r], plain);
            if (name == plain) return r;
        }
        return -1;
    }
    // Types the Down key until the highlight stands on the row `name`.
    std::string keys_to(const std::string& name) {
        read_directory(m);
        const int target = table_row(name);
        EXPECT_GE(target, 0) << name << " is not listed";
        const ListWindow& w = m.file_manager.panel;
        int at = w.top + w.row;
        std::string keys;
        for (; at < target; ++at) keys += "{DOWN}";
        for (; at > target; --at) keys += "{UP}";
        return keys;
    }

    static bool have_tool(const std::string& tool) {
        return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
    }
};
