// FM driver: the TED's voices on an OPL2 chip. Voice 1 plays on channel 0
// (operators $00/$03), voice 2 on channel 7 (operators $11/$14); the TED's
// noise becomes the snare drum of the chip's rhythm mode, which sounds at
// channel 7's frequency. The writes are queued in the Machine and reach the
// host's chip at the next timer tick, so they keep their place in time.
#include "core/machine.h"
#include "host/host.h"
#include "sound/sound.h"
#include "sound/sound_regs.h"

namespace {

constexpr uint8_t kOplKeyOn = 0x20;         // $B0-$B8 bit 5
constexpr uint8_t kOplRhythmSnare = 0x28;   // $BD: rhythm mode, snare drum keyed
constexpr uint8_t kOplLevelOff = 0x3F;      // total level: the quietest

// Register, value: all operators of channels 0 and 7 set up, keys off,
// rhythm off. Modulator level $10, carrier level 0, attack 15, decay 0,
// sustain level 1, release 15, FM connection without feedback.
constexpr OplWrite kFmInitWrites[] = {
    {0x01, 0x00}, {0x08, 0x00}, {0x20, 0x00}, {0x23, 0x00}, {0x31, 0x00}, {0x34, 0x00},
    {0x40, 0x10}, {0x43, 0x00}, {0x51, 0x10}, {0x54, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
    {0x71, 0xF0}, {0x74, 0xF0}, {0x80, 0x1F}, {0x83, 0x1F}, {0x91, 0x1F}, {0x94, 0x1F},
    {0xB0, 0x00}, {0xB7, 0x00}, {0xBD, 0x00}, {0xC0, 0x00}, {0xC7, 0x00},
};

// Init and silence are the same operation.
void fm_reset(Machine& m) {
    for (const OplWrite& w : kFmInitWrites) opl_write(m, w.reg, w.value);
}

void fm_write_voice1(Machine& m, uint8_t) {
    FmState& fm = m.sound.fm;
    OplFrequency of = opl_frequency(voice1_frequency(m));
    opl_write(m, 0xA0, static_cast<uint8_t>(of.fnum & 0xFF));
    fm.saved_b0 = static_cast<uint8_t>(of.block << 2 | of.fnum >> 8);
    bool on = (m.ted.reg[kRegSoundControl] & kSoundVoice1On) != 0;
    opl_write(m, 0xB0, static_cast<uint8_t>(fm.saved_b0 | (on ? kOplKeyOn : 0)));
    opl_write(m, 0x20, of.multiplier);
    opl_write(m, 0x23, of.multiplier);
}

void fm_write_voice2(Machine& m, uint8_t) {
    FmState& fm = m.sound.fm;
    OplFrequency of = opl_frequency(voice2_frequency(m));
    opl_write(m, 0xA7, static_cast<uint8_t>(of.fnum & 0xFF));
    fm.saved_b7 = static_cast<uint8_t>(of.block << 2 | of.fnum >> 8);
    // $FF11 bit 5 (voice 2 square) is the key bit's position.
    opl_write(m, 0xB7, static_cast<uint8_t>(fm.saved_b7 | (m.ted.reg[kRegSoundControl] & kOplKeyOn)));
    opl_write(m, 0x34, of.multiplier);
    opl_write(m, 0x31, of.multiplier);
}

void fm_write_ff11(Machine& m, uint8_t v) {
    FmState& fm = m.sound.fm;
    // D/A mode cannot be held on an FM chip: both voices fall silent.
    uint8_t level = (v & kSoundDaMode) ? kOplLevelOff : kFmAttenuation[v & kSoundVolumeMask];
    opl_write(m, 0x43, level);
    opl_write(m, 0x54, level);
    opl_write(m, 0xB0, static_cast<uint8_t>(fm.saved_b0 | ((v & kSoundVoice1On) ? kOplKeyOn : 0)));
    if (v & kSoundVoice2On) {
        opl_write(m, 0xB7, static_cast<uint8_t>(fm.saved_b7 | kOplKeyOn));
        opl_write(m, 0xBD, 0x00);
    } else {
        opl_write(m, 0xB7, fm.saved_b7);
        opl_write(m, 0xBD, (v & kSoundVoice2Noise) ? kOplRhythmSnare : 0x00);
    }
}

}  // namespace

const SoundDriver kFmDriver = {
    fm_reset,        fm_reset,      fm_write_voice1, fm_write_voice2,
    fm_write_voice2, fm_write_ff11, fm_write_voice1,
};

// 0.75 dB steps; volume 8 and above is the full level.
const uint8_t kFmAttenuation[16] = {
    0x3F, 0x2A, 0x24, 0x1E, 0x18, 0x12, 0x0C, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

OplFrequency opl_frequency(uint16_t f) {
    f &= 0x3FF;
    if (f >= 0x3FD) return {0x3FF, 7, 15};
    // F-number at block 0: Hz x 2^20 / 49,716, here as Hz x 675 / 32.
    uint32_t fnum = (ted_tone_hz(f) * 675) >> 5;
    uint8_t block = 0;
    do {
        ++block;
        fnum >>= 1;
    } while (fnum >= 1024);
    // Above block 7 the operators' multiplier takes over the octaves.
    uint8_t multiplier = 1;
    while (block > 7) {
        --block;
        multiplier = static_cast<uint8_t>(multiplier * 2);
    }
    if (multiplier > 8) multiplier = 15;
    return {static_cast<uint16_t>(fnum), block, multiplier};
}

void opl_write(Machine& m, uint8_t reg, uint8_t value) {
    FmState& fm = m.sound.fm;
    fm.image[reg] = value;
    if (fm.queue_count < kOplQueueSize)
        fm.queue[fm.queue_count++] = {reg, value};
    else
        fm.queue_overflow = true;
}

void opl_flush(Machine& m, Host& host) {
    FmState& fm = m.sound.fm;
    if (fm.queue_overflow) {
        // More writes than the queue holds came without a tick (a front end
        // poking registers): the chip gets the final state, register by
        // register in ascending order, so frequencies precede the key bits.
        for (int reg = 0x01; reg <= 0xF5; ++reg)
            host.opl_write(static_cast<uint8_t>(reg), fm.image[reg]);
    } else {
        for (uint16_t i = 0; i < fm.queue_count; ++i) host.opl_write(fm.queue[i].reg, fm.queue[i].value);
    }
    fm.queue_count = 0;
    fm.queue_overflow = false;
}
