/*
 * Keeps three things in step: the controls of the text panel, the shared text style and the
 * canvas. A control change comes in through OnCommand or OnNotify, is written to the style where
 * it belongs there, and a canvas message then passes it on. For text, size and face the render
 * result is reset before that message and read after it, and a failure brings the former value
 * back. The other way round, LoadFromActiveLayer fills style and controls from the active text
 * object, or sets starting values when there is none. While the code itself changes controls it
 * raises updating_, so that OnNotify does not take the change for the user's.
 */
#include "TextPanel.h"

#include "ColorPicker.h"
#include "OptionPanelMakers.h"
#include "TextEffectDialog.h"
#include "editing/CanvasIds.h"
#include "editing/PhotoEditWnd.h"
#include "editing/text/TextEffects.h"
#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace create {

namespace {

constexpr SkinLabelSpec kTextTitle{"Text_Title", 540, 1, 5, 0xAD3838};

struct ControlRow {
    const char* name;
    int captionId;  // -1: no caption
};
// The names are lookup keys and must stay spelled as they are. "border" is the check box that
// OnCommand reads for bold.
constexpr ControlRow kControls[] = {
    {"TextEffect", -1}, {"TextNew", -1},      {"TextColor", -1},   {"border", 590},
    {"italic", 591},    {"aligh_Left", 592}, {"aligh_Center", 593}, {"aligh_Right", 594},
};
// The index is the alignment value: 0 left, 1 centre, 2 right, the same order as the three
// alignment commands.
constexpr const char* kAlignRadios[3] = {"aligh_Left", "aligh_Center", "aligh_Right"};

constexpr const char* kSizes[] = {"8",  "9",  "10", "11", "12", "14",  "16",  "18",  "20",  "22",  "24",
                                  "26", "28", "36", "48", "72", "108", "128", "140", "216", "256", "300"};
// Counts from 0 into kSizes, so 10 is "24". A size inserted before that entry moves the default.
constexpr int kDefaultSizeIndex = 10;
constexpr int kComboItemHeight = 18;
// Room for a face name with its terminator, so SortedFaceList keeps at most 31 characters.
constexpr int kFaceSlot = 32;
constexpr int kStrCannotRender = 1447;
constexpr int kStrCaption = 51;
constexpr int kFillPreviewSample = 30;

// Font enumeration callback; `param` carries the vector to fill. It answers 1 even when the list
// is full, so the enumeration runs on and further names are just dropped.
int CALLBACK collectFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param) {
    auto* names = reinterpret_cast<std::vector<std::string>*>(param);
    if ((type & TRUETYPE_FONTTYPE) && font && static_cast<int>(names->size()) < kTextFaceListMax)
        names->emplace_back(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName));
    return 1;
}

// Fills the content of a 24-bit packed DIB's rectangle (top-down coordinates).
void fillDibRect(HGLOBAL dib, RECT r, COLORREF colour) {
    // The lock fails for a null handle, and nothing is painted then.
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!info)
        return;
    // Other colour depths are left untouched, as the loop below writes three bytes per pixel.
    if (info->biBitCount == 24) {
        const int w = info->biWidth, h = std::abs(info->biHeight);
        // DIB rows are padded to four bytes: a width of 5 needs 15 bytes and takes (15 + 3) & ~3 =
        // 16.
        const int stride = (w * 3 + 3) & ~3;
        BYTE* bits = reinterpret_cast<BYTE*>(info) + info->biSize;
        // Clipping keeps the writes inside the bitmap. A rectangle that ends up with right <= left
        // or bottom <= top paints nothing.
        r.left = std::max<LONG>(0, r.left), r.top = std::max<LONG>(0, r.top);
        r.right = std::min<LONG>(w, r.right), r.bottom = std::min<LONG>(h, r.bottom);
        for (int y = r.top; y < r.bottom; ++y) {
            const int row = info->biHeight > 0 ? h - 1 - y : y;
            BYTE* p = bits + row * stride + r.left * 3;
            for (int x = r.left; x < r.right; ++x, p += 3) {
                // DIB pixels lie in memory as blue, green, red.
                p[0] = GetBValue(colour);
                p[1] = GetGValue(colour);
                p[2] = GetRValue(colour);
            }
        }
    }
    GlobalUnlock(dib);
}

}  // namespace

