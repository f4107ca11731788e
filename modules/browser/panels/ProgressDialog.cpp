/*
 * Drives a progress window from its setup to the worker's result. The first TRLN_SHOWN starts the
 * worker; SetPercent then paints just the band between the last percentage and the new one, while
 * TRLN_PAINT redraws the title and everything up to the last percentage. The close and cancel
 * commands signal the worker, and kMsgWorkerDone ends the run with its result. Both painting paths
 * work from lastPercent_, so it must change only after a band is drawn.
 */
#include "ProgressDialog.h"

#include "AlbumChoiceDialog.h"
#include "shell/BrowserIds.h"
#include "shell/BrowserScreenSet.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "orlo/OrloDLL.h"

#include <algorithm>
#include <new>

namespace browser {

namespace {

constexpr int kCmdClose = 2, kCmdCancel = 7;
constexpr int kStrTitle = 1582, kStrClose = 1506;
constexpr int kDialogButtonSlot = 13, kBarSlot = 7;
constexpr int kRegionPart = 6;
constexpr COLORREF kTitleColour = 0x00FFFFFF;

// The pixels of a packed DIB follow its header and colour table.
const void* dibBits(const BITMAPINFOHEADER* h) {
    // A biClrUsed of 0 means a full table at 8 bits or fewer: a 4-bit DIB has 1 << 4 = 16 entries,
    // so its pixels start 16 * 4 = 64 bytes after the header. A 24-bit DIB with 0 has no table.
    int colours = h->biClrUsed ? static_cast<int>(h->biClrUsed) : (h->biBitCount <= 8 ? 1 << h->biBitCount : 0);
    return reinterpret_cast<const BYTE*>(h) + h->biSize + colours * 4;
}

void stretchDib(HDC dc, const RECT& to, HGLOBAL dib) {
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!h)
        return;
    // A top-down DIB has a negative biHeight, so the sign is dropped to get the number of source
    // rows.
    StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, 0, 0, h->biWidth,
                  h->biHeight < 0 ? -h->biHeight : h->biHeight, dibBits(h), reinterpret_cast<BITMAPINFO*>(h),
                  DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(dib);
}

SkinScreen* makeProgress(const char* name) { return new (std::nothrow) SkinProgressWnd(name); }

}  // namespace

SkinProgressWnd::SkinProgressWnd(const char* name) : ProgressDialogBase(name) {}

HWND SkinProgressWnd::Attach(HWND window) {
    window_ = window;
    RECT client = {};
    ::GetClientRect(window, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height. Once
    // SetWindowRgn succeeds, the system owns the region and it must not be deleted here.
    SIZE size = {client.right, client.bottom};
    // The skin's dialog outline, when it has one; the region goes to the dialog's own window.
    if (HRGN region = TheSkinRegionTable().CreateRegion(kRegionPart, &size))
        SetWindowRgn(window, region, TRUE);
    return window;
}

HWND SkinProgressWnd::Create(HWND parent, const RECT* placement, DWORD style) {
    // Without an attached window the base class makes one. With one, only OnInit is left to run,
    // and initialised_ keeps a second call from running it again.
    if (!window_)
        return SkinDialog::Create(parent, placement, style);
    if (!initialised_) {
        initialised_ = 1;
        if (!OnInit())
            return nullptr;
    }
    return window_;
}

int SkinProgressWnd::OnInit() {
    // Set here as well, so that an OnInit reached by another way than Create still counts as done
    // there.
    initialised_ = 1;
    // Clipping the children keeps the bar and title, painted straight into this window's DC, from
    // drawing over the cancel button.
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN);
    RECT client = {}, windowRect = {}, r = {};
    ::GetClientRect(window_, &client);
    ::GetWindowRect(window_, &windowRect);
    if (TrlGetControlRect(window_, "progresstitle", &r))
        CaptureLayout(&title_.offsets, &title_.size, &r, &client);
    ResLibrary::LoadString(kStrTitle, titleText_, sizeof titleText_);
    if (TrlGetControlRect(window_, "progressbar", &r))
        CaptureLayout(&bar_.offsets, &bar_.size, &r, &client);

    cancelButton_ = TrlFindControl(window_, "cancel");
    if (cancelButton_) {
        RECT button = {};
        ::GetWindowRect(cancelButton_, &button);
        // Both rectangles are in screen coordinates here, unlike the client coordinates used for
        // the title and the bar, so the two must be used together.
        CaptureLayout(&cancel_.offsets, &cancel_.size, &button, &windowRect);
        SIZE measured = TheSkinStateTable().MeasureItem(kDialogButtonSlot, cancel_.size.cx, cancel_.size.cy);
        // The measured size can enlarge the button but not shrink it: 60 against a measured 75
        // becomes 75, while 80 stays 80.
        cancel_.size.cx = std::max(cancel_.size.cx, measured.cx);
        cancel_.size.cy = std::max(cancel_.size.cy, measured.cy);
        TrlSetCaptionFormat(window_, "cancel", 4);
        TrlSetCaptionStyle(window_, "cancel", 0);
    }
    char close[256] = "";
    ResLibrary::LoadString(kStrClose, close, sizeof close);
    TrlSetControlText(window_, "close", close);
    if (cancelButton_) {
        RECT place = {};
        AnchorRect(&place, &cancel_.size, &cancel_.offsets, &client, kAnchorRight | kAnchorTop);
        MoveWindowIfChanged(cancelButton_, &place, 0);
        // State 0 decides whether the button is skinned at all; a missing image for state 1 or 2
        // is just skipped.
        if (TheSkinStateTable().Find(kDialogButtonSlot, 0)) {
            for (int state = 0; state < 3; ++state)
                if (HGLOBAL image = TheSkinStateTable().Find(kDialogButtonSlot, state))
                    SetButtonStateImage("cancel", state, 1, image);
            buttonDirty_ = 0;
            InvalidateRect(window_, nullptr, TRUE);
        }
    }
    // With started_ at 0 the next TRLN_SHOWN starts the worker, and with lastPercent_ at 0 the
    // first report that draws is 1 percent.
    started_ = 0;
    lastPercent_ = 0;
    cancelEvent_ = doneEvent_ = nullptr;
    return 1;
}

