/*
 * Translates between a caller's DEVMODE, the Settings a job is printed with, and the pixel
 * geometry of its page. settingsOf() starts from the printer's defaults, lays the private part
 * over them and then the public fields, and adjusts the margins last. makeDevMode() goes the other
 * way and writes both parts, so that its result can be read back by settingsOf(). geometryOf()
 * turns the chosen paper and orientation into device pixels and PDF points. Paper sizes are in
 * hundredths of a millimetre, except in the public fields, which hold tenths.
 */
#include "DevMode.h"

#include "PaperTable.h"

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lhspooler {

namespace {

// The part of a caller's DEVMODE that lies within its dmSize, or zeros.
DEVMODEA publicPart(const DEVMODEA* dm) {
    // Bytes past the caller's dmSize stay zero. If dmSize does not even reach the end of dmFields,
    // everything is zero, and with dmFields 0 settingsOf() applies no public field.
    DEVMODEA out{};
    if (dm && dm->dmSize >= offsetof(DEVMODEA, dmFields) + sizeof(DWORD))
        std::memcpy(&out, dm, std::min<std::size_t>(dm->dmSize, sizeof out));
    return out;
}

bool extraPart(const DEVMODEA* dm, DevModeExtra& out) {
    if (!dm || dm->dmSize < offsetof(DEVMODEA, dmFields) + sizeof(DWORD) || dm->dmDriverExtra < sizeof(DevModeExtra))
        return false;
    // The private part begins at the caller's dmSize, which may differ from our sizeof(DEVMODEA).
    // It is copied out because that address need not be aligned for the struct.
    std::memcpy(&out, reinterpret_cast<const uint8_t*>(dm) + dm->dmSize, sizeof out);
    // The name comes from the caller and may fill the array; it is ended here because settingsOf()
    // later reads it as a C string. The magic and version then reject another driver's private
    // data.
    out.media[sizeof out.media - 1] = '\0';
    return std::memcmp(out.magic, "LHDM", 4) == 0 && out.version == kDevModeVersion;
}

Media withBorderless(const PrinterCaps& caps, Media m, bool borderless) {
    if (borderless && caps.borderless)
        m.left = m.right = m.top = m.bottom = 0;
    return m;
}

int toPixels(int hmm, int dpi) { return static_cast<int>(std::lround(static_cast<double>(hmm) * dpi / kHmmPerInch)); }

}  // namespace

Media customMedia(const PrinterCaps& caps, int width, int length) {
    Media m;
    // std::clamp needs a lower bound no greater than the upper. Should the printer report a
    // maximum below its minimum, the inner std::max makes both bounds the minimum.
    m.width = std::clamp(width, caps.minWidth, std::max(caps.minWidth, caps.maxWidth));
    m.length = std::clamp(length, caps.minLength, std::max(caps.minLength, caps.maxLength));
    char name[128];
    pwgFormatSizeName(name, sizeof name, "custom", nullptr, m.width, m.length, nullptr);
    m.name = name;
    m.display = "Custom";
    m.id = DMPAPER_USER;
    return m;
}

Settings settingsOf(const PrinterCaps& caps, const DEVMODEA* dm) {
    Settings s;
    const Media* def = paperByName(caps.media, caps.defaultMedia);
    // A default the list does not contain falls back to the first paper; with an empty list
    // s.media stays as Media constructs it.
    if (!def && !caps.media.empty())
        def = &caps.media.front();
    if (def)
        s.media = *def;
    s.colour = caps.colour;
    DevModeExtra extra{};
    bool hasExtra = extraPart(dm, extra);
    if (hasExtra) {
        // The name is looked up first. The stored size is used when the list has no such name, as
        // for a custom paper, and both lengths are above zero.
        if (const Media* m = paperByName(caps.media, extra.media))
            s.media = *m;
        else if (caps.custom && extra.customWidth > 0 && extra.customLength > 0)
            s.media = customMedia(caps, extra.customWidth, extra.customLength);
        s.landscape = extra.orientation == 4;
        s.copies = std::clamp<int>(extra.copies, 1, kMaxCopies);
        s.colour = caps.colour && extra.colour != 0;
        s.borderless = extra.borderless != 0;
    }
    DEVMODEA pub = publicPart(dm);
    if (pub.dmFields & DM_ORIENTATION)
        s.landscape = pub.dmOrientation == DMORIENT_LANDSCAPE;
    // An id equal to the current paper's leaves that paper alone. A custom width of 21055 from the
    // private part thus survives, where a trip through the public tenths (2105) would make it
    // 21050. An id that is not in the list also changes nothing.
    if ((pub.dmFields & DM_PAPERSIZE) && pub.dmPaperSize != s.media.id) {
        if (pub.dmPaperSize == DMPAPER_USER) {
            // A size of the caller's own, in tenths of a millimetre.
            if (caps.custom && (pub.dmFields & DM_PAPERWIDTH) && (pub.dmFields & DM_PAPERLENGTH) &&
                pub.dmPaperWidth > 0 && pub.dmPaperLength > 0)
                s.media = customMedia(caps, pub.dmPaperWidth * 10, pub.dmPaperLength * 10);
        } else if (const Media* m = paperById(caps.media, pub.dmPaperSize)) {
            s.media = *m;
        }
    }
    if (pub.dmFields & DM_COPIES)
        s.copies = std::clamp<int>(pub.dmCopies, 1, kMaxCopies);
    if (pub.dmFields & DM_COLOR)
        s.colour = caps.colour && pub.dmColor == DMCOLOR_COLOR;
    // This comes last because a paper picked by any step above brings its own margins, which would
    // undo the change.
    s.media = withBorderless(caps, s.media, s.borderless);
    return s;
}

std::vector<uint8_t> makeDevMode(const Printer& p, const PrinterCaps& caps, const Settings& s) {
    std::vector<uint8_t> out(kDevModeSize, 0);
    DEVMODEA dm{};
    // Windows cuts the device name to 31 characters; here on a whole UTF-8 character.
    copyField(reinterpret_cast<char*>(dm.dmDeviceName), CCHDEVICENAME, p.name);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = 1;
    // extraPart() finds and checks the private part by these two sizes, so they must match the two
    // copies into `out` below.
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmDriverExtra = sizeof(DevModeExtra);
    dm.dmFields = kDevModeFields;
    dm.dmOrientation = s.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmPaperSize = s.media.id;
    // Hundredths become tenths: 29700 gives 2970. The cap keeps a very long paper from overflowing
    // the 16-bit field; the private part keeps the full size of a custom paper.
    dm.dmPaperWidth = static_cast<short>(std::min(s.media.width / 10, 32767));
    dm.dmPaperLength = static_cast<short>(std::min(s.media.length / 10, 32767));
    dm.dmScale = 100;
    dm.dmCopies = static_cast<short>(s.copies);
    dm.dmPrintQuality = static_cast<short>(caps.dpi);
    dm.dmYResolution = static_cast<short>(caps.dpi);
    dm.dmColor = s.colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    copyField(reinterpret_cast<char*>(dm.dmFormName), CCHFORMNAME, s.media.display);
    std::memcpy(out.data(), &dm, sizeof dm);
    DevModeExtra e{};
    std::memcpy(e.magic, "LHDM", 4);
    e.version = kDevModeVersion;
    copyField(e.media, sizeof e.media, s.media.name);
    if (s.media.id == DMPAPER_USER) {
        e.customWidth = s.media.width;
        e.customLength = s.media.length;
    }
    e.orientation = s.landscape ? 4 : 3;
    e.copies = s.copies;
    e.colour = s.colour ? 1 : 0;
    e.borderless = s.borderless ? 1 : 0;
    std::memcpy(out.data() + sizeof dm, &e, sizeof e);
    return out;
}

PageGeometry geometryOf(const PrinterCaps& caps, const Settings& s) {
    PageGeometry g;
    g.dpi = caps.dpi;
    const Media& m = s.media;
    int w = m.width, l = m.length;
    int left = m.left, right = m.right, top = m.top, bottom = m.bottom;
    if (s.landscape) {
        // The sheet turned a quarter anticlockwise: its bottom edge comes to the left.
        std::swap(w, l);
        // Each margin moves along with its edge, and the old left and top are saved because they
        // are overwritten before being read. Left 1, top 2, right 3, bottom 4 become left 4, top
        // 1, right 2, bottom 3.
        int oldLeft = left, oldTop = top;
        left = bottom;
        top = oldLeft;
        bottom = right;
        right = oldTop;
    }
    g.physicalWidth = std::max(1, toPixels(w, g.dpi));
    g.physicalHeight = std::max(1, toPixels(l, g.dpi));
    // The clamps keep at least one printable pixel however large the margins are. A 21000 wide
    // sheet at 600 dpi is 4961 pixels; margins of 423 are 100 pixels each, leaving 4761.
    g.offsetX = std::clamp(toPixels(left, g.dpi), 0, g.physicalWidth - 1);
    g.offsetY = std::clamp(toPixels(top, g.dpi), 0, g.physicalHeight - 1);
    g.printableWidth = std::clamp(g.physicalWidth - g.offsetX - toPixels(right, g.dpi), 1, g.physicalWidth - g.offsetX);
    g.printableHeight =
        std::clamp(g.physicalHeight - g.offsetY - toPixels(bottom, g.dpi), 1, g.physicalHeight - g.offsetY);
    // Taken from the paper size and not from the rounded pixels, so the PDF page keeps its exact
    // size: 21000 gives about 595.28 points.
    g.widthPoints = w * 72.0 / kHmmPerInch;
    g.heightPoints = l * 72.0 / kHmmPerInch;
    return g;
}

}  // namespace lhspooler
