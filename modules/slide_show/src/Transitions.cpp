/*
 * Brings a photo from a memory DC onto the screen with one of many animated effects. RunTransition
 * blackens the borders, finds the effect by the name in the session's options or by a random draw,
 * and calls it with the photo's place and a variant number. The effects copy parts of the photo,
 * mostly through Stage, which clips them; many also call TransitionFrameDelay to spread the frames
 * over a time budget and push them to the display. They check the Escape key as they go and return
 * early when it was pressed. Effects that can leave gaps end by copying the full photo.
 */
#define LH_MSVC_RAND
#include "slide_show/Transitions.h"

#include "slide_show/SlideShowSession.h"

#include "crt/crt.h"
#include "gdi_p.h"
#include "win32/sync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr DWORD kDitherRop = 0xCA0749;  // D ^ (P & (S ^ D)): the photo where the pattern is set

// Rounds halves upwards for negative values too, 2.5 to 3 and -2.5 to -2. A plain cast would cut
// towards zero and bend shapes around their centre.
int roundInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// What every effect draws with: copies of parts of the photo onto the screen,
// clipped to the photo's rectangle.
struct Stage {
    HDC screen;
    HDC picture;
    // The photo's rectangle on the screen. The methods take positions relative to it, and the
    // memory picture starts at 0, 0.
    int x, y, w, h;

