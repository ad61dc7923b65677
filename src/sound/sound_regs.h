// The TED's sound registers as indices into the register image, and the bits
// of the control register $FF11.
#pragma once
#include <cstdint>

constexpr uint8_t kRegVoice1Low = 0x0E;     // $FF0E: voice 1 frequency bits 0-7
constexpr uint8_t kRegVoice2Low = 0x0F;     // $FF0F: voice 2 frequency bits 0-7
constexpr uint8_t kRegVoice2High = 0x10;    // $FF10: voice 2 frequency bits 8-9
constexpr uint8_t kRegSoundControl = 0x11;  // $FF11: volume, voice enables, D/A
constexpr uint8_t kRegVoice1High = 0x12;    // $FF12: voice 1 frequency bits 8-9

constexpr uint8_t kSoundVolumeMask = 0x0F;
constexpr uint8_t kSoundVoice1On = 0x10;
constexpr uint8_t kSoundVoice2On = 0x20;    // square
constexpr uint8_t kSoundVoice2Noise = 0x40;
constexpr uint8_t kSoundDaMode = 0x80;      // voices held on
