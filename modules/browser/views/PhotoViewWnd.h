// PhotoViewWnd: the photo area's one-photo view (view mode 1) and, moved
// into a popup host window, the full-screen view (mode 5). It shows the photo
// list's shown item fitted, at actual size or at one of 31 zoom steps from
// 1/16 to 16, with the photo area's scroll bars and panning when the photo is
// larger than the area. The display read-ahead decodes and paints the photo;
// the main screen's photo toolbar and the full-screen panel carry its buttons
// and zoom sliders.
#pragma once

#include "model/PhotoList.h"
#include "support/UserWnd.h"
#include "win32.h"

#include <functional>

class SpinSlider;

namespace browser {

class FullScreenHostWnd;

// The floating panel of full screen as the photo view drives it.
class PhotoPanel {
public:
    virtual ~PhotoPanel() = default;
    virtual HWND Window() = 0;
    virtual int GetZoomPos() = 0;
    virtual void SetZoomPos(int position) = 0;
};

// Zoom ladder: 1/16 .. 1/2, 1, 2 .. 16; slider positions 1..31.
inline constexpr int kZoomSliderMin = 1;
inline constexpr int kZoomSliderMax = 31;
inline constexpr int kZoomSliderOneToOne = 16;
double ZoomFromSliderPos(int position);
int SliderPosFromZoom(double zoom);
// The ladder value at or below z (z > 1), or the 1/n with 1/(n + 1) < z <= 1/n.
double SnapZoom(double zoom);
// The smallest ladder value above z (up) or the largest below it (down).
double NextZoomStep(double zoom, int up);

// Photo commands of the toolbar and the full-screen panel.
enum : int {
    kPhotoFirst = 300,
    kPhotoPrevious = 301,
    kPhotoNext = 302,
    kPhotoLast = 303,
    kPhotoRotateCw = 304,
    kPhotoRotateCcw = 305,
    kPhotoExitFullScreen = 306,
    kPhotoZoomOut = 307,
    kPhotoFit = 308,
    kPhotoZoomIn = 309,
};

// What the photo view needs of the main screen: its window, its title panel
// of the photo modes (the toolbar), the mode switch back from full screen.
class PhotoViewHost {
public:
    virtual ~PhotoViewHost() = default;
    virtual HWND ScreenWindow() = 0;
    // The toolbar panel's window (null without one).
    virtual HWND ToolbarWindow() { return nullptr; }
    virtual int GetToolbarZoomPos() { return kZoomSliderOneToOne; }
    virtual void SetToolbarZoomPos(int position) { (void)position; }
    virtual void SetViewMode(int oldMode, int newMode) {
        (void)oldMode;
        (void)newMode;
    }
    // The shown photo goes to the recent photos.
    virtual void AddRecentPhoto(const char* path) { (void)path; }
    // The full-screen panel made as a child of `parent` (null: none).
    virtual PhotoPanel* MakeFullScreenPanel(HWND parent) {
        (void)parent;
        return nullptr;
    }
};

class PhotoViewWnd : public UserWnd {
public:
    static constexpr const char* kClassName = "PHOTOVIEWWND";
    static constexpr UINT kPanTimer = 1006;

    PhotoViewWnd(PhotoList* list, PhotoViewHost* host, SpinSlider* horizontalBar, SpinSlider* verticalBar);
    ~PhotoViewWnd() override;

    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;

    virtual int OnRButtonDown();
    virtual int OnLButtonUp();
    virtual int OnLButtonDown(POINT point);
    virtual int OnCommand(int id);
    virtual int OnMouseMove(WPARAM keys, POINT point);
    virtual int OnTimer(UINT id);
    virtual int OnKeyDown(WPARAM key);

    HWND Create(const RECT* rect, int withBars);
    int ShowPhoto(const PhotoListItem* item, int index);
    void ResetView();
    int SetZoom(int mode, double value, int redraw);
    void Fit(int redraw, int force);
    void ActualSize(int redraw);
    void MoveTo(const RECT* rect);
    int PlaceWindow();
    void ScrollTo(int axis, int position);
    void SetFolder(const char* path);
    void UpdateZoomSliders();
    void UpdateZoomButtons();
    void EnableNavigation(int mask, int enable);
    void GetDrawSize(int* width, int* height) const;
    int OnKey(WPARAM key, int repeat);
    int OnPhotoCommand(int command);
    void EnterFullScreen(int returnMode);
    void LeaveFullScreen();
    void OnDisplayChange();
    void Rotate(int angle);
    int IsOverScrollBar(POINT screenPoint) const;
    void SmoothScroll(WPARAM direction, int amount);

