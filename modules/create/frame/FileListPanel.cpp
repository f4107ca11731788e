// The file list "cr_filelist": the thumbnail strip of the open photos with
// its previous and next buttons. The strip is the panel's own, or the one the
// hand-over record lends when another module made it.
#include "CreateFrame.h"

#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"

namespace create {

namespace {

// The content rectangle of this skin region is the room left for the thumbnails inside the
// anchored area; see stripRect.
constexpr int kStripRegion = 48;
constexpr int kCellRegion = 12;
// Both go to the module's main window from OnKey, which leaves the stepping and closing to the
// module.
constexpr UINT kMsgStep = 2057, kMsgClose = 2056;
constexpr int kNoMargins[4] = {0, 0, 0, 0};
// Stands in wherever spec_ is null, so OnCreate and SetBackground have a spec to read even when
// none was set.
const FileListSpec kCreateSpec;

}  // namespace

FileListPanel::~FileListPanel() {
    ForgetLibraryBackground(*this);
    if (!strip_)
        return;
    // An owned strip is taken out of the hand-over record before it is deleted, because OnCreate
    // of another panel would otherwise call GetHwnd through a dead pointer. For a borrowed strip
    // the record is compared first: strip_ is followed only while the record still names it.
    if (owns_) {
        if (HandOverRecord* record = HandOverInKey(); record && record->strip == strip_)
            record->strip = nullptr;
        delete strip_;
    } else if (HandOverRecord* record = HandOverInKey(); !record || record->strip != strip_) {
        // The panel that made the strip is gone and deleted it with itself.
    } else if (HWND owner = strip_->OwnerPanel();
               owner && IsWindow(owner) && strip_->GetHwnd() && GetParent(strip_->GetHwnd()) == window_) {
        // A borrowed strip still held goes back under the panel that made it,
        // so it never outlives its parent window; one taken back already stays.
        ShowWindow(strip_->GetHwnd(), SW_HIDE);
        SetParent(strip_->GetHwnd(), owner);
    }
    strip_ = nullptr;
}

// Stretches the area captured by OnCreate with all four sides of the client, then takes off the
// skin region's border. The result is at least one pixel high: a top and bottom both at 10 give a
// bottom of 11. The height is also the side of a cell, so a flat panel cannot produce a zero or
// negative cell size.
RECT FileListPanel::stripRect(const RECT& client) const {
    RECT area = {};
    AnchorRect(&area, &areaSize_, &areaOffsets_, &client, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
    RECT inner = area;
    TheSkinRegionTable().GetContentRect(&inner, &area, kStripRegion);
    if (inner.bottom <= inner.top)
        inner.bottom = inner.top + 1;
    return inner;
}

// Cells are square, so the strip's inner height serves as both sides. It is measured from the
// window as it stands now, and without a window from an empty client.
SIZE FileListPanel::CellSize() const {
    RECT c = {};
    if (window_)
        ::GetClientRect(window_, &c);
    RECT r = stripRect(c);
    return SIZE{r.bottom - r.top, r.bottom - r.top};
}

int FileListPanel::OnCreate() {
    const FileListSpec& spec = spec_ ? *spec_ : kCreateSpec;
    for (const char* name : {"previouthumb", "nextthumb"})
        TrlSetCaptionFormat(window_, name, spec.captionFormat);
    RECT c = {};
    ::GetClientRect(window_, &c);
    // The result of the lookup below is not tested, so the area starts with usable values: 20
    // pixels in from the left and right, 2 from the top and bottom.
    RECT area = {20, 2, c.right - 20, c.bottom - 2};
    TrlGetControlRect(window_, "thumbarea", &area);
    // The control only marks a place in the skin; the strip takes its room.
    if (HWND place = TrlFindControl(window_, "thumbarea"))
        ShowWindow(place, SW_HIDE);
    // Has to run before the first stripRect call, which works from the offsets and size stored
    // here.
    CaptureLayout(&areaOffsets_, &areaSize_, &area, &c);
    RECT r = stripRect(c);

    HandOverRecord* record = HandOverInKey();
    // The window is checked as well as the pointer, so a strip whose window has been destroyed is
    // not borrowed and the panel makes its own.
    if (record && record->strip && record->strip->GetHwnd() && IsWindow(record->strip->GetHwnd())) {
        // The cast is unchecked: whoever fills the record must put a PhotoStrip there.
        strip_ = static_cast<PhotoStrip*>(record->strip);
        owns_ = 0;
        SetParent(strip_->GetHwnd(), window_);
    } else {
        strip_ = new PhotoStrip();
        owns_ = 1;
        const int side = r.bottom - r.top;
        strip_->SetCellSize(side, side, kCellRegion);
        // Without a window the strip is dropped but the panel is still created. The other methods
        // test strip_ and then do nothing or answer 0.
        if (!strip_->Create(window_, &r, nullptr, 0)) {
            delete strip_;
            strip_ = nullptr;
            owns_ = 0;
            return 1;
        }
        // A panel that borrows this strip later reads this window in its destructor to know where
        // to give the strip back.
        strip_->SetOwnerPanel(window_);
    }
    // Set for a borrowed strip too, since it may still be notifying the module that lent it.
    strip_->SetNotifyTarget(GetModuleMainWindow());
    strip_->MoveTo(&r, 1, 1);
    SetWindowPos(strip_->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(strip_->GetHwnd(), SW_SHOW);
    return 1;
}

// Besides resizing, this takes the strip back: if another panel has moved it under its own window,
// it returns here, is shown again and notifies this module. The borrower's destructor then finds a
// different parent and leaves the strip alone.
void FileListPanel::layoutStrip() {
    if (!strip_ || !strip_->GetHwnd())
        return;
    RECT c = {};
    ::GetClientRect(window_, &c);
    RECT r = stripRect(c);
    if (GetParent(strip_->GetHwnd()) != window_)
        SetParent(strip_->GetHwnd(), window_);
    if (!IsWindowVisible(strip_->GetHwnd()))
        ShowWindow(strip_->GetHwnd(), SW_SHOW);
    strip_->SetNotifyTarget(GetModuleMainWindow());
    strip_->MoveTo(&r, 1, 1);
}

// The base class moves the window first, because the button and strip positions below are computed
// from the new client size.
int FileListPanel::MoveTo(const RECT* rect, int repaint) {
    int moved = SkinPanel::MoveTo(rect, repaint);
    for (const char* name : {"previouthumb", "nextthumb"}) {
        RECT b = {};
        if (!TrlGetControlRect(window_, name, &b))
            continue;
        // The next button keeps its distance from the right edge.
        if (name[0] == 'n' && rect) {
            RECT c = {};
            ::GetClientRect(window_, &c);
            const int w = b.right - b.left;
            RECT laid = {};
            TrlControlLayout layout = {};
            if (TrlGetControlLayout(window_, name, &layout))
                laid = layout.rect;
            // With a width_ of 800 and a laid-out right edge of 790 the gap is 10. A client 1000
            // wide then puts the right edge at 990, and a button 30 wide starts at 960.
            const int fromRight = width_ - laid.right;
            b.right = c.right - fromRight;
            b.left = b.right - w;
        }
        if (HWND button = TrlFindControl(window_, name))
            MoveWindowIfChanged(button, &b, 1);
    }
    layoutStrip();
    return moved;
}

// Answers what the base class returns for the old background. With a null dib nothing is drawn and
// the buttons keep their present pictures.
HGLOBAL FileListPanel::SetBackground(HGLOBAL dib) {
    const FileListSpec& spec = spec_ ? *spec_ : kCreateSpec;
    // The strip's frame goes into the new background first.
    if (dib && spec.frameImage >= 0 && window_) {
        RECT c = {}, area = {};
        ::GetClientRect(window_, &c);
        // Uses the whole anchored area and not stripRect, so that the frame's border lies around
        // the thumbnails.
        AnchorRect(&area, &areaSize_, &areaOffsets_, &c, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
        if (ImagePair* pair = TheSkinImageTable().Find(spec.frameImage, 0))
            if (HGLOBAL drawn = RenderResampleHMaskPair(dib, pair, &area, kNoMargins)) {
                COrloExtention::PaintDibOnDib(dib, drawn, &area);
                GlobalFree(drawn);
            }
    }
    // Must come after the frame is painted and before the buttons: CropBackground below cuts from
    // the panel's background, which by then has to be the new one.
    HGLOBAL old = SkinPanel::SetBackground(dib);
    // The buttons: their pictures per state over the background under them.
    struct Button {
        const char* name;
        int image;
    };
    for (Button b : {Button{"previouthumb", spec.previousImage}, Button{"nextthumb", spec.nextImage}}) {
        HWND button = dib && b.image >= 0 ? TrlFindControl(window_, b.name) : nullptr;
        RECT r = {};
        if (!button || !GetChildRect(button, &r))
            continue;
        const int states = TheSkinImageTable().GetStateCount(b.image);
        // Counts the faces really made, so a button for which no picture could be drawn keeps its
        // caption.
        int drawn = 0;
        for (int state = 0; state < states && state < 4; ++state) {
            ImagePair* pair = TheSkinImageTable().Find(b.image, state);
            HGLOBAL under = pair ? CropBackground(&r) : nullptr;
            if (!under)
                continue;
            // The crop starts at its own origin, so the button's rectangle is shifted to zero:
            // 20..50 across becomes 0..30.
            const RECT local = {0, 0, r.right - r.left, r.bottom - r.top};
            if (HGLOBAL face = RenderResampleHMaskPair(under, pair, &local, kNoMargins)) {
                TrlSetButtonImage(window_, b.name, state, face);
                GlobalFree(face);
                ++drawn;
            }
            GlobalFree(under);
        }
        // A picture that says what the button does replaces its caption;
        // the skin's own plates keep theirs.
        if (drawn && !spec.captions)
            TrlSetControlText(window_, b.name, "");
    }
    if (strip_)
        strip_->Refresh();
    return old;
}

// Narrows the proposed width until whole cells fit, with one pixel between neighbours. For a strip
// 500 wide and cells of 60, 500 % 61 is 12, so 13 pixels go and 487 remain: eight cells and seven
// gaps. A strip of 488 loses just 1 and also ends at 487.
RECT FileListPanel::TrimWidth(const RECT& proposed) const {
    RECT out = proposed;
    if (!strip_)
        return out;
    // stripRect expects client coordinates, so the proposed rectangle is moved to the origin
    // first.
    RECT client = {0, 0, proposed.right - proposed.left, proposed.bottom - proposed.top};
    RECT r = stripRect(client);
    const int cell = CellSize().cx;
    if (cell <= 0)
        return out;
    const int w = r.right - r.left;
    out.right -= (w % (cell + 1)) + 1;
    return out;
}

int FileListPanel::AddFile(HGLOBAL thumbnail) {
    if (!strip_ || !thumbnail)
        return 0;
    ThumbItemDesc desc = {};
    desc.source = thumbnail;
    if (!strip_->AddItem(&desc, 1))
        return 0;
    // New items go in view at once, even when the strip had been scrolled back.
    strip_->Scroll(kListScrollToEnd, 1);
    InvalidateRect(strip_->GetHwnd(), nullptr, FALSE);
    return 1;
}

int FileListPanel::SetCurrentImage(HGLOBAL thumbnail) {
    if (!strip_ || !thumbnail)
        return 0;
    if (!strip_->SetCurrentImage(thumbnail, 1)) {
        // A picture the strip refuses is freed here, so its handle must not be used after that.
        GlobalFree(thumbnail);
        return 0;
    }
    return 1;
}

int FileListPanel::RemoveCurrent() { return strip_ ? strip_->RemoveSelected(1) : 0; }

int FileListPanel::RemoveAt(int index) { return strip_ ? strip_->RemoveItem(index, 1) : 0; }

int FileListPanel::Select(int index) {
    if (!strip_)
        return 0;
    if (!strip_->SelectItem(index, 1))
        return 0;
    // Runs only after a successful selection, so a refused index leaves the view where it was.
    strip_->ScrollToCurrent(1);
    return 1;
}

// Keys count only while the strip itself has the focus; otherwise 0 leaves them to others. The
// step message carries 0 for back and 1 for forward, the same values OnCommand passes to Step.
// Delete removes nothing here, it only sends the module its message.
int FileListPanel::OnKey(UINT key) {
    if (!strip_ || !strip_->GetHwnd() || GetFocus() != strip_->GetHwnd())
        return 0;
    HWND module = GetModuleMainWindow();
    switch (key) {
    case VK_LEFT:
        SendMessageA(module, kMsgStep, 0, 0);
        return 1;
    case VK_RIGHT:
        SendMessageA(module, kMsgStep, 1, 0);
        return 1;
    case VK_DELETE:
        SendMessageA(module, kMsgClose, 0, 0);
        return 1;
    default:
        return 0;
    }
}

int FileListPanel::OnCommand(int id, int, int) {
    if (id != 400 && id != 401)
        return 0;
    if (strip_) {
        // Gives the strip the focus after a button click, so that the arrow keys pass the focus
        // test in OnKey.
        strip_->SetFocus();
        strip_->Step(id == 401 ? 1 : 0, 1);
    }
    // The two ids belong to this panel, so they count as handled even without a strip.
    return 1;
}

}  // namespace create
