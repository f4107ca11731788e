/*
 * Draws the ring binder strip beside a page and keeps its place on the screen window. Create takes
 * the strip's rectangle from the screen's "Binder" control, ReadWidth and SetStrip change it, and
 * SetHeight moves the window to it and renews crop_, a copy of the background beneath. Draw loads
 * the ring picture, has RenderBinderStrip repeat it down the strip and blends the result over
 * crop_ by its mask. The bitmaps passed between these steps are new blocks that the receiver
 * frees.
 */
#include "project_engine/BinderWnd.h"

#include "dib/GlobalBlock.h"
#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ModuleFolders.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A locked 24-bit packed DIB addressed top-down.
class Pixels {
public:
    // Any depth but 24 bits is unlocked at once and the object tests false. Test it before calling
    // the other methods, which read header_ unchecked.
    explicit Pixels(HGLOBAL dib) : dib_(dib) {
        header_ = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
        if (header_ && header_->biBitCount != 24) {
            GlobalUnlock(dib_);
            header_ = nullptr;
        }
    }
    ~Pixels() {
        if (header_)
            GlobalUnlock(dib_);
    }
    explicit operator bool() const { return header_ != nullptr; }
    int Width() const { return header_->biWidth; }
    int Height() const { return std::abs(header_->biHeight); }
    uint8_t* At(int x, int y) const {
        auto* bits = reinterpret_cast<uint8_t*>(header_) + header_->biSize + header_->biClrUsed * 4;
        // A positive biHeight means the rows are stored bottom-up: with height 10, y 0 is stored
        // row 9. With a negative height y is used as it is.
        const int row = header_->biHeight > 0 ? Height() - 1 - y : y;
        return bits + std::size_t(row) * std::size_t(DibRowBytes(Width(), 24)) + std::size_t(x) * 3;
    }

private:
    HGLOBAL dib_;
    BITMAPINFOHEADER* header_ = nullptr;
};

// Fills columns x0 up to but not including x1, clipped to the picture. One value goes into all
// three channels, so only greys are possible.
void fill(const Pixels& p, int x0, int x1, uint8_t value) {
    for (int y = 0; y < p.Height(); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, p.Width()); ++x)
            std::memset(p.At(x, y), value, 3);
}

// `from` copied into `to` with its top-left corner at (x, y), clipped.
void copyInto(const Pixels& from, const Pixels& to, int x, int y) {
    for (int r = 0; r < from.Height(); ++r)
        for (int c = 0; c < from.Width(); ++c)
            if (x + c >= 0 && x + c < to.Width() && y + r >= 0 && y + r < to.Height())
                std::memcpy(to.At(x + c, y + r), from.At(c, r), 3);
}

// The result is a new block even when the input is already 24-bit, so callers can free it
// regardless. Depths other than 8 and 24 give null.
HGLOBAL trueColour(HGLOBAL dib) {
    if (!dib)
        return nullptr;
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    const int bits = h ? h->biBitCount : 0;
    GlobalUnlock(dib);
    return bits == 24 ? DuplicateGlobalBlock(dib) : bits == 8 ? OrloDibConvert8BitToTrueColor(dib) : nullptr;
}

}  // namespace

// Accepts 1 to 100; 0, negative values and 101 upwards fall back to the default.
int BinderWidthSetting(int value) { return value <= 0 || value > 100 ? kDefaultBinderWidth : value; }

int ReadBinderWidth(const char* setPath) {
    return BinderWidthSetting(int(GetPrivateProfileIntA("USER", "BinderWidth", kDefaultBinderWidth, setPath)));
}

// Counts the rings that fit, less one when the remainder is at most half a ring, to leave room at
// the ends. With rings 30 high, a strip of 100 leaves 10 and gets 2 rings, while 110 leaves 20 and
// gets 3. The clamp covers a strip of 10, which would give -1.
int BinderRingCount(int stripHeight, int ringHeight) {
    if (ringHeight <= 0 || stripHeight <= 0)
        return 0;
    return std::max(0, stripHeight / ringHeight - (ringHeight / 2 >= stripHeight % ringHeight ? 1 : 0));
}

