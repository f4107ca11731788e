/*
 * Draws one thumbnail cell of a photo grid and passes mouse and keyboard input on to the grid.
 * Showing an item runs Layout, which places the box and paints background and shadow into a memory
 * bitmap, then RenderThumbnail, which adds the photo, the print mark and the selection band in
 * that order. Draw copies the finished bitmap to the window and puts the frame on top, so the
 * frame is not part of the bitmap. A new or freed background makes the layout invalid. Pens and
 * the mark picture are shared by the cells through TheCellResources.
 */
#include "views/PreviewCell.h"

#include "commons/SharedObjectIds.h"
#include "orlo/OrloDLL.h"
#include "pim/Pim.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"
#include "util/BrowserFolders.h"
#include "util/ImageUtils.h"
#include "shell/BrowserIds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace browser {

// While nonzero, OnShowItem paints the cell at once instead of waiting for the next WM_PAINT.
int g_KeyboardMove = 0;

namespace {

constexpr UINT kMsgShowItem = PhotoList::kMsgSetCell;
constexpr UINT kMsgSelectedNotice = PhotoList::kMsgCellSelected;
// The selection band picture of the skin's image table.
constexpr int kBandImage = 50;
constexpr COLORREF kFramePenColour = 0xFFFFFF;
constexpr COLORREF kFocusPenColour = 0xFF6058;

CellResources g_cellResources;

PreviewCell* self(UserWnd* w) { return static_cast<PreviewCell*>(w); }

LRESULT callMouseMove(UserWnd* w, WPARAM wParam, LPARAM lParam) {
    PreviewCell* cell = self(w);
    cell->OnMouseMove(wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // The grid sees every move too, in its own coordinates.
    return cell->DefProc(cell->GetHwnd(), WM_MOUSEMOVE, wParam, lParam);
}
LRESULT callCaptureChanged(UserWnd* w, WPARAM, LPARAM) { return self(w)->OnCaptureChanged(); }
LRESULT callShowItem(UserWnd* w, WPARAM wParam, LPARAM) { return self(w)->OnShowItem(static_cast<int>(wParam)); }
LRESULT callSelectedNotice(UserWnd* w, WPARAM wParam, LPARAM lParam) {
    return self(w)->OnSelectedNotice(static_cast<int>(lParam), static_cast<int>(wParam));
}

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_MOUSEMOVE, callMouseMove},
    {kMapHandler, WM_CAPTURECHANGED, callCaptureChanged},
    {kMapHandler, kMsgShowItem, callShowItem},
    {kMapHandler, kMsgSelectedNotice, callSelectedNotice},
    {kMapEnd, 0, nullptr},
};

// Needs noPim to be set already. A picture that is already held is kept, so a repeated call does
// not load a second one over it.
void loadMark(CellResources& r) {
    if (r.pimMark || r.noPim)
        return;
    std::string path = std::string(GetUiFolder()) + "pim.800";
    r.pimMark = OrloLoadBmpFileThumbnail(path.c_str(), 0, 0);
}

bool hasMarkExtension(const char* path) {
    // A backslash after the last dot means that the dot belongs to a folder: "C:\a.b\photo" has no
    // extension.
    const char* dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, '\\'))
        return false;
    return lstrcmpiA(dot, ".jpg") == 0 || lstrcmpiA(dot, ".jpeg") == 0 || lstrcmpiA(dot, ".tif") == 0;
}

// The bitmap is made from the reference DC, because a new memory DC holds a monochrome bitmap and
// would give another monochrome one. If the bitmap fails, the DC is still returned and old is
// null, so old tells whether the buffer can be drawn on.
HDC makeBuffer(HDC reference, int width, int height, HBITMAP* bitmap, HGDIOBJ* old) {
    HDC dc = CreateCompatibleDC(reference);
    *bitmap = dc ? CreateCompatibleBitmap(reference, std::max(1, width), std::max(1, height)) : nullptr;
    *old = dc && *bitmap ? SelectObject(dc, *bitmap) : nullptr;
    return dc;
}

// The old bitmap goes back in first, because GDI does not delete a bitmap that is selected into a
// DC. The nulled handles make a second call do nothing.
void freeBuffer(HDC& dc, HBITMAP& bitmap, HGDIOBJ old) {
    if (dc && old)
        SelectObject(dc, old);
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
    dc = nullptr;
    bitmap = nullptr;
}

}  // namespace

