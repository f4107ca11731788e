// The option host "cr_dowhat": a list of choices from the module's
// "create_Controlpanel.xml", an auto-hide box, and the option panel of the
// current choice between them.
//
// List items use the file's attributes: "cstyle" the kind, "font" "BOLD" the
// title font, "canexpand" "1" that choosing the item selects its first child's
// panel, lParam1 the skin button part drawn under the item (-1 none), lParam2
// the option panel's index (-1 none), lParam3 the layout bits: low four bits
// the first layout value (2 adds 3 pixels below the row, 3 with a second
// value of 0 moves the row up by the height of region part 24), the next four
// the second value, 0x100 the post flag (message 2049).
#include "CreateFrame.h"

#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace create {

namespace {

// Indexed by the same number as panels_ and an item's lParam2; SelectPanel uses these names when
// panelScreens_ is null.
constexpr const char* kScreens[kOptionPanelCount] = {"cr_paintopt", "cr_frame", "cr_effect", "cr_clipart", "cr_text"};
constexpr const char* kListFile = "create_Controlpanel.xml";
constexpr int kLayer0 = 0, kAutoHidePlace = 1;
// The row is tied to both side edges, so it stretches with the window; the auto-hide box is tied
// to the bottom left corner and keeps its size.
constexpr unsigned kPlaceAnchors[2] = {kAnchorLeft | kAnchorRight | kAnchorTop, kAnchorLeft | kAnchorBottom};
constexpr COLORREF kPanelColour = 0x00ECF1F4;
constexpr COLORREF kTextColours[3] = {0x00AB6464, 0x00AD3838, 0x00AD3838};
constexpr UINT kMsgLayoutAgain = 2025, kMsgListChanged = 2035, kMsgPost = 2049, kMsgRadioSelected = 3114;

// The list is built on the first call, so a panel can be registered from another file's static
// initialiser whatever order the files start in.
std::vector<std::pair<std::string, OptionPanelMaker>>& makers() {
    static std::vector<std::pair<std::string, OptionPanelMaker>> list;
    return list;
}

// For lParam3 = 0x32 the first value is 2 and the second is 3. A negative lParam3 means no layout
// bits; without the test, -1 would read as 15 for both.
int layoutValue(const ControlPanelItem* item, int which) {
    if (item->lParam3 < 0)
        return 0;
    return which == 0 ? (item->lParam3 & 0xF) : ((item->lParam3 >> 4) & 0xF);
}
int postFlag(const ControlPanelItem* item) { return item->lParam3 >= 0 && (item->lParam3 & 0x100) ? 1 : 0; }

LOGFONTA itemFont(const ControlPanelItem* item) {
    LOGFONTA f = {};
    ResLibrary::GetLogFont(&f, item && (item->style & ControlPanelItem::kBold) ? 1 : 0);
    return f;
}

int regionHeight(int row) {
    int w = 0, h = 0;
    TheSkinRegionTable().GetPartImageSize(&w, &h, row);
    return h;
}

}  // namespace

const char* OptionPanelScreen(int index) { return index >= 0 && index < kOptionPanelCount ? kScreens[index] : nullptr; }

// Names compare without regard to case. An earlier maker for the screen is dropped first, so the
// last registration wins, and a null maker just removes the entry.
void RegisterOptionPanel(const char* screen, OptionPanelMaker maker) {
    if (!screen)
        return;
    auto& list = makers();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (lstrcmpiA(it->first.c_str(), screen) == 0) {
            list.erase(it);
            break;
        }
    if (maker)
        list.emplace_back(screen, maker);
}

// Falls back to a plain OptionPanel when no maker is registered or the maker returns null, so only
// a null screen name gives null. The caller owns the result.
OptionPanel* MakeOptionPanel(const char* screen) {
    if (!screen)
        return nullptr;
    for (auto& [name, maker] : makers())
        if (lstrcmpiA(name.c_str(), screen) == 0)
            if (OptionPanel* panel = maker())
                return panel;
    return new OptionPanel(screen);
}