// Cuts the names first and sorts afterwards, so that names which become equal through the cut end
// up side by side and merge into one.
std::vector<std::string> SortedFaceList(const std::vector<std::string>& names) {
    std::vector<std::string> faces;
    for (const std::string& n : names) {
        // The limit counts names before duplicates go, so the result can be shorter than the limit
        // even when more names were given.
        if (static_cast<int>(faces.size()) == kTextFaceListMax)
            break;
        faces.push_back(n.substr(0, kFaceSlot - 1));
    }
    // Byte order, whatever the locale: std::string compares as unsigned bytes.
    std::sort(faces.begin(), faces.end());
    // std::unique drops only neighbouring duplicates and therefore relies on the sort above.
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

// Answers 0 when Arial is missing, and for an empty list too, so a caller must check for an empty
// list before indexing with it.
int DefaultFaceIndex(const std::vector<std::string>& faces) {
    const auto it = std::find(faces.begin(), faces.end(), "Arial");
    return it == faces.end() ? 0 : static_cast<int>(it - faces.begin());
}

std::vector<std::string> EnumTrueTypeFaces() {
    std::vector<std::string> names;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesA(dc, nullptr, &collectFace, reinterpret_cast<LPARAM>(&names));
    ReleaseDC(nullptr, dc);
    return names;
}

// Reads the leading number only: "12abc" gives 12. Null, empty or non-numeric text counts as 0,
// and the clamp then brings the value into the permitted range.
int ClampTextSize(const char* text) {
    int value = 0;
    if (!text || std::sscanf(text, "%d", &value) != 1)
        value = 0;
    return std::clamp(value, kTextSizeMin, kTextSizeMax);
}

// Enters this panel in the shared style and gives the style the panel's starting colour.
TextPanel::TextPanel() : OptionPanel("cr_text") {
    GetTextStyle().colour = colour_;
    GetTextStyle().panel = this;
    FreeShadowPreview();
}

TextPanel::~TextPanel() {
    // Another panel may have entered itself in the meantime; its entry must survive the end of
    // this one.
    if (GetTextStyle().panel == this)
        GetTextStyle().panel = nullptr;
    FreeShadowPreview();
}

void TextPanel::refuseRendering() const {
    ResLibrary::MessageBox(kStrCannotRender, window_, kStrCaption, MB_OK | MB_ICONSTOP);
}

HWND TextPanel::canvasWindow() const {
    PhotoEditWnd* canvas = GetCurrentCanvas();
    return canvas ? canvas->GetHwnd() : nullptr;
}

// Without a canvas the message is dropped and the answer is 0; the render result then stays as
// ResetTextRenderResult left it.
LRESULT TextPanel::sendToCanvas(UINT message, WPARAM wParam, LPARAM lParam) const {
    HWND canvas = canvasWindow();
    return canvas ? SendMessageA(canvas, message, wParam, lParam) : 0;
}

// Sets the text without onTextChanged or onSizeChanged reacting. updating_ is a counter, not a
// flag, so this also works inside a stretch that has already raised it.
void TextPanel::setEditText(const char* name, const char* text) {
    ++updating_;
    TrlSetEditText(window_, name, text);
    --updating_;
}

int TextPanel::OnCreate() {
    // Held up to the end of the set-up, since checking boxes and filling combos could otherwise be
    // handled as user input.
    ++updating_;
    for (const ControlRow& c : kControls) {
        if (c.captionId >= 0)
            TrlSetControlText(window_, c.name, LoadResText(c.captionId).c_str());
        TrlSetCaptionFormat(window_, c.name, 4);
        TrlSetCaptionStyle(window_, c.name, 0);
    }
    TrlSetCheck(window_, "border", 0);
    TrlSetCheck(window_, "italic", 0);
    TrlCheckRadio(window_, kAlignRadios[0]);
    EnableWindow(TrlFindControl(window_, "TextEffect"), FALSE);
    if (titleRecord_.Capture(window_, kTextTitle.name, kTextTitle.anchor)) {
        RECT r = titleRecord_.rect;
        title_.Create(window_, r, kTextTitle.font, kTextTitle.colour);
        const std::string text = LoadResText(kTextTitle.stringId);
        title_.SetText(text);
        const SIZE size = title_.Measure(text);
        // The label takes the width of its text instead of the captured one, but at least one
        // pixel.
        r.right = r.left + std::max<LONG>(1, size.cx);
        title_.MoveTo(&r, 0);
        title_.Show(SW_SHOW);
    }
    fillCombos();
    drawColourButton();
    --updating_;
    return 1;
}

// Fills both combos and writes the preselected face and size to the style directly, because
// OnNotify ignores selections made while updating_ is raised.
void TextPanel::fillCombos() {
    faces_ = SortedFaceList(EnumTrueTypeFaces());
    TrlComboResetContent(window_, "cmb_font");
    for (const std::string& f : faces_)
        TrlComboAddString(window_, "cmb_font", f.c_str());
    if (!faces_.empty()) {
        const int index = DefaultFaceIndex(faces_);
        TrlComboSetItemSelected(window_, "cmb_font", index, 1);
        // onFaceChanged falls back to this name when a new face cannot be rendered.
        lastFace_ = faces_[index];
        SetTextStyleFaceName(lastFace_.c_str());
    }
    TrlComboResetContent(window_, "cmb_size");
    for (const char* s : kSizes)
        TrlComboAddString(window_, "cmb_size", s);
    TrlComboSetItemSelected(window_, "cmb_size", kDefaultSizeIndex, 1);
    SetTextStylePointSize(std::atoi(kSizes[kDefaultSizeIndex]));

    LOGFONTA font{};
    if (ResLibrary::GetLogFont(&font, 0)) {
        for (const char* combo : {"cmb_font", "cmb_size"}) {
            // The edit part of a combo is addressed by the combo's name plus "_edt", for example
            // "cmb_font_edt".
            TrlSetEditFont(window_, (std::string(combo) + "_edt").c_str(), font);
            TrlSetComboFont(window_, combo, font);
        }
    }
    TrlSetComboItemHeight(window_, "cmb_font", kComboItemHeight);
    TrlSetComboItemHeight(window_, "cmb_size", kComboItemHeight);
    // Only digits can be typed as a size.
    if (HWND edit = TrlGetInnerWindow(window_, "cmb_size"))
        SetWindowLongA(edit, GWL_STYLE, GetWindowLongA(edit, GWL_STYLE) | ES_NUMBER);
}

// The swatch is painted into the button's own images, so it is drawn again once the base class has
// dealt with the new background.
void TextPanel::NewBackground(HGLOBAL background) {
    OptionPanel::NewBackground(background);
    drawColourButton();
}

void TextPanel::drawColourButton() {
    // A swatch of the current colour inside each state image of the button.
    for (int state = 0; state < 6; ++state) {
        HGLOBAL image = TrlGetButtonImage(window_, "TextColor", state);
        if (!image)
            continue;
        int w = 0, h = 0;
        if (auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(image))) {
            w = info->biWidth;
            h = std::abs(info->biHeight);
            GlobalUnlock(image);
        }
        // Leaves a border of 4 pixels: a 24 x 20 image is filled from (4, 4) up to, not including,
        // (20, 16). If the lock above failed, w and h are 0, the rectangle is inverted and nothing
        // is painted.
        fillDibRect(image, RECT{4, 4, w - 4, h - 4}, colour_);
    }
    if (HWND button = TrlFindControl(window_, "TextColor"))
        InvalidateRect(button, nullptr, FALSE);
}

