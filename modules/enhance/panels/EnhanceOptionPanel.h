// The base of the enhance module's option panels: a skin screen shown in the
// control panel's option area while its tool is current. A panel describes
// its controls in four constant tables (buttons, labels, sliders, icon
// places); the base finds them in the skin, draws the labels and button
// states over the panel's background, keeps them anchored when the panel is
// resized, applies the enabling rule and talks to the photo canvas for
// previews and commits.
//
// A panel overrides what it needs of: OnCommand (commands 201-299 of the
// skin event table), Apply (200), OnControlNotify (slider notices 3074, 3075,
// 3078), OnEditChange (EN_CHANGE of its edit fields), OnComboNotify (3124),
// Reset (the tool became current), Refresh (the document or its active layer
// changed) and EnableControl.
#pragma once

#include "support/SkinScreen.h"
#include "support/SpinSlider.h"
#include "support/UserWnd.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace enhance {

class EnhancePhotoWnd;

// Anchor flags of the tables (AnchorRect): 1 left, 2 right, 4 top, 8 bottom.
enum PanelAnchor : unsigned {
    kAnchorLeftTop = 5,
    kAnchorRightTop = 6,
    kAnchorWideTop = 7,
    kAnchorLeftBottom = 9,
    kAnchorRightBottom = 10,
};

enum PanelButtonKind : int { kPushButton = 1, kRadioButton = 2, kCheckBox = 3 };

// Image ids above this are composite option buttons: skin frame plus caption.
inline constexpr int kLastPlainImage = 72;
// The item height of the panels' combo lists.
inline constexpr int kPanelComboItemHeight = 18;

struct PanelButtonSpec {
    const char* name;
    int captionId;  // -1 none
    unsigned anchor;
    int imageId;  // -1 none
    int kind;     // PanelButtonKind
};
struct PanelLabelSpec {
    const char* name;
    int stringId;  // 0: empty
    int font;      // 1 title font, 0 normal font
    unsigned anchor;
    COLORREF colour;
};
struct PanelSliderSpec {
    const char* name;
    int trackPart;   // its thumb uses the two parts after it
    int arrowImage;  // decrease arrow (increase is the next image); -1 none
    int vertical;
    unsigned anchor;
    int minimum;
    int maximum;
    int position;
    int scrollFlag;
    int page;
};
struct PanelRectSpec {
    const char* name;
    unsigned anchor;
};
struct PanelTables {
    const PanelButtonSpec* buttons;
    int buttonCount;
    const PanelLabelSpec* labels;
    int labelCount;
    const PanelSliderSpec* sliders;
    int sliderCount;
    const PanelRectSpec* rects;
    int rectCount;
};

// The module-wide switch that tells the photo canvas to draw the selection
// or crop frame (1 for the crop, red-eye and selection panels).
int& ToolFrameSwitch();

// A place of the layout kept against the panel's client area.
struct PanelPlace {
    RECT rect{};  // as found in the skin (panel client coordinates)
    LayoutOffsets offsets{};
    SIZE size{};
    unsigned anchor = 0;
    bool found = false;

    void Capture(const RECT& r, const RECT& client, unsigned anchorFlags);
    RECT Anchored(const RECT& client) const;
};

// A label: its text drawn in a font and colour over the crop of the panel's
// background under it.
class PanelLabel : public PictureWnd {
public:
    const PanelLabelSpec* spec = nullptr;
    PanelPlace place;
    std::string text;  // as last drawn (the value included)
};

// An icon or decoration window over a PanelRectSpec place.
class PanelIcon : public PictureWnd {
public:
    const PanelRectSpec* spec = nullptr;
    PanelPlace place;
    int image = -1;  // skin image id, -1 none
    int state = 0;
};

struct PanelButton {
    const PanelButtonSpec* spec = nullptr;
    HWND window = nullptr;  // null when the skin has no such control
    PanelPlace place;
};

struct PanelSlider {
    const PanelSliderSpec* spec = nullptr;
    SpinSlider bar;
    PanelPlace place;  // the whole bar: decrease arrow to increase arrow
};

// A label that shows a slider's position after its text.
struct SliderLabel {
    const char* label;
    const char* slider;
};

// What the last preview asked of the canvas.
struct PreviewCall {
    int code = 0;
    int a = 0;
    int b = 0;
};

class EnhanceOptionPanel : public SkinPanel {
public:
    explicit EnhanceOptionPanel(const char* screen, const PanelTables* tables = nullptr);
    ~EnhanceOptionPanel() override;

    int OnCommand(int, int, int) override { return 1; }
    // Builds the controls of the tables; a panel's own controls follow in its override.
    int OnCreate() override;
    int MoveTo(const RECT* rect, int repaint) override { return Layout(rect, repaint); }
    HGLOBAL SetBackground(HGLOBAL dib) override;
    void SetLayoutChanged(int value) override;
    // Slider notices go to OnControlNotify, 3124 to OnComboNotify.
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;

