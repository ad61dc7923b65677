// DriveUnits 8 and 9 behind their TIA ports.
// PLACEHOLDER until the drives land: the ports hold their registers and
// nothing answers.
#pragma once
#include <cstdint>

struct Machine;

struct TiaPort {
    uint8_t reg[6];             // PA, PB, PC and their data-direction registers
};

struct DriveUnit {
    TiaPort tia;
};

void drive_power_on(Machine& m);
// Machine reset of both drives.
void drive_reset(Machine& m);
// unit 0 = device 8, unit 1 = device 9; reg = address AND 7
uint8_t tia_read(Machine& m, int unit, uint8_t reg);
void tia_write(Machine& m, int unit, uint8_t reg, uint8_t value);
void drive_shutdown(Machine& m);
