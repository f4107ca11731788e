/*
 * Keeps the texts a dialog paints itself and computes where each belongs as the window changes
 * size. Init records each label's place relative to the client area, Place turns that record back
 * into a rectangle for the current size, and Draw and Redraw work from it. The methods that take
 * an index share the one numbering of the row table, so Init must come first.
 */
#include "DialogLabels.h"

#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <cstring>

namespace browser {

namespace {

RECT clientOf(HWND window) {
    RECT client = {};
    ::GetClientRect(window, &client);
    return client;
}

LOGFONTA fontOf(int id) {
    LOGFONTA font = {};
    if (!ResLibrary::GetLogFont(&font, id)) {
        font.lfHeight = -12;
        lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    }
    return font;
}

}  // namespace

void DialogLabels::Init(HWND window, const DialogLabelRow* rows, int count) {
    window_ = window;
    // The table is kept by pointer, not copied, so it must live as long as this object.
    rows_ = rows;
    labels_.assign(count > 0 ? count : 0, Label{});
    const RECT client = clientOf(window);
    for (int i = 0; i < static_cast<int>(labels_.size()); ++i) {
        Label& label = labels_[i];
        RECT place = {};
        if (window && TrlGetControlRect(window, rows[i].control, &place)) {
            CaptureLayout(&label.offsets, &label.size, &place, &client);
            label.placed = 1;
        }
        // A negative id leaves the text empty until SetText fills it, and an empty text isn't
        // drawn.
        if (rows[i].text >= 0)
            ResLibrary::LoadString(rows[i].text, label.text, sizeof label.text);
    }
}

int DialogLabels::Find(const char* control) const {
    for (int i = 0; i < static_cast<int>(labels_.size()); ++i)
        if (!std::strcmp(rows_[i].control, control))
            return i;
    // Text, SetText, Place and the drawing methods all accept this -1 and do nothing or answer
    // empty; Row doesn't check its index.
    return -1;
}

const char* DialogLabels::Text(int index) const {
    return index >= 0 && index < static_cast<int>(labels_.size()) ? labels_[index].text : "";
}

void DialogLabels::SetText(int index, const char* text) {
    // Longer texts are cut to 1023 characters plus the terminator. Nothing is repainted; that
    // takes a call of Redraw.
    if (index >= 0 && index < static_cast<int>(labels_.size()))
        lstrcpynA(labels_[index].text, text ? text : "", sizeof labels_[index].text);
}

RECT DialogLabels::Place(int index) const {
    RECT place = {};
    if (index < 0 || index >= static_cast<int>(labels_.size()) || !labels_[index].placed)
        return place;
    const Label& label = labels_[index];
    const RECT client = clientOf(window_);
    // Edges of an axis without anchor bits come from the recorded offsets.
    place = {client.left + label.offsets.left, client.top + label.offsets.top, client.right + label.offsets.right,
             client.bottom + label.offsets.bottom};
    AnchorRect(&place, &label.size, &label.offsets, &client, rows_[index].anchor);
    return place;
}

void DialogLabels::SetRight(int index, int right) {
    if (index < 0 || index >= static_cast<int>(labels_.size()) || !labels_[index].placed)
        return;
    Label& label = labels_[index];
    const RECT client = clientOf(window_);
    const int left = client.left + label.offsets.left;
    // Size and right offset change together because Place uses both. With a client width of 400, a
    // left offset of 20 and right = 120, the width becomes 100 and the offset -280.
    label.size.cx = right > left ? right - left : 0;
    label.offsets.right = right - client.right;
}

int DialogLabels::TextWidth(int index) const {
    if (index < 0 || index >= static_cast<int>(labels_.size()))
        return 0;
    LOGFONTA font = fontOf(rows_[index].font);
    return MeasureTextWidth(labels_[index].text, &font);
}

void DialogLabels::Draw(HDC dc, int index, UINT format) const {
    if (index < 0 || index >= static_cast<int>(labels_.size()) || !labels_[index].placed)
        return;
    RECT place = Place(index);
    DrawAt(dc, index, &place, format);
}

void DialogLabels::DrawAt(HDC dc, int index, const RECT* at, UINT format) const {
    // A recorded place isn't needed here, so a label the layout lacks can still be drawn in a
    // rectangle the caller gives.
    if (!dc || !at || index < 0 || index >= static_cast<int>(labels_.size()) || !labels_[index].text[0])
        return;
    RECT place = *at;
    LOGFONTA logical = fontOf(rows_[index].font);
    HFONT font = CreateFontIndirectA(&logical);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const COLORREF oldColour = SetTextColor(dc, rows_[index].colour);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX makes an ampersand show as itself instead of underlining the next letter.
    DrawTextA(dc, labels_[index].text, -1, &place, format | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    if (font) {
        // The font must be out of the device context before it is deleted.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
}

void DialogLabels::Redraw(int index) const {
    if (!window_ || index < 0 || index >= static_cast<int>(labels_.size()) || !labels_[index].placed)
        return;
    RECT place = Place(index);
    RedrawWindow(window_, &place, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

}  // namespace browser