    // Re-anchors every control after a size change; whether the panel moved.
    virtual int Layout(const RECT* rect, int repaint);
    // Makes the previewed change permanent; 0 when there was nothing to apply.
    virtual int Apply() { return 1; }
    virtual int OnControlNotify(UINT, const char*, int) { return 1; }
    virtual void Reset(int, int) {}
    virtual void Refresh() {}
    virtual void EnableControl(const char*, int) {}
    // EN_CHANGE of one of the panel's edit fields (the field's window).
    virtual int OnEditChange(HWND) { return 0; }
    virtual int OnComboNotify(const char*, int) { return 0; }

    // For the control panel: Refresh with the canvas it reads.
    void ReadCanvas(EnhancePhotoWnd*) { Refresh(); }
    // A slider notice without its code counts as the settled position (3075).
    int Slider(const char* name, LPARAM value) { return OnControlNotify(3075, name, static_cast<int>(value)); }
    int PreferredHeight() const { return height_; }

    // Read by tests and by the screenshots.
    PanelLabel* Label(const char* name) const;
    PanelSlider* FindSlider(const char* name) const;
    PanelButton* Button(const char* name) const;
    PanelIcon* Icon(const char* name) const;
    int SliderPos(const char* name) const;
    int IsControlEnabled(const char* name) const;
    int IsChecked(const char* name) const;
    const PreviewCall& LastPreview() const { return lastPreview_; }
    int PreviewCount() const { return previewCount_; }

protected:
    // The canvas of the active enhance screen, null without one.
    EnhancePhotoWnd* Canvas() const;
    // A photo is open in the canvas.
    int DocumentOpen() const;
    // The enabling rule of panels that edit pixels: a photo is open and the
    // active layer (or the layer a floating selection floats over) is no
    // text or clip-art layer.
    int PixelsEditable() const;
    int Preview(int code, int a, int b);
    int Commit();
    void CancelPreview();
    void RepaintCanvas();

    // The value a label shows after its text; 0 for plain labels.
    virtual int LabelValue(const PanelLabelSpec&, int*) const { return 0; }
    // The width a label's text is measured and wrapped at.
    virtual int LabelMeasureWidth(const PanelLabelSpec&, int controlWidth) const { return controlWidth; }
    // Centres labels vertically in their control instead of keeping its top.
    virtual bool CentreLabels() const { return false; }
    // Draws a panel's decoration into its background before anything is drawn over it.
    virtual void DecorateBackground(HGLOBAL) {}
    // The background a slider's part is cut from (the panel's by default).
    virtual HGLOBAL SliderBackground(const PanelSlider&, int) const { return Backdrop(); }
    // What the panel draws over: its background, or until one comes a plate
    // of the skin's pane colour.
    HGLOBAL Backdrop() const;
    void DrawAll();

    void DrawLabel(PanelLabel* label);
    void DrawLabel(const char* name) { DrawLabel(Label(name)); }
    void DrawButtons();
    void DrawSlider(PanelSlider* slider);
    void DrawIcon(PanelIcon* icon);
    // Sets a slider's position and redraws its thumb.
    void SetSliderPos(const char* name, int pos);
    // LabelValue of labels that show slider positions: the position of the
    // slider paired with `row`; 0 for a label without one.
    int SliderLabelValue(const PanelLabelSpec& row, int* value, std::span<const SliderLabel> pairs) const;
    // A slider notice: the thumb follows the drag and the release; on the
    // release the slider's label is redrawn and `settled` runs before the
    // slider is drawn.
    int FollowSlider(UINT code, const char* name, int value, std::span<const SliderLabel> pairs,
                     const std::function<void()>& settled);
    // Whether every paired slider stands at `pos`.
    bool SlidersAt(std::span<const SliderLabel> pairs, int pos) const;
    // Puts every paired slider at `pos`, then redraws their labels.
    void ResetSliders(std::span<const SliderLabel> pairs, int pos);
    // Gives the icons of `rects` the skin images `images`, one for one.
    void SetIconImages(std::span<const PanelRectSpec> rects, std::span<const int> images);
    void EnableNamed(const char* name, int flag);
    void ShowNamed(const char* name, int show);
    void ShowSlider(const char* name, int show);
    void SetChecked(const char* name, int checked);
    // Drawn over the background under the place's current rectangle.
    HGLOBAL CropUnder(const RECT& rect) const;
    RECT ClientRect() const;

    const PanelTables* tables_;
    std::vector<PanelButton> buttons_;
    std::vector<std::unique_ptr<PanelLabel>> labels_;
    std::vector<std::unique_ptr<PanelSlider>> sliders_;
    std::vector<std::unique_ptr<PanelIcon>> icons_;

private:
    void buildButtons(const RECT& client);
    void buildLabels(const RECT& client);
    void buildSliders(const RECT& client);
    void buildIcons(const RECT& client);

    PreviewCall lastPreview_;
    int previewCount_ = 0;
    mutable HGLOBAL plate_ = nullptr;
};

// The option panel of an index of the control panel (OptionPanelIndex); a
// bare panel over the index's screen where no panel of its own exists.
EnhanceOptionPanel* MakeOptionPanel(int index);

}  // namespace enhance
