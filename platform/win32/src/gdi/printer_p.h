// Printer device contexts. The layer keeps a printer DC's GDI state (objects,
// mapping, colours) like any DC's; what it draws and the document it belongs
// to go to a canvas that a printer provider outside the layer supplies (the
// spooler library installs one when it loads, over libcups and cairo).
#pragma once

#include "win32/gdi.h"
#include "win32/print.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lh::win32 {

class DCObject;
struct DrawContext;
struct PixelTarget;
class Region;

// A rectangle in device pixels of the printable area; right < left or bottom < top mirrors.
struct PrintRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The font of a text call, resolved by the layer.
struct PrintFont {
    LOGFONTA log{};
    std::string family;  // the font family the face name maps to
    std::string file;    // the font file the layer draws it from
    double size = 0;     // em size in device pixels
};

// One printer DC's page and document. Calls come with the DC locked. The
// document calls answer > 0 on success, else <= 0 with the last error set.
class PrinterCanvas {
public:
    virtual ~PrinterCanvas() = default;
    virtual int deviceCaps(int index) = 0;
    virtual int startDoc(const DOCINFOA& info) = 0;
    virtual int startPage() = 0;
    virtual int endPage() = 0;
    virtual int endDoc() = 0;
    virtual int abortDoc() = 0;
    // Pixels 0x00RRGGBB, top row first, `width` a row, drawn stretched into `dest`.
    // smooth: the DC's stretch mode asks for interpolation (HALFTONE).
    virtual void image(const PrintRect& dest, int width, int height, const uint32_t* pixels, bool smooth) = 0;
    virtual void fill(const PrintRect& rect, COLORREF colour) = 0;
    // Text from a point on its baseline, `advance` device pixels long in the layer's measure.
    virtual void text(double x, double baseline, const std::string& utf8, const PrintFont& font, double advance,
                      COLORREF colour) = 0;
};

class PrinterProvider {
public:
    virtual ~PrinterProvider() = default;
    // A canvas for CreateDCA's arguments, or null with the last error set.
    virtual std::unique_ptr<PrinterCanvas> open(const char* driver, const char* device, const char* port,
                                                const DEVMODEA* devmode) = 0;
    // The default printer: its device, driver and port names and its whole DEVMODE.
    virtual bool defaultPrinter(std::string& device, std::string& driver, std::string& port,
                                std::vector<uint8_t>& devmode) = 0;
};

// Makes `provider` the source of printer DCs (null: none; CreateDCA then knows only the display).
LHW32_API void installPrinterProvider(std::shared_ptr<PrinterProvider> provider);
LHW32_API std::shared_ptr<PrinterProvider> printerProvider();

// The canvas of a printer DC, or null for any other DC.
PrinterCanvas* printerCanvasOf(const DCObject& dc);

// CreateDCA for a printer: a new DC over the provider's canvas, or null with the last error set.
HDC createPrinterDC(const char* driver, const char* device, const char* port, const DEVMODEA* devmode);

// The drawing calls of a printer DC (device coordinates; right < left mirrors). Pixels of
// `src` inside `srcRect` go to the page as they are; `flipY` reads the rows bottom to top.
void printPixels(DrawContext& d, const RECT& dest, const PixelTarget& src, const RECT& srcRect, bool flipY);
void printRegion(DrawContext& d, const Region& area, COLORREF colour);

}  // namespace lh::win32