CellResources& TheCellResources() {
    CellResources& r = g_cellResources;
    if (!r.loaded) {
        r.loaded = 1;
        // Without the setting, the default 1 turns the mark off. It is read before loadMark, which
        // depends on it.
        r.noPim = static_cast<int>(GetPrivateProfileIntA("USER", "NoPIM", 1, GetSetFilePath()));
        r.framePen = CreatePen(PS_SOLID, 2, kFramePenColour);
        r.focusPen = CreatePen(PS_SOLID, 2, kFocusPenColour);
        loadMark(r);
    }
    return r;
}

void ResetCellResources() {
    CellResources& r = g_cellResources;
    if (r.framePen)
        DeleteObject(r.framePen);
    if (r.focusPen)
        DeleteObject(r.focusPen);
    if (r.pimMark)
        GlobalFree(r.pimMark);
    r = CellResources{};
}

void SetCellNoPim(int noPim) {
    CellResources& r = TheCellResources();
    r.noPim = noPim;
    loadMark(r);
}

const MessageMap PreviewCell::messageMap = {&PictureWnd::messageMap, kEntries};

PreviewCell::PreviewCell() : frameBrush_(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))) {}

PreviewCell::~PreviewCell() {
    if (tipShown_)
        SendToSharedObject(SOBJID_SCREENTIPS, 2, 0, 0, 0);
    freeBuffer(memDC_, memBitmap_, memOld_);
    freeBuffer(keptDC_, keptBitmap_, keptOld_);
    freeBuffer(bandOnDC_, bandOnBitmap_, bandOnOld_);
    freeBuffer(bandOffDC_, bandOffBitmap_, bandOffOld_);
}

const MessageMap* PreviewCell::GetMessageMap() const { return &messageMap; }

int PreviewCell::OnCreate() {
    TheCellResources();
    RECT client = {};
    GetClientRect(&client);
    HDC window = GetDC(hwnd_);
    memDC_ = makeBuffer(window, client.right, client.bottom, &memBitmap_, &memOld_);
    int bw = 0, bh = 0;
    GetSkinImageSize(TheSkinImageTable().Find(kBandImage, 0), &bw, &bh);
    bandSize_ = {bw, bh};
    if (bw > 0 && bh > 0) {
        bandOnDC_ = makeBuffer(window, bw, bh, &bandOnBitmap_, &bandOnOld_);
        bandOffDC_ = makeBuffer(window, bw, bh, &bandOffBitmap_, &bandOffOld_);
    }
    ReleaseDC(hwnd_, window);
    lastThumbWidth_ = lastThumbHeight_ = 0;
    return 1;
}

// Unlike the base, this frees the previous picture and answers null, so the caller has nothing to
// release. The cached drawings contain the old picture's pixels and become invalid with it.
HGLOBAL PreviewCell::SetBackground(HGLOBAL dib) {
    HGLOBAL old = PictureWnd::SetBackground(dib);
    if (old)
        GlobalFree(old);
    layoutValid_ = keptValid_ = 0;
    return nullptr;
}

void PreviewCell::FreeBackground() {
    PictureWnd::FreeBackground();
    layoutValid_ = keptValid_ = 0;
}

void PreviewCell::ShowItem(int n) {
    item_ = n;
    shown_ = 1;
    // The file's size needs a look at the folder: it is read when the tip or the properties ask.
    infoRead_ = 0;
    Layout();
    RenderThumbnail();
    Show(SW_SHOW);
}

// The scan names the item it found in the cell a moment ago; a scroll since then
// may have given the cell (its id is its slot) another item, which the cell keeps.
bool PreviewCell::IsSlotOf(int n) const {
    PhotoList* list = ThePhotoList();
    // With topIndex 40, the cell with id 3 accepts only item 43. Without a list or a window there
    // is nothing to compare, and the item is accepted.
    return !list || !IsAlive() || list->topIndex + GetDlgCtrlID(hwnd_) == n;
}

int PreviewCell::OnShowItem(int n) {
    if (!IsSlotOf(n))
        return 0;
    item_ = n;
    shown_ = 1;
    infoRead_ = 0;
    Layout();
    RenderThumbnail();
    Invalidate(nullptr, 0);
    Show(SW_SHOW);
    if (g_KeyboardMove && IsAlive())
        UpdateWindow(hwnd_);
    return 0;
}

