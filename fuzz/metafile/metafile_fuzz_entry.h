// What the metafile fuzz targets run on each input, shared with the tests that replay the
// seed corpus: the metafile loaded, played plainly, then enumerated with a callback that
// draws every other shape record itself, anti-aliased, and plays the rest.
#pragma once

#include "gdiplus/Gdiplus.h"
#include "metaplay/SmoothPlayback.h"
#include "win32/gdi.h"
#include "win32/metafile.h"

#include <cstddef>
#include <cstdint>

namespace lh::fuzzing {

inline HDC metafileTarget() {
    static HDC dc = [] {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 64;
        bi.bmiHeader.biHeight = -64;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        HDC d = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        SelectObject(d, CreateDIBSection(d, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        return d;
    }();
    return dc;
}

inline void fuzzMetafile(const uint8_t* data, std::size_t size, bool windows) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput in;
    Gdiplus::GdiplusStartup(&token, &in, nullptr);
    HENHMETAFILE mf = windows ? SetWinMetaFileBits(static_cast<UINT>(size), data, nullptr, nullptr)
                              : SetEnhMetaFileBits(static_cast<UINT>(size), data);
    if (!mf) {
        Gdiplus::GdiplusShutdown(token);
        return;
    }
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(mf, sizeof header, &header);
    PIXELFORMATDESCRIPTOR pfd;
    GetEnhMetaFilePixelFormat(mf, sizeof pfd, &pfd);
    RECT dest{0, 0, 64, 64};
    PlayEnhMetaFile(metafileTarget(), mf, &dest);
    lh::metaplay::playSmoothed(metafileTarget(), mf, 64, 64, 2);
    DeleteEnhMetaFile(mf);
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace lh::fuzzing