// Panels and label objects are owned here and deleted by hand. The keys of holders_ are item
// pointers obtained from list_, so the list goes last.
DoWhatPanel::~DoWhatPanel() {
    ForgetLibraryBackground(*this);
    for (OptionPanel*& panel : panels_) {
        delete panel;
        panel = nullptr;
    }
    for (auto& [item, holder] : holders_)
        delete holder.label;
    delete list_;
}

int DoWhatPanel::kindOf(const ControlPanelItem* item) { return int(item->style & ControlPanelItem::kKindMask); }

// Looks up without inserting, unlike holders_[item], so asking about an unknown item leaves no
// empty holder behind.
DoWhatPanel::Holder* DoWhatPanel::holderOf(const ControlPanelItem* item) {
    auto it = holders_.find(item);
    return it == holders_.end() ? nullptr : &it->second;
}

// The box is created, painted and recognised in Choose by this one name, so all three must go
// through this method.
const char* DoWhatPanel::AutoHideName() const { return list_ && *list_->AutoHide() ? list_->AutoHide() : "cr_autohide"; }

OptionPanel* DoWhatPanel::Panel(int index) const {
    return index >= 0 && index < kOptionPanelCount ? panels_[index] : nullptr;
}

HWND DoWhatPanel::ItemWindow(const char* name) const {
    if (!list_ || !name)
        return nullptr;
    ControlPanelItem* item = list_->FindItem(name, nullptr);
    auto it = item ? holders_.find(item) : holders_.end();
    return it == holders_.end() ? nullptr : it->second.window;
}

// At most one item under a given parent is meant to be selected, which Choose maintains. The
// result is an empty string, not null, when none is; otherwise it points at the item's own name.
const char* DoWhatPanel::SelectedItem(const ControlPanelItem* parent) const {
    for (auto& [item, holder] : holders_)
        if (holder.selected && item->parent == parent)
            return item->name;
    return "";
}

// Rebuilds a place from its stored size and offsets against the present client area, so callers
// get a rectangle that follows resizing. Without a window the client area counts as empty.
RECT DoWhatPanel::placeRect(int which) const {
    RECT out = {};
    RECT c = {};
    if (window_)
        ::GetClientRect(window_, &c);
    AnchorRect(&out, &placeSizes_[which], &placeOffsets_[which], &c, kPlaceAnchors[which]);
    return out;
}

