#include "views/PhotoViewWnd.h"

#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "orlo/OrloDLL.h"
#include "pixwork/Pixwork.h"
#include "shell/BrowserIds.h"
#include "support/ModuleShell.h"
#include "support/SpinSlider.h"
#include "trellui/Trellui.h"
#include "util/ImageUtils.h"
#include "views/AlbumView.h"
#include "views/PictureWnd.h"
#include "views/ReadAhead.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace browser {

namespace {

constexpr double kEpsilon = 1e-6;
constexpr int kMargin = 8;
constexpr int kBarMargin = 23;
constexpr int kBarRoom = 15;
constexpr int kPanCursor = 1;
constexpr int kPanningCursor = 2;

std::atomic<int> g_fullRedraw{1};
std::atomic<int> g_displayChange{0};

PhotoViewWnd* self(UserWnd* w) { return static_cast<PhotoViewWnd*>(w); }
POINT pointOf(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

LRESULT callLButtonDown(UserWnd* w, WPARAM, LPARAM lParam) { return self(w)->OnLButtonDown(pointOf(lParam)); }
LRESULT callRButtonDown(UserWnd* w, WPARAM, LPARAM) { return self(w)->OnRButtonDown(); }
LRESULT callLButtonUp(UserWnd* w, WPARAM, LPARAM) { return self(w)->OnLButtonUp(); }
LRESULT callCommand(UserWnd* w, WPARAM wParam, LPARAM) { return self(w)->OnCommand(LOWORD(wParam)); }
LRESULT callMouseMove(UserWnd* w, WPARAM wParam, LPARAM lParam) { return self(w)->OnMouseMove(wParam, pointOf(lParam)); }
LRESULT callTimer(UserWnd* w, WPARAM wParam, LPARAM) { return self(w)->OnTimer(static_cast<UINT>(wParam)); }
LRESULT callKeyDown(UserWnd* w, WPARAM wParam, LPARAM lParam) {
    // With the focus the view hears the photo keys itself: the main screen
    // only hears the keys its own window gets.
    if (self(w)->OnKey(wParam, std::max(1, static_cast<int>(LOWORD(lParam)))))
        return 0;
    return self(w)->OnKeyDown(wParam);
}
LRESULT callImageReady(UserWnd* w, WPARAM, LPARAM) {
    g_fullRedraw.store(1);
    InvalidateRect(w->GetHwnd(), nullptr, FALSE);
    return 0;
}
LRESULT callDropFiles(UserWnd*, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(GetModuleMainWindow(), WM_DROPFILES, wParam, lParam);
}

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_DROPFILES, callDropFiles},
    {kMapHandler, WM_LBUTTONDOWN, callLButtonDown},
    {kMapHandler, WM_RBUTTONDOWN, callRButtonDown},
    {kMapHandler, WM_LBUTTONUP, callLButtonUp},
    {kMapHandler, WM_COMMAND, callCommand},
    {kMapHandler, WM_MOUSEMOVE, callMouseMove},
    {kMapHandler, WM_TIMER, callTimer},
    {kMapHandler, WM_KEYDOWN, callKeyDown},
    {kMapHandler, kMsgReadAheadImageReady, callImageReady},
    {kMapEnd, 0, nullptr},
};
const MessageMap kMap = {&UserWnd::messageMap, kEntries};

LRESULT callSysCommand(UserWnd* w, WPARAM wParam, LPARAM) {
    return static_cast<FullScreenHostWnd*>(w)->OnSysCommand(wParam);
}
LRESULT callDisplayChange(UserWnd* w, WPARAM, LPARAM) {
    static_cast<FullScreenHostWnd*>(w)->OnDisplayChange();
    return 0;
}
const MessageMapEntry kHostEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_SYSCOMMAND, callSysCommand},
    {kMapHandler, WM_DISPLAYCHANGE, callDisplayChange},
    {kMapEnd, 0, nullptr},
};
const MessageMap kHostMap = {&UserWnd::messageMap, kHostEntries};

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

bool isJpegName(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && (lstrcmpiA(dot, ".jpg") == 0 || lstrcmpiA(dot, ".jpeg") == 0);
}

// A rectangle past the image's far edge is shifted back, one before its near edge forward, then cut to it.
void clampRect(RECT* r, const RECT& image) {
    if (r->right > image.right)
        OffsetRect(r, image.right - r->right, 0);
    if (r->bottom > image.bottom)
        OffsetRect(r, 0, image.bottom - r->bottom);
    if (r->left < image.left)
        OffsetRect(r, image.left - r->left, 0);
    if (r->top < image.top)
        OffsetRect(r, 0, image.top - r->top);
    IntersectRect(r, r, &image);
}

// The largest size of the image's proportions inside the box.
void fitSizeKeepingAspect(int imageW, int imageH, int boxW, int boxH, int* outW, int* outH) {
    if (imageW <= 0 || imageH <= 0 || boxW <= 0 || boxH <= 0) {
        *outW = *outH = 0;
        return;
    }
    if (static_cast<int64_t>(imageW) * boxH > static_cast<int64_t>(imageH) * boxW) {
        *outW = boxW;
        *outH = std::max(1, static_cast<int>(static_cast<int64_t>(imageH) * boxW / imageW));
    } else {
        *outH = boxH;
        *outW = std::max(1, static_cast<int>(static_cast<int64_t>(imageW) * boxH / imageH));
    }
}

// The zoom that fits an image of iw x ih into the box; 0 when none does.
double fittedZoom(int iw, int ih, int boxW, int boxH) {
    int fw = 0, fh = 0;
    fitSizeKeepingAspect(iw, ih, boxW, boxH, &fw, &fh);
    if (fw <= 0 || fh <= 0)
        return 0;
    return std::clamp(std::min(static_cast<double>(fw) / iw, static_cast<double>(fh) / ih), 1.0 / 16, 16.0);
}

}  // namespace

// ---- zoom ladder ----

double ZoomFromSliderPos(int p) {
    p = std::clamp(p, kZoomSliderMin, kZoomSliderMax);
    return p < 17 ? 1.0 / (17 - p) : static_cast<double>(p - 15);
}

int SliderPosFromZoom(double zoom) {
    if (zoom <= 0)
        return kZoomSliderMin;
    const double p = zoom < 2.0 ? 17.0 - 1.0 / zoom : zoom + 15.0;
    return std::clamp(static_cast<int>(p + 0.5), kZoomSliderMin, kZoomSliderMax);
}

