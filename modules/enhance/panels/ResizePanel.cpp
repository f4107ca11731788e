#include "ResizePanel.h"

#include "EnhancePhotoWnd.h"
#include "editing/LayerOps.h"
#include "orlo/OrloDLL.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace enhance {

namespace {

constexpr int kCmdApply = 200;
constexpr int kCmdKeepRatio = 201;
constexpr int kToolResize = 13;
constexpr const char* kCombo = "resize_cmb";
constexpr int kUnitStrings[2] = {352, 353};
// Per-cent limits: the percentage of a side that gives 9,999 pixels.
constexpr int kPercentScale = 999900;
constexpr int kFieldPart = 33;  // "controlborder": the field's frame and margins
constexpr int kFieldIds[2] = {0x3E01, 0x3E02};

constexpr PanelButtonSpec kButtons[] = {
    {"keepratio", -1, kAnchorLeftBottom, 85, kCheckBox},
    {"apply", -1, kAnchorRightBottom, 73, kPushButton},
};
constexpr PanelLabelSpec kLabels[] = {
    {"optionname", 264, 1, kAnchorLeftTop, 0x00AD3838},
    {"width", 265, 0, kAnchorRightBottom, 0x006B615E},
    {"height", 266, 0, kAnchorRightBottom, 0x006B615E},
};
constexpr PanelTables kTables = {kButtons, 2, kLabels, 3, nullptr, 0, nullptr, 0};

// The edit fields: control, initial text, two flags, anchor, window style.
struct FieldRow {
    const char* name;
    const char* text;
    int flags[2];
    unsigned anchor;
    DWORD style;
};
constexpr FieldRow kFields[2] = {
    {"wideedit", "", {1, 1}, kAnchorLeftTop, WS_CHILD | WS_VISIBLE | ES_NUMBER},
    {"heightedit", "", {1, 1}, kAnchorLeftTop, WS_CHILD | WS_VISIBLE | ES_NUMBER},
};

int roundHalfUp(double v) { return static_cast<int>(v + 0.5); }

}  // namespace

int ParseFieldNumber(const char* text) {
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}

ResizePanel::ResizePanel() : EnhanceOptionPanel("ed_resize", &kTables) {}

int ResizePanel::OnCreate() {
    EnhanceOptionPanel::OnCreate();
    keep_ = 1;
    SetChecked("keepratio", 1);
    const RECT client = ClientRect();
    LOGFONTA font{};
    ResLibrary::GetLogFont(&font, 0);
    for (int f = 0; f < 2; ++f) {
        RECT r{};
        if (!TrlGetControlRect(window_, kFields[f].name, &r))
            continue;
        fieldPlaces_[f].Capture(r, client, kFields[f].anchor);
        if (!fields_[f].Create(kFields[f].style, &r, kFieldPart, window_, kFieldIds[f]))
            continue;
        fields_[f].Host()->SetBackColour(RGB(255, 255, 255));
        if (HWND edit = fields_[f].Edit()) {
            SetWindowTextA(edit, kFields[f].text);
            if (HWND host = fields_[f].Host()->GetHwnd())
                ShowWindow(host, SW_SHOW);
        }
        if (fields_[f].Host()->Edit())
            fields_[f].Host()->Edit()->SetLogFont(font);
    }
    TrlSetEditFont(window_, "resize_cmb_edt", font);
    TrlSetComboFont(window_, kCombo, font);
    TrlSetComboItemHeight(window_, kCombo, kPanelComboItemHeight);
    char text[64] = "";
    for (int id : kUnitStrings) {
        ResLibrary::LoadString(id, text, sizeof text);
        TrlComboAddString(window_, kCombo, text);
    }
    TrlComboSetItemSelected(window_, kCombo, 0, 1);
    unit_ = kPixels;
    return 1;
}

int ResizePanel::Layout(const RECT* rect, int repaint) {
    const int moved = EnhanceOptionPanel::Layout(rect, repaint);
    const RECT client = ClientRect();
    for (int f = 0; f < 2; ++f)
        if (fieldPlaces_[f].found) {
            const RECT r = fieldPlaces_[f].Anchored(client);
            fields_[f].MoveTo(&r, repaint);
        }
    return moved;
}

// The fields show a white plate in the skin's field frame.
HGLOBAL ResizePanel::SetBackground(HGLOBAL dib) {
    HGLOBAL old = EnhanceOptionPanel::SetBackground(dib);
    for (ScrollEdit& field : fields_) {
        if (!field.Host() || !field.Host()->GetHwnd())
            continue;
        RECT c{};
        ::GetClientRect(field.Host()->GetHwnd(), &c);
        if (c.right <= 0 || c.bottom <= 0)
            continue;
        HGLOBAL plate = CreateFilledDib(c.right, c.bottom, RGB(255, 255, 255), 0);
        if (plate)
            TheSkinButtonLayout().DrawPartStretched(plate, &c, kFieldPart);
        if (HGLOBAL previous = field.SetBackground(plate))
            GlobalFree(previous);
    }
    return old;
}

int ResizePanel::FieldValue(Field f) const {
    char text[kFieldChars + 1] = "";
    if (HWND edit = fields_[f].Edit())
        GetWindowTextA(edit, text, sizeof text);
    return ParseFieldNumber(text);
}

int ResizePanel::limitOf(Field f) const {
    if (unit_ == kPixels)
        return kMaxPixels;
    if (unit_ == kPercent)
        return PercentLimit(f);
    return INT_MAX;
}

void ResizePanel::writeField(Field f, int value, bool onlyWhenDifferent) {
    HWND edit = fields_[f].Edit();
    if (!edit)
        return;
    if (onlyWhenDifferent && GetWindowTextLengthA(edit) > 0 && FieldValue(f) == value)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    const int was = updating_;
    updating_ = 1;
    SetWindowTextA(edit, text);
    updating_ = was;
}

