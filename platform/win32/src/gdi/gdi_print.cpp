// Printer device contexts over the installed printer provider, and the
// document calls. The DC keeps its GDI state here; pixels, fills and text go
// to the provider's canvas in device pixels.
#include "printer_p.h"

#include "gdi_p.h"
#include "win32/print.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace lh::win32 {

namespace {

// The mutex guards the pointer alone, not the provider behind it. Callers copy the shared_ptr
// under the lock and use their copy afterwards, so replacing the provider doesn't destroy one that
// is still in use.
std::mutex g_providerMutex;
std::shared_ptr<PrinterProvider> g_provider;

// A printer DC's canvas with the DC locked, or null (and ERROR_INVALID_HANDLE) for other DCs.
struct LockedCanvas {
    // Member order matters: members are destroyed in reverse, so the lock is released before the
    // DC reference goes, and the mutex it unlocks lives inside that DC.
    std::shared_ptr<DCObject> dc;
    std::unique_lock<std::recursive_mutex> lock;
    PrinterCanvas* canvas = nullptr;
};

LockedCanvas lockCanvas(HDC hdc) {
    LockedCanvas l;
    l.dc = dcOf(hdc);
    if (l.dc) {
        l.lock = std::unique_lock<std::recursive_mutex>(l.dc->mutex);
        l.canvas = printerCanvasOf(*l.dc);
    }
    if (!l.canvas)
        SetLastError(ERROR_INVALID_HANDLE);
    return l;
}

}  // namespace

void installPrinterProvider(std::shared_ptr<PrinterProvider> provider) {
    std::lock_guard<std::mutex> g(g_providerMutex);
    g_provider = std::move(provider);
}

std::shared_ptr<PrinterProvider> printerProvider() {
    std::lock_guard<std::mutex> g(g_providerMutex);
    return g_provider;
}

PrinterCanvas* printerCanvasOf(const DCObject& dc) {
    return dc.dcKind == DCKind::Printer ? dc.printer.get() : nullptr;
}

// Opens the canvas first, so a refusing provider leaves no DC behind. Then it takes an ordinary
// memory DC and turns it into a printer DC under its lock: kind changed, bitmap dropped, canvas
// owned by the DC.
HDC createPrinterDC(const char* driver, const char* device, const char* port, const DEVMODEA* devmode) {
    std::shared_ptr<PrinterProvider> provider = printerProvider();
    if (!provider) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    std::unique_ptr<PrinterCanvas> canvas = provider->open(driver, device, port, devmode);
    if (!canvas)
        return nullptr;
    HDC hdc = CreateCompatibleDC(nullptr);
    auto dc = dcOf(hdc);
    if (!dc)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    dc->dcKind = DCKind::Printer;
    dc->state.bitmap = nullptr;
    dc->printer = std::move(canvas);
    return hdc;
}

void printPixels(DrawContext& d, const RECT& dest, const PixelTarget& src, const RECT& srcRect, bool flipY) {
    PrinterCanvas* canvas = printerCanvasOf(*d.dc);
    // Min and max order the edges of a reversed source rectangle before they are clamped to the
    // source.
    int x0 = std::max<LONG>(0, std::min(srcRect.left, srcRect.right));
    int x1 = std::min<LONG>(src.width, std::max(srcRect.left, srcRect.right));
    int y0 = std::max<LONG>(0, std::min(srcRect.top, srcRect.bottom));
    int y1 = std::min<LONG>(src.height, std::max(srcRect.top, srcRect.bottom));
    // An empty source rectangle ends here too, which keeps the two divisions below from dividing
    // by zero.
    if (!canvas || x1 <= x0 || y1 <= y0 || dest.left == dest.right || dest.top == dest.bottom)
        return;
    // The part of the source rectangle outside the source is left out, and the
    // destination shrinks with it in proportion.
    double sx = double(dest.right - dest.left) / (srcRect.right - srcRect.left);
    double sy = double(dest.bottom - dest.top) / (srcRect.bottom - srcRect.top);
    int w = x1 - x0, h = y1 - y0;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // With flipY the rows are read from the bottom up: for y0 = 0 and y1 = 3 the buffer gets
        // rows 2, 1, 0.
        int row = flipY ? y1 - 1 - y : y0 + y;
        for (int x = 0; x < w; ++x) {
            COLORREF c = src.colourOf(src.get(x0 + x, row));
            pixels[static_cast<std::size_t>(y) * w + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    }
    // Example: a source 10 wide, srcRect from 0 to 20 and dest from 0 to 40 give sx = 2 and x1 =
    // 10, so the image ends at 20. The signed scales carry mirroring through as reversed edges.
    PrintRect r{dest.left + (x0 - srcRect.left) * sx, dest.top + (y0 - srcRect.top) * sy,
                dest.left + (x1 - srcRect.left) * sx, dest.top + (y1 - srcRect.top) * sy};
    canvas->image(r, w, h, pixels.data(), d.dc->state.stretchMode == HALFTONE);
}

void printRegion(DrawContext& d, const Region& area, COLORREF colour) {
    PrinterCanvas* canvas = printerCanvasOf(*d.dc);
    if (!canvas)
        return;
    for (const RECT& r : area.rectangles())
        canvas->fill(PrintRect{double(r.left), double(r.top), double(r.right), double(r.bottom)}, colour);
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

int WINAPI StartDocA(HDC hdc, const DOCINFOA* info) {
    LockedCanvas l = lockCanvas(hdc);
    if (!l.canvas)
        return SP_ERROR;
    // The comparison is signed, so a negative cbSize fails here instead of becoming a huge length
    // in the memcpy below.
    if (!info || info->cbSize < static_cast<int>(sizeof(int) + sizeof(LPCSTR))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // Callers of the 32-bit era pass 20 bytes; only the fields within cbSize are read.
    DOCINFOA copy{};
    std::memcpy(&copy, info, std::min<std::size_t>(sizeof copy, static_cast<std::size_t>(info->cbSize)));
    copy.cbSize = sizeof copy;
    // With 8-byte pointers lpszOutput sits at bytes 16 to 24, so a 20-byte structure would fill
    // just half of it. Such a partial pointer is cleared.
    if (static_cast<std::size_t>(info->cbSize) < offsetof(DOCINFOA, lpszOutput) + sizeof(LPCSTR))
        copy.lpszOutput = nullptr;
    int r = l.canvas->startDoc(copy);
    // A positive result is passed on as the job number; zero and negative results both become
    // SP_ERROR.
    return r > 0 ? r : SP_ERROR;
}

int WINAPI StartPage(HDC hdc) {
    LockedCanvas l = lockCanvas(hdc);
    return l.canvas ? l.canvas->startPage() : SP_ERROR;
}

int WINAPI EndPage(HDC hdc) {
    LockedCanvas l = lockCanvas(hdc);
    return l.canvas ? l.canvas->endPage() : SP_ERROR;
}

int WINAPI EndDoc(HDC hdc) {
    LockedCanvas l = lockCanvas(hdc);
    return l.canvas ? l.canvas->endDoc() : SP_ERROR;
}

int WINAPI AbortDoc(HDC hdc) {
    LockedCanvas l = lockCanvas(hdc);
    return l.canvas ? l.canvas->abortDoc() : SP_ERROR;
}

}  // extern "C"
