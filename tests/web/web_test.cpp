// The web build in a real browser: the page built with emscripten, served on
// 127.0.0.1 and opened in headless Chromium (run_page.py), whose self-test
// boots the machine, types with key events, saves to drive 8, opens a
// program built with cc65 and measures the frame rate paced by the clock and
// the samples that reach the sound output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_fixture.h"

namespace {

// The value of "key" in the page's flat JSON report, as its raw text
// (strings without their quotes; escapes other than \n and \" are kept).
std::string json_value(const std::string& json, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    size_t at = json.find(tag);
    if (at == std::string::npos) return "";
    at += tag.size();
    if (json[at] != '"') {
        size_t end = json.find_first_of(",}", at);
        return json.substr(at, end - at);
    }
    std::string out;
    for (size_t i = at + 1; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\' && i + 1 < json.size()) {
            ++i;
            out += json[i] == 'n' ? '\n' : json[i];
        } else {
            out += json[i];
        }
    }
    return out;
}

std::string hex_of_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream hex;
    char c;
    while (in.get(c)) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
        hex << b;
    }
    return hex.str();
}

class WebPage : public AppDir {
protected:
    bool on_path(const char* name) {
        int status = 0;
        shell(std::string("sh -c 'command -v ") + name + "'", status);
        return status == 0;
    }
};

TEST_F(WebPage, BootsTypesSavesRunsAProgramAndKeepsTheFrameRate) {
#ifndef TEDBOX_WEB_SITE
    GTEST_SKIP() << "emscripten is not installed (no emcmake when configured): the web page is not built; "
                    "install the Debian package emscripten and configure again";
#else
    if (!on_path("chromium") && !on_path("chromium-browser") && !std::getenv("TEDBOX_CHROMIUM"))
        GTEST_SKIP() << "no chromium on PATH (install the Debian package chromium, or set TEDBOX_CHROMIUM)";
    const std::string site = TEDBOX_WEB_SITE;
    ASSERT_EQ(access((site + "/tedbox.wasm").c_str(), R_OK), 0) << "the web build failed (see the build's output): no page in " << site;

    // A program nobody here wrote: cc65's hello sample, built for the plus4.
    const std::string work = dir.string();
    int status = 0;
    shell("cp /usr/share/cc65/samples/hello.c . && cl65 -t plus4 -O -o hello.prg hello.c", status);
    ASSERT_EQ(status, 0) << "cl65 could not build cc65's hello sample";

    std::string report = shell("python3 " TEDBOX_WEB_TEST_DIR "/run_page.py " + site + " " + work +
                                   "/hello.prg 'Hello world!' 100",
                               status);
    // The report is the JSON line; anything the driver printed before it goes.
    if (const size_t json_at = report.find("{\""); json_at != std::string::npos) report.erase(0, json_at);
    ASSERT_EQ(status, 0) << "no report from the page: " << report;
    ASSERT_EQ(json_value(report, "error"), "") << report;

    EXPECT_EQ(json_value(report, "ready"), "true") << "no READY. on the screen:\n" << report;
    EXPECT_EQ(json_value(report, "printed"), "true")
        << "PRINT 2+3*4 typed with key events did not print 14:\n" << json_value(report, "screen_after_print");
    EXPECT_EQ(json_value(report, "program_ran"), "true")
        << "the opened PRG did not run:\n" << json_value(report, "screen_after_program");

    // The page's save to drive 8 is the file the native runner saves from
    // the same typing, under the same name.
    ASSERT_EQ(json_value(report, "saved"), "true") << json_value(report, "screen_after_save");
    run("--frames 900 --type '10 PRINT 7\\nSAVE\"WEBSAVE\",8\\n'", status);
    ASSERT_EQ(status, 0);
    const std::string native = hex_of_file(work + "/WEBSAVE.P00");
    ASSERT_FALSE(native.empty()) << "the native runner saved no WEBSAVE.P00";
    EXPECT_NE(report.find("[\"WEBSAVE.P00\",\"" + native + "\"]"), std::string::npos)
        << "the page's file system does not hold the same WEBSAVE.P00 (" << native << "):\n" << report;

    // 886,724 slots a second at 17,784 slots a frame (312 lines of 57).
    const double expected = 886724.0 / (312 * 57);
    const double rate = std::atof(json_value(report, "frames_per_second").c_str());
    EXPECT_NEAR(rate, expected, expected * 0.01) << report;
    std::printf("web page: %.3f frames a second (machine: %.3f)\n", rate, expected);

    // The sound output (an AudioWorklet; the browser is started with
    // autoplay allowed) gets its samples at the device's rate.
    const double sound_rate = std::atof(json_value(report, "sound_rate").c_str());
    ASSERT_GT(sound_rate, 0) << "no sound output in the page: " << report;
    const double samples = std::atof(json_value(report, "samples_per_second").c_str());
    EXPECT_NEAR(samples, sound_rate, sound_rate * 0.02) << report;
#endif
}

}  // namespace
