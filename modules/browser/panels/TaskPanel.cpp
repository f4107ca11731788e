/*
 * Builds the panel's controls from an XML item tree, stacks them from top to bottom, draws their
 * images and acts on their clicks. Build loads the tree once; LayoutItems makes an item's window
 * the first time the item is visible, and PaintItems then draws it on a crop of plate_. Layout has
 * to run first, then the placing of the option bar, then painting: the bar hangs at
 * contentBottom_, which layout sets, and each crop is taken at the window's final place. The
 * needsImages marks carry the work from layout to painting, and the item tree's expanded state
 * decides what is laid out at all.
 */
#include "TaskPanel.h"

#include "FindPanel.h"
#include "PanelText.h"
#include "SortOptionBar.h"
#include "shell/BrowserCommands.h"
#include "shell/BrowserIds.h"
#include "shell/BrowserModule.h"
#include "shell/BrowserSettings.h"
#include "shell/BrowserSkinTables.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/OrloExtention.h"
#include "support/Paths.h"
#include "support/SkinTables.h"
#include "util/ShellOps.h"
#include "views/PictureWnd.h"
#include "shell/BrowserHook.h"
#include "slide_show/SlideShowForm.h"
#include "slide_show/SlideShowSession.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace browser {

namespace {

// Indexed by TaskPanel::Layer, so the order must match that enum.
constexpr const char* kLayoutNames[TaskPanel::kLayouts] = {"layer0", "layer1", "layer2",
                                                            "layer3", "pre_icon", "autohide"};
constexpr const char* kPanelFile = "controlpanel.xml";
constexpr unsigned kAutoHideAnchor = kAnchorLeft | kAnchorBottom;
constexpr DWORD kItemStyle = 0x42000000;
constexpr DWORD kAutoHideStyle = 0x44000000;
// The skin image store keeps the check box glyph as image 39.
constexpr int kRadioGlyph = 40, kCheckGlyph = 39;
constexpr int kDefaultValue = 0;
constexpr UINT kHoverTimer = 1004;
// Text colours indexed by button state 0..2. A COLORREF holds blue in its high byte: 0x0092493C is
// red 3C, green 49, blue 92.
constexpr COLORREF kStateColours[3] = {0x00434343, 0x0092493C, 0x00FFFFFF};
constexpr COLORREF kLabelColour = 0x00AD3838;
constexpr COLORREF kPlateColour = RGB(0xE4, 0xE8, 0xEE);

// These values are compared with the masked style bits of an item and are also passed to
// SetButtonStateImage, so they can't be renumbered freely.
enum Kind { kStatic = 0, kNormal = 1, kRadio = 2, kCheck = 3 };
// Commands 3..5 come from items and carry the item's name in wParam; 600..699 belong to the option
// bar and the slide show. OnCommand splits on exactly that range.
enum : int {
    kCmdPushItem = 3,
    kCmdCheckItem = 4,
    kCmdRadioItem = 5,
    kCmdOptionFirst = 600,
    kCmdSortToggle = 600,
    kCmdFindToggle = 601,
    kCmdSortFirst = 602,
    kCmdReverse = 606,
    kCmdFind = 607,
    kCmdTextFirst = 608,
    kCmdTextLast = 610,
    kCmdLookInFirst = 612,
    kCmdSaveAlbum = 615,
    kCmdSlideShow = 616,
    kCmdOptionLast = 699,
};

char g_TestFile[MAX_PATH] = "";

int kindOf(const ControlPanelItem* item) { return static_cast<int>(item->style & ControlPanelItem::kKindMask); }
int fontOf(const ControlPanelItem* item) { return (item->style & ControlPanelItem::kBold) ? 1 : 0; }
// The cast relies on MakeItemWindow attaching a TaskItemData. The result is null until the item's
// window was first asked for.
TaskItemData* dataOf(const ControlPanelItem* item) { return static_cast<TaskItemData*>(item->data); }

// Reads the window's own style bit. IsWindowVisible would also answer false while a parent is
// hidden, and the item would then miss its pictures.
bool shownItself(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// The item's own names of its kind of control.
int controlKind(int kind) { return kind == kRadio ? 7 : kind == kCheck ? 6 : 1; }

}  // namespace

// Only the PictureWnd of a static item is owned here; the window handle of a button is not
// destroyed by this.
TaskItemData::~TaskItemData() { delete picture; }

// Must be called before OnInit, because Build reads the path once. Null becomes the empty string,
// which selects the module folder's file; a longer path is cut to MAX_PATH - 1 characters.
void TaskPanel::SetFileForTesting(const char* path) { lstrcpynA(g_TestFile, path ? path : "", MAX_PATH); }

TaskPanel::TaskPanel() : SkinPanel(kScreenDoWhat) {}

TaskPanel::~TaskPanel() {
    delete tree_;
    delete bar_;
    if (plate_)
        GlobalFree(plate_);
}

int TaskPanel::OnInit() {
    hovering_ = 0;
    Build();
    // The hook gets this panel back as its context pointer.
    TrlSetScreenHook(name_, &TaskPanel::HoverHook, this);
    return 1;
}

void TaskPanel::Build() {
    RECT client = {};
    ::GetClientRect(window_, &client);
    // An empty client area still yields a plate of 1 by 1. Later painting crops from this plate,
    // and without it PaintItems and PaintOptionBar do nothing.
    plate_ = CreateFilledDib(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1), kPlateColour, 0);
    for (int i = 0; i < kLayouts; ++i) {
        RECT r = {};
        // A layout control that isn't found leaves its entry at zero offsets and zero size.
        if (TrlGetControlRect(window_, kLayoutNames[i], &r))
            CaptureLayout(&layouts_[i].offsets, &layouts_[i].size, &r, &client);
    }
    // The auto-hide box keeps its layout size: it wears the check box glyph of
    // this skin (whose image 84 is another button).

