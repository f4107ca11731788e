// A thin vertical bar between two areas of a module window that the user
// drags sideways. Before a drag the parent fills the allowed range (message
// 2034: WPARAM the minimum point, LPARAM the maximum point, screen x); while
// dragging an inverted checkerboard outline of the bar is drawn on the
// screen; on release the parent gets 2025 with the distance moved.
#pragma once

#include "support/UserWnd.h"

enum : UINT {
    kMsgSplitterRange = 2034,
    kMsgSplitterMoved = 2025,
};

// The outline is only drawn while the bar is less than this far from the
// parent's left edge.
inline constexpr int kSplitterOutlineLimit = 197;

class SplitterWnd : public PictureWnd {
public:
    SplitterWnd() = default;
    // Frees the hot image and the brush.
    ~SplitterWnd() override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;
    virtual LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);

    using PictureWnd::Create;
    int Create(HWND parent, const RECT* rect);
    void SetRangeMax(const POINT* p);
    void SetHotImage(HGLOBAL dib);
    int HitTest(int x, int y);
    int IsHot() const { return hot_; }
    int IsDragging() const { return drag_; }
    // The outline on the screen (screen coordinates; empty when none).
    RECT GetOutline() const { return outline_; }

    static const MessageMap messageMap;

private:
    void InvertOutline(const RECT& r);
    POINT ScreenPoint(LPARAM lParam) const;

    int hot_ = 0;
    POINT rangeMin_{};
    POINT rangeMax_{};
    int drag_ = 0;
    POINT pressCursor_{};
    POINT pressPoint_{};
    int lastX_ = 0;
    RECT outline_{};
    HGLOBAL hotImage_ = nullptr;
    HBITMAP patternBitmap_ = nullptr;
    HBRUSH brush_ = nullptr;
};
