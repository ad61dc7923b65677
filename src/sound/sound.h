// SoundDriver sets and the host timer tick that paces the emulation.
// PLACEHOLDER until the sound subsystem lands: the tick only paces.
#pragma once
#include <cstdint>

struct Machine;
class Host;

struct SoundState {
    uint8_t mode;               // 0 speaker, 1 FM, 2/3 none
    uint16_t tick_phase;        // counts ticks for the every-2049th rule
};

void sound_power_on(Machine& m);
// One tick of the 1,193,182 / 32 Hz host timer.
void timer_tick(Machine& m, Host& host);
// TED sound register writes $FF0E-$FF12 (reg = 0x0E..0x12).
void sound_write(Machine& m, uint8_t reg, uint8_t value);
void sound_silence(Machine& m, Host& host);
// F5: the next sound mode (speaker, FM, none, ...), re-sending $FF0E-$FF12.
void next_sound_mode(Machine& m, Host& host);
