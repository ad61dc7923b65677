// PLACEHOLDER drives: registers only.
#include "core/machine.h"
#include "drive/drive.h"

// Stores TIA register writes and reads them back unchanged, so dropping STROBE brings no ACK and
// starts no file work.
void drive_power_on(Machine& m) {
    for (DriveUnit& d : m.drives) d = DriveUnit{};
}
void drive_reset(Machine&) {}
uint8_t tia_read(Machine& m, int unit, uint8_t reg) {
    // reg has only six elements, so addresses 6 and 7 read as 0xFF here and are ignored by
    // tia_write.
    return reg < 6 ? m.drives[unit].tia.reg[reg] : 0xFF;
}
void tia_write(Machine& m, int unit, uint8_t reg, uint8_t value) {
    if (reg < 6) m.drives[unit].tia.reg[reg] = value;
}
void drive_shutdown(Machine&) {}
