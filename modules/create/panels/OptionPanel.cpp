/*
 * Supplies what the option panels have in common: resource texts, slider binding, recorded layout
 * rectangles, labels and the routing of scroll notices. A panel captures a control's rectangle
 * once and can anchor it again from the same record after a resize. Labels paint their text over a
 * backdrop they own, and the two mode flags are shared by reference.
 */
#include "OptionPanel.h"

#include "orlo/OrloDLL.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"

namespace create {

namespace {

// The skin's pane colour, shown under a label until a background comes.
constexpr COLORREF kPaneColour = RGB(0xF4, 0xF1, 0xEC);

// A null window gives an all-zero rectangle.
RECT clientOf(HWND window) {
    RECT r{};
    if (window)
        ::GetClientRect(window, &r);
    return r;
}

}  // namespace

std::string LoadResText(int id) {
    char text[1024] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

void BindSkinSlider(SpinSlider& slider, HWND screen, const SkinSliderSpec& spec, int partsState, SliderPage page,
                    SliderTracking tracking) {
    slider.Attach(screen, spec.name, spec.trackPart, spec.buttonBase, spec.vertical, nullptr);
    slider.SetPartsState(partsState);
    slider.SetRange(spec.minimum, spec.maximum, 1);
    // With Keep the slider's page stays what it was, whatever the spec says.
    if (page == SliderPage::Set)
        slider.SetPage(spec.page, 1);
    slider.SetPos(spec.position, 1);
    TrlEnableScroll(screen, spec.name, spec.scrollFlag);
    if (tracking == SliderTracking::On)
        TrlSetScrollTracking(screen, spec.name, 1);
    slider.Show(SW_SHOW);
}

int& PaintModeFlag() {
    static int flag = 0;
    return flag;
}
int& InsertedPictureFlag() {
    static int flag = 0;
    return flag;
}

int LayoutRecord::Capture(HWND screen, const char* name, unsigned anchorFlags) {
    anchor = anchorFlags;
    // The anchor flags are stored even for a missing control; found is what tells Anchored whether
    // there is a layout to work from.
    found = TrlGetControlRect(screen, name, &rect) != 0;
    if (!found)
        return 0;
    const RECT client = clientOf(screen);
    CaptureLayout(&offsets, &size, &rect, &client);
    return 1;
}

RECT LayoutRecord::Anchored(HWND screen) const {
    // Works on a copy, so each call starts from the captured place and repeated resizes don't add
    // up rounding.
    RECT out = rect;
    if (found) {
        const RECT client = clientOf(screen);
        AnchorRect(&out, &size, &offsets, &client, anchor);
    }
    return out;
}

LabelWnd::~LabelWnd() {
    if (font_)
        DeleteObject(font_);
}

HWND LabelWnd::Create(HWND panel, const RECT& rect, int fontIndex, COLORREF colour) {
    colour_ = colour;
    LOGFONTA lf{};
    // Without a font entry font_ stays null, and Measure and Draw use the font the device context
    // already has.
    if (ResLibrary::GetLogFont(&lf, fontIndex))
        font_ = CreateFontIndirectA(&lf);
    return PictureWnd::Create(panel, &rect, "", 0);
}

void LabelWnd::SetText(const std::string& text) {
    if (text == text_)
        return;
    text_ = text;
    if (IsAlive())
        Invalidate(nullptr, 0);
}

void LabelWnd::SetBackdrop(HGLOBAL crop) {
    // The label takes over the crop and frees the one it replaces. Null brings back the plain fill
    // in Draw.
    if (HGLOBAL old = SetImage(crop))
        GlobalFree(old);
    if (IsAlive())
        Invalidate(nullptr, 0);
}

SIZE LabelWnd::Measure(const std::string& text) const {
    SIZE size{0, 0};
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The old font goes back before the context is released, as a font still selected can't be
    // deleted by the destructor.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    return size;
}

int LabelWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    if (dib_) {
        OrloDibDisplay(dc, &client, dib_, 0, 0, 0);
    } else {
        HBRUSH brush = CreateSolidBrush(kPaneColour);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
    // Opaque text would paint a box over the backdrop.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour_);
    TextOutA(dc, 0, 0, text_.c_str(), static_cast<int>(text_.size()));
    if (old)
        SelectObject(dc, old);
    return 1;
}

int OptionPanel::OnNotify(HWND, UINT code, const char* name, LPARAM param) {
    if (code == 3074 || code == 3075 || code == 3078)
        return OnScroll(code, name, static_cast<int>(param));
    return 0;
}

HWND OptionPanel::CreateAt(HWND parent, const RECT* rect) { return CreateScreenAt(parent, 0, rect); }

// Keeps the handle without copying it, so the DIB must stay valid for as long as backgroundCrop
// may use it.
void OptionPanel::NewBackground(HGLOBAL background) { panelBackground_ = background; }

HGLOBAL OptionPanel::backgroundCrop(const RECT& rect) {
    // The control panel's background takes precedence over the screen's own.
    if (panelBackground_)
        return CropDibClipped(panelBackground_, &rect);
    return background_ ? CropBackground(&rect) : nullptr;
}

}  // namespace create
