// tedbox in a real window, as a user meets it: under a virtual X display
// (Xvfb), keys and clicks from xdotool, a dropped file through the test
// hook that posts SDL's drop event. A program that saves a file shows that
// a started program really ran.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "app_fixture.h"

namespace {

std::string tedbox_path() {
    std::string run = TEDBOX_RUN_PATH;
    return run.substr(0, run.size() - std::string("-run").size());
}

// 10 SAVE"OUT",8 (the PC-file drive stores it as OUT.P00)
std::vector<uint8_t> saving_program() {
    std::vector<uint8_t> prg = {0x01, 0x10, 0x10, 0x10, 0x0A, 0x00, 0x94, '"', 'O', 'U', 'T', '"', ',', '8', 0};
    prg.push_back(0);
    prg.push_back(0);
    return prg;
}

class Window : public AppDir {
protected:
    static inline int display_ = 0;
    static inline pid_t xvfb_ = 0;
    static inline pid_t wm_ = 0;
    pid_t tedbox_ = 0;

    static void SetUpTestSuite() {
        // Xvfb picks a free display itself and writes its number once it is
        // ready (-displayfd): the tests run as parallel processes, and a
        // display chosen by probing for lock files could be taken twice.
        const std::string number_file = "/tmp/tedbox-xvfb-" + std::to_string(getpid());
        const std::string cmd = "Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp 7>" + number_file +
                                " >/dev/null 2>&1 & echo $!";
        FILE* p = popen(cmd.c_str(), "r");
        int pid = 0;
        if (p && fscanf(p, "%d", &pid) == 1) xvfb_ = pid;
        if (p) pclose(p);
        for (int i = 0; i < 200 && !display_; ++i) {
            std::ifstream in(number_file);
            std::string line;
            if (std::getline(in, line) && !in.eof() && !line.empty()) display_ = std::stoi(line);
            else std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::remove(number_file.c_str());
        for (int i = 0; i < 100; ++i) {
            const std::string probe = "DISPLAY=:" + std::to_string(display_) + " xdotool getdisplaygeometry >/dev/null 2>&1";
            if (std::system(probe.c_str()) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A window manager, as on a desktop: full screen is its service. Its
        // own key bindings (Print Screen runs a screenshot tool) are left out.
        const std::string rc = "/tmp/tedbox-openbox-" + std::to_string(display_) + ".xml";
        std::ofstream(rc) << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                             "<keyboard></keyboard></openbox_config>\n";
        const std::string wm = "DISPLAY=:" + std::to_string(display_) + " openbox --config-file " + rc +
                               " >/dev/null 2>&1 & echo $!";
        p = popen(wm.c_str(), "r");
        pid = 0;
        if (p && fscanf(p, "%d", &pid) == 1) wm_ = pid;
        if (p) pclose(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    static void TearDownTestSuite() {
        if (wm_) kill(wm_, SIGTERM);
        if (xvfb_) kill(xvfb_, SIGTERM);
        std::remove(("/tmp/tedbox-openbox-" + std::to_string(display_) + ".xml").c_str());
    }
    void TearDown() override {
        if (tedbox_) kill(tedbox_, SIGKILL);
        AppDir::TearDown();
    }

    std::string env() const { return "env DISPLAY=:" + std::to_string(display_) + " SDL_AUDIODRIVER=dummy "; }

    // Starts tedbox in the test's directory; its output goes to OUTPUT.TXT.
    void start(const std::string& args, const std::string& extra_env = "") {
        const std::string cmd = "cd '" + dir.string() + "' && " + env() + extra_env + " " + tedbox_path() + " " +
                                args + " >OUTPUT.TXT 2>&1 & echo $!";
        FILE* p = popen(cmd.c_str(), "r");
        int pid = 0;
        ASSERT_TRUE(p && fscanf(p, "%d", &pid) == 1);
        pclose(p);
        tedbox_ = pid;
        int status = -1;
        const std::string id = shell(env() + "xdotool search --sync --onlyvisible --name '^tedbox'", status);
        ASSERT_EQ(status, 0) << "no window";
        window_ = id.substr(0, id.find('\n'));
        xdo("windowfocus " + window_);
    }
    void xdo(const std::string& args) {
        int status = -1;
        shell(env() + "xdotool " + args, status);
        EXPECT_EQ(status, 0) << args;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // A file named `name` (or, for a name without extension, with any one).
    bool wait_for_file(const std::string& name, int seconds = 20) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (std::filesystem::exists(dir / name)) return true;
            for (const auto& e : std::filesystem::directory_iterator(dir))
                if (e.path().stem() == name && name.find('.') == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Waits for tedbox to end: its exit status and output.
    int wait_exit(std::string& output) {
        int status = -1;
        for (int i = 0; i < 100; ++i) {
            if (kill(tedbox_, 0) != 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        int rc = 0;
        if (waitpid(tedbox_, &rc, WNOHANG) == tedbox_) status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        tedbox_ = 0;
        std::ifstream in(dir / "OUTPUT.TXT");
        output.assign(std::istreambuf_iterator<char>(in), {});
        return status;
    }
    bool running() const { return tedbox_ && kill(tedbox_, 0) == 0; }
    // The tedbox process itself: the started shell or one of its descendants.
    pid_t tedbox_process() const {
        std::vector<pid_t> todo = {tedbox_};
        while (!todo.empty()) {
            const pid_t pid = todo.back();
            todo.pop_back();
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            if (std::getline(comm, name) && name == "tedbox") return pid;
            std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
            for (pid_t child; children >> child;) todo.push_back(child);
        }
        return 0;
    }

    std::string window_;
};

TEST_F(Window, AFileOnTheCommandLineRunsAndTheHotKeysWork) {
    write("SAVER.PRG", saving_program());
    start("SAVER.PRG");
    EXPECT_TRUE(wait_for_file("OUT")) << "the program did not run";
    xdo("key F7");
    EXPECT_TRUE(wait_for_file("TEDBOX01.PNG", 5));
    xdo("key F6");
    xdo("key Pause");
    xdo("key Pause");
    xdo("key F6");
    xdo("key F8");
    int status = -1;
    const std::string geometry = shell(env() + "xdotool getwindowgeometry " + window_, status);
    EXPECT_NE(geometry.find("1280x800"), std::string::npos) << "full screen: " << geometry;
    xdo("key F8");
    // The right button asks; N goes back; F10 quits at once.
    xdo("mousemove --window " + window_ + " 300 300 click 3");
    xdo("key n");
    EXPECT_TRUE(running()) << "N went back";
    xdo("key F10");
    std::string out;
    wait_exit(out);
    EXPECT_NE(out.find("Emulation's finished"), std::string::npos) << out;
}

TEST_F(Window, ADroppedProgramRunsAndPrintScreenAsksBeforeItAborts) {
    write("SAVER.PRG", saving_program());
    start("", "TEDBOX_TEST_DROP=" + (dir / "SAVER.PRG").string());
    EXPECT_TRUE(wait_for_file("OUT")) << "the dropped program did not run";
    xdo("key Print");
    EXPECT_TRUE(running()) << "Print Screen asks first";
    xdo("key y");
    std::string out;
    wait_exit(out);
    EXPECT_NE(out.find("Emulation's  aborted"), std::string::npos) << out;
}

TEST_F(Window, ADiskDroppedOnTheFileManagerIsAttachedAndNothingRuns) {
    // The file manager is open when the disk arrives; back in BASIC a SAVE
    // to drive 8 goes into the image, not into the current directory.
    write("SAVER.PRG", saving_program());
    int status = -1;
    shell("cc1541 -q -n DROP -f saver -w SAVER.PRG drop.d64", status);
    ASSERT_EQ(status, 0);
    std::filesystem::remove(dir / "SAVER.PRG");
    const auto before = std::filesystem::file_size(dir / "drop.d64");
    std::ifstream original(dir / "drop.d64", std::ios::binary);
    const std::string image_before{std::istreambuf_iterator<char>(original), {}};
    start("", "TEDBOX_TEST_DROP=" + (dir / "drop.d64").string() + " TEDBOX_TEST_DROP_MS=4000");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the boot
    xdo("key F12");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the drop comes meanwhile
    xdo("key Escape");
    // Held for a few frames each, as a hand types: the firmware scans the
    // keyboard once a frame.
    std::string typing;
    for (const char* k : {"s", "a", "v", "e", "shift+2", "x", "shift+2", "comma", "8", "Return"}) {
        const std::string key(k);
        const bool shifted = key.rfind("shift+", 0) == 0;
        const std::string base = shifted ? key.substr(6) : key;
        typing += std::string(shifted ? "keydown shift sleep 0.06 " : "") + "keydown " + base + " sleep 0.08 keyup " +
                  base + (shifted ? " sleep 0.06 keyup shift" : "") + " sleep 0.08 ";
    }
    xdo(typing);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::ifstream after(dir / "drop.d64", std::ios::binary);
    const std::string image_after{std::istreambuf_iterator<char>(after), {}};
    EXPECT_EQ(std::filesystem::file_size(dir / "drop.d64"), before);
    EXPECT_TRUE(image_after != image_before) << "the SAVE did not reach the image";
    EXPECT_FALSE(wait_for_file("X", 1)) << "the SAVE went to the PC files";
    EXPECT_FALSE(wait_for_file("OUT", 1)) << "the disk's program ran";
    xdo("key F10");
}

// SIGTERM while the file manager waits for a key, SIGHUP while the machine
// runs: tedbox leaves as F10 leaves it, with the exit line.
TEST_F(Window, TerminationSignalsLeaveAsF10Does) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        start("");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the boot
        if (sig == SIGTERM) xdo("key F12");
        const pid_t pid = tedbox_process();
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        std::string out;
        wait_exit(out);
        EXPECT_NE(kill(pid, 0), 0) << "still running";
        EXPECT_NE(out.find("Emulation's finished, average frame rate -- "), std::string::npos) << out;
    }
}

TEST_F(Window, WithoutADisplayTedboxSaysWhyAndExits) {
    int status = -1;
    const std::string out = shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " +
                                      tedbox_path(),
                                  status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("tedbox: cannot open a window: "), std::string::npos) << out;
    shell(tedbox_path() + " A.PRG B.PRG", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(shell(tedbox_path() + " --help", status).find("usage: tedbox [FILE]"), std::string::npos);
    EXPECT_EQ(status, 0);
}

}  // namespace
