// The brush library's binding to the canvas, the tip files and the fills of
// the active layer.
#include "editing/BrushStrokeDriver.h"

#include "editing/CanvasIds.h"
#include "EngineInternal.h"

#include "brush/Brush.h"
#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cmath>
#include <string>

using editing_detail::fieldOf;
using editing_detail::handleOf;

namespace {

// Turns mouse messages on a canvas into brush strokes on the active layer: points are mapped to
// the layer and handed to the brush library, which repaints through a callback. Button down
// settles the clone source, binds the layer and paints the first step; moves and button up
// continue the stroke. The tip reaches the library through a file in the temp folder, written by
// the tip functions and read by LoadTip. Drivers share the clone source, the step area and a user
// count that decides when the library starts and stops. The remaining functions fill the active
// layer or read one pixel.
constexpr int kStrNoCloneSource = 1442;
constexpr int kStrNotOnThisLayer = 294;
constexpr int kCaption = 51;

bool isTextOrShape(int type) {
    return type == ORLO_LAYER_TEXT || type == ORLO_LAYER_SHAPE || type == ORLO_LAYER_CLIPART ||
           type == ORLO_LAYER_LIVETEXT;
}

// The clone source is shared by every canvas of the module: private copies,
// so it outlives document switches.
struct CloneSource {
    int taken = 0;
    int layer = -1;
    POINT point{};
    HGLOBAL image = nullptr;
    HGLOBAL mask = nullptr;
};
CloneSource g_clone;

// Resetting the whole struct also puts taken back to 0 and clears the handles, so a second call
// frees nothing twice.
void freeClone() {
    if (g_clone.image)
        GlobalFree(g_clone.image);
    if (g_clone.mask)
        GlobalFree(g_clone.mask);
    g_clone = CloneSource{};
}

long readUsers() {
    long users = 0;
    if (SendToSharedObject(canvas_ids::kObjPtrShare, canvas_ids::kMsgPtrShare, 0, kKeyBrushUsers,
                           reinterpret_cast<long>(&users)) == kNotHandled)
        return 0;
    return users;
}

void writeUsers(long users) {
    SendToSharedObject(canvas_ids::kObjPtrShare, canvas_ids::kMsgPtrShare, 1, kKeyBrushUsers, users);
}

// The window area the step being painted can touch; empty, the whole window.
RECT g_stepArea{};

int repaintCanvas(HWND window) {
    // Only paintStep fills the area, and only around its call into the library; a repaint asked
    // for at another time covers the whole window.
    InvalidateRect(window, IsRectEmpty(&g_stepArea) ? nullptr : &g_stepArea, FALSE);
    return 1;
}

std::string tipPath() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + kBrushTipFile;
}

// Truncating division as the mapping asks for (toward zero).
int mapAxis(int zoom, int scroll, int window) {
    // Zoom 0 is one to one, negative values shrink and positive ones enlarge. With scroll plus
    // window at 15, zoom -1 gives 2 * 15 = 30 and zoom 2 gives 15 / 3 = 5.
    return zoom < 0 ? (1 - zoom) * (scroll + window) : (scroll + window) / (zoom + 1);
}

// The factor drops as the tip grows, so the spread dips slightly at a band's edge: size 20 gives
// 6.4, size 21 gives 6.3. Size 0 gives 0, which the callers test before dividing by it.
double sigmaFor(int size) {
    if (size < 3)
        return 0.5 * size;
    if (size <= 12)
        return 0.35 * size;
    if (size <= 20)
        return 0.32 * size;
    return 0.3 * size;
}

// The tip formulas go far below zero near the centre, and converting such a double straight to a
// byte would be undefined.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Saves the tip as the tip file with its reserved words and answers the
// inverted preview; the tip is freed.
HGLOBAL finishTip(HGLOBAL tip, int size) {
    if (!tip)
        return nullptr;
    const std::string path = tipPath();
    // Multiplying by 257 puts the size into both bytes of the second word: 10 becomes 0x0A0A, and
    // the cap of 255 still fits in 16 bits. If the save fails the words are skipped, but the
    // preview is still made.
    if (OrloSaveFile(tip, path.c_str(), 2, nullptr))
        BmfhSetUserData(path.c_str(), 0x5242, static_cast<WORD>(std::clamp(size, 0, 255) * 257));
    HGLOBAL preview = DibInvertBits(tip);
    GlobalFree(tip);
    return preview;
}

}  // namespace

int HasCloneSource() { return g_clone.taken; }
void ForgetCloneSource() { freeClone(); }

