/*
 * Shows a tree of entries, read from a description file, as a column of skinned child controls,
 * with the chosen tool's option panel below the last one. LayoutEntries walks the tree, creates
 * controls when they first become visible, stacks them and redraws the dirty ones. Clicks arrive
 * through Command, which opens groups and calls SelectOptionPanel, while slider, edit and button
 * messages go on to an option panel. Option panels are made on first use, kept in panels_ and
 * deleted with this object. OnCreate has to run first, since it fills the part offsets and loads
 * the description.
 */
#include "EnhanceControlPanel.h"

#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/ScopedResFont.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace enhance {

namespace {

// The first four names are indexed by an entry's level, 0 to 3, so their order matters;
// kAutoHidePart is the index of the last.
constexpr const char* kPartNames[EnhanceControlPanel::kParts] = {"layer0", "layer1", "layer2", "layer3", "autohide"};
constexpr int kAutoHidePart = 4;
// The auto-hide box's picture (a composite check box with its caption);
// named apart from the create panel's member, which would hide it in members.
constexpr int kAutoHidePicture = 79;
constexpr DWORD kEntryStyle = 0x44000000;  // WS_CHILD | WS_CLIPSIBLINGS
constexpr unsigned kAutoHideAnchors = 9;   // left and bottom
// A bit of state_, toggled by each click on the auto-hide box.
constexpr int kAutoHideMode = 0x100;
constexpr UINT kMsgShowPanel = 2035;
constexpr UINT kMsgRelayout = 2025;
constexpr const char* kScratchDialog = "ed_scratchremovdlg";
// Fills of the entries' state images (normal, pointer over, checked or
// pressed); the last is dark enough for the white caption of that state.
constexpr COLORREF kEntryFill[3] = {RGB(0xF4, 0xF1, 0xEC), RGB(0xDC, 0xEC, 0xE8), RGB(0x30, 0x70, 0x66)};
// Caption colours (normal, pointer over, checked or pressed): tools, check
// boxes and push buttons, and the group headers of level 2.
constexpr COLORREF kEntryInk[3] = {0x92493C, 0x92493C, 0xFFFFFF};
constexpr COLORREF kHeaderInk[3] = {0xAB6264, 0xBC3838, 0xBC3838};

// Indexed by the option panel number, which an entry carries in lParam2.
constexpr const char* kPanelScreens[kOptionPanelCount] = {"ed_select",         "ed_crop",         "ed_autoenhance",
                                                          "ed_redeye",         "ed_brightcontrast", "ed_colorbalance",
                                                          "ed_focus",          "ed_resize"};

// The kinds as showEntry uses them: 0 static text, 1 push button, 2 radio, 3 check box.
int entryKind(const ControlPanelItem* item) { return int(item->style & ControlPanelItem::kKindMask); }

// The caption colours of an entry by the library's image states (0 normal,
// 1 pointer over, 2 pressed, 3 disabled, 4 checked, 5 checked under the
// pointer); a static text keeps the normal ink although it takes no clicks.
void setEntryInk(HWND panel, const ControlPanelItem* item, int kind) {
    const COLORREF* ink = kind == 2 && item->level == 2 ? kHeaderInk : kEntryInk;
    // Disabled maps to the normal ink, which is how a static text keeps it: showEntry disables its
    // window.
    const int states[6] = {0, 1, 2, 0, 2, 2};
    for (int state = 0; state < 6; ++state)
        TrlSetCaptionColor(panel, item->name, state, ink[states[state]]);
}

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

// A negative id or a picture the skin lacks gives 0 x 0, which callers take as "no picture".
SIZE imageSize(int id) {
    SIZE s{0, 0};
    if (id < 0)
        return s;
    if (ImagePair* pair = TheSkinImageTable().Find(id, 0)) {
        int w = 0, h = 0;
        GetSkinImageSize(pair, &w, &h);
        s = {w, h};
    }
    return s;
}

int textWidth(const char* text, int bold) {
    HDC dc = GetDC(nullptr);
    SIZE s{0, 0};
    {
        // The inner block ends the font holder's life while dc is still valid, before ReleaseDC.
        const ScopedResFont chosen(dc, bold ? 1 : 0);
        GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &s);
    }
    ReleaseDC(nullptr, dc);
    return s.cx;
}

