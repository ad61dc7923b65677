// Pause, warp and the hot keys of the desktop, on a booted machine with the
// headless host; numbered screenshots in a directory.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>

#include "app_fixture.h"
#include "core/machine.h"
#include "filemanager/autostart.h"
#include "host/files.h"
#include "host/headless/headless_host.h"
#include "host/screenshot.h"
#include "input/hot_keys.h"

namespace {

constexpr uint8_t kMotorOff = 0x08;  // processor port bit 3

// Records the machine each time the paused machine waits.
class PauseHost : public HeadlessHost {
public:
    struct Seen {
        uint32_t cycles, ticks, frames;
        uint16_t budget;
    };
    std::vector<Seen> seen;
    // Records before the base class handles the wait, so each entry shows the machine as it was on
    // entering that wait.
    void pause_wait(Machine& m) override {
        seen.push_back({m.cycle_count, m.tick_count, m.frame_count, m.slot_budget});
        HeadlessHost::pause_wait(m);
    }
};

// Runs the machine inside the test process, with the test's directory as the root of its host
// files. A test may therefore read the machine's fields directly, and files it writes with write
// are the ones the machine sees.
class RunControl : public AppDir {
protected:
    std::unique_ptr<Machine> machine_ = std::make_unique<Machine>();
    // Bound to the object above, so machine_ has to stay declared first: members are initialised
    // in declaration order.
    Machine& m = *machine_;
    void SetUp() override {
        AppDir::SetUp();
        // dir is only set by AppDir::SetUp, so the base call has to come before this.
        ASSERT_TRUE(files_init(host_files(), dir.c_str()));
        machine_power_on(m);
    }
    void TearDown() override {
        // Host files are closed before the directory that holds them is removed.
        files_close_all(host_files());
        AppDir::TearDown();
    }
};

TEST_F(RunControl, PausedNoSlotRunsAndTheBudgetDoesNotGrow) {
    PauseHost host;
    host.set_frame_limit(80);
    host.schedule_pause(50);
    // The frame count stands at 50 during the pause, yet events set for 51 and 52 still arrive,
    // through the waits. Four key events and the second pause key make the five waits expected
    // below.
    for (int i = 0; i < 4; ++i) host.schedule_key(51, 0x00);  // events while paused: nothing runs
    host.schedule_pause(52);
    machine_start(m, host);
    machine_run(m, host);
    ASSERT_EQ(host.seen.size(), 5u);
    for (const PauseHost::Seen& s : host.seen) {
        EXPECT_EQ(s.cycles, host.seen[0].cycles);
        EXPECT_EQ(s.ticks, host.seen[0].ticks);
        EXPECT_EQ(s.frames, 50u);
        EXPECT_EQ(s.budget, host.seen[0].budget);
    }
    EXPECT_FALSE(m.run.paused);
    // The 30 frames after frame 50 run only if the second pause key resumed the machine.
    EXPECT_EQ(host.frames(), 80u) << "the machine went on after the pause";
}

TEST_F(RunControl, F10AndTheQuitBoxStillWorkWhilePaused) {
    PauseHost host;
    host.set_frame_limit(500);
    host.schedule_pause(50);
    // Make code $44, then its release, the same code with bit 7 set. The run must end at frame 50,
    // far below the limit of 500, and without the aborted flag that the quit box sets.
    host.schedule_key(51, 0x44);  // F10
    host.schedule_key(51, 0xC4);
    machine_start(m, host);
    machine_run(m, host);
    EXPECT_EQ(host.frames(), 50u);
    EXPECT_FALSE(m.aborted);

    // SysRq while paused: the box; N goes back (still paused, no frame more),
    // SysRq and Y abort.
    machine_power_on(m);
    PauseHost again;
    again.set_frame_limit(500);
    again.schedule_pause(50);
    for (uint8_t code : {0x54, 0xD4}) again.schedule_key(51, code);
    std::string error;
    // The answers are spaced one step after each SysRq, so the box is already open when its key
    // arrives: box 51, N 52, box 53, Y 54.
    ASSERT_TRUE(again.typist().add("n", 52, error));
    for (uint8_t code : {0x54, 0xD4}) again.schedule_key(53, code);
    ASSERT_TRUE(again.typist().add("y", 54, error));
    machine_start(m, again);
    machine_run(m, again);
    EXPECT_TRUE(m.aborted);
    EXPECT_EQ(again.frames(), 50u);
}

// The table spells out the rule: warp alone is enough; otherwise tape_warp, a running motor and
// either PLAY or RECORD are all needed.
TEST_F(RunControl, WarpByTheKeyOrWhileTheDatasetteMotorTurns) {
    struct Case {
        bool warp, tape_warp, motor_on, play, record, warped;
    } const cases[] = {
        {false, true, false, false, false, false}, {false, true, true, true, false, true},
        {false, true, true, false, true, true},    {false, true, true, false, false, false},
        {false, true, false, true, false, false},  {false, false, true, true, false, false},
        {true, false, false, false, false, true},  {true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.warp << c.tape_warp << c.motor_on << c.play << c.record);
        m.run.warp = c.warp;
        m.run.tape_warp = c.tape_warp;
        // The motor bit is active low: $C0 turns the motor on and $C8 stops it. The OR binds
        // tighter than the conditional, so it applies to the second value only.
        m.mem.port_latch = c.motor_on ? 0xC0 : 0xC0 | kMotorOff;
        m.keyboard.play = c.play;
        m.keyboard.record = c.record;
        EXPECT_EQ(warp_active(m), c.warped);
    }
    // The last case left warp set, so finding it clear below shows that power-on resets it.
    machine_power_on(m);
    EXPECT_TRUE(m.run.tape_warp) << "on by default";
    EXPECT_FALSE(m.run.warp);
}

TEST_F(RunControl, ATapeLoadRunsInWarpAndTheWarpEndsWithIt) {
    write("HELLO.PRG", basic_print_program("HI"));
    write("T.CTF", {0, 0, 1, 0, 1, 0});
    int status = -1;
    // A separate tedbox-run process records the tape first; the machine in this process then loads
    // the finished file.
    run("--frames 2500 --load HELLO.PRG --tape T.CTF --keys NUMLOCK@110 --type-at 120 --type 'SAVE\"HELLO\"\\n'",
        status);
    ASSERT_EQ(status, 0);
    HeadlessHost host;
    host.set_frame_limit(3000);
    machine_start(m, host);
    Autostart autostart;
    std::string error;
    ASSERT_TRUE(autostart.begin(m, host, (dir / "T.CTF").string(), AutostartWhen::start_up, error)) << error;
    uint32_t warped = 0;
    // The autostart advances only when called at each frame end. The callback holds references to
    // autostart and warped, so both must outlive machine_run.
    host.every_frame([&](Machine& mm) {
        autostart.frame_end(mm);
        if (warp_active(mm)) ++warped;
    });
    machine_run(m, host);
    EXPECT_GT(warped, 100u) << "the load ran in warp";
    EXPECT_FALSE(warp_active(m)) << "the motor stopped, the warp ended";
}

TEST_F(RunControl, HotKeysOfTheTableReachTheMachineAndTheHost) {
    HeadlessHost host;
    // Scan codes are only taken in by the interrupt routine; the hot key acts at the frame-end
    // poll. Shift must therefore still be down at the poll, which is why its release is sent after
    // tap returns.
    auto tap = [&](std::initializer_list<uint8_t> codes) {
        for (uint8_t c : codes) keyboard_interrupt(m, c);
        frame_end_poll(m, host);
    };
    tap({0x40, 0xC0});                     // F6
    EXPECT_TRUE(m.run.warp);
    tap({0x40, 0xC0});
    EXPECT_FALSE(m.run.warp);
    tap({0x2A, 0x40, 0xC0});               // Shift+F6, Shift let go after the frame end
    keyboard_interrupt(m, 0xAA);
    // tape_warp is on after power-on, so one Shift+F6 turns it off, while warp stays as plain F6
    // left it.
    EXPECT_FALSE(m.run.tape_warp);
    EXPECT_FALSE(m.run.warp);
    tap({0x42, 0xC2});                     // F8
    tap({0x36, 0x42, 0xC2});               // Shift+F8 (Right Shift)
    keyboard_interrupt(m, 0xB6);
    tap({0x41, 0xC1});                     // F7
    // Pause has its own entry point instead of a scan code, so tap cannot send it and the poll is
    // called by hand.
    keyboard_pause_key(m);
    frame_end_poll(m, host);
    EXPECT_TRUE(m.run.paused);
    const std::vector<HotAction> expected = {HotAction::warp, HotAction::warp, HotAction::tape_warp,
                                             HotAction::full_screen, HotAction::picture_view,
                                             HotAction::screenshot, HotAction::pause};
    EXPECT_EQ(host.hot_keys_seen(), expected);
    EXPECT_EQ(m.loop_continuation, LoopContinuation::run_slot);
    EXPECT_TRUE(std::filesystem::exists(dir / "TEDBOX01.PNG")) << "F7 in the headless host";

    // Every table row is a distinct key and Shift state; none is a Plus/4 key.
    std::set<std::pair<int, int>> keys;
    for (int i = 0; i < kHotKeyCount; ++i) {
        const HotKey& k = kHotKeyTable[i];
        // second is false when the pair is already in the set. One make code with and without
        // Shift counts as two different keys.
        EXPECT_TRUE(keys.insert({k.make_code, static_cast<int>(k.shift)}).second) << k.key;
        if (k.make_code) {
            EXPECT_EQ(scan_code_entry(k.make_code), kEntryHotKey) << k.key;
        }
    }
}

// Reads the 8-byte signature and the big-endian width at offset 16 and height at 20. A width of
// 320 is stored as 00 00 01 40. A file shorter than 24 bytes fails the stream test.
bool is_png_of_frame(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const unsigned w = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    const unsigned h = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
    return in && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 && w == 320 && h == 207;
}

TEST_F(RunControl, ScreenshotsTakeTheLowestFreeNumberAndNeverReplaceAFile) {
    EXPECT_EQ(screenshot_name(1), "TEDBOX01.PNG");
    EXPECT_EQ(screenshot_name(99), "TEDBOX99.PNG");
    EXPECT_EQ(screenshot_name(100), "TEDBOX100.PNG");
    write("TEDBOX01.PNG", {'k', 'e', 'e', 'p'});
    write("tedbox02.png", {'k', 'e', 'e', 'p'});  // another case is the same name to the file panel
    write("TEDBOX04.PNG", {'k', 'e', 'e', 'p'});
    std::string name;
    // Numbers 1, 2 and 4 are taken, the second by a lower-case name, so the gap at 3 is filled
    // first and the next picture skips to 5.
    ASSERT_TRUE(save_numbered_screenshot(dir.string(), m, name));
    EXPECT_EQ(name, "TEDBOX03.PNG");
    EXPECT_TRUE(is_png_of_frame(dir / name));
    ASSERT_TRUE(save_numbered_screenshot(dir.string(), m, name));
    EXPECT_EQ(name, "TEDBOX05.PNG");
    EXPECT_EQ(std::filesystem::file_size(dir / "TEDBOX01.PNG"), 4u);
    EXPECT_EQ(std::filesystem::file_size(dir / "TEDBOX04.PNG"), 4u);
    // Nothing but the pictures is left behind (the temporary file is gone).
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++files;
    }
    // Three files written above plus two pictures.
    EXPECT_EQ(files, 5);

    // A directory that cannot be written: no picture, nothing left.
    chmod(dir.c_str(), 0555);
    // Root may write despite the directory's mode, so the refusal can only be checked for other
    // users.
    const bool root = geteuid() == 0;
    if (!root) {
        EXPECT_FALSE(save_numbered_screenshot(dir.string(), m, name));
    }
    // Write permission is needed again, or TearDown could not delete the files inside.
    chmod(dir.c_str(), 0755);
}

}  // namespace