BrushStrokeDriver::BrushStrokeDriver(HWND canvas) : window_(canvas) {
    const long users = readUsers();
    // The first user starts the library. The count lives in a shared object, so it also covers
    // drivers that this module does not know of.
    if (users <= 0)
        InitializeBrushModule();
    writeUsers(std::max(0L, users) + 1);
}

BrushStrokeDriver::~BrushStrokeDriver() {
    const long users = readUsers() - 1;
    // The count is stored as zero at the lowest, and whoever brings it there stops the library.
    writeUsers(std::max(0L, users));
    if (users <= 0)
        DeInitializeBrushModule();
    freeClone();
}

void BrushStrokeDriver::SetDocument(HGLOBAL image) {
    DocLock doc(image);
    // A handle that cannot be locked is kept as null, which makes Bind refuse the stroke.
    document_ = doc ? image : nullptr;
    if (doc)
        zoom_ = doc->zoom;
}

int BrushStrokeDriver::LoadTip() { return LoadBrush(tool_, tipPath().c_str()); }

// Describes the active layer to the library. The handles are gathered under a lock that ends
// before BindBrush is called with the document handle.
int BrushStrokeDriver::Bind() {
    if (!document_ || !window_)
        return 0;
    tagStrokeInfo info{};
    {
        DocLock doc(document_);
        tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
        if (!active)
            return 0;
        info.window = window_;
        info.document = document_;
        info.repaint = &repaintCanvas;
        info.image = handleOf(active->image);
        info.mask = handleOf(active->mask);
        info.selection = handleOf(doc->selectionMask);
        info.toolValue = toolValue_;
        info.imageOnly = active->imageOnly;
    }
    if (!BindBrush(tool_, &info))
        return 0;
    // Smudge is left out because OnButtonDown sets its opacity after binding.
    if (tool_ != kBrushSmudge)
        SetOpacity(tool_, strength_);
    return 1;
}

POINT BrushStrokeDriver::WindowToImage(LPARAM lParam) const {
    // GET_X_LPARAM and GET_Y_LPARAM keep the sign, so points left of or above the window map
    // correctly during a drag.
    return {mapAxis(zoom_, scrollX_, GET_X_LPARAM(lParam)), mapAxis(zoom_, scrollY_, GET_Y_LPARAM(lParam))};
}

// Goes from window to image by zoom and scroll, then from image to the active layer by that
// layer's own mapping.
POINT BrushStrokeDriver::MapPoint(LPARAM lParam) const {
    POINT p = WindowToImage(lParam);
    int active = -1;
    {
        DocLock doc(document_);
        active = doc ? doc->activeLayer : -1;
    }
    MapPointsFromImage(document_, active, &p, 1);
    // The mapping gives the pixel row's top edge; the pixel is the row below.
    p.y -= 1;
    return p;
}

void BrushStrokeDriver::OnButtonDown(WPARAM keys, LPARAM lParam) {
    // Stays 1 for every tool but the clone brush, whose checks below clear it when the click
    // paints nothing.
    started_ = 1;
    if (tool_ == kBrushClone) {
        DocLock doc(document_);
        const int index = doc ? doc->activeLayer : -1;
        tagLAYER* active = doc.layer(index);
        if (!active) {
            started_ = 0;
            return;
        }
        // Shift-click takes a new source instead of painting. The layer is duplicated, so later
        // strokes on it do not change what is being cloned.
        if (keys & MK_SHIFT) {
            freeClone();
            g_clone.taken = 1;
            g_clone.layer = index;
            g_clone.image = active->image ? OrloDibDuplicate(handleOf(active->image)) : nullptr;
            g_clone.mask = active->mask ? OrloDibDuplicate(handleOf(active->mask)) : nullptr;
            started_ = 0;
        } else if (!g_clone.taken) {
            started_ = 0;
        } else if (isTextOrShape(active->type)) {
            started_ = 0;
        }
    }
    // The source point and the messages come after the document is unlocked.
    if (tool_ == kBrushClone) {
        if (keys & MK_SHIFT) {
            if (g_clone.taken)
                g_clone.point = MapPoint(lParam);
            return;
        }
        if (!g_clone.taken) {
            ResLibrary::MessageBox(kStrNoCloneSource, window_, kCaption, MB_ICONHAND);
            return;
        }
        // A source exists by now, so a cleared flag can only mean a text or shape layer.
        if (!started_) {
            ResLibrary::MessageBox(kStrNotOnThisLayer, window_, kCaption, MB_ICONHAND);
            return;
        }
        SetClonePos(g_clone.image, g_clone.mask, g_clone.point.x, g_clone.point.y);
    }
    if (!Bind())
        return;
    if (tool_ == kBrushLighten)
        SetBrightenOption(strength_);
    else if (tool_ == kBrushDarken)
        SetDarkenOption(strength_);
    else if (tool_ == kBrushSmudge)
        SetOpacity(kBrushSmudge, strength_);
    // Phase 1 opens a stroke, 0 continues it and -1 ends it.
    paintStep(lParam, 1);
}