// Empty means the default file in the module's folder. OnCreate reads the path once, so it has to
// be set before the panel is created.
char g_descriptionPath[MAX_PATH] = {};

// The opaque part (mask 128 and above) of a picture's mask stretched to w x h,
// as a region of row spans; null when nothing is opaque or the mask is not 8-bit.
HRGN maskRegion(HGLOBAL mask, int w, int h) {
    HGLOBAL stretched = mask ? ResampleDib(mask, w, h) : nullptr;
    if (!stretched)
        return nullptr;
    HRGN region = nullptr;
    {
        // The view lives in its own block so that it is gone before the memory is freed.
        DibView v(stretched);
        // The depth is tested in the loop condition, so a mask of another depth runs no row and
        // the region stays null.
        for (int y = 0; v.depth(8) && y < v.height; ++y) {
            const BYTE* row = v.rowFromTop(y);
            for (int x = 0; x < v.width;) {
                // Mask values 0, 200, 200, 50, 255 give the spans 1 to 3 and 4 to 5, the right end
                // excluded as CreateRectRgn expects.
                while (x < v.width && row[x] < 128)
                    ++x;
                const int start = x;
                while (x < v.width && row[x] >= 128)
                    ++x;
                // Clear pixels up to the row's end leave x at start, and there is no span to add.
                if (x == start)
                    continue;
                HRGN span = CreateRectRgn(start, y, x, y + 1);
                // The first span becomes the region itself; later ones are merged into it and
                // deleted. The caller owns the result.
                if (!region) {
                    region = span;
                } else {
                    CombineRgn(region, region, span, RGN_OR);
                    DeleteObject(span);
                }
            }
        }
    }
    GlobalFree(stretched);
    return region;
}

}  // namespace

void EnhanceControlPanel::SetDescriptionPath(const char* path) { lstrcpynA(g_descriptionPath, path ? path : "", MAX_PATH); }

const char* OptionPanelScreen(int index) {
    return index >= 0 && index < kOptionPanelCount ? kPanelScreens[index] : nullptr;
}

EnhanceControlPanel::EnhanceControlPanel() : DoWhatPanel("ed_dowhat") {}

EnhanceControlPanel::~EnhanceControlPanel() {
    // Taken by reference so that the slot itself is cleared, not a copy of the pointer.
    for (EnhanceOptionPanel*& p : panels_) {
        delete p;
        p = nullptr;
    }
}

EnhanceOptionPanel* EnhanceControlPanel::Panel(int index) const {
    return index >= 0 && index < kOptionPanelCount ? panels_[index] : nullptr;
}

EnhancePhotoWnd* EnhanceControlPanel::canvas() const {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    return screen ? screen->EnhanceCanvas() : nullptr;
}

void EnhanceControlPanel::toScreen(UINT message, WPARAM w, LPARAM l) {
    if (parent_)
        ModuleFrame::RouteScreenMessage(parent_, message, w, l);
}

