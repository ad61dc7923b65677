// Renderers: each draws one cell (eight pixels) into LINEBUF at VD_PTR_FILL
// and advances VD_PTR_FILL by 8. The table of 32 is indexed by VMODE, so the
// cell path never tests a mode bit.
//
// In: character code C (CHAR_ROW), attribute A (ATTR_ROW), SUBROW,
// CP_CURREN, CURSOR, GFXBASE, FETCH_SOURCE and the colour words.
// The caller guarantees VD_PTR_FILL + 8 <= kLinebufBytes.
#pragma once
#include <cstdint>

#include "core/machine.h"

using Renderer = void (*)(Machine& m, uint8_t c, uint8_t a);

extern const Renderer kRenderers[32];

inline void render_cell(Machine& m, uint8_t c, uint8_t a) { kRenderers[m.ted.VMODE & 31](m, c, a); }

// The byte a pattern fetch reads at a 16-bit address: RAM, or the selected ROM
// half addressed by the low 14 bits (a ROM chip sees only those, so a base
// below $8000 reads the same half as its image at $8000-$FFFF would).
inline uint8_t pattern_fetch(const Machine& m, uint16_t addr) {
    const uint8_t src = m.ted.FETCH_SOURCE;
    if (src == kFetchRam) return m.mem.ram[addr];
    return m.mem.rom[src - 1][addr & (kRomHalfSize - 1)];
}
