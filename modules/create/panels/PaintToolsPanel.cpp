/*
 * Lets the user choose a paint tool, size, opacity and colour, and passes the choice to the
 * canvas. PaintToolsPanel owns the options and up to three sub-panels (brush, fill, and one for
 * the other tools), made when first shown. Sub-panels don't keep the settings themselves: their
 * notices go back to the owner's OnScroll and OnCommand, which update the options and load them
 * into the current sub-panel again through SetParams. UpdateCanvasTool then tells the canvas about
 * a new tool, colour or opacity. Size, opacity and colour are also copied to variables outside the
 * panel.
 */
#include "PaintToolsPanel.h"

#include "ColorPicker.h"
#include "OptionPanelMakers.h"
#include "editing/BrushStrokeDriver.h"
#include "editing/PhotoEditWnd.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace create {

namespace {

constexpr SkinLabelSpec kPaintTitle{"PaintTitle", 500, 1, 5, 0xAD3838};
constexpr COLORREF kTitleColour = 0x00AD3838;
constexpr COLORREF kTextColour = 0x00696662;
constexpr COLORREF kTipColour = 0x00A37373;
constexpr COLORREF kPreviewBackground = 0x00F4F1EC;

struct ToolRow {
    const char* name;
    int stringId;
};
// The radios in command order (210 + row).
constexpr ToolRow kToolRows[11] = {
    {"tool_brush", 588},   {"tool_fill", 589},    {"tool_eraser", 524},  {"tool_line", 582},
    {"tool_smudge", 529},  {"tool_sharpen", 583}, {"tool_blur", 584},    {"tool_lighten", 585},
    {"tool_darken", 586},  {"tool_clone", 587},   {"tool_eyedropper", 525},
};
constexpr ToolRow kColourButton{"selcolor", 520};

constexpr const char* kSubPanelScreens[3] = {"cr_brushptopt", "cr_fillptopt", "cr_normalptopt"};

// "Name" of "C:\Folder\Name.ext".
std::string fileTitle(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    std::string name = slash ? slash + 1 : path;
    // Searched after the folder is removed, so a dot in a folder name does no harm.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Skin images of the panels' controls: the brush tools' images 51..53 (brush,
// pen, airbrush) with the other tools' from 54 on; the sub-panels' radios
// 76..80; the colour button's layout part.
constexpr int kImageBrushTools = 51;
constexpr int kImageSubToolRadios = 76;
constexpr int kPartColourButton = 49;
constexpr int kNoMargins[4] = {0, 0, 0, 0};

// The panels' own colour, under their controls while they have no background.
constexpr COLORREF kPanelFill = RGB(0xF4, 0xF1, 0xEC);

// The background under `rect` of the screen, or the panel colour without one.
HGLOBAL backdropUnder(SkinScreen& screen, RECT rect) {
    // The caller frees the result. The plain fill also stands in when cropping fails, and the
    // result can still be null if that can't be made either.
    HGLOBAL under = screen.GetBackground() ? screen.CropBackground(&rect) : nullptr;
    return under ? under : CreateFilledDib(rect.right - rect.left, rect.bottom - rect.top, kPanelFill, 0);
}

// A radio's faces from skin image `image` in its states 0..2 (normal, checked,
// pointer over), each drawn over the background where the library shows it:
// at its own size at the control's left, vertically centred.
void setRadioFaces(SkinScreen& screen, const char* control, int image) {
    HWND window = TrlFindControl(screen.GetHwnd(), control);
    RECT r{};
    if (!window || !screen.GetChildRect(window, &r))
        return;
    for (int state = 0; state < 3; ++state) {
        ImagePair* pair = TheSkinImageTable().Find(image, state);
        if (!pair)
            continue;
        int w = 0, h = 0;
        GetSkinImageSize(pair, &w, &h);
        // An image larger than the control is cut to it: 40 by 30 in a control of 32 by 32 becomes
        // 32 by 30, and top moves down by 1 to centre it.
        w = std::min<int>(w, r.right - r.left);
        h = std::min<int>(h, r.bottom - r.top);
        if (w <= 0 || h <= 0)
            continue;
        const int top = r.top + (r.bottom - r.top - h) / 2;
        RECT at{r.left, top, r.left + w, top + h};
        HGLOBAL under = backdropUnder(screen, at);
        if (!under)
            continue;
        // The face is a DIB of its own, so it is drawn from 0,0, while the rectangle used for the
        // crop is in the screen's coordinates.
        RECT local{0, 0, w, h};
        if (HGLOBAL face = RenderResampleHMaskPair(under, pair, &local, kNoMargins)) {
            screen.SetButtonStateImage(control, state, 2, face);
            GlobalFree(face);
        }
        GlobalFree(under);
    }
    InvalidateRect(window, nullptr, FALSE);
}

// Fills `rect` (rows from the top) of a 24-bit DIB, clipped to it.
void fillRect24(HGLOBAL dib, RECT rect, COLORREF colour) {
    DibView v(dib);
    if (!v || v.bitCount != 24)
        return;
    // After clipping, a rectangle wholly outside the picture has its ends crossed or equal, and
    // the loops draw nothing.
    rect.left = std::max<LONG>(rect.left, 0);
    rect.top = std::max<LONG>(rect.top, 0);
    rect.right = std::min<LONG>(rect.right, v.width);
    rect.bottom = std::min<LONG>(rect.bottom, v.height);
    for (int y = rect.top; y < rect.bottom; ++y) {
        BYTE* row = v.rowFromTop(y);
        for (int x = rect.left; x < rect.right; ++x) {
            // A 24-bit DIB stores a pixel as blue, green, red.
            row[x * 3] = GetBValue(colour);
            row[x * 3 + 1] = GetGValue(colour);
            row[x * 3 + 2] = GetRValue(colour);
        }
    }
}

std::string tempTipFile() {
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends the folder with a backslash, so the name follows directly.
    return std::string(folder) + kBrushTipFile;
}

}  // namespace

int& PaintSize() {
    static int v = 20;
    return v;
}
int& PaintOpacity() {
    static int v = 100;
    return v;
}
COLORREF& PaintColour() {
    // A COLORREF has red in its low byte, so this is pure red.
    static COLORREF v = 0x0000FF;
    return v;
}

// Maps the panel's tool index to the canvas's tool code. Indices 2 to 10 are a command minus 210,
// 12 to 14 the brush tools and 15 and 16 the two fills; 0, 1 and 11 have no code of their own.
// Command 213 gives index 3 and code 291; command 223 gives index 13 and code 299. Anything
// outside the table gives 0xFFFF.
int PaintToolCode(int toolIndex) {
    static constexpr int kCodes[17] = {0xFFFF, 0xFFFF, 290, 291, 292, 293, 294, 295, 296,
                                       297,    298,    0xFFFF, 288, 299, 300, 289, 301};
    return toolIndex >= 0 && toolIndex < 17 ? kCodes[toolIndex] : 0xFFFF;
}

// ---- the tool-option panels ----

ToolOptionPanel::~ToolOptionPanel() { delete preview_; }

int ToolOptionPanel::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    if (!owner_ || !name)
        return OptionPanel::OnNotify(hwnd, code, name, param);
    // The owner holds the options, so a moved bar changes them there and comes back through
    // SetParams.
    if (code == 3074 || code == 3075 || code == 3078)
        return owner_->OnScroll(code, name, static_cast<int>(param));
    if (code == 3114) {
        // The order is the order of the commands: "tool_pen" is entry 1 and sends kCmdBrushSubTool
        // + 1. The last two entries are the fills.
        static constexpr const char* kSubTools[5] = {"tool_brush", "tool_pen", "tool_airbrush", "tool_solidfill",
                                                     "tool_patternfill"};
        for (int i = 0; i < 5; ++i)
            if (std::strcmp(name, kSubTools[i]) == 0)
                return owner_->OnCommand(kCmdBrushSubTool + i, 0, 0);
    }
    return 0;
}

