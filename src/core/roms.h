// ROM images: the built-in firmware and the ROM files that replace it.
#pragma once
#include <cstdint>

struct Machine;

// The eight file names in bank order (bank 0 low, bank 0 high, bank 1 low, ...).
extern const char* const kRomFileNames[8];

// Fill all eight images with the built-in content.
void install_builtin_roms(Machine& m);

// Replace images from ROM files in the current directory; a file is used only
// when it is exactly 16,384 bytes long. Missing or wrong files are skipped.
void load_roms(Machine& m);