int EnhanceControlPanel::OnCreate() {
    // Cleared first, because LayoutEntries below can already select an option panel through
    // showEntry.
    currentIndex_ = -1;
    current_ = nullptr;
    RECT c = {};
    ::GetClientRect(window_, &c);
    for (int i = 0; i < kParts; ++i) {
        RECT r = {};
        TrlGetControlRect(window_, kPartNames[i], &r);
        // Each part's margins and size are kept relative to the client area, so later layouts can
        // place entries at another window size.
        CaptureLayout(&offsets_[i], &sizes_[i], &r, &c);
    }
    autoHideSized_ = 0;
    // A result of 0 is no error here: LayoutEntries measures again while autoHideSized_ is 0.
    measureAutoHideBox();

    char path[MAX_PATH] = {};
    if (g_descriptionPath[0]) {
        lstrcpynA(path, g_descriptionPath, MAX_PATH);
    } else {
        GetModuleFolder(path);
        // Appends the file name to the folder, limited to the space left in the buffer.
        std::snprintf(path + std::strlen(path), sizeof path - std::strlen(path), "%s", kControlPanelFile);
    }
    description_ = std::make_unique<ControlPanelXml>(path);
    description_->LoadTree();
    // Groups start collapsed except the one holding the default tool, whose
    // first radio then selects the auto-enhance panel.
    ControlPanelItem* fallback = description_->FindItem(kDefaultToolEntry, nullptr);
    for (ControlPanelItem* i = description_->Root(); i; i = description_->NextItem(i, 1))
        if (i->level == 2 && (i->style & ControlPanelItem::kCanExpand) && !(fallback && fallback->parent == i))
            i->state &= ~ControlPanelItem::kExpanded;

    // A first entry wider than its level's part widens parts 0 to 2 on both sides.
    ControlPanelItem* first = description_->Root();
    // Entries without text are not shown, so the first one with text is measured.
    while (first && !first->text[0])
        first = description_->NextItem(first, 0);
    if (first && first->level >= 0 && first->level < 4) {
        int needed = textWidth(first->text, (first->style & ControlPanelItem::kBold) ? 1 : 0);
        if (first->lParam1 >= 0)
            needed += std::abs(int(imageSize(first->lParam1).cx));
        const int have = sizes_[first->level].cx;
        if (needed > have) {
            // An odd rest goes to the right: a grow of 7 moves the left edge by 3 and the right
            // edge by 4, so the width gains exactly 7.
            const int grow = needed - have;
            for (int i = 0; i <= 2; ++i) {
                offsets_[i].left -= grow / 2;
                offsets_[i].right += grow - grow / 2;
                sizes_[i].cx += grow;
            }
        }
    }

    RECT box = {};
    AnchorRect(&box, &sizes_[kAutoHidePart], &offsets_[kAutoHidePart], &c, kAutoHideAnchors);
    const char* boxName = autoHideName();
    autoHideBox_ = TrlCreateControl(TRL_CHECKBOX, boxName, window_, kEntryStyle, box.left, box.top, box.right, box.bottom);
    if (autoHideBox_) {
        // The box's picture carries its caption; until it is there the library writes it.
        char caption[64] = "";
        if (!autoHideSized_ && ResLibrary::LoadString(345, caption, sizeof caption) > 0)
            TrlSetControlText(window_, boxName, caption);
        // The control has no state images yet; the layout below draws them.
        autoHideDirty_ = 1;
        ShowWindow(autoHideBox_, SW_SHOW);
    }
    LayoutEntries();
    StartPanelScript();
    return 1;
}

int EnhanceControlPanel::MoveTo(const RECT* rect, int repaint) {
    // The create list's own layout has nothing to lay out here.
    const int moved = SkinPanel::MoveTo(rect, repaint);
    // Comes before placeOptionPanel, which needs the new entriesBottom_.
    LayoutEntries();
    placeOptionPanel();
    return moved;
}

HGLOBAL EnhanceControlPanel::SetBackground(HGLOBAL dib) {
    // Without a live window dib is not taken over and null is returned.
    if (!IsAlive())
        return nullptr;
    HGLOBAL old = SkinPanel::SetBackground(dib);
    // Entries without a holder are skipped, as showEntry marks them dirty when it makes their
    // control.
    for (ControlPanelItem* i = description_ ? description_->Root() : nullptr; i; i = description_->NextItem(i, 1))
        if (i->data)
            holderOf(i)->dirty = 1;
    autoHideDirty_ = 1;
    LayoutEntries();
    // Cut after the layout, from the new background, so the option panel continues the picture
    // around it.
    cutOptionBackground();
    return old;
}

void EnhanceControlPanel::cutOptionBackground() {
    if (!current_ || !current_->IsAlive() || !background_)
        return;
    RECT r = {};
    GetChildRect(current_->GetHwnd(), &r);
    // The panel hands back its former piece, which is freed here; the new piece then belongs to
    // the panel.
    if (HGLOBAL piece = CropBackground(&r))
        if (HGLOBAL previous = current_->SetBackground(piece))
            GlobalFree(previous);
}

