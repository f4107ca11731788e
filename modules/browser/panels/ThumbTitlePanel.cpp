/*
 * Keeps a title and a hint, fits the panel to their measured size and draws them as pictures.
 * SetTitleMode and SetTitleSuffix only replace texts and mark labels dirty; the next MoveIfChanged
 * measures and places them, and SetBackground then draws the dirty ones. Layout therefore belongs
 * between a text change and painting. Label windows are made only in OnInit, and only for texts
 * that aren't empty at that time.
 */
#include "ThumbTitlePanel.h"

#include "PanelText.h"
#include "shell/BrowserIds.h"
#include "views/PictureWnd.h"

#include <algorithm>
#include <new>

namespace browser {

namespace {

struct LabelRecord {
    const char* control;
    int font;
    unsigned anchor;
    COLORREF colour;
};

// Indexed by kTitle and kHint. The title comes first because the hint is placed under it.
constexpr LabelRecord kLabelRecords[ThumbTitlePanel::kLabels] = {
    {"webtitle", 2, kAnchorLeft | kAnchorRight | kAnchorTop, 0x00AD3838},
    {"webhint", 0, kAnchorLeft | kAnchorTop, 0x006B615E},
};
constexpr int kTitle = 0, kHint = 1;
constexpr int kSearchMode = 3;
constexpr int kStrSearchTitle = 1555;

// String ids of the title and the hint by mode; -1 for no text.
constexpr int kModeTexts[4][2] = {{76, 77}, {92, 110}, {98, 99}, {kStrSearchTitle, -1}};

std::string modeText(int mode, int label) {
    if (mode < 0 || mode > 3 || kModeTexts[mode][label] < 0)
        return std::string();
    return PanelString(kModeTexts[mode][label]);
}

// The text cut to at most `bytes` bytes, never inside a character.
std::string cutWhole(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Cutting 61 C3 A9 to 2 bytes finds A9
    // at the cut, steps back to C3 and keeps only 61.
    std::size_t keep = bytes;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep;
    return text.substr(0, keep);
}

}  // namespace

ThumbTitlePanel::ThumbTitlePanel() : TitlePanel(kScreenThumbTitle) {}

ThumbTitlePanel::~ThumbTitlePanel() {
    for (Label& label : labels_)
        delete label.window;
}

int ThumbTitlePanel::OnInit() {
    RECT client = {};
    ::GetClientRect(window_, &client);
    RECT places[kLabels] = {};
    for (int i = 0; i < kLabels; ++i) {
        Label& label = labels_[i];
        TrlGetControlRect(window_, kLabelRecords[i].control, &places[i]);
        CaptureLayout(&label.offsets, &label.size, &places[i], &client);
        label.text = modeText(mode_, i);
        if (label.text.empty())
            continue;
        label.size.cx = MeasurePanelText(label.text.c_str(), kLabelRecords[i].font, 0).cx;
        label.window = new (std::nothrow) PictureWnd;
        if (label.window && label.window->Create(window_, &places[i], nullptr, WS_CLIPSIBLINGS))
            ShowWindow(label.window->GetHwnd(), SW_SHOW);
    }
    // The distance from the layout is kept for later: a title ending at 30 and a hint starting at
    // 36 give 6.
    gap_ = places[kHint].top - places[kTitle].bottom;
    return 1;
}

void ThumbTitlePanel::SetExtentIfVisible(int value) {
    SkinPanel::SetExtentIfVisible(value);
    for (Label& label : labels_)
        if (label.window)
            label.window->SetDirty(value);
}

// Fits the panel to its texts at the position given by rect, or at its present one when rect is
// null. The bottom edge follows the last label laid out.
int ThumbTitlePanel::MoveIfChanged(const RECT* rect, int repaint) {
    if (!window_)
        return 0;
    RECT target = {};
    ::GetWindowRect(window_, &target);
    MapWindowPoints(nullptr, GetParent(window_), reinterpret_cast<POINT*>(&target), 2);
    if (rect)
        target = *rect;
    // Labels are placed in the panel's own coordinates; the result is shifted back to the parent's
    // before the window moves.
    RECT r = {0, 0, target.right - target.left, target.bottom - target.top};
    const int laidOut = mode_ == kSearchMode ? 1 : kLabels;
    for (int i = 0; i < laidOut; ++i) {
        Label& label = labels_[i];
        if (!label.window)
            continue;
        RECT q = {};
        AnchorRect(&q, &label.size, &label.offsets, &r, kLabelRecords[i].anchor);
        q.right = std::min(q.right, r.right);
        // A title that wraps pushes the hint down. Its place is read from the window, so the title
        // must have been moved first.
        if (i == kHint && labels_[kTitle].window)
            q.top = RectInParent(labels_[kTitle].window->GetHwnd()).bottom + gap_;
        SIZE text = MeasurePanelText(label.text.c_str(), kLabelRecords[i].font, q.right - q.left);
        q.right = q.left + text.cx;
        q.bottom = q.top + text.cy;
        r.bottom = q.bottom;
        // In search mode the panel also becomes only as wide as the title.
        if (mode_ == kSearchMode)
            r.right = q.right;
        label.window->MoveTo(&q, 0);
    }
    OffsetRect(&r, target.left, target.top);
    const int moved = MoveWindowIfChanged(window_, &r, repaint);
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    // A new text can leave the size the same, so changed_ forces a repaint even without a move.
    // Search mode repaints each time.
    if (mode_ != kSearchMode && !moved && !changed_)
        return 0;
    changed_ = 0;
    SetExtentIfVisible(1);
    return 1;
}

HGLOBAL ThumbTitlePanel::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    HGLOBAL previous = background_;
    background_ = dib;
    extent_ = 0;
    for (int i = 0; i < kLabels; ++i) {
        Label& label = labels_[i];
        // A label that isn't dirty keeps the picture it has.
        if (!label.window || label.text.empty() || !label.window->IsDirty(0))
            continue;
        HGLOBAL picture = LabelPicture(*this, label.window->GetHwnd(), label.text.c_str(), kLabelRecords[i].font,
                                       kLabelRecords[i].colour, kAlignLeftBottom, 0);
        if (HGLOBAL old = label.window->SetBackground(picture))
            GlobalFree(old);
    }
    TrlSetScreenBackground(name_, dib);
    InvalidateRect(window_, nullptr, FALSE);
    return previous;
}