    // The photo's part (sx, sy, cw, ch) to photo position (dx, dy).
    void copy(int dx, int dy, int sx, int sy, int cw, int ch) const {
        // A part that starts left of the photo loses its hidden columns, and the source moves
        // along by the same amount. With dx -3, sx 0 and cw 10 the copy becomes dx 0, sx 3, cw 7.
        if (dx < 0) {
            cw += dx;
            sx -= dx;
            dx = 0;
        }
        if (dy < 0) {
            ch += dy;
            sy -= dy;
            dy = 0;
        }
        // The same for a source that starts outside the picture, this time moving the target.
        if (sx < 0) {
            cw += sx;
            dx -= sx;
            sx = 0;
        }
        if (sy < 0) {
            ch += sy;
            dy -= sy;
            sy = 0;
        }
        cw = std::min({cw, w - dx, w - sx});
        ch = std::min({ch, h - dy, h - sy});
        // Effects may pass parts that lie wholly outside; nothing is drawn for them.
        if (cw <= 0 || ch <= 0)
            return;
        BitBlt(screen, x + dx, y + dy, cw, ch, picture, sx, sy, SRCCOPY);
    }
    // The part in its own place.
    void same(int px, int py, int cw, int ch) const { copy(px, py, px, py, cw, ch); }
    // One pixel; the same pixel twice in a row is copied once (small photos
    // under dense dot patterns).
    void pixel(int px, int py) {
        if (px < 0 || py < 0 || px >= w || py >= h || (px == lastX && py == lastY))
            return;
        lastX = px;
        lastY = py;
        BitBlt(screen, x + px, y + py, 1, 1, picture, px, py, SRCCOPY);
    }
    // The last pixel copied by pixel(). -1 matches no pixel inside the photo, so the first one is
    // drawn.
    int lastX = -1, lastY = -1;
    void row(int r) const { same(0, r, w, 1); }
    void column(int c) const { same(c, 0, 1, h); }
    void full() const { same(0, 0, w, h); }
    void black(int px, int py, int cw, int ch) const {
        // Works with edges instead of sizes, since FillRect takes a rectangle whose right and
        // bottom lie outside the fill.
        int l = std::max(px, 0), t = std::max(py, 0), r = std::min(px + cw, w), b = std::min(py + ch, h);
        if (l >= r || t >= b)
            return;
        RECT rc{x + l, y + t, x + r, y + b};
        FillRect(screen, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
};

// When this is true the effects return at once and leave the picture as far as it was drawn.
bool escaped() { return EscapeKeyState() != 0; }

// ---- 1 BoxLines ----
void boxLines(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    int n = std::min(w, h) / 2;
    for (int k = 0; k <= n; ++k) {
        if (v == 1) {
            int cx = w / 2, cy = h / 2;
            int l = cx - k, t = cy - k, r = cx + k, b = cy + k;
            st.same(l, t, r - l + 1, 1);
            st.same(l, b, r - l + 1, 1);
            st.same(l, t, 1, b - t + 1);
            st.same(r, t, 1, b - t + 1);
        } else {
            // Variant 0 goes from the edges inwards and variant 2 from the middle outwards. Whole
            // rows and columns are drawn, so covering the shorter side covers the photo: at 800 by
            // 600, k runs to 300 and rows 0 to 300 meet rows 599 to 299.
            int j = v == 2 ? n - k : k;
            st.row(j);
            st.row(h - 1 - j);
            st.column(j);
            st.column(w - 1 - j);
        }
        TransitionFrameDelay(k, n);
        if (escaped())
            return;
    }
}

// ---- 2 EpicycleDots ----
void epicycleDots(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    // The fast angle a makes one turn in 1000 dots and the slow angle b one turn in the whole run.
    // For variant 0 that is 50000 dots: 50 turns of a and, as b is a / 50, a single turn of b, so
    // the curve closes at the end.
    const int count = (v + 5) * 10000;
    for (int i = 0; i <= count; ++i) {
        double a = i * 2 * kPi / 1000;
        double b = a / ((v + 5) * 10);
        // The two cosines add up to between -2 and 2, so a quarter of the width keeps the dots
        // within half a width of the middle.
        int px = static_cast<int>((std::cos(b) + std::cos(a)) * w / 4 + 0.5) + w / 2;
        int py = static_cast<int>((std::sin(b) + std::sin(a)) * h / 4 + 0.5) + h / 2;
        st.pixel(px, py);
        TransitionFrameDelay(i, count);
        if (escaped())
            return;
    }
    // The curve leaves pixels untouched; the whole photo closes them.
    st.full();
}

// ---- 3 EllipseIris ----
HRGN ellipseAt(int x, int y, double cx, double cy, double rx, double ry) {
    // The extra 1 on the right and bottom makes up for the edges that CreateEllipticRgn leaves
    // out. The caller must delete the region.
    return CreateEllipticRgn(x + roundInt(cx - rx), y + roundInt(cy - ry), x + roundInt(cx + rx) + 1,
                             y + roundInt(cy + ry) + 1);
}

void ellipseIris(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const bool odd = v % 2 != 0;
    // Variants 4 and up open two ellipses, a third of the width in from each side.
    const double cx = v >= 4 ? w / 3 : w / 2;
    const double cy = h / 2;
    // The largest radius must reach the corners. Odd variants keep the photo's proportions, and
    // such an ellipse passes through the corners at the square root of 2 times the half height:
    // about 425 for 800 by 600. Even ones are circles, so the distance to the corner counts: 500 +
    // 3.
    const double last = odd ? std::sqrt(2.0) * (h / 2) + 1 : std::sqrt(cx * cx + cy * cy) + 3;
    auto shape = [&](double r) {
        double rx = odd ? r * w / std::max(h, 1) : r;
        HRGN rgn = ellipseAt(x, y, cx, cy, rx, r);
        if (rgn && v >= 4) {
            HRGN second = ellipseAt(x, y, w - w / 3, cy, rx, r);
            if (second) {
                CombineRgn(rgn, rgn, second, RGN_OR);
                DeleteObject(second);
            }
        }
        return rgn;
    };
    // Takes over the region and deletes it. SelectClipRgn works with a copy, so that is fine once
    // it is selected. The null region afterwards lifts the clipping, without which later drawing
    // would be cut to this shape.
    auto drawClipped = [&](HRGN rgn) {
        if (!rgn)
            return;  // this frame stays undrawn
        SelectClipRgn(s, rgn);
        st.full();
        SelectClipRgn(s, nullptr);
        DeleteObject(rgn);
    };
    // The shrinking variants draw the photo outside the ellipse and run from the largest radius
    // down, so the picture closes in from the edges.
    const bool shrinking = v == 2 || v == 3;
    std::vector<int> radii;
    for (int r = 1; r <= last; r += 2)
        radii.push_back(r);
    if (shrinking)
        std::reverse(radii.begin(), radii.end());
    for (int r : radii) {
        if (shrinking) {
            HRGN photo = CreateRectRgn(x, y, x + w, y + h);
            HRGN hole = shape(r);
            if (photo && hole)
                CombineRgn(photo, photo, hole, RGN_DIFF);
            if (hole)
                DeleteObject(hole);
            // drawClipped frees the photo region when there is a hole. Without one the frame is
            // skipped and the region is freed just below.
            drawClipped(hole ? photo : nullptr);
            if (!hole && photo)
                DeleteObject(photo);
        } else {
            drawClipped(shape(r));
        }
        if (escaped())
            return;
    }
    // The largest ellipse's outline may miss a corner pixel; the last frame is the photo.
    st.full();
}

// ---- 4 CornerGrow ----
void cornerGrow(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    int m = std::min(w, h);
    for (int j = 1; j < m; j += 2) {
        // Both sides grow in proportion and finish together: at 800 by 600, j 301 gives 401 by
        // 301. The 64-bit product keeps large photos from overflowing.
        int cw = static_cast<int>(int64_t(w) * j / m), ch = static_cast<int>(int64_t(h) * j / m);
        if (v == 1)
            st.copy(0, 0, 0, 0, cw, ch);
        else
            st.copy(w - cw, h - ch, 0, 0, cw, ch);
        TransitionFrameDelay(j, m);
        if (escaped())
            return;
    }
    // j stays below m, so the last step is a little short of the full size.
    st.full();
}

// ---- 5 and 12 LineWipe ----
void lineWipe(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    // Each case covers every row or column itself, so no closing copy is needed. Variant 0, used
    // by the plain cut, falls to the default and shows the photo at once.
    switch (v) {
    case 1:
    case 2:
        for (int k = 0; k < h; ++k) {
            st.row(v == 1 ? k : h - 1 - k);
            TransitionFrameDelay(k, h);
            if (escaped())
                return;
        }
        return;
    case 3:
    case 4:
        for (int k = 0; k < w; ++k) {
            st.column(v == 3 ? k : w - 1 - k);
            TransitionFrameDelay(k, w);
            if (escaped())
                return;
        }
        return;
    case 5:
    case 6:
        // The two columns meet in the middle, for odd widths as well: with w 5, k 0 to 2 draws 0,
        // 1, 2 and 4, 3, 2.
        for (int k = 0; k <= w / 2; ++k) {
            st.column(k);
            st.column(w - 1 - k);
            TransitionFrameDelay(2 * k, w);
            if (escaped())
                return;
        }
        return;
    case 7:
    case 8:
        for (int k = 0; k <= h / 2; ++k) {
            st.row(k);
            st.row(h - 1 - k);
            TransitionFrameDelay(2 * k, h);
            if (escaped())
                return;
        }
        return;
    default:
        st.full();
    }
}

// ---- 6 ScallopWave ----
void scallopWave(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int q = v < 2 ? 8 : 16;
    // The distance between two teeth of the wave. For q 8 it is 75 pixels.
    const int period = static_cast<int>(3 * kPi * q + 0.5);
    std::vector<int> profile(2 * q);
    // How far a tooth is cut in on both sides at row i, following an arc sine. For q 8 the cuts at
    // rows 0, 8 and 15 are 0, 19 and 32, so the tooth narrows from 75 to 37 and then 11 pixels.
    for (int i = 0; i < 2 * q; ++i)
        profile[i] = static_cast<int>((std::asin(double(i - q) / q) + kPi / 2) * 1.5 * q + 0.5);
    const bool rising = v % 2 != 0;
    for (int k = 0; k < h; ++k) {
        if (rising) {
            for (int i = 0; i < 2 * q; ++i) {
                // The wave climbs one row per step. Each row is first touched by narrow parts and
                // last by i 0, whose cut of 0 covers the full width, so the rising variants need
                // no closing copy.
                int r = h - 1 - k - i;
                if (r < 0)
                    break;
                for (int c = 0; c < w; c += period)
                    st.same(c + profile[i], r, period - 2 * profile[i], 1);
            }
        } else {
            // The photo hangs shifted up by d; its bottom 2q rows are the
            // front, narrowest at the leading edge.
            const int d = h - 1 - k;
            // Rows above the front are copied whole. With q 8 and k 20 these are rows 0 to 4, and
            // the front takes rows 5 to 20.
            const int frontTop = k - 2 * q + 1;
            if (frontTop > 0)
                st.copy(0, 0, 0, d, w, frontTop);
            for (int i = 0; i < 2 * q; ++i) {
                int screenRow = k - i;
                if (screenRow < 0)
                    break;
                // The profile is read backwards here, so the lowest row has the narrowest teeth.
                int a = profile[2 * q - 1 - i];
                for (int c = 0; c < w; c += period)
                    st.copy(c + a, screenRow, c + a, screenRow + d, period - 2 * a, 1);
            }
        }
        TransitionFrameDelay(k, h);
        if (escaped())
            return;
    }
    if (!rising)
        st.full();  // the front's cut corners at the bottom
}

// ---- 7 DiagonalRuns ----
void diagonalRuns(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int steps = w + h;
    for (int step = 0; step < steps; ++step) {
        // d is column plus row, the number of a diagonal. Even variants count it up from the top
        // left corner, odd ones down from the bottom right.
        int d = v % 2 == 0 ? step - 1 : w + h - 1 - step;
        // Starting at d - (w - 1) keeps the column inside the photo on diagonals that begin beyond
        // its right edge.
        for (int r = std::max(0, d - (w - 1)); r < h && r <= d; ++r) {
            int c = d - r;
            // Runs of four pixels start on every fourth diagonal, so they join without gaps. In
            // row 1 they start at columns 3 and 7; columns 0 to 2 have no start to their left
            // inside the photo and are drawn from their own place.
            if (c < 3 || d % 4 == 0)
                st.same(c, r, 4, 1);
        }
        TransitionFrameDelay(step, steps);
        if (escaped())
            return;
    }
}

// ---- 8 DiagonalTwoPass ----
void diagonalTwoPass(HDC s, HDC p, int x, int y, int w, int h, int) {
    Stage st{s, p, x, y, w, h};
    const int n = w + h;
    for (int i = 0; i < n; ++i) {
        int d = w + h - 2 - i;
        // The first pass sets single pixels on the even diagonals, from the bottom right. d ends
        // at -1, hence the check.
        if (d >= 0 && d % 2 == 0)
            for (int r = std::max(0, d - (w - 1)); r < h && r <= d; ++r)
                st.pixel(d - r, r);
        TransitionFrameDelay(i, 2 * n);
        if (escaped())
            return;
    }
    for (int i = 0; i < n; ++i) {
        int d = i;
        for (int r = std::max(0, d - (w - 1)); r < h && r <= d; ++r) {
            int c = d - r;
            // The second pass comes back from the top left with runs of eight. As the first eight
            // columns are drawn on every diagonal, it covers the photo completely.
            if (c < 8 || d % 8 == 0)
                st.same(c, r, 8, 1);
        }
        TransitionFrameDelay(n + i, 2 * n);
        if (escaped())
            return;
    }
}

// ---- 9 BlockFlood ----
void blockFlood(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int b = 1 << TransitionBlockShift(v + 1, w, h);
    const int cols = (w + b - 1) / b, rows = (h + b - 1) / b;
    const int n = cols * rows;
    // 0 is an untouched block, 1 a neighbour of a drawn one that waits its turn, 2 a drawn one.
    std::vector<uint16_t> state(static_cast<size_t>(n), 0);
    int frontier = 0;
    for (int step = 0; step < n; ++step) {
        int cell = 0;
        if (step == 0) {
            cell = rand() % n;
        } else {
            if (frontier <= 0)
                break;
            // Picks the t-th waiting block by counting through the grid. This needs frontier to
            // equal the number of blocks in state 1; if it were larger, the search would run past
            // the last block.
            int t = rand() % frontier + 1;
            for (cell = 0; cell < n; ++cell)
                if (state[cell] == 1 && --t == 0)
                    break;
            --frontier;
        }
        state[cell] = 2;
        int cx = cell % cols, cy = cell / cols;
        // Puts an untouched neighbour on the waiting list once. Blocks outside the grid and blocks
        // already waiting or drawn are passed over, which keeps the count right.
        auto reach = [&](int nx, int ny) {
            if (nx < 0 || ny < 0 || nx >= cols || ny >= rows)
                return;
            uint16_t& c = state[ny * cols + nx];
            if (c == 0) {
                c = 1;
                ++frontier;
            }
        };
        reach(cx - 1, cy);
        reach(cx + 1, cy);
        reach(cx, cy - 1);
        reach(cx, cy + 1);
        st.same(cx * b, cy * b, b, b);
        TransitionFrameDelay(step, n);
        if (escaped())
            return;
    }
}

// ---- 10 Interlace ----
bool atLevel(int i, int level) {
    // An index belongs to the level of the highest power of two that divides it, so it is drawn in
    // exactly one level. 12 can be divided by 4 but not by 8 and belongs to level 2; level 12
    // takes 0 and all multiples of 4096.
    return i % (1 << level) == 0 && (level == 12 || i % (1 << (level + 1)) != 0);
}

void interlace(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    if (v <= 1) {
        const int n = v == 0 ? w : h;
        int count = 0;
        // Coarse levels come first. With 16 rows the order is 0, then 8, then 4 and 12, then 2, 6,
        // 10 and 14, and last the odd rows.
        for (int level = 12; level >= 0; --level)
            for (int i = 0; i < n; ++i) {
                if (!atLevel(i, level))
                    continue;
                if (v == 0)
                    st.column(i);
                else
                    st.row(i);
                TransitionFrameDelay(count++, n);
                if (escaped())
                    return;
            }
        return;
    }
    const int b = v <= 3 ? 4 : 8;
    const int cols = (w + b - 1) / b, rows = (h + b - 1) / b;
    const int n = cols * rows;
    const bool diagonal = v % 2 == 0;
    int count = 0;
    for (int level = 12; level >= 0; --level)
        for (int by = 0; by < rows; ++by) {
            for (int bx = 0; bx < cols; ++bx) {
                bool draw;
                if (diagonal) {
                    draw = atLevel(bx + by, level);
                } else {
                    // A block belongs to the lower level of its two coordinates: column 4 has
                    // level 2 and row 6 has level 1, so the block is drawn at level 1. Level 12
                    // has no next level to exclude.
                    int m = 1 << level;
                    bool both = bx % m == 0 && by % m == 0;
                    bool bothNext = level < 12 && bx % (2 * m) == 0 && by % (2 * m) == 0;
                    draw = both && (level == 12 || !bothNext);
                }
                if (!draw)
                    continue;
                st.same(bx * b, by * b, b, b);
                TransitionFrameDelay(count++, n);
            }
            if (escaped())
                return;
        }
}

// ---- 11 SlideIn ----
void slideIn(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    for (int k = 0; k < w; k += 2) {
        // Odd variants place the photo's right part at the left edge, so it slides in from the
        // left; even ones place its left part at the right edge.
        if (v % 2 != 0)
            st.copy(0, 0, w - k - 1, 0, k + 1, h);
        else
            st.copy(w - k - 1, 0, 0, 0, k + 1, h);
        TransitionFrameDelay(k, w);
        if (escaped())
            return;
    }
    // The steps are two columns wide. For w 800 the last one, k 798, leaves the photo one column
    // off its place.
    st.full();
}

// ---- 13 RippleRings ----
void rippleRings(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int frames = (v + 2) * 50;
    const int m = std::min(std::max(w, h), 100);
    // Rounded square roots of 0 to m * m - 1. The ring radius stays below m, so its square is
    // always inside the table.
    std::vector<int> root(static_cast<size_t>(m) * m);
    for (size_t i = 0; i < root.size(); ++i)
        root[i] = roundInt(std::sqrt(double(i)));
    for (int f = 0; f < frames; ++f) {
        int cx = rand() % w, cy = rand() % h;
        int g = rand() % 3 + 2;
        int radius = std::min(rand() % m + g, m);
        for (int rho = 0; rho < radius; rho += g)
            for (int j = 0;; ++j) {
                int sq = rho * rho - j * j;
                if (sq < 0)
                    break;
                int k = root[static_cast<size_t>(sq)];
                // One eighth of a circle is enough, as the eight mirrored points complete it. For
                // radius 10, j runs from 0 with k 10 to 7 with k 7; at 8 the root is 6 and the
                // loop stops.
                if (j > k)
                    break;
                const int pts[8][2] = {{j, k}, {k, j}, {-j, k}, {-k, j}, {j, -k}, {k, -j}, {-j, -k}, {-k, -j}};
                for (const auto& pt : pts)
                    st.pixel(cx + pt[0], cy + pt[1]);
            }
        TransitionFrameDelay(f, frames);
        if (escaped())
            return;
    }
    st.full();
}

// ---- 14 RandomLines ----
void randomLines(HDC s, HDC p, int x, int y, int w, int h, int) {
    Stage st{s, p, x, y, w, h};
    const int n = w + h;
    std::vector<char> drawn(static_cast<size_t>(n), 0);
    for (int count = 0; count < n;) {
        int t = rand() % n;
        // A line that was drawn before costs another try but no frame, so count reaches n exactly
        // when all rows and columns are drawn.
        if (drawn[t])
            continue;
        drawn[t] = 1;
        if (t < h)
            st.row(t);
        else
            st.column(t - h);
        TransitionFrameDelay(count++, n);
        if (escaped())
            return;
    }
}

// ---- 15 RandomBlocks ----
void randomBlocks(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int b = 1 << TransitionBlockShift(v % 3 + 3, w, h);
    const int cols = (w + b - 1) / b, rows = (h + b - 1) / b;
    const int n = cols * rows;
    std::vector<int> left(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        left[i] = i;
    for (int count = 0; count < n; ++count) {
        int pick = rand() % static_cast<int>(left.size());
        int cell = left[pick];
        // The last entry fills the hole and the list gets shorter, so each block comes up once
        // without retries: from 0, 1, 2, 3 a pick of 1 leaves 0, 3, 2.
        left[pick] = left.back();
        left.pop_back();
        st.same(cell % cols * b, cell / cols * b, b, b);
        TransitionFrameDelay(count, n);
        if (escaped())
            return;
    }
}

// ---- 16 GrowingDrops ----
void disc(const Stage& st, int cx, int cy, int radius) {
    for (int j = -radius; j <= radius; ++j) {
        // Half the width of the disc in this row: radius 5 at j 3 gives 4, so nine pixels are
        // drawn.
        int half = roundInt(std::sqrt(double(radius * radius - j * j)));
        st.same(cx - half, cy + j, 2 * half + 1, 1);
    }
}

void growingDrops(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int c = 8 * (v + 2);
    const int cols = (w + c - 1) / c, rows = (h + c - 1) / c;
    const int n = cols * rows;
    struct Drop {
        int x, y, radius;
    };
    std::vector<Drop> drops(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int left = i % cols * c, top = i / cols * c;
        // One drop starts at a random point of each square of side c. The limits keep it inside
        // the photo in the cut squares at the right and bottom.
        drops[i] = {left + rand() % std::min(c, w - left), top + rand() % std::min(c, h - top), 0};
    }
    const int total = n * c;
    int grown = 0, done = 0;
    while (done < n) {
        int i = rand() % n;
        // Goes on to the next unfinished drop. The outer condition ensures there is one, so the
        // search ends.
        while (drops[i].radius >= c)
            i = (i + 1) % n;
        Drop& d = drops[i];
        // The growth is cut so that the radius ends exactly at c; the sum of all growth then ends
        // at total, which the pacing relies on.
        int add = std::min(rand() % 3 + 1, c - d.radius);
        d.radius += add;
        grown += add;
        if (d.radius >= c)
            ++done;
        disc(st, d.x, d.y, d.radius);
        TransitionFrameDelay(grown, total);
        if (escaped())
            return;
    }
    // A drop near one corner of its square may not reach the opposite corner, so gaps can remain.
    st.full();
}

// ---- 17 MiddleBursts ----
void middleBursts(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const bool rows = v % 2 == 0;
    const int k = rows ? v + 3 : 2 * (v + 3);
    const int lines = rows ? h : w, length = rows ? w : h;
    // Every line starts as an empty piece in the middle and grows to both ends.
    std::vector<int> start(static_cast<size_t>(lines), length / 2), end(static_cast<size_t>(lines), length / 2);
    const int paceTotal = (w / k) * h;
    int paced = 0, finished = 0;
    while (finished < lines) {
        for (int i = 0; i < lines; ++i) {
            // Finished lines are skipped, so finished counts each of them once.
            if (start[i] == 0 && end[i] == length)
                continue;
            // Each end moves by 2 to k + 1 pixels: for variant 0, k is 3 and the step 2 to 4.
            start[i] = std::max(0, start[i] - (2 + rand() % k));
            end[i] = std::min(length, end[i] + (2 + rand() % k));
            if (rows)
                st.same(start[i], i, end[i] - start[i], 1);
            else
                st.same(i, start[i], 1, end[i] - start[i]);
            if (start[i] == 0 && end[i] == length)
                ++finished;
            if (rows)
                TransitionFrameDelay(paced++, paceTotal);
            if (escaped())
                return;
        }
    }
}

// ---- 18 FallingBlocks ----
void fallingBlocks(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    st.black(0, 0, w, h);
    // Frame 1 of 1 pushes the black screen out at once and holds it for one whole
    // TRANSITION_BUDGET_MS, unless the virtual clock is on.
    TransitionFrameDelay(1, 1);
    const int shift = TransitionBlockShift(v + 3, w, h);
    const int b = 1 << shift;
    const int cols = (w + b - 1) / b, rows = (h + b - 1) / b;
    struct Column {
        int block;  // row of the falling block, -1 when the column is full
        int position;
        int speed;
    };
    // Must be above zero, or a block would hang for ever. The shift is at most 6 here, so the
    // slowest block still falls 2 pixels a step.
    auto speed = [&] { return rand() % (b + 16) + 8 - shift; };
    std::vector<Column> columns(static_cast<size_t>(cols));
    for (Column& c : columns)
        c = {rows - 1, 0, speed()};
    int open = cols;
    while (open > 0) {
        int pick = rand() % open;
        int ci = 0;
        for (;; ++ci)
            if (columns[ci].block >= 0 && pick-- == 0)
                break;
        Column& c = columns[ci];
        const int place = c.block * b;
        const int from = c.position;
        const int to = std::min(place, from + c.speed);
        // The strip the block leaves is blackened before the block is drawn at its new place,
        // otherwise it would leave a trail.
        st.black(ci * b, from, b, to - from);
        st.copy(ci * b, to, ci * b, place, b, b);
        c.position = to;
        // The block has landed; the one above it starts again at the top with a speed of its own.
        if (to >= place) {
            c.block -= 1;
            c.position = 0;
            c.speed = speed();
            if (c.block < 0)
                --open;
            if (escaped())
                return;
        }
    }
}

// ---- 19 SweepingLine ----
void sweepLine(Stage& st, int x1, int y1, int x2, int y2) {
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    // Steps along the shorter side, so a line from (0, 0) to (10, 100) becomes ten dots, ten rows
    // apart. The closing row passes of sweepingLine fill what stays open.
    if (dy >= dx) {
        // The ends are swapped in pairs so that the loop can count upwards.
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        for (int c = x1; c < x2; ++c)
            st.pixel(c, y1 + roundInt(double(y2 - y1) * (c - x1) / std::max(x2 - x1, 1)));
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        for (int r = y1; r < y2; ++r)
            st.pixel(x1 + roundInt(double(x2 - x1) * (r - y1) / std::max(y2 - y1, 1)), r);
    }
}

void sweepingLine(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int extra = std::min(v, 6);
    const int keys = extra + 8;
    // Two points for each key position of the line; the sweep moves from one pair to the next.
    std::vector<POINT> pts(static_cast<size_t>(2 * keys));
    for (int i = 0; i < keys; ++i) {
        POINT a{rand() % w, rand() % h};
        // The second end lies about half a photo away, wrapped at the edge: from column 100 at
        // width 800 it falls between 500 and 700. This keeps the line long.
        POINT b{(a.x + w / 2 + rand() % (w / 4 + 1)) % w, (a.y + h / 2 + rand() % (h / 4 + 1)) % h};
        pts[2 * i] = a;
        pts[2 * i + 1] = b;
    }
    // Four segments pinned to the edges so the sweep reaches every side.
    const int total = 2 * keys;
    int at = (rand() % (2 * extra + 1)) + 2;
    // Made even because a pair starts at an even index; an odd value would mix the ends of two
    // lines.
    at -= at % 2;
    auto place = [&](int i, POINT a, POINT b) {
        if (i + 1 >= total)
            return;
        bool swap = rand() % 2 != 0;
        pts[i] = swap ? b : a;
        pts[i + 1] = swap ? a : b;
    };
    place(at, {0, 0}, {0, h - 1});
    // The limits keep the edge lines in separate pairs. For v 0 there are 16 points, and the pairs
    // start at 2, 4, 6 and 14.
    int next = std::min(at + 2, total - 6);
    next = std::max(next, at + 2);
    place(next, {0, 0}, {w - 1, 0});
    int right = std::min(next + 2, total - 4);
    right = std::max(right, next + 2);
    place(right, {w - 1, 0}, {w - 1, h - 1});
    place(total - 2, {0, h - 1}, {w - 1, h - 1});
    for (int seg = 0; seg + 1 < keys; ++seg) {
        POINT a0 = pts[2 * seg], b0 = pts[2 * seg + 1], a1 = pts[2 * seg + 2], b1 = pts[2 * seg + 3];
        // The number of steps follows the way both ends travel, a quarter of the summed distances,
        // so long moves are not coarser than short ones.
        int steps = (std::abs(a1.x - a0.x) + std::abs(a1.y - a0.y) + std::abs(b1.x - b0.x) + std::abs(b1.y - b0.y)) / 4;
        steps = std::max(steps, 1);
        for (int i = 0; i <= steps; ++i) {
            int ax = a0.x + (a1.x - a0.x) * i / steps, ay = a0.y + (a1.y - a0.y) * i / steps;
            int bx = b0.x + (b1.x - b0.x) * i / steps, by = b0.y + (b1.y - b0.y) * i / steps;
            sweepLine(st, ax, ay, bx, by);
            // Dividing by steps * 2 * keys gives each move about the same share of the time,
            // however many steps it has.
            TransitionFrameDelay(seg * steps + i, steps * 2 * keys);
            if (escaped())
                return;
        }
    }
    int count = 0;
    // Even rows from the bottom up, then odd rows from the top down. For h 600 the first is 598.
    // Together they cover the photo, so no closing copy follows.
    for (int r = h - 1 - (h - 1) % 2; r >= 0; r -= 2) {
        st.row(r);
        TransitionFrameDelay(count++, 2 * keys * h);
        if (escaped())
            return;
    }
    for (int r = 1; r < h; r += 2) {
        st.row(r);
        TransitionFrameDelay(count++, 2 * keys * h);
        if (escaped())
            return;
    }
}

// ---- 20 SlidingBands ----
void slidingBands(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int bands = std::min(v, 7) + 3;
    // Rounded up, so the bands reach the bottom; the last one may hang over and is clipped.
    const int bh = (h + bands - 1) / bands;
    std::vector<int> width(static_cast<size_t>(bands), 0);
    int total = 0, done = 0;
    while (done < bands) {
        int i = rand() % bands;
        while (width[i] >= w)
            i = (i + 1) % bands;
        // The growth is cut at the photo's width, so a finished band sits exactly in place and
        // done counts it once.
        int add = std::min(1 + rand() % bands, w - width[i]);
        width[i] += add;
        total += add;
        if (width[i] >= w)
            ++done;
        int g = width[i];
        // Even bands slide in from the left, showing their right end first; odd ones come from the
        // right.
        if (i % 2 == 0)
            st.copy(0, i * bh, w - g, i * bh, g, bh);
        else
            st.copy(w - g, i * bh, 0, i * bh, g, bh);
        TransitionFrameDelay(total, bands * w);
        if (escaped())
            return;
    }
}

// ---- 21 JaggedCurtains ----
void jaggedCurtains(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int d = 2 * v + 4;
    std::vector<int> offset(static_cast<size_t>(h), 0);
    // A random walk of at most one column per row gives the jagged edge. Both curtains use the
    // same offsets, so their edges fit together.
    for (int r = 1; r < h; ++r)
        offset[r] = offset[r - 1] + rand() % 3 - 1;
    for (int pos = 0; pos < w; pos += d) {
        for (int r = 0; r < h; ++r) {
            int o = offset[r];
            int left = o + pos / 2;
            int right = o + w - (pos + 1) / 2;
            // The first step also fills from the photo's sides up to the jagged edges; later steps
            // add a strip to each edge.
            if (pos == 0) {
                st.same(0, r, left + d, 1);
                st.same(right - d, r, w - (right - d), 1);
            } else {
                st.same(left, r, d, 1);
                st.same(right - d, r, d, 1);
            }
        }
        TransitionFrameDelay(pos, w);
        if (escaped())
            return;
    }
    // The two fronts meet on a jagged seam a slat wide; close it.
    for (int r = 0; r < h; ++r)
        st.row(r);
}

// ---- 22 LineFans ----
void lineFans(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int passes = 3 * v + 2;
    for (int pass = 0; pass < passes; ++pass) {
        int px = rand() % w, py = rand() % h;
        for (int i = 0; i < 75; ++i) {
            // 75 lines, 2.4 degrees apart, cover 180 degrees, a full fan through the random point.
            double slope = std::tan(i * 2.4 * kPi / 180);
            for (int c = 0; c < w; ++c) {
                double r = (c - px) * slope + py;
                // Drops rows far outside before rounding, as a steep slope gives huge values; the
                // edge cases left over are dropped by pixel().
                if (r > -1 && r < h)
                    st.pixel(c, roundInt(r));
            }
            TransitionFrameDelay(pass * 75 + i, passes * 75);
            if (escaped())
                return;
        }
    }
    // Steep lines are drawn as one dot per column, so much of the photo is still open here.
    st.full();
}

// ---- 23 CornerSlide ----
void cornerSlide(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int sz = 3 * (v / 4 + 1);
    int cw = std::min(rand() % sz + 1, w), ch = std::min(rand() % sz + 1, h);
    // Used for pacing alone; the loop ends when both sides are full.
    const int n = static_cast<int>(int64_t(w) * h / sz + 1);
    for (int step = 0;; ++step) {
        // The variant chooses the corner. The part shown is the one opposite to it, so the photo
        // seems to slide in from there: variant 0 shows its bottom right part at the top left.
        switch (v % 4) {
        case 0:
            st.copy(0, 0, w - cw, h - ch, cw, ch);
            break;
        case 1:
            st.copy(w - cw, 0, 0, h - ch, cw, ch);
            break;
        case 2:
            st.copy(0, h - ch, w - cw, 0, cw, ch);
            break;
        default:
            st.copy(w - cw, h - ch, 0, 0, cw, ch);
        }
        TransitionFrameDelay(step, n);
        if (escaped())
            return;
        if (cw >= w && ch >= h)
            break;
        // The two sides grow by separate random steps, and one that is full waits for the other.
        cw = std::min(w, cw + rand() % sz + 1);
        ch = std::min(h, ch + rand() % sz + 1);
    }
    st.full();
}

// ---- 24 and 30 dithered copies ----
const uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Selects the brush with black/white pattern colours for the duration.
struct DitherScope {
    HDC dc;
    HGDIOBJ oldBrush;
    COLORREF oldText, oldBack;
    // A monochrome pattern brush takes the text colour for 0 bits and the background colour for 1
    // bits. Black and white make kDitherRop keep the screen or take the photo with no mixed
    // colours.
    DitherScope(HDC screen, HBRUSH brush)
        : dc(screen), oldBrush(SelectObject(screen, brush)), oldText(SetTextColor(screen, 0)),
          oldBack(SetBkColor(screen, 0xFFFFFF)) {}
    ~DitherScope() {
        SelectObject(dc, oldBrush);
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBack);
    }
};

void ditherBlocks(HDC s, HDC p, int x, int y, int w, int h, int) {
    const int cols = (w + 7) / 8, rows = (h + 7) / 8;
    std::vector<int> order(static_cast<size_t>(cols * rows));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Shuffles the blocks evenly; the same order is used for all levels.
    for (int i = static_cast<int>(order.size()) - 1; i > 0; --i)
        std::swap(order[i], order[rand() % (i + 1)]);
    // A higher level adds pixels to those of the lower ones. The pattern values end at 63, so
    // level 60 still leaves holes and 66 shows the photo complete.
    for (int level = 6; level <= 66; level += 6) {
        HBRUSH brush = TransitionDitherBrush(level);
        if (!brush)
            continue;
        {
            DitherScope scope(s, brush);
            for (int cell : order) {
                int bx = cell % cols * 8, by = cell / cols * 8;
                BitBlt(s, x + bx, y + by, std::min(8, w - bx), std::min(8, h - by), p, bx, by, kDitherRop);
                if (escaped()) {
                    // The scope ends only at the return, after DeleteObject, and GDI does not
                    // delete a selected brush. It is therefore taken out by hand first.
                    SelectObject(s, scope.oldBrush);
                    DeleteObject(brush);
                    return;
                }
            }
        }
        DeleteObject(brush);
    }
}

void ditherFade(HDC s, HDC p, int x, int y, int w, int h, int) {
    // Sixteen levels over the whole photo; at 64 all pattern values are below the level, so the
    // last round completes it.
    for (int level = 4; level <= 64; level += 4) {
        HBRUSH brush = TransitionDitherBrush(level);
        if (!brush)
            continue;
        {
            DitherScope scope(s, brush);
            BitBlt(s, x, y, w, h, p, 0, 0, kDitherRop);
        }
        DeleteObject(brush);
        if (escaped())
            return;
    }
}

// ---- 25 GrowingCells ----
void growingCells(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    int n = rand() % std::max(v + 2, 2) + 2;
    // No more cells than pixels in either direction, so cw and ch are at least 1.
    n = std::min({n, 6, w, h});
    const int cw = w / n, ch = h / n;
    struct Cell {
        RECT cell, grown;
    };
    std::vector<Cell> cells;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The last column and row take the remainder: for w 800 and n 3 the cells are 266, 266
            // and 268 wide.
            RECT c{i * cw, j * ch, i == n - 1 ? w : (i + 1) * cw, j == n - 1 ? h : (j + 1) * ch};
            int mx = (c.left + c.right) / 2, my = (c.top + c.bottom) / 2;
            cells.push_back({c, {mx, my, mx + 1, my + 1}});
        }
    auto finished = [](const Cell& c) {
        return c.grown.left == c.cell.left && c.grown.top == c.cell.top && c.grown.right == c.cell.right &&
               c.grown.bottom == c.cell.bottom;
    };
    int open = 0;
    // A cell of one pixel is finished from the start and must not be counted, or the loop would
    // search for an open cell that does not exist.
    for (const Cell& c : cells)
        open += finished(c) ? 0 : 1;
    const int n2 = 2 * cw * ch;
    for (int step = 0; open > 0; ++step) {
        int i = rand() % static_cast<int>(cells.size());
        while (finished(cells[i]))
            i = (i + 1) % static_cast<int>(cells.size());
        Cell& c = cells[i];
        c.grown.left = std::max(c.cell.left, c.grown.left - (rand() % 2 + 1));
        c.grown.top = std::max(c.cell.top, c.grown.top - (rand() % 2 + 1));
        c.grown.right = std::min(c.cell.right, c.grown.right + (rand() % 2 + 1));
        c.grown.bottom = std::min(c.cell.bottom, c.grown.bottom + (rand() % 2 + 1));
        // The cell's top left content is drawn at the grown corner, so the picture moves up and
        // left while the cell opens and is in place when it is full.
        st.copy(c.grown.left, c.grown.top, c.cell.left, c.cell.top, c.grown.right - c.grown.left,
                c.grown.bottom - c.grown.top);
        if (finished(c))
            --open;
        TransitionFrameDelay(step, n2);
        if (escaped())
            return;
    }
    st.full();
}

// ---- 26 SpiralSweep ----
void spiralSweep(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    // The distance from the middle to a corner, so the last turn reaches beyond the photo's edge.
    const double radius = std::sqrt(double(w / 2) * (w / 2) + double(h / 2) * (h / 2)) + 1;
    const double cx = w / 2, cy = h / 2;
    for (int a = 1; a <= 3600; a += v + 1) {
        double angle = a * kPi / 180;
        // Ten turns, in which each ray redraws the stretch the last turn has added. With radius
        // 501, the ray at 720 degrees goes from 50 to 100.
        int from = roundInt(std::max(a - 360, 0) * radius / 3600), to = roundInt(a * radius / 3600);
        for (int r = from; r <= to; ++r)
            st.pixel(roundInt(cx + r * std::cos(angle)), roundInt(cy - r * std::sin(angle)));
        TransitionFrameDelay(a, 3600);
        if (escaped())
            return;
    }
    // Rays spread apart far from the middle and leave pixels between them.
    st.full();
}

// ---- 27 BlockSpiral ----
void blockSpiral(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int b = v < 2 ? 8 : 16;
    const int cols = (w + b - 1) / b, rows = (h + b - 1) / b;
    std::vector<POINT> order;
    // The edges of the ring still to be listed, from the outside inwards.
    int l = 0, t = 0, r = cols - 1, bt = rows - 1;
    while (l <= r && t <= bt) {
        for (int i = l; i <= r; ++i)
            order.push_back({i, t});
        for (int j = t + 1; j <= bt; ++j)
            order.push_back({r, j});
        // A ring of a single row has been listed by the top run already; without this check its
        // blocks would come twice. The check for l < r does the same for a single column.
        if (t < bt)
            for (int i = r - 1; i >= l; --i)
                order.push_back({i, bt});
        if (l < r)
            for (int j = bt - 1; j > t; --j)
                order.push_back({l, j});
        ++l, ++t, --r, --bt;
    }
    // Odd variants run the same path from the middle outwards.
    if (v % 2 != 0)
        std::reverse(order.begin(), order.end());
    const int n = static_cast<int>(order.size());
    for (int i = 0; i < n; ++i) {
        st.same(order[i].x * b, order[i].y * b, b, b);
        TransitionFrameDelay(i, n);
        if (escaped())
            return;
    }
}

// ---- 28 Hexagram ----
void hexagram(HDC s, HDC p, int x, int y, int w, int h, int) {
    Stage st{s, p, x, y, w, h};
    const int n = std::max(w, h + 3);
    const double slope = std::tan(30 * kPi / 180);
    std::vector<int> half(static_cast<size_t>(n));
    // The left margin of row i of a triangle with its tip at the top. The tangent of 30 degrees
    // gives equal sides; the margin stops at 0 when the triangle is wider than the photo.
    for (int i = 0; i < n; ++i)
        half[i] = std::max(w / 2 - roundInt(i * slope), 0);
    for (int k = 0; k < n; k += 3) {
        // k grows by 3, so odd and even sizes alternate and triangles pointing down and up overlap
        // to a six-pointed star.
        if (k % 2 != 0) {
            // The centre of gravity lies a third of the height from the base, which is on top
            // here, so this keeps the triangle centred. The upward one starts two thirds above: at
            // h 600, k 300 begins in row 100.
            int top = h / 2 - k / 3;
            for (int j = 0; j < k; ++j) {
                int a = half[k - 1 - j];
                st.same(a, top + j, w - 2 * a, 1);
            }
        } else {
            int top = h / 2 - 2 * k / 3;
            for (int j = 0; j < k; ++j) {
                int a = half[j];
                st.same(a, top + j, w - 2 * a, 1);
            }
        }
        TransitionFrameDelay(k, n);
        if (escaped())
            return;
    }
    st.full();
}

// ---- 29 GridLines ----
void gridLines(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    // In frame k the lines k, k + period and so on are drawn, so after one period every row has
    // been copied.
    const int period = 8 * v + 16;
    for (int k = 0; k < period; ++k) {
        for (int r = k; r < h; r += period)
            st.row(r);
        for (int c = k; c < w; c += period)
            st.column(c);
        TransitionFrameDelay(k, period);
        if (escaped())
            return;
    }
}

// ---- 31 Checkerboard ----
void checkerboard(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int b = 1 << (v + 3);
    auto rowPass = [&](int first) {
        for (int r = first; r < h; r += 2) {
            // Rows fill the blocks whose column and row numbers add up to an even number;
            // columnPass fills the others.
            for (int bx = (r / b) % 2; bx * b < w; bx += 2)
                st.same(bx * b, r, b, 1);
            TransitionFrameDelay(r, h);
            if (escaped())
                return false;
        }
        return true;
    };
    auto columnPass = [&](int first) {
        for (int c = first; c < w; c += 2) {
            for (int by = (c / b + 1) % 2; by * b < h; by += 2)
                st.same(c, by * b, 1, b);
            TransitionFrameDelay(c, w);
            if (escaped())
                return false;
        }
        return true;
    };
    // Two passes draw the even lines and two the odd ones. A pass that returns false was ended by
    // Escape, and the chain stops there.
    if (rowPass(0) && columnPass(0) && rowPass(1))
        columnPass(1);
}

// ---- 32 Louvre ----
void louvre(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const bool rows = v % 2 == 0;
    const int lines = rows ? h : w;
    const int slat = std::max(lines / (8 * (v / 2 + 1)), 1);
    // The height of one slat: slat lines on both sides of its middle line.
    const int span = 2 * slat + 1;
    for (int a = 1; a <= 9; ++a) {
        double theta = a * 10 * kPi / 180;
        // The visible half height of a slat turned by theta, which goes from 10 to 90 degrees.
        // With slat 75 the first step shows 13 lines on each side of the middle.
        int half = roundInt(slat * std::sin(theta));
        for (int i = 0; i < lines; ++i) {
            int d = i % span - slat;
            if (d < -half || d > half)
                continue;
            // Squeezes the whole slat into its visible lines. With slat 75 and half 13, the line
            // at d 13 shows 27 * 75 / 27 = 75 below the middle, the slat's last line.
            int shown = (i - i % span) + slat + ((2 * d + 1) * slat) / (2 * half + 1);
            if (shown < 0 || shown >= lines)
                continue;
            // Moves the lines sideways, less as the slat turns flat, which gives a slanted look.
            int shift = roundInt(d * std::cos(theta));
            if (rows)
                st.copy(shift, i, 0, shown, w, 1);
            else
                st.copy(i, shift, shown, 0, 1, h);
        }
        TransitionFrameDelay(a, 10);
        if (escaped())
            return;
    }
    // The squeezing rounds, so even the last step can be a line off; the copy puts everything in
    // place.
    st.full();
}

// ---- 33 FanWipe ----
// The column where the sweeping line crosses a row k away from the pivot at step a.
int fanEdge(int k, int a, int w) {
    int deg = a * 5;
    // The tangent has no usable value at 90 degrees, and at 180 it is so close to 0 that the
    // quotient would not fit an int. Both are answered directly: the middle and the left edge. At
    // 45 degrees, row 100 of an 800 wide photo gives 500.
    if (deg % 180 == 90)
        return w / 2;
    if (deg == 180)
        return 0;
    return roundInt(k / std::tan(deg * kPi / 180) + w / 2);
}

void fanWipe(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    // The random table passes variants 15 to 18 and 53 to 55 for this effect; the remainder brings
    // them to 0, 1 or 2.
    v %= 3;
    if (v < 2) {
        for (int a = 1; a <= 36; ++a) {
            for (int k = 0; k < h; ++k) {
                int e = std::max(fanEdge(k, a, w), 0);
                if (e < w)
                    st.same(e, v == 0 ? k : h - 1 - k, w - e, 1);
            }
            TransitionFrameDelay(a, 36);
            if (escaped())
                return;
        }
        return;
    }
    const int mid = h / 2;
    for (int a = 1; a <= 72; ++a) {
        // A full turn around the centre: the first half opens the upper part from right to left,
        // the second the lower part from left to right.
        if (a <= 36) {
            for (int k = 0; k < mid; ++k) {
                int e = std::max(fanEdge(k, a, w), 0);
                if (e < w)
                    st.same(e, mid - 1 - k, w - e, 1);
            }
        } else {
            for (int k = 0; mid + k < h; ++k) {
                int deg = a * 5;
                // 270 and 360 degrees are set by hand for the same reason as in fanEdge. At 225
                // degrees, row 100 of an 800 wide photo opens up to column 300.
                int e = deg == 360 ? w : deg == 270 ? w / 2 : roundInt(w / 2 - k / std::tan(deg * kPi / 180));
                e = std::min(e, w);
                if (e > 0)
                    st.same(0, mid + k, e, 1);
            }
        }
        TransitionFrameDelay(a, 72);
        if (escaped())
            return;
    }
}

struct NamedEffect {
    // A named effect gets the variant rand() % variants + fixed, so 8 and 1 give 1 to 8.
    TransitionEffect effect;
    int variants;  // 0: a fixed variant
    int fixed;
};

// The position is the entry number used by names and random runs, so the order must not change.
// Entry 0 has no function, because RunTransition handles the centre spread itself.
const NamedEffect kEffects[34] = {
    {nullptr, 0, 0},
    {boxLines, 3, 0},
    {epicycleDots, 2, 0},
    {ellipseIris, 6, 0},
    {cornerGrow, 2, 0},
    {lineWipe, 8, 1},  // rand % 8 + 1
    {scallopWave, 4, 0},
    {diagonalRuns, 4, 0},
    {diagonalTwoPass, 2, 0},
    {blockFlood, 4, 0},
    {interlace, 6, 0},
    {slideIn, 2, 0},
    {lineWipe, 0, 0},  // the plain cut
    {rippleRings, 2, 0},
    {randomLines, 2, 0},
    {randomBlocks, 4, 0},
    {growingDrops, 4, 0},
    {middleBursts, 4, 0},
    {fallingBlocks, 3, 0},
    {sweepingLine, 6, 0},
    {slidingBands, 6, 0},
    {jaggedCurtains, 3, 0},
    {lineFans, 4, 0},
    {cornerSlide, 8, 0},
    {ditherBlocks, 0, 0},
    {growingCells, 5, 0},
    {spiralSweep, 3, 0},
    {blockSpiral, 4, 0},
    {hexagram, 2, 0},
    {gridLines, 5, 0},
    {ditherFade, 0, 0},
    {checkerboard, 3, 0},
    {louvre, 6, 0},
    {fanWipe, 3, 0},
};

// Random values: the first value of each run, its effect entry (0 the centre
// spread) and the variant of its first value; later values count on.
struct RandomRun {
    int first, last, entry, variant;
};
// The runs cover 1 to 132 without gaps or overlaps, and the length of a run is its chance of being
// drawn. A variant of -1 gives variant 0 for all values of the run.
const RandomRun kRandomRuns[] = {
    {1, 8, 5, 1},       {9, 14, 10, 0},     {15, 18, 33, 15},   {19, 21, 18, 0},    {22, 24, 1, 0},
    {25, 28, 27, 0},    {29, 32, 15, 0},    {33, 38, 3, 0},     {39, 40, 4, 0},     {41, 42, 11, 0},
    {43, 44, 30, -1},   {45, 46, 24, -1},   {47, 52, 20, 0},    {53, 55, 33, 53},   {56, 60, 29, 0},
    {61, 64, 6, 0},     {65, 66, 28, 0},    {67, 68, 14, 0},    {69, 71, 21, 0},    {72, 75, 7, 0},
    {76, 77, 8, 0},     {78, 83, 32, 0},    {84, 91, 23, 0},    {92, 95, 0, 0},     {96, 100, 25, 0},
    {101, 104, 17, 0},  {105, 108, 22, 0},  {109, 114, 19, 0},  {115, 118, 16, 0},  {119, 120, 13, 0},
    {121, 124, 9, 0},   {125, 127, 31, 0},  {128, 130, 26, 0},  {131, 132, 2, 0},
};

}  // namespace