    char path[MAX_PATH] = "";
    if (g_TestFile[0]) {
        lstrcpynA(path, g_TestFile, MAX_PATH);
    } else {
        GetModuleFolder(path);
        std::size_t n = std::strlen(path);
        // The file name is put directly behind the folder, so the folder must end with a
        // separator. The limit counts the terminator: a folder of 20 characters leaves 240, that
        // is 239 characters and the zero.
        lstrcpynA(path + n, kPanelFile, static_cast<int>(MAX_PATH - n));
    }
    tree_ = new ControlPanelXml(path);
    tree_->LoadTree();
    WidenForLongestText(client);

    bar_ = new (std::nothrow) SortOptionBar;
    if (bar_ && bar_->Create(window_, nullptr, 0)) {
        bar_->EnableToggle(0, selected_ != 1 && selected_ != 5);
        bar_->Show(SW_SHOW);
    }

    RECT box = {};
    AnchorRect(&box, &layouts_[kAutoHide].size, &layouts_[kAutoHide].offsets, &client, kAutoHideAnchor);
    // An empty name in the tree means that this panel has no auto-hide box; autoHide_ then stays
    // null and the later steps skip it.
    if (tree_->AutoHide()[0]) {
        autoHide_ = TrlCreateControl(6, tree_->AutoHide(), window_, kAutoHideStyle, box.left, box.top, box.right,
                                     box.bottom);
        autoHideNeedsImages_ = 1;
        if (autoHide_)
            ShowWindow(autoHide_, SW_SHOW);
    }
}

// The longest text must fit its layer: the layers below the first move left
// for it, never beyond the panel's left edge.
void TaskPanel::WidenForLongestText(const RECT& client) {
    ControlPanelItem* longest = tree_->FindLongestText();
    if (!longest || !longest->text[0])
        return;
    const int width = MeasurePanelText(longest->text, fontOf(longest), 0).cx;
    const Layout& icon = layouts_[kPreIcon];
    const int need = width + 4 + (icon.size.cx - layouts_[kLayer2].offsets.left) + icon.offsets.left;
    // Deeper levels share the fourth layer, here and in LayoutItems.
    const int level = std::clamp(longest->level, 0, 3);
    const int left = layouts_[level].offsets.left;
    const int clientWidth = client.right - client.left;
    if (clientWidth < left + need) {
        // With a client width of 120, a layer at 30 and a need of 100, 10 pixels are missing, so
        // the layers move left by 10 and grow by 10. The shift is capped at the item's own left
        // offset, so its layer stops at 0.
        const int d = std::min(left, left + need - clientWidth);
        for (int layer : {kLayer1, kLayer2, kLayer3, kPreIcon})
            layouts_[layer].offsets.left -= d;
        for (int layer : {kLayer1, kLayer2, kLayer3})
            layouts_[layer].size.cx += d;
    }
    if (layouts_[level].size.cx < need)
        layouts_[kLayer2].size.cx = need;
}