int DoWhatPanel::OnCreate() {
    currentIndex_ = -1;
    current_ = nullptr;
    RECT c = {};
    ::GetClientRect(window_, &c);
    const char* names[2] = {"layer0", "autohide"};
    for (int i = 0; i < 2; ++i) {
        RECT r = {};
        // Places the skin doesn't name get defaults. In a client area of 200 by 400 the row is {2,
        // 30, 198, 52} and the box {4, 378, 22, 396}.
        if (!TrlGetControlRect(window_, names[i], &r))
            r = i == kLayer0 ? RECT{2, 30, c.right - 2, 52} : RECT{4, c.bottom - 22, 22, c.bottom - 4};
        // The skin's places are only rectangles.
        if (HWND place = TrlFindControl(window_, names[i]))
            ShowWindow(place, SW_HIDE);
        CaptureLayout(&placeOffsets_[i], &placeSizes_[i], &r, &c);
    }
    // The auto-hide box takes the size of its check-box picture.
    SIZE box = TheSkinImageTable().MeasureButton(kAutoHideImage, 0, 0);
    if (box.cx > 0 && box.cy > 0) {
        // The left and bottom edges stay put while the other two follow the picture: {4, 378, 22,
        // 396} with a 60 by 16 picture becomes {4, 380, 64, 396}.
        RECT r = placeRect(kAutoHidePlace);
        r.right = r.left + box.cx;
        r.top = r.bottom - box.cy;
        CaptureLayout(&placeOffsets_[kAutoHidePlace], &placeSizes_[kAutoHidePlace], &r, &c);
    }

    char path[MAX_PATH] = "";
    GetModuleFolder(path);
    // The count leaves room for the terminator, so a long name is cut rather than overrunning
    // path. No separator is added, so one has to come from the folder or the name.
    std::strncat(path, listFile_ ? listFile_ : kListFile, sizeof path - std::strlen(path) - 1);
    list_ = new ControlPanelXml(path);
    list_->LoadTree();

    // The rows grow, equally on both sides, to the first item's text.
    ControlPanelItem* first = list_->NextItem(list_->Root(), 1);
    // Items without text get no row in layoutItems either, so they can't set the width.
    while (first && !*first->text)
        first = list_->NextItem(first, 1);
    if (first) {
        LOGFONTA f = itemFont(first);
        int need = MeasureTextWidth(first->text, &f);
        if (first->lParam1 >= 0) {
            int w = 0, h = 0;
            TheSkinButtonLayout().GetImageSize(&w, &h, first->lParam1);
            need += w;
        }
        RECT row = placeRect(kLayer0);
        int have = row.right - row.left;
        if (need > have) {
            // Rounding up keeps the row from ending a pixel short: need 151 and have 100 gives
            // grow 26 and a row 152 wide. The left edge may become negative.
            int grow = (need - have + 1) / 2;
            row.left -= grow;
            row.right += grow;
            CaptureLayout(&placeOffsets_[kLayer0], &placeSizes_[kLayer0], &row, &c);
        }
    }

    RECT a = placeRect(kAutoHidePlace);
    autoHideBox_ = TrlCreateControl(TRL_CHECKBOX, AutoHideName(), window_, WS_CHILD | WS_CLIPSIBLINGS, a.left, a.top,
                                    a.right, a.bottom);
    autoHideDirty_ = 1;
    if (autoHideBox_)
        ShowWindow(autoHideBox_, SW_SHOW);
    Layout();
    return 1;
}

// The order matters: layoutItems sets listBottom_, which placeCurrent uses as the panel's top, and
// moving windows marks the rows that paintItems then redraws.
void DoWhatPanel::Layout() {
    if (!window_)
        return;
    layoutItems();
    placeCurrent();
    paintItems(0);
}

int DoWhatPanel::MoveTo(const RECT* rect, int repaint) {
    int moved = SkinPanel::MoveTo(rect, repaint);
    if (moved)
        Layout();
    return moved;
}