const ItemInfo& PreviewCell::GetInfo() {
    if (!infoRead_) {
        info_ = ItemInfo{};
        if (PhotoList* list = ThePhotoList(); list && item_ >= 0)
            infoRead_ = list->GetItemInfo(&info_, item_);
    }
    return info_;
}

// A negative item skips the slot test. Only the flag changes here; the band follows when
// RenderThumbnail next runs.
int PreviewCell::OnSelectedNotice(int selected, int item) {
    if (item >= 0 && !IsSlotOf(item))
        return 0;
    selected_ = selected ? 1 : 0;
    return 0;
}

void PreviewCell::Layout() {
    PhotoList* list = ThePhotoList();
    int tw = 0, th = 0;
    if (list)
        list->GetItemThumbBox(item_, &tw, &th);
    const int bw = tw + 1, bh = th + 1;
    // With an unchanged box size the background and shadow still fit, and the next thumbnail goes
    // over the old one.
    if (layoutValid_ && bw == lastThumbWidth_ && bh == lastThumbHeight_)
        return;
    RECT client = {};
    GetClientRect(&client);
    // The box is one pixel larger than the thumbnail each way. In a 120 x 100 client a 90 x 60
    // thumbnail gives 91 x 61, left (120 - 91) / 2 = 14, top 19 and the box {14, 19, 105, 80}.
    const int left = (client.right - bw) / 2, top = (client.bottom - bh) / 2;
    box_ = {left, top, left + bw, top + bh};
    lastThumbWidth_ = bw;
    lastThumbHeight_ = bh;
    if (!memDC_ || !background_)
        return;
    const SIZE clientSize = {client.right, client.bottom};
    if (keptValid_ && bw == keptWidth_ && bh == keptHeight_ && clientSize.cx == keptClient_.cx &&
        clientSize.cy == keptClient_.cy) {
        BitBlt(memDC_, 0, 0, client.right, client.bottom, keptDC_, 0, 0, SRCCOPY);
        layoutValid_ = 1;
        return;
    }
    OrloDibDisplay(memDC_, &client, background_, 0, 0, 0);
    // The shadow falls from the box onto the cell's background.
    RECT shadow = {left + 5, top + 1, left + 5 + (bw - 6), top + 1 + (bh - 5)};
    PaintProcessedDib(memDC_, background_, &shadow, RGB(0, 0, 0), 25, 0);
    layoutValid_ = 1;
    // Kept for the next item: scrolling gives the cell a new item on every row.
    keptValid_ = 0;
    if (keptDC_ && (clientSize.cx != keptClient_.cx || clientSize.cy != keptClient_.cy))
        freeBuffer(keptDC_, keptBitmap_, keptOld_);
    if (!keptDC_) {
        keptDC_ = makeBuffer(memDC_, client.right, client.bottom, &keptBitmap_, &keptOld_);
        keptClient_ = clientSize;
    }
    if (keptDC_ && keptOld_ && BitBlt(keptDC_, 0, 0, client.right, client.bottom, memDC_, 0, 0, SRCCOPY)) {
        keptValid_ = 1;
        keptWidth_ = bw;
        keptHeight_ = bh;
    }
}

void PreviewCell::RenderThumbnail() {
    PhotoList* list = ThePhotoList();
    if (item_ < 0 || !background_ || !memDC_ || !list)
        return;
    RECT client = {};
    GetClientRect(&client);
    if (!list->DrawThumbnail(item_, memDC_, client.right / 2, client.bottom / 2))
        return;
    DrawPrintMark();
    // The band buffers still hold the previous item's pixels, so they are taken again. PrepareBand
    // must run before the band is drawn, or bandOffDC_ would contain it.
    bandPrepared_ = 0;
    if (selected_ && bandOnDC_) {
        PrepareBand();
        RECT b = BandRect();
        BitBlt(memDC_, b.left, b.top, bandSize_.cx, bandSize_.cy, bandOnDC_, 0, 0, SRCCOPY);
    }
}

