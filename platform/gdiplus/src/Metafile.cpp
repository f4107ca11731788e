// Metafiles of the drawing library: an enhanced metafile handle, its size, and its records
// enumerated onto a destination through the GDI's record-by-record playback.
#include "Objects_p.h"
#include "win32/metafile.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace Gdiplus;

namespace {

// Wraps an enhanced metafile handle in an object, reports its size in pixels, and replays its
// records onto a destination rectangle. During enumeration the GDI hands each record to
// offerRecord, which notes the current device context and handle table in the metafile and then
// calls the caller's callback. The callback can pass the record on to GdipPlayMetafileRecord,
// which draws with that noted state, so playing depends on an enumeration having set it.
struct EnumerationContext {
    GpMetafile* metafile;
    EnumerateMetafileProc callback;
    void* data;
};

int CALLBACK offerRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM param) {
    auto* ctx = reinterpret_cast<EnumerationContext*>(param);
    GpMetafile* m = ctx->metafile;
    m->playingOn = hdc;
    m->handleTable = table;
    m->handleCount = objects;
    const auto* bytes = reinterpret_cast<const BYTE*>(record);
    // nSize counts the 8 bytes of type and size that precede the data. A 20-byte record is offered
    // as 12 bytes, and a bare 8-byte one as size 0 with a null pointer.
    UINT size = record->nSize - 8;
    return ctx->callback(static_cast<EmfPlusRecordType>(record->iType), 0, size, size ? bytes + 8 : nullptr,
                         ctx->data)
               ? 1
               : 0;
}

Status enumerate(GpGraphics* g, const GpMetafile* metafile, const PointF* dest, INT count,
                 EnumerateMetafileProc callback, void* data) {
    if (!lh::gdiplus::ready())
        return GdiplusNotInitialized;
    if (!g || !metafile || !dest || !callback || count != 3)
        return InvalidParameter;
    // Infinities must go before the comparisons below, since two equal infinities would pass as a
    // straight edge.
    for (INT i = 0; i < 3; ++i)
        if (!std::isfinite(dest[i].X) || !std::isfinite(dest[i].Y))
            return InvalidParameter;
    // Parallelograms that are rectangles on the page: (top-left, top-right, bottom-left).
    if (dest[0].Y != dest[1].Y || dest[0].X != dest[2].X)
        return NotImplemented;
    if (GetObjectType(g->hdc) == 0)
        return Win32Error;
    // Clamping comes before rounding so that the result fits a 32-bit LONG.
    auto clampCoord = [](REAL v) { return static_cast<LONG>(std::lround(std::fmax(-1e8f, std::fmin(1e8f, v)))); };
    RECT r{clampCoord(dest[0].X), clampCoord(dest[0].Y), clampCoord(dest[1].X), clampCoord(dest[2].Y)};
    auto* m = const_cast<GpMetafile*>(metafile);
    EnumerationContext ctx{m, callback, data};
    // The playback state is saved and put back, so a callback that enumerates the same metafile
    // again leaves the outer enumeration's device context and handle table intact.
    HDC before = m->playingOn;
    void* tableBefore = m->handleTable;
    int countBefore = m->handleCount;
    BOOL ok = EnumEnhMetaFile(g->hdc, m->emf, offerRecord, &ctx, &r);
    m->playingOn = before;
    m->handleTable = tableBefore;
    m->handleCount = countBefore;
    // A callback that ends the enumeration early is no failure.
    (void)ok;
    return Ok;
}

}  // namespace

