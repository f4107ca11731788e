// The draggable separator between the folder tree panel and the photo area.
// Hovering shows the sizing cursor and the hot picture; while the left button
// drags it a hatched strip follows the mouse on the parent, kept between the
// minimum (where the splitter was created) and the maximum the screen sets;
// on release the parent gets 2036 and reads the drag point.
#pragma once

#include "views/PictureWnd.h"

namespace browser {

inline constexpr UINT kMsgSplitterDropped = 2036;

class SplitterWnd : public PictureWnd {
public:
    SplitterWnd();
    ~SplitterWnd() override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;

    virtual int OnLButtonDown(WPARAM keys, POINT point);
    virtual int OnLButtonUp(WPARAM keys, POINT point);
    virtual int OnMouseMove(WPARAM keys, POINT point);
    virtual int OnCaptureChanged();

    using PictureWnd::Create;
    HWND Create(HWND parent, const RECT* rect);
    void SetMaxPoint(POINT point) { maximum_ = point; }
    // Keeps the picture (owned) and frees the previous one.
    void SetHotPicture(HGLOBAL dib);
    int GetDragPoint(POINT* out) const;
    int State() const { return state_; }
    int IsDragging() const { return dragging_; }
    // The strip drawn now (parent window coordinates), empty when none.
    RECT DrawnStrip() const { return drawn_; }

private:
    void InvertStrip(const RECT& strip);

    POINT minimum_ = {0, 0};
    POINT maximum_ = {0, 0};
    int dragging_ = 0;
    POINT dragPoint_ = {0, 0};
    POINT dropped_ = {0, 0};  // the drag point of the last drop, kept when a drag comes to nothing
    RECT strip_ = {0, 0, 0, 0};
    RECT drawn_ = {0, 0, 0, 0};
    HBITMAP pattern_ = nullptr;
    HBRUSH hatch_ = nullptr;
    HGLOBAL hot_ = nullptr;
    int state_ = 0;
};

}  // namespace browser