HGLOBAL ToolOptionPanel::SetBackground(HGLOBAL dib) {
    // The base call comes first, because PaintImages renders the faces over the background now in
    // place.
    HGLOBAL old = OptionPanel::SetBackground(dib);
    PaintImages();
    return old;
}

void ToolOptionPanel::SetParams(int, const PaintParams* params) {
    // Null keeps the settings from the last call.
    if (params)
        params_ = *params;
}

void ToolOptionPanel::makeLabels(const SkinLabelSpec* specs, int count) {
    // labels_ is filled up to three entries; a label whose part the skin lacks is skipped and not
    // created.
    labelCount_ = std::min(count, 3);
    for (int i = 0; i < labelCount_; ++i) {
        LayoutRecord record;
        if (!record.Capture(window_, specs[i].name, specs[i].anchor))
            continue;
        labels_[i].Create(window_, record.rect, specs[i].font, specs[i].colour);
        labels_[i].SetText(LoadResText(specs[i].stringId));
        labels_[i].Show(SW_SHOW);
    }
}

void ToolOptionPanel::bindSlider(SpinSlider& slider, const SkinSliderSpec& spec) {
    BindSkinSlider(slider, window_, spec, 0);
}

void ToolOptionPanel::makePreview() {
    // Without the skin's part preview_ stays null, which showTip and the preview methods allow
    // for.
    if (!previewRecord_.Capture(window_, "previewwnd", 5))
        return;
    preview_ = new PictureWnd;
    preview_->Create(window_, &previewRecord_.rect, nullptr, WS_VISIBLE);
}

