/*
 * Runs effects through the public entry point and copies DIB contents out for comparison.
 */
#include "FxDibs.h"

#include "fxcore/fxcore.h"

namespace fxtest {

Dib run(const Dib& in, int code, std::initializer_list<int> params) {
    // Holds five values at most; parameters not given stay 0.
    int block[5] = {0, 0, 0, 0, 0};
    int i = 0;
    for (int p : params)
        block[i++] = p;
    return Dib(static_cast<HGLOBAL>(DoEnhanceAndEffect(in.get(), code, nullptr, 0, block)));
}

Dib runSliders(const Dib& in, int code, std::initializer_list<int> sliders) {
    std::vector<int> v(sliders);
    return Dib(static_cast<HGLOBAL>(DoEnhanceAndEffect(in.get(), code, v.data(), int(v.size()), nullptr)));
}

std::vector<BYTE> pixels(HGLOBAL dib) {
    View v(dib);
    // Rounds up to whole bytes: 5 pixels of 4 bits use 3.
    int used = (v.width() * v.hd->biBitCount + 7) / 8;
    std::vector<BYTE> out;
    for (int y = 0; y < v.height(); ++y)
        out.insert(out.end(), v.row(y), v.row(y) + used);
    return out;
}

std::vector<BYTE> image(HGLOBAL dib) {
    View v(dib);
    // Row padding is included, but spare bytes after the last row are not.
    size_t n = size_t(v.bits - v.base) + size_t(v.stride) * v.height();
    return std::vector<BYTE>(v.base, v.base + n);
}

}  // namespace fxtest