    // Read by tests and the view manager.
    double Zoom() const { return zoom_; }
    int ZoomMode() const { return zoomMode_; }
    int IsFullScreen() const { return fullScreen_; }
    int ShownIndex() const { return shownIndex_; }
    int ReturnMode() const { return returnMode_; }
    RECT ImageRect() const { return imageRect_; }
    RECT SourceRect() const { return sourceRect_; }
    RECT DisplayRect() const { return displayRect_; }
    RECT ViewRect() const { return viewRect_; }
    int RightMargin() const { return rightMargin_; }
    int BottomMargin() const { return bottomMargin_; }
    int LayoutCount() const { return layouts_; }
    PhotoPanel* Panel() const { return panel_; }
    FullScreenHostWnd* HostWindow() const { return host_; }
    const PhotoListItem* ShownItem() const { return item_; }
    // Each step of a smooth scroll, in image pixels (tests follow the steps).
    std::function<void(int step)> scrollStepObserver;
    // The module-wide flag a display change sets while it re-lays out the full screen.
    static int HandlingDisplayChange();

private:
    HGLOBAL ShownImage() const;
    void AreaForFit(int* width, int* height) const;
    void ApplyTarget();
    // Tells the read-ahead where a newly shown photo will be drawn.
    void UpdateFitRule();
    void DrawBackground(int width, int height);
    // Draws the screen's background with the photo's shadow into the kept
    // backdrop when the background or the shadow (null: none) changed; takes
    // the background block; 0 when no backdrop could be kept (the block stays the caller's).
    int UpdateBackdrop(HGLOBAL background, const RECT* shadow, int width, int height);
    void FreeBackdrop();
    void DrawPhoto(const RECT* clip);
    void LayoutBars(int horizontal, int vertical);
    HWND FindButton(const char* name, int fullScreenPanel) const;
    void EnableButton(const char* name, int fullScreenPanel, int enable);
    int GetBar(int vertical, int* minimum, int* maximum, int* position) const;

    PhotoList* list_;
    PhotoViewHost* screen_;
    SpinSlider* horizontal_;
    SpinSlider* vertical_;
    int withBars_ = 0;
    FullScreenHostWnd* host_ = nullptr;
    PhotoPanel* panel_ = nullptr;
    int returnMode_ = -1;
    RECT viewRect_ = {0, 0, 0, 0};
    RECT savedViewRect_ = {0, 0, 0, 0};
    HDC memDC_ = nullptr;
    HBITMAP frame_ = nullptr;
    HGDIOBJ frameBefore_ = nullptr;
    SIZE frameSize_ = {0, 0};
    // The background and shadow as last drawn, kept so that a repaint with the
    // same ones copies them instead of drawing them again.
    HDC backdropDC_ = nullptr;
    HBITMAP backdrop_ = nullptr;
    HGDIOBJ backdropBefore_ = nullptr;
    SIZE backdropSize_ = {0, 0};
    HGLOBAL backdropSource_ = nullptr;
    RECT backdropShadow_ = {0, 0, 0, 0};
    const PhotoListItem* item_ = nullptr;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int rightMargin_ = 8;
    int bottomMargin_ = 8;
    RECT displayRect_ = {0, 0, 0, 0};
    POINT dragPoint_ = {-1, -1};
    POINT dragSource_ = {0, 0};  // the source rectangle's corner when the drag began
    double zoom_ = 1.0;
    double appliedZoom_ = -1.0;
    int fullScreen_ = 0;
    int zoomMode_ = 0;
    int pendingX_ = 0;
    int pendingY_ = 0;
    int keyRepeat_ = 1;
    RECT previousSource_ = {0, 0, 0, 0};
    int shownIndex_ = -1;
    RECT imageRect_ = {0, 0, 0, 0};
    RECT sourceRect_ = {0, 0, 0, 0};
    int layouts_ = 0;
};

// The popup that hosts the photo view in full screen: it cannot be closed,
// moved or minimised through system commands, and a display change re-lays
// the view out.
class FullScreenHostWnd : public UserWnd {
public:
    static constexpr const char* kClassName = "LH5_BROSWER_FullScreenWnd";
    explicit FullScreenHostWnd(PhotoViewWnd* view) : view_(view) {}
    const MessageMap* GetMessageMap() const override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    LRESULT OnSysCommand(WPARAM command);
    void OnDisplayChange() { view_->OnDisplayChange(); }

private:
    PhotoViewWnd* view_;
};

}  // namespace browser