// Updates panel, style and swatch but sends the canvas nothing. OnCommand sends the message
// itself, while LoadFromActiveLayer only takes over a colour the layer already has.
void TextPanel::SetColour(COLORREF colour) {
    colour_ = colour;
    SetTextStyleColor(colour);
    drawColourButton();
}

// Sets radio button and style together, without a canvas message. Values outside 0 to 2 are
// clamped to keep the array index valid.
void TextPanel::selectAlignment(int alignment) {
    alignment = std::clamp(alignment, 0, 2);
    ++updating_;
    TrlCheckRadio(window_, kAlignRadios[alignment]);
    --updating_;
    SetTextStyleAlignment(alignment);
}

int TextPanel::OnCommand(int id, int, int) {
    switch (id) {
    case kCmdTextNew:
        // The canvas leaves the current text before the field is emptied. setEditText keeps the
        // emptying from reaching the canvas as a new, empty string.
        sendToCanvas(canvas_ids::kMsgTextLeave, 0, 0);
        setEditText("TextWnd", "");
        if (HWND edit = TrlGetInnerWindow(window_, "TextWnd"))
            SetFocus(edit);
        return 1;
    case kCmdTextEffect:
        RunTextEffectDialog(window_);
        return 1;
    case kCmdTextColour:
        SetColour(ShowColorPicker(colour_));
        sendToCanvas(canvas_ids::kMsgTextColor, 0, 0);
        return 1;
    case kCmdTextBold:
    case kCmdTextItalic: {
        const int on = TrlGetCheck(window_, id == kCmdTextBold ? "border" : "italic") ? 1 : 0;
        if (id == kCmdTextBold)
            SetTextStyleBold(on);
        else
            SetTextStyleItalic(on);
        // The font is built from the style, so this has to come after the flag is set and before
        // the canvas is told.
        BuildTextStyleFont();
        sendToCanvas(canvas_ids::kMsgTextFont, 0, 0);
        return 1;
    }
    case kCmdTextAlignLeft:
    case kCmdTextAlignLeft + 1:
    case kCmdTextAlignLeft + 2:
        // The three commands are consecutive, so the difference is the alignment value 0, 1 or 2.
        SetTextStyleAlignment(id - kCmdTextAlignLeft);
        sendToCanvas(canvas_ids::kMsgTextAlign, 0, 0);
        return 1;
    default:
        return 1;
    }
}