void PreviewCell::DrawPrintMark() {
    CellResources& r = TheCellResources();
    PhotoList* list = ThePhotoList();
    if (r.noPim || !list)
        return;
    int state = list->GetPrintMatchState(item_);
    // -1 means not yet checked. The answer is stored in the list so that CheckIsPIM need not run
    // again for the item, and it runs only for a path with a fitting extension.
    if (state == -1) {
        char path[MAX_PATH] = "";
        list->GetItemPath(path, item_);
        state = path[0] && hasMarkExtension(path) && CheckIsPIM(path) ? 1 : 0;
        list->SetPrintMatchState(item_, state);
    }
    if (state != 1 || !r.pimMark)
        return;
    RECT mark = {box_.right - 19, box_.top + 2, box_.right - 3, box_.top + 18};
    // The mark's corners keep the thumbnail's pixels: it looks rounded.
    const POINT corners[4] = {
        {mark.left, mark.top}, {mark.right - 1, mark.top}, {mark.left, mark.bottom - 1}, {mark.right - 1, mark.bottom - 1}};
    COLORREF kept[4];
    for (int i = 0; i < 4; ++i)
        kept[i] = GetPixel(memDC_, corners[i].x, corners[i].y);
    OrloDibDisplay(memDC_, &mark, r.pimMark, 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        SetPixel(memDC_, corners[i].x, corners[i].y, kept[i]);
}

// The band sits in the box's lower left corner: a 24 x 20 band in the box {14, 19, 105, 80} gives
// {14, 60, 38, 80}.
RECT PreviewCell::BandRect() const {
    return RECT{box_.left, box_.bottom - bandSize_.cy, box_.left + bandSize_.cx, box_.bottom};
}

// Keeps the same piece of the thumbnail twice, once with the band blended in and once plain, so
// that selecting and deselecting are simple copies. memDC_ must not show the band yet.
void PreviewCell::PrepareBand() {
    if (bandPrepared_ || !bandOnDC_ || !bandOffDC_ || !memDC_)
        return;
    RECT b = BandRect();
    BitBlt(bandOnDC_, 0, 0, bandSize_.cx, bandSize_.cy, memDC_, b.left, b.top, SRCCOPY);
    BitBlt(bandOffDC_, 0, 0, bandSize_.cx, bandSize_.cy, memDC_, b.left, b.top, SRCCOPY);
    if (ImagePair* band = TheSkinImageTable().Find(kBandImage, 0))
        BlendImagePairToDC(bandOnDC_, band->image, band->mask, nullptr);
    bandPrepared_ = 1;
}

// Answers 1 only when the state changed. With redraw 0 the flag changes but the bitmap keeps its
// pixels; otherwise just the band's rectangle is exchanged and repainted.
int PreviewCell::SetSelected(int selected, int redraw) {
    selected = selected ? 1 : 0;
    if (selected == selected_)
        return 0;
    selected_ = selected;
    if (redraw && shown_ && background_ && bandOnDC_) {
        PrepareBand();
        RECT b = BandRect();
        BitBlt(memDC_, b.left, b.top, bandSize_.cx, bandSize_.cy, selected ? bandOnDC_ : bandOffDC_, 0, 0, SRCCOPY);
        if (IsAlive()) {
            InvalidateRect(hwnd_, &b, FALSE);
            UpdateWindow(hwnd_);
        }
    }
    return 1;
}

// The null brush leaves the inside alone, so the thumbnail stays visible. The shared pen is taken
// out of the DC again because ResetCellResources deletes it.
void PreviewCell::DrawFrame(HDC dc) {
    CellResources& r = TheCellResources();
    HGDIOBJ oldPen = SelectObject(dc, current_ ? r.focusPen : r.framePen);
    HGDIOBJ oldBrush = SelectObject(dc, frameBrush_);
    Rectangle(dc, box_.left, box_.top, box_.right, box_.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

void PreviewCell::SetFocusFrame(int current) {
    if ((current ? 1 : 0) == current_)
        return;
    SetFocusFrameNow(current);
}

// Draws straight on the window, over the old frame with the other pen; the bitmap needs no change,
// since Draw adds the frame from current_.
void PreviewCell::SetFocusFrameNow(int current) {
    current_ = current ? 1 : 0;
    if (!shown_ || !IsAlive())
        return;
    HDC dc = GetDC(hwnd_);
    DrawFrame(dc);
    ReleaseDC(hwnd_, dc);
}

// Takes a point in the parent's client coordinates. The margin around the box does not count as a
// hit, nor do the box's right and bottom edges.
int PreviewCell::HitTest(int x, int y) const {
    if (!IsAlive())
        return 0;
    POINT p = {x, y};
    MapWindowPoints(GetParent(hwnd_), hwnd_, &p, 1);
    return PtInRect(&box_, p) ? 1 : 0;
}

int PreviewCell::Draw(HDC dc, const PAINTSTRUCT*) {
    if (!shown_)
        return 1;
    HWND parent = GetParent(hwnd_);
    if (parent)
        SendMessageA(parent, kMsgCellPaint, 0, 0);
    RECT client = {};
    GetClientRect(&client);
    if (memDC_)
        BitBlt(dc, 0, 0, client.right, client.bottom, memDC_, 0, 0, SRCCOPY);
    DrawFrame(dc);
    if (parent)
        SendMessageA(parent, kMsgCellPaint, 5, 0);
    return 1;
}

LRESULT PreviewCell::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(hwnd);
    if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) {
        if (!parent)
            return 0;
        RECT mine = {}, theirs = {};
        ::GetWindowRect(hwnd, &mine);
        ::GetWindowRect(parent, &theirs);
        int x = GET_X_LPARAM(lParam) + mine.left - theirs.left;
        int y = GET_Y_LPARAM(lParam) + mine.top - theirs.top;
        return SendMessageA(parent, msg, wParam, MAKELPARAM(x, y));
    }
    if (msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP + 1)
        return parent ? SendMessageA(parent, msg, wParam, lParam) : 0;
    if (msg < kFrameMessageEnd)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    return parent ? SendMessageA(parent, msg, wParam, lParam) : 0;
}

// The capture brings moves outside the cell here too, which is how leaving is noticed. Taking it
// once per entry also keeps the tip from being sent again on every move. Releasing it leads to
// OnCaptureChanged, which ends the tip.
int PreviewCell::OnMouseMove(WPARAM, POINT point) {
    RECT client = {};
    GetClientRect(&client);
    if (PtInRect(&client, point)) {
        if (GetCapture() != hwnd_) {
            SetCapture();
            std::string text = TipText(GetInfo());
            tipShown_ = 1;
            SendToSharedObject(SOBJID_SCREENTIPS, 1, 0, reinterpret_cast<long>(text.c_str()), 0);
        }
    } else if (GetCapture() == hwnd_) {
        ReleaseCapture();
    }
    return 0;
}

int PreviewCell::OnCaptureChanged() {
    if (tipShown_) {
        tipShown_ = 0;
        SendToSharedObject(SOBJID_SCREENTIPS, 2, 0, 0, 0);
    }
    return 0;
}

std::string PreviewCell::FormatFileSize(uint32_t bytes) {
    char text[128] = "";
    if (bytes < 1024) {
        char format[64] = "";
        ResLibrary::LoadString(7010, format, sizeof format);
        std::snprintf(text, sizeof text, format[0] ? format : "%d", static_cast<int>(bytes));
        return text;
    }
    // From 1024 bytes on, the number counts units of 1024 and loses needless zeros: 2048 gives
    // "2", 1536 gives "1.5" and 1100 gives "1.07".
    double kilobytes = std::max(bytes / 1024.0, 0.01);
    std::snprintf(text, sizeof text, "%.2f", kilobytes);
    std::string number = text;
    if (number.size() >= 3 && number.compare(number.size() - 3, 3, ".00") == 0)
        number.erase(number.size() - 3);
    else if (!number.empty() && number.back() == '0')
        number.pop_back();
    // The unit is what string 56 has after its first "." and the two characters behind it.
    char unitFormat[64] = "";
    ResLibrary::LoadString(56, unitFormat, sizeof unitFormat);
    const char* dot = std::strchr(unitFormat, '.');
    std::string unit;
    // The three skipped characters are the precision and type of a number format: a string like
    // "%.2f KB" leaves " KB".
    if (dot && std::strlen(dot) >= 3)
        unit = dot + 3;
    return number + unit;
}

// For "C:\a\b.jpg", 1600 by 1200 and 1536 bytes, the lines are "b.jpg", "1600 X 1200 " and "1.5"
// with the unit. A path without a backslash is shown whole.
std::string PreviewCell::TipText(const ItemInfo& info) {
    const char* slash = std::strrchr(info.path, '\\');
    std::string name = slash ? slash + 1 : info.path;
    char size[64];
    std::snprintf(size, sizeof size, "%d X %d ", info.width, info.height);
    return name + "\n" + size + "\n" + FormatFileSize(info.fileSize);
}

}  // namespace browser
