// Helpers of the GDI tests: memory DCs on 32-bit DIB sections and small
// expected pictures written as rows of characters.
#pragma once

#include "win32/gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lh::gditest {

// A memory DC with a top-down 32-bit DIB section selected, filled with `fill` (0x00RRGGBB).
struct Canvas {
    Canvas(int w, int h, uint32_t fill = 0x00FFFFFF) : width(w), height(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i)
            bits[i] = fill;
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    uint32_t at(int x, int y) const { return bits[y * width + x] & 0x00FFFFFF; }
    void set(int x, int y, uint32_t v) { bits[y * width + x] = v; }

    // Rows of characters, one per pixel, through the legend.
    std::vector<std::string> picture(const std::map<uint32_t, char>& legend, char other = '?') const {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string r;
            for (int x = 0; x < width; ++x) {
                auto it = legend.find(at(x, y));
                r.push_back(it == legend.end() ? other : it->second);
            }
            rows.push_back(r);
        }
        return rows;
    }

    int width, height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
};

// White background '.', black ink '#'.
inline const std::map<uint32_t, char>& inkLegend() {
    static const std::map<uint32_t, char> m{{0x00FFFFFF, '.'}, {0x00000000, '#'}};
    return m;
}

}  // namespace lh::gditest
