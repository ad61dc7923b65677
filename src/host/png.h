// PNG output of the emulated picture: a frame of colour bytes shown through a
// 256-entry RGB palette, written as an 8-bit RGB PNG (libpng).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The PNG file of width x height colour bytes (line after line), in memory.
// Empty when libpng fails.
std::vector<uint8_t> encode_frame_png(const uint8_t* frame, int width, int height, const uint8_t palette[256][3]);

// Writes the picture to path, complete or not at all: it is written under a
// temporary name in the same directory and takes its name once written, so a
// failure (the reason in `why`) leaves no partial file and an existing file
// as it was.
bool write_frame_png(const char* path, const uint8_t* frame, int width, int height,
                     const uint8_t palette[256][3], std::string* why = nullptr);

// The TED frame of a Machine with the display palette.
struct Machine;
std::vector<uint8_t> encode_machine_frame_png(const Machine& m);
bool write_machine_frame_png(const char* path, const Machine& m, std::string* why = nullptr);
// The full picture (384 x 288, the frame with its borders) the same way.
std::vector<uint8_t> encode_machine_full_png(const Machine& m);
bool write_machine_full_png(const char* path, const Machine& m, std::string* why = nullptr);