// Makes the holder on first request, so code that only wants to look tests item->data first.
EnhanceControlPanel::Holder* EnhanceControlPanel::holderOf(ControlPanelItem* item) {
    if (!item->data)
        item->data = new Holder();
    return static_cast<Holder*>(item->data);
}

void EnhanceControlPanel::LayoutEntries() {
    if (!window_ || !description_)
        return;
    RECT c = {};
    ::GetClientRect(window_, &c);
    // The column starts at the top of part 0, whatever level the first entry has.
    int y = offsets_[0].top;
    ControlPanelItem* previous = nullptr;
    for (ControlPanelItem* item = description_->Root(); item; item = description_->NextItem(item, 1)) {
        // The level test also guards the indexing of sizes_ and offsets_ below.
        const bool shown = item->text[0] && description_->IsItemVisible(item) && item->level >= 0 && item->level < 4;
        if (!shown) {
            // A hidden entry that has no control yet gets none; its creation waits until it is
            // first shown.
            if (item->data && holderOf(item)->window)
                ShowWindow(holderOf(item)->window, SW_HIDE);
            continue;
        }
        const int level = item->level;
        // The left margin and height come from the level's part, while the right edge follows the
        // window: with a client width of 200 and a right offset of -10 the row ends at 190.
        RECT row = {offsets_[level].left, y, c.right + offsets_[level].right, y + sizes_[level].cy};
        if (item->lParam1 >= 0) {
            const SIZE image = imageSize(item->lParam1);
            // A header with a picture that follows an open group's tools is set off by 3 more
            // pixels.
            if (level == 2 && previous && previous->level == 3)
                OffsetRect(&row, 0, 3);
            // The row is as tall as the taller of part and picture, so the picture is not squeezed
            // in height.
            row.bottom = row.top + std::max<LONG>(sizes_[level].cy, image.cy);
            // The first tool of a group is the exception and keeps its part's height even under a
            // taller picture.
            if (level == 3 && !item->prevSibling) {
                row.bottom = row.top + sizes_[3].cy;
            }
        }
        showEntry(item, row);
        // A header at y 40 with height 30 ends at 70, and the next entry starts at 73; other
        // levels follow without a gap.
        y = row.bottom + (level == 2 ? 3 : 0);
        // This is the last entry shown, not the last in the tree, so hidden tools do not cause the
        // extra gap.
        previous = item;
    }
    entriesBottom_ = y;
    if (autoHideBox_) {
        // The skin's pictures may come after the panel was made.
        if (!autoHideSized_ && measureAutoHideBox())
            TrlSetControlText(window_, autoHideName(), "");
        RECT box = {};
        AnchorRect(&box, &sizes_[kAutoHidePart], &offsets_[kAutoHidePart], &c, kAutoHideAnchors);
        // The state images are made to the box's rectangle and cut from the background under it,
        // so a move or new size calls for new ones.
        if (MoveWindowIfChanged(autoHideBox_, &box, 1))
            autoHideDirty_ = 1;
        if (autoHideDirty_)
            drawAutoHideImages();
    }
}

const char* EnhanceControlPanel::autoHideName() const {
    // The box is created and later addressed by this name, so both must get the same answer.
    return description_ && description_->AutoHide()[0] ? description_->AutoHide() : "autohidebox";
}

int EnhanceControlPanel::measureAutoHideBox() {
    const SIZE s = imageSize(kAutoHidePicture);
    if (s.cx <= 0 || s.cy <= 0)
        return 0;
    // The picture's size replaces that of the skin's part; the part's offsets stay and still
    // anchor the box.
    sizes_[kAutoHidePart] = s;
    autoHideSized_ = 1;
    autoHideDirty_ = 1;
    return 1;
}

