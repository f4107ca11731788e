/*
 * Runs the dialog that gives a text its fill and its shadow. Tabs and sub-panels are made when
 * first shown, then hidden and kept, so that they hold their state until the dialog goes. Commands
 * pass from the dialog to the tab in front and from the fill tab to its sub-panel. The sub-panels
 * write straight into the shared record of GetTextFillSettings and then send kMsgFillChanged by
 * way of the module window, which brings it back to the fill tab to redraw the preview. Apply puts
 * the effects on the current canvas image; Cancel puts the backed-up fill settings back.
 */
#include "TextEffectDialog.h"

#include "ColorPicker.h"
#include "editing/PhotoEditWnd.h"
#include "editing/text/TextEffects.h"
#include "support/AppShell.h"
#include "support/DialogFrame.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

#include "CreateDialogs.h"
#include "CreateFrame.h"
#include "editing/CanvasIds.h"

#include <cstdio>
#include <cstring>

namespace create {

namespace {

constexpr SkinLabelSpec kDialogTitle{"dialogtitle", 542, 1, 5, 0xFFFFFF};
// TextEffectDialog::OnCreate picks these rows by index when it works out the button places (0
// apply, 1 cancel, 2 shadow tab, 3 fill tab), so a change of order here must be made there too.
constexpr SkinControlSpec kDialogButtons[4] = {
    {"apply", -1, 6, 21, 1},
    {"cancel", -1, 6, 20, 1},
    {"text_shadow", -1, 5, 23, 2},
    {"text_effect", -1, 5, 22, 2},
};
// The order is that of the ShowTab indexes, 0 fill and 1 shadow, not the order on the screen,
// where the shadow button stands on the left.
constexpr const char* kTabScreens[2] = {"cr_textfilleffect", "cr_textshadow"};
constexpr SkinPartSpec kTabArea{"optionwnd", 5};

constexpr SkinPartSpec kFillArea{"filleffect_optionwnd", 9};
constexpr SkinPartSpec kFillPreviewPart{"textfill_prevwnd", 5};
// Rows 0 and 1 match the sub-panel indexes of ShowSubPanel; row 2 is the choice without a
// sub-panel, for which ShowSubPanel gets -1.
constexpr SkinControlSpec kFillRadios[3] = {
    {"text_gradient", -1, 5, 99, 2},
    {"text_texture", -1, 5, 100, 2},
    {"text_none", -1, 5, 98, 2},
};
constexpr const char* kSubScreens[2] = {"cr_filleffectgradient", "cr_filleffecttexture"};
constexpr int kFillSample = 30;
constexpr COLORREF kRadioBackground = 0xF7F6F5;
constexpr COLORREF kPreviewBackdrop = 0xA59E9C;

constexpr SkinLabelSpec kColourLabel{"txt_color", 559, 0, 5, 0};
constexpr SkinLabelSpec kDirectionLabel{"txt_direction", 560, 0, 5, 0};
// The first two are the colour buttons and the other four the direction radios;
// GradientFillPanel::OnCreate tells them apart by i < 2 when it sets the kind.
constexpr const char* kGradientControls[6] = {"source_color", "dest_color", "direct_right",
                                              "direct_down",  "direct_bottomright", "direct_topright"};
// The radio of each direction (0 right, 1 down, 2 top right, 3 bottom right).
constexpr const char* kDirectionRadios[4] = {"direct_right", "direct_down", "direct_topright", "direct_bottomright"};
constexpr int kSwatchPart = 50;

constexpr SkinSliderSpec kTextureSlider{"scr_texture", 6, -1, 1, 6, 0, 100, 0, 1, 100};

// Raised and lowered by the constructor and destructor of TextFillPreviewWnd, so Exists can answer
// without a pointer to the window.
int g_fillPreviews = 0;
// The texture panel made last. onPicked falls back on it when the grid's callback comes without a
// panel pointer.
TextureFillPanel* g_texturePanel = nullptr;

HGLOBAL currentImage() {
    PhotoEditWnd* canvas = GetCurrentCanvas();
    return canvas ? canvas->CurrentImage() : nullptr;
}

// The fill changed: the module window hands 2131 to the dialog's fill tab.
void fillChanged() {
    // SendMessage returns after the receiver has handled the message, so callers must have stored
    // the new settings before they call this.
    if (HWND window = ShellModuleWindow())
        SendMessageA(window, kMsgFillChanged, 0, 0);
}

// State images of an option control: its skin image drawn at the top left
// of a plain fill of the control's size.
void giveOptionImages(SkinScreen& screen, const SkinControlSpec& spec) {
    // A control that is missing, has no skin image (imageId below 0) or has an empty client area
    // keeps the look it has.
    HWND control = TrlFindControl(screen.GetHwnd(), spec.name);
    if (!control || spec.imageId < 0)
        return;
    RECT client{};
    GetClientRect(control, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    const int margins[4] = {0, 0, 0, 0};
    for (int state = 0; state < 3; ++state) {
        ImagePair* pair = TheSkinImageTable().Find(spec.imageId, state);
        if (!pair || !pair->image)
            continue;
        int w = 0, h = 0;
        GetSkinImageSize(pair, &w, &h);
        HGLOBAL plain = CreateFilledDib(client.right, client.bottom, kRadioBackground, 0);
        // The image is limited to the control: a 120 by 20 image on a 90 by 24 control is drawn
        // into 90 by 20, and the four rows below stay plain.
        const RECT at{0, 0, std::min<LONG>(w, client.right), std::min<LONG>(h, client.bottom)};
        HGLOBAL drawn = plain ? RenderResampleHMaskPair(plain, pair, &at, margins) : nullptr;
        if (drawn) {
            // The drawn part over the plain fill of the whole control.
            DibView from(drawn), to(plain);
            // Both pictures are handled as three bytes a pixel. The smaller width and height bound
            // the copy, so neither buffer is overrun when the drawn part is smaller than the
            // control.
            for (int y = 0; y < from.height && y < to.height; ++y)
                std::memcpy(to.rowFromTop(y), from.rowFromTop(y),
                            static_cast<size_t>(std::min(from.width, to.width) * 3));
            GlobalFree(drawn);
        }
        // This runs even if nothing was drawn, so the state then shows the plain fill.
        if (plain) {
            screen.SetButtonStateImage(spec.name, state, spec.kind, plain);
            GlobalFree(plain);
        }
    }
}

// Finds an option control, sizes it to its skin image, sets its caption up.
void placeOptionControl(SkinScreen& screen, LayoutRecord& record, const SkinControlSpec& spec) {
    HWND window = screen.GetHwnd();
    if (!record.Capture(window, spec.name, spec.anchor))
        return;
    // The fill radios (98 to 100) pass this test and take the size of their skin image; the
    // gradient controls have -1 and keep the size of the layout.
    if (spec.imageId > 92) {
        const SIZE size = TheSkinImageTable().MeasureButton(spec.imageId, 0, 0);
        if (size.cx > 0 && size.cy > 0) {
            record.rect.right = record.rect.left + size.cx;
            record.rect.bottom = record.rect.top + size.cy;
            MoveWindowIfChanged(TrlFindControl(window, spec.name), &record.rect, 1);
            // The record was changed by hand and the control moved, so it is captured again to
            // describe the control as it now stands.
            record.Capture(window, spec.name, spec.anchor);
        }
    }
    TrlSetCaptionFormat(window, spec.name, 4);
    if (spec.captionId != -1)
        TrlSetControlText(window, spec.name, LoadResText(spec.captionId).c_str());
    TrlSetCaptionStyle(window, spec.name, 0);
    if (spec.kind == 3)
        TrlSetCheck(window, spec.name, 0);
}

void makeLabel(OptionPanel& panel, LabelWnd& label, LayoutRecord& record, const SkinLabelSpec& spec,
               HGLOBAL backdrop) {
    // Without the named control no label window is created. Otherwise the label takes the width of
    // its text and at least the height of the layout: a layout of 80 by 14 with a text of 52 by 16
    // gives 52 by 16.
    if (!record.Capture(panel.GetHwnd(), spec.name, spec.anchor))
        return;
    RECT r = record.rect;
    label.Create(panel.GetHwnd(), r, spec.font, spec.colour);
    const std::string text = LoadResText(spec.stringId);
    label.SetText(text);
    const SIZE size = label.Measure(text);
    r.right = r.left + std::max<LONG>(1, size.cx);
    r.bottom = r.top + std::max<LONG>(r.bottom - r.top, size.cy);
    label.MoveTo(&r, 0);
    if (backdrop)
        label.SetBackdrop(backdrop);
    label.Show(SW_SHOW);
}

// Creates a tab or sub-panel screen inside `parent` over `rect`.
bool createChild(OptionPanel& panel, HWND parent, const RECT& rect) {
    // CreateScreen gets just the corner; MoveTo then gives the panel its full size. On false the
    // panel still belongs to the caller, which has to delete it.
    if (!panel.CreateScreen(parent, rect.left, rect.top))
        return false;
    panel.MoveTo(&rect, 1);
    return true;
}

}  // namespace

// Ten items make (10 + 2) / 3 = 4 rows and a range of 1; nine items make 3 rows and 0. An empty
// album gives -3, which is raised to 0.
int TextureScrollRange(int count) {
    // Rows of three, three in sight: the last row that can come first.
    const int rows = (count + 2) / 3;
    return std::max(0, rows - 3);
}

// Keeps just the file name of the item text, so an album made in another folder still finds its
// textures: "D:\Old\wood.jpg" with the program in "C:\App" gives
// "C:\App\Contents\Create\Texture\wood.jpg". A text without a backslash is taken whole as the
// name.
std::string TexturePathOf(const char* itemText) {
    const char* name = std::strrchr(itemText, '\\');
    name = name ? name + 1 : itemText;
    char app[MAX_PATH] = "";
    GetAppFolder(app);
    std::string folder = app;
    // The backslash is added if missing and cut off again below, so a folder with and one without
    // it give the same path.
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder.substr(0, folder.size() - 1) + "\\Contents" + "\\" + "Create" + "\\" + "Texture" + "\\" + name;
}

int RunTextEffectDialog(HWND owner) {
    // The backup must come before the dialog opens, because the panels change the shared settings
    // at each click and RestoreTextFill has to bring back the state from before.
    BackUpTextFill();
    SelectModuleSkin();
    return TrlRunDialog(owner, kTextEffectScreen);
}

// ---- the fill preview window ----

TextFillPreviewWnd::TextFillPreviewWnd() { ++g_fillPreviews; }
TextFillPreviewWnd::~TextFillPreviewWnd() { --g_fillPreviews; }
int TextFillPreviewWnd::Exists() { return g_fillPreviews > 0 ? 1 : 0; }

// Flattens the document over the backdrop colour and shows the result in the client area. The
// document stays the caller's; the flat copy is freed here. With no document or a failed flatten
// the area is painted black, limited to the invalid part when a paint structure is given.
void DrawFlatPreview(HDC dc, HWND window, const PAINTSTRUCT* ps, HGLOBAL document) {
    RECT client{};
    ::GetClientRect(window, &client);
    HGLOBAL flat = document ? OrloImageFlatten(document, kPreviewBackdrop) : nullptr;
    if (!flat) {
        FillRect(dc, ps ? &ps->rcPaint : &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    OrloDibDisplay(dc, &client, flat, 0, 0, 0);
    GlobalFree(flat);
}

int TextFillPreviewWnd::Draw(HDC dc, const PAINTSTRUCT* ps) {
    // Build and update run before the image is fetched, so a paint that comes before any
    // RefreshPreview call still has its sample prepared.
    BuildFillPreview(kFillSample);
    UpdateFillPreview(kFillSample);
    DrawFlatPreview(dc, hwnd_, ps, FillPreviewImage());
    return 1;
}

// ---- gradient sub-panel ----

GradientFillPanel::GradientFillPanel() : OptionPanel(kSubScreens[0]) {}

void GradientFillPanel::drawSwatch(const char* control, COLORREF colour) {
    HWND button = TrlFindControl(window_, control);
    if (!button)
        return;
    RECT client{};
    ::GetClientRect(button, &client);
    // At least one pixel each way, so a control of zero size does not ask for an empty picture.
    HGLOBAL plain = CreateFilledDib(std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom),
                                    kRadioBackground, 0);
    HGLOBAL swatch = plain ? TheSkinButtonLayout().RenderPart(plain, &client, kSwatchPart) : nullptr;
    if (!swatch)
        swatch = plain ? OrloDibDuplicate(plain) : nullptr;
    RECT inner{};
    TheSkinButtonLayout().GetContentRect(&inner, &client, kSwatchPart);
    // If the skin part gives no usable content area, a border of three pixels is left: a 40 by 20
    // button is coloured from (3, 3) to (37, 17).
    if (inner.right <= inner.left || inner.bottom <= inner.top)
        inner = RECT{3, 3, client.right - 3, client.bottom - 3};
    if (swatch) {
        PaintFrameInDib(swatch, &inner, colour, 0);
        // All three states get the same picture, so the colour shown does not change with the
        // state of the button.
        for (int state = 0; state < 3; ++state)
            SetButtonStateImage(control, state, 1, swatch);
        GlobalFree(swatch);
    }
    if (plain)
        GlobalFree(plain);
    InvalidateRect(button, nullptr, FALSE);
}

int GradientFillPanel::OnCreate() {
    makeLabel(*this, colourLabel_, colourRecord_, kColourLabel, nullptr);
    makeLabel(*this, directionLabel_, directionRecord_, kDirectionLabel, nullptr);
    for (int i = 0; i < 6; ++i) {
        const SkinControlSpec spec{kGradientControls[i], -1, 5, -1, i < 2 ? 1 : 2};
        placeOptionControl(*this, controls_[i], spec);
    }
    const TextFillSettings& s = GetTextFillSettings();
    first_ = s.first;
    second_ = s.second;
    // The clamp guards the table index and leaves the stored value alone: a stored direction of 7
    // checks the fourth radio, but the settings keep 7.
    TrlCheckRadio(window_, kDirectionRadios[std::clamp<int>(s.direction, 0, 3)]);
    drawSwatch("source_color", first_);
    drawSwatch("dest_color", second_);
    return 1;
}

int GradientFillPanel::OnCommand(int id, int, int) {
    TextFillSettings& s = GetTextFillSettings();
    switch (id) {
    case kCmdPickFirst:
        // The picker starts from the present colour, and what it returns goes to the panel's copy
        // and to the shared settings together. The two must stay equal, as the swatches are drawn
        // from the copy and the exchange works on it.
        first_ = s.first = ShowColorPicker(first_);
        drawSwatch("source_color", first_);
        break;
    case kCmdPickSecond:
        second_ = s.second = ShowColorPicker(second_);
        drawSwatch("dest_color", second_);
        break;
    case kCmdExchange:
        std::swap(first_, second_);
        s.first = first_;
        s.second = second_;
        drawSwatch("source_color", first_);
        drawSwatch("dest_color", second_);
        break;
    case kCmdDirectRight: s.direction = kFillRight; break;
    case kCmdDirectRight + 1: s.direction = kFillDown; break;
    // The commands run right, down, bottom right, top right, while the directions have top right
    // before bottom right. The value can therefore not be taken as id minus kCmdDirectRight.
    case kCmdDirectRight + 2: s.direction = kFillBottomRight; break;
    case kCmdDirectRight + 3: s.direction = kFillTopRight; break;
    // A command that is not the panel's returns here, before fillChanged, and causes no redraw.
    default: return 1;
    }
    fillChanged();
    return 1;
}

// ---- texture sub-panel ----

TextureFillPanel::TextureFillPanel() : OptionPanel(kSubScreens[1]) { g_texturePanel = this; }

TextureFillPanel::~TextureFillPanel() {
    // A newer panel may have put itself here since; its pointer must not be cleared.
    if (g_texturePanel == this)
        g_texturePanel = nullptr;
    delete grid_;
    album_.Close();
}

int TextureFillPanel::OnCreate() {
    // The nine placeholder controls thumb_0 to thumb_8 carry the geometry of the three by three
    // grid; the grid window built below takes its measures from them.
    for (int i = 0; i < 9; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "thumb_%d", i);
        cells_[i].Capture(window_, name, 6);
    }
    BindSkinSlider(slider_, window_, kTextureSlider, 1);

    grid_ = new ThumbGridWnd;
    const RECT& c0 = cells_[0].rect;
    grid_->SetCellSize(c0.right - c0.left, c0.bottom - c0.top, -1);
    // Cell 4 is one column right and one row down from cell 0, so one pair gives both gaps: with
    // cell 0 ending at (60, 60) and cell 4 starting at (66, 64) they are 6 and 4.
    grid_->SetGaps(cells_[4].rect.left - c0.right, cells_[4].rect.top - c0.bottom);
    grid_->SetItemsPerRow(3);
    grid_->SetCallback(&TextureFillPanel::onPicked, this);
    RECT area{c0.left, c0.top, cells_[8].rect.right, cells_[8].rect.bottom};
    grid_->Create(window_, &area, nullptr, WS_VISIBLE);
    grid_->Layout();

    char folder[MAX_PATH] = "";
    GetAlbumFolder(folder);
    // No separator is put between folder and file name, so GetAlbumFolder has to deliver the
    // folder with its closing backslash.
    album_.Open((std::string(folder) + "Texture" + ".fls").c_str());
    for (int i = 0; i < album_.Count(); ++i) {
        ThumbItemDesc d{};
        d.source = album_.GetThumbnail(i);
        album_.GetItemName(i, d.name);
        grid_->AddItem(&d, 1);
    }
    grid_->Refresh();
    slider_.SetPage(1, 1);
    // The range counts rows, not items, so it can be set only after the album is open and its
    // count known.
    slider_.SetRange(0, TextureScrollRange(album_.Count()), 1);
    slider_.SetPos(std::max(0, grid_->GetSavedRow()), 1);
    TextFillSettings& s = GetTextFillSettings();
    // The stored index may be unset or beyond the end of this album; then nothing is selected and
    // the stored path stays. Otherwise the path is worked out again from the item.
    if (s.textureIndex >= 0 && s.textureIndex < album_.Count()) {
        grid_->SelectItem(s.textureIndex, 1);
        char text[MAX_PATH] = "";
        album_.GetItemText(s.textureIndex, text);
        lstrcpynA(s.texturePath, TexturePathOf(text).c_str(), sizeof s.texturePath);
    }
    return 1;
}

void TextureFillPanel::onPicked(int index, void* self) {
    auto* panel = static_cast<TextureFillPanel*>(self ? self : g_texturePanel);
    if (panel)
        panel->Picked(index);
}

void TextureFillPanel::Picked(int index) {
    char text[MAX_PATH] = "";
    // An item without a text leaves the settings as they are and sends no message.
    if (!album_.GetItemText(index, text))
        return;
    TextFillSettings& s = GetTextFillSettings();
    s.textureIndex = index;
    lstrcpynA(s.texturePath, TexturePathOf(text).c_str(), sizeof s.texturePath);
    fillChanged();
}

int TextureFillPanel::OnScroll(UINT code, const char* name, int position) {
    // The position is passed on as a row, which fits the range set in OnCreate. The grid is tested
    // because the slider is bound before the grid exists.
    if (name && lstrcmpiA(name, kTextureSlider.name) == 0 && (code == 3074 || code == 3075) && grid_)
        grid_->ScrollToRow(position);
    return 1;
}

// ---- fill tab ----

TextFillPanel::TextFillPanel() : OptionPanel(kTabScreens[0]) {}

TextFillPanel::~TextFillPanel() {
    // A sub-panel that was not opened is still null here, and deleting null does nothing.
    delete subPanels_[0];
    delete subPanels_[1];
    delete preview_;
}

int TextFillPanel::OnCreate() {
    area_.Capture(window_, kFillArea.name, kFillArea.anchor);
    previewRecord_.Capture(window_, kFillPreviewPart.name, kFillPreviewPart.anchor);
    for (int i = 0; i < 3; ++i) {
        placeOptionControl(*this, radios_[i], kFillRadios[i]);
        giveOptionImages(*this, kFillRadios[i]);
    }
    const int kind = GetTextFillSettings().kind;
    TrlCheckRadio(window_, kFillRadios[kind == kTextFillGradient ? 0 : kind == kTextFillTexture ? 1 : 2].name);
    ShowSubPanel(kind == kTextFillGradient ? 0 : kind == kTextFillTexture ? 1 : -1);
    preview_ = new TextFillPreviewWnd;
    preview_->Create(window_, &previewRecord_.rect, nullptr, WS_VISIBLE);
    return 1;
}

// Index -1 hides the sub-panel in view and shows none. The screen is created on the first visit
// and afterwards just shown and hidden.
void TextFillPanel::ShowSubPanel(int index) {
    if (index == current_)
        return;
    if (OptionPanel* shown = SubPanel(current_))
        shown->Show(SW_HIDE);
    current_ = index;
    if (index < 0 || index > 1)
        return;
    if (!subPanels_[index]) {
        OptionPanel* panel = index == 0 ? static_cast<OptionPanel*>(new GradientFillPanel)
                                        : static_cast<OptionPanel*>(new TextureFillPanel);
        if (!createChild(*panel, window_, area_.Anchored(window_))) {
            delete panel;
            return;
        }
        subPanels_[index] = panel;
    }
    subPanels_[index]->Show(SW_SHOW);
}

void TextFillPanel::RefreshPreview() {
    UpdateFillPreview(kFillSample);
    // The sample is updated even without a window; with one, RDW_UPDATENOW paints it before this
    // returns.
    if (preview_ && preview_->IsAlive())
        RedrawWindow(preview_->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

int TextFillPanel::OnCommand(int id, int a, int b) {
    TextFillSettings& s = GetTextFillSettings();
    if (id == kCmdFillGradient || id == kCmdFillTexture || id == kCmdFillNone) {
        // The sub-panel comes before the refresh: the texture panel, when first created, fills in
        // the texture path from the stored index, and the preview should be drawn after that.
        ShowSubPanel(id == kCmdFillGradient ? 0 : id == kCmdFillTexture ? 1 : -1);
        s.kind = id == kCmdFillGradient ? kTextFillGradient : id == kCmdFillTexture ? kTextFillTexture : kTextFillSolid;
        RefreshPreview();
        return 1;
    }
    OptionPanel* sub = SubPanel(current_);
    return sub ? sub->OnCommand(id, a, b) : 1;
}

int TextFillPanel::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    if (OptionPanel* sub = SubPanel(current_))
        return sub->OnNotify(hwnd, code, name, param);
    return 1;
}

int TextFillPanel::OnMessage(HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == kMsgFillChanged)
        RefreshPreview();
    return 1;
}

void TextFillPanel::Activate() { RefreshPreview(); }

// ---- the dialog ----

TextEffectDialog::TextEffectDialog(const char* name) : SkinDialog(name) {}

TextEffectDialog::~TextEffectDialog() {
    delete tabs_[0];
    delete tabs_[1];
}

HWND TextEffectDialog::Attach(HWND window) {
    window_ = window;
    parent_ = DialogTopLevel(window);
    // OnCreate needs the window, so without one nothing is built and the caller gets null.
    if (!window_)
        return nullptr;
    ShapeDialogRegion(window_, parent_, kDialogRegionPart);
    // Centred on a panel at the screen's edge it would stick out: keep it on the screen.
    RECT r{};
    ::GetWindowRect(parent_, &r);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 1024 wide, a dialog 400 wide at 800 moves to 624. For a dialog wider than the
    // screen the inner value is negative, and the outer limit puts its left edge at 0.
    const int x = std::max<int>(0, std::min<int>(r.left, screenW - (r.right - r.left)));
    const int y = std::max<int>(0, std::min<int>(r.top, screenH - (r.bottom - r.top)));
    if (x != r.left || y != r.top)
        SetWindowPos(parent_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    OnCreate();
    return parent_;
}

int TextEffectDialog::OnCreate() {
    // Keeps the dialog's own painting out of the areas that its tabs and buttons cover.
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN);
    // Loaded here and not in the shadow tab, which is created later, when the user first opens it.
    LoadTextShadowState(currentImage());
    for (int i = 0; i < 4; ++i) {
        const SkinControlSpec& spec = kDialogButtons[i];
        buttons_[i].Capture(window_, spec.name, spec.anchor);
        TrlSetCaptionFormat(window_, spec.name, 4);
        TrlSetCaptionStyle(window_, spec.name, 0);
    }
    auto imageSize = [](int id, const RECT& layout) {
        // A button whose skin image has no size keeps the size of the layout.
        const SIZE s = TheSkinStateTable().MeasureItem(id, 0, 0);
        return s.cx > 0 && s.cy > 0 ? s : SIZE{layout.right - layout.left, layout.bottom - layout.top};
    };
    RECT r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = buttons_[i].rect;
    // Apply and Cancel keep their right edges; Apply moves with Cancel's width.
    const SIZE cancel = imageSize(kDialogButtons[1].imageId, r[1]);
    const SIZE apply = imageSize(kDialogButtons[0].imageId, r[0]);
    // Example: Cancel from 100 to 160 with an image 80 wide gives a shift of 20. Cancel then
    // starts at 80 and Apply's right edge goes from 90 to 70, so the gap of 10 between them
    // remains.
    const int shift = cancel.cx - (r[1].right - r[1].left);
    r[1] = RECT{r[1].right - cancel.cx, r[1].top, r[1].right, r[1].top + cancel.cy};
    r[0].right -= shift;
    r[0] = RECT{r[0].right - apply.cx, r[0].top, r[0].right, r[0].top + apply.cy};
    // The two tabs side by side: shadow first, fill after it.
    const SIZE shadowTab = imageSize(kDialogButtons[2].imageId, r[2]);
    const SIZE fillTab = imageSize(kDialogButtons[3].imageId, r[3]);
    r[2] = RECT{r[2].left, r[2].top, r[2].left + shadowTab.cx, r[2].top + shadowTab.cy};
    // Uses the new right edge of r[2], so it has to follow the line above; the fill tab then
    // touches the shadow tab whatever the image widths are.
    r[3] = RECT{r[2].right, r[2].top, r[2].right + fillTab.cx, r[2].top + fillTab.cy};
    for (int i = 0; i < 4; ++i) {
        const SkinControlSpec& spec = kDialogButtons[i];
        for (int state = 0; state < 3; ++state)
            if (HGLOBAL image = TheSkinStateTable().Find(spec.imageId, state))
                SetButtonStateImage(spec.name, state, spec.kind, image);
        MoveWindowIfChanged(TrlFindControl(window_, spec.name), &r[i], 1);
        buttons_[i].Capture(window_, spec.name, spec.anchor);
    }
    // Checking the radio and showing the tab are separate steps; the two must name the same tab,
    // here the fill.
    TrlCheckRadio(window_, "text_effect");
    ShowTab(0);
    title_.Capture(window_, kDialogTitle.name, kDialogTitle.anchor);
    ResLibrary::LoadString(kDialogTitle.stringId, titleText_, sizeof titleText_);
    StripLineBreaksAndDashes(titleText_);
    return 1;
}

void TextEffectDialog::ShowTab(int index) {
    if (index == current_ || index < 0 || index > 1)
        return;
    if (!tabs_[index]) {
        OptionPanel* panel = index == 0 ? static_cast<OptionPanel*>(new TextFillPanel)
                                        : static_cast<OptionPanel*>(new TextShadowPanel);
        LayoutRecord area;
        area.Capture(window_, kTabArea.name, kTabArea.anchor);
        // The new tab is made before the old one is hidden, so if this fails the old tab stays in
        // view and current_ still names it.
        if (!createChild(*panel, window_, area.Anchored(window_))) {
            delete panel;
            return;
        }
        tabs_[index] = panel;
    }
    if (OptionPanel* shown = Tab(current_))
        shown->Show(SW_HIDE);
    current_ = index;
    // Activate comes before Show, so the fill tab has its sample updated by the time it appears.
    tabs_[index]->Activate();
    tabs_[index]->Show(SW_SHOW);
}

int TextEffectDialog::OnCommand(int id, int a, int b) {
    switch (id) {
    case 2:
    case 7:
        // The settings must be put back before the dialog ends, since clicks in the panels have
        // already changed them.
        RestoreTextFill();
        TrlEndDialogWith(name_, 0);
        return 1;
    case 6: {
        PhotoEditWnd* canvas = GetCurrentCanvas();
        // The canvas is told and redrawn only when the effects were applied, but the dialog closes
        // with 1 either way. CurrentImage is asked again for the message, so it carries the image
        // the canvas holds after the change.
        if (canvas && canvas->CurrentImage() &&
            ApplyTextEffects(canvas->CurrentImage(), canvas->Undo(), canvas->Transforms())) {
            // The canvas's own message brings the strip's thumbnail up to date.
            if (create::CreateScreen* main = ActiveCreateScreen(); main && main->GetHwnd())
                SendMessageA(main->GetHwnd(), canvas_ids::kMsgImageChanged, 0,
                             reinterpret_cast<LPARAM>(canvas->CurrentImage()));
            RedrawWindow(canvas->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        TrlEndDialogWith(name_, 1);
        return 1;
    }
    case 1000: ShowTab(0); return 1;
    case 1001: ShowTab(1); return 1;
    default: {
        OptionPanel* tab = Tab(current_);
        return tab ? tab->OnCommand(id, a, b) : 1;
    }
    }
}

int TextEffectDialog::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    // Only the dialog's own paint notice names it; the tabs' come without.
    if (code == 3035 && name && lstrcmpiA(name, name_) == 0) {
        // A paint notice without a device context draws nothing but still counts as handled and
        // does not reach the tab.
        if (param)
            DrawDialogLabel(reinterpret_cast<HDC>(param), title_.Anchored(window_), titleText_, kDialogTitle.font,
                            kDialogTitle.colour);
        return 1;
    }
    OptionPanel* tab = Tab(current_);
    return tab ? tab->OnNotify(hwnd, code, name, param) : 1;
}

int TextEffectDialog::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    OptionPanel* tab = Tab(current_);
    // The fill tab gets this message even while the shadow tab is in front; other messages go to
    // the tab in front.
    if (msg == kMsgFillChanged && tabs_[0])
        return tabs_[0]->OnMessage(hwnd, msg, wParam, lParam);
    return tab ? tab->OnMessage(hwnd, msg, wParam, lParam) : 1;
}

}  // namespace create
