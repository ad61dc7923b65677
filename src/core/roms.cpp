// ROM images: built-in firmware for banks 0 and 1, fill patterns for the two
// cartridge slots, and the ROM files of the current directory.
#include "core/roms.h"

#include <cstring>

#include "core/machine.h"
#include "host/rom_file.h"
#include "roms/builtin.h"

const char* const kRomFileNames[8] = {
    "BASIC .ROM", "KERNAL.ROM", "3P1_LO.ROM", "3P1_HI.ROM",
    "C1_LO .ROM", "C1_HI .ROM", "C2_LO .ROM", "C2_HI .ROM",
};

void install_builtin_roms(Machine& m) {
    std::memcpy(m.mem.rom[0], kBuiltinBasic, kRomHalfSize);
    std::memcpy(m.mem.rom[1], kBuiltinKernal, kRomHalfSize);
    std::memcpy(m.mem.rom[2], kBuiltinFunctionLow, kRomHalfSize);
    std::memcpy(m.mem.rom[3], kBuiltinFunctionHigh, kRomHalfSize);
    // Empty cartridge slots read as a fill byte of their own.
    std::memset(m.mem.rom[4], 0x46, kRomHalfSize);
    std::memset(m.mem.rom[5], 0x47, kRomHalfSize);
    std::memset(m.mem.rom[6], 0x48, kRomHalfSize);
    std::memset(m.mem.rom[7], 0x49, kRomHalfSize);
}

void load_roms(Machine& m) {
    static uint8_t image[kRomHalfSize];  // start-up only, not re-entrant
    for (int i = 0; i < 8; ++i) {
        if (read_exact_file(kRomFileNames[i], image, kRomHalfSize))
            std::memcpy(m.mem.rom[i], image, kRomHalfSize);
    }
}
