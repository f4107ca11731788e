#include "FileListPanel.h"

#include <cstring>

namespace browser {

namespace {

constexpr unsigned kMsgRecentClicked = 2101;
constexpr int kCmdPageBack = 400, kCmdPageForward = 401;

}  // namespace

int RecentStrip::chosen(LPARAM cellWindow) {
    int position = GetDlgCtrlID(reinterpret_cast<HWND>(cellWindow));
    int index = GetFirstVisible() + position;
    if (position == GetShown() - 1)
        Step(1, 1);
    return index;
}

LRESULT RecentStrip::OnCellClick(WPARAM, LPARAM lParam) {
    SetFocus();
    int index = chosen(lParam);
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
    SelectItem(index, 1);
    if (HWND target = NotifyTarget())
        SendMessageA(target, kMsgListApplied, 0, index);
    return 0;
}

FileListPanel::FileListPanel() : SkinPanel("bs_filelist") {}

FileListPanel::~FileListPanel() { delete strip_; }

RECT FileListPanel::stripRect() const {
    RECT client = {};
    ::GetClientRect(window_, &client);
    RECT area = {client.left + 2, client.top + 32, client.right - 2, client.bottom - 2};
    TrlGetControlRect(window_, "thumbarea", &area);
    if (area.bottom <= area.top)
        area.bottom = area.top + 1;
    return area;
}

int FileListPanel::OnInit() {
    SetExtentIfVisible(1);
    for (const char* name : {"previouthumb", "nextthumb"})
        TrlSetCaptionFormat(window_, name, 4);
    RECT area = stripRect();
    int side = area.bottom - area.top;
    strip_ = new RecentStrip;
    strip_->SetCellSize(side, side, 4);
    if (!strip_->Create(window_, &area, nullptr, WS_VISIBLE)) {
        delete strip_;
        strip_ = nullptr;
        return 1;
    }
    strip_->MoveTo(&area, 1, 1);
    return 1;
}

int FileListPanel::MoveIfChanged(const RECT* rect, int repaint) {
    int moved = SkinPanel::MoveIfChanged(rect, repaint);
    if (strip_) {
        RECT area = stripRect();
        strip_->MoveTo(&area, repaint, 1);
    }
    return moved;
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
    strip_->Scroll(kListScrollToEnd, 1);
    return 1;
}

void FileListPanel::SelectThumbnail(int index) {
    if (strip_)
        strip_->SelectItem(index, 1);
}

}  // namespace browser
