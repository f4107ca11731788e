// The option panels beside the page: "folivra_themeoption" for a book made
// from a theme (its preview, the theme button, page numbers, clip art) and
// "folivra_custoption" for a custom book (background, layout and edge or
// frame previews with their buttons, captions, page numbers, clip art and
// four caption texts). The workspace makes both and shows the one of the
// book's kind; their buttons act through the module's skin event table.
#pragma once

#include "PreviewWnd.h"

#include "support/SkinScreen.h"
#include "support/UserWnd.h"
#include "win32.h"

#include <memory>
#include <vector>

namespace folivra {

// One skin control of a panel: caption string (-1 none), anchor flags, the
// skin button image its states are composed from, kind (1 push button, 3
// check box).
struct OptionControlSpec {
    const char* name;
    int caption;
    unsigned anchor;
    int image;
    int kind;
};

// A caption text the panel draws into a picture window over the control of
// the same name.
struct OptionTextSpec {
    const char* name;
    int text;
    int font;
    unsigned format;
};

struct OptionPreviewSpec {
    const char* area;
    int kind;
};

// Text colour of the custom panel's caption texts.
inline constexpr COLORREF kOptionTextColour = RGB(94, 98, 107);

class OptionPanel : public SkinPanel {
public:
    OptionPanel(const char* screen, std::vector<OptionControlSpec> controls, std::vector<OptionTextSpec> texts,
                std::vector<OptionPreviewSpec> previews, std::vector<const char*> centred);
    ~OptionPanel() override;

    // Records the controls' layout, sets their captions, makes the caption
    // windows and the previews; a panel without a background given takes
    // its skin picture.
    int OnCreate() override;
    // Moves the panel and places its children again by their anchors.
    int MoveTo(const RECT* rect, int repaint) override;
    // Caption texts, preview canvases and button state images from the new background.
    HGLOBAL SetBackground(HGLOBAL dib) override;
    // The workspace's option commands (200-299) are taken without effect.
    int OnCommand(int id, int a, int b) override;

    PreviewWnd* Preview(int kind) const;
    // Every preview shows the last used item of its family again.
    void ReloadPreviews();
    // Where a control stands after the last layout (its window), or an empty rectangle.
    RECT ControlRect(const char* name) const;
    RECT TextRect(const char* name) const;
    HGLOBAL TextImage(const char* name) const;
    // The rectangle a recorded child takes on a panel client area of `client`.
    RECT PlaceOf(const char* name, const RECT& client) const;

protected:
    struct Placed {
        LayoutOffsets offsets{};
        SIZE size{};
        unsigned anchor = 0;
        bool centred = false;
        HWND window = nullptr;
    };
    virtual void afterCreate() {}
    virtual void afterRelayout() {}
    void drawTexts();
    void refreshCanvases();
    void composeButtonImages();
    RECT placeOf(const Placed& p, const RECT& client) const;

    std::vector<OptionControlSpec> controlSpecs_;
    std::vector<OptionTextSpec> textSpecs_;
    std::vector<OptionPreviewSpec> previewSpecs_;
    std::vector<const char*> centred_;
    std::vector<Placed> controls_;
    std::vector<Placed> texts_;
    std::vector<std::unique_ptr<PictureWnd>> textWindows_;
    std::vector<std::unique_ptr<PreviewWnd>> previews_;
    bool backgroundStale_ = true;
};

class ThemeOptionPanel : public OptionPanel {
public:
    ThemeOptionPanel();
};

class CustomOptionPanel : public OptionPanel {
public:
    CustomOptionPanel();

protected:
    void afterCreate() override;
    void afterRelayout() override;
};

// The panel of the book's kind among the workspace's (null while none is made).
OptionPanel* ThemePanel();
OptionPanel* CustomPanel();
// Makes both panels on the workspace screen at its control "OptionWnd" and
// shows the one of the module's template mode; they live until
// DestroyOptionPanels. Nothing without that control.
void CreateOptionPanels(HWND workspace);
// The panels follow "OptionWnd" after the workspace was laid out again.
void LayoutOptionPanels(HWND workspace);
// Shows the panel of the current template mode, its previews loaded
// again, and hides the other.
void ShowOptionPanel();
void DestroyOptionPanels();
// Runs the option panels' screenshot script when the run asks for one.
void StartOptionScript();

}  // namespace folivra