// Compares texts, not just modes, so a label that reads the same isn't redrawn. Entering mode 3
// shows the bare title until SetTitleSuffix adds to it.
int ThumbTitlePanel::SetTitleMode(int mode) {
    if (mode == mode_)
        return 0;
    mode_ = mode;
    int changed = 0;
    for (int i = 0; i < kLabels; ++i) {
        std::string text = modeText(mode, i);
        if (text == labels_[i].text)
            continue;
        labels_[i].text = text;
        if (labels_[i].window)
            labels_[i].window->SetDirty(1);
        changed_ |= 1;
        changed = 1;
    }
    return changed;
}

int ThumbTitlePanel::SetTitleSuffix(const char* text) {
    if (mode_ != kSearchMode || !text || !*text)
        return 0;
    suffix_ = cutWhole(text, kMaxTitle - 1);
    const std::string head = cutWhole(PanelString(kStrSearchTitle), kMaxTitle - 1);
    // Both parts share 259 bytes: a head of 20 leaves 239. The head was cut to 259 before, so the
    // unsigned difference can't wrap.
    const std::size_t room = kMaxTitle - 1 - head.size();
    labels_[kTitle].text = head + cutWhole(suffix_, room);
    if (labels_[kTitle].window)
        labels_[kTitle].window->SetDirty(1);
    changed_ |= 1;
    return 1;
}

SkinPanel* MakeThumbTitlePanel(const char*) { return new (std::nothrow) ThumbTitlePanel; }

}  // namespace browser
