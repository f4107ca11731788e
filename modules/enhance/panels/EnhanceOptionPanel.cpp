/*
 * Turns a panel's constant tables into live controls on a skin screen and keeps them placed, drawn
 * and answering. OnCreate finds the named controls, records where each stands against the client
 * area and draws them; Layout later derives new positions from those records. Pictures are cut
 * from one shared backdrop, so a new background leads to DrawAll cutting them again. Slider
 * notices come in through OnNotify, and FollowSlider moves the bar, its label and the panel's own
 * reaction in a fixed order. Previews and commits go to the canvas of the active enhance screen,
 * which is looked up on each call and may be absent.
 */
#include "EnhanceOptionPanel.h"

#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "orlo/OrloDLL.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace enhance {

namespace {

// A label whose spec.font has this value is wrapped when measured and changes the panel's
// preferred height; other labels are measured without a wrap width.
constexpr int kTitleFont = 1;
// The pane colour of the option panels' skin screens.
constexpr COLORREF kPaneColour = RGB(0xF4, 0xF1, 0xEC);
// Buffer sizes passed to loadString: this one for button captions, the next for label texts.
constexpr int kCaptionLength = 1024;
constexpr int kLabelLength = 260;

// The string is first sized as the buffer and then cut to the length the library reports, so no
// padding zeros stay in it. A negative result becomes an empty text, and ids of 0 or below are not
// looked up.
std::string loadString(int id, int size) {
    std::string text(static_cast<size_t>(size), '\0');
    if (id <= 0)
        return {};
    const int n = ResLibrary::LoadString(id, text.data(), size);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

LOGFONTA fontOf(int index) {
    LOGFONTA lf{};
    ResLibrary::GetLogFont(&lf, index);
    return lf;
}

int widthOf(const RECT& r) { return r.right - r.left; }
int heightOf(const RECT& r) { return r.bottom - r.top; }

// A control's rectangle in its screen's client coordinates.
RECT childRect(HWND screen, HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    // GetWindowRect answers in screen coordinates; mapping the rectangle as two points turns both
    // corners into client coordinates of the screen.
    MapWindowPoints(nullptr, screen, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The image pair composed over a crop of the background (in place).
void composeOver(HGLOBAL crop, const ImagePair* pair) {
    // Without a crop, or with either half of the pair absent, nothing is drawn and the plain
    // background stays in the crop.
    if (crop && pair && pair->image && pair->mask)
        COrloExtention::ConvertByHollowMask2(crop, pair->image, pair->mask, 0, 0);
}

}  // namespace

// Callers write through the returned reference, so the one static value is shared by the whole
// module.
int& ToolFrameSwitch() {
    static int on = 0;
    return on;
}

// Records the place against the client size of this moment. The client rectangle must be the one r
// was measured in, otherwise Anchored starts from wrong distances.
void PanelPlace::Capture(const RECT& r, const RECT& client, unsigned anchorFlags) {
    rect = r;
    anchor = anchorFlags;
    found = true;
    CaptureLayout(&offsets, &size, &rect, &client);
}

// Works from the captured values and not from the last position, so repeated resizing adds up no
// drift. A place never captured gives an empty rectangle, which is why Layout tests found for
// buttons and sliders.
RECT PanelPlace::Anchored(const RECT& client) const {
    RECT out = rect;
    if (found)
        AnchorRect(&out, &size, &offsets, &client, anchor);
    return out;
}

EnhanceOptionPanel::EnhanceOptionPanel(const char* screen, const PanelTables* tables)
    : SkinPanel(screen), tables_(tables) {}

// Label, slider and icon windows go before the screen they live on.
EnhanceOptionPanel::~EnhanceOptionPanel() {
    labels_.clear();
    sliders_.clear();
    icons_.clear();
    // The plate is made by Backdrop and belongs to this class.
    if (plate_)
        GlobalFree(plate_);
}

// The handle is only lent: callers cut from it and must not free it. The result is null when there
// is no background and the client area is empty.
HGLOBAL EnhanceOptionPanel::Backdrop() const {
    if (background_)
        return background_;
    const RECT c = ClientRect();
    int w = 0, h = 0;
    if (plate_)
        OrloDibGetSize(plate_, &w, &h);
    // The plate is kept between calls and replaced when the size differs: a 200 x 300 plate is
    // freed and made anew once the client area is 200 x 340.
    if (!plate_ || w != c.right || h != c.bottom) {
        if (plate_)
            GlobalFree(plate_);
        plate_ = c.right > 0 && c.bottom > 0 ? CreateFilledDib(c.right, c.bottom, kPaneColour, 0) : nullptr;
    }
    return plate_;
}

void EnhanceOptionPanel::DrawAll() {
    for (auto& l : labels_)
        DrawLabel(l.get());
    DrawButtons();
    for (auto& s : sliders_)
        DrawSlider(s.get());
    for (auto& i : icons_)
        DrawIcon(i.get());
}

RECT EnhanceOptionPanel::ClientRect() const {
    RECT c{};
    if (window_)
        ::GetClientRect(window_, &c);
    return c;
}

// One client rectangle serves all four builders, so their places share the same reference size. A
// panel without tables gets no controls here and still succeeds.
int EnhanceOptionPanel::OnCreate() {
    const RECT client = ClientRect();
    SetLayoutChanged(1);
    if (!tables_)
        return 1;
    buildButtons(client);
    buildLabels(client);
    buildSliders(client);
    buildIcons(client);
    DrawAll();
    return 1;
}

// Specs are kept by pointer, so the tables must outlive the panel. A control the skin lacks still
// gets an entry with a null window, which keeps buttons_ in step with the table; later code has to
// test window.
void EnhanceOptionPanel::buildButtons(const RECT& client) {
    for (int i = 0; i < tables_->buttonCount; ++i) {
        const PanelButtonSpec& spec = tables_->buttons[i];
        PanelButton b;
        b.spec = &spec;
        b.window = TrlFindControl(window_, spec.name);
        if (b.window) {
            RECT r = childRect(window_, b.window);
            // Composite buttons take the size of their picture, since frame and caption decide it;
            // plain images leave the skin's size alone.
            if (spec.imageId > kLastPlainImage) {
                const SIZE s = TheSkinImageTable().MeasureButton(spec.imageId, 0, 0);
                if (s.cx > 0 && s.cy > 0) {
                    // The anchored edge keeps its place; the measured size replaces the skin's.
                    if ((spec.anchor & 3) == 2)
                        r.left = r.right - s.cx;
                    else
                        r.right = r.left + s.cx;
                    // The low two anchor bits choose the horizontal edge, the next two the
                    // vertical one. Anchor 6 gives 6 & 3 = 2 and 6 & 12 = 4: a control from x 100
                    // to 180 with a picture 60 wide becomes 120 to 180 and keeps its top. Anchor 7
                    // gives 3, not 2, so the left edge stays.
                    if ((spec.anchor & 12) == 8)
                        r.top = r.bottom - s.cy;
                    else
                        r.bottom = r.top + s.cy;
                    MoveWindowIfChanged(b.window, &r, 0);
                }
            }
            // Captured after the resize, so that later layouts keep the measured size and not the
            // skin's.
            b.place.Capture(r, client, spec.anchor);
            TrlSetCaptionFormat(window_, spec.name, 4);
            // An id of -1 leaves the caption as it is, while 0 sets an empty one.
            if (spec.captionId != -1)
                TrlSetControlText(window_, spec.name, loadString(spec.captionId, kCaptionLength).c_str());
            TrlSetCaptionStyle(window_, spec.name, 0);
            if (spec.kind == kCheckBox)
                TrlSetCheck(window_, spec.name, 0);
        }
        buttons_.push_back(b);
    }
}

// The skin's control only gives the place; the text is shown by a window of its own, sized to the
// measured text. Labels without a control in the skin are skipped, so labels_ may be shorter than
// the table.
void EnhanceOptionPanel::buildLabels(const RECT& client) {
    for (int i = 0; i < tables_->labelCount; ++i) {
        const PanelLabelSpec& spec = tables_->labels[i];
        RECT control{};
        if (!TrlGetControlRect(window_, spec.name, &control))
            continue;
        const LOGFONTA lf = fontOf(spec.font);
        std::string text = loadString(spec.stringId, kLabelLength);
        int dummy = 0;
        // Four digits are added to reserve room for the number DrawLabel appends with a width of
        // four. Only the answer of LabelValue counts here: the sliders are not built yet, so a
        // slider position would read 0.
        if (LabelValue(spec, &dummy))
            text += "0000";
        const int controlWidth = widthOf(control);
        const int measureWidth = LabelMeasureWidth(spec, controlWidth);
        int w = 0, h = 0;
        COrloExtention::GetStringSize(text.c_str(), &lf, &w, &h, spec.font == kTitleFont ? measureWidth : -1);
        // The height changes by what the title needs beyond its control: a control 20 high whose
        // text wraps to 34 adds 14, and a shorter text takes some away.
        if (spec.font == kTitleFont)
            height_ += h - heightOf(control);
        // The width stays between 1 and the measuring width, so an empty text still yields a
        // window that can be created.
        w = std::min(std::max(w, 1), std::max(measureWidth, 1));
        h = std::max(h, 1);
        RECT r{control.left, control.top, control.left + w, control.top + h};
        // Half the spare height is added on top: a text 14 high in a control 20 high moves down by
        // 3.
        if (CentreLabels())
            OffsetRect(&r, 0, (heightOf(control) - h) / 2);
        auto label = std::make_unique<PanelLabel>();
        label->spec = &spec;
        label->place.Capture(r, client, spec.anchor);
        label->Create(window_, &r, "", 0);
        label->Show(SW_SHOW);
        labels_.push_back(std::move(label));
    }
}

void EnhanceOptionPanel::buildSliders(const RECT& client) {
    for (int i = 0; i < tables_->sliderCount; ++i) {
        const PanelSliderSpec& spec = tables_->sliders[i];
        auto slider = std::make_unique<PanelSlider>();
        slider->spec = &spec;
        slider->bar.Attach(window_, spec.name, spec.trackPart, spec.arrowImage, spec.vertical, nullptr);
        slider->bar.SetRange(spec.minimum, spec.maximum, 1);
        slider->bar.SetPos(spec.position, 1);
        slider->bar.SetPartsState(0);
        TrlEnableScroll(window_, spec.name, spec.scrollFlag);
        // The slider's place is the union of its parts in panel coordinates: arrows at 10 to 22
        // and 138 to 150 with a track between them give 10 to 150. If no part has a rectangle,
        // nothing is captured and Layout leaves the bar where it is.
        RECT whole{};
        bool any = false;
        for (int part = kPartDec; part <= kPartTrack; ++part) {
            RECT r{};
            if (!slider->bar.GetPartRect(part, &r, window_))
                continue;
            if (!any)
                whole = r;
            else
                UnionRect(&whole, &whole, &r);
            any = true;
        }
        if (any)
            slider->place.Capture(whole, client, spec.anchor);
        slider->bar.Show(SW_SHOW);
        sliders_.push_back(std::move(slider));
    }
}

// An icon starts with image -1, so it shows bare background until a panel gives it an image and
// draws it again.
void EnhanceOptionPanel::buildIcons(const RECT& client) {
    for (int i = 0; i < tables_->rectCount; ++i) {
        const PanelRectSpec& spec = tables_->rects[i];
        RECT r{};
        if (!TrlGetControlRect(window_, spec.name, &r))
            continue;
        auto icon = std::make_unique<PanelIcon>();
        icon->spec = &spec;
        icon->place.Capture(r, client, spec.anchor);
        icon->Create(window_, &r, "", 0);
        icon->Show(SW_SHOW);
        icons_.push_back(std::move(icon));
    }
}

// Labels and icons are picture windows of their own and need the flag too. During OnCreate the
// lists are still empty, so there it reaches the base class alone.
void EnhanceOptionPanel::SetLayoutChanged(int value) {
    SkinPanel::SetLayoutChanged(value);
    for (auto& l : labels_)
        l->SetLayoutChanged(value);
    for (auto& i : icons_)
        i->SetLayoutChanged(value);
}

// The base class moves the window first, because the client area read next must already have the
// new size. Controls are only moved here; their pictures are cut again in DrawAll.
int EnhanceOptionPanel::Layout(const RECT* rect, int repaint) {
    const int moved = SkinPanel::MoveTo(rect, repaint);
    const RECT client = ClientRect();
    for (auto& l : labels_) {
        RECT r = l->place.Anchored(client);
        // Cuts a label off at the panel's right edge. The captured place is untouched, so the full
        // width returns when the panel grows.
        r.right = std::min(r.right, client.right);
        l->MoveTo(&r, repaint);
    }
    for (PanelButton& b : buttons_)
        if (b.window && b.place.found) {
            const RECT r = b.place.Anchored(client);
            MoveWindowIfChanged(b.window, &r, repaint);
        }
    for (auto& s : sliders_)
        if (s->place.found) {
            const RECT r = s->place.Anchored(client);
            s->bar.Place(&r, repaint);
        }
    for (auto& i : icons_) {
        const RECT r = i->place.Anchored(client);
        i->MoveTo(&r, repaint);
    }
    return moved;
}

// The decoration goes into the bitmap before the base class takes it, and DrawAll follows because
// the crops are cut from the new background. Null skips the decoration and makes Backdrop fall
// back on the plate. The base class's answer, the previous bitmap, is handed on to the caller.
HGLOBAL EnhanceOptionPanel::SetBackground(HGLOBAL dib) {
    if (dib)
        DecorateBackground(dib);
    HGLOBAL old = SkinPanel::SetBackground(dib);
    DrawAll();
    return old;
}

// The caller owns the crop and must free it or hand it on; null means there was nothing to cut
// from.
HGLOBAL EnhanceOptionPanel::CropUnder(const RECT& rect) const {
    HGLOBAL from = Backdrop();
    return from ? CropDibClipped(from, &rect) : nullptr;
}

// Builds the text afresh each time, so it shows the current value. The number is padded to four
// places: 7 becomes three spaces and a 7, and -100 fills the room exactly.
void EnhanceOptionPanel::DrawLabel(PanelLabel* label) {
    if (!label || !label->IsAlive())
        return;
    std::string text = loadString(label->spec->stringId, kLabelLength);
    int value = 0;
    if (LabelValue(*label->spec, &value)) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%4d", value);
        text += digits;
    }
    // Stored before the bitmap work, so the text is current even when no crop can be made.
    label->text = text;
    const RECT r = childRect(window_, label->GetHwnd());
    HGLOBAL crop = CropUnder(r);
    if (!crop)
        return;
    const LOGFONTA lf = fontOf(label->spec->font);
    TextParam p{};
    SetDefaultTextParam(&p);
    p.colour = label->spec->colour;
    p.format = 5;  // left, top
    p.wrapWidth = widthOf(r);
    const RECT whole{0, 0, widthOf(r), heightOf(r)};
    DrawTextInDibRect(crop, text.c_str(), &whole, &lf, &p);
    // The label keeps the new picture and gives back the one it held, which is freed here.
    if (HGLOBAL previous = label->SetImage(crop))
        GlobalFree(previous);
    label->Invalidate(nullptr, 0);
}

void EnhanceOptionPanel::DrawButtons() {
    for (PanelButton& b : buttons_) {
        if (!b.window || b.spec->imageId < 0)
            continue;
        const RECT r = childRect(window_, b.window);
        // Every state the image has (check and radio composites count no
        // frame parts, so their states are found by asking for them).
        for (int state = 0; state < SkinImageTable::kMaxStates; ++state) {
            ImagePair* pair = TheSkinImageTable().Find(b.spec->imageId, state);
            if (!pair || !pair->image)
                break;
            // Each state needs a fresh crop, because composing writes into it and a reused one
            // would still show the state before.
            HGLOBAL crop = CropUnder(r);
            if (!crop)
                break;
            composeOver(crop, pair);
            SetButtonStateImage(b.spec->name, state, b.spec->kind, crop);
            // The crop stays ours after the call, unlike the picture handed to a label or icon.
            GlobalFree(crop);
        }
        InvalidateRect(b.window, nullptr, FALSE);
    }
}

void EnhanceOptionPanel::DrawSlider(PanelSlider* slider) {
    if (!slider)
        return;
    for (int part = kPartDec; part < kPartCount; ++part) {
        // Asked per part, since a panel may cut parts from different bitmaps. A part without a
        // background or rectangle is passed over and the others are still drawn.
        HGLOBAL from = SliderBackground(*slider, part);
        RECT r{};
        if (!from || !slider->bar.GetPartRect(part, &r, part == kPartSlider ? slider->bar.GetPart(kPartTrack) : window_))
            continue;
        if (part == kPartSlider) {
            // The thumb lies on the track: its crop is taken under its place on the panel.
            r = childRect(window_, slider->bar.GetPart(kPartSlider));
        }
        HGLOBAL crop = CropDibClipped(from, &r);
        if (!crop)
            continue;
        // The part number is the offset from arrowImage, so the values of kPartDec and kPartInc
        // must match the order of the arrow images in the skin.
        if (part == kPartDec || part == kPartInc) {
            if (slider->spec->arrowImage >= 0)
                composeOver(crop, TheSkinImageTable().Find(slider->spec->arrowImage + part, 0));
        }
        slider->bar.SetPartImage(part, crop);
        GlobalFree(crop);
    }
}

void EnhanceOptionPanel::DrawIcon(PanelIcon* icon) {
    if (!icon || !icon->IsAlive())
        return;
    const RECT r = childRect(window_, icon->GetHwnd());
    HGLOBAL crop = CropUnder(r);
    if (!crop)
        return;
    // With no image the bare crop is still set, which wipes out whatever the icon showed before.
    if (icon->image >= 0)
        composeOver(crop, TheSkinImageTable().Find(icon->image, icon->state));
    if (HGLOBAL previous = icon->SetImage(crop))
        GlobalFree(previous);
    icon->Invalidate(nullptr, 0);
}

int EnhanceOptionPanel::OnNotify(HWND, UINT code, const char* name, LPARAM param) {
    if (code == 3074 || code == 3075 || code == 3078)
        return OnControlNotify(code, name, static_cast<int>(param));
    if (code == 3124)
        return OnComboNotify(name, static_cast<int>(param));
    return 0;
}

// The lookups by name ignore case, return the first match and answer null for a null or unknown
// name.
PanelLabel* EnhanceOptionPanel::Label(const char* name) const {
    for (auto& l : labels_)
        if (name && lstrcmpiA(l->spec->name, name) == 0)
            return l.get();
    return nullptr;
}

PanelSlider* EnhanceOptionPanel::FindSlider(const char* name) const {
    for (auto& s : sliders_)
        if (name && lstrcmpiA(s->spec->name, name) == 0)
            return s.get();
    return nullptr;
}

// The pointer leads into a vector of values, so adding a button may invalidate it; labels, sliders
// and icons are held by pointer and stay put. The entry found may have a null window.
PanelButton* EnhanceOptionPanel::Button(const char* name) const {
    for (const PanelButton& b : buttons_)
        if (name && lstrcmpiA(b.spec->name, name) == 0)
            return const_cast<PanelButton*>(&b);
    return nullptr;
}

PanelIcon* EnhanceOptionPanel::Icon(const char* name) const {
    for (auto& i : icons_)
        if (name && lstrcmpiA(i->spec->name, name) == 0)
            return i.get();
    return nullptr;
}

// An unknown slider reads as 0, which a caller cannot tell from a slider standing at 0.
int EnhanceOptionPanel::SliderPos(const char* name) const {
    PanelSlider* s = FindSlider(name);
    return s ? s->bar.GetPos() : 0;
}

// Only the bar is drawn again; a label showing the position has to be redrawn by the caller, as
// ResetSliders does.
void EnhanceOptionPanel::SetSliderPos(const char* name, int pos) {
    if (PanelSlider* s = FindSlider(name)) {
        s->bar.SetPos(pos, 1);
        DrawSlider(s);
    }
}

// The comparison is case-sensitive, unlike the lookups, so a pair must spell the label exactly as
// the table does.
int EnhanceOptionPanel::SliderLabelValue(const PanelLabelSpec& row, int* value,
                                         std::span<const SliderLabel> pairs) const {
    for (const SliderLabel& pair : pairs)
        if (std::strcmp(row.name, pair.label) == 0) {
            *value = SliderPos(pair.slider);
            return 1;
        }
    return 0;
}

// On 3075 with value 25 the bar is set to 25, the paired label reads that position and draws it,
// settled runs, and the bar is drawn last. This order lets settled move the slider again and still
// have the final position shown. 3074 moves and draws only, and 3078 draws without moving.
int EnhanceOptionPanel::FollowSlider(UINT code, const char* name, int value, std::span<const SliderLabel> pairs,
                                     const std::function<void()>& settled) {
    PanelSlider* slider = FindSlider(name);
    if (!slider)
        return 1;
    if (code == 3074 || code == 3075)
        slider->bar.SetPos(value, 0);
    if (code == 3075) {
        for (const SliderLabel& pair : pairs)
            if (std::strcmp(slider->spec->name, pair.slider) == 0)
                DrawLabel(pair.label);
        if (settled)
            settled();
    }
    DrawSlider(slider);
    return 1;
}

// An empty list gives true, and a missing slider counts as standing at 0.
bool EnhanceOptionPanel::SlidersAt(std::span<const SliderLabel> pairs, int pos) const {
    for (const SliderLabel& pair : pairs)
        if (SliderPos(pair.slider) != pos)
            return false;
    return true;
}

void EnhanceOptionPanel::ResetSliders(std::span<const SliderLabel> pairs, int pos) {
    for (const SliderLabel& pair : pairs)
        SetSliderPos(pair.slider, pos);
    // A second pass, so that no label is drawn while some sliders still hold their old positions.
    for (const SliderLabel& pair : pairs)
        DrawLabel(pair.label);
}

// Stores the ids only; the icons show them at their next drawing. Surplus entries of the longer
// list and names without an icon are ignored.
void EnhanceOptionPanel::SetIconImages(std::span<const PanelRectSpec> rects, std::span<const int> images) {
    for (size_t i = 0; i < rects.size() && i < images.size(); ++i)
        if (PanelIcon* icon = Icon(rects[i].name))
            icon->image = images[i];
}

int EnhanceOptionPanel::IsControlEnabled(const char* name) const {
    HWND w = window_ ? TrlFindControl(window_, name) : nullptr;
    return w && IsWindowEnabled(w) ? 1 : 0;
}

// The table's kind decides between the radio and the check query; a name outside the tables is
// treated as a check box.
int EnhanceOptionPanel::IsChecked(const char* name) const {
    if (!window_)
        return 0;
    const PanelButton* b = Button(name);
    if (b && b->spec->kind == kRadioButton)
        return TrlIsRadioChecked(window_, name) ? 1 : 0;
    return TrlGetCheck(window_, name) ? 1 : 0;
}

void EnhanceOptionPanel::SetChecked(const char* name, int checked) {
    if (!window_)
        return;
    // Chosen by the same rule as in IsChecked, so that a state set here is read back through the
    // matching call.
    const PanelButton* b = Button(name);
    if (b && b->spec->kind == kRadioButton) {
        if (checked)
            TrlCheckRadio(window_, name);
        else
            TrlUncheckRadio(window_, name);
    } else {
        TrlSetCheck(window_, name, checked ? 1 : 0);
    }
}

// A slider's name enables or disables all four of its parts.
void EnhanceOptionPanel::EnableNamed(const char* name, int flag) {
    if (!window_ || !name)
        return;
    if (PanelSlider* s = FindSlider(name)) {
        for (int part = 0; part < kPartCount; ++part)
            if (HWND w = s->bar.GetPart(part))
                EnableWindow(w, flag ? TRUE : FALSE);
        return;
    }
    if (HWND w = TrlFindControl(window_, name))
        EnableWindow(w, flag ? TRUE : FALSE);
}

// Labels and icons are tried first because the skin has a control of the same name that only gave
// them their place; the search at the end would find that one instead of the picture window.
void EnhanceOptionPanel::ShowNamed(const char* name, int show) {
    if (PanelLabel* l = Label(name)) {
        l->Show(show ? SW_SHOW : SW_HIDE);
        return;
    }
    if (PanelIcon* i = Icon(name)) {
        i->Show(show ? SW_SHOW : SW_HIDE);
        return;
    }
    if (FindSlider(name)) {
        ShowSlider(name, show);
        return;
    }
    if (HWND w = window_ ? TrlFindControl(window_, name) : nullptr)
        ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

void EnhanceOptionPanel::ShowSlider(const char* name, int show) {
    if (PanelSlider* s = FindSlider(name))
        s->bar.Show(show ? SW_SHOW : SW_HIDE);
}

EnhancePhotoWnd* EnhanceOptionPanel::Canvas() const {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    return screen ? screen->EnhanceCanvas() : nullptr;
}

// Needs both a current image and an undo object in the canvas.
int EnhanceOptionPanel::DocumentOpen() const {
    EnhancePhotoWnd* c = Canvas();
    return c && c->CurrentImage() && c->Undo() ? 1 : 0;
}

// DocumentOpen comes first, as it also guarantees the canvas used for the layer type.
int EnhanceOptionPanel::PixelsEditable() const {
    if (!DocumentOpen())
        return 0;
    const int type = Canvas()->PanelLayerType();
    return type != ORLO_LAYER_TEXT && type != ORLO_LAYER_CLIPART ? 1 : 0;
}

int EnhanceOptionPanel::Preview(int code, int a, int b) {
    // Recorded and counted before the canvas is looked up, so the request shows in LastPreview
    // even when no canvas takes it.
    lastPreview_ = {code, a, b};
    ++previewCount_;
    EnhancePhotoWnd* c = Canvas();
    return c ? c->PreviewOperation(code, a, b) : 0;
}

int EnhanceOptionPanel::Commit() {
    EnhancePhotoWnd* c = Canvas();
    return c ? c->CommitEnhanceEdit() : 0;
}

// Leaves the recorded preview and its count as they are.
void EnhanceOptionPanel::CancelPreview() {
    if (EnhancePhotoWnd* c = Canvas())
        c->CancelPendingEdit();
}

void EnhanceOptionPanel::RepaintCanvas() {
    if (EnhancePhotoWnd* c = Canvas(); c && c->GetHwnd())
        InvalidateRect(c->GetHwnd(), nullptr, FALSE);
}

}  // namespace enhance