// Takes over the tip and frees it, even with no preview window to draw in. A null tip leaves the
// last preview standing.
void ToolOptionPanel::showTip(HGLOBAL tip, POINT place) {
    if (!tip)
        return;
    int side = 0;
    OrloDibGetSize(tip, &side, nullptr);
    tipSide_ = side;
    tipPlace_ = place;
    RECT client{};
    if (preview_ && preview_->GetHwnd())
        ::GetClientRect(preview_->GetHwnd(), &client);
    // With no preview window the client stays 0 by 0 and no picture is made, so preview_ is not
    // touched below.
    HGLOBAL picture = client.right > 0 && client.bottom > 0
                          ? OrloDibNew(client.right, client.bottom, 24, 72, kPreviewBackground)
                          : nullptr;
    if (picture) {
        // The tip acts as a mask for the tip colour, and the current opacity decides how strongly
        // it shows.
        BlendColorThroughMaskAt(picture, nullptr, tip, kTipColour, place.x, place.y, 1, params_.opacity);
        if (HGLOBAL old = preview_->SetImage(picture))
            GlobalFree(old);
        InvalidateRect(preview_->GetHwnd(), nullptr, FALSE);
    }
    GlobalFree(tip);
}

int BrushOptionPanel::OnCreate() {
    static constexpr SkinLabelSpec kLabels[3] = {{"ptopttitle", 1436, 1, 5, kTitleColour},
                                                 {"textsize", 502, 0, 5, kTextColour},
                                                 {"textopacity", 504, 0, 5, kTextColour}};
    makeLabels(kLabels, 3);
    makePreview();
    bindSlider(size_, {"scr_op_size", 6, -1, 0, 0, 0, 20, 2, 0, 2});
    bindSlider(opacity_, {"scr_op_opacity", 6, -1, 0, 0, 0, 255, 100, 0, 25});
    static constexpr ToolRow kRadios[3] = {{"tool_brush", 521}, {"tool_pen", 522}, {"tool_airbrush", 523}};
    for (const ToolRow& r : kRadios) {
        TrlSetCaptionFormat(window_, r.name, 4);
        TrlSetControlText(window_, r.name, LoadResText(r.stringId).c_str());
    }
    // subTool_ can be set before the screen exists, so the radio is checked from it here.
    TrlCheckRadio(window_, kRadios[subTool_].name);
    PaintImages();
    return 1;
}

void BrushOptionPanel::PaintImages() {
    static constexpr const char* kRadios[3] = {"tool_brush", "tool_pen", "tool_airbrush"};
    for (int i = 0; i < 3; ++i)
        setRadioFaces(*this, kRadios[i], kImageSubToolRadios + i);
}

