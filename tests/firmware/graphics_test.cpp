// BASIC's graphics statements on the whole machine: short programs, then the
// bitmap, colour and luminance bytes read from RAM and compared with a
// picture drawn here from the documented rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "firmware/basic_helpers.h"

namespace {

std::vector<std::string> nonblank(std::vector<std::string> rows) {
    std::erase(rows, std::string());
    return rows;
}


using basic_test::Basic;

// The hires picture: 320 x 200 bits, bit 7 of a byte leftmost, cells of 8 x 8.
struct Picture {
    std::vector<uint8_t> bits = std::vector<uint8_t>(320 * 200, 0);
    void set(long x, long y) {
        if (x >= 0 && x < 320 && y >= 0 && y < 200) bits[static_cast<size_t>(y * 320 + x)] = 1;
    }
    // Bresenham between two points, every point on the way, clipped to the screen.
    void line(long x0, long y0, long x1, long y1) {
        walk(x0, y0, x1, y1, [this](long x, long y) { set(x, y); });
    }
    template <class F> static void walk(long x0, long y0, long x1, long y1, F f) {
        long dx = std::labs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        long dy = -std::labs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        long err = dx + dy;
        for (;;) {
            f(x0, y0);
            if (x0 == x1 && y0 == y1) break;
            long e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
        }
    }
    uint8_t byte_at(uint16_t addr) const {
        int off = addr - 0x2000;
        int cell = off / 8, line = off % 8;
        int row = cell / 40, col = cell % 40;
        uint8_t v = 0;
        for (int b = 0; b < 8; ++b)
            if (bits[static_cast<size_t>((row * 8 + line) * 320 + col * 8 + b)]) v |= static_cast<uint8_t>(0x80 >> b);
        return v;
    }
};

// The first bitmap byte that differs, as text (empty when all agree).
std::string bitmap_diff(const Basic& b, const Picture& p) {
    for (uint16_t a = 0x2000; a < 0x3F40; ++a)
        if (b.ram(a) != p.byte_at(a)) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "$%04X: %02X, expected %02X", a, b.ram(a), p.byte_at(a));
            return buf;
        }
    return "";
}

std::string num(long v) { return (v < 0 ? "{-}" : "") + std::to_string(std::labs(v)); }

