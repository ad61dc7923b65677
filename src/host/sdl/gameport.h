// The game port of the SDL host: the first two joysticks or game
// controllers found (connected later too) stand for the PC game port's
// joysticks A and B, seen through a SimulatedGamePort so that calibration
// and reading count reads exactly as on the real port.
//
// A game controller gives its left stick (the d-pad overrides it with full
// deflection) and buttons A/X (button 1) and B/Y (button 2); a plain
// joystick its first two axes (its first hat overrides them) and first two
// buttons. An axis the device lacks is absent and never drops.
#pragma once
#include <SDL.h>

#include "input/game_port_sim.h"

class SdlGamePort {
public:
    SdlGamePort();
    ~SdlGamePort();
    SdlGamePort(const SdlGamePort&) = delete;
    SdlGamePort& operator=(const SdlGamePort&) = delete;

    // Device arrival and removal; other events are ignored.
    void handle_event(const SDL_Event& e);
    // $201 write: takes the sticks' positions and starts the one-shots.
    void write();
    uint8_t read() { return port_.read(); }
    // True once after a device came or went.
    bool take_changed();

private:
    struct Stick {
        SDL_GameController* pad = nullptr;
        SDL_Joystick* joystick = nullptr;
        SDL_JoystickID id = -1;
    };
    void open(int device_index);
    void close(SDL_JoystickID id);
    void sample(int slot);

    Stick sticks_[2];
    SimulatedGamePort port_;
    bool changed_ = false;
    bool ok_ = false;
};