// Walks the list in order, stacking one row per visible item. Windows are made on the first pass
// that shows an item and after that only moved, shown or hidden, so it can run again at any time.
void DoWhatPanel::layoutItems() {
    RECT c = {};
    ::GetClientRect(window_, &c);
    const RECT row = placeRect(kLayer0);
    int y = row.top;
    std::vector<std::pair<ControlPanelItem*, HWND>> firstRadios;
    for (ControlPanelItem* item = list_ ? list_->NextItem(nullptr, 1) : nullptr; item;
         item = list_->NextItem(item, 1)) {
        if (!*item->text || item == list_->Root())
            continue;
        Holder& h = holders_[item];
        // A hidden item keeps its window and holder but takes no height, so the rows below close
        // up.
        if (!list_->IsItemVisible(item)) {
            if (h.window)
                ShowWindow(h.window, SW_HIDE);
            continue;
        }
        // Later rows follow the shift, because y continues from this row's bottom. With y at 100,
        // a region height of 10 and rows 22 high, the row spans 90 to 112 and the next starts at
        // 112.
        int top = y;
        if (layoutValue(item, 0) == 3 && layoutValue(item, 1) == 0)
            top -= regionHeight(24);
        RECT r = {row.left, top, row.right, top + (row.bottom - row.top)};
        const int kind = kindOf(item);
        if (!h.window) {
            switch (kind) {
            case 0:
                h.label = new PictureWnd();
                h.window = h.label->Create(window_, &r, "", 0);
                break;
            case 1:
                h.window = TrlCreateControl(TRL_BUTTON, item->name, window_, WS_CHILD | WS_CLIPSIBLINGS, r.left, r.top,
                                            r.right, r.bottom);
                break;
            case 2:
                h.window = TrlCreateControl(TRL_RADIO, item->name, window_, WS_CHILD | WS_CLIPSIBLINGS, r.left, r.top,
                                            r.right, r.bottom);
                if (h.window) {
                    // Each radio joins the group of the radio just before it. One that follows
                    // another kind of item, or comes first under its parent, begins a new group.
                    const ControlPanelItem* sibling = item->prevSibling;
                    if (sibling && kindOf(sibling) == 2)
                        TrlAddRadioToGroup(window_, item->name, sibling->name);
                    else
                        firstRadios.emplace_back(item, h.window);
                }
                break;
            default:
                h.window = TrlCreateControl(TRL_CHECKBOX, item->name, window_, 0x42000000, r.left, r.top, r.right,
                                            r.bottom);
                if (h.window)
                    SetWindowLongA(h.window, GWL_STYLE, GetWindowLongA(h.window, GWL_STYLE) | WS_CLIPSIBLINGS);
                break;
            }
            h.dirty = 1;
        }
        if (h.window) {
            ShowWindow(h.window, SW_SHOW);
            // A face is drawn at the window's size over the background at its position, so a move
            // or resize makes the old one stale.
            if (MoveWindowIfChanged(h.window, &r, 1))
                h.dirty = 1;
        }
        y = r.bottom;
        if (layoutValue(item, 0) == 2)
            y += 3;
    }
    listBottom_ = y;
    if (autoHideBox_) {
        RECT a = placeRect(kAutoHidePlace);
        if (MoveWindowIfChanged(autoHideBox_, &a, 1))
            autoHideDirty_ = 1;
    }
    laidOut_ = 1;
    // The first radio of each group starts selected, and the screen hears of it.
    for (auto& [item, radio] : firstRadios) {
        // Done after the loop, when the groups' other visible radios exist. Only radios created in
        // this pass are listed, so a later layout doesn't reset the user's choice.
        TrlCheckRadio(window_, item->name);
        // The report keeps a pointer to the item's name, not a copy, so it is good only while the
        // list lives.
        reports_.emplace_back(item->name, radio);
    }
    FlushReports();
}

void DoWhatPanel::FlushReports() {
    // A report nobody answered (the screen is still being built) is kept.
    std::vector<std::pair<const char*, HWND>> left;
    // A non-zero reply counts as answered. With no parent or a zero reply the report stays, in
    // order, for the next flush, which each layoutItems pass performs.
    for (auto& [name, radio] : reports_)
        if (!parent_ || !SendMessageA(parent_, kMsgRadioSelected, reinterpret_cast<WPARAM>(name),
                                      reinterpret_cast<LPARAM>(radio)))
            left.emplace_back(name, radio);
    reports_.swap(left);
}

// Fits the panel between the list and the auto-hide box, no taller than it asks for. From 120 to
// 380, a wanted height of 200 ends it at 320, while 300 leaves it at 380.
void DoWhatPanel::placeCurrent() {
    if (!current_ || !current_->IsAlive())
        return;
    RECT c = {};
    ::GetClientRect(window_, &c);
    RECT box = placeRect(kAutoHidePlace);
    RECT r = {0, listBottom_, c.right, box.top};
    int skinWidth = 0, want = 0;
    current_->GetSize(&skinWidth, &want);
    if (want > 0 && r.top + want < r.bottom)
        r.bottom = r.top + want;
    // When the list reaches past the box the panel gets zero height, not a negative one.
    if (r.bottom < r.top)
        r.bottom = r.top;
    current_->MoveTo(&r, 1);
    current_->Relayout();
}