double SnapZoom(double z) {
    if (z > 1.0)
        return z >= 16.0 ? 16.0 : std::floor(z);
    for (int n = 1; n < 16; ++n)
        if (z > 1.0 / (n + 1) + kEpsilon || std::fabs(z - 1.0 / n) < kEpsilon)
            return 1.0 / n;
    return 1.0 / 16;
}

double NextZoomStep(double z, int up) {
    const double s = SnapZoom(z);
    const bool fraction = s <= 1.0 + kEpsilon;
    const int n = fraction ? static_cast<int>(std::lround(1.0 / s)) : 0;
    if (up) {
        if (std::fabs(z - 16.0) < kEpsilon || z > 16.0)
            return 16.0;
        if (std::fabs(s - z) < kEpsilon || s < z)
            return fraction && n > 1 ? 1.0 / (n - 1) : s + 1.0;
        return s;
    }
    if (std::fabs(z - 1.0 / 16) < kEpsilon || z < 1.0 / 16)
        return 1.0 / 16;
    if (std::fabs(s - z) < kEpsilon || z <= s)
        return fraction ? 1.0 / (n + 1) : s - 1.0;
    return s;
}

// ---- the view ----

PhotoViewWnd::PhotoViewWnd(PhotoList* list, PhotoViewHost* host, SpinSlider* horizontalBar, SpinSlider* verticalBar)
    : list_(list), screen_(host), horizontal_(horizontalBar), vertical_(verticalBar) {
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
}

PhotoViewWnd::~PhotoViewWnd() {
    item_ = nullptr;
    PauseReadAhead();
    SetReadAheadTarget(-1, nullptr, nullptr, nullptr, nullptr, 1.0, 0);
    SetReadAheadFitRule({}, nullptr);
    KeepFittedPictures(nullptr, 0);
    if (host_) {
        if (hwnd_ && screen_ && screen_->ScreenWindow())
            SetParent(hwnd_, screen_->ScreenWindow());
        delete host_;
        host_ = nullptr;
    }
    delete panel_;
    FreeBackdrop();
    if (memDC_) {
        if (frame_) {
            SelectObject(memDC_, frameBefore_);
            DeleteObject(frame_);
        }
        DeleteDC(memDC_);
    }
}

const MessageMap* PhotoViewWnd::GetMessageMap() const { return &kMap; }

int PhotoViewWnd::HandlingDisplayChange() { return g_displayChange.load(); }

