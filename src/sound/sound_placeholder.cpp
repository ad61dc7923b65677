// PLACEHOLDER sound: the timer tick feeds the slot budget; no voices.
#include "core/machine.h"
#include "sound/sound.h"

void sound_power_on(Machine& m) { m.sound = SoundState{}; }

void timer_tick(Machine& m, Host&) {
    if (!m.frontend_active) {
        ++m.tick_count;
        m.slot_budget = static_cast<uint16_t>(m.slot_budget + m.slots_per_tick);
    }
}
void sound_write(Machine&, uint8_t, uint8_t) {}
void sound_silence(Machine&, Host&) {}
void next_sound_mode(Machine&, Host&) {}