int EscapeKeyState() {
    // Nonzero also for a press since the last query, so a short tap between two frames ends the
    // effect.
    return GetAsyncKeyState(VK_ESCAPE) != 0 ? 1 : 0;
}

namespace {
std::function<void(int, int)> g_frameWatch;
thread_local HDC t_transitionScreen = nullptr;  // the screen DC of the effect running on this thread
}  // namespace

void SetTransitionFrameWatchForTesting(std::function<void(int k, int n)> watch) { g_frameWatch = std::move(watch); }

void WatchTransitionFrame(int k, int n) {
    if (g_frameWatch)
        g_frameWatch(k, n);
}

void TransitionFrameDelay(int k, int n) {
    // The frames reach the display as they are drawn, not when the paint
    // ends: at most every few milliseconds, so that effects of thousands of
    // one-pixel frames do not push the window for each.
    if (t_transitionScreen) {
        static thread_local std::chrono::steady_clock::time_point lastPush;
        auto now = std::chrono::steady_clock::now();
        // The last frame is pushed whatever the time, or the display could be left without the
        // final strokes.
        if (now - lastPush >= std::chrono::milliseconds(8) || k + 1 >= n) {
            lastPush = now;
            lh::win32::presentWindowDC(t_transitionScreen);
        }
    }
    WatchTransitionFrame(k, n);
    if (n <= 0)
        return;
    // The difference of two running totals, so rounding does not add up. A budget of 1000 ms over
    // 3 frames gives 333, 333 and 334. With more frames than milliseconds most waits are 0.
    const int d = static_cast<int>((int64_t(k) + 1) * TRANSITION_BUDGET_MS / n - int64_t(k) * TRANSITION_BUDGET_MS / n);
    if (d <= 0 || lh::win32::virtualClockOn())
        return;
    const DWORD start = GetTickCount();
    // Polls the tick count instead of sleeping, as Sleep is too coarse for waits this short. The
    // unsigned difference stays right when the counter wraps.
    while (GetTickCount() - start < static_cast<DWORD>(d)) {
    }
}

