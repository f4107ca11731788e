/*
 * Builds, places and paints the two option panels from tables of controls, texts and previews, and
 * holds the single instance of each for the workspace. OnCreate turns the tables into windows and
 * records where the controls and texts sit; MoveTo replays those records when the panel's area
 * changes. Painting hangs on the background: SetBackground renews the text pictures, preview
 * canvases and button faces, and these three steps do nothing while there is no background.
 * Control and text tables are matched to their windows by index, so a missing skin control leaves
 * an empty slot instead of shifting the rest.
 */
#include "OptionPanels.h"

#include "LabelWnd.h"

#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/DibCompositing.h"
#include "project_engine/DibText.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/SkinElements.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <cstring>

namespace folivra {

namespace {

constexpr int kCanvasElement = 30;
// Image numbers from this one up are measured before layout; lower ones keep the size the skin
// gives them. So 46, 47 and 48 are resized in OnCreate and 33 is not.
constexpr int kComposedButtons = 45;
constexpr int kStrEdges = 1565, kStrFrames = 1568;
constexpr const char* kPaneBitmap = "pb_pane";
constexpr int kPaneMargins[4] = {3, 3, 3, 3};

std::unique_ptr<ThemeOptionPanel> g_theme;
std::unique_ptr<CustomOptionPanel> g_custom;

RECT clientOf(HWND window) {
    RECT r{};
    if (window)
        ::GetClientRect(window, &r);
    return r;
}

// The rectangle of a child in its parent's client coordinates, the system in which children are
// placed and the background is cropped. MapWindowPoints takes the RECT as two points, and the null
// source window stands for the screen.
RECT inParent(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Measures one line of text on a memory DC, so no window is needed. The old font is selected back
// before the new one is deleted, because a font must not be deleted while a DC still holds it.
SIZE textExtent(const char* text, int fontIndex) {
    LOGFONTA font{};
    ResLibrary::GetLogFont(&font, fontIndex);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &extent);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    return extent;
}

// The buffer starts as an empty string, so an id that loads nothing gives an empty text. Texts are
// limited to the MAX_PATH buffer.
std::string resString(int id) {
    char text[MAX_PATH] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// The panel's skin picture stretched to its client size.
HGLOBAL paneBackground(HWND window) {
    // The caller owns the returned DIB. An empty client area gives null whether or not the picture
    // was loaded.
    const RECT c = clientOf(window);
    char path[MAX_PATH] = "";
    SkinBitmapPath(kPaneBitmap, path);
    HGLOBAL bitmap = TrlLoadDibFile(path, 0);
    if (!bitmap || c.right <= 0 || c.bottom <= 0) {
        if (bitmap)
            GlobalFree(bitmap);
        // Without the skin picture, a panel that has an area still gets a plain light 24-bit
        // background, so texts, canvases and buttons have something to be drawn on.
        return c.right > 0 && c.bottom > 0 ? OrloDibNew(c.right, c.bottom, 24, 0, RGB(247, 248, 250)) : nullptr;
    }
    const SIZE size{c.right, c.bottom};
    HGLOBAL stretched = DibResizeNineGrid(bitmap, &size, kPaneMargins);
    GlobalFree(bitmap);
    return stretched;
}

}  // namespace

// Only stores the tables; windows are made in OnCreate. Names are kept as bare pointers, so they
// must outlive the panel, as the string literals of the two derived classes do.
OptionPanel::OptionPanel(const char* screen, std::vector<OptionControlSpec> controls,
                         std::vector<OptionTextSpec> texts, std::vector<OptionPreviewSpec> previews,
                         std::vector<const char*> centred)
    : SkinPanel(screen), controlSpecs_(std::move(controls)), textSpecs_(std::move(texts)),
      previewSpecs_(std::move(previews)), centred_(std::move(centred)) {}

// Child windows go before the background. The handle is cleared after freeing, so the base
// destructors that run next do not meet a freed one.
OptionPanel::~OptionPanel() {
    previews_.clear();
    textWindows_.clear();
    if (background_)
        GlobalFree(background_);
    background_ = nullptr;
}

int OptionPanel::OnCreate() {
    backgroundStale_ = true;
    const RECT client = clientOf(window_);
    controls_.assign(controlSpecs_.size(), Placed{});
    for (std::size_t i = 0; i < controlSpecs_.size(); ++i) {
        const OptionControlSpec& spec = controlSpecs_[i];
        Placed& p = controls_[i];
        // Anchor and centring are recorded before the window lookup, so a control the skin lacks
        // still has an entry at its own index, with a null window that later loops skip.
        p.anchor = spec.anchor;
        for (const char* name : centred_)
            p.centred = p.centred || std::strcmp(name, spec.name) == 0;
        p.window = TrlFindControl(window_, spec.name);
        if (!p.window)
            continue;
        RECT place = inParent(p.window);
        if (spec.image >= kComposedButtons) {
            // A composed button is as wide as its image, gap and caption.
            const SIZE measured = MeasureSkinButton(spec.image, 0, place.bottom - place.top);
            // A measurement of zero in either direction leaves the skin's rectangle as it is.
            if (measured.cx > 0 && measured.cy > 0) {
                place.right = place.left + measured.cx;
                place.bottom = place.top + measured.cy;
            }
        }
        // Captured after the resizing above, so later layouts keep the composed size and not the
        // one from the skin.
        CaptureLayout(&p.offsets, &p.size, &place, &client);
        TrlSetCaptionFormat(window_, spec.name, 4);
        if (spec.caption != -1)
            TrlSetControlText(window_, spec.name, resString(spec.caption).c_str());
        TrlSetCaptionStyle(window_, spec.name, 0);
        if (spec.kind == 3)
            TrlSetCheck(window_, spec.name, 0);
    }
    texts_.assign(textSpecs_.size(), Placed{});
    textWindows_.clear();
    for (std::size_t i = 0; i < textSpecs_.size(); ++i) {
        const OptionTextSpec& spec = textSpecs_[i];
        // The empty slot goes in first, so every continue below still leaves textWindows_ in step
        // with textSpecs_.
        textWindows_.push_back(nullptr);
        RECT r{};
        if (!TrlGetControlRect(window_, spec.name, &r))
            continue;
        const SIZE extent = textExtent(resString(spec.text).c_str(), spec.font);
        // Only the top-left corner comes from the skin control; width and height are those of the
        // text. At left 10 with a text 70 wide, the window runs from 10 to 80.
        const RECT place{r.left, r.top, r.left + extent.cx, r.top + extent.cy};
        // The one format value serves twice: as the anchor flags here and as the drawing format in
        // drawTexts.
        texts_[i].anchor = spec.format;
        CaptureLayout(&texts_[i].offsets, &texts_[i].size, &place, &client);
        auto window = std::make_unique<PictureWnd>();
        if (!window->Create(window_, &place, spec.name, 0))
            continue;
        window->Show(SW_SHOW);
        texts_[i].window = window->GetHwnd();
        textWindows_.back() = std::move(window);
    }
    previews_.clear();
    SetPreviewButtonRunner(&RunOptionButton);
    for (const OptionPreviewSpec& spec : previewSpecs_) {
        RECT r{};
        if (!TrlGetControlRect(window_, spec.area, &r))
            continue;
        auto preview = std::make_unique<PreviewWnd>();
        if (preview->Create(window_, r, spec.kind))
            previews_.push_back(std::move(preview));
    }
    // The hook runs when controls, texts and previews exist, but before this method supplies a
    // background, so an override may look up a preview but must not count on a background.
    afterCreate();
    // SetBackground does the first painting of texts, canvases and buttons as a side effect. It
    // hands back the handle it replaced, which has to be freed here.
    if (!background_)
        if (HGLOBAL pane = paneBackground(window_))
            if (HGLOBAL old = SetBackground(pane))
                GlobalFree(old);
    return 1;
}

RECT OptionPanel::placeOf(const Placed& p, const RECT& client) const {
    RECT r{};
    AnchorRect(&r, &p.size, &p.offsets, &client, p.anchor);
    // Centring overrides only left and right; top and bottom stay as the anchors gave them. With a
    // client from 0 to 200 and a width of 80, left becomes 60 and right 140.
    if (p.centred) {
        const int w = p.size.cx;
        r.left = client.left + (client.right - client.left - w) / 2;
        r.right = r.left + w;
    }
    return r;
}

// Works from the recorded layout and moves nothing, so it can answer for a client size the panel
// does not have. Controls are searched before texts; an unknown name, or a call before OnCreate,
// gives an empty rectangle.
RECT OptionPanel::PlaceOf(const char* name, const RECT& client) const {
    for (std::size_t i = 0; i < controlSpecs_.size(); ++i)
        if (std::strcmp(controlSpecs_[i].name, name) == 0 && i < controls_.size())
            return placeOf(controls_[i], client);
    for (std::size_t i = 0; i < textSpecs_.size(); ++i)
        if (std::strcmp(textSpecs_[i].name, name) == 0 && i < texts_.size())
            return placeOf(texts_[i], client);
    return RECT{};
}

int OptionPanel::MoveTo(const RECT* rect, int repaint) {
    if (!IsAlive() || !rect)
        return 0;
    const int moved = SkinPanel::MoveTo(rect, repaint);
    if (moved)
        backgroundStale_ = true;
    // Read after the base class has moved the window, so the anchors resolve against the new size.
    // The children are placed even when the panel itself did not move.
    const RECT client = clientOf(window_);
    for (const Placed& p : texts_)
        if (p.window) {
            const RECT r = placeOf(p, client);
            MoveWindowIfChanged(p.window, &r, repaint);
        }
    for (const Placed& p : controls_)
        if (p.window) {
            const RECT r = placeOf(p, client);
            MoveWindowIfChanged(p.window, &r, repaint);
        }
    for (const auto& preview : previews_)
        preview->Invalidate(nullptr, TRUE);
    refreshCanvases();
    afterRelayout();
    return moved;
}

HGLOBAL OptionPanel::SetBackground(HGLOBAL dib) {
    // The base class must take the new DIB first, since the three steps below read background_.
    // The previous handle goes back to the caller, who has to free it.
    HGLOBAL previous = SkinPanel::SetBackground(dib);
    backgroundStale_ = false;
    drawTexts();
    refreshCanvases();
    composeButtonImages();
    return previous;
}

int OptionPanel::OnCommand(int id, int a, int b) {
    if (id >= 200 && id <= 299)
        return 1;
    return SkinPanel::OnCommand(id, a, b);
}

void OptionPanel::drawTexts() {
    if (!background_)
        return;
    for (std::size_t i = 0; i < textSpecs_.size() && i < textWindows_.size(); ++i) {
        PictureWnd* window = textWindows_[i].get();
        if (!window)
            continue;
        const RECT place = inParent(window->GetHwnd());
        // The text is drawn on a copy of the background behind its window, which makes the window
        // look transparent. If the crop fails, null is set and the old picture is still released.
        HGLOBAL crop = CropBackground(&place);
        if (crop) {
            LOGFONTA font{};
            ResLibrary::GetLogFont(&font, textSpecs_[i].font);
            TextBlockStyle style;
            GetDefaultTextStyle(&style);
            style.colour = kOptionTextColour;
            style.format = int(textSpecs_[i].format);
            style.wrapWidth = place.right - place.left;
            DibDrawTextBlock(crop, resString(textSpecs_[i].text).c_str(), &font, &style);
        }
        if (HGLOBAL old = window->SetImage(crop))
            GlobalFree(old);
        window->Invalidate(nullptr, FALSE);
    }
}

void OptionPanel::refreshCanvases() {
    if (!background_)
        return;
    // Two indexes, because previews_ has no entry for an area the skin lacks. If the second of
    // three areas is missing, p stays at 1 and the third spec goes to previews_[1].
    for (std::size_t i = 0, p = 0; i < previewSpecs_.size() && p < previews_.size(); ++i) {
        RECT r{};
        if (!TrlGetControlRect(window_, previewSpecs_[i].area, &r))
            continue;
        // If the skin element cannot be drawn, the bare background of the area serves as the
        // canvas.
        HGLOBAL canvas = DrawSkinElement(background_, &r, kCanvasElement);
        if (!canvas)
            canvas = CropBackground(&r);
        previews_[p++]->SetCanvas(canvas);
    }
    for (const auto& preview : previews_)
        preview->Invalidate(nullptr, FALSE);
}

void OptionPanel::composeButtonImages() {
    if (!background_)
        return;
    for (std::size_t i = 0; i < controlSpecs_.size() && i < controls_.size(); ++i) {
        const OptionControlSpec& spec = controlSpecs_[i];
        HWND window = controls_[i].window;
        if (!window)
            continue;
        // Faces are composed for the window's present place, so the part of the background under
        // the button matches.
        const RECT place = inParent(window);
        for (int state = 0; state < 4; ++state) {
            ImagePair* pair = GetSkinButtonImage(spec.image, state);
            // A state without an image is passed over and the other states are still composed.
            if (!pair)
                continue;
            if (HGLOBAL face = DibComposeNineGrid(background_, pair, &place, kPaneMargins)) {
                SetButtonStateImage(spec.name, state, spec.kind == 3 ? 3 : 1, face);
                GlobalFree(face);
            }
        }
        InvalidateRect(window, nullptr, FALSE);
    }
}

void OptionPanel::ReloadPreviews() {
    for (const auto& preview : previews_)
        preview->Load();
}

// Null when the panel has no preview of that kind, as when the theme panel is asked for the layout
// preview.
PreviewWnd* OptionPanel::Preview(int kind) const {
    for (const auto& preview : previews_)
        if (preview->Kind() == kind)
            return preview.get();
    return nullptr;
}

RECT OptionPanel::ControlRect(const char* name) const {
    for (std::size_t i = 0; i < controlSpecs_.size() && i < controls_.size(); ++i)
        if (std::strcmp(controlSpecs_[i].name, name) == 0 && controls_[i].window)
            return inParent(controls_[i].window);
    return RECT{};
}

RECT OptionPanel::TextRect(const char* name) const {
    for (std::size_t i = 0; i < textSpecs_.size() && i < textWindows_.size(); ++i)
        if (std::strcmp(textSpecs_[i].name, name) == 0 && textWindows_[i])
            return inParent(textWindows_[i]->GetHwnd());
    return RECT{};
}

// The picture window keeps the handle. The caller must not free it, nor hold it past the next
// drawTexts, which replaces and frees it.
HGLOBAL OptionPanel::TextImage(const char* name) const {
    for (std::size_t i = 0; i < textSpecs_.size() && i < textWindows_.size(); ++i)
        if (std::strcmp(textSpecs_[i].name, name) == 0 && textWindows_[i])
            return textWindows_[i]->GetImage();
    return nullptr;
}

ThemeOptionPanel::ThemeOptionPanel()
    : OptionPanel("folivra_themeoption",
                  {{"SelectThemes", -1, 5, 33, 1}, {"NumberPage", -1, 5, 48, 3}, {"AddClipArt", -1, 5, 46, 1}}, {},
                  {{"ThemesWnd", kPreviewTheme}}, {"AddClipArt", "NumberPage"}) {}

// Only "AddClipArt" is centred here; "NumberPage", centred on the theme panel, follows its anchor
// flags on this one.
CustomOptionPanel::CustomOptionPanel()
    : OptionPanel("folivra_custoption",
                  {{"SelectBkground", -1, 5, 33, 1},
                   {"SelectLayout", -1, 5, 33, 1},
                   {"SelectFrame", -1, 5, 33, 1},
                   {"ShowCaptions", -1, 5, 47, 3},
                   {"NumberPage", -1, 5, 48, 3},
                   {"AddClipArt", -1, 5, 46, 1}},
                  {{"Text_PageOptions", 1581, 1, 5},
                   {"Text_Background", 1582, 0, 5},
                   {"Text_Layout", 1583, 0, 5},
                   {"Text_PhotoOptions", 1584, 1, 5}},
                  {{"BackgroundWnd", kPreviewBackground}, {"LayoutWnd", kPreviewLayout}, {"FrameWnd", kPreviewDecoration}},
                  {"AddClipArt"}) {}

void CustomOptionPanel::afterCreate() {
    // The edge-or-frame chooser; edges first.
    TrlSetComboItemHeight(window_, "Customize", 18);
    TrlComboResetContent(window_, "Customize");
    TrlComboAddString(window_, "Customize", resString(kStrEdges).c_str());
    TrlComboAddString(window_, "Customize", resString(kStrFrames).c_str());
    TrlComboFinishFill(window_, "Customize");
    // Index 0 is the edges entry because it was added first; changing the order of the two
    // additions means changing this index and the text below.
    TrlComboSetItemSelected(window_, "Customize", 0, 1);
    TrlSetComboText(window_, "Customize", resString(kStrEdges).c_str());
    LOGFONTA font{};
    ResLibrary::GetLogFont(&font, 0);
    if (HWND list = TrlGetComboListWindow(window_, "Customize")) {
        HFONT f = CreateFontIndirectA(&font);
        SendMessageA(list, WM_SETFONT, WPARAM(f), FALSE);
    }
    // The decoration preview was made before the chooser had its text.
    if (PreviewWnd* decoration = Preview(kPreviewDecoration))
        decoration->Load();
}

// The chooser is not in the control table, so the loops in MoveTo neither place nor repaint it;
// its parts are invalidated here instead.
void CustomOptionPanel::afterRelayout() {
    for (const char* part : {"Customize_tgl", "Customize_edt"})
        if (HWND w = TrlFindControl(window_, part))
            InvalidateRect(w, nullptr, TRUE);
    if (HWND list = TrlGetComboListWindow(window_, "Customize"))
        InvalidateRect(list, nullptr, TRUE);
}

// Also null when the object still exists but its window is gone, so callers need no check of their
// own for a live window.
OptionPanel* ThemePanel() { return g_theme && g_theme->IsAlive() ? g_theme.get() : nullptr; }
OptionPanel* CustomPanel() { return g_custom && g_custom->IsAlive() ? g_custom.get() : nullptr; }

void CreateOptionPanels(HWND workspace) {
    // Old panels go first, even if the workspace then turns out to have no "OptionWnd", in which
    // case none are left.
    DestroyOptionPanels();
    RECT rect{};
    if (!workspace || !TrlGetControlRect(workspace, "OptionWnd", &rect))
        return;
    g_theme = std::make_unique<ThemeOptionPanel>();
    // A panel whose screen cannot be made is dropped, and the other is still tried.
    if (!g_theme->CreateScreenAt(workspace, 0, &rect))
        g_theme.reset();
    g_custom = std::make_unique<CustomOptionPanel>();
    if (!g_custom->CreateScreenAt(workspace, 0, &rect))
        g_custom.reset();
    // Over the workspace's other children, which they must not draw over.
    for (OptionPanel* panel : {static_cast<OptionPanel*>(g_theme.get()), static_cast<OptionPanel*>(g_custom.get())})
        if (panel) {
            HWND w = panel->GetHwnd();
            SetWindowLongPtrA(w, GWL_STYLE, GetWindowLongPtrA(w, GWL_STYLE) | WS_CLIPSIBLINGS);
            // With SWP_NOMOVE and SWP_NOSIZE the zeros are ignored and only the stacking order
            // changes.
            SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    ShowOptionPanel();
    StartOptionScript();
}

void LayoutOptionPanels(HWND workspace) {
    RECT rect{};
    if (!workspace || !TrlGetControlRect(workspace, "OptionWnd", &rect))
        return;
    // The hidden panel is moved too, so a later change of template mode needs no new layout.
    if (OptionPanel* p = ThemePanel())
        p->MoveTo(&rect, 1);
    if (OptionPanel* p = CustomPanel())
        p->MoveTo(&rect, 1);
}

void ShowOptionPanel() {
    // Mode 1 means the custom panel; any other value selects the theme panel.
    const bool custom = GetProjectTemplateMode() == 1;
    if (OptionPanel* p = ThemePanel())
        p->Show(custom ? SW_HIDE : SW_SHOW);
    if (OptionPanel* p = CustomPanel())
        p->Show(custom ? SW_SHOW : SW_HIDE);
    // Only the panel now shown loads its previews; the hidden one catches up when this function
    // next shows it.
    if (OptionPanel* shown = custom ? CustomPanel() : ThemePanel())
        shown->ReloadPreviews();
}

void DestroyOptionPanels() {
    g_theme.reset();
    g_custom.reset();
}

}  // namespace folivra