void BrushStrokeDriver::OnMouseMove(WPARAM keys, LPARAM lParam) {
    if (keys & MK_LBUTTON)
        paintStep(lParam, 0);
}

void BrushStrokeDriver::OnButtonUp(WPARAM, LPARAM lParam) { paintStep(lParam, -1); }

RECT BrushStrokeDriver::StepArea(LPARAM from, LPARAM to) const {
    int tw = 0, th = 0;
    // Without a known tip size the area stays empty, which repaintCanvas takes as the whole
    // window.
    if (!GetBrushTipSize(tool_, &tw, &th) || tw <= 0 || th <= 0)
        return {};
    // A dab reaches a tip's side from its centre, which lies within an image
    // pixel of the window point; in window pixels at the zoom, with a margin.
    const int side = std::max(tw, th) + 2;
    // For a 21 pixel tip side is 23: zoom 0 reaches 25 window pixels, zoom 1 reaches 48, and zoom
    // -1 reaches 23 / 2 + 1 + 2 = 14.
    const int reach = (zoom_ < 0 ? side / (1 - zoom_) + 1 : side * (zoom_ + 1)) + 2;
    const int x0 = GET_X_LPARAM(from), y0 = GET_Y_LPARAM(from), x1 = GET_X_LPARAM(to), y1 = GET_Y_LPARAM(to);
    // The extra 1 is there because a RECT's right and bottom edges are exclusive.
    return {std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach + 1,
            std::max(y0, y1) + reach + 1};
}

void BrushStrokeDriver::paintStep(LPARAM lParam, int phase) {
    // The area must be set before the library runs, since it may repaint from inside the call. The
    // first step uses its own point twice because lastPoint_ still belongs to the previous stroke.
    g_stepArea = StepArea(phase == 1 ? lParam : lastPoint_, lParam);
    ProcessBrushTool(MapPoint(lParam), phase);
    g_stepArea = RECT{};
    lastPoint_ = lParam;
}

int BrushStrokeDriver::DidPaint() const { return tool_ == kBrushClone ? started_ : 1; }

// ---- tips ----

HGLOBAL WriteBrushTipFile(int size, int hardness) {
    size = std::max(0, size);
    // Size is a radius, and the odd side leaves one pixel exactly in the middle: size 10 gives 21
    // by 21, size 0 a single pixel.
    const int side = 2 * size + 1;
    HGLOBAL tip = OrloDibNew(side, side, 8, 72, RGB(255, 255, 255));
    if (!tip)
        return nullptr;
    {
        DibView v(tip);
        if (!v.depth(8)) {
            GlobalFree(tip);
            return nullptr;
        }
        // Larger hardness values give a fainter tip. At 1 the centre is 255 - 3999, clamped to
        // black; at 3900 it is 155; from 3980 on it stays at 235.
        const double strength = std::max(20, 4000 - hardness);
        const double sigma = sigmaFor(size);
        for (int i = 0; i < side; ++i) {
            BYTE* row = v.row(i);
            for (int j = 0; j < side; ++j) {
                const double dx = j - size, dy = i - size;
                const double d2 = dx * dx + dy * dy;
                // Hardness 0 asks for a sharp disc, and size 0 ends up here too because its sigma
                // is 0.
                if (hardness == 0 || sigma <= 0)
                    row[j] = d2 <= double(size) * size ? 0 : 255;
                else
                    row[j] = clampByte(255.0 - strength * std::exp(-d2 / (2 * sigma * sigma)));
            }
        }
    }
    return finishTip(tip, size);
}

