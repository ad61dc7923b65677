// PLACEHOLDER input: an idle keyboard, no hot keys.
#include "core/machine.h"
#include "input/input.h"

void input_power_on(Machine& m) {
    m.keyboard = Keyboard{};
    for (uint8_t& row : m.keyboard.matrix) row = 0xFF;
    m.joysticks.port[0] = m.joysticks.port[1] = 0xFF;
}
void keyboard_interrupt(Machine& m, uint8_t scan_code) { m.keyboard.last_key = scan_code; }
void frame_end_poll(Machine&, Host&) {}
void joysticks_frame_end(Machine&, Host&) {}
uint8_t compute_ff08(Machine&, uint8_t) { return 0xFF; }

bool host_key_pop(Machine& m, HostKey& key) {
    HostKeyQueue& q = m.keyboard.host_keys;
    if (q.count == 0) return false;
    key = q.keys[q.head];
    q.head = static_cast<uint8_t>((q.head + 1) % kHostKeyQueueSize);
    --q.count;
    return true;
}

void host_key_push(Machine& m, HostKey key) {
    HostKeyQueue& q = m.keyboard.host_keys;
    if (q.count == kHostKeyQueueSize) return;  // full: the key is lost, as with a full BIOS buffer
    q.keys[(q.head + q.count) % kHostKeyQueueSize] = key;
    ++q.count;
}
