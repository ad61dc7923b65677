/*
 * Keeps up to two SDL devices in fixed slots and turns their state into the axes and button bits
 * of a simulated port. Arrival and removal events fill or empty the slots and raise a flag that
 * take_changed() hands over once. Device state reaches the port only in write(), which samples
 * both slots first; reads in between see what that sampling left.
 */
#include "host/sdl/gameport.h"

namespace {
constexpr int16_t kFull = 32767;
constexpr int16_t kFullNegative = -32768;

// A digital direction (d-pad, hat) overrides the stick with full deflection.
int16_t with_digital(int16_t analog, bool negative, bool positive) {
    // Negative is tested first, so with both directions held it wins: left over right, up over
    // down.
    if (negative) return kFullNegative;
    if (positive) return kFull;
    return analog;
}
}  // namespace

SdlGamePort::SdlGamePort() {
    ok_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (!ok_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
    changed_ = false;  // found at start-up: the start-up calibration sees them
}

SdlGamePort::~SdlGamePort() {
    for (Stick& s : sticks_) {
        // A pad's joystick pointer is borrowed from the controller, so closing the pad covers
        // both; only a plain joystick is closed itself.
        if (s.pad) SDL_GameControllerClose(s.pad);
        else if (s.joystick) SDL_JoystickClose(s.joystick);
    }
    if (ok_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

void SdlGamePort::open(int device_index) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    // SDL also queues an added event for devices present at start-up, which the constructor has
    // already opened. Without this check one device would take both slots.
    for (const Stick& s : sticks_)
        if (s.id == id && (s.pad || s.joystick)) return;  // already open
    for (int slot = 0; slot < 2; ++slot) {
        Stick& s = sticks_[slot];
        if (s.pad || s.joystick) continue;
        if (SDL_IsGameController(device_index)) {
            s.pad = SDL_GameControllerOpen(device_index);
            if (s.pad) s.joystick = SDL_GameControllerGetJoystick(s.pad);
        } else {
            s.joystick = SDL_JoystickOpen(device_index);
        }
        // A failed open leaves the slot empty and changed_ untouched, so a later device can use
        // it.
        if (!s.joystick) {
            s = Stick{};
            return;
        }
        s.id = SDL_JoystickInstanceID(s.joystick);
        changed_ = true;
        return;
    }
}

// Emptying a slot does not move the other device: if slot 0 goes, slot 1 keeps axes 2 and 3, and
// the next arrival fills slot 0.
void SdlGamePort::close(SDL_JoystickID id) {
    for (Stick& s : sticks_) {
        if (s.id != id || !s.joystick) continue;
        if (s.pad) SDL_GameControllerClose(s.pad);
        else SDL_JoystickClose(s.joystick);
        s = Stick{};
        changed_ = true;
    }
}

void SdlGamePort::handle_event(const SDL_Event& e) {
    if (!ok_) return;
    // The which field is a device index on arrival but an instance id on removal, hence the
    // different parameters.
    if (e.type == SDL_JOYDEVICEADDED) open(e.jdevice.which);
    else if (e.type == SDL_JOYDEVICEREMOVED) close(e.jdevice.which);
}

bool SdlGamePort::take_changed() {
    bool c = changed_;
    changed_ = false;
    return c;
}

void SdlGamePort::sample(int slot) {
    const Stick& s = sticks_[slot];
    int x_axis = slot * 2, y_axis = slot * 2 + 1;
    // Slot 0 uses bits 0x01 and 0x02, slot 1 bits 0x04 and 0x08. Both are cleared first, as the
    // code below only sets bits.
    uint8_t button1 = static_cast<uint8_t>(1u << (slot * 2)), button2 = static_cast<uint8_t>(button1 << 1);
    port_.buttons &= static_cast<uint8_t>(~(button1 | button2));
    if (!s.joystick) {
        port_.remove_axis(x_axis);
        port_.remove_axis(y_axis);
        return;
    }
    if (s.pad) {
        auto held = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(s.pad, b) != 0; };
        int16_t x = with_digital(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTX),
                                 held(SDL_CONTROLLER_BUTTON_DPAD_LEFT), held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
        int16_t y = with_digital(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTY),
                                 held(SDL_CONTROLLER_BUTTON_DPAD_UP), held(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
        port_.set_axis(x_axis, x);
        port_.set_axis(y_axis, y);
        if (held(SDL_CONTROLLER_BUTTON_A) || held(SDL_CONTROLLER_BUTTON_X)) port_.buttons |= button1;
        if (held(SDL_CONTROLLER_BUTTON_B) || held(SDL_CONTROLLER_BUTTON_Y)) port_.buttons |= button2;
        return;
    }
    // A hat alone (some pads have no axes) stands for both axes.
    int axes = SDL_JoystickNumAxes(s.joystick);
    bool has_hat = SDL_JoystickNumHats(s.joystick) > 0;
    uint8_t hat = has_hat ? SDL_JoystickGetHat(s.joystick, 0) : SDL_HAT_CENTERED;
    if (axes > 0 || has_hat) {
        // With a hat but no axis the stick value is 0, so the centred hat reads as the middle
        // position.
        int16_t x = axes > 0 ? SDL_JoystickGetAxis(s.joystick, 0) : 0;
        port_.set_axis(x_axis, with_digital(x, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT));
    } else {
        port_.remove_axis(x_axis);
    }
    if (axes > 1 || has_hat) {
        int16_t y = axes > 1 ? SDL_JoystickGetAxis(s.joystick, 1) : 0;
        port_.set_axis(y_axis, with_digital(y, hat & SDL_HAT_UP, hat & SDL_HAT_DOWN));
    } else {
        port_.remove_axis(y_axis);
    }
    int buttons = SDL_JoystickNumButtons(s.joystick);
    if (buttons > 0 && SDL_JoystickGetButton(s.joystick, 0)) port_.buttons |= button1;
    if (buttons > 1 && SDL_JoystickGetButton(s.joystick, 1)) port_.buttons |= button2;
}

// Both slots are sampled before the port's write, so its one-shots start from current positions.
void SdlGamePort::write() {
    sample(0);
    sample(1);
    port_.write();
}