void EnhanceControlPanel::drawAutoHideImages() {
    RECT r = {};
    // An empty rectangle leaves autoHideDirty_ set, so the next layout tries again.
    if (!GetChildRect(autoHideBox_, &r) || r.right <= r.left || r.bottom <= r.top)
        return;
    const char* name = autoHideName();
    int drawn = 0;
    const RECT local = {0, 0, r.right - r.left, r.bottom - r.top};
    const int none[4] = {0, 0, 0, 0};
    // The picture's states: normal, checked, pointer over.
    for (int state = 0; state < 3; ++state) {
        ImagePair* pair = TheSkinImageTable().Find(kAutoHidePicture, state);
        HGLOBAL under = pair ? CropBackground(&r) : nullptr;
        // With no background to cut from, the picture is laid over the plain normal fill.
        if (!under && pair)
            under = CreateFilledDib(local.right, local.bottom, kEntryFill[0], 0);
        if (!under)
            continue;
        if (HGLOBAL face = RenderResampleHMaskPair(under, pair, &local, none)) {
            SetButtonStateImage(name, state, 3, face);
            GlobalFree(face);
            ++drawn;
        }
        GlobalFree(under);
    }
    // With no picture found the flag stays set, and drawing is repeated at the next layout.
    if (drawn)
        autoHideDirty_ = 0;
    InvalidateRect(autoHideBox_, nullptr, FALSE);
}

void EnhanceControlPanel::SetLayoutChanged(int value) {
    DoWhatPanel::SetLayoutChanged(value);
    // Every entry is drawn again; with 0 only the hidden ones count as drawn.
    for (ControlPanelItem* i = description_ ? description_->Root() : nullptr; i; i = description_->NextItem(i, 1)) {
        if (!i->data)
            continue;
        Holder* h = holderOf(i);
        if (value)
            h->dirty = 1;
        else if (!h->window || !IsWindowVisible(h->window))
            h->dirty = 0;
    }
    for (EnhanceOptionPanel* p : panels_)
        if (p)
            p->SetLayoutChanged(value);
}

int EnhanceControlPanel::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // An edit field's notice goes to the panel the field lies on.
    if (msg == WM_COMMAND && EditCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam)))
        return 1;
    // Reached by messages that are not edit notices, such as a WM_COMMAND with a null lParam. The
    // panel's result is dropped.
    if (current_)
        current_->OnMessage(hwnd, msg, wParam, lParam);
    return 1;
}

