/*
 * Runs a strip of thumbnails with a paging button at either end, and reports clicks on it to the
 * strip's notify target. OnInit records where the layout put buttons and areas, and MoveIfChanged
 * places them again from those records after a resize. SetBackground draws the frame into the
 * background first and then cuts the button faces from the result. The strip may be missing if its
 * window couldn't be made, so the methods that use it test for that.
 */
#include "FileListPanel.h"

#include "support/ImagePair.h"
#include "support/SkinTables.h"

#include <cstring>

namespace browser {

namespace {

constexpr unsigned kMsgRecentClicked = 2101;
constexpr int kCmdPageBack = 400, kCmdPageForward = 401;
// The strip's frame in the main skin layout, and the cells' frame element.
constexpr int kFramePart = 42, kCellFrame = 4;

struct ButtonRecord {
    const char* name;
    unsigned anchor;
    int image;
};
// The order matches buttons_, so one index serves the record and the window. The anchors hold one
// button at the left edge and the other at the right.
constexpr ButtonRecord kButtons[2] = {{"previouthumb", kAnchorLeft | kAnchorTop, 42},
                                      {"nextthumb", kAnchorRight | kAnchorTop, 43}};
constexpr const char* kAreas[2] = {"thumbarea", "filelist"};
constexpr unsigned kAreaAnchor = kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom;

RECT clientOf(HWND window) {
    RECT r = {};
    ::GetClientRect(window, &r);
    return r;
}

RECT inParent(HWND child) {
    RECT r = {};
    ::GetWindowRect(child, &r);
    // Two points make up the rectangle, converted from screen to parent coordinates, which moving
    // a child window needs.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

int RecentStrip::chosen(LPARAM cellWindow) {
    int position = GetDlgCtrlID(reinterpret_cast<HWND>(cellWindow));
    // The index is taken before the strip steps on, since the step can change the first visible
    // item. With first visible 3 and a click on position 4 of 5, the answer is 7 and the strip
    // then moves.
    int index = GetFirstVisible() + position;
    if (position == GetShown() - 1)
        Step(1, 1);
    return index;
}

LRESULT RecentStrip::OnCellClick(WPARAM, LPARAM lParam) {
    SetFocus();
    int index = chosen(lParam);
    // A cell past the last photo gives an index beyond the count and is ignored. The target is
    // told only if the selection succeeded.
    if (index < GetCount() && SelectItem(index, 1))
        if (HWND target = NotifyTarget())
            SendMessageA(target, kMsgRecentClicked, 1, index);
    return 0;
}

LRESULT RecentStrip::OnCellDoubleClick(WPARAM, LPARAM lParam) {
    SetFocus();
    int index = chosen(lParam);
    if (index >= GetCount())
        return 0;
    // Unlike the single click, the message below goes out whatever SelectItem answers.
    SelectItem(index, 1);
    if (HWND target = NotifyTarget())
        SendMessageA(target, kMsgListApplied, 0, index);
    return 0;
}

FileListPanel::FileListPanel() : SkinPanel("bs_filelist") {}

FileListPanel::~FileListPanel() { delete strip_; }

RECT FileListPanel::ThumbArea() const {
    RECT client = clientOf(window_);
    RECT area = {client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
    // Without a recorded area the strip takes the whole client area less 2 pixels on each side.
    if (areas_[0].size.cx > 0)
        AnchorRect(&area, &areas_[0].size, &areas_[0].offsets, &client, kAreaAnchor);
    return area;
}

RECT FileListPanel::StripRect() const {
    RECT area = ThumbArea(), inset = area;
    TheSkinButtonLayout().GetContentRect(&inset, &area, kFramePart);
    // A panel too small for the frame would leave nothing inside it, so the strip then uses the
    // full area. The height is kept at 1 or more because OnInit takes the cell size from it.
    if (inset.right <= inset.left || inset.bottom <= inset.top)
        inset = area;
    if (inset.bottom <= inset.top)
        inset.bottom = inset.top + 1;
    return inset;
}

int FileListPanel::OnInit() {
    SetExtentIfVisible(1);
    // All places are recorded against this one client size; later moves are worked out from the
    // difference.
    RECT client = clientOf(window_);
    for (int i = 0; i < 2; ++i) {
        Place& b = buttons_[i];
        b.window = TrlFindControl(window_, kButtons[i].name);
        if (!b.window)
            continue;
        RECT r = inParent(b.window);
        CaptureLayout(&b.offsets, &b.size, &r, &client);
        TrlSetCaptionFormat(window_, kButtons[i].name, 4);
    }
    for (int i = 0; i < 2; ++i) {
        RECT r = {};
        if (TrlGetControlRect(window_, kAreas[i], &r))
            CaptureLayout(&areas_[i].offsets, &areas_[i].size, &r, &client);
    }
    RECT strip = StripRect();
    // Cells are square, with the strip's height as their side.
    int side = strip.bottom - strip.top;
    strip_ = new RecentStrip;
    strip_->SetCellSize(side, side, kCellFrame);
    // A failure here isn't passed on: the panel goes on without a strip.
    if (!strip_->Create(window_, &strip, nullptr, WS_VISIBLE)) {
        delete strip_;
        strip_ = nullptr;
        return 1;
    }
    strip_->MoveTo(&strip, 1, 1);
    return 1;
}

int FileListPanel::MoveIfChanged(const RECT* rect, int repaint) {
    // The base class moves the panel first, so that the client area read next already has the new
    // size.
    int moved = SkinPanel::MoveIfChanged(rect, repaint);
    RECT client = clientOf(window_);
    for (int i = 0; i < 2; ++i) {
        const Place& b = buttons_[i];
        if (!b.window)
            continue;
        RECT r = inParent(b.window);
        AnchorRect(&r, &b.size, &b.offsets, &client, kButtons[i].anchor);
        MoveWindowIfChanged(b.window, &r, repaint);
    }
    if (strip_) {
        RECT strip = StripRect();
        strip_->MoveTo(&strip, repaint, 1);
    }
    return moved;
}

void FileListPanel::paintButtons(HGLOBAL background) {
    static const int kWhole[4] = {0, 0, 0, 0};
    SkinImageTable& images = TheSkinImageTable();
    for (int i = 0; i < 2; ++i) {
        const Place& b = buttons_[i];
        // A button without a picture for state 0 keeps its look; a missing picture for state 1 or
        // 2 skips just that state.
        if (!b.window || !images.Find(kButtons[i].image, 0))
            continue;
        RECT r = inParent(b.window);
        for (int state = 0; state <= 2; ++state) {
            ImagePair* pair = images.Find(kButtons[i].image, state);
            if (!pair)
                continue;
            if (HGLOBAL face = RenderResampleHMaskPair(background, pair, &r, kWhole)) {
                SetButtonStateImage(kButtons[i].name, state, 1, face);
                GlobalFree(face);
            }
        }
        InvalidateRect(b.window, nullptr, FALSE);
    }
}

HGLOBAL FileListPanel::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    if (dib) {
        RECT area = ThumbArea();
        // The frame may come back in a new bitmap. The one passed in is then freed, so the caller
        // must not use its handle afterwards.
        if (HGLOBAL drawn = TheSkinButtonLayout().DrawPartStretched(dib, &area, kFramePart); drawn && drawn != dib) {
            GlobalFree(dib);
            dib = drawn;
        }
    }
    HGLOBAL previous = SkinPanel::SetBackground(dib);
    // The faces are rendered from the framed background, so the buttons blend into it.
    if (dib)
        paintButtons(dib);
    return previous;
}

int FileListPanel::OnCommand(int command, WPARAM, LPARAM) {
    if (strip_ && (command == kCmdPageBack || command == kCmdPageForward))
        strip_->Step(command == kCmdPageForward ? 1 : 0, 1);
    return 1;
}

int FileListPanel::AddThumbnail(HGLOBAL dib) {
    if (!strip_ || !dib)
        return 0;
    ThumbItemDesc desc{};
    desc.source = dib;
    if (!strip_->AddItem(&desc, 1))
        return 0;
    // Scrolling to the end brings the photo just added into view.
    strip_->Scroll(kListScrollToEnd, 1);
    return 1;
}

void FileListPanel::SelectThumbnail(int index) {
    if (strip_)
        strip_->SelectItem(index, 1);
}

}  // namespace browser