// Text changes count only with code 3084; size and face react to both codes, under the name of the
// combo or of its edit part. Other codes go to the base class.
int TextPanel::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    if (code != 3084 && code != 3124)
        return OptionPanel::OnNotify(hwnd, code, name, param);
    // Notices caused by the panel's own changes end here and are reported as handled.
    if (updating_ || !name)
        return 1;
    if (code == 3084 && std::strcmp(name, "TextWnd") == 0)
        onTextChanged();
    else if (std::strcmp(name, "cmb_size_edt") == 0 || std::strcmp(name, "cmb_size") == 0)
        onSizeChanged();
    else if (std::strcmp(name, "cmb_font_edt") == 0 || std::strcmp(name, "cmb_font") == 0)
        onFaceChanged();
    return 1;
}

void TextPanel::onTextChanged() {
    HWND edit = TrlGetInnerWindow(window_, "TextWnd");
    const int length = (edit ? GetWindowTextLengthA(edit) : 0) + 1;
    // The buffer includes the terminator, which the resize below cuts off again: for "abc" it
    // holds 4 characters, then 3, and the message passes 4 as the size.
    std::string text(static_cast<size_t>(length), '\0');
    TrlGetEditText(window_, "TextWnd", text.data(), length);
    text.resize(std::strlen(text.c_str()));
    HWND effect = TrlFindControl(window_, "TextEffect");
    // The first character enables the effect button. Emptying the field does not disable it;
    // LoadFromActiveLayer does so when there is no text object.
    if (text.size() > 0 && effect && !IsWindowEnabled(effect))
        EnableWindow(effect, TRUE);
    // Must precede the message, or the check below could read the result of an earlier rendering.
    ResetTextRenderResult();
    sendToCanvas(canvas_ids::kMsgTextString, text.size() + 1, reinterpret_cast<LPARAM>(text.c_str()));
    if (!TextRenderSucceeded()) {
        // The text as it was before this change comes back.
        refuseRendering();
        if (edit)
            SendMessageA(edit, WM_UNDO, 0, 0);
    }
}

