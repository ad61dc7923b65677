// Runs tedbox-run as a user does, in a fresh directory with the test's files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Each test gets its own temporary directory, made in SetUp and removed with all its contents in
// TearDown. write puts input files there, shell runs a command with that directory as its current
// one, and run does the same with the tedbox-run binary in front.
class AppDir : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array.
        char tmpl[] = "/tmp/tedbox-app-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write(const std::filesystem::path& name, const std::vector<uint8_t>& bytes) {
        // The name may hold subdirectories, so they are created first.
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Standard output and error of a shell command run in dir; status set.
    std::string shell(const std::string& cmd, int& status) {
        // The cd happens in the child shell, so the test process keeps its own current directory.
        const std::string full = "cd '" + dir.string() + "' && timeout 120 " + cmd + " 2>&1";
        std::string out;
        FILE* p = popen(full.c_str(), "r");
        // status is left untouched here, so callers set it to -1 beforehand.
        if (!p) return "";
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int rc = pclose(p);
        // A shell ended by a signal has no exit code and gives -1.
        status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return out;
    }
    std::string run(const std::string& args, int& status) {
        return shell(std::string(TEDBOX_RUN_PATH) + " " + args, status);
    }
};

// A BASIC program at $1001: 10 PRINT "<text>".
inline std::vector<uint8_t> basic_print_program(const std::string& text) {
    // Address after this line: link 2, line number 2, token, space and quote 3, the text, closing
    // quote and zero 2. HELLO gives $1001 + 14 = $100F.
    const uint16_t next = static_cast<uint16_t>(0x1001 + 2 + 2 + 3 + text.size() + 2);
    std::vector<uint8_t> prg;
    for (uint8_t b : {uint8_t{0x01}, uint8_t{0x10}, static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8),
                      uint8_t{0x0A}, uint8_t{0x00}, uint8_t{0x99}, uint8_t{' '}, uint8_t{'"'}})
        prg.push_back(b);  // load address, link, line 10, PRINT "
    for (char c : text) prg.push_back(static_cast<uint8_t>(c));
    // The first zero ends the line; the other two are a null link that ends the program.
    for (uint8_t b : {uint8_t{'"'}, uint8_t{0}, uint8_t{0}, uint8_t{0}}) prg.push_back(b);
    return prg;
}
