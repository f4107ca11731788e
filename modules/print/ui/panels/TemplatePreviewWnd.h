// The Page tab's small preview of the current layout: the printer's page in
// proportion, centred on the panel's background with a soft shadow and a
// grey frame, its cells filled with the template picture. A press on it
// asks the print frame to open the layout picker.
#pragma once

#include "LayoutPicture.h"

#include "support/UserWnd.h"
#include "win32.h"

namespace print {

class PrinterModel;

inline constexpr const char* kTemplatePreviewClass = "TEMPALTEPREVIEW";
// The frame command that opens the layout picker.
inline constexpr int kCmdLayoutPicker = 256;
// The template picture's entry in the dialog image table, and the element
// drawn under the page.
inline constexpr int kTemplateImageEntry = 5;
inline constexpr int kPreviewBackElement = 26;

// The template picture's two states from the dialog image table, or a plain
// sketch of a photo when the skin has none.
TemplatePictures CurrentTemplatePictures();

class TemplatePreviewWnd : public PictureWnd {
public:
    explicit TemplatePreviewWnd(PrinterModel* model) : model_(model) {}
    ~TemplatePreviewWnd() override;

    // The window at `rect` of `parent`; then the table's tall template
    // picture becomes its wide one turned by 90 degrees.
    HWND CreatePreview(HWND parent, const RECT* rect);
    // Where the press goes (WM_COMMAND with kCmdLayoutPicker).
    void SetCommandTarget(HWND target) { target_ = target; }
    // Draws the preview; with `newBackground` it starts again from the
    // stored background.
    void Refresh(int newBackground);
    // Takes the picture (the caller's part of the panel's background) and
    // draws the preview on it.
    void SetBackgroundImage(HGLOBAL dib);
    // The page's place in the window at the last refresh.
    RECT PageRect() const { return page_; }

    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    HCURSOR ClassCursor() const override;

private:
    PrinterModel* model_;
    HWND target_ = nullptr;
    HGLOBAL background_ = nullptr;
    RECT page_ = {};
};

}  // namespace print
