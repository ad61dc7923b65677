// The TED's own voices (sound mode 3): programs run on the whole machine
// (CPU, TED, main loop, headless host) set the sound registers and the
// captured sound -- the stream a WAV file gets -- is measured: pitch from
// 110,840 / (1024 - F), volume steps, D/A playback, noise, alias products.
// Below them the voices' counters and the slot of each register write.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "audio_measure.h"
#include "core/bus.h"
#include "cpu/cpu.h"
#include "host/headless/headless_host.h"
#include "snapshot/snapshot.h"
#include "sound_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 48000;

double ted_hz(uint16_t f) { return 110840.0 / (1024 - f); }

// Runs a program at $1000 for `frames` frames in TED mode (the start mode)
// and returns the captured sound.
std::vector<int16_t> run_program(const std::vector<uint8_t>& code, int frames) {
    auto m = std::make_unique<Machine>();
    HeadlessHost host;
    host.set_audio_capture(true);
    host.set_frame_limit(static_cast<uint32_t>(frames));
    machine_power_on(*m);
    machine_start(*m, host);
    EXPECT_EQ(m->host_config & 3, kSoundModeTed);
    std::copy(code.begin(), code.end(), m->mem.ram + 0x1000);
    m->cpu.PC = 0x1000;
    cpu_set_fetch(m->cpu);
    machine_run(*m, host);
    EXPECT_EQ(host.audio_rate(), kRate);
    return host.audio();
}

// SEI, no TED interrupts, both voices' frequencies (the other bits of $FF10
// and $FF12 as they are), $FF11 = ctl, then JMP *.
std::vector<uint8_t> tone_program(uint16_t f1, uint16_t f2, uint8_t ctl) {
    std::vector<uint8_t> p = {
        0x78, 0xA9, 0x00, 0x8D, 0x0A, 0xFF,                                   // sei; lda #0; sta $FF0A
        0xA9, static_cast<uint8_t>(f1), 0x8D, 0x0E, 0xFF,                     // lda #<f1; sta $FF0E
        0xAD, 0x12, 0xFF, 0x29, 0xFC, 0x09, static_cast<uint8_t>(f1 >> 8),    // lda $FF12; and #$FC; ora #>f1
        0x8D, 0x12, 0xFF,                                                     // sta $FF12
        0xA9, static_cast<uint8_t>(f2), 0x8D, 0x0F, 0xFF,                     // lda #<f2; sta $FF0F
        0xAD, 0x10, 0xFF, 0x29, 0xFC, 0x09, static_cast<uint8_t>(f2 >> 8),    // lda $FF10; and #$FC; ora #>f2
        0x8D, 0x10, 0xFF,                                                     // sta $FF10
        0xA9, ctl, 0x8D, 0x11, 0xFF,                                          // lda #ctl; sta $FF11
    };
    const uint16_t here = static_cast<uint16_t>(0x1000 + p.size());
    p.push_back(0x4C);  // jmp *
    p.push_back(static_cast<uint8_t>(here));
    p.push_back(static_cast<uint8_t>(here >> 8));
    return p;
}

// Seconds [from, to) of a capture: clear of the start and of the DC
// blocker's settling.
std::vector<int16_t> seconds(const std::vector<int16_t>& s, double from, double to) {
    const size_t a = std::min(s.size(), static_cast<size_t>(from * kRate));
    const size_t b = std::min(s.size(), static_cast<size_t>(to * kRate));
    return std::vector<int16_t>(s.begin() + static_cast<long>(a), s.begin() + static_cast<long>(b));
}

// Power at hz through a Hann window (leakage of a strong tone stays near it).
double windowed_power(const std::vector<int16_t>& s, double hz) {
    const double w = 2 * kPi * hz / kRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n - 1));
        const double s0 = s[i] * hann + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

constexpr int kToneFrames = 75;  // 1.5 s