// On success the caller owns both bitmaps; on failure both are null. A missing ring or ring mask
// is no failure: the strip is then plain white with the half-and-half mask, and the ring count is
// 0.
bool RenderBinderStrip(int w, int h, HGLOBAL ringPicture, HGLOBAL ringMask, HGLOBAL* picture, HGLOBAL* mask,
                       int* rings) {
    *picture = OrloDibNew(std::max(w, 1), std::max(h, 1), 24, 72, RGB(255, 255, 255));
    *mask = OrloDibNew(std::max(w, 1), std::max(h, 1), 24, 72, RGB(255, 255, 255));
    if (rings)
        *rings = 0;
    if (!*picture || !*mask) {
        GlobalFree(*picture);
        GlobalFree(*mask);
        *picture = *mask = nullptr;
        return false;
    }
    // Transparent on the left half, white on the right.
    fill(Pixels(*mask), 0, (w + 1) / 2, 0);
    HGLOBAL ring = trueColour(ringPicture), ringAlpha = trueColour(ringMask);
    int rw = 0, rh = 0;
    if (Pixels p{ring}) {
        rw = p.Width();
        rh = p.Height();
    }
    if (ring && ringAlpha && rw > 0 && rh > 0) {
        // The ring is scaled evenly to fit the strip. A 40 x 20 ring in a 20 x 100 strip gets s =
        // 0.5 and becomes 20 x 10. Ten would fit exactly, so BinderRingCount gives 9.
        const double s = std::min(double(w) / rw, double(h) / rh);
        const int sw = std::max(1, int(rw * s)), sh = std::max(1, int(rh * s));
        HGLOBAL scaled = OrloDibResample(ring, sw, sh, 1), scaledAlpha = OrloDibResample(ringAlpha, sw, sh, 1);
        const int n = BinderRingCount(h, sh);
        Pixels a(*picture), m(*mask), rp(scaled), rm(scaledAlpha);
        if (a && m && rp && rm)
            for (int i = 0; i < n; ++i) {
                // Centres the column of rings: 9 rings of 10 in a height of 100 start at y = 5 and
                // end at 95.
                const int y = sh * i + (h - n * sh) / 2;
                copyInto(rp, a, 0, y);
                // The ring's own mask replaces the half-and-half one wherever a ring lies.
                copyInto(rm, m, 0, y);
            }
        if (rings)
            *rings = n;
        GlobalFree(scaled);
        GlobalFree(scaledAlpha);
    }
    GlobalFree(ring);
    GlobalFree(ringAlpha);
    return true;
}

bool LoadBinderRing(HGLOBAL* picture, HGLOBAL* mask) {
    *picture = *mask = nullptr;
    char program[MAX_PATH] = "";
    if (!GetProgramDir(program))
        return false;
    // The path is appended without a separator, so the program folder must end in a backslash.
    const std::string path = std::string(program) + "Contents\\Fv\\Binder\\Binder-1.vlf";
    HGLOBAL image = path.size() < MAX_PATH ? OrloLoadVlfFileAsImage(path.c_str()) : nullptr;
    if (!image)
        return false;
    if (const auto* doc = static_cast<const LayeredImage*>(GlobalLock(image))) {
        // trueColour copies the first layer's bitmaps, so they outlive the document deleted below.
        if (doc->layerCount > 0) {
            *picture = trueColour(OrloHandleFromField(doc->layers[0].image));
            *mask = trueColour(OrloHandleFromField(doc->layers[0].mask));
        }
        GlobalUnlock(image);
    }
    OrloImageDelete(image);
    return *picture != nullptr;
}

BinderWnd::~BinderWnd() { GlobalFree(crop_); }