// Makes the window of one item and attaches its data. The data is attached before the window
// exists, so after a failure the item has data with a null window: LayoutItems then skips it and
// doesn't try again.
HWND TaskPanel::MakeItemWindow(ControlPanelItem* item, const RECT& rect) {
    auto* data = new TaskItemData;
    item->data = data;
    const int kind = kindOf(item);
    if (kind == kStatic) {
        data->picture = new PictureWnd;
        data->window = data->picture->Create(window_, &rect, item->name, 0);
    } else {
        data->window = TrlCreateControl(controlKind(kind), item->name, window_, kItemStyle, rect.left, rect.top,
                                        rect.right, rect.bottom);
        TrlSetCaptionFormat(window_, item->name, 4);
        // The control itself stays without a caption, because PaintItems draws the text into the
        // button's state images.
        TrlSetControlText(window_, item->name, "");
    }
    if (!data->window)
        return nullptr;
    if (kind == kStatic || kind == kNormal)
        SetWindowPos(data->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The first radio of a group starts checked, a later one with value 0 takes over, and the mode
    // already shown wins over both. With values 2, 0, 5 and shownMode_ 5, selected_ goes 2, 0, 5
    // as the items are made. The value test on shownMode_ comes last for that reason.
    if (kind == kRadio) {
        if (!item->prevSibling) {
            TrlCheckRadio(window_, item->name);
            selected_ = item->lParam1;
        } else {
            // A later radio joins the group through its previous sibling's name, so checking one
            // clears the others.
            TrlAddRadioToGroup(window_, item->prevSibling->name, item->name);
            if (item->lParam1 == kDefaultValue) {
                TrlCheckRadio(window_, item->name);
                selected_ = item->lParam1;
            }
        }
        // Made after the screen told its view mode: that mode's radio is the checked one.
        if (shownMode_ && item->lParam1 == shownMode_) {
            TrlCheckRadio(window_, item->name);
            selected_ = item->lParam1;
        }
    }
    SetWindowLongA(data->window, GWL_STYLE, GetWindowLongA(data->window, GWL_STYLE) | WS_CLIPSIBLINGS);
    data->needsImages = 1;
    return data->window;
}

// Walks the tree with y as the running top edge. Only visible items with text take up room, so
// closing a header pulls the items below it up. With a start of 10 and a height of 20 the first
// item covers 10..30 and the next begins at 30. A non-zero force marks each laid-out item for new
// pictures even if it didn't move.
void TaskPanel::LayoutItems(int force) {
    if (!tree_ || !window_)
        return;
    RECT client = {};
    ::GetClientRect(window_, &client);
    int y = layouts_[kLayer0].offsets.top;
    for (ControlPanelItem* item = tree_->NextItem(nullptr, 1); item; item = tree_->NextItem(item, 1)) {
        if (!tree_->IsItemVisible(item)) {
            // An item under a closed header keeps its window and data; it is only hidden and can
            // be shown again without being rebuilt.
            if (item->data && dataOf(item)->window)
                ShowWindow(dataOf(item)->window, SW_HIDE);
            continue;
        }
        if (!item->text[0])
            continue;
        const Layout& layer = layouts_[std::clamp(item->level, 0, 3)];
        // The left offset counts from the panel's left edge and the right offset from its right
        // edge, so buttons stretch with the panel.
        RECT rect = {layer.offsets.left, y, client.right + layer.offsets.right, y + layer.size.cy};
        if (kindOf(item) == kStatic) {
            // A label is measured in font 1 because PaintItems draws it in font 1, whatever its
            // bold bit says. Its box then fits the text, plus one pixel in height.
            SIZE text = MeasurePanelText(item->text, 1, 0);
            rect.right = rect.left + text.cx;
            rect.bottom = rect.top + text.cy + 1;
        }
        if (!item->data && !MakeItemWindow(item, rect))
            continue;
        TaskItemData* data = dataOf(item);
        if (!data->window)
            continue;
        ShowWindow(data->window, SW_SHOW);
        const int moved = MoveWindowIfChanged(data->window, &rect, 0);
        // The mark is or-ed in, so a request from an earlier pass that hasn't been painted yet
        // isn't lost.
        data->needsImages |= moved | force;
        // If no item is laid out, contentBottom_ keeps its former value.
        contentBottom_ = y = rect.bottom;
    }
    if (autoHide_) {
        RECT box = {};
        AnchorRect(&box, &layouts_[kAutoHide].size, &layouts_[kAutoHide].offsets, &client, kAutoHideAnchor);
        autoHideNeedsImages_ |= MoveWindowIfChanged(autoHide_, &box, 0);
    }
    InvalidateRect(window_, nullptr, FALSE);
}

// Moves the bar vertically to the end of the items and keeps its size and left edge. A bar at 200
// with content ending at 260 moves down by 60.
void TaskPanel::PlaceOptionBar() {
    if (!bar_ || !bar_->Window())
        return;
    RECT r = RectInParent(bar_->Window());
    OffsetRect(&r, 0, contentBottom_ - r.top);
    bar_->MoveIfChanged(&r, 1);
}

// Draws new pictures for items that are shown and marked, or for all shown ones with force. A
// hidden item is passed over with its mark intact, so it gets its pictures in the pass after it is
// opened.
void TaskPanel::PaintItems(int force) {
    if (!tree_ || !plate_)
        return;
    SkinImageTable& images = TheSkinImageTable();
    for (ControlPanelItem* item = tree_->NextItem(nullptr, 0); item; item = tree_->NextItem(item, 0)) {
        TaskItemData* data = item->data ? dataOf(item) : nullptr;
        // The item's own visibility: a panel not yet on screen still gets its pictures.
        if (!data || !data->window || !shownItself(data->window) || !(data->needsImages || force))
            continue;
        const int kind = kindOf(item);
        if (kind == kStatic) {
            if (data->picture) {
                RECT place = RectInParent(data->window);
                HGLOBAL picture = CropDibClipped(plate_, &place);
                TextParam style{};
                SetDefaultTextParam(&style);
                style.colour = kLabelColour;
                style.format = kAlignLeftTop;
                LOGFONTA font = PanelFont(1);
                if (picture)
                    picture = DrawTextOnDib(picture, item->text, &font, &style);
                // The label window takes over the new picture and gives back its former one, which
                // has to be freed here.
                if (HGLOBAL old = data->picture->SetBackground(picture))
                    GlobalFree(old);
            }
        } else {
            RECT place = RectInParent(data->window);
            const int height = place.bottom - place.top;
            for (int state = 0; state <= 2; ++state) {
                // Each state needs its own crop, since the glyph and the text are drawn into the
                // bitmap.
                HGLOBAL dib = CropDibClipped(plate_, &place);
                if (!dib)
                    continue;
                // The crop has its own origin, so the text box starts at 0, 0 and not at the
                // item's place in the panel.
                RECT textBox = {0, 0, place.right - place.left, height};
                if (kind == kRadio || kind == kCheck) {
                    int glyphWidth = 0, glyphHeight = 0;
                    if (ImagePair* glyph = images.Find(kind == kRadio ? kRadioGlyph : kCheckGlyph, state)) {
                        GetSkinImageSize(glyph, &glyphWidth, &glyphHeight);
                        // The glyph is centred vertically: a height of 20 and a glyph of 13 give a
                        // top of 3.
                        COrloExtention::ConvertByHollowMask(dib, glyph, 0, (height - glyphHeight) / 2);
                    }
                    // Without a glyph image the width stays 0 and the text begins at 4.
                    textBox.left = glyphWidth + 4;
                }
                TextParam style{};
                SetDefaultTextParam(&style);
                style.colour = kStateColours[state];
                style.format = kAlignLeftMiddle;
                style.adjust = g_HostActivation;
                LOGFONTA font = PanelFont(fontOf(item));
                HGLOBAL drawn = DrawTextInDibRect(dib, item->text, &textBox, &font, &style);
                // If the text can't be drawn, the crop with its glyph still serves as the image.
                // The bitmap is freed right after the call, so the button must not depend on this
                // handle.
                SetButtonStateImage(item->name, state, kind, drawn ? drawn : dib);
                GlobalFree(drawn ? drawn : dib);
            }
        }
        data->needsImages = 0;
        InvalidateRect(data->window, nullptr, FALSE);
    }
    // This box is not an item of the tree, so the loop above doesn't reach it and it has a mark of
    // its own. It gets a glyph but no text.
    if (autoHide_ && shownItself(autoHide_) && (autoHideNeedsImages_ || force)) {
        // The auto-hide box wears the check box glyph.
        RECT place = RectInParent(autoHide_);
        const int height = place.bottom - place.top;
        for (int state = 0; state <= 2; ++state) {
            HGLOBAL dib = CropDibClipped(plate_, &place);
            ImagePair* glyph = images.Find(kCheckGlyph, state);
            if (!dib)
                continue;
            if (glyph) {
                int w = 0, h = 0;
                GetSkinImageSize(glyph, &w, &h);
                COrloExtention::ConvertByHollowMask(dib, glyph, 0, (height - h) / 2);
            }
            SetButtonStateImage(tree_->AutoHide(), state, kCheck, dib);
            GlobalFree(dib);
        }
        autoHideNeedsImages_ = 0;
    }
}

void TaskPanel::PaintOptionBar() {
    if (!bar_ || !bar_->Window() || !plate_)
        return;
    RECT place = RectInParent(bar_->Window());
    // The bar keeps the crop as its background and returns the one it had, which is freed here.
    if (HGLOBAL old = bar_->SetBackground(CropDibClipped(plate_, &place)))
        GlobalFree(old);
}

// Used after a header opened or closed: with force 0 only items that are new, moved or still
// marked get new pictures.
void TaskPanel::Relayout() {
    LayoutItems(0);
    PlaceOptionBar();
    PaintItems(0);
    PaintOptionBar();
}

void TaskPanel::SetExtentIfVisible(int value) {
    SkinPanel::SetExtentIfVisible(value);
    if (tree_)
        for (ControlPanelItem* item = tree_->NextItem(nullptr, 1); item; item = tree_->NextItem(item, 1))
            if (TaskItemData* data = item->data ? dataOf(item) : nullptr) {
                // A non-zero value marks each item that has data. Zero clears the mark only for
                // windows really on screen, so hidden items are still painted when they appear.
                if (value)
                    data->needsImages = value;
                else if (data->window && IsWindowVisible(data->window))
                    data->needsImages = 0;
            }
    if (bar_)
        bar_->SetExtentIfVisible(value);
}

// Does the full layout and repaint only if the window really moved or changed size, and tells the
// caller so.
int TaskPanel::MoveIfChanged(const RECT* rect, int repaint) {
    const int moved = MoveWindowIfChanged(window_, rect, repaint);
    if (moved) {
        SetExtentIfVisible(1);
        LayoutItems(1);
        PlaceOptionBar();
        // The panel draws its items itself, so a new panel shows them before any background comes.
        PaintItems(1);
        PaintOptionBar();
    }
    return moved;
}

// Stores the new background and hands the former one back to the caller, without freeing it.
// Without a window nothing is stored and the answer is null.
HGLOBAL TaskPanel::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    HGLOBAL previous = background_;
    background_ = dib;
    extent_ = 0;
    // The screen keeps its skin's picture and the items theirs: a moved panel
    // looks like a new one.
    PaintItems(1);
    PaintOptionBar();
    InvalidateRect(window_, nullptr, FALSE);
    return previous;
}