TEST(TedVoices, PitchIsTheChipsFormula) {
    for (uint16_t f : {0, 256, 512, 768, 900, 1000, 1010, 1015}) {
        for (int voice = 1; voice <= 2; ++voice) {
            auto s = voice == 1 ? run_program(tone_program(f, 0, 0x18), kToneFrames)
                                : run_program(tone_program(0, f, 0x28), kToneFrames);
            auto part = seconds(s, 0.3, 1.3);
            ASSERT_GT(rms(part), 1000) << "F=" << f << " voice " << voice;
            EXPECT_NEAR(zero_crossing_hz(part, kRate) / ted_hz(f), 1.0, 0.002) << "F=" << f << " voice " << voice;
        }
    }
}

TEST(TedVoices, VolumeStepsAreLinearUpToEight) {
    auto level = [](uint8_t volume) {
        return rms(seconds(run_program(tone_program(512, 0, static_cast<uint8_t>(0x10 | volume)), kToneFrames), 0.3,
                           1.3));
    };
    const double full = level(8);
    ASSERT_GT(full, 3000);
    for (uint8_t v = 0; v <= 15; ++v) {
        const double want = (v > 8 ? 8 : v) / 8.0;
        EXPECT_NEAR(level(v) / full, want, 0.01) << "volume " << int(v);
    }
    // The two voices add: two unrelated tones have the power of both.
    const double one = rms(seconds(run_program(tone_program(700, 0, 0x18), kToneFrames), 0.3, 1.3));
    const double both = rms(seconds(run_program(tone_program(512, 700, 0x38), kToneFrames), 0.3, 1.3));
    EXPECT_NEAR(both / std::hypot(full, one), 1.0, 0.02);
}

// $1000: sei; lda #0; sta $FF0A
// loop:  ldx #0
// next:  lda ramp,x; sta $FF11      ; D/A mode, voice 1, volume 0..8
//        lda #4; sta $02            ; hold it 4 x 256 x 5 cycles, 3-6 ms
// w1:    ldy #0
// w2:    dey; bne w2
//        dec $02; bne w1
//        inx; cpx #9; bne next
//        jmp loop
// ramp:  $90 $91 ... $98
const std::vector<uint8_t> kRampProgram = {
    0x78, 0xA9, 0x00, 0x8D, 0x0A, 0xFF, 0xA2, 0x00, 0xBD, 0x23, 0x10, 0x8D, 0x11, 0xFF,
    0xA9, 0x04, 0x85, 0x02, 0xA0, 0x00, 0x88, 0xD0, 0xFD, 0xC6, 0x02, 0xD0, 0xF7,
    0xE8, 0xE0, 0x09, 0xD0, 0xE8, 0x4C, 0x06, 0x10,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98,
};

TEST(TedVoices, DaModePlaysTheVolumeWritesAsSamples) {
    auto s = seconds(run_program(kRampProgram, 40), 0.2, 0.7);
    ASSERT_FALSE(s.empty());
    // Steps are where neighbouring samples differ much; the plateaus between
    // them only decay by the output's high-pass, y[n] = r y[n-1]. r comes
    // from the plateaus, and undoing the high-pass gives the level written.
    const size_t n = s.size();
    std::vector<bool> plateau(n, true);
    for (size_t i = 1; i < n; ++i)
        if (std::abs(s[i] - s[i - 1]) > 100)
            for (size_t k = i > 24 ? i - 24 : 0; k < std::min(n, i + 24); ++k) plateau[k] = false;
    double num = 0, den = 0;
    for (size_t i = 1; i < n; ++i)
        if (plateau[i] && plateau[i - 1]) num += double(s[i]) * s[i - 1], den += double(s[i - 1]) * s[i - 1];
    ASSERT_GT(den, 0);
    const double r = num / den;
    EXPECT_GT(r, 0.99);  // a DC blocker, not a tone filter
    std::vector<double> x(n, 0.0);
    for (size_t i = 1; i < n; ++i) x[i] = x[i - 1] + s[i] - r * s[i - 1];
    // The level of each plateau in order.
    std::vector<double> levels;
    for (size_t i = 0; i < n;) {
        if (!plateau[i]) {
            ++i;
            continue;
        }
        double sum = 0;
        size_t count = 0;
        for (; i < n && plateau[i]; ++i) sum += x[i], ++count;
        if (count >= 8) levels.push_back(sum / static_cast<double>(count));
    }
    ASSERT_GT(levels.size(), 30u);
    // A staircase of nine equal steps up, then back to the bottom: find the
    // bottom, then every plateau is the next value of the ramp.
    size_t start = 0;
    while (start + 1 < levels.size() && levels[start + 1] > levels[start]) ++start;
    ++start;  // the first bottom after a drop
    ASSERT_LT(start + 18, levels.size());
    const double unit = (levels[start + 8] - levels[start]) / 8;
    EXPECT_GT(unit, 1000);
    for (size_t i = start; i + 1 < levels.size(); ++i) {
        const int value = static_cast<int>((i - start) % 9);
        EXPECT_NEAR((levels[i] - levels[start + 9 * ((i - start) / 9)]) / unit, value, 0.02) << "plateau " << i;
    }
}

