// ROM images: built-in firmware for banks 0 and 1, fill patterns for the two
// cartridge slots, and the ROM files of the current directory.
#include "core/roms.h"

#include <cstring>

#include "core/machine.h"
#include "host/files.h"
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
    HostFiles& hf = host_files();
    for (int i = 0; i < 8; ++i) {
        int h = files_open_padded(hf, kRomFileNames[i], OpenMode::read_only);
        if (h == kNoHandle) continue;
        // Only a file of exactly one image's size is taken; it is read
        // straight into the image, so a short read (the file shrank since the
        // seek) leaves the built-in content of that half untouched.
        static uint8_t image[kRomHalfSize];  // start-up only
        if (files_seek(hf, h, 0, SeekFrom::end) == kRomHalfSize &&
            files_seek(hf, h, 0, SeekFrom::start) == 0 &&
            files_read(hf, h, image, kRomHalfSize) == static_cast<int32_t>(kRomHalfSize))
            std::memcpy(m.mem.rom[i], image, kRomHalfSize);
        files_close(hf, h);
    }
}