void BrushOptionPanel::SetParams(int tool, const PaintParams* params) {
    // Copies the settings first; the bars and the preview read them from params_.
    ToolOptionPanel::SetParams(tool, params);
    size_.SetPos(params_.size, 1);
    opacity_.SetPos(params_.opacity, 1);
    UpdatePreview();
}

void BrushOptionPanel::UpdatePreview() {
    int s = std::max(0, params_.size);
    // The airbrush's thin tips show as its smallest useful one.
    if (subTool_ == 2 && s <= 4)
        s = 4;
    HGLOBAL tip = WriteBrushTipFile(s, 1);
    RECT client{};
    if (preview_ && preview_->GetHwnd())
        ::GetClientRect(preview_->GetHwnd(), &client);
    // Centres a square of 2 * s + 1 pixels: with s = 20 in a client 61 wide it starts at 10.
    showTip(tip, POINT{(client.right - 2 * s - 1) / 2, (client.bottom - 2 * s - 1) / 2});
}

void BrushOptionPanel::SetSubTool(int index) {
    const int old = subTool_;
    subTool_ = std::clamp(index, 0, 2);
    static constexpr const char* kRadios[3] = {"tool_brush", "tool_pen", "tool_airbrush"};
    if (window_)
        TrlCheckRadio(window_, kRadios[subTool_]);
    // The airbrush is the one brush tool whose small tips are drawn larger, so the preview needs
    // redrawing just when it is entered or left.
    if (old <= 3 && (old == 2 || subTool_ == 2) && old != subTool_)
        UpdatePreview();
}

int NormalOptionPanel::OnCreate() {
    static constexpr SkinLabelSpec kLabels[3] = {{"ptopttitle", 1439, 1, 5, kTitleColour},
                                                 {"textsize", 502, 0, 5, kTextColour},
                                                 {"textopacity", 504, 0, 5, kTextColour}};
    makeLabels(kLabels, 3);
    makePreview();
    // The size starts at 1 here, while the brush panel's bar starts at 0.
    bindSlider(size_, {"scr_op_size", 6, -1, 0, 0, 1, 20, 2, 0, 2});
    bindSlider(opacity_, {"scr_op_opacity", 6, -1, 0, 0, 0, 255, 100, 0, 25});
    return 1;
}

void NormalOptionPanel::SetParams(int tool, const PaintParams* params) {
    ToolOptionPanel::SetParams(tool, params);
    size_.SetPos(params_.size, 1);
    opacity_.SetPos(params_.opacity, 1);
    UpdatePreview();
}

void NormalOptionPanel::UpdatePreview() {
    const int s = std::max(0, params_.size);
    RECT client{};
    if (preview_ && preview_->GetHwnd())
        ::GetClientRect(preview_->GetHwnd(), &client);
    if (lineMode_) {
        // Side of the slanted tip's picture: the size taken at 45 degrees plus the 30 passed
        // below. Size 20 gives 14.1 + 30, cut to 44, which starts at 28 in a client 100 wide.
        const int c = static_cast<int>(s * std::sqrt(0.5) + 30);
        showTip(WriteSlantedTipFile(s, 1, 30), POINT{(client.right - c) / 2, (client.bottom - c) / 2});
        return;
    }
    showTip(WriteBrushTipFile(s, 1), POINT{(client.right - 2 * s - 1) / 2, (client.bottom - 2 * s - 1) / 2});
}

FillOptionPanel::~FillOptionPanel() {
    delete strip_;
    album_.Close();
}

// Keeps just the file name of the album's item and looks for it beside the program:
// "D:\Tiles\Wood.jpg" with the program in "C:\App" gives
// "C:\App\Contents\Create\Texture\Wood.jpg". An item the album can't give yields an empty string.
std::string FillOptionPanel::TexturePath(int index) const {
    char item[MAX_PATH] = "";
    if (!album_.GetItemPath(index, item))
        return {};
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string folder = program;
    const size_t slash = folder.rfind('\\');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    const char* name = std::strrchr(item, '\\');
    return folder + "\\Contents" + "\\" + "Create" + "\\" + "Texture" + "\\" + (name ? name + 1 : item);
}