// Relayout is done here, the listed messages go on to the option bar, and all others are answered
// with 1, as is the case without a bar.
int TaskPanel::OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kMsgPanelRelayout:
        Relayout();
        return 1;
    case kMsgScanStarted:
    case kMsgAlbumName:
    case kMsgSearchButtons:
    case kMsgGetSortKey:
    case kMsgSortState:
    case kMsgSearchFace:
        return bar_ ? bar_->OnBrowserMessage(window, message, wParam, lParam) : 1;
    default:
        return 1;
    }
}

// Null also for a known item whose window hasn't been made yet, such as one under a header that
// was never opened.
HWND TaskPanel::ItemWindow(const char* name) const {
    if (!tree_ || !name)
        return nullptr;
    for (ControlPanelItem* item = tree_->NextItem(nullptr, 1); item; item = tree_->NextItem(item, 1))
        if (std::strcmp(item->name, name) == 0)
            return item->data ? dataOf(item)->window : nullptr;
    return nullptr;
}

// Matches the exact handle; a window nested inside an item's control isn't traced back to its
// item.
ControlPanelItem* TaskPanel::FindItemByWindow(HWND window) {
    if (!tree_ || !window)
        return nullptr;
    for (ControlPanelItem* item = tree_->NextItem(nullptr, 1); item; item = tree_->NextItem(item, 1))
        if (item->data && dataOf(item)->window == window)
            return item;
    return nullptr;
}