TEST(Graphics, LinesInEveryOctantAndClippedAtEachEdge) {
    struct Case { long x0, y0, x1, y1; };
    const Case cases[] = {
        {160, 100, 300, 130}, {160, 100, 190, 190}, {160, 100, 130, 195}, {160, 100, 10, 140},
        {160, 100, 20, 70},   {160, 100, 140, 5},   {160, 100, 175, 2},   {160, 100, 315, 60},
        {-40, 20, 100, 60},   {250, 30, 400, 90},   {30, -50, 70, 80},    {200, 150, 260, 260},
        {-300, -200, 700, 500}, {5, 5, 5, 5},
    };
    for (const Case& c : cases) {
        Basic b;
        // negative numbers through variables: a sign before a coordinate makes it relative
        std::string prog = "A{=}" + num(c.x0) + ":B{=}" + num(c.y0) + ":C{=}" + num(c.x1) + ":D{=}" + num(c.y1);
        b.put_program({{10, prog}, {20, "{GRAPHIC} 1,1:{DRAW} 1,A,B {TO} C,D:{GRAPHIC} 0"}});
        b.said("RUN", 3000);
        Picture p;
        p.line(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(bitmap_diff(b, p), "") << prog;
        // the cells the line passes show the character colour, luminance in the low bits
        uint8_t fg = b.ram(0x053B);
        for (int cell = 0; cell < 1000; ++cell) {
            bool used = false;
            for (int l = 0; l < 8; ++l) used |= p.byte_at(static_cast<uint16_t>(0x2000 + cell * 8 + l)) != 0;
            if (!used) continue;
            EXPECT_EQ(b.ram(static_cast<uint16_t>(0x1C00 + cell)) >> 4, fg & 0x0F) << prog << " cell " << cell;
            EXPECT_EQ(b.ram(static_cast<uint16_t>(0x1800 + cell)) & 7, (fg >> 4) & 7) << prog << " cell " << cell;
        }
    }
}

// The outline of a box, turned by `deg` about its centre as the documented
// rule says: centre = (x1 + x2) / 2 rounded down, each corner's offset
// turned clockwise, every product rounded to the nearest pixel.
void box_outline(Picture& p, long x1, long y1, long x2, long y2, double deg, bool fill) {
    long cx = static_cast<long>(std::floor((x1 + x2) / 2.0)), cy = static_cast<long>(std::floor((y1 + y2) / 2.0));
    long xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
    double s = std::sin(deg * M_PI / 180), c = std::cos(deg * M_PI / 180);
    for (int i = 0; i < 4 && deg != 0; ++i) {
        long dx = xs[i] - cx, dy = ys[i] - cy;
        xs[i] = cx + std::lround(dx * c) - std::lround(dy * s);
        ys[i] = cy + std::lround(dx * s) + std::lround(dy * c);
    }
    // filled: each row from the least to the greatest x of the outline's
    // points in it, wherever they lie, clipped to the screen
    std::vector<long> lo(200, 1L << 30), hi(200, -(1L << 30));
    for (int i = 0; i < 4; ++i) {
        p.line(xs[i], ys[i], xs[(i + 1) % 4], ys[(i + 1) % 4]);
        Picture::walk(xs[i], ys[i], xs[(i + 1) % 4], ys[(i + 1) % 4], [&](long x, long y) {
            if (y >= 0 && y < 200) { lo[static_cast<size_t>(y)] = std::min(lo[static_cast<size_t>(y)], x); hi[static_cast<size_t>(y)] = std::max(hi[static_cast<size_t>(y)], x); }
        });
    }
    for (long y = 0; fill && y < 200; ++y)
        for (long x = lo[static_cast<size_t>(y)]; x <= hi[static_cast<size_t>(y)]; ++x) p.set(x, y);
}

TEST(Graphics, BoxesPlainTurnedFilledAndClipped) {
    struct Case { long x1, y1, x2, y2; int deg; bool fill; };
    const Case cases[] = {
        {10, 20, 100, 80, 0, false}, {10, 20, 100, 80, 0, true}, {10, 20, 100, 80, 90, false},
        {40, 30, 200, 150, 30, false}, {40, 30, 200, 150, 30, true}, {60, 60, 160, 120, 45, true},
        {-20, -20, 50, 50, 0, false}, {300, 150, 400, 250, 0, true}, {250, 100, 360, 190, 20, true},
    };
    for (const Case& c : cases) {
        Basic b;
        std::string prog = "A{=}" + num(c.x1) + ":B{=}" + num(c.y1) + ":C{=}" + num(c.x2) + ":D{=}" + num(c.y2);
        std::string box = "{GRAPHIC} 1,1:{BOX} 1,A,B,C,D," + std::to_string(c.deg) + "," + (c.fill ? "1" : "0");
        b.put_program({{10, prog}, {20, box}, {30, "X{=}{RDOT}(0):Y{=}{RDOT}(1):{GRAPHIC} 0:{PRINT} X;Y"}});
        auto out = b.said("RUN", 6000);
        EXPECT_EQ(out, std::vector<std::string>({" " + std::string(c.x2 < 0 ? "-" : "") + std::to_string(std::labs(c.x2)) +
                                                 " " + (c.y2 < 0 ? "-" : " ") + std::to_string(std::labs(c.y2))}))
            << prog << " " << box;
        Picture p;
        box_outline(p, c.x1, c.y1, c.x2, c.y2, c.deg, c.fill);
        EXPECT_EQ(bitmap_diff(b, p), "") << prog << " " << box;
    }
    // the second corner defaults to the pixel cursor; arguments may be left out
    Basic b;
    b.put_program({{10, "{GRAPHIC} 1,1:{LOCATE} 70,60:{BOX} ,20,10:{BOX} 1,200,100,250,150,,1:{GRAPHIC} 0"}});
    b.said("RUN", 6000);
    Picture p;
    box_outline(p, 20, 10, 70, 60, 0, false);
    box_outline(p, 200, 100, 250, 150, 0, true);
    EXPECT_EQ(bitmap_diff(b, p), "");
    EXPECT_EQ(b.said("GRAPHIC 1:BOX 1,1,1,2,2,0,2"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("BOX 4,1,1,2,2"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("BOX 1,1"), std::vector<std::string>({"?SYNTAX  ERROR"}));
}

// The points drawn, in pixels.
std::vector<std::pair<int, int>> drawn(const Basic& b) {
    std::vector<std::pair<int, int>> pts;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (b.ram(static_cast<uint16_t>(0x2000 + (y / 8) * 320 + (x / 8) * 8 + y % 8)) & (0x80 >> (x % 8)))
                pts.emplace_back(x, y);
    return pts;
}

// Circles and arcs, checked for what any correct drawing of them has: every
// point within a pixel of the ideal curve, the ideal curve covered to within
// a pixel over the angles asked for (so it is closed when it goes round),
// nothing beyond them, and the pixel cursor at the end point.
TEST(Graphics, CirclesEllipsesAndArcs) {
    struct Case { const char* args; double cx, cy, xr, yr, a0, a1, rot; };
    const Case cases[] = {
        {"1,160,100,50", 160, 100, 50, 50, 0, 360, 0},
        {"1,160,100,90,40", 160, 100, 90, 40, 0, 360, 0},
        {"1,160,100,90,40,,,30", 160, 100, 90, 40, 0, 360, 30},
        {"1,100,80,60,,90,180", 100, 80, 60, 60, 90, 180, 0},
        {"1,200,120,50,30,300,45,,10", 200, 120, 50, 30, 300, 405, 0},
        {"1,20,30,70", 20, 30, 70, 70, 0, 360, 0},            // clipped at two edges
        {"1,300,180,60,40,,,90", 300, 180, 60, 40, 0, 360, 90},
    };
    auto ideal = [](const Case& c, double deg, double& x, double& y) {
        double a = deg * M_PI / 180, r = c.rot * M_PI / 180;
        double dx = c.xr * std::sin(a), dy = -c.yr * std::cos(a);
        x = c.cx + dx * std::cos(r) - dy * std::sin(r);
        y = c.cy + dx * std::sin(r) + dy * std::cos(r);
    };
    for (const Case& c : cases) {
        Basic b;
        b.put_program({{10, std::string("{GRAPHIC} 1,1:{CIRCLE} ") + c.args},
                       {20, "X{=}{RDOT}(0):Y{=}{RDOT}(1):{GRAPHIC} 0:{PRINT} X;Y"}});
        auto out = b.said("RUN", 6000);
        auto pts = drawn(b);
        ASSERT_FALSE(pts.empty()) << c.args;
        for (auto [x, y] : pts) {
            double best = 1e9;
            for (double d = c.a0; d <= c.a1; d += 0.05) {
                double ix, iy;
                ideal(c, d, ix, iy);
                best = std::min(best, std::hypot(ix - x, iy - y));
            }
            EXPECT_LE(best, 1.0) << c.args << " point " << x << "," << y;
        }
        for (double d = c.a0; d <= c.a1; d += 0.5) {
            double ix, iy;
            ideal(c, d, ix, iy);
            if (ix < 1 || ix > 318 || iy < 1 || iy > 198) continue;
            bool near = false;
            for (auto [x, y] : pts) near |= std::abs(x - ix) <= 1.01 && std::abs(y - iy) <= 1.01;
            EXPECT_TRUE(near) << c.args << " angle " << d;
        }
        double ex, ey;
        ideal(c, c.a1, ex, ey);
        ASSERT_EQ(out.size(), 1u) << c.args;
        int rx = 0, ry = 0;
        ASSERT_EQ(std::sscanf(out[0].c_str(), "%d %d", &rx, &ry), 2) << out[0];
        EXPECT_LE(std::abs(rx - ex), 1.0) << c.args;
        EXPECT_LE(std::abs(ry - ey), 1.0) << c.args;
    }
    // the full circle is symmetric about its centre lines, to within a pixel
    Basic b;
    b.put_program({{10, "{GRAPHIC} 1,1:{CIRCLE} 1,160,100,70,45:{GRAPHIC} 0"}});
    b.said("RUN", 6000);
    auto pts = drawn(b);
    for (auto [x, y] : pts)
        for (auto [mx, my] : {std::pair<int, int>{320 - x, y}, {x, 200 - y}}) {
            bool near = false;
            for (auto [px, py] : pts) near |= std::abs(px - mx) <= 1 && std::abs(py - my) <= 1;
            EXPECT_TRUE(near) << x << "," << y;
        }
    EXPECT_EQ(b.said("GRAPHIC 1:CIRCLE 1,10,10,5,,,,,0"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("CIRCLE 1,10,10,-5"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("CIRCLE 1,10,10"), std::vector<std::string>({"?SYNTAX  ERROR"}));
}

// 4-connected flood fill of the reference picture from (x, y): every pixel
// joined edge to edge that is not set.
void flood(Picture& p, int x, int y) {
    std::vector<std::pair<int, int>> todo{{x, y}};
    while (!todo.empty()) {
        auto [px, py] = todo.back();
        todo.pop_back();
        if (px < 0 || px >= 320 || py < 0 || py >= 200 || p.bits[static_cast<size_t>(py * 320 + px)]) continue;
        p.bits[static_cast<size_t>(py * 320 + px)] = 1;
        todo.insert(todo.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
    }
}

TEST(Graphics, PaintFillsClosedShapesAndLeaksThroughGaps) {
    struct Case { const char* shape; const char* paint; int sx, sy; };
    const Case cases[] = {
        {"{BOX} 1,20,20,120,90", "{PAINT} 1,60,50", 60, 50},
        {"{CIRCLE} 1,160,100,60,40:{CIRCLE} 1,160,100,20", "{PAINT} 1,160,70", 160, 70},
        {"{BOX} 1,30,30,100,100,30:{DRAW} 1,10,150 {TO} 300,20", "{LOCATE} 65,65:{PAINT}", 65, 65},
        // a box inside a closed one, with a gap in its side: the paint leaks into the outer one only
        {"{BOX} 1,10,10,200,150:{BOX} 1,50,50,100,100:{DRAW} 0,75,50", "{PAINT} 1,70,70,1", 70, 70},
        // off the screen on two sides: the screen's edges bound it
        {"{DRAW} 1,0,60 {TO} 60,0", "{PAINT} 1,5,5", 5, 5},
    };
    for (const Case& c : cases) {
        Basic b;
        b.put_program({{10, std::string("{GRAPHIC} 1,1:") + c.shape},
                       {20, c.paint}, {30, "X{=}{RDOT}(0):Y{=}{RDOT}(1):{GRAPHIC} 0:{PRINT} X;Y"}});
        auto out = b.said("RUN", 20000);
        EXPECT_EQ(out, std::vector<std::string>({" " + std::to_string(c.sx) + "  " + std::to_string(c.sy)})) << c.shape;
        // the reference: the shape as drawn (read back before painting), then the flood
        Basic ref;
        ref.put_program({{10, std::string("{GRAPHIC} 1,1:") + c.shape + ":{GRAPHIC} 0"}});
        ref.said("RUN", 20000);
        Picture p;
        for (auto [x, y] : drawn(ref)) p.set(x, y);
        flood(p, c.sx, c.sy);
        EXPECT_EQ(bitmap_diff(b, p), "") << c.shape;
    }
    // multicolour: mode 0 stops only at the source's own colour, mode 1 at any colour
    for (int mode : {0, 1}) {
        Basic b;
        b.put_program({{10, "{GRAPHIC} 3,1:{BOX} 2,10,10,60,60:{BOX} 3,20,20,40,40"},
                       {20, "{PAINT} 2,30,30," + std::to_string(mode) + ":{GRAPHIC} 0"}});
        b.said("RUN", 20000);
        auto pair = [&](int x, int y) {
            return (b.ram(static_cast<uint16_t>(0x2000 + (y / 8) * 320 + (x / 4) * 8 + y % 8)) >> (6 - 2 * (x % 4))) & 3;
        };
        EXPECT_EQ(pair(30, 30), 3);
        EXPECT_EQ(pair(20, 30), mode == 0 ? 3 : 2) << mode; // mode 1 stops at the inner box
        EXPECT_EQ(pair(15, 15), mode == 0 ? 3 : 0) << mode;
        EXPECT_EQ(pair(5, 5), 0);
    }
    Basic b;
    EXPECT_EQ(b.said("PAINT 1,10,10"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("GRAPHIC 1,1:PAINT 1,10,10,2"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    // the work stack never goes past the strings: with the memory full, ?OUT OF MEMORY
    Basic full;
    full.put_program({{10, "{GRAPHIC} 1,1:{BOX} 1,10,10,100,100:A${=}\"X\"{+}\"Y\""},
                   {20, "N{=}{INT}(({FRE}(0){-}7){/}5){-}1:{DIM} A(N)"},
                   {30, "{PAINT} 1,50,50"}});
    EXPECT_EQ(full.said("RUN", 20000), std::vector<std::string>({"?OUT OF MEMORY  ERROR IN 30"}));
    EXPECT_EQ(full.said("PRINT A$"), std::vector<std::string>({"XY"}));
}

TEST(Graphics, CharWritesGlyphsIntoTheBitmap) {
    Basic b;
    b.put_program({{10, "{GRAPHIC} 1,1:{COLOR} 1,3,5:{CHAR} 1,2,3,\"A+\":{CHAR} 1,38,5,\"XYZ\",1:{CHAR} 0,0,24,\"@\""},
                   {20, "{GRAPHIC} 0"}});
    b.said("RUN", 3000);
    // glyphs of the character ROM ($D000 of the KERNAL image), by screen code
    auto glyph = [&](int code, int line) { return b.m->mem.rom[1][0x1000 + code * 8 + line]; };
    auto cell = [&](int col, int row, int line) { return b.ram(static_cast<uint16_t>(0x2000 + row * 320 + col * 8 + line)); };
    for (int l = 0; l < 8; ++l) {
        EXPECT_EQ(cell(2, 3, l), glyph(1, l)) << l;                  // A
        EXPECT_EQ(cell(3, 3, l), glyph(0x2B, l)) << l;               // +
        EXPECT_EQ(cell(38, 5, l), glyph(0x18, l) ^ 0xFF) << l;       // X reversed
        EXPECT_EQ(cell(39, 5, l), glyph(0x19, l) ^ 0xFF) << l;       // Y; Z is past the edge
        EXPECT_EQ(cell(0, 6, l), 0) << l;
        EXPECT_EQ(cell(0, 24, l), glyph(0, l)) << l;
    }
    EXPECT_EQ(b.ram(0x1C00 + 3 * 40 + 2) >> 4, 2);                  // colour 3
    EXPECT_EQ(b.ram(0x1800 + 3 * 40 + 2) & 7, 5);
    EXPECT_EQ(b.said("GRAPHIC 1:CHAR 1,40,0,\"A\""), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("CHAR 1,0,25,\"A\""), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("CHAR 1,0,0,5"), std::vector<std::string>({"?TYPE MISMATCH  ERROR"}));
    // in text mode CHAR writes to the text screen
    b.enter("GRAPHIC 0,1:CHAR 1,4,10,\"HELLO\"");
    EXPECT_EQ(b.line(10).substr(4, 5), "HELLO");
}

// A pixel's value read from RAM: the bit in high resolution, the pair (0-3)
// at x 0-159 in multicolour.
int pixel_of(const Basic& b, bool mc, int x, int y) {
    const int hx = mc ? 2 * x : x;
    const uint8_t v = b.ram(static_cast<uint16_t>(0x2000 + (y / 8) * 320 + (hx / 8) * 8 + y % 8));
    return mc ? (v >> (6 - 2 * (x % 4))) & 3 : (v >> (7 - x % 8)) & 1;
}

// "+" as the token (for program lines without strings).
std::string plus(std::string s) {
    for (size_t i = 0; (i = s.find('+', i)) != std::string::npos; i += 3) s.replace(i, 1, "{+}");
    return s;
}

TEST(Graphics, ShapesSavedAndDrawnInEveryMode) {
    for (bool mc : {false, true}) {
        const int w = mc ? 13 : 21, h = 16, bpp = mc ? 2 : 1, rb = (w * bpp + 7) / 8;
        const int src_x = 10, src_y = 10, dst_x = mc ? 60 : 100, dst_y = 100;
        Basic b;
        // a pattern to save and one at each destination to combine it with
        b.put_program({{10, std::string("{GRAPHIC} ") + (mc ? "3" : "1") + ",1"},
                       {20, plus("{FOR} I{=}0 {TO} 15:{DRAW} 1+(I {AND} 1)+(I {AND} 2){/}2,10+I,10 {TO} 10,10+I:{NEXT}")},
                       {30, plus("{FOR} K{=}0 {TO} 4:{FOR} I{=}0 {TO} 15 {STEP} 3:{DRAW} 1+K{/}2," + std::to_string(dst_x) +
                                "+I,K{*}20+" + std::to_string(dst_y - 60) + " {TO} " + std::to_string(dst_x) + "+I,K{*}20+" +
                                std::to_string(dst_y - 45) + ":{NEXT}:{NEXT}")},
                       {40, "{SSHAPE} A$," + std::to_string(src_x) + "," + std::to_string(src_y) + "," +
                                std::to_string(src_x + w - 1) + "," + std::to_string(src_y + h - 1)},
                       {50, "L{=}{LEN}(A$)"}});
        EXPECT_EQ(b.said("RUN", 8000), std::vector<std::string>{});
        std::vector<std::vector<int>> before(200, std::vector<int>(320));
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < (mc ? 160 : 320); ++x) before[y][x] = pixel_of(b, mc, x, y);
        // the string: rows packed from bit 7, then width - 1 and height - 1
        EXPECT_EQ(b.said("PRINT L"), std::vector<std::string>({" " + std::to_string(rb * h + 4)}));
        for (int mode = 0; mode <= 4; ++mode) {
            const int ty = dst_y - 60 + mode * 20;
            b.enter("GSHAPE A$," + std::to_string(dst_x) + "," + std::to_string(ty) + "," + std::to_string(mode));
            const int full = mc ? 3 : 1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int v = before[src_y + y][src_x + x], old = before[ty + y][dst_x + x];
                    const int want = mode == 0 ? v : mode == 1 ? v ^ full : mode == 2 ? (v | old) : mode == 3 ? (v & old) : (v ^ old);
                    ASSERT_EQ(pixel_of(b, mc, dst_x + x, ty + y), want) << "mc " << mc << " mode " << mode << " at " << x << "," << y;
                }
            // nothing beside it changed
            for (int x = 0; x < w; ++x) {
                EXPECT_EQ(pixel_of(b, mc, dst_x + x, ty + h), before[ty + h][dst_x + x]);
                EXPECT_EQ(pixel_of(b, mc, dst_x + x, ty - 1), before[ty - 1][dst_x + x]);
            }
        }
        // clipped at the right and bottom edges, and at the left and top
        const int right = mc ? 155 : 315;
        b.enter("GSHAPE A$," + std::to_string(right) + ",195");
        for (int y = 195; y < 200; ++y)
            for (int x = right; x < (mc ? 160 : 320); ++x)
                EXPECT_EQ(pixel_of(b, mc, x, y), before[src_y + y - 195][src_x + x - right]);
        b.enter("X{=}0:GSHAPE A$,X-5,X-4");
        for (int y = 0; y < h - 4; ++y)
            for (int x = 0; x < w - 5; ++x)
                EXPECT_EQ(pixel_of(b, mc, x, y), before[src_y + y + 4][src_x + x + 5]);
        EXPECT_EQ(b.said("PRINT L"), std::vector<std::string>({" " + std::to_string(rb * h + 4)}));  // the program's variables are intact
    }
    Basic b;
    EXPECT_EQ(b.said("SSHAPE A$,0,0,5,5"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("GRAPHIC 1,1:SSHAPE A$,0,0,100,100"), std::vector<std::string>({"?STRING TOO LONG  ERROR"}));
    EXPECT_EQ(b.said("SSHAPE A,0,0,5,5"), std::vector<std::string>({"?TYPE MISMATCH  ERROR"}));
    EXPECT_EQ(b.said("GSHAPE \"ABCDEF\""), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("SSHAPE A$,0,0,7,0:GSHAPE A$,0,0,5"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("PRINT LEN(A$)"), std::vector<std::string>({" 5"}));
}

TEST(Graphics, RelativeDistanceAngleScaleAndTheCursor) {
    Basic b;
    b.put_program({{10, "{GRAPHIC} 1,1:{LOCATE} 100,50:{DRAW} 1 {TO} {+}20,{-}10 {TO} 30;90 {TO} 10;180"},
                   {20, "X{=}{RDOT}(0):Y{=}{RDOT}(1):S{=}{RDOT}(2)"},
                   {30, "{SCALE} 1:{DRAW} 1,512,512 {TO} 1023,0:{SCALE} 0"},
                   {40, "{GRAPHIC} 0:{PRINT} X;Y;S"}});
    EXPECT_EQ(b.said("RUN", 3000), std::vector<std::string>({" 150  50  1"}));
    Picture p;
    p.line(100, 50, 120, 40);
    p.line(120, 40, 150, 40);       // 30 to the right (90 degrees)
    p.line(150, 40, 150, 50);       // 10 down (180 degrees)
    p.line(512 * 320 / 1024, 512 * 200 / 1024, 1023 * 320 / 1024, 0);
    EXPECT_EQ(bitmap_diff(b, p), "");
}

TEST(Graphics, MulticolourPairsAndCellColours) {
    Basic b;
    b.put_program({{10, "{GRAPHIC} 3,1:{COLOR} 1,3,4:{COLOR} 3,6,2"},
                   {20, "{DRAW} 1,0,0 {TO} 3,0:{DRAW} 2,4,0 {TO} 7,0:{DRAW} 3,8,1:{DRAW} 0,1,0"},
                   {30, "{LOCATE} 8,1:S{=}{RDOT}(2):{GRAPHIC} 0:{PRINT} S"}});
    EXPECT_EQ(b.said("RUN", 3000), std::vector<std::string>({" 3"}));
    // x 0-3: pairs 01 except x 1 (background again), x 4-7: 11
    EXPECT_EQ(b.ram(0x2000), 0x45);
    EXPECT_EQ(b.ram(0x2008), 0xFF);
    EXPECT_EQ(b.ram(0x2011), 0x80);             // x 8 of line 1: pair 10
    EXPECT_EQ(b.ram(0x1C00) >> 4, 2);           // colour 3 is nibble 2
    EXPECT_EQ(b.ram(0x1800) & 7, 4);
    EXPECT_EQ(b.ram(0x1C02) & 0x0F, 5);         // $FF17: colour 6
    EXPECT_EQ((b.ram(0x1802) >> 4) & 7, 2);
}

// GRAPHIC 2: the frame shows the bitmap above the text window and the text
// screen in its five rows; GRAPHIC 1 shows the bitmap down to the bottom.
TEST(Graphics, TheSplitScreenShowsTextBelowTheBitmap) {
    for (int mode : {2, 1}) {
        Basic b;
        b.put_program({{10, "{GRAPHIC} " + std::to_string(mode) + ",1:{DRAW} 1,100,0 {TO} 100,199"},
                       {20, "{POKE} 3072{+}22{*}40{+}5,160:{POKE} 2048{+}22{*}40{+}5,50"},
                       {30, "{GOTO} 30"}});
        b.type("RUN\n");
        b.run(200);
        // screen pixel (x, y) in the frame: the display starts 4 lines down (YSCROLL 3)
        auto at = [&](int x, int y) { return b.m->display.frame[(y + 4) * kFrameWidth + x] & 0x7F; };
        const int cell = 12;                                   // x 100 in row 0
        const uint8_t c = b.ram(0x1C00 + cell), a = b.ram(0x1800 + cell);
        const uint8_t one = static_cast<uint8_t>(c >> 4 | (a & 7) << 4);
        const uint8_t zero = static_cast<uint8_t>((c & 0x0F) | (a & 0x70));
        ASSERT_NE(one, zero);
        for (int y = 0; y < 150; ++y) {
            EXPECT_EQ(at(100, y), one) << "mode " << mode << " y " << y;
            EXPECT_EQ(at(101, y), zero) << "mode " << mode << " y " << y;
        }
        for (int y = 170; y < 200; ++y) {
            if (mode == 2) {
                // text: the reversed space at column 5 of row 22, elsewhere the background
                const bool in_char = y >= 176 && y < 184;
                EXPECT_EQ(at(44, y), in_char ? 50 : at(300, y)) << "y " << y;
                EXPECT_EQ(at(100, y), at(300, y)) << "y " << y;  // the line is not shown here
            } else {
                EXPECT_EQ(at(100, y), b.ram(static_cast<uint16_t>(0x1C00 + (y / 8) * 40 + 12)) >> 4 |
                                          (b.ram(static_cast<uint16_t>(0x1800 + (y / 8) * 40 + 12)) & 7) << 4)
                    << "y " << y;
            }
        }
    }
}

TEST(Graphics, TheProgramMovesUpAndBackIntact) {
    Basic b;
    b.put_program({{10, "A${=}\"LITERAL\":{DIM} B$(2):B$(1){=}\"ARRAY\":{DEF} {FN}F(X){=}X{*}2"},
                   {20, "{FOR} I{=}1 {TO} 2:{GOSUB} 100:{NEXT}"},
                   {30, "{READ} D$:{GRAPHIC} 2,1:{READ} E$:{PRINT} A$;B$(1);{FN}F(4);D$;E$"},
                   {40, "{GRAPHIC} {CLR}:{PRINT} A$;B$(1);{FN}F(5)"},
                   {50, "{END}"},
                   {100, "{IF} I{=}2 {THEN} {GRAPHIC} 1"},
                   {110, "{RETURN}"},
                   {200, "{DATA} ONE,TWO"}});
    auto out = nonblank(b.said("RUN", 4000));   // GRAPHIC 2 moved the text window down
    EXPECT_EQ(out, std::vector<std::string>({"LITERALARRAY 8 ONETWO", "LITERALARRAY 10"}));
    EXPECT_EQ(b.ram16(0x2B), 0x1001);
    EXPECT_EQ(b.said("LIST 50"), std::vector<std::string>({"50 END"}));
}

TEST(Graphics, WithoutTheSignatureTheStatementsSayNoGraphicsArea) {
    Basic b;
    ASSERT_TRUE(b.wait_idle(200));
    b.m->mem.rom[3][0x0003] ^= 0xFF;            // function ROM high half: signature gone
    EXPECT_EQ(b.said("DRAW 1,10,10"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("GRAPHIC 1"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("PRINT RDOT(0)"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("BOX 1,10,10,20,20"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("GRAPHIC 0:PRINT 7;RGR(0)"), std::vector<std::string>({" 7  0"}));
    b.enter("CHAR 1,4,10,\"HELLO\"");
    EXPECT_EQ(b.line(10).substr(4, 5), "HELLO");
}

// No room to move the program up: ?OUT OF MEMORY, everything as it was.
TEST(Graphics, GraphicWithoutRoomForTheArea) {
    Basic b;
    b.put_program({{10, "{DIM} A(10000):A(5){=}7:A${=}\"S\"{+}\"T\":{GRAPHIC} 1"}});
    EXPECT_EQ(b.said("RUN", 3000), std::vector<std::string>({"?OUT OF MEMORY  ERROR IN 10"}));
    EXPECT_EQ(b.said("PRINT A(5);A$;RGR(0)"), std::vector<std::string>({" 7 ST 0"}));
    EXPECT_EQ(b.ram16(0x2B), 0x1001);
    EXPECT_EQ(b.ram(0x75), 0);
}

// GRAPHIC without clear keeps the picture; SCNCLR (and GRAPHIC n,1) clear it
// and give every cell the character and background colours.
TEST(Graphics, ClearingThePicture) {
    Basic b;
    b.put_program({{10, "{COLOR} 0,2,3:{COLOR} 1,7,5:{GRAPHIC} 1,1:{DRAW} 1,0,0 {TO} 319,199:{GRAPHIC} 0:{GRAPHIC} 1"},
                   {20, "A{=}{PEEK}(8192):{SCNCLR}:B{=}{PEEK}(8192):{GRAPHIC} 0:{PRINT} A;B"}});
    EXPECT_EQ(b.said("RUN", 3000), std::vector<std::string>({" 128  0"}));
    for (uint16_t a = 0x2000; a < 0x3F40; ++a) ASSERT_EQ(b.ram(a), 0) << std::hex << a;
    for (uint16_t c = 0; c < 1000; ++c) {
        ASSERT_EQ(b.ram(0x1C00 + c), (6 << 4) | 1) << c;    // colour 7 over colour 2
        ASSERT_EQ(b.ram(0x1800 + c), (3 << 4) | 5) << c;    // luminance 5 over 3
    }
}

TEST(Graphics, RgrTellsTheMode) {
    Basic b;
    for (int mode : {3, 1, 4, 2, 0}) {
        b.enter("GRAPHIC " + std::to_string(mode) + ":M=RGR(0):GRAPHIC 0");
        EXPECT_EQ(b.said("PRINT M"), std::vector<std::string>({" " + std::to_string(mode)}));
    }
}

// In a split screen the editor's window is the five rows below the bitmap,
// so what is typed and printed shows there; the other modes give the whole
// screen back, with the text as it was.
TEST(Graphics, SplitScreensTypeIntoTheBottomFiveRows) {
    Basic b;
    b.enter("PRINT \"ABOVE\"");
    for (int mode : {2, 4}) {
        b.enter("GRAPHIC " + std::to_string(mode));
        EXPECT_EQ(b.ram(0x07E6), 20) << mode;          // SCTOP
        EXPECT_EQ(b.ram(0x07E5), 24) << mode;          // SCBOT
        EXPECT_EQ(b.line(20), "READY.") << mode;       // the window was cleared first
        EXPECT_EQ(b.said("PRINT 6*7"), std::vector<std::string>({" 42"})) << mode;
        EXPECT_GE(b.cursor_row(), 20) << mode;
        b.enter("GRAPHIC 0");
        EXPECT_EQ(b.ram(0x07E6), 0) << mode;
        EXPECT_EQ(b.ram(0x07E5), 24) << mode;
        bool above = false;                            // the rows above the split stay
        for (int r = 0; r < 20; ++r) above = above || b.line(r) == "ABOVE";
        EXPECT_TRUE(above) << mode;
    }
    b.enter("GRAPHIC 1");
    EXPECT_EQ(b.ram(0x07E6), 0);
}

TEST(Graphics, ErrorsOfTheStatements) {
    Basic b;
    ASSERT_TRUE(b.wait_idle(200));
    EXPECT_EQ(b.said("DRAW 1,10,10"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("BOX 1,10,10,20,20"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("CIRCLE 1,10,10,20"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("PAINT 1,10,10"), std::vector<std::string>({"?NO GRAPHICS AREA  ERROR"}));
    EXPECT_EQ(b.said("GRAPHIC 5"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("SCALE 2"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("GRAPHIC 1:DRAW 4,1,1"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("GRAPHIC 0:PRINT RDOT(3)"), std::vector<std::string>({"?ILLEGAL QUANTITY  ERROR"}));
    EXPECT_EQ(b.said("LOCATE 1"), std::vector<std::string>({"?SYNTAX  ERROR"}));
    EXPECT_EQ(b.ram16(0x2B), 0x4001);
}

}  // namespace