int FillOptionPanel::OnCreate() {
    static constexpr SkinLabelSpec kLabels[2] = {{"ptopttitle", 1437, 1, 5, kTitleColour},
                                                 {"textopacity", 504, 0, 9, kTextColour}};
    makeLabels(kLabels, 2);
    bindSlider(opacity_, {"scr_op_opacity", -1, -1, 0, 0, 0, 255, 100, 0, 25});
    thumbs_.Attach(window_, "scr_op_thumb", -1, 81, 0, nullptr);
    TrlEnableScroll(window_, "scr_op_thumb", 1);
    static constexpr ToolRow kRadios[2] = {{"tool_solidfill", 1440}, {"tool_patternfill", 1441}};
    for (const ToolRow& r : kRadios) {
        TrlSetCaptionFormat(window_, r.name, 4);
        TrlSetControlText(window_, r.name, LoadResText(r.stringId).c_str());
    }
    TrlCheckRadio(window_, kRadios[subTool_].name);

    strip_ = new ThumbGridWnd;
    if (stripRecord_.Capture(window_, "thumbarea", 5)) {
        const RECT& r = stripRecord_.rect;
        // The cells are square, as high as the strip.
        const int cell = r.bottom - r.top;
        strip_->SetCellSize(cell, cell, -1);
        strip_->SetGaps(2, 0);
        strip_->SetItemsPerRow(4);
        strip_->SetCallback(&FillOptionPanel::onItem, this);
        // Created without WS_VISIBLE; showStrip decides whether it is seen.
        strip_->Create(window_, &r, nullptr, 0);
        strip_->Layout();
    }
    char folder[MAX_PATH] = "";
    GetAlbumFolder(folder);
    album_.Open((std::string(folder) + "Texture" + ".fls").c_str());
    for (int i = 0; i < album_.Count(); ++i) {
        ThumbItemDesc d{};
        d.source = album_.GetThumbnail(i);
        char itemPath[MAX_PATH] = "";
        album_.GetItemPath(i, itemPath);
        std::snprintf(d.name, sizeof d.name, "%d. %s", i + 1, fileTitle(itemPath).c_str());
        strip_->AddItem(&d, 1);
    }
    thumbs_.SetPage(4, 1);
    thumbs_.SetRange(0, album_.Count() - 4, 1);
    // The first texture is preselected, so a pattern fill has a path before anything is clicked.
    if (album_.Count() > 0) {
        strip_->MoveCurrent(0);
        PatternFilePath() = TexturePath(0);
    }
    showStrip();
    PaintImages();
    return 1;
}

void FillOptionPanel::PaintImages() {
    setRadioFaces(*this, "tool_solidfill", kImageSubToolRadios + 3);
    setRadioFaces(*this, "tool_patternfill", kImageSubToolRadios + 4);
    // The strip bar's arrows (images 81 and 82) over the background under them.
    for (int part : {kPartDec, kPartInc}) {
        RECT r{};
        // Arrows the bar doesn't have are skipped.
        if (!thumbs_.HasPart(part) || !thumbs_.GetPartRect(part, &r, window_))
            continue;
        if (HGLOBAL under = backdropUnder(*this, r)) {
            thumbs_.SetPartImage(part, under);
            GlobalFree(under);
        }
    }
}

void FillOptionPanel::onItem(int index, void* self) {
    auto* panel = static_cast<FillOptionPanel*>(self);
    const std::string path = panel->TexturePath(index);
    // An item without a path leaves the last chosen texture in force.
    if (!path.empty())
        PatternFilePath() = path;
}

// Gets the notices of bars that the owner's OnScroll doesn't handle itself, which is how the
// texture strip is scrolled.
void FillOptionPanel::OnControlNotify(UINT code, const char* name, int position) {
    if (name && std::strcmp(name, "scr_op_thumb") == 0 && (code == 3074 || code == 3075) && strip_)
        strip_->ScrollToRow(position);
}

