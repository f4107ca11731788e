// The binder strip at the page's left edge: rings drawn down a strip whose
// left half lets the workspace's background show and whose right half is
// white, so the page looks bound.
#pragma once

#include "support/UserWnd.h"
#include "win32.h"

inline constexpr int kDefaultBinderWidth = 20;

// "BinderWidth" as read: 1..100 is kept, anything else gives 20.
int BinderWidthSetting(int value);
// [USER] "BinderWidth" of a module's settings file.
int ReadBinderWidth(const char* setPath);
// Rings on a strip `stripHeight` tall with rings `ringHeight` tall: whole
// rings, less one unless the rest is more than half a ring.
int BinderRingCount(int stripHeight, int ringHeight);

// The strip `w` x `h` as a 24-bit picture and mask (white opaque), the ring
// picture (with its mask, either may be null) scaled to fit and repeated
// down the middle. Both answers are the caller's; false when no DIB could be made.
bool RenderBinderStrip(int w, int h, HGLOBAL ringPicture, HGLOBAL ringMask, HGLOBAL* picture, HGLOBAL* mask,
                       int* rings);
// The ring picture and mask of "Contents\Fv\Binder\Binder-1.vlf" beside the
// program (both the caller's); false without the file.
bool LoadBinderRing(HGLOBAL* picture, HGLOBAL* mask);

class BinderWnd : public PictureWnd {
public:
    ~BinderWnd() override;
    // Made hidden at the screen's "Binder" control; null without one.
    HWND Create(HWND screen);
    // Reads the width from the settings file; the pixels by which the strip
    // is wider than the skin's control.
    int ReadWidth(const char* setPath);
    // The strip takes the page's height; `background` (the screen's
    // background, not taken over) shows through its left half.
    void SetHeight(int pageHeight, HGLOBAL background);
    // The strip from (left, top) of its parent down the page's height.
    void SetStrip(int left, int top, int pageHeight, HGLOBAL background);
    int Width() const { return width_; }
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;

private:
    HWND screen_ = nullptr;
    int width_ = kDefaultBinderWidth;
    RECT strip_{};
    HGLOBAL crop_ = nullptr;
};
