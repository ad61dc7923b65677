/*
 * Turns palette-indexed frames into RGB PNG data in memory, then optionally writes that data to a
 * file. The machine-level functions pick the normal or full picture with its size and the display
 * palette, and all of them end in encode_frame_png. An empty result signals an encoding failure.
 */
#include "host/png.h"

#include <png.h>

#include "core/machine.h"
#include "host/files.h"

namespace {

// Frees the libpng structures on every return from the encoder; null fields are accepted, so a
// half-finished setup is fine too.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// The io pointer is the output vector registered through png_set_write_fn.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but passing null instead would select libpng's default flush, which
// treats the io pointer as a FILE.
void no_flush(png_structp) {}

}  // namespace

std::vector<uint8_t> encode_frame_png(const uint8_t* frame, int width, int height, const uint8_t palette[256][3]) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // Each index becomes three bytes: if pixel 2 holds index 7, bytes 6 to 8 receive palette[7].
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        rgb[3 * i] = palette[frame[i]][0];
        rgb[3 * i + 1] = palette[frame[i]][1];
        rgb[3 * i + 2] = palette[frame[i]][2];
    }
    std::vector<png_bytep> rows(height);
    // Rows point into rgb, which must stay alive and unresized until the image is written. With
    // width 320, row 2 starts at byte 1920.
    for (int y = 0; y < height; ++y) rows[y] = rgb.data() + static_cast<size_t>(y) * width * 3;

    std::vector<uint8_t> out;
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (w.png) w.info = png_create_info_struct(w.png);
    // libpng reports later errors by jumping back here with a nonzero value, which discards any
    // partial output.
    if (!w.png || !w.info || setjmp(png_jmpbuf(w.png))) return {};
    png_set_write_fn(w.png, &out, append_bytes, no_flush);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows.data());
    png_write_end(w.png, nullptr);
    return out;
}

bool write_frame_png(const char* path, const uint8_t* frame, int width, int height,
                     const uint8_t palette[256][3], std::string* why) {
    const std::vector<uint8_t> png = encode_frame_png(frame, width, height, palette);
    if (png.empty()) {
        if (why) *why = "the picture cannot be encoded";
        return false;
    }
    return files_write_host_atomic(host_files(), path, png.data(), png.size(), why);
}

namespace {

// The display palette, as the PNG functions take it.
struct DisplayPalette {
    uint8_t rgb[256][3];
    // The palette is built as a temporary in each call; it lives until the full expression ends,
    // so the encoder can read it throughout.
    DisplayPalette() { display_palette_rgb(rgb); }
};

}  // namespace

std::vector<uint8_t> encode_machine_frame_png(const Machine& m) {
    return encode_frame_png(m.display.frame, kFrameWidth, kFrameHeight, DisplayPalette().rgb);
}

bool write_machine_frame_png(const char* path, const Machine& m, std::string* why) {
    return write_frame_png(path, m.display.frame, kFrameWidth, kFrameHeight, DisplayPalette().rgb, why);
}

std::vector<uint8_t> encode_machine_full_png(const Machine& m) {
    return encode_frame_png(m.display.full, kFullWidth, kFullHeight, DisplayPalette().rgb);
}

bool write_machine_full_png(const char* path, const Machine& m, std::string* why) {
    return write_frame_png(path, m.display.full, kFullWidth, kFullHeight, DisplayPalette().rgb, why);
}