void FillOptionPanel::SetParams(int tool, const PaintParams* params) {
    ToolOptionPanel::SetParams(tool, params);
    opacity_.SetPos(params_.opacity, 1);
}

void FillOptionPanel::SetSubTool(int index) {
    index = std::clamp(index, 0, 1);
    if (index == subTool_)
        return;
    subTool_ = index;
    if (window_)
        TrlCheckRadio(window_, subTool_ ? "tool_patternfill" : "tool_solidfill");
    showStrip();
}

void FillOptionPanel::showStrip() {
    // The strip and its bar are of use for the pattern fill alone and hide with the solid fill.
    const int show = subTool_ == 1 ? SW_SHOW : SW_HIDE;
    if (strip_ && strip_->GetHwnd())
        ShowWindow(strip_->GetHwnd(), show);
    thumbs_.Show(show);
}

// ---- the paint-tools panel ----

PaintToolsPanel::PaintToolsPanel() : OptionPanel("cr_paintopt") {}

PaintToolsPanel::~PaintToolsPanel() {
    for (ToolOptionPanel*& p : subPanels_) {
        delete p;
        p = nullptr;
    }
    DeleteFileA(tempTipFile().c_str());
}

int PaintToolsPanel::OnCreate() {
    subIndex_ = -1;
    current_ = nullptr;
    for (const ToolRow& r : kToolRows) {
        TrlSetCaptionFormat(window_, r.name, 4);
        TrlSetControlText(window_, r.name, LoadResText(r.stringId).c_str());
        TrlSetCaptionStyle(window_, r.name, 0);
    }
    TrlSetCaptionFormat(window_, kColourButton.name, 4);
    TrlSetControlText(window_, kColourButton.name, LoadResText(kColourButton.stringId).c_str());
    // Negative means that no tool has been chosen yet; the brush radio is then checked.
    if (toolIndex_ < 0) {
        TrlCheckRadio(window_, kToolRows[0].name);
        toolIndex_ = 0;
    }
    if (titleRecord_.Capture(window_, kPaintTitle.name, kPaintTitle.anchor)) {
        RECT r = titleRecord_.rect;
        title_.Create(window_, r, kPaintTitle.font, kPaintTitle.colour);
        const std::string text = LoadResText(kPaintTitle.stringId);
        title_.SetText(text);
        const SIZE size = title_.Measure(text);
        // Fits the title's window to its text, at least 1 pixel wide for an empty text.
        r.right = r.left + std::max<LONG>(1, size.cx);
        title_.MoveTo(&r, 0);
        title_.Show(SW_SHOW);
    }
    // Must be captured before ShowSubPanel, which places the sub-panel in this area.
    areaRecord_.Capture(window_, "ptoptarea", 5);
    UpdateCanvasTool();
    ShowSubPanel(0);
    // Now that the brush sub-panel exists, the index is made from its sub-tool: brush 12, pen 13,
    // airbrush 14.
    toolIndex_ = 12 + (current_ ? current_->GetSubTool() : 0);
    UpdateCanvasTool();
    PaintToolImages();
    return 1;
}

// A new colour is seen through the address, but the tool code and opacity are passed by value, so
// this has to be called again whenever they change.
void PaintToolsPanel::UpdateCanvasTool() {
    // The canvas keeps the colour's address: the options live with the panel.
    if (PhotoEditWnd* canvas = GetCurrentCanvas())
        canvas->SetTool(ToolCode(), &options_.colour, options_.opacity);
}

// Hands the current sub-panel a copy of the options, which moves its bars and, where it has one,
// redraws its preview.
void PaintToolsPanel::loadIntoSubPanel() {
    if (!current_)
        return;
    const PaintParams params{options_.size, options_.blur, options_.opacity, options_.colour};
    current_->SetParams(0, &params);
}