int ResizePanel::OnEditChange(HWND edit) {
    if (!edit)
        return 0;
    for (int f = 0; f < 2; ++f)
        if (edit == fields_[f].Edit()) {
            if (!updating_)
                handleChange(static_cast<Field>(f));
            return 1;
        }
    return 0;
}

void ResizePanel::handleChange(Field f) {
    const int value = FieldValue(f);
    const int limit = limitOf(f);
    if (value >= 0 && value <= limit) {
        propagate(f, value);
        return;
    }
    const int replaced = value < 0 ? 0 : limit;
    writeField(f, replaced, false);
    propagate(f, replaced);
    if (HWND e = fields_[f].Edit())
        SendMessageA(e, EM_SETSEL, 0, -1);
}

void ResizePanel::propagate(Field f, int value) {
    if (!keep_)
        return;
    const Field other = f == kWidth ? kHeight : kWidth;
    const int was = updating_;
    updating_ = 1;
    if (unit_ == kPixels && ratio_ > 0) {
        int result = f == kWidth ? roundHalfUp(value / ratio_) : roundHalfUp(value * ratio_);
        const bool clamped = result < 0 || result > kMaxPixels;
        result = result < 0 ? 0 : result > kMaxPixels ? kMaxPixels : result;
        writeField(other, result, true);
        // The other side hit its limit: the edited side follows it back.
        if (clamped)
            writeField(f, f == kWidth ? roundHalfUp(result * ratio_) : roundHalfUp(result / ratio_), true);
    } else if (unit_ == kPercent) {
        const int otherLimit = PercentLimit(other);
        if (value > otherLimit) {
            writeField(f, otherLimit, true);
            writeField(other, otherLimit, true);
        } else if (value < 0) {
            writeField(f, 0, true);
            writeField(other, 0, true);
        } else {
            writeField(other, value, true);
        }
    }
    updating_ = was;
}

int ResizePanel::OnCommand(int id, int, int) {
    if (id == kCmdKeepRatio) {
        keep_ = IsChecked("keepratio");
        handleChange(kWidth);
    } else if (id == kCmdApply) {
        return Apply();
    }
    return 1;
}

int ResizePanel::OnComboNotify(const char* name, int value) {
    if (!name || lstrcmpiA(name, kCombo) != 0)
        return 0;
    const int selected = TrlComboGetSelection(window_, kCombo, nullptr, 0);
    const Unit unit = (selected >= 0 ? selected : value) == kPercent ? kPercent : kPixels;
    if (unit == unit_)
        return 1;
    int64_t w = FieldValue(kWidth), h = FieldValue(kHeight);
    const int64_t W = imageWidth_, H = imageHeight_;
    if (unit_ == kPercent) {
        w = (W * w + 50) / 100;
        h = (H * h + 50) / 100;
    } else {
        w = W ? (W / 2 + w * 100) / W : 0;
        h = H ? (H / 2 + h * 100) / H : 0;
    }
    unit_ = unit;
    // Rounding up may pass the new unit's limits (9,999 pixels are 1,250 %
    // of 800): each side stops at its limit, as typed values do.
    w = std::clamp<int64_t>(w, 0, limitOf(kWidth));
    h = std::clamp<int64_t>(h, 0, limitOf(kHeight));
    writeField(kWidth, static_cast<int>(w), false);
    // The width's change brings the height into proportion; without the
    // option the height is converted on its own.
    if (keep_)
        handleChange(kWidth);
    else
        writeField(kHeight, static_cast<int>(h), false);
    return 1;
}

int ResizePanel::Apply() {
    int64_t w = FieldValue(kWidth), h = FieldValue(kHeight);
    if (unit_ == kPercent) {
        w = w * imageWidth_ / 100;
        h = h * imageHeight_ / 100;
    }
    EnhancePhotoWnd* canvas = Canvas();
    if (canvas && w > 0 && h > 0 && w <= kMaxPixels && h <= kMaxPixels) {
        const int done = canvas->ResizeImage(static_cast<int>(w), static_cast<int>(h));
        // The fields and limits follow the new size.
        if (done)
            Reset(0, 0);
        return done;
    }
    MessageBeep(0);
    return 0;
}

void ResizePanel::Reset(int, int) {
    EnhancePhotoWnd* canvas = Canvas();
    imageWidth_ = imageHeight_ = 0;
    if (canvas && canvas->CurrentImage())
        QueryImageSize(canvas->CurrentImage(), &imageHeight_, &imageWidth_);
    Preview(kToolResize, 0, 0);
    const int open = DocumentOpen();
    for (const char* name : {"keepratio", "apply", kCombo})
        EnableNamed(name, open);
    for (ScrollEdit& field : fields_)
        if (field.Edit())
            EnableWindow(field.Edit(), open ? TRUE : FALSE);
    ToolFrameSwitch() = 0;
    if (open) {
        RepaintCanvas();
        limitWidth_ = imageWidth_ > 0 ? kPercentScale / imageWidth_ : 0;
        limitHeight_ = imageHeight_ > 0 ? kPercentScale / imageHeight_ : 0;
    }
    const int was = updating_;
    updating_ = 1;
    for (int f = 0; f < 2; ++f) {
        HWND edit = fields_[f].Edit();
        if (!edit)
            continue;
        char text[16] = "";
        if (open)
            std::snprintf(text, sizeof text, "%d", unit_ == kPixels ? (f == kWidth ? imageWidth_ : imageHeight_) : 100);
        SetWindowTextA(edit, text);
    }
    updating_ = was;
    ratio_ = imageHeight_ ? static_cast<double>(imageWidth_) / imageHeight_ : 0;
}

}  // namespace enhance
