// The base of the create module's option panels (effects, and later paint
// tools, text, clip art, frames and the text effect dialog's tabs), the rows
// of the constant control tables that describe their controls, and the
// label windows they show.
//
// A panel is a SkinPanel made by the control panel over a skin screen of its
// own. Beyond the screen's operations it answers: Apply (command 200),
// OnScroll (3074, 3075 and 3078 of its scroll bars), Activate (each time it
// becomes the current panel), CanvasChanged, PanelOperation (a panel's own
// extra step), NewBackground (the control panel painted a new background:
// labels, buttons and bars are drawn over crops of it) and Relayout (after a
// move: every recorded part is anchored again).
#pragma once

#include "support/SkinScreen.h"
#include "support/SpinSlider.h"
#include "support/UserWnd.h"

#include <string>

namespace create {

// A text the screen draws itself: string id in the resource library, font
// index of the library's font entry, anchor flags, text colour.
struct SkinLabelSpec {
    const char* name;
    int stringId;
    int font;
    unsigned anchor;
    COLORREF colour;
};
// A control found in the skin: caption string (-1 none), anchor flags, skin
// image id (-1 none), kind (1 push button, 2 radio button, 3 check box).
struct SkinControlSpec {
    const char* name;
    int captionId;
    unsigned anchor;
    int imageId;
    int kind;
};
// A rectangle of the layout where the screen places a window of its own.
struct SkinPartSpec {
    const char* name;
    unsigned anchor;
};
// A skin scroll bar bound through SpinSlider: track part and button base,
// orientation, style, range, initial position, TrlEnableScroll flag, page.
struct SkinSliderSpec {
    const char* name;
    int trackPart;
    int buttonBase;
    int vertical;
    int style;
    int minimum;
    int maximum;
    int position;
    int scrollFlag;
    int page;
};

// The resource library's string `id`; "" when it has none.
std::string LoadResText(int id);

enum class SliderPage { Set, Keep };
enum class SliderTracking { Off, On };

// Binds `slider` to the skin bar `spec` names on `screen` and shows it: the
// bar's parts in state `partsState`, `spec`'s range, page (unless Keep)
// and position, scrolling on with `spec`'s flag and, when asked, notices
// while the thumb is dragged.
void BindSkinSlider(SpinSlider& slider, HWND screen, const SkinSliderSpec& spec, int partsState,
                    SliderPage page = SliderPage::Set, SliderTracking tracking = SliderTracking::Off);

// Where a part of the layout lies, kept against the screen's client area so
// that it can be anchored again after a resize.
struct LayoutRecord {
    RECT rect{};
    LayoutOffsets offsets{};
    SIZE size{};
    unsigned anchor = 0;
    bool found = false;

    // Reads the control's rectangle on `screen` (0 when it is not there).
    int Capture(HWND screen, const char* name, unsigned anchorFlags);
    // The rectangle anchored on the screen's current client area.
    RECT Anchored(HWND screen) const;
};

// A label: its text in a font and colour over the crop of the panel's
// background under it (or a plain fill while there is no background).
class LabelWnd : public PictureWnd {
public:
    LabelWnd() = default;
    ~LabelWnd() override;
    // Creates the window over `rect` of the panel; the font is the resource
    // library's font `fontIndex`.
    HWND Create(HWND panel, const RECT& rect, int fontIndex, COLORREF colour);
    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }
    // Takes a crop of the background (the label owns it).
    void SetBackdrop(HGLOBAL crop);
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    // The size of `text` in the label's font.
    SIZE Measure(const std::string& text) const;

private:
    HFONT font_ = nullptr;
    COLORREF colour_ = 0;
    std::string text_;
};

class OptionPanel : public SkinPanel {
public:
    using SkinPanel::SkinPanel;
    ~OptionPanel() override = default;

    int OnCommand(int, int, int) override { return 1; }
    int OnCreate() override { return 1; }
    // Scroll notices go to OnScroll; other notices answer 0.
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnMessage(HWND, UINT, WPARAM, LPARAM) override { return 1; }

    // Creates the panel's screen as a child of `parent` over `rect`.
    virtual HWND CreateAt(HWND parent, const RECT* rect);
    virtual void Relayout() {}
    // The control panel's new background for the panel (the caller keeps it).
    virtual void NewBackground(HGLOBAL background);
    virtual int Apply() { return 1; }
    virtual int OnScroll(UINT, const char*, int) { return 1; }
    virtual void Activate() {}
    virtual void CanvasChanged() {}
    virtual void PanelOperation() {}

protected:
    // The crop of the panel's background under `rect` (null without one).
    HGLOBAL backgroundCrop(const RECT& rect);
    HGLOBAL panelBackground_ = nullptr;
};

// Shared with the canvas: 1 while the paint-tools panel is current; set by
// the canvas when it inserts a frame, shape or border.
int& PaintModeFlag();
int& InsertedPictureFlag();

}  // namespace create
