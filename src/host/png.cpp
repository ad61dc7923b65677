/*
 * Expands palette-indexed pixels to RGB in memory and then has libpng write them row by row.
 * Success counts only once the file has also closed without error; otherwise the file is deleted.
 */
#include "host/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "core/machine.h"

namespace {

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on success and failure alike, and copes with either pointer still being null.
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

bool write_frame_png(const char* path, const uint8_t* frame, int width, int height,
                     const uint8_t palette[256][3]) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        rgb[3 * i] = palette[frame[i]][0];
        rgb[3 * i + 1] = palette[frame[i]][1];
        rgb[3 * i + 2] = palette[frame[i]][2];
    }
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = rgb.data() + static_cast<size_t>(y) * width * 3;

    bool ok = false;
    {
        PngWriter w;
        w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (w.png) w.info = png_create_info_struct(w.png);
        // libpng reports errors by jumping back here, which skips the rest of the block. Objects
        // with destructors are therefore created before this point, and ok becomes true only after
        // the last libpng call.
        if (w.png && w.info && !setjmp(png_jmpbuf(w.png))) {
            png_init_io(w.png, f);
            png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                         PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            png_write_info(w.png, w.info);
            png_write_image(w.png, rows.data());
            png_write_end(w.png, nullptr);
            ok = true;
        }
    }
    // Buffered data may reach the disk only now, so a full disk can first show up in fclose.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) std::remove(path);
    return ok;
}

bool write_machine_frame_png(const char* path, const Machine& m) {
    uint8_t palette[256][3];
    display_palette_rgb(palette);
    return write_frame_png(path, m.display.frame, kFrameWidth, kFrameHeight, palette);
}