// The share of the strongest of the frequencies 10 Hz apart in [100, 8000)
// Hz in their summed power.
double peak_share(const std::vector<int16_t>& s) {
    double total = 0, peak = 0;
    for (double hz = 100; hz < 8000; hz += 10) {
        const double p = windowed_power(s, hz);
        total += p;
        peak = std::max(peak, p);
    }
    return peak / total;
}

// Power per hertz in [lo, hi).
double band_density(const std::vector<int16_t>& s, double lo, double hi) {
    double p = 0;
    for (double hz = lo; hz < hi; hz += 10) p += windowed_power(s, hz);
    return p / (hi - lo);
}

TEST(TedVoices, NoiseIsFlatWithoutATone) {
    auto noise = seconds(run_program(tone_program(0, 1000, 0x48), kToneFrames), 0.3, 0.8);
    EXPECT_GT(rms(noise), 1000);
    // A 255-step sequence: lines 36 Hz apart, none standing out (a tone
    // holds most of the power, see below).
    EXPECT_LT(peak_share(noise), 0.05);
    // Flat-ish: the octaves below a quarter of the generator's step rate
    // (221,681 / 24 = 9,237 a second) hold about the same power per hertz.
    const double low = band_density(noise, 250, 500), mid = band_density(noise, 1000, 2000);
    EXPECT_NEAR(10 * std::log10(mid / low), 0, 3.0);
    // The square on the same voice is a tone; with both bits the square wins.
    auto square = seconds(run_program(tone_program(0, 1000, 0x28), kToneFrames), 0.3, 0.8);
    EXPECT_GT(peak_share(square), 0.5);
    auto both = seconds(run_program(tone_program(0, 1000, 0x68), kToneFrames), 0.3, 0.8);
    EXPECT_GT(peak_share(both), 0.5);
}

TEST(TedVoices, NoAliasProductsAndNothingAboveNyquist) {
    // F = 1000: a 4,618 Hz square whose harmonics reach far past 24 kHz. The
    // harmonics below the Nyquist limit are the tone; anything else at or
    // above -40 dB of the fundamental is an alias product.
    const double f0 = ted_hz(1000);
    auto s = seconds(run_program(tone_program(1000, 0, 0x18), kToneFrames), 0.3, 1.3);
    const double fundamental = windowed_power(s, f0);
    ASSERT_GT(fundamental, 0);
    double worst = 0, worst_hz = 0;
    for (double hz = 50; hz < kRate / 2 - 50; hz += 5) {
        const double k = std::round(hz / f0);
        if (static_cast<int>(k) % 2 == 1 && std::abs(hz - k * f0) < 40) continue;  // an odd harmonic
        const double p = windowed_power(s, hz);
        if (p > worst) worst = p, worst_hz = hz;
    }
    EXPECT_LT(10 * std::log10(worst / fundamental), -40) << "at " << worst_hz << " Hz";
    // Tones above 24 kHz (F = 1020 gives 27,710 Hz, 1023 110,840 Hz) leave
    // only their mean level, which the DC blocker takes away: silence.
    const double loud = rms(s);
    for (uint16_t f : {1020, 1021, 1022, 1023}) {
        auto high = seconds(run_program(tone_program(f, 0, 0x18), kToneFrames), 0.8, 1.3);
        EXPECT_LT(rms(high), loud * 0.01) << "F=" << f;
    }
}

