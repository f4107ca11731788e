// The pictures of the system cursors, drawn here (white with a black outline,
// 32 x 32), and the pictures of cursors loaded from resources; and the one
// listener an on-screen display registers to hear SetCursor.
#include "cursor_p.h"
#include "window_p.h"
#include "win32/resources.h"

#include <cmath>
#include <functional>
#include <mutex>

namespace lh::win32 {

namespace {

constexpr int kSide = 32;
using Shape = std::function<bool(double x, double y)>;

bool inPolygon(const std::vector<POINT>& p, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        double xi = p[i].x, yi = p[i].y, xj = p[j].x, yj = p[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

Shape polygon(std::vector<POINT> p) {
    return [p = std::move(p)](double x, double y) { return inPolygon(p, x, y); };
}

Shape rect(int l, int t, int r, int b) {
    return [=](double x, double y) { return x >= l && x < r && y >= t && y < b; };
}

Shape either(std::vector<Shape> shapes) {
    return [shapes = std::move(shapes)](double x, double y) {
        for (const Shape& s : shapes)
            if (s(x, y))
                return true;
        return false;
    };
}

// A double-headed arrow from west to east through the centre, turned by `degrees`.
Shape doubleArrow(double degrees) {
    Shape we = polygon({{3, 16}, {9, 10}, {9, 14}, {23, 14}, {23, 10}, {29, 16}, {23, 22}, {23, 18}, {9, 18}, {9, 22}});
    double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return [we, c, s](double x, double y) {
        double dx = x - 16, dy = y - 16;
        return we(16 + dx * c + dy * s, 16 - dx * s + dy * c);
    };
}

Shape shapeOf(int id) {
    switch (id) {
    case 32513: return either({rect(15, 4, 17, 28), rect(11, 4, 21, 6), rect(11, 26, 21, 28)});  // I-beam
    case 32514:  // wait: an hourglass
        return polygon({{8, 3}, {24, 3}, {24, 7}, {18, 16}, {24, 25}, {24, 29}, {8, 29}, {8, 25}, {14, 16}, {8, 7}});
    case 32515: return either({rect(15, 3, 17, 29), rect(3, 15, 29, 17)});  // cross
    case 32516: return polygon({{16, 1}, {24, 10}, {19, 10}, {19, 28}, {13, 28}, {13, 10}, {8, 10}});  // up arrow
    case 32642: return doubleArrow(-45);  // north-west to south-east
    case 32643: return doubleArrow(45);   // north-east to south-west
    case 32644: return doubleArrow(0);    // west-east
    case 32645: return doubleArrow(90);   // north-south
    case 32646: return either({doubleArrow(0), doubleArrow(90)});
    case 32648:  // no: a ring with a bar
        return [](double x, double y) {
            double r = std::hypot(x - 16, y - 16);
            double bar = std::abs((x - 16) - (y - 16)) / std::sqrt(2.0);
            return (r <= 12 && r >= 8.5) || (r <= 12 && bar <= 1.8);
        };
    case 32649:  // hand: the pointing finger's tip is the hot spot
        return either({rect(4, 1, 9, 14), rect(9, 8, 21, 14), rect(4, 13, 21, 25), rect(1, 14, 4, 20)});
    default:  // the arrow, also for "app starting" and "help"
        return polygon({{1, 1}, {1, 22}, {6, 17}, {10, 26}, {13, 25}, {9, 16}, {16, 16}});
    }
}

std::vector<uint32_t> draw(const Shape& inside) {
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kSide && y < kSide && inside(x + 0.5, y + 0.5);
    };
    std::vector<uint32_t> px(kSide * kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (in(x, y)) {
                px[y * kSide + x] = 0xFFFFFFFFu;
                continue;
            }
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (in(x + dx, y + dy))
                        px[y * kSide + x] = 0xFF000000u;
        }
    return px;
}

struct Listener {
    std::mutex mutex;
    CursorListener listener = nullptr;
    void* context = nullptr;
};

Listener& listener() {
    static auto* l = new Listener;
    return *l;
}

}  // namespace

bool cursorPicture(HCURSOR cursor, CursorPicture& out) {
    auto c = cursorObject(cursor);
    if (!c)
        return false;
    out.hotSpot = c->hotSpot;
    if (!c->pixels.empty()) {
        out.width = c->width;
        out.height = c->height;
        out.pixels = c->pixels;
    } else {
        out.width = out.height = kSide;
        out.pixels = draw(shapeOf(c->systemId));
    }
    return true;
}

void setCursorListener(CursorListener l, void* context) {
    std::lock_guard g(listener().mutex);
    listener().listener = l;
    listener().context = context;
}

void cursorChanged(HCURSOR cursor) {
    std::lock_guard g(listener().mutex);
    if (listener().listener)
        listener().listener(listener().context, cursor);
}

}  // namespace lh::win32