int TaskPanel::OnCommand(int command, WPARAM wParam, LPARAM lParam) {
    if (command < kCmdOptionFirst || command > kCmdOptionLast) {
        // Values up to 0xFFFF are taken as plain numbers, not as the address of a name, so they
        // are never dereferenced.
        const char* name = wParam > 0xFFFF ? reinterpret_cast<const char*>(wParam) : nullptr;
        ControlPanelItem* item = nullptr;
        if (name && tree_)
            for (ControlPanelItem* at = tree_->NextItem(nullptr, 1); at && !item; at = tree_->NextItem(at, 1))
                if (std::strcmp(at->name, name) == 0)
                    item = at;
        switch (command) {
        case kCmdCheckItem:
            if (!item) {
                // The auto-hide box is found by name, ignoring case, while tree items are compared
                // exactly.
                if (name && tree_ && tree_->AutoHide()[0] && lstrcmpiA(name, tree_->AutoHide()) == 0) {
                    // The bit is tested before it is flipped, so the mouse capture is released
                    // only when auto-hide is being turned off.
                    if ((state_ & kStateAutoHide) && GetCapture() == autoHide_)
                        ReleaseCapture();
                    // Flipped before the message goes out: SendMessageA returns only after the
                    // parent has handled it, so the parent must already find the new state.
                    state_ ^= kStateAutoHide;
                    SendMessageA(parent_, kMsgRelayout, 0, 0);
                }
                return 1;
            }
            // One open header per parent: the open sibling closes first.
            // Only headers (check items) close each other; an open label stays open.
            for (ControlPanelItem* open = item->parent ? item->parent->firstChild : nullptr; open;
                 open = open->nextSibling)
                if (open != item && kindOf(open) == kCheck && (open->style & ControlPanelItem::kCanExpand) &&
                    (open->state & ControlPanelItem::kExpanded)) {
                    // The check mark and the tree's expanded state are changed together, or the
                    // header would look open with its children gone. One pass is enough because at
                    // most one sibling header is open.
                    TrlSetCheck(window_, open->name, 0);
                    tree_->ToggleItem(open);
                    break;
                }
            if (item->style & ControlPanelItem::kCanExpand)
                tree_->ToggleItem(item);
            // Sent after both toggles, since the layout it asks for reads the expanded state from
            // the tree.
            SendMessageA(parent_, kMsgPanelRelayout, 0, reinterpret_cast<LPARAM>(window_));
            return 1;
        case kCmdRadioItem:
            if (item)
                selected_ = item->lParam1;
            return 1;
        default:
            return 1;  // a push item does nothing here
        }
    }
    if (!bar_)
        return 1;
    if (command == kCmdSortToggle || command == kCmdFindToggle) {
        bar_->OnOptionCommand(command, 0, 0);
        PaintOptionBar();
        return 1;
    }
    // Passes on 602..606, 608..610 and 612..615. The values 607 and 611 lie between these ranges
    // and are only answered with 1.
    if ((command >= kCmdSortFirst && command <= kCmdReverse) || (command >= kCmdTextFirst && command <= kCmdTextLast) ||
        (command >= kCmdLookInFirst && command <= kCmdSaveAlbum)) {
        bar_->OnOptionCommand(command, wParam, lParam);
        return 1;
    }
    if (command == kCmdSlideShow) {
        // The options dialog; writing a disc leads to the disc dialog and back.
        HWND owner = g_BrowserFrame ? g_BrowserFrame : parent_;
        // The file filter is set before the dialogs run, so it applies to whatever they load.
        SlideShowSession::Instance()->SetPhotoFilter(&IsSupportedImageFile);
        // The callback runs one dialog by its screen name and returns its result;
        // RunSlideShowDialogs decides which screen follows.
        const int result = slide_show::RunSlideShowDialogs([owner](const char* screen) {
            RunBrowserSkinDialog();
            return TrlRunDialog(owner, screen);
        });
        // The player starts only after the dialogs have ended with the played result; any other
        // result leaves things as they are.
        if (result == slide_show::kSlideShowPlayed)
            SlideShowSession::Instance()->StartPlayer();
    }
    return 1;
}

