// PNG output of the emulated picture: a frame of colour bytes shown through a
// 256-entry RGB palette, written as an 8-bit RGB PNG (libpng).
#pragma once
#include <cstdint>

// Writes width x height colour bytes (line after line) to path. Returns false
// when the file cannot be created or written; a partial file is removed.
bool write_frame_png(const char* path, const uint8_t* frame, int width, int height,
                     const uint8_t palette[256][3]);

// The TED frame of a Machine with the display palette.
struct Machine;
bool write_machine_frame_png(const char* path, const Machine& m);
