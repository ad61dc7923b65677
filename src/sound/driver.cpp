// SoundDriver sets: selection by sound mode, the F5 mode switch, and the
// dispatch of the TED's sound register writes to the active set.
#include "core/bus.h"
#include "core/machine.h"
#include "host/host.h"
#include "sound/sound.h"
#include "sound/sound_regs.h"

namespace {

// Mode 2 gets real functions that do nothing, so callers can go through the table without a null
// check.
void no_sound_control(Machine&) {}
void no_sound_write(Machine&, uint8_t) {}

constexpr uint8_t kSoundModeMask = 0x03;

}  // namespace

const SoundDriver kNoSoundDriver = {
    no_sound_control, no_sound_control, no_sound_write, no_sound_write,
    no_sound_write,   no_sound_write,   no_sound_write,
};

// Only bits 0-1 count, so a whole host_config byte may be passed: $07 gives 3, TED. After the
// mask, only mode 2 reaches the default.
const SoundDriver& sound_driver_for_mode(uint8_t mode) {
    switch (mode & kSoundModeMask) {
    case kSoundModeSpeaker:
        return kSpeakerDriver;
    case kSoundModeFm:
        return kFmDriver;
    case kSoundModeTed:
        return kTedDriver;
    default:
        return kNoSoundDriver;
    }
}

// The names stand in the order of the kSoundMode values; the mask keeps the index within 0-3.
const char* sound_mode_name(uint8_t mode) {
    static const char* const kNames[] = {"SPEAKER", "FM", "NONE", "TED"};
    return kNames[mode & kSoundModeMask];
}

const SoundDriver& active_sound_driver(const Machine& m) {
    return sound_driver_for_mode(m.sound.active_set);
}

void select_sound_mode(Machine& m, uint8_t mode) { m.sound.active_set = mode & kSoundModeMask; }

void sound_power_on(Machine& m) {
    // Clearing comes before init because the speaker's init increments speaker_active, which must
    // start from 0.
    m.sound = SoundState{};
    select_sound_mode(m, m.host_config);
    active_sound_driver(m).init(m);
}

void sound_switch_mode(Machine& m, Host& host, uint8_t mode) {
    // Silence must run before the selection changes, since the set is looked up through
    // active_set. It also balances the speaker's init count.
    active_sound_driver(m).silence(m);
    mode &= kSoundModeMask;
    m.host_config = static_cast<uint8_t>((m.host_config & ~kSoundModeMask) | mode);
    select_sound_mode(m, mode);
    active_sound_driver(m).init(m);
    // Sends the register writes an FM silence or init has queued now, without waiting for a tick.
    opl_flush(m, host);
}

void sound_set_mode(Machine& m, Host& host, uint8_t mode) {
    sound_switch_mode(m, host, mode);
    // The new set learns the current tone the way the machine would tell it.
    for (uint16_t addr = 0xFF0E; addr <= 0xFF12; ++addr) write_byte(m, addr, read_byte(m, addr));
    opl_flush(m, host);
}

void next_sound_mode(Machine& m, Host& host) {
    // TED (3), speaker (0), FM (1), none (2), TED again.
    const uint8_t mode = m.host_config & kSoundModeMask;
    // The mask wraps the step: 3 + 1 = 4 becomes 0.
    sound_set_mode(m, host, static_cast<uint8_t>((mode + 1) & kSoundModeMask));
}

// The frequency operations ignore `value` and read the TED register image, so the register must be
// stored first. Registers outside $0E-$12 are ignored.
void sound_write(Machine& m, uint8_t reg, uint8_t value) {
    const SoundDriver& d = active_sound_driver(m);
    switch (reg) {
    case kRegVoice1Low:
        d.write_ff0e(m, value);
        break;
    case kRegVoice2Low:
        d.write_ff0f(m, value);
        break;
    case kRegVoice2High:
        d.write_ff10(m, value);
        break;
    case kRegSoundControl:
        d.write_ff11(m, value);
        break;
    case kRegVoice1High:
        d.write_ff12(m, value);
        break;
    default:
        break;
    }
}

void sound_silence(Machine& m, Host& host) {
    active_sound_driver(m).silence(m);
    // With FM active, silence only queues its key-offs; the flush delivers them even if no tick
    // follows.
    opl_flush(m, host);
}