TEST(TedVoices, TedboxRunWavPerMode) {
    // The example: F = 1010 is 7,917 Hz on the TED; the speaker
    // model's period of 5 ticks gives 7,389 Hz; none is silent.
    // $FF12 = $C7 (F1 bits 8-9 = 3, the boot's other bits), $FF0E = 242: F1 = 1010
    const std::string basic = "POKE65298,199:POKE65294,242:POKE65297,24\\n";
    struct Case {
        const char* option;
        double hz;  // 0: silence
    } cases[] = {{"", 7917.1}, {"--sound ted", 7917.1}, {"--sound speaker", kTickRateHz / 5}, {"--sound none", 0}};
    for (const Case& c : cases) {
        const std::string path = ::testing::TempDir() + "ted_mode.wav";
        std::remove(path.c_str());
        const std::string cmd = std::string(TEDBOX_RUN_PATH) + " --frames 400 " + c.option + " --type '" + basic +
                                "' --wav " + path + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(b.size(), 44u + 4 * kRate);
        std::vector<int16_t> s((b.size() - 44) / 2);
        for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8);
        // The last second: the line has long been typed and run.
        auto tail = std::vector<int16_t>(s.end() - kRate, s.end());
        if (c.hz == 0) {
            EXPECT_LT(rms(tail), 20) << c.option;
        } else {
            ASSERT_GT(rms(tail), 1000) << c.option;
            EXPECT_NEAR(zero_crossing_hz(tail, kRate) / c.hz, 1.0, 0.002) << c.option;
        }
    }
    const std::string bad = std::string(TEDBOX_RUN_PATH) + " --frames 1 --sound sid > /dev/null 2>&1";
    const int status = std::system(bad.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

// Below the capture: the voices' counters and the slots of the level steps,
// with the machine's slots counted by hand between timer ticks.
class TedCounterTest : public SoundTest {
protected:
    // n slots pass (as the loop counts them) without a tick.
    void slots(uint32_t n) { m().cycle_count += n; }
    std::vector<TedStep> steps_since(uint32_t from) {
        std::vector<TedStep> out;
        ted_sound_advance(m());
        for (uint32_t i = from; i != m().sound.ted.steps_written; ++i)
            out.push_back(m().sound.ted.steps[i & (kTedStepRing - 1)]);
        return out;
    }
};

TEST_F(TedCounterTest, TogglesEveryFourTimesOneThousandTwentyFourMinusFSlots) {
    ASSERT_EQ(m().host_config & 3, kSoundModeTed);
    set_voice1(1000);  // a toggle every 24 voice clocks, 96 slots
    poke(0x11, 0x18);
    slots(4 * 1024);   // past the first reload (the count starts at 0)
    ted_sound_advance(m());
    const uint32_t start = m().cycle_count;
    const uint32_t first = m().sound.ted.steps_written;
    slots(96 * 10);
    auto steps = steps_since(first);
    ASSERT_GE(steps.size(), 9u);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].slot - steps[i - 1].slot, 96u) << i;
        EXPECT_EQ(steps[i].level, steps[i - 1].level == 0 ? 8 : 0) << i;
    }
    EXPECT_LE(steps.back().slot, start + 960);
}