GDIPLUS_API Status WINAPI GdipCreateMetafileFromEmf(HENHMETAFILE emf, BOOL deleteEmf, GpMetafile** out) {
    if (!out || !emf)
        return InvalidParameter;
    if (!lh::gdiplus::ready())
        return GdiplusNotInitialized;
    // Asking for the header size proves the handle is a metafile before an object is built on it.
    if (GetEnhMetaFileHeader(emf, 0, nullptr) == 0)
        return InvalidParameter;
    auto* m = new (std::nothrow) GpMetafile;
    if (!m)
        return OutOfMemory;
    m->emf = emf;
    // With deleteEmf set, the handle now belongs to the object and GdipDisposeImage deletes it. On
    // the error returns above, the caller still owns it.
    m->owns = deleteEmf != FALSE;
    *out = m;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipDisposeImage(GpMetafile* image) {
    if (!image)
        return InvalidParameter;
    if (image->owns)
        DeleteEnhMetaFile(image->emf);
    delete image;
    return Ok;
}

namespace {
// The frame's size in the metafile's reference pixels (its pixels per millimetre from the header).
Status frameSize(GpMetafile* image, UINT* w, UINT* h) {
    if (!image || (!w && !h))
        return InvalidParameter;
    ENHMETAHEADER hd{};
    if (GetEnhMetaFileHeader(image->emf, sizeof hd, &hd) == 0)
        return Win32Error;
    // Falls back to 96 pixels per inch when the header has no usable device size.
    double pxX = 96 / 25.4, pxY = 96 / 25.4;
    if (hd.szlDevice.cx > 0 && hd.szlMillimeters.cx > 0 && hd.szlDevice.cy > 0 && hd.szlMillimeters.cy > 0) {
        pxX = double(hd.szlDevice.cx) / hd.szlMillimeters.cx;
        pxY = double(hd.szlDevice.cy) / hd.szlMillimeters.cy;
    }
    // The frame is in hundredths of a millimetre, hence the division by 100. At 4 pixels per
    // millimetre, a frame 2500 wide gives 100 pixels.
    double fw = (double(hd.rclFrame.right) - hd.rclFrame.left) * pxX / 100,
           fh = (double(hd.rclFrame.bottom) - hd.rclFrame.top) * pxY / 100;
    // An empty or inverted frame falls back to the bounds, whose edges are inclusive: 0 to 99 is
    // 100 pixels.
    if (fw <= 0 || fh <= 0) {
        fw = double(hd.rclBounds.right) - hd.rclBounds.left + 1;
        fh = double(hd.rclBounds.bottom) - hd.rclBounds.top + 1;
    }
    auto px = [](double v) { return static_cast<UINT>(std::lround(std::clamp(v, 0.0, 1e9))); };
    if (w)
        *w = px(fw);
    if (h)
        *h = px(fh);
    return Ok;
}
}  // namespace

GDIPLUS_API Status WINAPI GdipGetImageWidth(GpMetafile* image, UINT* width) {
    // Checked here because frameSize accepts one null output as long as the other is given.
    return width ? frameSize(image, width, nullptr) : InvalidParameter;
}

GDIPLUS_API Status WINAPI GdipGetImageHeight(GpMetafile* image, UINT* height) {
    return height ? frameSize(image, nullptr, height) : InvalidParameter;
}

GDIPLUS_API Status WINAPI GdipEnumerateMetafileDestPoints(GpGraphics* g, const GpMetafile* metafile,
                                                          const PointF* dest, INT count,
                                                          EnumerateMetafileProc callback, void* callbackData,
                                                          const GpImageAttributes*) {
    return enumerate(g, metafile, dest, count, callback, callbackData);
}

GDIPLUS_API Status WINAPI GdipEnumerateMetafileDestPointsI(GpGraphics* g, const GpMetafile* metafile,
                                                           const Point* dest, INT count,
                                                           EnumerateMetafileProc callback, void* callbackData,
                                                           const GpImageAttributes*) {
    // The points are read below, before enumerate can check them.
    if (!dest || count != 3)
        return InvalidParameter;
    PointF f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = {static_cast<REAL>(dest[i].X), static_cast<REAL>(dest[i].Y)};
    return enumerate(g, metafile, f, count, callback, callbackData);
}

GDIPLUS_API Status WINAPI GdipPlayMetafileRecord(const GpMetafile* metafile, EmfPlusRecordType type, UINT,
                                                 UINT dataSize, const BYTE* data) {
    // Records are built from whole DWORDs, so the size must be a multiple of 4. The upper limit
    // also keeps 8 + dataSize from overflowing.
    if (!metafile || (dataSize > 0 && !data) || dataSize > (UINT(1) << 28) || dataSize % 4 != 0)
        return InvalidParameter;
    if (!metafile->playingOn)
        return WrongState;
    // The record again in its own layout: type, size, then its data.
    std::vector<DWORD> rec(2 + dataSize / 4);
    rec[0] = static_cast<DWORD>(type);
    // Twelve data bytes make a record of five DWORDs with size 20, reversing the subtraction in
    // offerRecord.
    rec[1] = 8 + dataSize;
    if (dataSize)
        std::memcpy(rec.data() + 2, data, dataSize);
    // The handle table must be the enumeration's own, because records refer to pens, brushes and
    // other objects by their index in it.
    BOOL ok = PlayEnhMetaFileRecord(metafile->playingOn, static_cast<HANDLETABLE*>(metafile->handleTable),
                                    reinterpret_cast<const ENHMETARECORD*>(rec.data()),
                                    static_cast<UINT>(metafile->handleCount));
    return ok ? Ok : GenericError;
}