// Builds an 8 by 8 brush in which a pixel is set when its table value is below the threshold: 0
// sets none and 64 all. For 4, the first row sets columns 0 and 4, which is 0x88. The caller
// deletes the brush.
HBRUSH TransitionDitherBrush(int threshold) {
    uint16_t rows[8];  // monochrome rows are word-aligned
    for (int r = 0; r < 8; ++r) {
        uint8_t bits = 0;
        for (int c = 0; c < 8; ++c)
            if (kBayer[r][c] < threshold)
                bits |= static_cast<uint8_t>(0x80 >> c);
        rows[r] = bits;  // the first byte of each word
    }
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    if (!pattern)
        return nullptr;
    HBRUSH brush = CreatePatternBrush(pattern);
    // The brush keeps its own copy of the pattern, so the bitmap can go.
    DeleteObject(pattern);
    return brush;
}

int TransitionBlockShift(int shift, int w, int h) {
    // Makes blocks larger for large photos, so their number stays small. A longer side of 1620 is
    // halved to 810, 405, 202 and 101, which gives k 5 and blocks of 32 pixels. The shift asked
    // for is the lower limit.
    int m = std::max(w, h), k = 1;
    while (m > 160 && k < 6) {
        m /= 2;
        ++k;
    }
    return k > shift ? k : shift;
}