HGLOBAL WriteSlantedTipFile(int size, int hardness, int length) {
    size = std::max(0, size);
    length = std::max(1, length);
    const double diagonal = size * 0.70710678;
    // With size 10 and length 20 the diagonal is 7.07, so n is 27 and the band below covers i + j
    // from 7 to 46. Pixels outside it keep the colour the bitmap was created with.
    const int n = hardness == 0 ? length : static_cast<int>(diagonal + length);
    HGLOBAL tip = n > 0 ? OrloDibNew(n, n, 8, 72, RGB(255, 255, 255)) : nullptr;
    if (!tip)
        return nullptr;
    {
        DibView v(tip);
        if (!v.depth(8)) {
            GlobalFree(tip);
            return nullptr;
        }
        const double strength = std::max(20, 4000 - hardness);
        const double sigma = sigmaFor(size);
        const int from = static_cast<int>(diagonal), to = static_cast<int>(diagonal + 2 * length);
        for (int i = 0; i < n; ++i) {
            BYTE* row = v.row(i);
            for (int j = 0; j < n; ++j) {
                if (hardness == 0)
                    row[j] = i == j ? 0 : 255;
                else if (i + j >= from && i + j < to && sigma > 0)
                    row[j] = clampByte(255.0 - strength * std::exp(-double(i - j) * (i - j) / (sigma * sigma)));
            }
        }
    }
    return finishTip(tip, size);
}

int BmfhSetUserData(const char* path, WORD reserved1, WORD reserved2) {
    if (!path)
        return 0;
    // Share mode 0 needs the file to itself, so this fails while another handle to it is open.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    int ok = 0;
    BYTE header[14] = {};
    DWORD got = 0;
    const DWORD size = GetFileSize(file, nullptr);
    if (ReadFile(file, header, sizeof header, &got, nullptr) && got == sizeof header && header[0] == 'B' &&
        header[1] == 'M') {
        const DWORD stated = DWORD(header[2]) | DWORD(header[3]) << 8 | DWORD(header[4]) << 16 | DWORD(header[5]) << 24;
        // The length stated in the header must match the real one; a cut or padded file is left
        // untouched.
        if (stated == size) {
            const BYTE words[4] = {BYTE(reserved1 & 0xFF), BYTE(reserved1 >> 8), BYTE(reserved2 & 0xFF),
                                   BYTE(reserved2 >> 8)};
            DWORD put = 0;
            // The two reserved words of a bitmap file header start at byte 6, low byte first.
            ok = SetFilePointer(file, 6, nullptr, FILE_BEGIN) == 6 && WriteFile(file, words, 4, &put, nullptr) &&
                 put == 4;
        }
    }
    CloseHandle(file);
    return ok ? 1 : 0;
}

// ---- fills and colours ----

int BucketFillActiveLayer(HGLOBAL document, COLORREF colour, int x, int y, int opacity) {
    WaitCursor wait;
    DocLock doc(document);
    tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
    if (!active || !active->image)
        return 0;
    tagLAYER result{};
    if (!ProcessBucketFill(&result, active, POINT{x, y}, 1, 0x202020, opacity, colour, nullptr, 0, 0))
        return 0;
    // The fill may hand back the same bitmap, so the old one is freed only when it was really
    // replaced. A result without a mask drops the layer's mask.
    if (HGLOBAL old = handleOf(active->image); old && old != handleOf(result.image))
        GlobalFree(old);
    if (HGLOBAL old = handleOf(active->mask); old && old != handleOf(result.mask))
        GlobalFree(old);
    active->image = result.image;
    active->mask = result.mask;
    return 1;
}

int PatternFillActiveLayer(HGLOBAL, HGLOBAL document, HGLOBAL pattern, int opacity) {
    WaitCursor wait;
    DocLock doc(document);
    tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
    if (!active || !active->image || !pattern)
        return 0;
    HGLOBAL filled = ProcessFillPattern(handleOf(active->image), pattern, 0, opacity, 0);
    if (!filled)
        return 0;
    // The old bitmap goes only after the fill has succeeded; a failed fill leaves the layer as it
    // was.
    GlobalFree(handleOf(active->image));
    active->image = fieldOf(filled);
    return 1;
}

COLORREF GetPixelColour(HGLOBAL bitmap, int x, int y) {
    DibView v(bitmap);
    if (!v || v.width <= 0 || v.height <= 0)
        return 0;
    // Points outside the bitmap answer the nearest edge pixel.
    x = std::clamp(x, 0, v.width - 1);
    y = std::clamp(y, 0, v.height - 1);
    const BYTE* row = v.row(y);
    if (v.bitCount == 24) {
        const BYTE* p = row + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    int index = -1;
    if (v.bitCount == 8)
        index = row[x];
    else if (v.bitCount == 4)
        index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    else if (v.bitCount == 1)
        index = (row[x / 8] >> (7 - x % 8)) & 1;
    if (index < 0)
        return 0;
    // An index without a palette entry is read as a grey level at 8 bits and as black at lower
    // depths.
    if (index >= v.colourCount || !v.colours)
        return v.bitCount == 8 ? RGB(index, index, index) : 0;
    const RGBQUAD& q = v.colours[index];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}