int SkinProgressWnd::OnCommand(int command, WPARAM, LPARAM) {
    if (command == kCmdClose || command == kCmdCancel)
        SignalCancel();
    return 1;
}

int SkinProgressWnd::OnSkinNotify(HWND, UINT code, WPARAM, LPARAM lParam) {
    if (code == TRLN_PAINT) {
        // This notification carries the DC in lParam. The -1 below asks drawBar for the whole
        // filled part instead of a new band.
        HDC dc = reinterpret_cast<HDC>(lParam);
        drawTitle(dc);
        drawBar(dc, -1);
    } else if (code == TRLN_SHOWN && !started_) {
        StartWorker();
    }
    return 1;
}

int SkinProgressWnd::OnBrowserMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == kMsgWorkerDone)
        return EndWorker(static_cast<int>(wParam)), 1;
    if (message == kMsgCloseRequest)
        CancelWorker();
    return 1;
}

void SkinProgressWnd::SetPercent(int percent) {
    // Dropping reports that do not advance means the bar never shrinks and a repeated percentage
    // costs no drawing.
    if (percent <= lastPercent_ || percent < 0 || percent > 100 || !window_)
        return;
    HDC dc = GetDC(window_);
    drawBar(dc, percent);
    ReleaseDC(window_, dc);
    // Stored after drawing, because drawBar takes the band's left end from the old value.
    lastPercent_ = percent;
}

RECT SkinProgressWnd::BarRect() {
    RECT client = {}, bar = {};
    ::GetClientRect(window_, &client);
    AnchorRect(&bar, &bar_.size, &bar_.offsets, &client, kAnchorRight | kAnchorTop);
    return bar;
}

void SkinProgressWnd::drawBar(HDC dc, int percent) {
    if (!dc)
        return;
    RECT bar = BarRect();
    const int width = bar.right - bar.left;
    RECT band = bar;
    // On a bar 200 pixels wide, going from 25 to 40 percent fills from left + 50 to left + 80. A
    // negative percent fills from left to left + 50 when the last value is 25.
    if (percent >= 0) {
        band.left = bar.left + width * lastPercent_ / 100;
        band.right = bar.left + width * percent / 100;
    } else {
        band.right = bar.left + width * lastPercent_ / 100;
    }
    // A small step can round to no new pixel: on a 40 pixel bar 50 and 51 percent both give 20.
    // Nothing is lost, since the next band starts from that same pixel.
    if (band.right <= band.left)
        return;
    if (HGLOBAL fill = TheSkinStateTable().Find(kBarSlot, 0)) {
        stretchDib(dc, band, fill);
    } else {
        HBRUSH brush = CreateSolidBrush(0x00D07840);
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
    if (HGLOBAL edge = TheSkinStateTable().Find(kBarSlot, 1)) {
        // The edge is a one pixel column just past the band. The next band starts at that pixel
        // and paints over it.
        RECT column = {band.right, band.top, band.right + 1, band.bottom};
        OrloDibDisplay(dc, &column, edge, 0, 0, 0);
    }
}

void SkinProgressWnd::drawTitle(HDC dc) {
    if (!dc)
        return;
    RECT client = {}, place = {};
    ::GetClientRect(window_, &client);
    AnchorRect(&place, &title_.size, &title_.offsets, &client, kAnchorLeft | kAnchorTop);
    LOGFONTA font = {};
    ResLibrary::GetLogFont(&font, 1);
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ oldFont = SelectObject(dc, made);
    COLORREF oldColour = SetTextColor(dc, kTitleColour);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, place.left, place.top, titleText_, lstrlenA(titleText_));
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    // The old font goes back first, because GDI does not delete a font properly while it is
    // selected into a DC.
    SelectObject(dc, oldFont);
    DeleteObject(made);
}

void RegisterAlbumDialogs() {
    BrowserScreenSet::SetDialogMaker(8, &makeProgress);
    BrowserScreenSet::SetDialogMaker(10, &MakeAlbumChoiceDialog);
}

}  // namespace browser
