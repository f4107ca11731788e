// The page label under the page: a picture window at the screen's "Pages"
// control showing the skin's label plate with the page text drawn into it.
#pragma once

#include "support/UserWnd.h"
#include "win32.h"

inline constexpr COLORREF kPageLabelColour = 0x6B615E;

class PageLabelWnd : public PictureWnd {
public:
    ~PageLabelWnd() override;
    // Made on the rectangle of `screen`'s "Pages" control, which it hides and
    // whose picture it takes as its plate; null without the control.
    HWND Create(HWND screen);
    // Draws `text` centred into a copy of the plate. A label narrower than
    // the text and 10 pixels grows equally on both sides, its plate resampled,
    // and "PrevPage" and "NextPage" move to stand 2 pixels outside it.
    void SetText(const char* text);
    // Centres the label 5 pixels under the page view `view` (screen client
    // coordinates), never above the skin's place; the page buttons follow
    // it, 2 pixels outside it.
    void Reposition(const RECT& view);
    const char* Text() const { return text_; }

private:
    void moveButtons(const RECT& label, int dy);
    HWND screen_ = nullptr;
    int homeTop_ = 0;
    HGLOBAL plate_ = nullptr;
    char text_[MAX_PATH] = "";
};