// The control is made once, on the entry's first showing; later calls only show it, move it and
// redraw it when dirty.
void EnhanceControlPanel::showEntry(ControlPanelItem* item, const RECT& row) {
    Holder* h = holderOf(item);
    if (!h->window) {
        const int kind = entryKind(item);
        const int trlKind = kind == 1 ? TRL_BUTTON : kind == 2 ? TRL_RADIO : kind == 3 ? TRL_CHECKBOX : TRL_BUTTON;
        h->window = TrlCreateControl(trlKind, item->name, window_, kEntryStyle, row.left, row.top, row.right, row.bottom);
        // The holder's window stays null after a failure, so the next layout tries again.
        if (!h->window)
            return;
        TrlSetControlText(window_, item->name, item->text);
        if (item->style & ControlPanelItem::kBold)
            TrlSetCaptionStyle(window_, item->name, 1);
        setEntryInk(window_, item, kind);
        if (kind == 0)
            EnableWindow(h->window, FALSE);  // a static text takes no clicks
        if (kind == 2 && item->level == 2 && item->lParam1 >= 0) {
            TrlSetCaptionFormat(window_, item->name, 8);
            // Raises the header above its sibling windows without moving or sizing it.
            SetWindowPos(h->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        if (kind == 2) {
            // Each tool radio joins the one made before it, whichever header it lies under, so the
            // tools of different groups exclude each other. Headers are chained to their previous
            // sibling instead.
            if (item->level == 3) {
                if (lastLevel3Radio_)
                    TrlAddRadioToGroup(window_, item->name, lastLevel3Radio_->name);
                lastLevel3Radio_ = item;
            } else if (item->prevSibling) {
                TrlAddRadioToGroup(window_, item->name, item->prevSibling->name);
            }
            // This can select a panel in the middle of LayoutEntries, while entriesBottom_ still
            // has its former value; MoveTo and the header branch of radioCommand place the panel
            // again after the layout.
            if (!item->prevSibling) {
                TrlCheckRadio(window_, item->name);
                // The first tool of a group counts as clicked: its option panel shows.
                if (item->level == 3 && item->lParam2 >= 0 && item->lParam2 < kOptionPanelCount)
                    SelectOptionPanel(item->lParam2);
            }
        }
        h->dirty = 1;
    }
    ShowWindow(h->window, SW_SHOWNA);
    // The images are made to the row's size, so a changed rectangle needs new ones.
    if (MoveWindowIfChanged(h->window, &row, 1))
        h->dirty = 1;
    if (h->dirty)
        drawEntryImages(item, row);
}

void EnhanceControlPanel::drawEntryImages(ControlPanelItem* item, const RECT& row) {
    Holder* h = holderOf(item);
    const int w = width(row), hgt = height(row);
    // The holder stays dirty, so an entry without area is drawn once it has one.
    if (w <= 0 || hgt <= 0)
        return;
    const int kind = entryKind(item);
    // Headers with an image show the skin's three states; other entries a fill per state.
    static constexpr int kStates[3] = {0, 1, 4};
    // Here s counts the looks normal, pointer over and checked; kStates turns them into the
    // library's states 0, 1 and 4.
    for (int s = 0; s < 3; ++s) {
        HGLOBAL dib = nullptr;
        // A push button has its looks under successive ids, the other kinds under one id: with
        // lParam1 40 a button takes pictures 40, 41 and 42 in state 0, a radio picture 40 in
        // states 0, 1 and 2.
        if (item->lParam1 >= 0)
            if (ImagePair* pair = TheSkinImageTable().Find(item->lParam1 + (kind == 1 ? s : 0), kind == 1 ? 0 : s))
                if (pair->image)
                    dib = ResampleDib(pair->image, w, hgt);
        // Used without a picture or when resampling fails. A static text gets the normal fill in
        // all three looks.
        if (!dib)
            dib = CreateFilledDib(w, hgt, kind == 0 ? kEntryFill[0] : kEntryFill[s], 0);
        if (dib) {
            TrlSetButtonImage(window_, item->name, kStates[s], dib);
            // Radios and check boxes look the same when checked, with or without the pointer over
            // them.
            if (kind >= 2 && s == 2)
                TrlSetButtonImage(window_, item->name, 5, dib);
            GlobalFree(dib);
        }
    }
    // A group header with a picture takes the picture's outline (the window owns the region).
    if (kind == 2 && item->level == 2 && item->lParam1 >= 0)
        if (ImagePair* pair = TheSkinImageTable().Find(item->lParam1, 0))
            if (HRGN region = maskRegion(pair->mask, w, hgt))
                SetWindowRgn(h->window, region, TRUE);
    h->dirty = 0;
    InvalidateRect(h->window, nullptr, FALSE);
}

void EnhanceControlPanel::placeOptionPanel() {
    if (!current_ || !window_)
        return;
    RECT c = {};
    ::GetClientRect(window_, &c);
    // With entriesBottom_ 180 and a preferred height of 140 the panel spans 180 to 320 over the
    // full client width.
    RECT r = {c.left, entriesBottom_, c.right, entriesBottom_ + current_->PreferredHeight()};
    current_->MoveTo(&r, 1);
}

int EnhanceControlPanel::SelectOptionPanel(int index) {
    // Choosing the shown panel again changes nothing: its values are not reset and the pending
    // edit is kept.
    if (index == currentIndex_ && current_)
        return 1;
    if (current_)
        current_->Show(SW_HIDE);
    // A real switch drops the unfinished edit of the tool being left, also when no panel follows.
    if (EnhancePhotoWnd* c = canvas())
        c->CancelPendingEdit();
    // An index out of range, such as -1, is the way to show no option panel; the result is then 0.
    if (index < 0 || index >= kOptionPanelCount) {
        current_ = nullptr;
        currentIndex_ = -1;
        return 0;
    }
    if (!panels_[index]) {
        EnhanceOptionPanel* panel = MakeOptionPanel(index);
        // Edit fields send notices while CreateScreen runs, before the panel is in panels_;
        // EditCommand finds it through creating_.
        creating_ = panel;
        HWND made = panel->CreateScreen(window_, 0, entriesBottom_);
        creating_ = nullptr;
        // The failed panel is not stored, so the next choice of this index makes a new one. The
        // former panel is already hidden.
        if (!made) {
            delete panel;
            current_ = nullptr;
            currentIndex_ = -1;
            return 0;
        }
        panels_[index] = panel;
    }
    current_ = panels_[index];
    currentIndex_ = index;
    // The panel gets its start values while still hidden, and Refresh follows only when there is a
    // canvas.
    current_->Reset(0, 0);
    if (canvas())
        current_->Refresh();
    placeOptionPanel();
    current_->Show(SW_SHOW);
    // Comes after the placing, because the piece is cut at the panel's actual rectangle.
    cutOptionBackground();
    return 1;
}

int EnhanceControlPanel::OnCommand(int id, int, int) {
    // Ids 200 to 299 belong to option panels: 200 applies the tool, the others go to the panel's
    // own OnCommand with both arguments as 0.
    if (!current_ || id < 200 || id > 299)
        return 0;
    return id == 200 ? current_->Apply() : current_->OnCommand(id, 0, 0);
}

int EnhanceControlPanel::Slider(const char* name, LPARAM value, UINT code) {
    return current_ ? current_->OnControlNotify(code, name, static_cast<int>(value)) : 0;
}

// Finds the panel by window parentage rather than by current_, so a notice from a hidden panel's
// field still reaches its owner.
int EnhanceControlPanel::EditCommand(HWND edit, int code) {
    if (!edit || !IsWindow(edit))
        return 0;
    // A panel being made is not current yet, but its fields already talk.
    EnhanceOptionPanel* candidates[kOptionPanelCount + 1] = {creating_};
    std::copy(std::begin(panels_), std::end(panels_), candidates + 1);
    for (EnhanceOptionPanel* panel : candidates) {
        HWND window = panel ? panel->GetHwnd() : nullptr;
        if (!window || !IsChild(window, edit))
            continue;
        // Other notices of a panel's field are swallowed as well; 0 is returned only for a window
        // on none of the panels.
        if (code == EN_CHANGE)
            panel->OnEditChange(edit);
        return 1;
    }
    return 0;
}

int EnhanceControlPanel::Command(int kind, const char* name, int value) {
    // May be null; the radio branch relies on that for its request for the default tool.
    ControlPanelItem* item = description_ && name ? description_->FindItem(name, nullptr) : nullptr;
    switch (kind) {
    case kKindPanelButton:
        if (item && item->lParam2 >= 0 && item->lParam2 < kOptionPanelCount)
            SelectOptionPanel(item->lParam2);
        return 1;
    case kKindCheckBox:
        // The check compares windows, so a name that leads to another control is refused.
        if (!name || !autoHideBox_ || TrlFindControl(window_, name) != autoHideBox_)
            return 0;
        // The bit still being set means the mode is being left, and the box must not keep the
        // mouse.
        if ((state_ & kAutoHideMode) && GetCapture() == autoHideBox_)
            ReleaseCapture();
        // Toggled before the relayout message, so whoever handles it finds the new state.
        state_ ^= kAutoHideMode;
        // With the panel's window, so that the frame tells it from a separator move.
        toScreen(kMsgRelayout, reinterpret_cast<WPARAM>(window_), 0);
        return 1;
    case kKindRadio:
        return radioCommand(item, name, value);
    default:
        return 0;
    }
}

int EnhanceControlPanel::radioCommand(ControlPanelItem* item, const char* name, int value) {
    if (!item) {
        // A null item with value -1 asks for the default tool, as OnNotify does; other unknown
        // names are refused.
        if (value != -1)
            return 0;
        SelectOptionPanel(kPanelAutoEnhance);
        toScreen(kMsgShowPanel, 0, reinterpret_cast<LPARAM>(window_));
        if (ControlPanelItem* fallback = description_ ? description_->FindItem(kDefaultToolEntry, nullptr) : nullptr) {
            // Its group opens so that the radio shows.
            if (fallback->parent && !(fallback->parent->state & ControlPanelItem::kExpanded)) {
                fallback->parent->state |= ControlPanelItem::kExpanded;
                // Opening the group creates the radio's control if it was hidden so far, and
                // TrlCheckRadio needs that control.
                LayoutEntries();
            }
            TrlCheckRadio(window_, kDefaultToolEntry);
        }
        return 1;
    }
    (void)name;
    if (item->level == 3) {
        // This tool has a dialog instead of an option panel and takes the route through OnNotify.
        if (item->lParam2 == kScratchDialogIndex)
            return OnNotify(nullptr, 3116, item->name, 0);
        if (item->lParam2 >= 0)
            SelectOptionPanel(item->lParam2);
        return 1;
    }
    if (item->level == 2) {
        ControlPanelItem* parent = item->parent;
        // At most one sibling group stays open: the others are closed before the clicked one is
        // toggled.
        for (ControlPanelItem* other = parent ? parent->firstChild : nullptr; other; other = other->nextSibling)
            if (other != item && (other->state & ControlPanelItem::kExpanded) && (other->style & ControlPanelItem::kCanExpand)) {
                other->state &= ~ControlPanelItem::kExpanded;
                holderOf(other)->dirty = 1;
            }
        if (item->style & ControlPanelItem::kCanExpand) {
            // A click on an open group closes it.
            description_->ToggleItem(item);
            holderOf(item)->dirty = 1;
        }
        LayoutEntries();
        bool expanded = false;
        for (ControlPanelItem* other = parent ? parent->firstChild : nullptr; other; other = other->nextSibling)
            expanded |= (other->style & ControlPanelItem::kCanExpand) && (other->state & ControlPanelItem::kExpanded);
        // An opened group starts with its first captioned tool, whose radio is checked here in
        // code; its panel is therefore selected here too, or none with -1.
        if ((item->state & ControlPanelItem::kExpanded) && item->firstChild) {
            ControlPanelItem* child = item->firstChild;
            while (child && !child->text[0])
                child = child->nextSibling;
            if (child) {
                TrlCheckRadio(window_, child->name);
                if (child->lParam2 >= 0 && child->lParam2 < kOptionPanelCount)
                    SelectOptionPanel(child->lParam2);
                else
                    SelectOptionPanel(-1);
            }
        } else if (!expanded) {
            // With no group open the header's own lParam2 decides, and a number out of range hides
            // the option panel.
            SelectOptionPanel(item->lParam2);
        }
        // Needed even when the panel stays the same: SelectOptionPanel then returns early, but the
        // entries above have moved.
        placeOptionPanel();
        toScreen(kMsgShowPanel, 0, reinterpret_cast<LPARAM>(window_));
    }
    return 1;
}

int EnhanceControlPanel::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    if (code == 3116) {
        ControlPanelItem* item = description_ && name ? description_->FindItem(name, nullptr) : nullptr;
        if (!item || item->level != 3 || item->lParam2 != kScratchDialogIndex)
            return 0;
        EnhancePhotoWnd* c = canvas();
        if (c && c->CurrentImage()) {
            // The option panel is put away before the dialog runs, which also cancels a pending
            // edit.
            SelectOptionPanel(-1);
            SelectModuleSkin();
            if (AppModule* module = ShellModule())
                TrlRunDialog(module->Window(), kScratchDialog);
        } else {
            // Without a photo there is nothing for the dialog to work on, so the choice goes back
            // to the default tool.
            Command(kKindRadio, nullptr, -1);
        }
        return 0;
    }
    if (code == 3124 && current_)
        current_->OnNotify(hwnd, code, name, param);
    return 0;
}

RECT EnhanceControlPanel::EntryRect(const char* name) const {
    RECT r = {};
    ControlPanelItem* item = description_ ? description_->FindItem(name, nullptr) : nullptr;
    // Tests data directly, since holderOf would create a holder; an unknown, unmade or hidden
    // entry gives an empty rectangle.
    if (!item || !item->data)
        return r;
    HWND w = static_cast<Holder*>(item->data)->window;
    if (!w || !IsWindowVisible(w))
        return r;
    ::GetWindowRect(w, &r);
    // Converts both corners from screen to this window's client coordinates.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace enhance