TransitionEffect TransitionEffectOf(int entry) {
    // Entry 0 and numbers outside the table give null, so a caller must check the range first.
    return entry >= 1 && entry <= kTransitionLastEffect ? kEffects[entry].effect : nullptr;
}

void CentreSpreadEffect(HDC s, HDC p, int x, int y, int w, int h, int v) {
    Stage st{s, p, x, y, w, h};
    const int step = 2 * (v + 1);
    const int cx = w / 2, cy = h / 2;
    int l = std::max(0, cx - (rand() % step + 1)), t = std::max(0, cy - (rand() % step + 1));
    int r = std::min(w, cx + rand() % step + 1), b = std::min(h, cy + rand() % step + 1);
    const int n = (w / step) * (h / step) + 1;
    for (int i = 0;; ++i) {
        // The photo's top left part is drawn at the growing corner, so the picture moves up and
        // left until it sits in place.
        st.copy(l, t, 0, 0, r - l, b - t);
        TransitionFrameDelay(i, n);
        if (escaped())
            return;
        // Every side moves at least one pixel a step and stops at its edge, so this is reached.
        if (l == 0 && t == 0 && r == w && b == h)
            break;
        l = std::max(0, l - (rand() % step + 1));
        t = std::max(0, t - (rand() % step + 1));
        r = std::min(w, r + rand() % step + 1);
        b = std::min(h, b + rand() % step + 1);
    }
    st.full();
}

