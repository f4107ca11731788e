// Small DIB fixtures for the effect tests.
#pragma once

#include "CreateEffects.h"
#include "DibAccessor.h"

#include <cstring>
#include <functional>
#include <utility>

namespace fxt {

class Dib {
public:
    Dib() = default;
    explicit Dib(HGLOBAL h) : h_(h) {}
    Dib(Dib&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Dib& operator=(Dib&& o) noexcept {
        std::swap(h_, o.h_);
        return *this;
    }
    ~Dib() {
        if (h_)
            GlobalFree(h_);
    }
    HGLOBAL get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HGLOBAL h_ = nullptr;
};

// A 24-bit image whose pixel (x, row) is colour(x, row).
inline Dib rgb(int w, int h, const std::function<COLORREF(int, int)>& colour) {
    Dib d(CreateDib(w, h, 24, 2835, 0));
    DibAccessor a(d.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a.SetPixel(x, y, colour(x, y));
    return d;
}

inline Dib uniform(int w, int h, COLORREF c) { return Dib(CreateDib(w, h, 24, 2835, c)); }

inline Dib photo(int w, int h) {
    return rgb(w, h, [](int x, int y) { return RGB((x * 37 + y * 11) % 256, (x * 5 + y * 23) % 256, (x * y) % 256); });
}

inline Dib grey8(int w, int h, const std::function<int(int, int)>& value) {
    Dib d(CreateDib(w, h, 8, 2835, 0));
    DibAccessor a(d.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a.Row(y)[x] = BYTE(value(x, y));
    return d;
}

// An 8-bit image with a coloured (non-grey) table.
inline Dib palette8(int w, int h) {
    Dib d = grey8(w, h, [](int x, int y) { return (x + y) % 4; });
    DibAccessor a(d.get());
    a.ColorTable()[1] = {200, 10, 30, 0};
    return d;
}

// True when two DIB blocks hold the same bytes over the image's size.
inline bool same(HGLOBAL a, HGLOBAL b) {
    DibAccessor x(a), y(b);
    return x.ok() && y.ok() && x.TotalSize() == y.TotalSize() &&
           std::memcmp(x.Header(), y.Header(), x.TotalSize()) == 0;
}

}  // namespace fxt