// A state image of an item: the background under it (or the panel colour),
// the item's skin part for the state over it, the text in the state's colour.
HGLOBAL DoWhatPanel::itemFace(const ControlPanelItem* item, const RECT& rect, int state) {
    // The caller owns the returned DIB. Each drawing step below makes a new one and frees the one
    // before; if a step fails, the earlier picture is kept, so a face may lack a layer but is
    // still usable.
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return nullptr;
    HGLOBAL dib = CropBackground(&rect);
    if (!dib)
        dib = CreateFilledDib(w, h, kPanelColour, 0);
    if (!dib)
        return nullptr;
    RECT local = {0, 0, w, h};
    RECT text = local;
    const int kind = kindOf(item);
    if (item->lParam1 < 0 && state == 1 && (kind == 2 || kind == 3)) {
        // Without a picture of its own a chosen item shows by a lighter row.
        HGLOBAL lit = CreateFilledDib(w, h, 0x00FFFFFF, 0);
        if (lit) {
            GlobalFree(dib);
            dib = lit;
        }
    }
    if (item->lParam1 >= 0) {
        // The states of a part lie next to each other: with lParam1 = 10, states 0, 1 and 2 draw
        // parts 10, 11 and 12.
        if (HGLOBAL skin = TheSkinButtonLayout().RenderPart(dib, &local, item->lParam1 + state)) {
            GlobalFree(dib);
            dib = skin;
        }
        if (layoutValue(item, 0) == 3 && layoutValue(item, 1) == 0)
            if (HGLOBAL over = TheSkinButtonLayout().RenderPart(dib, &local, 24)) {
                GlobalFree(dib);
                dib = over;
            }
        if (kind == 2 || kind == 3) {
            int iw = 0, ih = 0;
            TheSkinButtonLayout().GetImageSize(&iw, &ih, item->lParam1);
            // Radios and check boxes start their text 4 pixels right of the picture; labels and
            // buttons use the whole row.
            text.left += iw + 4;
        }
    }
    TextParam p = {};
    SetDefaultTextParam(&p);
    p.colour = kind == 0 ? 0x006B615E : kTextColours[state < 0 || state > 2 ? 0 : state];
    p.format = (kind == 1 ? 3 : 1) | 12;
    p.hMargin = kind == 1 ? 0 : 4;
    LOGFONTA f = itemFont(item);
    // The result may be null or the same handle. Freeing dib in either case would return a dead
    // handle, so it is replaced only by a different one.
    if (HGLOBAL drawn = DrawTextInDibRect(dib, item->text, &text, &f, &p); drawn && drawn != dib) {
        GlobalFree(dib);
        dib = drawn;
    }
    return dib;
}

void DoWhatPanel::paintItems(int force) {
    if (!list_ || !window_)
        return;
    for (auto& [item, h] : holders_) {
        // Tests the window's own style bit, which stays set while a parent is hidden, so faces can
        // be prepared before the panel shows. A skipped row that is dirty stays dirty and is
        // painted on a later pass.
        if (!h.window || !(GetWindowLongA(h.window, GWL_STYLE) & WS_VISIBLE) || (!h.dirty && !force))
            continue;
        RECT r = {};
        GetChildRect(h.window, &r);
        const int kind = kindOf(item);
        if (kind == 0) {
            // The label keeps the new picture and hands back its old one, which must be freed
            // here. For the other kinds the face itself is freed after being set.
            if (h.label)
                if (HGLOBAL old = h.label->SetImage(itemFace(item, r, 0)))
                    GlobalFree(old);
        } else {
            for (int state = 0; state < 3; ++state) {
                HGLOBAL face = itemFace(item, r, state);
                if (!face)
                    continue;
                if (kind == 1)
                    TrlSetButtonImage(window_, item->name, state, face);
                else
                    SetButtonStateImage(item->name, state, kind, face);
                GlobalFree(face);
            }
        }
        InvalidateRect(h.window, nullptr, FALSE);
        h.dirty = 0;
    }
    if (autoHideBox_ && (autoHideDirty_ || force)) {
        RECT r = {};
        GetChildRect(autoHideBox_, &r);
        for (int state = 0; state < 3; ++state) {
            ImagePair* pair = TheSkinImageTable().Find(kAutoHideImage, state);
            if (!pair)
                continue;
            // Each state starts from a fresh crop, because the picture is blended over it through
            // its mask. A state with no picture keeps the image it had.
            HGLOBAL under = CropBackground(&r);
            if (!under)
                under = CreateFilledDib(r.right - r.left, r.bottom - r.top, kPanelColour, 0);
            RECT local = {0, 0, r.right - r.left, r.bottom - r.top};
            const int none[4] = {0, 0, 0, 0};
            HGLOBAL face = under ? RenderResampleHMaskPair(under, pair, &local, none) : nullptr;
            if (face) {
                SetButtonStateImage(AutoHideName(), state, 3, face);
                GlobalFree(face);
            }
            if (under)
                GlobalFree(under);
        }
        autoHideDirty_ = 0;
    }
}