TransitionChoice RandomTransitionChoice(int r) {
    for (const RandomRun& run : kRandomRuns)
        if (r >= run.first && r <= run.last)
            return {run.entry, run.variant < 0 ? 0 : run.variant + (r - run.first)};
    return {kTransitionPlainCut, 0};
}

int NamedTransitionVariant(int entry) {
    if (entry < 1 || entry > kTransitionLastEffect)
        return 0;
    const NamedEffect& e = kEffects[entry];
    // Effects with a fixed variant leave the random sequence untouched.
    if (e.variants == 0)
        return e.fixed;
    return rand() % e.variants + e.fixed;
}

void RunTransition(HDC screen, HDC picture, int width, int height, int w, int h) {
    const int x = (width - w) / 2, y = (height - h) / 2;
    HGDIOBJ oldBrush = SelectObject(screen, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(screen, GetStockObject(BLACK_PEN));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // The old slide is still on the screen and must go around the new photo. For 1620 by 1080 on
    // 1920 by 1080, x is 150 and y 0, so the bands on the left and right are filled and the other
    // two are empty.
    const RECT bands[4] = {
        {0, 0, width, y}, {0, y, x, height}, {x, y + h, width, height}, {x + w, y, width, y + h}};
    for (const RECT& band : bands)
        if (band.right > band.left && band.bottom > band.top)
            FillRect(screen, &band, black);

    char name[64];
    lstrcpynA(name, SlideShowSession::Instance()->Options().effectName, sizeof name);
    // An empty name stands for random; an unknown one gives -1 and ends in the plain cut.
    int entry = name[0] ? SlideShowSession::Instance()->TransitionEntry(name) : kTransitionRandom;
    TransitionEffect effect;
    int variant;
    if (entry == kTransitionRandom) {
        // The range must match the run table, 1 to 132; a larger value would become a plain cut.
        TransitionChoice choice = RandomTransitionChoice(rand() % 132 + 1);
        effect = choice.entry == 0 ? CentreSpreadEffect : TransitionEffectOf(choice.entry);
        variant = choice.variant;
    } else if (entry >= 1 && entry <= kTransitionLastEffect) {
        effect = TransitionEffectOf(entry);
        variant = NamedTransitionVariant(entry);
    } else {
        // A name from another resource library: show the photo with the plain cut.
        effect = TransitionEffectOf(kTransitionPlainCut);
        variant = 0;
    }
    // Set only while the effect runs, so a frame delay outside it pushes nothing to the display.
    t_transitionScreen = screen;
    // Many effects take remainders by w and h, so an empty photo must not reach them.
    if (w > 0 && h > 0)
        effect(screen, picture, x, y, w, h, variant);
    t_transitionScreen = nullptr;
    SelectObject(screen, oldPen);
    SelectObject(screen, oldBrush);
}
