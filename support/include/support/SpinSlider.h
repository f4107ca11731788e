// Skinned scroll bars made of four skin controls: decrement button, increment
// button, track and the slider inside the track. SpinSlider binds the parts of
// one named bar, keeps them laid out, paints their images from the module's
// skin tables over a background the caller supplies and forwards range, page
// and position to the skinned-UI library. SkinScroller places a SpinSlider
// along the right or bottom edge of a scrolling view.
#pragma once

#include "support/UserWnd.h"

#include "trellui/Trellui.h"

enum : int {
    kPartDec = 0,
    kPartInc = 1,
    kPartTrack = 2,
    kPartSlider = 3,
    kPartCount = 4,
};

class SpinSlider {
public:
    SpinSlider() = default;
    SpinSlider(const SpinSlider&) = delete;
    SpinSlider& operator=(const SpinSlider&) = delete;

    // Whether Attach first announces the bar to the skinned-UI library or
    // only binds the controls its screen already holds.
    enum Binding { kAnnounce, kBindOnly };

    // trackPart: the SkinButtonLayout part of the track (slider normal +1,
    // pressed +2); buttonBase: the SkinImageTable id of the decrement button
    // (increment +1). The owner is the screen unless given.
    void Attach(HWND screen, const char* name, int trackPart, int buttonBase, int vertical, HWND owner,
                Binding binding = kAnnounce);
    int HasPart(int index) const;
    void SetPartNeedsImage(int index, int value);
    int NeedsImage(int index) const { return index >= 0 && index < kPartCount ? needsImage_[index] : 0; }
    int SetRange(int min, int max, int force);
    int SetPos(int pos, int force);
    int GetPos();
    int SetPage(int page, int force);
    // One set of anchor bits (left 1, right 2, top 4, bottom 8) for the
    // decrement, increment and track parts alike, in place of the per-part
    // ones Attach sets; ApplyLayout then moves the bar as one piece.
    void SetAnchors(unsigned bits);
    unsigned GetAnchors(int index) const { return index >= 0 && index < 3 ? anchors_[index] : 0; }
    void CaptureLayout();
    void ApplyLayout();
    int Place(const RECT* rect, int repaint);
    void Show(int cmd);
    int IsTrackShown() const;
    // The part's needs-image flag while it is shown (shown by Show or visible), else 0.
    int IsPartShown(int index) const;
    int GetPartRect(int index, RECT* out, HWND reference) const;
    int SetPartImage(int index, HGLOBAL background);
    // Gives every part the piece of `screen`'s background under it (any
    // screen with CropBackground; `window` is the screen's window).
    template <class Screen>
    void TakeBackground(Screen& screen, HWND window) {
        for (int part = 0; part < kPartCount; ++part) {
            RECT r = {};
            if (!HasPart(part) || !GetPartRect(part, &r, window))
                continue;
            if (HGLOBAL crop = screen.CropBackground(&r)) {
                SetPartImage(part, crop);
                GlobalFree(crop);
            }
        }
    }
    // Keeps every part above its siblings and out of their paint (a slider
    // laid over a panel's buttons).
    void RaiseParts();
    void SetPartsState(int value);
    void UpdateParts();

    HWND GetPart(int index) const { return index >= 0 && index < kPartCount ? parts_[index] : nullptr; }
    int GetThickness() const { return thickness_; }
    const char* GetName() const { return name_; }

private:
    HWND parts_[kPartCount] = {};
    SIZE sizes_[kPartCount] = {};
    int needsImage_[kPartCount] = {};
    int showCmd_[kPartCount] = {};
    LayoutOffsets offsets_[3] = {};
    SIZE layoutSizes_[3] = {};
    unsigned anchors_[3] = {};
    char name_[kTrlNameSize] = {};
    int trackPart_ = 0;
    int buttonBase_ = 0;
    int vertical_ = 0;
    HWND screen_ = nullptr;
    HWND owner_ = nullptr;
    int thickness_ = 0;
    int updateAtOnce_ = 0;
};

class SkinScroller {
public:
    SkinScroller() = default;
    SkinScroller(const SkinScroller&) = delete;
    SkinScroller& operator=(const SkinScroller&) = delete;
    virtual ~SkinScroller() = default;

    int Attach(HWND screen, HWND target, const char* name, int trackPart, int buttonBase, int vertical);
    // SW_SHOW places the bar along the target's edge and shows it; 0 hides it.
    void Layout(int cmd);
    void SetRange(int min, int max, const RECT* view);
    int SetPos(int pos);
    // Crops the background at each part (all four for -1) and hands the crops
    // to SetPartImage; with relative 0 the decrement button's corner is the origin.
    void PaintParts(int index, HGLOBAL background, int relative);
    SpinSlider& Bar() { return bar_; }

private:
    HWND screen_ = nullptr;
    HWND target_ = nullptr;
    char name_[kTrlNameSize] = {};
    SpinSlider bar_;
    int vertical_ = 0;
};
