// A window that shows one page of a book alone on the whole screen: zoom
// steps -16..16 with best fit, panning by keys and by dragging, the page
// number, and paging. What it shows and which skin screen mirrors its state
// come from its host, so the photo book and the calendar each drive one.
#pragma once

#include "FullViewZoom.h"

#include "support/UserWnd.h"
#include "win32.h"

inline constexpr const char* kFullViewClass = "FULLSCREENWND";
inline constexpr const char* kFullViewTitle = "FullScreen Show";

// What a full view asks of the module that opened it.
class FullViewHost {
public:
    virtual ~FullViewHost() = default;
    virtual int PageCount() = 0;
    // A new DIB of page `index` (the window takes it), or null to keep the
    // picture shown.
    virtual HGLOBAL LoadPagePicture(int index) = 0;
    // Whether page numbers are drawn; read at every paint.
    virtual bool NumberPages() = 0;
    // Esc: the host leaves the full view (it closes the window).
    virtual void Exit() = 0;
    // The skin screen whose controls follow the view ("ZoomOut", "BestFit",
    // "ZoomIn", "Zoom", "Previous", "Next"); null for none.
    virtual HWND ControlScreen() = 0;
};

struct FullViewSettings {
    // Resource-library cursors over an overflowing page and while dragging it.
    int panCursor = 1;
    int dragCursor = 2;
    // Key steps of the arrow keys, in screen pixels.
    int arrowStep = 50;
};

class FullViewWnd : public UserWnd {
public:
    explicit FullViewWnd(FullViewHost* host, FullViewSettings settings = {});
    ~FullViewWnd() override;

    // A pop-up over the whole screen owned by `parent`, holding the focus,
    // showing the initial page. Null when the window could not be made.
    HWND Create(HWND parent);
    // Page `index` from the host; best fit in every case. The new picture,
    // or null when the host had none (the old one stays).
    HGLOBAL LoadPage(int index);
    HGLOBAL Zoom(int delta);
    int BestFit();
    int GetOverflow() const { return zoom_.Overflow(); }
    // Frees the picture and closes the window.
    void Close();

    // Paging as the screen's "Previous" and "Next" do it: the index moves,
    // the buttons follow, the page loads and the focus comes back. 0 when
    // the host has no pages.
    int ShowPrevious();
    int ShowNext();
    // The "Zoom" bar was moved to `position`.
    int OnZoomBar(int position);
    // The buttons and the bar as the page index and the step say.
    void SyncControls();

    int CurrentPage() const { return current_; }
    void SetCurrentPage(int index) { current_ = index; }
    int InitialPage() const { return initial_; }
    void SetInitialPage(int index) { initial_ = index; }
    int Step() const { return zoom_.step; }
    const fullview::ZoomState& ZoomState() const { return zoom_; }
    HGLOBAL Picture() const { return picture_; }

    int OnCreate() override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;
    LRESULT OnKeyDown(WPARAM key);
    LRESULT OnMouse(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnScrollNotice();

    static const MessageMap messageMap;

private:
    void readClient();
    void freePicture();
    void dropCache();
    // The picture resampled (high quality) to w x h, kept for the next paint.
    HGLOBAL scaledPicture(int w, int h);
    // The part of the page on screen at its screen size, kept until the view
    // moves or zooms, so a repaint of an unchanged view only shows it.
    HGLOBAL visiblePart(const fullview::VisiblePart& v);
    void drawNumber(HDC dc, const RECT& page, int fontHeight);
    void enable(const char* control, bool on);
    void setBar();
    void afterZoomKey();
    void showCursor(int id);

    FullViewHost* host_;
    FullViewSettings settings_;
    fullview::ZoomState zoom_;
    int current_ = 0;
    int initial_ = 0;
    HGLOBAL picture_ = nullptr;
    HGLOBAL scaled_ = nullptr;
    HGLOBAL part_ = nullptr;
    fullview::VisiblePart partAt_{};
    bool dragging_ = false;
    POINT last_{};
};