// Applies a typed or chosen size. The clamped number is written back when it differs as text, so
// "012" is shown as "12".
void TextPanel::onSizeChanged() {
    char typed[64] = "";
    TrlGetEditText(window_, "cmb_size_edt", typed, sizeof typed);
    const int size = ClampTextSize(typed);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d", size);
    if (std::strcmp(shown, typed) != 0)
        setEditText("cmb_size_edt", shown);
    const int old = GetTextStyle().pointSize;
    // An unchanged size needs no new rendering; this also covers text that merely was written
    // differently.
    if (size == old)
        return;
    SetTextStylePointSize(size);
    BuildTextStyleFont();
    ResetTextRenderResult();
    sendToCanvas(canvas_ids::kMsgTextFont, 0, 0);
    if (TextRenderSucceeded())
        return;
    // Rolls back in full: style, font, canvas and finally the shown size all return to the old
    // value.
    refuseRendering();
    SetTextStylePointSize(old);
    BuildTextStyleFont();
    sendToCanvas(canvas_ids::kMsgTextFont, 0, 0);
    std::snprintf(shown, sizeof shown, "%d", old);
    ++updating_;
    TrlSetComboText(window_, "cmb_size", shown);
    --updating_;
}

void TextPanel::onFaceChanged() {
    char face[kTextFaceNameMax] = "";
    TrlGetEditText(window_, "cmb_font_edt", face, sizeof face);
    // An emptied face field leaves the style and the canvas as they are.
    if (!face[0])
        return;
    // The style keeps the name; the font's face field takes it cut on a
    // whole character.
    SetTextStyleFaceName(face);
    BuildTextStyleFont();
    ResetTextRenderResult();
    sendToCanvas(canvas_ids::kMsgTextFont, 0, 0);
    if (TextRenderSucceeded()) {
        // Moves on only after a successful rendering, so lastFace_ stays usable as the fallback
        // below.
        lastFace_ = face;
        return;
    }
    refuseRendering();
    setEditText("cmb_font_edt", lastFace_.c_str());
    SetTextStyleFaceName(lastFace_.c_str());
    BuildTextStyleFont();
    sendToCanvas(canvas_ids::kMsgTextFont, 0, 0);
}