HWND BinderWnd::Create(HWND screen) {
    screen_ = screen;
    RECT r{};
    if (!screen || !TrlGetControlRect(screen, "Binder", &r))
        return nullptr;
    strip_ = r;
    return PictureWnd::Create(screen, &r, "", 0);
}

// Returns how much wider the strip is than the control: a control from 10 to 40 with a width of 50
// gives 20. Only strip_ changes here; the window moves at the next SetHeight or SetStrip.
int BinderWnd::ReadWidth(const char* setPath) {
    width_ = ReadBinderWidth(setPath);
    RECT r{};
    if (screen_)
        TrlGetControlRect(screen_, "Binder", &r);
    strip_.left = r.left;
    strip_.top = r.top;
    strip_.right = r.left + width_;
    return width_ + r.left - r.right;
}

void BinderWnd::SetHeight(int pageHeight, HGLOBAL background) {
    strip_.bottom = strip_.top + std::max(0, pageHeight);
    // SendMessageA returns only after the screen has handled the message, so the crop and the move
    // come afterwards.
    if (screen_)
        SendMessageA(screen_, 2050, 0, 0);
    GlobalFree(crop_);
    crop_ = nullptr;
    if (background) {
        // The screen's background under the strip shows through its left half.
        Pixels bg(background);
        const int w = strip_.right - strip_.left, h = strip_.bottom - strip_.top;
        // The crop starts white, and parts of the strip beyond the background's right or bottom
        // edge stay so. The background itself is not kept.
        if (bg && w > 0 && h > 0 && (crop_ = OrloDibNew(w, h, 24, 72, RGB(255, 255, 255)))) {
            Pixels c(crop_);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (strip_.left + x < bg.Width() && strip_.top + y < bg.Height())
                        std::memcpy(c.At(x, y), bg.At(strip_.left + x, strip_.top + y), 3);
        }
    }
    if (IsAlive())
        MoveWindow(hwnd_, strip_.left, strip_.top, strip_.right - strip_.left, strip_.bottom - strip_.top, TRUE);
    Invalidate(nullptr, 1);
}

void BinderWnd::SetStrip(int left, int top, int pageHeight, HGLOBAL background) {
    strip_.left = left;
    strip_.right = left + width_;
    strip_.top = top;
    SetHeight(pageHeight, background);
}

int BinderWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return 1;
    HGLOBAL ring = nullptr, ringMask = nullptr, picture = nullptr, mask = nullptr;
    LoadBinderRing(&ring, &ringMask);
    const bool made = RenderBinderStrip(w, h, ring, ringMask, &picture, &mask, nullptr);
    GlobalFree(ring);
    GlobalFree(ringMask);
    if (!made)
        return 1;
    // The strip over the background crop (white without one), by its mask.
    HGLOBAL shown = OrloDibNew(w, h, 24, 72, RGB(255, 255, 255));
    {
        // This scope releases the locks before the bitmaps are locked again for output and freed.
        Pixels out(shown), a(picture), m(mask), bg(crop_);
        if (out && a && m)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < 3; ++k) {
                        const int alpha = m.At(x, y)[k];
                        const int under = bg && x < bg.Width() && y < bg.Height() ? bg.At(x, y)[k] : 255;
                        // Alpha 255 shows the strip and 0 what lies under it: strip 200 over 100
                        // at alpha 51 gives (10200 + 20400) / 255 = 120.
                        out.At(x, y)[k] = uint8_t((a.At(x, y)[k] * alpha + under * (255 - alpha)) / 255);
                    }
    }
    if (auto* header = static_cast<BITMAPINFO*>(GlobalLock(shown))) {
        const auto* bits = reinterpret_cast<const uint8_t*>(header) + header->bmiHeader.biSize;
        StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, bits, header, DIB_RGB_COLORS, SRCCOPY);
        GlobalUnlock(shown);
    }
    GlobalFree(shown);
    GlobalFree(picture);
    GlobalFree(mask);
    return 1;
}
