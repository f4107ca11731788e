/*
 * Turns a click on an effect thumbnail into a preview on the canvas and keeps the level controls
 * in step with it. A click travels from the grid to onItem, on as message 2111 to OnMessage, and
 * itemClicked then sends message 2128 with the code and level. The level slider and the level
 * dialog also go through setLevel and sendEffect. The chosen effect is not stored as a member:
 * GetEffectCode derives it from the grid's current item, so clearing the selection also clears the
 * code. OnCreate must run first, because it builds the grid, labels and sliders from rectangles
 * read out of the skin.
 */
#include "EffectsPanel.h"

#include "CreateDialogs.h"
#include "CreateEffects.h"
#include "editing/PhotoEditWnd.h"
#include "support/AppShell.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

#include <cstdio>
#include <cstring>

namespace create {

namespace {

constexpr SkinLabelSpec kTitle{"optiontitle", 505, 1, 5, 0xAD3838};
constexpr SkinLabelSpec kIntensity{"intensity", 272, 0, 5, 0x646464};
constexpr SkinSliderSpec kThumbSlider{"scr_op_thumb", 27, 47, 1, 6, 0, 100, 0, 1, 100};
constexpr SkinSliderSpec kLevelSlider{"scr_op_intentisy", 6, 35, 0, 5, 0, 100, 50, 0, 0};
constexpr SkinControlSpec kLevelButton{"levelselect", 1444, 5, 68, 1};
constexpr SkinControlSpec kApplyButton{"apply", -1, 6, 93, 1};
constexpr SkinPartSpec kCells[4] = {{"thumb_0", 6}, {"thumb_1", 6}, {"thumb_2", 6}, {"thumb_3", 6}};
constexpr SkinPartSpec kZoomPos{"zoompos", 6};
constexpr int kDecorationImage = 90;
constexpr COLORREF kGridBackground = 0xE5E3E2;

// "Name" of "C:\Folder\Name.ext".
std::string fileTitle(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    std::string name = slash ? slash + 1 : path;
    // The dot is looked for after the folder is cut off, so "C:\a.b\Name" gives "Name" and not
    // "C:\a".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int& CurrentEffectCode() {
    static int code = -1;
    return code;
}

POINT& EffectDialogAnchor() {
    static POINT anchor{0, 0};
    return anchor;
}

// For -1 the answer is true, so the level controls stay in sight when no effect is selected.
bool EffectHasLevel(int code) { return code != 16 && code != 100 && code != 338; }

EffectsPanel::EffectsPanel() : OptionPanel("cr_effect") {}

EffectsPanel::~EffectsPanel() {
    // The grid goes before the album, since fillGrid built its items from the album's thumbnails.
    delete grid_;
    delete decoration_;
    album_.Close();
}

int EffectsPanel::ScrollRangeFor(int count) {
    // Two columns, two rows in sight: the last row that can come first.
    const int rows = (count + 1) / 2;
    // An odd last item takes a row of its own: 5 items make 3 rows and a range of 1, while 4 or
    // fewer give 0.
    return rows > 2 ? rows - 2 : 0;
}

int EffectsPanel::OnCreate() {
    applyRecord_.Capture(window_, kApplyButton.name, kApplyButton.anchor);
    levelRecord_.Capture(window_, kLevelButton.name, kLevelButton.anchor);
    const std::string levelCaption = LoadResText(kLevelButton.captionId);
    for (const SkinControlSpec* spec : {&kLevelButton, &kApplyButton}) {
        TrlSetCaptionFormat(window_, spec->name, 4);
        // Apply has caption id -1, so its text is left alone; levelCaption belongs to the level
        // button.
        if (spec->captionId != -1)
            TrlSetControlText(window_, spec->name, levelCaption.c_str());
        TrlSetCaptionStyle(window_, spec->name, 0);
    }

    if (titleRecord_.Capture(window_, kTitle.name, kTitle.anchor)) {
        title_.Create(window_, titleRecord_.rect, kTitle.font, kTitle.colour);
        title_.SetText(LoadResText(kTitle.stringId));
        title_.Show(SW_SHOW);
    }
    if (intensityRecord_.Capture(window_, kIntensity.name, kIntensity.anchor)) {
        RECT r = intensityRecord_.rect;
        intensity_.Create(window_, r, kIntensity.font, kIntensity.colour);
        // Room for the text and four digits.
        const SIZE room = intensity_.Measure(LoadResText(kIntensity.stringId) + "0000");
        // Measuring needs the label's font, which Create has just loaded. The window grows when
        // the text is wider than the skin's rectangle and never shrinks.
        if (room.cx > r.right - r.left)
            r.right = r.left + room.cx;
        intensity_.MoveTo(&r, 0);
        intensity_.Show(SW_SHOW);
    }
    for (int i = 0; i < 4; ++i)
        cells_[i].Capture(window_, kCells[i].name, kCells[i].anchor);
    zoomRecord_.Capture(window_, kZoomPos.name, kZoomPos.anchor);

    // The label and the grid follow the thumb while it is dragged.
    BindSkinSlider(thumbs_, window_, kThumbSlider, 0, SliderPage::Set, SliderTracking::On);
    // With Keep the spec's page of 0 is not passed on to the slider.
    BindSkinSlider(slider_, window_, kLevelSlider, 0, SliderPage::Keep, SliderTracking::On);

    grid_ = new ThumbGridWnd;
    const RECT& c0 = cells_[0].rect;
    const int cellW = c0.right - c0.left, cellH = c0.bottom - c0.top;
    grid_->SetCellSize(cellW, cellH, -1);
    // The gaps are read off the skin: cell 1 lies right of cell 0 and cell 2 below it. If cell 0
    // ends at 90 and cell 1 starts at 100, the horizontal gap is 10.
    grid_->SetGaps(cells_[1].rect.left - c0.right, cells_[2].rect.top - c0.bottom);
    grid_->SetItemsPerRow(2);
    grid_->SetCallback(&EffectsPanel::onItem, this);
    RECT area{c0.left, c0.top, cells_[3].rect.right, cells_[3].rect.bottom};
    grid_->Create(window_, &area, nullptr, WS_VISIBLE);
    grid_->Layout();
    fillGrid();

    decoration_ = new PictureWnd;
    decoration_->Create(window_, &zoomRecord_.rect, nullptr, WS_VISIBLE);
    // The table's image stays with the table. The picture gets a duplicate, and the handle it
    // showed before is freed here.
    if (ImagePair* pair = TheSkinImageTable().Find(kDecorationImage, 0); pair && pair->image)
        if (HGLOBAL copy = OrloDibDuplicate(pair->image))
            if (HGLOBAL old = decoration_->SetImage(copy))
                GlobalFree(old);

    // Needs the slider bound and the intensity label made, because setLevel writes to both.
    setLevel(kDefaultLevel);
    return 1;
}

// Items are added in album order from 0, so a grid index is also an album index; GetEffectCode
// depends on that. The number shown before the name is the index plus one.
void EffectsPanel::fillGrid() {
    char folder[MAX_PATH] = "";
    GetAlbumFolder(folder);
    album_.Open((std::string(folder) + "Effects" + ".fls").c_str());
    grid_->Clear();
    for (int i = 0; i < album_.Count(); ++i) {
        ThumbItemDesc d{};
        d.source = album_.GetThumbnail(i);
        char itemPath[MAX_PATH] = "";
        album_.GetItemPath(i, itemPath);
        std::snprintf(d.name, sizeof d.name, "%d. %s", i + 1, fileTitle(itemPath).c_str());
        grid_->AddItem(&d, 1);
    }
    grid_->Refresh();
    thumbs_.SetPage(2, 1);
    thumbs_.SetRange(0, ScrollRangeFor(album_.Count()), 1);
    thumbs_.SetPos(0, 1);
}

// Goes from the grid's current item to the album's item name and parses the code out of it. A
// missing grid, no selection or a name that can't be read gives -1.
int EffectsPanel::GetEffectCode() const {
    const int current = grid_ ? grid_->GetCurrent() : -1;
    char name[MAX_PATH] = "";
    if (current < 0 || !album_.GetItemName(current, name))
        return -1;
    return ParseEffectCode(name);
}

HWND EffectsPanel::mainWindow() const {
    AppModule* module = ShellModule();
    return module && module->Window() ? module->Window() : GetParent(window_);
}

void EffectsPanel::onItem(int index, void* self) {
    // The module window's screen passes the click on to the current panel.
    auto* panel = static_cast<EffectsPanel*>(self);
    AppModule* module = ShellModule();
    // Both ways carry the index in lParam and return after the click has been handled.
    if (module && module->Window())
        SendMessageA(module->Window(), kMsgEffectItemClicked, 0, index);
    else
        panel->OnMessage(panel->window_, kMsgEffectItemClicked, 0, index);
}

// Stores the level first, because the text is made from GetLevel. "%4d" pads 50 to two blanks and
// "50", matching the four digits OnCreate left room for. It sends no preview; callers do that when
// they want one.
void EffectsPanel::setLevel(int level) {
    level_ = level;
    slider_.SetPos(level, 1);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%4d", GetLevel());
    intensity_.SetText(LoadResText(kIntensity.stringId) + digits);
}

void EffectsPanel::showLevelControls(int show) {
    levelShown_ = show;
    const int cmd = show ? SW_SHOW : SW_HIDE;
    if (HWND button = TrlFindControl(window_, kLevelButton.name))
        ShowWindow(button, cmd);
    if (intensity_.IsAlive())
        intensity_.Show(cmd);
    slider_.Show(cmd);
    if (decoration_ && decoration_->IsAlive())
        decoration_->Show(cmd);
}

// With post 0 the call returns once the target has handled the message; otherwise the message is
// queued and the call returns at once.
void EffectsPanel::sendEffect(int post) {
    // The module window's screen passes 2128 on to its canvas.
    AppModule* module = ShellModule();
    HWND target = module ? module->Window() : nullptr;
    if (!target)
        return;
    const int code = GetEffectCode();
    if (post)
        PostMessageA(target, kMsgApplyEffect, WPARAM(code), LPARAM(GetLevel()));
    else
        SendMessageA(target, kMsgApplyEffect, WPARAM(code), LPARAM(GetLevel()));
}

// The index is ignored: the code comes from the grid's current item, so the grid must have
// selected it already. The level is reset first, so the preview goes out at 50 and not at the
// previous effect's level.
void EffectsPanel::itemClicked(int) {
    setLevel(kDefaultLevel);
    showLevelControls(EffectHasLevel(GetEffectCode()) ? 1 : 0);
    sendEffect(0);
}

RECT EffectsPanel::LevelButtonRect() const {
    RECT r{};
    if (HWND button = TrlFindControl(window_, kLevelButton.name))
        ::GetWindowRect(button, &r);
    return r;
}

int EffectsPanel::OnCommand(int id, int, int) {
    if (id != kCmdApplyOption && id != kCmdLevelSelect)
        return 0;
    // Written before the dialog runs, since the level dialog reads the code from this shared
    // variable.
    CurrentEffectCode() = GetEffectCode();
    const int code = CurrentEffectCode();
    if (id == kCmdApplyOption) {
        if (code != -1)
            if (PhotoEditWnd* canvas = GetCurrentCanvas())
                canvas->CommitPendingEdit();
        return 1;
    }
    if (id == kCmdLevelSelect) {
        if (code == -1)
            return 1;
        SelectModuleSkin();
        const RECT button = LevelButtonRect();
        EffectDialogAnchor() = POINT{button.left, button.bottom};
        const int band = TrlRunDialog(window_, kEffectLevelScreen);
        if (band != 0) {
            // Band 1 gives level 0, band 6 gives 50 and band 11 gives 100. Band 0 leaves the level
            // and the preview as they were.
            setLevel(10 * band - 10);
            sendEffect(0);
        }
        return 1;
    }
    return 1;
}

int EffectsPanel::OnMessage(HWND, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == kMsgEffectItemClicked) {
        itemClicked(static_cast<int>(lParam));
        return 1;
    }
    if (msg == kMsgPendingUndone && grid_) {
        grid_->SelectItem(-1, 1);
        return 1;
    }
    return 0;
}

int EffectsPanel::OnScroll(UINT code, const char* name, int position) {
    if (!name)
        return 0;
    if (lstrcmpiA(name, kThumbSlider.name) == 0) {
        if ((code == 3074 || code == 3075) && grid_)
            grid_->ScrollToRow(position);
        return 1;
    }
    if (lstrcmpiA(name, kLevelSlider.name) != 0)
        return 0;
    if (code == 3074 || code == 3075 || code == 3078) {
        // An unchanged position skips the redraw, but the end of a drag still sends the preview
        // below.
        if (position != GetLevel())
            setLevel(position);
        // Only the end of the user's action previews the effect again. The
        // main screen hands every slider notice on as 3078, so a notice
        // while the left button is still held counts as a drag in progress.
        const bool ended = code == 3075 || (code == 3078 && (GetKeyState(VK_LBUTTON) & 0x8000) == 0);
        if (ended)
            sendEffect(1);
    }
    slider_.UpdateParts();
    return 1;
}

int EffectsPanel::Apply() {
    // The commit must come before the selection is cleared: OnCommand reads the code from the
    // selection and commits nothing when it is -1.
    OnCommand(kCmdApplyOption, 0, 0);
    if (grid_)
        grid_->SelectItem(-1, 1);
    return 1;
}

void EffectsPanel::Activate() {
    PaintModeFlag() = 0;
    InsertedPictureFlag() = 0;
    if (grid_)
        grid_->SelectItem(-1, 1);
    // Sets the controls alone; no 2128 is sent, so activating the panel starts no preview.
    setLevel(kDefaultLevel);
}

void EffectsPanel::CanvasChanged() {
    if (grid_)
        grid_->SelectItem(-1, 1);
}

HGLOBAL EffectsPanel::SetBackground(HGLOBAL dib) {
    // The base call comes first so that the crops below are cut from the new background. The
    // previous one is returned for the caller to deal with.
    HGLOBAL previous = OptionPanel::SetBackground(dib);
    // The labels show the crop of the new background under them.
    auto crop = [&](const LayoutRecord& r) {
        const RECT at = r.Anchored(window_);
        return background_ ? CropDibClipped(background_, &at) : nullptr;
    };
    if (title_.IsAlive())
        title_.SetBackdrop(crop(titleRecord_));
    if (intensity_.IsAlive())
        intensity_.SetBackdrop(crop(intensityRecord_));
    return previous;
}

}  // namespace create
