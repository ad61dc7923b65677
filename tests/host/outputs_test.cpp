// The program's own files named by host paths: inputs open only when they are
// regular files (a directory, a FIFO or a device is refused at once, never
// read or waited on), and outputs (WAV, PNG, snapshots, numbered
// screenshots) appear complete or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/machine.h"
#include "host/files.h"
#include "host/png.h"
#include "host/screenshot.h"
#include "host/wav.h"

namespace fs = std::filesystem;

namespace {

class HostOutputs : public ::testing::Test {
protected:
    fs::path dir;
    HostFiles& hf = host_files();

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tedbox-out-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        ASSERT_TRUE(files_init(hf, dir.c_str()));
    }
    void TearDown() override {
        hf.faults = HostFaults{};
        files_close_all(hf);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::set<std::string> names() {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
};

TEST_F(HostOutputs, OnlyRegularFilesAreOpenedAndNothingWaits) {
    write(dir / "good.bin", "abc");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);  // an open for reading would block
    fs::create_directory(dir / "sub");
    const struct {
        std::string path;
        const char* reason;
    } refused[] = {
        {(dir / "sub").string(), "is a directory"},
        {(dir / "pipe").string(), "is not a regular file (a device, pipe or socket)"},
        {"/dev/null", "is not a regular file (a device, pipe or socket)"},
        {(dir / "missing").string(), "No such file or directory"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        std::string why;
        std::vector<uint8_t> data = {1};
        EXPECT_FALSE(files_read_host(hf, c.path, data, 100, &why));
        EXPECT_EQ(why, c.reason);
        EXPECT_TRUE(data.empty());
        EXPECT_EQ(files_open_host(hf, c.path, OpenMode::read_only, &why), kNoHandle);
    }
    std::vector<uint8_t> data;
    std::string why;
    ASSERT_TRUE(files_read_host(hf, (dir / "good.bin").string(), data, 3, &why)) << why;
    EXPECT_EQ(data, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_FALSE(files_read_host(hf, (dir / "good.bin").string(), data, 2, &why));
    EXPECT_EQ(why, "is too large");
    for (int h = 0; h < kMaxOpenFiles; ++h) EXPECT_LT(hf.open_files[h].fd, 0) << "handle " << h << " left open";
}

// A write that fails part way (a full disk) leaves the file that was there
// and no temporary file; the reason is the disk's.
TEST_F(HostOutputs, FailedOutputsLeaveTheOldFileAndNothingElse) {
    auto m = std::make_unique<Machine>();
    machine_power_on(*m);
    const struct {
        const char* name;
        bool (*write)(const std::string& path, const Machine& m, std::string* why);
    } outputs[] = {
        {"out.wav",
         [](const std::string& p, const Machine&, std::string* why) {
             static const int16_t s[4000] = {};
             return write_wav_file(p.c_str(), s, 4000, 48000, 1, why);
         }},
        {"out.png", [](const std::string& p, const Machine& mm, std::string* why) {
             return write_machine_frame_png(p.c_str(), mm, why);
         }},
        {"out.c2f", [](const std::string& p, const Machine&, std::string* why) {
             const std::vector<uint8_t> image(65586, 7);
             return files_write_host_atomic(host_files(), p, image.data(), image.size(), why);
         }},
    };
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        const fs::path path = dir / o.name;
        write(path, "old");
        for (int fault = 0; fault < 2; ++fault) {
            hf.faults = HostFaults{};
            if (fault == 0) {
                hf.faults.write_budget = 100;  // the disk fills after 100 bytes
                hf.faults.write_errno = ENOSPC;
            } else {
                hf.faults.sync_errno = EIO;    // full only when the data go out
            }
            std::string why;
            EXPECT_FALSE(o.write(path.string(), *m, &why));
            EXPECT_EQ(why, fault == 0 ? "the disk is full" : "input/output error");
            EXPECT_EQ(read(path), "old");
            EXPECT_EQ(names(), std::set<std::string>{o.name});
        }
        hf.faults = HostFaults{};
        std::string why;
        ASSERT_TRUE(o.write(path.string(), *m, &why)) << why;
        EXPECT_GT(fs::file_size(path), 100u);
        EXPECT_EQ(names(), std::set<std::string>{o.name});
        fs::remove(path);
    }
    // A numbered screenshot on a full disk: no number is taken.
    hf.faults.write_budget = 10;
    std::string name;
    EXPECT_FALSE(save_numbered_screenshot(dir.string(), *m, name));
    EXPECT_TRUE(names().empty());
}

TEST_F(HostOutputs, OutputsAreRefusedWhereTheyCannotGo) {
    fs::create_directory(dir / "sub");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const uint8_t data[3] = {1, 2, 3};
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {dir / "sub", "is a directory"},
        {dir / "pipe", "is not a regular file (a device, pipe or socket)"},
        {dir / "nodir" / "x.wav", "its directory does not exist"},
        // Read-only for everyone, as in the file panel, even for root.
        {dir / "locked" / "x.wav", "its directory is write-protected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string why;
        EXPECT_FALSE(files_write_host_atomic(hf, c.path.string(), data, 3, &why));
        EXPECT_EQ(why, c.reason);
    }
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    // A read-only file is not replaced.
    write(dir / "kept.c2f", "old");
    fs::permissions(dir / "kept.c2f", fs::perms::owner_read);
    std::string why;
    EXPECT_FALSE(files_write_host_atomic(hf, (dir / "kept.c2f").string(), data, 3, &why));
    EXPECT_EQ(why, "write-protected or no permission");
    EXPECT_EQ(read(dir / "kept.c2f"), "old");
}

// An output named by a symbolic link goes into the file the link points to;
// the link stays.
TEST_F(HostOutputs, AnOutputThroughALinkReplacesItsTarget) {
    fs::create_directory(dir / "real");
    write(dir / "real" / "target.wav", "old");
    fs::create_symlink(dir / "real" / "target.wav", dir / "link.wav");
    const uint8_t data[3] = {'n', 'e', 'w'};
    std::string why;
    ASSERT_TRUE(files_write_host_atomic(hf, (dir / "link.wav").string(), data, 3, &why)) << why;
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    EXPECT_EQ(read(dir / "real" / "target.wav"), "new");
    EXPECT_EQ(names(), (std::set<std::string>{"link.wav", "real"}));
}

}  // namespace