// The base class takes the new background first, since the faces are cropped from it. All visible
// rows are then forced, as none is marked dirty by this change. The previous background goes back
// to the caller.
HGLOBAL DoWhatPanel::SetBackground(HGLOBAL dib) {
    HGLOBAL old = SkinPanel::SetBackground(dib);
    paintItems(1);
    if (current_ && current_->IsAlive() && dib) {
        RECT r = {};
        GetChildRect(current_->GetHwnd(), &r);
        if (HGLOBAL crop = CropBackground(&r))
            if (HGLOBAL previous = current_->SetBackground(crop))
                GlobalFree(previous);
    }
    return old;
}

// Panels are made on first use and then kept hidden, so switching back finds the same object.
// Returns 1 if the panel is now current; an index out of range, such as -1, hides the old panel,
// leaves none current and returns 0.
int DoWhatPanel::SelectPanel(int index) {
    if (index == currentIndex_ && current_)
        return 1;
    if (current_)
        current_->Show(SW_HIDE);
    // An edit still pending on the canvas is committed before the panel changes, even when no new
    // panel follows.
    if (PhotoEditWnd* canvas = GetCurrentCanvas(); canvas && canvas->HasPendingEdit())
        canvas->CommitPendingEdit();
    // Cleared before the new panel is sought, so a failure below leaves no current panel rather
    // than a hidden one.
    current_ = nullptr;
    currentIndex_ = -1;
    if (index < 0 || index >= kOptionPanelCount)
        return 0;
    OptionPanel*& panel = panels_[index];
    if (!panel) {
        panel = MakeOptionPanel(panelScreens_ ? panelScreens_[index] : kScreens[index]);
        // A panel whose screen can't be created is deleted and its slot emptied, so the next
        // selection tries again.
        if (panel && !panel->CreateScreen(window_, 0, listBottom_)) {
            delete panel;
            panel = nullptr;
        }
        if (!panel)
            return 0;
    }
    current_ = panel;
    currentIndex_ = index;
    // Placed and activated while still hidden, so it doesn't first appear at an old position.
    placeCurrent();
    current_->Activate();
    current_->Show(SW_SHOW);
    // A panel made or moved since the last SetBackground has no matching crop yet, so it gets one
    // here.
    if (background_) {
        RECT r = {};
        GetChildRect(current_->GetHwnd(), &r);
        if (HGLOBAL crop = CropBackground(&r))
            if (HGLOBAL previous = current_->SetBackground(crop))
                GlobalFree(previous);
    }
    return 1;
}