int PaintToolsPanel::ShowSubPanel(int index) {
    if (current_)
        current_->Show(SW_HIDE);
    subIndex_ = index;
    current_ = nullptr;
    // The eyedropper passes -1: the old sub-panel is hidden and none takes its place.
    if (index < 0 || index > 4)
        return 0;
    // A sub-panel is made once and kept until the destructor, so its sub-tool survives a switch to
    // another tool.
    if (index <= 2 && !subPanels_[index]) {
        ToolOptionPanel* made = nullptr;
        if (index == 0)
            made = new BrushOptionPanel;
        else if (index == 1)
            made = new FillOptionPanel;
        else
            made = new NormalOptionPanel;
        // Set before the screen is created, so that a notice sent during creation already finds
        // its owner.
        made->SetOwner(this);
        made->CreateScreen(window_, 0, 0);
        subPanels_[index] = made;
    }
    current_ = index <= 2 ? subPanels_[index] : nullptr;
    if (!current_)
        return 0;
    (void)kSubPanelScreens;
    RECT area = areaRecord_.found ? areaRecord_.Anchored(window_) : RECT{0, 0, 0, 0};
    RECT own{};
    ::GetWindowRect(current_->GetHwnd(), &own);
    // The area gives the top left corner and the sub-panel keeps its own size: an area at 10,200
    // and a window of 180 by 150 give 10,200 to 190,350.
    const RECT place{area.left, area.top, area.left + (own.right - own.left), area.top + (own.bottom - own.top)};
    current_->MoveTo(&place, 0);
    // Comes before the options are loaded, because loading redraws the preview and the line tool
    // has a tip of its own.
    current_->SetLineMode(options_.lineFlag);
    loadIntoSubPanel();
    current_->Show(SW_SHOW);
    // Cut from where the sub-panel now lies, so its background continues the panel's. The
    // background it replaces is freed here.
    if (HGLOBAL crop = backgroundCrop(place))
        if (HGLOBAL old = current_->SetBackground(crop))
            GlobalFree(old);
    return 1;
}

HGLOBAL PaintToolsPanel::SetBackground(HGLOBAL dib) {
    HGLOBAL old = OptionPanel::SetBackground(dib);
    PaintToolImages();
    return old;
}

// The brush radio shows image 51, 52 or 53 after its sub-tool. The others run on from 54: fill,
// row 1, is 51 + 2 + 1 = 54, and the eyedropper, row 10, is 63.
void PaintToolsPanel::PaintToolImages() {
    const int brushTool = subPanels_[0] ? subPanels_[0]->GetSubTool() : 0;
    for (int i = 0; i < 11; ++i)
        setRadioFaces(*this, kToolRows[i].name, i == 0 ? kImageBrushTools + brushTool : kImageBrushTools + 2 + i);
    PaintColourButton();
}

void PaintToolsPanel::PaintColourButton() {
    HWND button = TrlFindControl(window_, kColourButton.name);
    RECT r{};
    if (!button || !GetChildRect(button, &r))
        return;
    SkinButtonLayout& layout = TheSkinButtonLayout();
    RECT whole{0, 0, r.right - r.left, r.bottom - r.top}, content{};
    // The swatch is then narrowed to twice its height: content from 20 to 100 that is 20 high
    // starts at 60 instead of 20.
    layout.GetContentRect(&content, &whole, kPartColourButton);
    // The swatch keeps to the button's right end, clear of its caption.
    content.left = std::max<LONG>(content.left, content.right - 2 * (content.bottom - content.top));
    for (int state = 0; state < 3; ++state) {
        HGLOBAL under = backdropUnder(*this, r);
        HGLOBAL face = under ? layout.RenderPart(under, &whole, kPartColourButton) : nullptr;
        if (under)
            GlobalFree(under);
        // Faces not reached yet keep their old image.
        if (!face)
            return;
        fillRect24(face, content, options_.colour);
        TrlSetButtonImage(window_, kColourButton.name, state, face);
        GlobalFree(face);
    }
    InvalidateRect(button, nullptr, FALSE);
}

int PaintToolsPanel::Apply() {
    if (PhotoEditWnd* canvas = GetCurrentCanvas())
        canvas->CommitPendingEdit();
    return 1;
}

void PaintToolsPanel::Activate() {
    // EffectsPanel sets the same flag back to 0 when it becomes current.
    PaintModeFlag() = 1;
    InsertedPictureFlag() = 0;
    UpdateCanvasTool();
}

