// PictureWnd: the base of the browser's own child windows that sit on
// skinned screens. A window either owns a background picture or borrows the
// part of its parent's that lies behind it, by sending message 2107 with a
// BackgroundRequest up the parents: a window without a background relays the
// request, the first one with a background answers it.
//
// Contract of 2107 (wParam: the sender's window, lParam: the request):
// the requester zeroes `result` before sending; a receiver answers 1 only
// when it filled `result`, 0 otherwise (wrong size, no picture), so a
// requester never uses a handle nobody wrote.
#pragma once

#include "support/UserWnd.h"
#include "win32.h"

namespace browser {

struct BackgroundRequest {
    DWORD size;    // sizeof(BackgroundRequest); other sizes are refused
    DWORD flags;   // kBackgroundPart: a new DIB of just the rectangle
    HGLOBAL result;
    RECT rect;     // the sender's client coordinates; the answering window maps it into its own
};

enum : DWORD { kBackgroundPart = 1 };

class PictureWnd : public UserWnd {
public:
    PictureWnd() = default;
    ~PictureWnd() override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;

    virtual int OnSize(WPARAM wParam, LPARAM lParam);
    virtual int OnNcCalcSize();
    virtual int OnGetBackground(HWND sender, BackgroundRequest* request);
    // Keeps `dib` (owned) and answers the previous background, which the caller owns.
    virtual HGLOBAL SetBackground(HGLOBAL dib);
    virtual int OnMoved(const RECT* rect, int moved);
    // Clearing is ignored while the window is hidden; setting frees the background.
    virtual void SetDirty(int flag);
    virtual void FreeBackground();

    // A "USERWND" child of `parent` (style | WS_CHILD | WS_CLIPCHILDREN); dirty from the start.
    HWND Create(HWND parent, const RECT* rect, const char* title, DWORD style);
    using UserWnd::Create;
    int IsDirty(int force) const;
    // Moves to `rect` (parent coordinates) when it differs; 1 when moved.
    int MoveTo(const RECT* rect, int repaint);
    // A new DIB of the background under `rect` (client coordinates), cut from
    // the own background or asked of the parents; null when none answers.
    HGLOBAL GetBackgroundPart(const RECT* rect);
    HGLOBAL Background() const { return background_; }

    static const MessageMap messageMap;

protected:
    HCURSOR ClassCursor() const override;

    HGLOBAL background_ = nullptr;
    int dirty_ = 0;
};

}  // namespace browser
