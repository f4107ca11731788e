// The effects option panel "cr_effect": the effects album as a thumbnail
// grid, the intensity slider and label, the level button and Apply. Picking
// an effect previews it at level 50; every level change previews it again
// (message 2128, which reaches the canvas's ApplyEffect); Apply commits the
// preview as one undo step.
#pragma once

#include "AlbumFile.h"
#include "OptionPanel.h"

#include "support/SpinSlider.h"
#include "support/ThumbGrid.h"

namespace create {

// Messages and commands of the panel.
inline constexpr UINT kMsgEffectItemClicked = 2111;  // lParam the item index
inline constexpr UINT kMsgApplyEffect = 2128;        // wParam code, lParam level
inline constexpr UINT kMsgPendingUndone = 2130;
inline constexpr int kCmdApplyOption = 200;
inline constexpr int kCmdLevelSelect = 230;

// The module-wide effect code the level dialog reads (-1 none) and the
// point (screen coordinates) the dialog's lower-right corner goes to.
int& CurrentEffectCode();
POINT& EffectDialogAnchor();

// Codes without a level: their level controls are hidden.
bool EffectHasLevel(int code);

class EffectsPanel : public OptionPanel {
public:
    static constexpr int kDefaultLevel = 50;

    EffectsPanel();
    ~EffectsPanel() override;

    int OnCreate() override;
    // 230 the level button; 200 (also through Apply) commits the preview.
    int OnCommand(int id, int a, int b) override;
    // 2111 an item was clicked (lParam its index), 2130 an undo took the preview.
    int OnMessage(HWND screen, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnScroll(UINT code, const char* name, int position) override;
    int Apply() override;
    // Activation: level 50, nothing selected.
    void Activate() override;
    void CanvasChanged() override;
    HGLOBAL SetBackground(HGLOBAL dib) override;

    // The code of the selected item, -1 without a selection.
    int GetEffectCode() const;
    int GetLevel() const { return level_ + fineOffset_; }
    // The last thumbnail scroll row for an album of `count` items (two
    // columns, two rows shown), never below 0.
    static int ScrollRangeFor(int count);

    ThumbGridWnd* Grid() const { return grid_; }
    const AlbumFile& Album() const { return album_; }
    const LabelWnd& IntensityLabel() const { return intensity_; }
    SpinSlider& LevelSlider() { return slider_; }
    int LevelControlsShown() const { return levelShown_; }
    // Where 2128 and the level dialog's anchor come from (for the tests).
    RECT LevelButtonRect() const;

private:
    static void onItem(int index, void* self);
    void itemClicked(int index);
    void setLevel(int level);
    void showLevelControls(int show);
    void sendEffect(int post);
    void fillGrid();
    HWND mainWindow() const;

    LabelWnd title_;
    LabelWnd intensity_;
    LayoutRecord titleRecord_, intensityRecord_;
    LayoutRecord applyRecord_, levelRecord_;
    LayoutRecord cells_[4];
    LayoutRecord zoomRecord_;
    SpinSlider thumbs_;
    SpinSlider slider_;
    ThumbGridWnd* grid_ = nullptr;
    PictureWnd* decoration_ = nullptr;
    AlbumFile album_;
    int fineOffset_ = 0;
    int level_ = kDefaultLevel;
    int levelShown_ = 1;
};

}  // namespace create