TEST_F(TedCounterTest, FrequencyWriteKeepsTheRunningCount) {
    set_voice1(0);  // 1024 clocks to a toggle
    poke(0x11, 0x18);
    slots(4 * 100);
    ted_sound_advance(m());
    const uint16_t count = m().sound.ted.count[0];
    set_voice1(1000);  // only the reload value changes
    EXPECT_EQ(m().sound.ted.count[0], count);
    const uint32_t first = m().sound.ted.steps_written;
    const uint32_t at = m().cycle_count;
    slots(4 * 2000);
    auto steps = steps_since(first);
    ASSERT_GE(steps.size(), 3u);
    // The old count runs out first, then the new period: 24 clocks.
    EXPECT_NEAR(static_cast<double>(steps[0].slot - at), 4.0 * (1024 - count), 4.0);
    EXPECT_EQ(steps[1].slot - steps[0].slot, 96u);
    EXPECT_EQ(steps[2].slot - steps[1].slot, 96u);
}

TEST_F(TedCounterTest, WritesTakeEffectAtTheirSlotWithinATick) {
    // D/A mode pulses written between two ticks (a tick is 24 slots): the
    // rendered pulse's area grows with its width in slots, not in ticks.
    HeadlessHost host;
    host.set_audio_capture(true);
    auto tick = [&] {
        slots(24);
        host.wait_for_budget(m());
    };
    write_byte(m(), 0xFF11, 0x90);  // D/A mode, voice 1, volume 0: quiet
    for (int i = 0; i < 100; ++i) tick();
    const uint32_t widths[] = {1, 5, 11, 17, 22};
    double area[5];
    for (int w = 0; w < 5; ++w) {
        // The high-pass tail of the pulse before (over 100 ms ago): subtracted.
        for (int i = 0; i < 4000; ++i) tick();
        const size_t from = host.audio().size();
        double baseline = 0;
        for (size_t k = from - 20; k < from; ++k) baseline += host.audio()[k] / 20.0;
        slots(24 - widths[w] - 1);      // the pulse inside one tick, after its first slot
        write_byte(m(), 0xFF11, 0x98);  // D/A mode, voice 1, volume 8
        slots(widths[w]);
        write_byte(m(), 0xFF11, 0x90);  // volume 0
        slots(1);
        host.wait_for_budget(m());
        for (int i = 0; i < 40; ++i) tick();
        area[w] = 0;
        for (size_t k = from; k < host.audio().size(); ++k) area[w] += host.audio()[k] - baseline;
    }
    ASSERT_GT(area[4], 0);
    for (int w = 0; w < 5; ++w) EXPECT_NEAR(area[w] / area[4], widths[w] / 22.0, 0.01) << widths[w] << " slots";
}

TEST(TedSnapshot, ModeThreeRestoresAsTed) {
    auto m = std::make_unique<Machine>();
    RecordingHost host;
    machine_power_on(*m);
    machine_start(*m, host);
    std::vector<uint8_t> image(kSnapshotBytes);
    snapshot_encode(*m, image.data());
    EXPECT_EQ(image[16] & 3, kSoundModeTed);
    sound_switch_mode(*m, host, kSoundModeSpeaker);
    ASSERT_TRUE(snapshot_apply(*m, host, image.data(), image.size()));
    EXPECT_EQ(m->host_config & 3, kSoundModeTed);
    EXPECT_EQ(&active_sound_driver(*m), &kTedDriver);
    EXPECT_TRUE(m->sound.ted.active);
    EXPECT_EQ(m->sound.speaker.speaker_active, 0);
}

}  // namespace

