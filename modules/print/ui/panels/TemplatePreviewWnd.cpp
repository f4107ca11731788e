/*
 * Composes the preview of the current page layout in memory and turns a press on it into a
 * command. Refresh builds the picture in `dib_` in layers: background, skin element, shadow, page,
 * frame, then the cells, and finally marks the window for painting. `background_` is an untouched
 * master that a full refresh copies, because drawing changes `dib_`. CreatePreview has to come
 * first, since Refresh does nothing without a window; a background set earlier is merely stored.
 */
#include "TemplatePreviewWnd.h"

#include "PrintBitmap.h"
#include "PrinterModel.h"

#include "support/DibUtils.h"
#include "support/SkinTables.h"

#include <cstring>

namespace print {

namespace {

// The caller owns the copy and must free it; null comes back for a null source or when memory runs
// out.
HGLOBAL CopyDib(HGLOBAL dib) {
    if (!dib)
        return nullptr;
    SIZE_T size = GlobalSize(dib);
    HGLOBAL copy = GlobalAlloc(GHND, size);
    if (!copy)
        return nullptr;
    std::memcpy(GlobalLock(copy), GlobalLock(dib), size);
    GlobalUnlock(dib);
    GlobalUnlock(copy);
    return copy;
}

}  // namespace

// A skin without the template picture still shows where the photos go: a
// plain landscape sketch (sky over a green band), made once and kept.
TemplatePictures FallbackTemplatePictures() {
    static TemplatePictures made = [] {
        TemplatePictures p;
        constexpr int kW = 60, kH = 40;
        p.wide = CreateFilledDib(kW, kH, RGB(0xA8, 0xC8, 0xE8), 0);
        if (p.wide) {
            // 40 * 2 / 3 is 26 in whole numbers, so the green band covers rows 26 to 39.
            RECT ground = {0, kH * 2 / 3, kW, kH};
            PaintFrameInDib(p.wide, &ground, RGB(0x78, 0xA8, 0x60), 0);
            p.tall = RotateBitmap(p.wide, 90, nullptr);
        }
        return p;
    }();
    // The handles stay with the static for the whole run, so callers must not free them.
    return made;
}

TemplatePictures CurrentTemplatePictures() {
    SkinStateTable& table = TheSkinStateTable();
    TemplatePictures skin = {table.Find(kTemplateImageEntry, 0), table.Find(kTemplateImageEntry, 1)};
    return skin.wide ? skin : FallbackTemplatePictures();
}

TemplatePreviewWnd::~TemplatePreviewWnd() {
    if (background_)
        GlobalFree(background_);
}

HWND TemplatePreviewWnd::CreatePreview(HWND parent, const RECT* rect) {
    HWND hwnd = UserWnd::Create(kTemplatePreviewClass, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect,
                                GetModuleInstance(), parent, nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    // The preview lies over the panel's skin place for it, and a new child goes below that.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Tall cells show the wide picture turned, not squeezed.
    if (HGLOBAL wide = TheSkinStateTable().Find(kTemplateImageEntry, 0))
        if (HGLOBAL turned = RotateBitmap(wide, 90, nullptr))
            TheSkinStateTable().Replace(kTemplateImageEntry, 1, turned);
    return hwnd;
}

HCURSOR TemplatePreviewWnd::ClassCursor() const { return LoadCursorA(nullptr, IDC_HAND); }

// Takes ownership of `dib`; null makes the refresh fall back to plain white.
void TemplatePreviewWnd::SetBackgroundImage(HGLOBAL dib) {
    if (background_)
        GlobalFree(background_);
    background_ = dib;
    Refresh(1);
}

void TemplatePreviewWnd::Refresh(int newBackground) {
    if (!hwnd_)
        return;
    RECT client = {};
    ::GetClientRect(hwnd_, &client);
    int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    if (newBackground || !dib_) {
        HGLOBAL fresh = background_ ? CopyDib(background_) : CreateFilledDib(width, height, RGB(255, 255, 255), 0);
        if (!fresh)
            return;
        if (dib_)
            GlobalFree(dib_);
        dib_ = fresh;
    }
    // The call may hand back a new picture; then the old one is freed, while null or the same
    // handle leaves `dib_` as it is.
    if (HGLOBAL drawn = TheSkinButtonLayout().DrawPartStretched(dib_, &client, kPreviewBackElement);
        drawn && drawn != dib_) {
        GlobalFree(dib_);
        dib_ = drawn;
    }
    // Reset first, so PageRect is empty when there is no model or no room for the page.
    page_ = {};
    if (model_) {
        SIZE page = model_->GetPageSize600();
        SIZE fit = FitWithin(page.cx, page.cy, width - kLayoutPictureMargin, height - kLayoutPictureMargin);
        if (fit.cx > 0 && fit.cy > 0) {
            // Halves the spare room: a fit 60 wide in a width of 100 starts at 20 and ends at 80.
            int x = (width - fit.cx) / 2, y = (height - fit.cy) / 2;
            page_ = {x, y, x + fit.cx, y + fit.cy};
            DrawSoftShadow(dib_, x, y, fit.cx, fit.cy, 0, 0, RGB(0, 0, 0), 100, 0, 0);
            PaintFrameInDib(dib_, &page_, RGB(255, 255, 255), 0);
            PaintFrameInDib(dib_, &page_, kLayoutPageFrame, 1);
            DrawLayoutCells(dib_, page_, model_->GetLayout(model_->GetCurrentLayout()), model_->IsPortrait(),
                            CurrentTemplatePictures());
        }
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT TemplatePreviewWnd::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN) {
        // SendMessage waits, so the target has handled the command before the press returns.
        if (target_)
            SendMessageA(target_, WM_COMMAND, MAKEWPARAM(kCmdLayoutPicker, 0), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    return PictureWnd::DefProc(hwnd, msg, wParam, lParam);
}

}  // namespace print