// Kind 3 is a plain press that leaves selection alone; kinds 4 and 5, which OnNotify passes for
// codes 3104 and 3114, select the item or toggle auto-hide. Returns 1 when the name was dealt
// with.
int DoWhatPanel::Choose(int kind, const char* name, LPARAM value) {
    if (!name || !list_)
        return 0;
    ControlPanelItem* item = list_->FindItem(name, nullptr);
    if (kind == 3) {
        if (!item)
            return 0;
        if (item->lParam2 >= 0) {
            SelectPanel(item->lParam2);
            if (parent_)
                SendMessageA(parent_, kMsgListChanged, 0, reinterpret_cast<LPARAM>(window_));
        } else if (postFlag(item) && parent_) {
            // Posted, not sent, so the parent acts on it only after this call has returned to the
            // message loop.
            PostMessageA(parent_, kMsgPost, 0, 1);
        }
        return 1;
    }
    if (kind != 4 && kind != 5)
        return 0;
    int handled = 0;
    // Names starting with "tool_", in any case, go to the current panel. The search goes on, since
    // a list item may have the same name; handled makes the result 1 if none does.
    if (current_ && CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name, 5, "tool_", 5) == CSTR_EQUAL) {
        current_->OnNotify(nullptr, kMsgRadioSelected, name, value);
        handled = 1;
    }
    if (item) {
        Holder& h = holders_[item];
        if (h.selected)
            return 1;  // the selected choice clicked again
        // Only items under the same parent are cleared, so choosing a child leaves its parent item
        // selected.
        for (auto& [other, holder] : holders_)
            if (other != item && other->parent == item->parent && holder.selected) {
                holder.selected = 0;
                holder.dirty = 1;
                TrlSetCheck(window_, other->name, 0);
            }
        h.selected = 1;
        h.dirty = 1;
        // An expandable item shows its first child's panel even if it has an lParam2 of its own.
        // If that child has -1, SelectPanel hides the current panel and shows none. The parent is
        // told of a list change only when neither panel case applies.
        if ((item->style & ControlPanelItem::kCanExpand) && item->firstChild)
            SelectPanel(item->firstChild->lParam2);
        else if (item->lParam2 >= 0)
            SelectPanel(item->lParam2);
        else if (parent_)
            SendMessageA(parent_, kMsgListChanged, 0, reinterpret_cast<LPARAM>(window_));
        // Only the newly selected row and the one it replaced were marked here, so the others
        // normally keep their faces.
        paintItems(0);
        return 1;
    }
    if (lstrcmpiA(name, AutoHideName()) == 0) {
        // The box may still hold the mouse from the click, so it is let go before the parent lays
        // out the windows again.
        if (autoHideBox_ && GetCapture() == autoHideBox_)
            ReleaseCapture();
        // Flipped before the message is sent, so a parent that reads the state during the layout
        // sees the new value.
        state_ ^= kAutoHideBit;
        if (parent_)
            SendMessageA(parent_, kMsgLayoutAgain, reinterpret_cast<WPARAM>(window_), 0);
        return 1;
    }
    return handled;
}

// Command 200 applies the current panel and 201 to 299 go to it unchanged. Without a current
// panel, or for other numbers, the answer is 0, meaning not handled.
int DoWhatPanel::OnCommand(int id, int a, int b) {
    if (id == 200)
        return current_ ? current_->Apply() : 0;
    if (id > 200 && id <= 299)
        return current_ ? current_->OnCommand(id, a, b) : 0;
    return 0;
}

int DoWhatPanel::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    switch (code) {
    case 3084:
    case 3124:
        return current_ ? current_->OnNotify(hwnd, code, name, param) : 0;
    case 3104:
        return Choose(4, name, param);
    case 3114:
        return Choose(5, name, param);
    default:
        return 0;
    }
}

// The value is narrowed to int for OnScroll, so on 64-bit Windows it must be a plain number, not a
// pointer.
int DoWhatPanel::ForwardControlNotify(UINT code, const char* name, LPARAM value) {
    return current_ ? current_->OnScroll(code, name, static_cast<int>(value)) : 0;
}

}  // namespace create
