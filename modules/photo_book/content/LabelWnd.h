// Small text labels over skin screens (window class "TransparentWnd"): the
// text drawn with a transparent background, or drawn into the part of a skin
// bitmap that lies under the label so that it blends with the skin.
// StaticLabelWnd swallows the mouse; TransparentWnd hands it to the dialog.
#pragma once

#include "support/UserWnd.h"
#include "win32.h"

namespace folivra {

inline constexpr const char* kLabelWndClass = "TransparentWnd";
inline constexpr int kLabelTextChars = 1024;

class StaticLabelWnd : public UserWnd {
public:
    StaticLabelWnd() = default;
    ~StaticLabelWnd() override;

    HWND Create(HWND parent, const RECT* rect);
    // Stores the DrawText format and loads the resource string.
    void SetText(int stringId, UINT format);
    void SetTextDirect(const char* text, UINT format);
    void SetFontIndex(int index) { fontIndex_ = index; }
    void SetColour(COLORREF colour) { colour_ = colour; }
    // The part of "<base>.bmp" of the skin folder under the control `control`
    // of the parent screen, with the text drawn into it; 0 when the bitmap or
    // the part is missing.
    int SetBackground(const char* control, const char* bitmapBase);
    // Gives the label another width (its left edge kept, or its right edge)
    // and cuts its background again from under its new place.
    void ResizeTo(int width, bool keepRight);

    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;
    virtual LRESULT OnMouse(UINT message, WPARAM wParam, LPARAM lParam);

    const char* Text() const { return text_; }
    HGLOBAL Background() const { return background_; }
    static const MessageMap messageMap;

protected:
    UINT format_ = DT_EXPANDTABS;
    char text_[kLabelTextChars + 1] = "";
    int fontIndex_ = 0;
    COLORREF colour_ = 0;
    HGLOBAL background_ = nullptr;
    char bitmapBase_[MAX_PATH] = "";

private:
    int cutBackground(const RECT& r);
};

class TransparentWnd : public StaticLabelWnd {
public:
    LRESULT OnMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The text-into-picture alignment every label of the module draws into its
// cut-out background with; 0 (the default) takes each label's own format.
void SetLabelCutOutAlignment(int alignment);
int LabelCutOutAlignment();

// The skin folder file a label background is read from.
void SkinBitmapPath(const char* bitmapBase, char* out);
// The module's font-table entry (a sans face of the entry's size when the
// resource library has none).
LOGFONTA LabelFont(int index);

}  // namespace folivra
