// The table of Renderers by VMODE (the Renderers are in renderers.h).
#include "ted/render.h"

#include "ted/renderers.h"

using namespace ted_render;

// Index = VMODE: bit 0 bitmap, 1 extended colour, 2 multicolour, 3 256 chars, 4 flash phase.
const Renderer kRenderers[32] = {
    // 128 characters with reverse, flash phase 0
    render_text128, render_bitmap, render_ecm, render_nocell,
    render_mctext128, render_mcbitmap, render_nocell, render_nocell,
    // 256 characters, flash phase 0
    render_text256, render_bitmap, render_ecm, render_nocell,
    render_mctext256, render_mcbitmap, render_nocell, render_nocell,
    // 128 characters with reverse, flash phase 1
    render_text128_flash, render_bitmap, render_ecm, render_nocell,
    render_mctext128, render_mcbitmap, render_nocell, render_nocell,
    // 256 characters, flash phase 1
    render_text256_flash, render_bitmap, render_ecm, render_nocell,
    render_mctext256, render_mcbitmap, render_nocell, render_nocell,
};
