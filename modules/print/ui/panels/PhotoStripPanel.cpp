/*
 * Keeps one square thumbnail per printed page in a child list window between two scroll buttons.
 * OnCreate records the strip area's margins and creates the list; StripRect then derives the area
 * from those margins for any panel size, and CellSide, TrimWidth and PlaceButtons all build on it.
 * Rebuild pulls page images from the canvas and passes them to AddThumbnail or ReplaceAt, while
 * TakeKey turns keys into a selection or a deletion and tells the module's main window.
 */
#include "PhotoStripPanel.h"

#include "LayoutCanvas.h"
#include "PhotoStripRules.h"
#include "PrintControlPanel.h"
#include "PrintSkinTables.h"

#include "support/ModuleShell.h"

#include <algorithm>

namespace print {
namespace {

constexpr int kKindPush = 1;
constexpr int kStripAreaElement = 23;
constexpr UINT kMsgStripSelection = 2104, kMsgPageViewChanged = 2113;
constexpr char kBack[] = "pt_36", kForward[] = "pt_37";

const PanelControlSpec kButtons[] = {
    {kBack, -1, kAnchorLeft | kAnchorTop, 17, kKindPush},
    {kForward, -1, kAnchorRight | kAnchorTop, 18, kKindPush},
};

}  // namespace

PhotoStripPanel::PhotoStripPanel() : PrintSubPanel("pt_filelist") {}

PhotoStripPanel::~PhotoStripPanel() { delete strip_; }

// Uses the size and offsets captured in OnCreate, so the result means something only after that.
// The skin part's four content values then shrink the area on each side.
RECT PhotoStripPanel::StripRect(const RECT& client) const {
    RECT area = {};
    AnchorRect(&area, &areaSize_, &areaOffsets_, &client, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
    const SkinModuleTables& tables = PrintModuleSkinTables();
    if (kStripAreaElement < tables.buttonPartCount) {
        const int* m = tables.buttonParts[kStripAreaElement].content;
        area.left += m[0];
        area.top += m[1];
        area.right -= m[2];
        area.bottom -= m[3];
    }
    // The area keeps at least one pixel each way, so cell sides computed from it stay positive.
    if (area.bottom <= area.top)
        area.bottom = area.top + 1;
    if (area.right <= area.left)
        area.right = area.left + 1;
    return area;
}

int PhotoStripPanel::CellSide() const {
    RECT c = {};
    if (window_)
        ::GetClientRect(window_, &c);
    const RECT r = StripRect(c);
    return r.bottom - r.top;
}

int PhotoStripPanel::OnCreate() {
    for (const PanelControlSpec& spec : kButtons) {
        TrlSetCaptionFormat(window_, spec.name, 6);
        ComposePanelButton(this, spec);
    }
    RECT c = {};
    ::GetClientRect(window_, &c);
    // Margins of 20 pixels at the sides and 2 above and below, the starting values before the
    // skin's "thumbarea" is looked up.
    RECT area = {20, 2, c.right - 20, c.bottom - 2};
    TrlGetControlRect(window_, "thumbarea", &area);
    for (const char* place : {"thumbarea", "filelist"})
        if (HWND w = TrlFindControl(window_, place))
            ShowWindow(w, SW_HIDE);
    // Must come before the StripRect call below, which reads both captured values.
    CaptureLayout(&areaOffsets_, &areaSize_, &area, &c);
    RECT next = {};
    if (TrlGetControlRect(window_, kForward, &next))
        nextFromRight_ = c.right - next.right;

    const RECT r = StripRect(c);
    strip_ = new PageStripWnd;
    const int side = r.bottom - r.top;
    strip_->SetCellSize(side, side, -1);
    // A strip that cannot be created is dropped and the panel still reports success; the other
    // methods therefore test strip_ before using it.
    if (!strip_->Create(window_, &r, nullptr, 0)) {
        delete strip_;
        strip_ = nullptr;
        return 1;
    }
    strip_->SetNotifyTarget(GetModuleMainWindow());
    strip_->MoveTo(&r, 1, 1);
    ShowWindow(strip_->GetHwnd(), SW_SHOW);
    return 1;
}

// The back button keeps its place at the left, the forward button its
// distance from the right edge; the strip fills the area between.
void PhotoStripPanel::PlaceButtons() {
    RECT c = {};
    ::GetClientRect(window_, &c);
    RECT b = {};
    if (TrlGetControlRect(window_, kForward, &b)) {
        const int w = b.right - b.left;
        b.right = c.right - nextFromRight_;
        b.left = b.right - w;
        PlacePanelControl(window_, kForward, b);
    }
    if (!strip_ || !strip_->GetHwnd())
        return;
    const RECT r = StripRect(c);
    // The rectangle is in this panel's client coordinates, so the strip has to be its child before
    // it is moved.
    if (GetParent(strip_->GetHwnd()) != window_)
        SetParent(strip_->GetHwnd(), window_);
    strip_->MoveTo(&r, 1, 1);
}

int PhotoStripPanel::MoveTo(const RECT* rect, int repaint) {
    // The width is trimmed before the base class moves the window; the buttons and strip follow
    // afterwards because they are placed from the new client size.
    RECT trimmed = rect ? TrimWidth(*rect) : RECT{};
    const int moved = SkinPanel::MoveTo(rect ? &trimmed : nullptr, repaint);
    PlaceButtons();
    return moved;
}

RECT PhotoStripPanel::TrimWidth(const RECT& proposed) const {
    RECT out = proposed;
    const RECT client = {0, 0, proposed.right - proposed.left, proposed.bottom - proposed.top};
    const RECT r = StripRect(client);
    const int cell = r.bottom - r.top;
    const int w = r.right - r.left;
    if (cell <= 0 || w <= 1)
        return out;
    // Cuts the remainder off the right edge. With a cell of 60 and a strip 400 wide, 399 % 61 is
    // 33, leaving 367 = 6 * 61 + 1.
    out.right -= (w - 1) % (cell + 1);
    return out;
}

HGLOBAL PhotoStripPanel::SetBackground(HGLOBAL dib) {
    HGLOBAL old = SkinPanel::SetBackground(dib);
    if (strip_)
        strip_->Refresh();
    return old;
}

int PhotoStripPanel::Command(int code) {
    if (code != 400 && code != 401)
        return 0;
    if (strip_)
        strip_->Step(code == 401 ? 1 : 0, 1);
    return 1;
}

int PhotoStripPanel::TakeKey(WPARAM key) {
    if (!strip_ || !strip_->GetHwnd())
        return 0;
    // Focus must be on the list window itself; a key taken at either end of the pages still
    // returns 1, though nothing moves.
    const StripKey k = PhotoStripKey(static_cast<UINT>(key), GetFocus() == strip_->GetHwnd(),
                                     strip_->GetCurrentIndex(), strip_->GetCount());
    if (!k.taken)
        return 0;
    HWND module = GetModuleMainWindow();
    if (k.action == StripAction::ShowPage) {
        // The strip is selected first, then the main window is told the 0-based page.
        Select(k.page);
        SendMessageA(module, kMsgStripSelection, 1, k.page);
    } else if (k.action == StripAction::DeletePhoto && canvas_) {
        canvas_->Delete();
        SendMessageA(module, kMsgPageViewChanged, 0, static_cast<LPARAM>(-1));
    }
    return 1;
}

void PhotoStripPanel::Rebuild(int first, int last) {
    if (!strip_ || !canvas_)
        return;
    const int pages = canvas_->PageCount();
    // Surplus items go from the end, so the indexes of those that stay do not shift.
    while (strip_->GetCount() > pages)
        RemoveAt(strip_->GetCount() - 1);
    const int side = CellSide();
    first = std::max(first, 0);
    // A negative or too large last means the final page: with 5 pages, both -1 and 9 become 4.
    // With no pages it becomes -1 and the loop does not run.
    last = last < 0 || last >= pages ? pages - 1 : last;
    for (int page = first; page <= last; ++page) {
        HGLOBAL dib = canvas_->RenderPageImage(SIZE{side, side}, page, 1);
        if (!dib)
            continue;
        if (page < strip_->GetCount())
            ReplaceAt(page, dib);
        else
            AddThumbnail(dib);
    }
    Select(canvas_->CurrentPage());
}

void PhotoStripPanel::Clear() {
    if (strip_)
        strip_->Clear();
}

int PhotoStripPanel::AddThumbnail(HGLOBAL dib) {
    if (!strip_ || !dib)
        return 0;
    ThumbItemDesc desc = {};
    desc.source = dib;
    if (!strip_->AddItem(&desc, 1)) {
        // An image the list refuses is freed here, so the caller must not use or free it after a
        // failed add.
        GlobalFree(dib);
        return 0;
    }
    strip_->Scroll(kListScrollToEnd, 1);
    // Paints at once, so thumbnails appear one by one while Rebuild is still rendering.
    UpdateWindow(strip_->GetHwnd());
    return 1;
}

int PhotoStripPanel::ReplaceAt(int index, HGLOBAL dib) {
    if (!strip_ || !dib)
        return 0;
    if (!strip_->SetImageAt(dib, index, 1)) {
        // Same ownership as in AddThumbnail: a refused image is freed here.
        GlobalFree(dib);
        return 0;
    }
    InvalidateRect(strip_->GetHwnd(), nullptr, FALSE);
    return 1;
}

int PhotoStripPanel::RemoveAt(int index) { return strip_ ? strip_->RemoveItem(index, 1) : 0; }

int PhotoStripPanel::Select(int index) {
    if (!strip_ || !strip_->SelectItem(index, 1))
        return 0;
    strip_->ScrollToCurrent(1);
    return 1;
}

}  // namespace print
