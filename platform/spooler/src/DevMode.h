// DEVMODEs of our printers: the public part in Windows' layout, followed by
// dmDriverExtra bytes of ours that hold the CUPS options (media, orientation,
// copies, colour mode, borderless variant). A DEVMODE a caller hands in is read
// within its own dmSize and dmDriverExtra; the public fields its dmFields names
// win over the private part, which only fills in what they cannot say.
#pragma once

#include "Printers.h"

#include <cstdint>
#include <vector>

namespace lhspooler {

struct DevModeExtra {
    char magic[4];  // "LHDM"
    uint32_t version;
    char media[64];          // PWG media name, terminated
    int32_t customWidth;     // hundredths of a millimetre, for paper 256
    int32_t customLength;
    int32_t orientation;     // 3 portrait, 4 landscape (as IPP's orientation-requested)
    int32_t copies;
    int32_t colour;          // 1 colour, 0 monochrome
    int32_t borderless;      // 1: the paper's borderless variant
};
static_assert(sizeof(DevModeExtra) == 96);

constexpr uint32_t kDevModeVersion = 1;
constexpr int kMaxCopies = 999;
constexpr DWORD kDevModeFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_COLOR |
                                 DM_FORMNAME | DM_PRINTQUALITY | DM_YRESOLUTION;

// What a job is printed with.
struct Settings {
    Media media;  // margins already those of the borderless variant when chosen
    bool landscape = false;
    int copies = 1;
    bool colour = true;
    bool borderless = false;
};

// The printer's defaults changed by what `dm` says (null: the defaults).
Settings settingsOf(const PrinterCaps& caps, const DEVMODEA* dm);
// The whole DEVMODE (public part and ours) of the settings.
std::vector<uint8_t> makeDevMode(const Printer& p, const PrinterCaps& caps, const Settings& s);
constexpr std::size_t kDevModeSize = sizeof(DEVMODEA) + sizeof(DevModeExtra);

// A custom paper of the size (hundredths of a millimetre), kept within the printer's limits.
Media customMedia(const PrinterCaps& caps, int width, int length);

// The page as GetDeviceCaps reports it, in device pixels at the printer's resolution.
struct PageGeometry {
    int dpi = kDefaultDpi;
    int physicalWidth = 0, physicalHeight = 0;
    int offsetX = 0, offsetY = 0;
    int printableWidth = 0, printableHeight = 0;
    double widthPoints = 0, heightPoints = 0;  // the PDF page
};
PageGeometry geometryOf(const PrinterCaps& caps, const Settings& s);

}  // namespace lhspooler
