// Renderers: each computes one cell (eight pixels, leftmost in the lowest
// byte of memory order) for character code C and attribute A; render_cell
// puts it into LINEBUF at VD_PTR_FILL and advances VD_PTR_FILL by 8. The
// table of 32 is indexed by VMODE, so the cell path never tests a mode bit.
//
// In: C (CHAR_ROW), A (ATTR_ROW), SUBROW, CP_CURREN, CURSOR, GFXBASE,
// FETCH_SOURCE and the colour words. A Renderer that draws nothing returns
// what LINEBUF holds at VD_PTR_FILL.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/machine.h"

using Renderer = uint64_t (*)(const Machine& m, uint8_t c, uint8_t a);

extern const Renderer kRenderers[32];

// Draws one cell at VD_PTR_FILL; the caller guarantees VD_PTR_FILL + 8 <= kLinebufBytes.
inline void render_cell(Machine& m, uint8_t c, uint8_t a) {
    TedChip& t = m.ted;
    const uint64_t pixels = kRenderers[t.VMODE & 31](m, c, a);
    std::memcpy(t.LINEBUF + t.VD_PTR_FILL, &pixels, 8);
    t.VD_PTR_FILL = static_cast<uint16_t>(t.VD_PTR_FILL + 8);
}

// The byte a pattern fetch reads at a 16-bit address: RAM, or the selected ROM
// half addressed by the low 14 bits (a ROM chip sees only those, so a base
// below $8000 reads the same half as its image at $8000-$FFFF would).
inline uint8_t pattern_fetch(const Machine& m, uint16_t addr) {
    const uint8_t src = m.ted.FETCH_SOURCE;
    if (src == kFetchRam) return m.mem.ram[addr];
    return m.mem.rom[src - 1][addr & (kRomHalfSize - 1)];
}