namespace {

// A host paced by a clock as the desktop's is: the ticks due by the clock,
// one per empty budget, and a millisecond's sleep when none is due. The
// clock is a fake one that counts `counts_per_second`.
class PacedHost : public HeadlessHost {
public:
    PacedHost(uint64_t counts_per_second, double run_seconds)
        : rate_(counts_per_second), end_(static_cast<uint64_t>(run_seconds * counts_per_second)) {}
    void wait_for_budget(Machine& m) override {
        for (;;) {
            const uint64_t due = timer_ticks_due(now_, rate_);
            while (done_ < due && m.slot_budget == 0) {
                ++done_;
                timer_tick(m, *this);
            }
            if (m.slot_budget != 0) return;
            now_ += rate_ / 1000;
        }
    }
    void frame_end(Machine& m) override {
        HeadlessHost::frame_end(m);
        if (now_ >= end_) m.loop_continuation = LoopContinuation::exit_emulator;
        else ++frames_;
    }
    uint32_t frames_in_time() const { return frames_; }

private:
    uint64_t rate_, end_, now_ = 0, done_ = 0;
    uint32_t frames_ = 0;
};

TEST(TimerPacing, TicksDueByTheClock) {
    // 886,724 / 24 = 36,946.83 ticks a second, on any clock rate.
    EXPECT_EQ(timer_ticks_due(10'000'000'000ull, 1'000'000'000ull), 369468u);
    EXPECT_EQ(timer_ticks_due(3'579'545ull * 10, 3'579'545ull), 369468u);
    EXPECT_EQ(timer_ticks_due(24'000ull, 886'724'000ull), 1u);  // 24 slots' time
    EXPECT_EQ(timer_ticks_due(23'999ull, 886'724'000ull), 0u);
    // Hours of a nanosecond clock do not overflow.
    EXPECT_EQ(timer_ticks_due(36'000'000'000'000ull, 1'000'000'000ull), 36000ull * 886724 / 24);
}

TEST(TimerPacing, TenSecondsPacedAreFortyNineAndEightySixHundredthsFramesASecond) {
    // The machine runs 886,724 slots a second: 17,784 a frame, 49.86 frames.
    for (uint64_t clock_rate : {1'000'000'000ull, 3'579'545ull}) {
        auto m = std::make_unique<Machine>();
        PacedHost host(clock_rate, 10.0);
        machine_power_on(*m);
        machine_start(*m, host);
        machine_run(*m, host);
        const double rate = host.frames_in_time() / 10.0;
        EXPECT_NEAR(rate / (886724.0 / (312 * 57)), 1.0, 0.002) << rate << " at " << clock_rate;
        EXPECT_NEAR(rate, 49.86, 0.1);
    }
}

}  // namespace

namespace {

// Two renders of one machine: tick by tick (as captured) and in batches of
// 32 ticks (as the desktop's device gets it).
class TwoRenderHost : public HeadlessHost {
public:
    void wait_for_budget(Machine& m) override {
        timer_tick(m, *this);
        int16_t out[AudioRender::kMaxSamplesPerCall];
        int n = single_.tick(m, out);
        a.insert(a.end(), out, out + n);
        n = batched_.tick(m, out);
        b.insert(b.end(), out, out + n);
    }
    std::vector<int16_t> a, b;

private:
    AudioRender single_{AudioRender::kDefaultRate, 1};
    AudioRender batched_{AudioRender::kDefaultRate, 32};
};

TEST(TedRender, BatchesGiveTheSamplesOfSingleTicks) {
    auto m = std::make_unique<Machine>();
    TwoRenderHost host;
    host.set_frame_limit(60);
    machine_power_on(*m);
    machine_start(*m, host);
    const auto code = tone_program(1000, 900, 0x58);  // a tone and noise
    std::copy(code.begin(), code.end(), m->mem.ram + 0x1000);
    m->cpu.PC = 0x1000;
    cpu_set_fetch(m->cpu);
    // Half-way the speaker takes over: its ticks are rendered one by one.
    host.at_frame(30, [&host](Machine& mm) { sound_set_mode(mm, host, kSoundModeSpeaker); });
    machine_run(*m, host);
    ASSERT_GT(host.a.size(), 40000u);
    ASSERT_LE(host.a.size() - host.b.size(), static_cast<size_t>(AudioRender::kMaxSamplesPerCall));
    ASSERT_GT(rms(std::vector<int16_t>(host.a.begin() + 10000, host.a.begin() + 20000)), 1000);
    for (size_t i = 0; i < host.b.size(); ++i) ASSERT_NEAR(host.a[i], host.b[i], 1) << "sample " << i;
}

}  // namespace