// With an active text object, its position, string, font, alignment and colour go to style and
// controls. Without one, the typed size, the face and the panel's colour are kept, while bold,
// italic and alignment return to off and left.
void TextPanel::LoadFromActiveLayer() {
    PhotoEditWnd* canvas = GetCurrentCanvas();
    HGLOBAL image = canvas ? canvas->CurrentImage() : nullptr;
    HGLOBAL text = image ? GetActiveTextObject(image) : nullptr;
    TextStyle& style = GetTextStyle();
    HWND effect = TrlFindControl(window_, "TextEffect");
    if (text) {
        if (auto* doc = static_cast<LayeredImage*>(GlobalLock(image))) {
            const tagLAYER& l = doc->layers[doc->activeLayer];
            int h = 0;
            if (auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(OrloHandleFromField(l.image)))) {
                h = std::abs(info->biHeight);
                GlobalUnlock(OrloHandleFromField(l.image));
            }
            style.anchorX = l.x;
            // Turns a position counted from the document's bottom into the distance of the layer's
            // top edge from the top: height 600, y 100 and layer height 50 give 450.
            style.anchorY = doc->height - l.y - h;
            GlobalUnlock(image);
        }
        const int bytes = OrloTextGetSize(text) + 1;
        std::string string(static_cast<size_t>(std::max(bytes, 1)), '\0');
        OrloTextGetString(text, string.data(), bytes);
        setEditText("TextWnd", string.c_str());
        style.editing = 1;

        LOGFONTA font{};
        OrloTextGetFont(text, &font);
        ++updating_;
        TrlSetCheck(window_, "italic", font.lfItalic ? 1 : 0);
        // Any weight from 700 up counts as bold, so 600 leaves the box unchecked.
        TrlSetCheck(window_, "border", font.lfWeight >= FW_BOLD ? 1 : 0);
        const int face = TrlComboFindString(window_, "cmb_font", font.lfFaceName);
        // A face missing from the list leaves the selection alone; the style and lastFace_ still
        // take its name below.
        if (face >= 0)
            TrlComboSetItemSelected(window_, "cmb_font", face, 1);
        --updating_;
        SetTextStyleItalic(font.lfItalic ? 1 : 0);
        SetTextStyleBold(font.lfWeight >= FW_BOLD ? 1 : 0);
        SetTextStyleFaceName(font.lfFaceName);
        lastFace_ = font.lfFaceName;

        HDC dc = GetDC(canvasWindow());
        const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        ReleaseDC(canvasWindow(), dc);
        // Converts pixels to points. lfHeight may be negative, hence the abs: -32 at 96 dpi gives
        // -24, shown as 24.
        const int points = std::abs(MulDiv(font.lfHeight, 72, dpi > 0 ? dpi : 96));
        char shown[16];
        std::snprintf(shown, sizeof shown, "%d", points);
        setEditText("cmb_size_edt", shown);
        SetTextStylePointSize(points);

        uint32_t flags = 0;
        if (auto* object = static_cast<OrloTextObject*>(GlobalLock(text))) {
            flags = object->flags & kOrloTextAlignMask;
            GlobalUnlock(text);
        }
        // Neither centre nor right set means left.
        selectAlignment(flags == kOrloTextAlignCentre ? 1 : flags == kOrloTextAlignRight ? 2 : 0);
        SetColour(OrloTextGetColor(text));
        if (effect)
            EnableWindow(effect, TRUE);
        canvas->LoadTextToolSettings();
        refreshPreviews(image);
        return;
    }
    style.anchorX = -1;
    style.anchorY = 0;
    setEditText("TextWnd", "");
    style.editing = 0;
    SetTextStyleColor(colour_);
    char typed[kTextFaceNameMax] = "";
    TrlGetEditText(window_, "cmb_size_edt", typed, sizeof typed);
    SetTextStylePointSize(ClampTextSize(typed));
    typed[0] = 0;
    TrlGetEditText(window_, "cmb_font_edt", typed, sizeof typed);
    if (typed[0])
        SetTextStyleFaceName(typed);
    BuildTextStyleFont();
    sendToCanvas(canvas_ids::kMsgTextFont, 0, 0);
    if (effect)
        EnableWindow(effect, FALSE);
    ++updating_;
    TrlSetCheck(window_, "italic", 0);
    TrlSetCheck(window_, "border", 0);
    --updating_;
    SetTextStyleItalic(0);
    SetTextStyleBold(0);
    selectAlignment(0);
    // Bold and italic were cleared after the previous build, so the font is built once more.
    BuildTextStyleFont();
    refreshPreviews(image);
}

// The shadow preview is built before the layer's shadow state is loaded, and updated after that so
// it can show the state. `image` is null when there is no canvas or no current image.
void TextPanel::refreshPreviews(HGLOBAL image) {
    BuildShadowPreview(image);
    LoadTextShadowState(image);
    UpdateShadowPreview();
    BuildFillPreview(kFillPreviewSample);
}

void TextPanel::Activate() {
    PaintModeFlag() = 0;
    InsertedPictureFlag() = 0;
    if (HWND edit = TrlGetInnerWindow(window_, "TextWnd"))
        SetFocus(edit);
    if (PhotoEditWnd* canvas = GetCurrentCanvas())
        canvas->SetTool(258, nullptr, 0);
    // Loads on every activation, so the controls match the layer that is active now.
    LoadFromActiveLayer();
}

void InstallTextPanel() {
    // The maker is registered under the same name the constructor hands to OptionPanel. It
    // allocates a new panel on each call and keeps no pointer to it.
    RegisterOptionPanel("cr_text", []() -> OptionPanel* { return new TextPanel(); });
    StartTextScript();
}

}  // namespace create