LRESULT PhotoViewWnd::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The browser's private messages go on to the screen.
    if (msg >= kFrameMessageEnd && screen_ && screen_->ScreenWindow())
        return SendMessageA(screen_->ScreenWindow(), msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND PhotoViewWnd::Create(const RECT* rect, int withBars) {
    if (!rect || !screen_)
        return nullptr;
    viewRect_ = *rect;
    withBars_ = withBars;
    HWND window = UserWnd::Create(kClassName, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect,
                                  GetModuleInstance(), screen_->ScreenWindow(), nullptr, nullptr);
    if (!window)
        return nullptr;
    DragAcceptFiles(window, TRUE);
    if (HDC dc = GetDC(window)) {
        memDC_ = CreateCompatibleDC(dc);
        ReleaseDC(window, dc);
    }
    if (HWND toggle = TrlFindControl(screen_->ScreenWindow(), "scrollshowmode")) {
        SetWindowLongA(toggle, GWL_STYLE, GetWindowLongA(toggle, GWL_STYLE) | WS_CLIPSIBLINGS);
        ShowWindow(toggle, SW_HIDE);
    }
    LayoutBars(0, 0);
    return window;
}

HGLOBAL PhotoViewWnd::ShownImage() const { return item_ ? item_->displayImage : nullptr; }

void PhotoViewWnd::ApplyTarget() {
    RECT dest = {0, 0, width(displayRect_), height(displayRect_)};
    if (fullScreen_)
        dest = displayRect_;
    SetReadAheadTarget(shownIndex_, hwnd_, &dest, &imageRect_, &sourceRect_, zoom_, 1);
    UpdateFitRule();
}

void PhotoViewWnd::UpdateFitRule() {
    if (!hwnd_) {
        SetReadAheadFitRule({}, nullptr);
        return;
    }
    // What ResetView, Fit and SetZoom make of a newly shown photo and DrawPhoto then draws,
    // for a photo that fits the area without bars; any other shows without a kept picture.
    int areaW = 0, areaH = 0;
    AreaForFit(&areaW, &areaH);
    const int margin = fullScreen_ ? 0 : kMargin;
    const RECT box = fullScreen_ ? RECT{0, 0, screenWidth_, screenHeight_} : viewRect_;
    const int boxW = width(box) - margin, boxH = height(box) - margin;
    SetReadAheadFitRule(
        [=](int iw, int ih, FitPlacement* out) {
            double zoom = 1.0;
            if (iw > areaW || ih > areaH) {
                zoom = fittedZoom(iw, ih, boxW, boxH);
                if (zoom <= 0)
                    return 0;
            }
            const int scaledW = static_cast<int>(std::floor(iw * zoom));
            const int scaledH = static_cast<int>(std::floor(ih * zoom));
            if (scaledW <= 0 || scaledH <= 0 || scaledW > boxW || scaledH > boxH)
                return 0;
            *out = FitPlacement{scaledW, scaledH, 0, 0, scaledW, scaledH};
            return 1;
        },
        hwnd_);
}

int PhotoViewWnd::ShowPhoto(const PhotoListItem* item, int index) {
    appliedZoom_ = -1.0;
    // Whatever the worker does for the item shown so far stops before the items change.
    PauseReadAhead();
    item_ = item;
    pendingX_ = pendingY_ = 0;
    // Pictures kept for photos that are gone go: a new image may come where one of theirs was.
    HGLOBAL held[3] = {nullptr, nullptr, nullptr};
    const int at = index >= 0 ? index : shownIndex_;
    if (item && list_ && at >= 0)
        for (int i = 0; i < 3; ++i)
            if (const PhotoListItem* near = list_->Item(at - 1 + i))
                held[i] = near->displayImage;
    KeepFittedPictures(held, 3);
    g_fullRedraw.store(1);
    if (index >= 0)
        shownIndex_ = index;
    if (!item) {
        shownIndex_ = index;
        SetRectEmpty(&imageRect_);
        SetRectEmpty(&sourceRect_);
        SetReadAheadTarget(-1, nullptr, nullptr, nullptr, nullptr, 1.0, 0);
        UpdateZoomButtons();
        if (hwnd_)
            InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }
    char path[MAX_PATH] = "";
    if (list_)
        list_->GetItemPath(path, shownIndex_);
    if (!item->displayImage) {
        if (isJpegName(path)) {
            int w = 0, h = 0;
            GetJpgSize(path, &w, &h);
            imageRect_ = {0, 0, w, h};
            Fit(0, 0);
            UpdateZoomSliders();
            sourceRect_ = imageRect_;
            SetZoom(-2, 0, 0);
            if (hwnd_) {
                InvalidateRect(hwnd_, nullptr, FALSE);
                UpdateWindow(hwnd_);
            }
            g_fullRedraw.store(1);
            ApplyTarget();
            RestartReadAhead();
        } else {
            ApplyTarget();
            LoadDisplayImage(&const_cast<PhotoListItem*>(item)->displayImage, path);
            RestartReadAhead();
            ResetView();
        }
        if (screen_)
            screen_->AddRecentPhoto(path);
        return 0;
    }
    ResetView();
    ApplyTarget();
    RestartReadAhead();
    if (screen_)
        screen_->AddRecentPhoto(path);
    return 1;
}

void PhotoViewWnd::ResetView() {
    if (!list_ || (list_->viewMode != 1 && list_->viewMode != 5))
        return;
    int w = 0, h = 0;
    if (GetDibSize(ShownImage(), &w, &h) && w > 0 && h > 0) {
        imageRect_ = {0, 0, w, h};
    } else {
        SetRectEmpty(&imageRect_);
        zoom_ = 1.0;
    }
    Fit(0, 1);
    UpdateZoomSliders();
    sourceRect_ = imageRect_;
    SetZoom(-1, 0, 0);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void PhotoViewWnd::AreaForFit(int* w, int* h) const {
    if (fullScreen_) {
        *w = screenWidth_;
        *h = screenHeight_;
    } else {
        *w = width(viewRect_) - 16;
        *h = height(viewRect_) - 16;
    }
}

void PhotoViewWnd::Fit(int redraw, int force) {
    int areaW = 0, areaH = 0;
    AreaForFit(&areaW, &areaH);
    const int iw = width(imageRect_), ih = height(imageRect_);
    if (item_ && iw > 0 && ih > 0 && iw <= areaW && ih <= areaH) {
        ActualSize(redraw);
        return;
    }
    if (!item_ && force) {
        zoom_ = 1.0;
        SetRectEmpty(&imageRect_);
    } else if (iw > 0 && ih > 0) {
        const int margin = fullScreen_ ? 0 : kMargin;
        const int boxW = (fullScreen_ ? screenWidth_ : width(viewRect_)) - margin;
        const int boxH = (fullScreen_ ? screenHeight_ : height(viewRect_)) - margin;
        if (const double z = fittedZoom(iw, ih, boxW, boxH); z > 0)
            zoom_ = z;
        sourceRect_ = imageRect_;
    }
    UpdateZoomSliders();
    zoomMode_ = 0;
    g_fullRedraw.store(1);
    if (redraw)
        SetZoom(-1, 0, 1);
}

void PhotoViewWnd::ActualSize(int redraw) {
    int areaW = 0, areaH = 0;
    AreaForFit(&areaW, &areaH);
    if (width(imageRect_) > areaW || height(imageRect_) > areaH) {
        Fit(redraw, 1);
        return;
    }
    zoom_ = 1.0;
    zoomMode_ = 1;
    sourceRect_ = imageRect_;
    UpdateZoomSliders();
    g_fullRedraw.store(1);
    if (redraw)
        SetZoom(-1, 0, 1);
}

int PhotoViewWnd::SetZoom(int mode, double value, int redraw) {
    if (mode >= 0) {
        zoomMode_ = 2;
        switch (mode) {
        case 0:
            zoom_ = ZoomFromSliderPos(screen_ ? screen_->GetToolbarZoomPos() : kZoomSliderOneToOne);
            break;
        case 1:
        case 2:
            zoom_ = NextZoomStep(zoom_, mode == 1);
            UpdateZoomSliders();
            break;
        case 3:
            zoom_ = std::clamp(value, 1.0 / 16, 16.0);
            break;
        case 4:
            if (panel_)
                zoom_ = ZoomFromSliderPos(panel_->GetZoomPos());
            break;
        default:
            break;
        }
    }
    UpdateZoomButtons();
    if (std::fabs(zoom_ - appliedZoom_) < kEpsilon)
        return 0;
    appliedZoom_ = zoom_;
    ++layouts_;
    rightMargin_ = bottomMargin_ = kMargin;
    RECT box = fullScreen_ ? RECT{0, 0, screenWidth_, screenHeight_} : viewRect_;
    const int m = fullScreen_ ? 0 : kMargin;
    const int A = width(box) - m, B = height(box) - m;
    const int iw = width(imageRect_), ih = height(imageRect_);
    const int scaledW = static_cast<int>(std::floor(iw * zoom_)), scaledH = static_cast<int>(std::floor(ih * zoom_));
    const int shownW = std::min(A, scaledW), shownH = std::min(B, scaledH);
    if (scaledW > A || scaledH > B) {
        const int sw = static_cast<int>(std::floor(shownW / zoom_)), sh = static_cast<int>(std::floor(shownH / zoom_));
        RECT r = sourceRect_;
        r.left += width(sourceRect_) / 2 - sw / 2;
        r.top += height(sourceRect_) / 2 - sh / 2;
        r.right = r.left + sw;
        r.bottom = r.top + sh;
        clampRect(&r, imageRect_);
        sourceRect_ = r;
    } else {
        sourceRect_ = imageRect_;
    }
    const bool readable = ShownImage() != nullptr || (item_ && iw > 0);
    const RECT oldDisplay = displayRect_;
    const int oldRight = rightMargin_, oldBottom = bottomMargin_;
    if (mode == -2 || readable) {
        if (fullScreen_)
            displayRect_ = {(screenWidth_ - shownW) / 2, (screenHeight_ - shownH) / 2, 0, 0};
        else
            displayRect_ = {box.left, box.top, 0, 0};
        displayRect_.right = displayRect_.left + shownW;
        displayRect_.bottom = displayRect_.top + shownH;
        if (!fullScreen_) {
            const int k = static_cast<int>(std::floor(kBarRoom / zoom_));
            bool horizontal = width(sourceRect_) < iw;
            bool horizontalTaken = false;
            if (horizontal && B - shownH < kBarRoom) {
                sourceRect_.bottom -= k;
                displayRect_.bottom -= kBarRoom;
                horizontalTaken = true;
            }
            if (height(sourceRect_) < ih && A - shownW < kBarRoom) {
                sourceRect_.right -= k;
                displayRect_.right -= kBarRoom;
                horizontal = width(sourceRect_) < iw;
                if (horizontal && !horizontalTaken && B - shownH < kBarRoom) {
                    sourceRect_.bottom -= k;
                    displayRect_.bottom -= kBarRoom;
                }
            }
        }
    } else {
        displayRect_ = {box.left, box.top, box.left + A, box.top + B};
    }
    if (!fullScreen_ && hwnd_ && IsWindowVisible(hwnd_)) {
        if (width(sourceRect_) < iw)
            bottomMargin_ = kBarMargin;
        if (height(sourceRect_) < ih)
            rightMargin_ = kBarMargin;
    }
    if (!EqualRect(&oldDisplay, &displayRect_) || oldRight != rightMargin_ || oldBottom != bottomMargin_)
        PlaceWindow();
    const int hMax = std::max(0, iw - width(sourceRect_));
    const int vMax = std::max(0, ih - height(sourceRect_));
    if (horizontal_) {
        horizontal_->SetRange(0, hMax, 1);
        horizontal_->SetPage(width(sourceRect_), 1);
        horizontal_->SetPos(sourceRect_.left, 1);
    }
    if (vertical_) {
        vertical_->SetRange(0, vMax, 1);
        vertical_->SetPage(height(sourceRect_), 1);
        vertical_->SetPos(sourceRect_.top, 1);
    }
    LayoutBars(hMax > 0 ? SW_SHOW : SW_HIDE, vMax > 0 ? SW_SHOW : SW_HIDE);
    g_fullRedraw.store(1);
    if (redraw && hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
    return hMax;
}

void PhotoViewWnd::LayoutBars(int horizontal, int vertical) {
    if (!withBars_ || fullScreen_) {
        horizontal = vertical = SW_HIDE;
    }
    if (hwnd_ && !IsWindowVisible(hwnd_))
        horizontal = vertical = SW_HIDE;
    const RECT d = displayRect_;
    if (horizontal_) {
        if (horizontal == SW_SHOW) {
            const int k = horizontal_->GetThickness() > 0 ? horizontal_->GetThickness() : kBarRoom;
            RECT r = {d.left, d.bottom, d.right, d.bottom + k};
            horizontal_->Place(&r, 1);
            horizontal_->Show(SW_SHOW);
            for (int part = 0; part < kPartCount; ++part)
                horizontal_->SetPartNeedsImage(part, 1);
        } else {
            horizontal_->Show(SW_HIDE);
        }
    }
    if (vertical_) {
        if (vertical == SW_SHOW) {
            const int k = vertical_->GetThickness() > 0 ? vertical_->GetThickness() : kBarRoom;
            RECT r = {d.right, d.top, d.right + k, d.bottom};
            vertical_->Place(&r, 1);
            vertical_->Show(SW_SHOW);
            for (int part = 0; part < kPartCount; ++part)
                vertical_->SetPartNeedsImage(part, 1);
        } else {
            vertical_->Show(SW_HIDE);
        }
    }
}

void PhotoViewWnd::MoveTo(const RECT* rect) {
    if (!rect)
        return;
    appliedZoom_ = -1.0;
    if (!g_displayChange.load())
        savedViewRect_ = viewRect_;
    viewRect_ = *rect;
    switch (zoomMode_) {
    case 0:
        Fit(1, 1);
        break;
    case 1:
        ActualSize(1);
        break;
    default:
        SetZoom(-1, 0, 0);
        break;
    }
}

int PhotoViewWnd::PlaceWindow() {
    if (!hwnd_ || (fullScreen_ && !g_displayChange.load()))
        return 1;
    RECT want = {displayRect_.left, displayRect_.top, displayRect_.right + rightMargin_,
                 displayRect_.bottom + bottomMargin_};
    if (fullScreen_)
        want = {0, 0, screenWidth_, screenHeight_};
    // Moved with a repaint: the screen erases what the window leaves, or a
    // photo turned upright keeps the wide one's pixels beside it.
    MoveWindowIfChanged(hwnd_, &want, 1);
    InvalidateRect(hwnd_, nullptr, FALSE);
    return 1;
}

void PhotoViewWnd::ScrollTo(int axis, int position) {
    const int limit = axis == 0 ? imageRect_.right : imageRect_.bottom;
    if (position < 0 || position > limit)
        return;
    previousSource_ = sourceRect_;
    if (axis == 0)
        OffsetRect(&sourceRect_, position - sourceRect_.left, 0);
    else
        OffsetRect(&sourceRect_, 0, position - sourceRect_.top);
    clampRect(&sourceRect_, imageRect_);
    if (width(sourceRect_) != width(previousSource_) || height(sourceRect_) != height(previousSource_))
        pendingX_ = pendingY_ = 0;
    g_fullRedraw.store(1);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void PhotoViewWnd::SetFolder(const char* path) {
    if (!list_)
        return;
    list_->SetFolder(path ? path : "");
    list_->currentIndex = 0;
    list_->StartScan(1);
}

void PhotoViewWnd::UpdateZoomSliders() {
    const int position = SliderPosFromZoom(zoom_);
    if (screen_)
        screen_->SetToolbarZoomPos(position);
    if (panel_)
        panel_->SetZoomPos(position);
}

HWND PhotoViewWnd::FindButton(const char* name, int fullScreenPanel) const {
    HWND panel = fullScreenPanel ? (panel_ ? panel_->Window() : nullptr) : (screen_ ? screen_->ToolbarWindow() : nullptr);
    return panel ? TrlFindControl(panel, name) : nullptr;
}

void PhotoViewWnd::EnableButton(const char* name, int fullScreenPanel, int enable) {
    if (HWND button = FindButton(name, fullScreenPanel))
        EnableWindow(button, enable ? TRUE : FALSE);
}

void PhotoViewWnd::UpdateZoomButtons() {
    const int panel = fullScreen_ ? 1 : 0;
    const char* fit = panel ? "b_f_fitin" : "fitin";
    const char* in = panel ? "b_f_zoomin" : "zoomin";
    const char* out = panel ? "b_f_zoomout" : "zoomout";
    if (!list_ || list_->GetCount() == 0) {
        EnableButton(fit, panel, 0);
        EnableButton(in, panel, 0);
        EnableButton(out, panel, 0);
    } else if (zoomMode_ == 0 || zoomMode_ == 1) {
        EnableButton(fit, panel, 0);
        EnableButton(in, panel, 1);
        EnableButton(out, panel, 1);
    } else {
        EnableButton(fit, panel, 1);
        EnableButton(out, panel, std::fabs(zoom_ - 1.0 / 16) >= kEpsilon);
        EnableButton(in, panel, std::fabs(zoom_ - 16.0) >= kEpsilon);
    }
}

void PhotoViewWnd::EnableNavigation(int mask, int enable) {
    if (mask & 1)
        EnableButton("firstphoto", 0, enable);
    if (mask & 2) {
        EnableButton("previousphoto", 0, enable);
        EnableButton("b_f_preivousphoto", 1, enable);
    }
    if (mask & 4) {
        EnableButton("nextphoto", 0, enable);
        EnableButton("b_f_nextphoto", 1, enable);
    }
    if (mask & 8)
        EnableButton("lastphoto", 0, enable);
    if (mask & 16) {
        EnableButton("rotate90cw", 0, enable);
        EnableButton("rotate90ccw", 0, enable);
    }
    if (mask & 32)
        EnableButton("scr_zoom", 0, enable);
}

void PhotoViewWnd::GetDrawSize(int* w, int* h) const {
    if (fullScreen_) {
        *w = screenWidth_;
        *h = screenHeight_;
        return;
    }
    *w = width(displayRect_) + rightMargin_;
    *h = height(displayRect_) + bottomMargin_;
}

// ---- painting ----

namespace {

// Whether two global blocks hold the same bytes.
bool sameBlocks(HGLOBAL a, HGLOBAL b) {
    if (!a || !b)
        return false;
    const SIZE_T size = GlobalSize(a);
    if (size == 0 || size != GlobalSize(b))
        return false;
    const void* pa = GlobalLock(a);
    const void* pb = GlobalLock(b);
    const bool same = pa && pb && std::memcmp(pa, pb, size) == 0;
    if (pb)
        GlobalUnlock(b);
    if (pa)
        GlobalUnlock(a);
    return same;
}

}  // namespace

void PhotoViewWnd::FreeBackdrop() {
    if (backdropDC_) {
        if (backdrop_) {
            SelectObject(backdropDC_, backdropBefore_);
            DeleteObject(backdrop_);
        }
        DeleteDC(backdropDC_);
    }
    backdropDC_ = nullptr;
    backdrop_ = nullptr;
    backdropBefore_ = nullptr;
    backdropSize_ = {0, 0};
    if (backdropSource_)
        GlobalFree(backdropSource_);
    backdropSource_ = nullptr;
}

int PhotoViewWnd::UpdateBackdrop(HGLOBAL background, const RECT* shadow, int w, int h) {
    const RECT none = {-1, -1, -1, -1};
    const RECT& wanted = shadow ? *shadow : none;
    if (backdrop_ && backdropSize_.cx == w && backdropSize_.cy == h && EqualRect(&backdropShadow_, &wanted) &&
        sameBlocks(backdropSource_, background)) {
        GlobalFree(background);
        return 1;
    }
    if (!backdrop_ || backdropSize_.cx != w || backdropSize_.cy != h) {
        FreeBackdrop();
        // Of the frame's own format, so that copying it into the frame changes no pixel.
        backdropDC_ = CreateCompatibleDC(memDC_);
        HBITMAP bitmap = backdropDC_ ? CreateCompatibleBitmap(memDC_, w, h) : nullptr;
        if (!bitmap) {
            FreeBackdrop();
            return 0;
        }
        backdropBefore_ = SelectObject(backdropDC_, bitmap);
        backdrop_ = bitmap;
        backdropSize_ = {w, h};
    }
    if (backdropSource_)
        GlobalFree(backdropSource_);
    backdropSource_ = nullptr;
    RECT all = {0, 0, w, h};
    OrloDibDisplay(backdropDC_, &all, background, 0, 0, 0);
    if (shadow)
        PaintProcessedDib(backdropDC_, background, shadow, RGB(0, 0, 0), 25, 0);
    backdropSource_ = background;
    backdropShadow_ = wanted;
    return 1;
}

void PhotoViewWnd::DrawBackground(int w, int h) {
    RECT all = {0, 0, w, h};
    if (fullScreen_) {
        FillRect(memDC_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    BackgroundRequest request = {sizeof(BackgroundRequest), kBackgroundPart, nullptr, all};
    HGLOBAL background = nullptr;
    if (HWND parent = GetParent(hwnd_))
        if (SendMessageA(parent, kMsgBackgroundRequest, reinterpret_cast<WPARAM>(hwnd_),
                         reinterpret_cast<LPARAM>(&request)))
            background = request.result;
    if (background) {
        // A soft shadow falls from the photo towards the bottom right.
        const RECT shadow = {4, 4, width(displayRect_) + 4, height(displayRect_) + 4};
        const bool shadowed = ShownImage() || (item_ && !IsRectEmpty(&imageRect_));
        if (UpdateBackdrop(background, shadowed ? &shadow : nullptr, w, h)) {
            BitBlt(memDC_, 0, 0, w, h, backdropDC_, 0, 0, SRCCOPY);
            return;
        }
        OrloDibDisplay(memDC_, &all, background, 0, 0, 0);
        if (shadowed)
            PaintProcessedDib(memDC_, background, &shadow, RGB(0, 0, 0), 25, 0);
        GlobalFree(background);
    } else {
        FillRect(memDC_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
}

void PhotoViewWnd::DrawPhoto(const RECT* clip) {
    HGLOBAL image = ShownImage();
    if (!image)
        return;
    previousSource_ = sourceRect_;
    const int iw = width(imageRect_), ih = height(imageRect_);
    const int scaledW = static_cast<int>(std::floor(iw * zoom_)), scaledH = static_cast<int>(std::floor(ih * zoom_));
    RECT dest = fullScreen_ ? displayRect_ : RECT{0, 0, width(displayRect_), height(displayRect_)};
    dest.right = dest.left + std::min<int>(width(dest), scaledW);
    dest.bottom = dest.top + std::min<int>(height(dest), scaledH);
    int ox = static_cast<int>(std::floor(sourceRect_.left * zoom_));
    int oy = static_cast<int>(std::floor(sourceRect_.top * zoom_));
    // At the far edge the last pixels line up with the display's edge.
    if (sourceRect_.right >= imageRect_.right)
        ox = scaledW - width(dest);
    if (sourceRect_.bottom >= imageRect_.bottom)
        oy = scaledH - height(dest);
    ox = std::clamp(ox, 0, std::max(0, scaledW - width(dest)));
    oy = std::clamp(oy, 0, std::max(0, scaledH - height(dest)));
    RECT part = dest;
    if (clip && !IntersectRect(&part, &dest, clip))
        return;
    const int x0 = ox + (part.left - dest.left), y0 = oy + (part.top - dest.top);
    if (!DrawFittedPicture(memDC_, image, scaledW, scaledH, x0, y0, &part))
        DrawScaledLocked(memDC_, image, scaledW, scaledH, x0, y0, &part);
}

int PhotoViewWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    if (!memDC_)
        return 1;
    int w = 0, h = 0;
    GetDrawSize(&w, &h);
    if (w <= 0 || h <= 0)
        return 1;
    if (TakeReadAheadImageReady())
        g_fullRedraw.store(1);
    if (!frame_ || frameSize_.cx != w || frameSize_.cy != h) {
        HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
        if (!bitmap)
            return 1;
        HGDIOBJ before = SelectObject(memDC_, bitmap);
        if (frame_)
            DeleteObject(frame_);
        else
            frameBefore_ = before;
        frame_ = bitmap;
        frameSize_ = {w, h};
        g_fullRedraw.store(1);
    }
    if (pendingX_ || pendingY_) {
        // The frame moves with the photo; only the strip it uncovers is drawn again.
        const int dx = pendingX_ ? static_cast<int>(std::lround(pendingX_ * zoom_)) : 0;
        const int dy = pendingY_ ? static_cast<int>(std::lround(pendingY_ * zoom_)) : 0;
        RECT area = fullScreen_ ? displayRect_ : RECT{0, 0, width(displayRect_), height(displayRect_)};
        ScrollDC(memDC_, dx, dy, &area, &area, nullptr, nullptr);
        RECT strip = area;
        if (dx > 0)
            strip.right = std::min(area.right, area.left + dx);
        else if (dx < 0)
            strip.left = std::max(area.left, area.right + dx);
        if (dy > 0)
            strip.bottom = std::min(area.bottom, area.top + dy);
        else if (dy < 0)
            strip.top = std::max(area.top, area.bottom + dy);
        DrawPhoto(&strip);
        pendingX_ = pendingY_ = 0;
    } else if (g_fullRedraw.exchange(0)) {
        DrawBackground(w, h);
        DrawPhoto(nullptr);
    }
    BitBlt(dc, 0, 0, w, h, memDC_, 0, 0, SRCCOPY);
    return 1;
}

// ---- mouse ----

int PhotoViewWnd::OnLButtonDown(POINT point) {
    // Where the press was (the message's point): a busy program reading the
    // cursor now would start the drag from where the pointer has gone since.
    POINT c = point;
    ClientToScreen(hwnd_, &c);
    if (ShownImage() && !EqualRect(&sourceRect_, &imageRect_) && !IsOverScrollBar(c)) {
        dragPoint_ = c;
        dragSource_ = POINT{sourceRect_.left, sourceRect_.top};
        UserWnd::SetCapture();
        if (HCURSOR cursor = ResLibrary::LoadCursor(kPanningCursor))
            SetCursor(cursor);
    }
    UserWnd::SetFocus();
    return 0;
}

int PhotoViewWnd::OnMouseMove(WPARAM keys, POINT point) {
    RECT client = {};
    ::GetClientRect(hwnd_, &client);
    if (PtInRect(&client, point)) {
        KillTimer(hwnd_, kPanTimer);
        SetTimer(hwnd_, kPanTimer, 100, nullptr);
    }
    // The pointer where this move put it (the message's point: a cursor position read now may lag behind).
    POINT c = point;
    ClientToScreen(hwnd_, &c);
    if (IsOverScrollBar(c))
        return 0;
    if (!(keys & MK_LBUTTON)) {
        if (ShownImage() && !EqualRect(&sourceRect_, &imageRect_))
            if (HCURSOR cursor = ResLibrary::LoadCursor(kPanCursor))
                SetCursor(cursor);
        return 0;
    }
    if (dragPoint_.x < 0 || zoom_ <= 0)
        return 0;
    // Measured from where the drag began, so that the photo point under the pointer stays under it
    // however many moves the drag takes (a remainder per move would add up).
    const int dx = static_cast<int>(std::lround((c.x - dragPoint_.x) / zoom_));
    const int dy = static_cast<int>(std::lround((c.y - dragPoint_.y) / zoom_));
    int lo = 0, hi = 0, pos = 0;
    if (GetBar(0, &lo, &hi, &pos)) {
        const int target = std::clamp(static_cast<int>(dragSource_.x) - dx, lo, hi);
        const int d = target - pos;
        if (d > 0)
            SmoothScroll(VK_RIGHT, d);
        else if (d < 0)
            SmoothScroll(VK_LEFT, -d);
    }
    if (GetBar(1, &lo, &hi, &pos)) {
        const int target = std::clamp(static_cast<int>(dragSource_.y) - dy, lo, hi);
        const int d = target - pos;
        if (d > 0)
            SmoothScroll(VK_DOWN, d);
        else if (d < 0)
            SmoothScroll(VK_UP, -d);
    }
    return 0;
}

int PhotoViewWnd::OnLButtonUp() {
    if (dragPoint_.x >= 0) {
        dragPoint_.x = -1;
        UserWnd::ReleaseCapture();
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    }
    return 0;
}

int PhotoViewWnd::OnTimer(UINT id) {
    if (id != kPanTimer)
        return 0;
    POINT c = {};
    GetCursorPos(&c);
    RECT r = {};
    ::GetWindowRect(hwnd_, &r);
    if (!PtInRect(&r, c)) {
        if (GetCapture() != hwnd_ && ShownImage() && !EqualRect(&sourceRect_, &imageRect_))
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        KillTimer(hwnd_, kPanTimer);
    }
    return 0;
}

// The photo's menu: the selection's menu with the folder menu's first item (paste) before
// "Delete" unless it carries it already; commands come back through WM_COMMAND.
int PhotoViewWnd::OnRButtonDown() {
    if (fullScreen_ || !list_ || list_->GetCount() == 0)
        return 0;
    AlbumCommands& commands = TheAlbumCommands();
    HMENU menu = ResLibrary::LoadMenu(kMenuWithSelection);
    HMENU folderMenu = ResLibrary::LoadMenu(kMenuWithoutSelection);
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (popup) {
        HMENU from = folderMenu ? GetSubMenu(folderMenu, 0) : nullptr;
        char text[261] = "";
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_TYPE | MIIM_DATA;
        item.dwTypeData = text;
        item.cch = sizeof text - 1;
        if (from && GetMenuItemInfoA(from, 0, TRUE, &item) && GetMenuState(popup, item.wID, MF_BYCOMMAND) == 0xFFFFFFFFu) {
            item.hSubMenu = nullptr;  // the folder menu keeps its own submenus
            item.fMask &= ~static_cast<UINT>(MIIM_SUBMENU);
            InsertMenuItemA(popup, kCmdDelete, FALSE, &item);
        }
        commands.UpdateVoiceMenu(popup, shownIndex_);
        if (list_->IsScanning() && list_->includeSubfolders)
            EnableMenuItem(popup, kCmdDelete, MF_BYCOMMAND | MF_GRAYED);
        if (!commands.CanPaste())
            EnableMenuItem(popup, kCmdPaste, MF_BYCOMMAND | MF_GRAYED);
        POINT at = {};
        GetCursorPos(&at);
        TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_, nullptr);
    }
    if (menu)
        DestroyMenu(menu);
    if (folderMenu)
        DestroyMenu(folderMenu);
    return 0;
}

int PhotoViewWnd::IsOverScrollBar(POINT p) const {
    RECT r = {};
    ::GetWindowRect(hwnd_, &r);
    if (vertical_ && vertical_->IsTrackShown()) {
        const int k = vertical_->GetThickness();
        if (p.x >= r.right - k - kMargin && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return 1;
    }
    if (horizontal_ && horizontal_->IsTrackShown()) {
        const int k = horizontal_->GetThickness();
        if (p.y >= r.bottom - k - kMargin && p.y < r.bottom && p.x >= r.left && p.x < r.right)
            return 1;
    }
    return 0;
}

// ---- keys and commands ----

int PhotoViewWnd::OnKeyDown(WPARAM key) {
    if (fullScreen_ || !list_)
        return 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (key == VK_DELETE) {
        if (!(list_->IsScanning() && list_->includeSubfolders))
            OnCommand(170);
    } else if (ctrl && key == 'C') {
        OnCommand(168);
    } else if (ctrl && key == 'X') {
        OnCommand(169);
    } else if (ctrl && key == 'V' && TheAlbumCommands().CanPaste()) {
        OnCommand(172);
    }
    return 0;
}

int PhotoViewWnd::OnCommand(int id) {
    // File operations, albums and voice notes are the installed album commands'.
    AlbumCommands& commands = TheAlbumCommands();
    if (!list_)
        return 0;
    switch (id) {
    case 167:
        commands.SaveToAlbum(hwnd_);
        return 1;
    case 168:
    case 169:
        commands.PutSelectionAside(id == 169 ? 1 : 0);
        return 1;
    case 170: {
        const int result = commands.DeleteSelected(hwnd_, GetKeyState(VK_SHIFT) < 0 ? 0 : 1);
        if (fullScreen_ && list_->GetCount() == 0)
            LeaveFullScreen();
        return result;
    }
    case 171: {
        ItemInfo info = {};
        const int n = list_->currentIndex;
        if (n >= 0 && n < list_->GetCount() && list_->GetItemInfo(&info, n))
            commands.ShowFileInformation(hwnd_, info);
        return 1;
    }
    case 172:
        if (commands.CanPaste())
            commands.PasteInto(list_->Folder());
        return 1;
    default:
        if (id >= 6040 && id <= 6044) {
            commands.OnVoiceCommand(id, shownIndex_);
            return 1;
        }
        return 0;
    }
}

int PhotoViewWnd::GetBar(int vertical, int* lo, int* hi, int* pos) const {
    SpinSlider* bar = vertical ? vertical_ : horizontal_;
    if (!bar || !screen_ || !screen_->ScreenWindow())
        return 0;
    return TrlGetScrollInfo(screen_->ScreenWindow(), bar->GetName(), lo, hi, pos);
}

void PhotoViewWnd::SmoothScroll(WPARAM direction, int amount) {
    const bool horizontalKey = direction == VK_LEFT || direction == VK_RIGHT;
    const bool back = direction == VK_LEFT || direction == VK_UP;
    int step = 0, total = 0;
    if (amount == 0) {
        const int r = std::max(1, keyRepeat_);
        if (sourceRect_.right >= imageRect_.right || sourceRect_.bottom >= imageRect_.bottom) {
            step = total = 10 * r;
        } else if (screenWidth_ < 1024) {
            total = 8 * r;
            step = total / 4;
        } else {
            total = 12 * r;
            step = total / 4;
        }
        if (static_cast<int>(std::floor(step * zoom_)) == 0)
            step = total = 16;
    } else {
        step = total = amount;
    }
    SpinSlider* bar = horizontalKey ? horizontal_ : vertical_;
    int moved = 0, last = 1;
    while (moved < total && last > 0) {
        last = 0;
        int lo = 0, hi = 0, pos = 0;
        if (!GetBar(horizontalKey ? 0 : 1, &lo, &hi, &pos))
            break;
        const bool narrower = horizontalKey ? width(sourceRect_) < width(imageRect_)
                                            : height(sourceRect_) < height(imageRect_);
        int s = step;
        if (back) {
            if (pos - s < lo && pos > lo)
                s = pos - lo;
            if (pos - s >= lo && narrower && s > 0) {
                TrlSetScrollPos(screen_->ScreenWindow(), bar->GetName(), pos - s);
                (horizontalKey ? pendingX_ : pendingY_) = s;
                ScrollTo(horizontalKey ? 0 : 1, pos - s);
                UpdateWindow(hwnd_);
                last = s;
            }
        } else {
            if (pos + s > hi && pos < hi)
                s = hi - pos;
            if (pos + s <= hi && narrower && s > 0) {
                TrlSetScrollPos(screen_->ScreenWindow(), bar->GetName(), pos + s);
                (horizontalKey ? pendingX_ : pendingY_) = -s;
                ScrollTo(horizontalKey ? 0 : 1, pos + s);
                UpdateWindow(hwnd_);
                last = s;
            }
        }
        moved += last;
        if (last && scrollStepObserver)
            scrollStepObserver(last);
    }
}

int PhotoViewWnd::OnKey(WPARAM key, int repeat) {
    if (!item_ || !list_)
        return 0;
    switch (key) {
    case VK_ESCAPE:
        if (fullScreen_)
            LeaveFullScreen();
        return 1;
    case VK_PRIOR:
        if (list_->photoViewIndex > 0) {
            Sleep(10);
            HandOverDisplayImages(list_, list_->photoViewIndex - 1);
            list_->SetCurrent(-1, 0);
        }
        return 1;
    case VK_NEXT:
        if (list_->photoViewIndex < list_->GetCount() - 1) {
            Sleep(10);
            HandOverDisplayImages(list_, list_->photoViewIndex + 1);
            list_->SetCurrent(1, 0);
        }
        return 1;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        const bool atEdge = (key == VK_LEFT && sourceRect_.left <= imageRect_.left) ||
                            (key == VK_RIGHT && sourceRect_.right >= imageRect_.right) ||
                            (key == VK_UP && sourceRect_.top <= imageRect_.top) ||
                            (key == VK_DOWN && sourceRect_.bottom >= imageRect_.bottom);
        if (atEdge)
            return 1;
        keyRepeat_ = std::max(1, repeat);
        SmoothScroll(key, 0);
        return 1;
    }
    case 'F':
        if (!fullScreen_ && ShownImage())
            EnterFullScreen(1);
        return 1;
    case VK_ADD:
        SetZoom(1, 0, 1);
        return 1;
    case VK_SUBTRACT:
        SetZoom(2, 0, 1);
        return 1;
    default:
        return 0;
    }
}

int PhotoViewWnd::OnPhotoCommand(int command) {
    if (!list_)
        return 0;
    const int count = list_->GetCount();
    switch (command) {
    case kPhotoFirst:
        list_->SetCurrent(0, 1);
        break;
    case kPhotoPrevious:
        if (list_->photoViewIndex > 0) {
            HandOverDisplayImages(list_, list_->photoViewIndex - 1);
            list_->SetCurrent(-1, 0);
        }
        break;
    case kPhotoNext:
        if (list_->photoViewIndex < count - 1) {
            HandOverDisplayImages(list_, list_->photoViewIndex + 1);
            list_->SetCurrent(1, 0);
        }
        break;
    case kPhotoLast:
        list_->SetCurrent(count - 1, 1);
        break;
    case kPhotoRotateCw:
        Rotate(270);
        break;
    case kPhotoRotateCcw:
        Rotate(90);
        break;
    case kPhotoExitFullScreen:
        if (fullScreen_)
            LeaveFullScreen();
        break;
    case kPhotoZoomOut:
        SetZoom(2, 0, 1);
        break;
    case kPhotoFit:
        Fit(1, 1);
        break;
    case kPhotoZoomIn:
        SetZoom(1, 0, 1);
        break;
    default:
        return 0;
    }
    // A clicked button took the keyboard; the keys belong to the photo again.
    if (hwnd_ && IsWindowVisible(hwnd_))
        UserWnd::SetFocus();
    return 1;
}

void PhotoViewWnd::Rotate(int angle) {
    HGLOBAL image = ShownImage();
    if (!image || !list_)
        return;
    InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1, 0, 0);
    // The worker leaves the item alone while its image is swapped.
    PauseReadAhead();
    if (HGLOBAL turned = ProcessExactRotate(image, angle)) {
        auto* item = const_cast<PhotoListItem*>(item_);
        ForgetFittedPicture(item->displayImage);
        ForgetFittedPicture(turned);
        GlobalFree(item->displayImage);
        item->displayImage = turned;
        int w = 0, h = 0;
        GetDibSize(turned, &w, &h);
        imageRect_ = {0, 0, w, h};
        appliedZoom_ = -1.0;
        Fit(1, 1);
        list_->rotatedImageIndex = shownIndex_;
    }
    InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 0, 0, 0);
}

// ---- full screen ----

void PhotoViewWnd::EnterFullScreen(int returnMode) {
    if (!hwnd_ || !screen_)
        return;
    if (!panel_)
        panel_ = screen_->MakeFullScreenPanel(hwnd_);
    returnMode_ = returnMode;
    savedViewRect_ = viewRect_;
    appliedZoom_ = -1.0;
    fullScreen_ = 1;
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
    LayoutBars(SW_HIDE, SW_HIDE);
    if (!host_) {
        host_ = new FullScreenHostWnd(this);
        RECT r = {0, 0, screenWidth_, screenHeight_};
        host_->Create(FullScreenHostWnd::kClassName, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, &r,
                      GetModuleInstance(), screen_->ScreenWindow(), nullptr, nullptr);
    }
    SetParent(hwnd_, host_->GetHwnd());
    MoveWindow(hwnd_, 0, 0, screenWidth_, screenHeight_, TRUE);
    ShowWindow(hwnd_, SW_SHOW);
    if (panel_ && panel_->Window()) {
        ShowWindow(panel_->Window(), SW_SHOW);
        SetWindowPos(panel_->Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    Fit(1, 1);
    if (list_) {
        if (list_->photoViewIndex >= list_->GetCount() - 1)
            EnableButton("b_f_nextphoto", 1, 0);
        if (list_->photoViewIndex == 0)
            EnableButton("b_f_preivousphoto", 1, 0);
    }
    UserWnd::SetFocus();
}

void PhotoViewWnd::LeaveFullScreen() {
    if (!fullScreen_ || !screen_)
        return;
    appliedZoom_ = -1.0;
    fullScreen_ = 0;
    SetParent(hwnd_, screen_->ScreenWindow());
    delete host_;
    host_ = nullptr;
    if (panel_ && panel_->Window())
        ShowWindow(panel_->Window(), SW_HIDE);
    // Back on the screen the view stays above the skin's own controls of the photo area.
    if (!EqualRect(&viewRect_, &savedViewRect_))
        viewRect_ = savedViewRect_;
    Fit(1, 1);
    PlaceWindow();
    ShowWindow(hwnd_, SW_SHOW);
    g_fullRedraw.store(1);
    InvalidateRect(hwnd_, nullptr, FALSE);
    screen_->SetViewMode(5, returnMode_);
}

void PhotoViewWnd::OnDisplayChange() {
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
    if (!fullScreen_)
        return;
    g_displayChange.store(1);
    if (host_)
        MoveWindow(host_->GetHwnd(), 0, 0, screenWidth_, screenHeight_, TRUE);
    RECT r = {0, 0, screenWidth_, screenHeight_};
    MoveTo(&r);
    g_displayChange.store(0);
}

// ---- the full-screen host ----

const MessageMap* FullScreenHostWnd::GetMessageMap() const { return &kHostMap; }

int FullScreenHostWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT r = {};
    GetClientRect(&r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return 1;
}

LRESULT FullScreenHostWnd::OnSysCommand(WPARAM command) {
    // Closing, moving and minimising the full screen through system commands is refused.
    return (command & 0xFFF0) == SC_CLOSE ? 0 : 1;
}

}  // namespace browser