// Branches that handle a command set toolIndex_ or the colour and then reach the UpdateCanvasTool
// at the end; Apply and unknown ids return before it.
int PaintToolsPanel::OnCommand(int id, int, int) {
    if (id == 200)
        return Apply();
    if (id == kCmdToolBrush) {
        ShowSubPanel(0);
        // Read after ShowSubPanel, which may have just made the panel. Returning to the brush thus
        // brings back the pen or airbrush last chosen.
        toolIndex_ = 12 + (current_ ? current_->GetSubTool() : 0);
    } else if (id == kCmdToolFill) {
        ShowSubPanel(1);
        toolIndex_ = 15 + (current_ ? current_->GetSubTool() : 0);
    } else if (id == kCmdToolLine || (id >= 212 && id <= 219)) {
        // Set before ShowSubPanel, which passes it on as the line mode. The line tool and commands
        // 212 to 219 share sub-panel 2.
        options_.lineFlag = id == kCmdToolLine ? 1 : 0;
        ShowSubPanel(2);
        toolIndex_ = id - 210;
    } else if (id == kCmdToolEyedropper) {
        ShowSubPanel(-1);
        toolIndex_ = 10;
    } else if (id == kCmdSelectColour) {
        options_.colour = ShowColorPicker(options_.colour);
        PaintColour() = options_.colour;
        loadIntoSubPanel();
        PaintColourButton();
    } else if (id >= kCmdBrushSubTool && id <= kCmdBrushSubTool + 2) {
        // 222 to 224 give 12 to 14, the same indices the brush command arrives at.
        toolIndex_ = id - 210;
        if (subPanels_[0])
            subPanels_[0]->SetSubTool(id - kCmdBrushSubTool);
        // The brush radio shows the chosen brush tool.
        setRadioFaces(*this, kToolRows[0].name, kImageBrushTools + (id - kCmdBrushSubTool));
    } else if (id == kCmdFillSubTool || id == kCmdFillSubTool + 1) {
        toolIndex_ = 15 + (id - kCmdFillSubTool);
        if (subPanels_[1])
            subPanels_[1]->SetSubTool(id - kCmdFillSubTool);
    } else {
        return 1;
    }
    UpdateCanvasTool();
    return 1;
}

int PaintToolsPanel::OnScroll(UINT code, const char* name, int position) {
    if (!name)
        return 0;
    if (std::strcmp(name, "scr_op_size") == 0) {
        // An unchanged size needs no new preview.
        if (position == options_.size)
            return 1;
        options_.size = position;
        PaintSize() = position;
    } else if (std::strcmp(name, "scr_op_blur") == 0) {
        options_.blur = position;
    } else if (std::strcmp(name, "scr_op_opacity") == 0) {
        options_.opacity = position;
        PaintOpacity() = position;
        // The canvas was given the opacity by value and has to be told again.
        UpdateCanvasTool();
    } else {
        // Other bars belong to the current sub-panel, such as the texture strip's.
        if (!current_)
            return 0;
        current_->OnControlNotify(code, name, position);
        return 1;
    }
    if (current_) {
        loadIntoSubPanel();
        current_->UpdatePreview();
    }
    return 1;
}

int PaintToolsPanel::OnMessage(HWND, UINT msg, WPARAM, LPARAM lParam) {
    if (msg != kMsgColourPicked || !lParam)
        return 1;
    // lParam points at the sender's COLORREF and is read during the call, so the message must be
    // sent and not posted.
    options_.colour = *reinterpret_cast<const COLORREF*>(lParam);
    loadIntoSubPanel();
    PaintColour() = options_.colour;
    PaintColourButton();
    UpdateCanvasTool();
    return 1;
}

void InstallPaintToolsPanel() {
    // The name is the same skin screen the constructor passes to OptionPanel. Each call of the
    // maker gives a new panel.
    RegisterOptionPanel("cr_paintopt", []() -> OptionPanel* { return new PaintToolsPanel(); });
    StartPaintScript();
}

}  // namespace create