void TaskPanel::OnViewModeChanged(int, int mode) {
    // Kept even when no radio exists yet, so MakeItemWindow can check the right one when it makes
    // it.
    shownMode_ = mode;
    if (bar_)
        bar_->EnableToggle(0, mode >= 2 && mode <= 4);
    if (!tree_)
        return;
    for (ControlPanelItem* item = tree_->NextItem(nullptr, 1); item; item = tree_->NextItem(item, 1))
        if (kindOf(item) == kRadio && item->lParam1 == mode) {
            TrlCheckRadio(window_, item->name);
            return;
        }
}

// Goes through the whole tree without stopping at the first match. Radios whose window hasn't been
// made are passed over.
void TaskPanel::EnableModeRadio(int mode, int enable) {
    if (!tree_)
        return;
    for (ControlPanelItem* item = tree_->NextItem(nullptr, 1); item; item = tree_->NextItem(item, 1))
        if (kindOf(item) == kRadio && item->lParam1 == mode && item->data && dataOf(item)->window)
            EnableWindow(dataOf(item)->window, enable ? TRUE : FALSE);
}

// Answers 0 and leaves the request untouched when there is no bar, no find panel or the find panel
// is closed.
int TaskPanel::GetSearchRequest(SearchRequest* request) {
    FindPanel* find = bar_ ? bar_->Find() : nullptr;
    return find && find->IsOpen() ? find->GetSearchRequest(request) : 0;
}

// Handles only the hover timer and returns 0 for everything else. The timer is killed first, so
// one hover acts once.
int TaskPanel::HoverHook(HWND window, UINT message, WPARAM wParam, LPARAM, void* context) {
    if (message != WM_TIMER || wParam != kHoverTimer)
        return 0;
    auto* panel = static_cast<TaskPanel*>(context);
    KillTimer(window, kHoverTimer);
    if (!panel)
        return 1;
    POINT cursor = {};
    GetCursorPos(&cursor);
    HWND under = WindowFromPoint(cursor);
    if (!under || !IsChild(panel->window_, under))
        return 1;
    ControlPanelItem* item = panel->FindItemByWindow(under);
    if (item && kindOf(item) == kCheck) {
        panel->hovering_ = 0;
        TrlSetCheck(panel->window_, item->name, 1);
        // Takes the same path as a click: the name's address in wParam lets OnCommand find the
        // item, close its open sibling and ask for a new layout.
        panel->OnCommand(kCmdCheckItem, reinterpret_cast<WPARAM>(item->name), 0);
    }
    return 1;
}

SkinPanel* MakeTaskPanel(const char*) { return new (std::nothrow) TaskPanel; }

}  // namespace browser
