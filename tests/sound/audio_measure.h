// Measurements on captured PCM: pitch by zero crossings or by harmonic sums
// of Goertzel powers, level, and how tonal a stretch of sound is.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Timer ticks per second at real speed: 886,724 slots a second, 24 a tick.
constexpr double kRealSlotsPerSecond = 886724.0;
constexpr double kTickRateHz = kRealSlotsPerSecond / 24.0;

// Frequency from the rising zero crossings, interpolated between samples.
inline double zero_crossing_hz(const std::vector<int16_t>& s, int rate) {
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            double t = static_cast<double>(i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2) return 0;
    return (count - 1) * rate / (last - first);
}

// Power of the signal at one frequency (Goertzel).
inline double power_at(const std::vector<int16_t>& s, int rate, double hz) {
    const double w = 2 * 3.14159265358979323846 * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int16_t v : s) {
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// Power of the first five harmonics of hz.
inline double harmonic_sum(const std::vector<int16_t>& s, int rate, double hz) {
    double p = 0;
    for (int k = 1; k <= 5 && k * hz < rate / 2.0; ++k) p += power_at(s, rate, k * hz);
    return p;
}

// The fundamental between lo and hi: the frequency whose first five
// harmonics carry the most power (an FM tone's strongest partial need not be
// its first). A 1 Hz scan over at most a quarter second, then refined to
// 0.05 Hz over all the samples.
inline double fundamental_hz(const std::vector<int16_t>& s, int rate, double lo, double hi) {
    std::vector<int16_t> head(s.begin(), s.begin() + std::min<long>(rate / 4, static_cast<long>(s.size())));
    double best = lo, best_p = -1;
    for (double f = lo; f <= hi; f += 1.0) {
        double p = harmonic_sum(head, rate, f);
        if (p > best_p) best_p = p, best = f;
    }
    const double centre = best;
    best_p = -1;
    for (double f = centre - 2; f <= centre + 2; f += 0.05) {
        double p = harmonic_sum(s, rate, f);
        if (p > best_p) best_p = p, best = f;
    }
    return best;
}

inline double rms(const std::vector<int16_t>& s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (int16_t v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

// The share of the strongest of 200 frequencies, 50 Hz apart from 100 Hz
// on, in their summed power: near 1 for a pure tone, small for noise.
inline double spectral_peak_share(const std::vector<int16_t>& s, int rate) {
    double total = 0, peak = 0;
    for (int i = 0; i < 200; ++i) {
        double p = power_at(s, rate, 100.0 + 50.0 * i);
        total += p;
        peak = std::max(peak, p);
    }
    return total > 0 ? peak / total : 0;
}
