// The signal the Plus/4 KERNAL's tape writer produces, as half-wave lengths
// in cycle_count ticks: dipoles of two equal half-waves, short 212, long 424,
// marker 850; bit 0 = short + long, bit 1 = long + short; a byte = marker +
// long, eight data bits least significant first, an odd-parity bit; a block =
// leader of short dipoles, countdown $89..$81, the data, their XOR, one long
// dipole and a trailer of short dipoles.
//
// The same rules give the expected bit stream at one bit per short half-wave
// (first half of a dipole at level 0).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kShortHalf = 212;
constexpr uint32_t kLongHalf = 424;
constexpr uint32_t kMarkerHalf = 850;

struct KernalSignal {
    std::vector<uint32_t> half_waves;

    void dipole(uint32_t half) {
        half_waves.push_back(half);
        half_waves.push_back(half);
    }
    void bit(int b) {
        dipole(b ? kLongHalf : kShortHalf);
        dipole(b ? kShortHalf : kLongHalf);
    }
    void byte(uint8_t v) {
        dipole(kMarkerHalf);
        dipole(kLongHalf);
        int parity = 1;
        for (int i = 0; i < 8; ++i) {
            int b = (v >> i) & 1;
            parity ^= b;
            bit(b);
        }
        bit(parity);
    }
    void leader(int dipoles) {
        for (int i = 0; i < dipoles; ++i) dipole(kShortHalf);
    }
    // One pass of a block: leader, countdown, data, checksum, end mark, trailer.
    void block(int leader_dipoles, const std::vector<uint8_t>& data, int trailer_dipoles = 194) {
        leader(leader_dipoles);
        for (uint8_t c = 0x89; c >= 0x81; --c) byte(c);
        uint8_t check = 0;
        for (uint8_t v : data) {
            byte(v);
            check ^= v;
        }
        byte(check);
        dipole(kLongHalf);
        leader(trailer_dipoles);
    }

    // The half-waves as bits at one bit per short half-wave, alternating
    // levels from 0.
    std::string bits(uint32_t unit = kShortHalf) const {
        std::string s;
        for (size_t i = 0; i < half_waves.size(); ++i)
            s.append((half_waves[i] + unit / 2) / unit, (i % 2) ? '1' : '0');
        return s;
    }
};
