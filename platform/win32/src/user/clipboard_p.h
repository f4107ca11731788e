// The clipboard's link to a display that has a clipboard of its own (X11).
#pragma once

#include "win32/base.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lh::win32 {

// A display's session clipboard. The layer asks it when the clipboard opens
// whether somebody outside now owns the content, and which of the layer's
// formats it offers; the bytes of a format are fetched on the first
// GetClipboardData. When the layer's own content changes it tells the display,
// which then serves it (clipboardSnapshot) to other programs.
class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    // True when an outside program owns the session clipboard; formats gets the
    // layer formats (CF_TEXT, CF_DIB, CF_HDROP) it can be read as.
    virtual bool outsideOwner(std::vector<UINT>& formats) = 0;
    // The bytes of one format in the layer's form (CF_TEXT zero-terminated,
    // CF_DIB packed, CF_HDROP a DROPFILES block); empty when it cannot be had.
    virtual std::vector<uint8_t> fetch(UINT format) = 0;
    // The layer's clipboard got content of its own (or was emptied).
    virtual void layerChanged() = 0;
};

LHW32_API void setClipboardBackend(ClipboardBackend* backend);

// Formats 0x200..0x2FF (private formats) belong to the process: setting only
// them neither offers them to the display nor drops the session clipboard's
// content, and the display never serves or fetches them.
inline bool isProcessPrivateFormat(UINT format) { return format >= 0x200 && format <= 0x2FF; }

// A window is being destroyed: an open clipboard it holds is closed, and when
// it owned the content the viewer chain hears that the owner went.
LHW32_API void clipboardWindowGone(HWND hwnd);

// The display saw another program take the session clipboard: the viewer chain
// hears of it (WM_DRAWCLIPBOARD, sent from a thread of its own so the display's
// thread never waits for a window).
LHW32_API void clipboardChangedOutside();

// A copy of the layer's own content of a format (empty when absent or when the
// content belongs to an outside program). Safe from any thread.
LHW32_API std::vector<uint8_t> clipboardSnapshot(UINT format);
// The formats the layer's own content offers.
LHW32_API std::vector<UINT> clipboardSnapshotFormats();

}  // namespace lh::win32

namespace lh::win32 {

// Clipboard pictures between the layer's CF_DIB (a packed device-independent
// bitmap) and the image/png and image/bmp forms other programs exchange. Every
// reader checks sizes against the bytes it has and the limits below, and
// answers empty for anything damaged or unsupported.
constexpr int kMaxClipboardImageSide = 16384;
constexpr uint64_t kMaxClipboardImagePixels = uint64_t(64) << 20;

// A PNG as a bottom-up DIB: 24-bit when every pixel is opaque, else 32-bit (BGRA).
LHW32_API std::vector<uint8_t> dibFromPng(const uint8_t* data, std::size_t size);
// A ".bmp" file (BITMAPFILEHEADER + DIB) as a packed DIB.
LHW32_API std::vector<uint8_t> dibFromBmpFile(const uint8_t* data, std::size_t size);
// A packed DIB (1, 4, 8, 16, 24 or 32 bits, uncompressed or bit fields) as a PNG.
LHW32_API std::vector<uint8_t> pngFromDib(const uint8_t* dib, std::size_t size);
// A packed DIB as a ".bmp" file.
LHW32_API std::vector<uint8_t> bmpFileFromDib(const uint8_t* dib, std::size_t size);
// A packed DIB with a BITMAPV5HEADER (sRGB), and back to a BITMAPINFOHEADER one.
LHW32_API std::vector<uint8_t> dibV5FromDib(const uint8_t* dib, std::size_t size);
LHW32_API std::vector<uint8_t> dibFromDibV5(const uint8_t* dib, std::size_t size);
// A packed DIB as a device bitmap, and a bitmap as a 32-bit packed DIB; null or
// empty for anything damaged.
LHW32_API HBITMAP bitmapFromDib(const uint8_t* dib, std::size_t size);
LHW32_API std::vector<uint8_t> dibFromBitmap(HBITMAP bitmap);

}  // namespace lh::win32
