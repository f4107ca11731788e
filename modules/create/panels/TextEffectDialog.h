// The text effect dialog "cr_texteffectdlg" (screen slot 3) and its two
// tabs: the fill tab "cr_textfilleffect" with its gradient and texture
// sub-panels, and the shadow tab "cr_textshadow" with its drag preview. The
// dialog answers 1 after Apply (fill, then shadow, on the active text
// layer) and 0 after Cancel or Close, which put the fill settings back.
#pragma once

#include "AlbumFile.h"
#include "OptionPanel.h"

#include "support/SpinSlider.h"
#include "support/ThumbGrid.h"

namespace create {

inline constexpr const char* kTextEffectScreen = "cr_texteffectdlg";
inline constexpr int kTextEffectSlot = 3;
inline constexpr UINT kMsgFillChanged = 2131;

// Dialog and tab commands.
enum : int {
    kCmdFillGradient = 1002,
    kCmdFillTexture = 1003,
    kCmdFillNone = 1004,
    kCmdPickFirst = 1006,
    kCmdPickSecond = 1007,
    kCmdExchange = 1008,
    kCmdDirectRight = 1009,  // 1009 right, 1010 down, 1011 bottom right, 1012 top right
    kCmdShadowToggle = 1013,
    kCmdShadowUp = 1101,  // 1101 up, 1102 down, 1103 left, 1104 right
};

// The texture album's scroll range for `count` items in rows of three,
// three rows in sight.
int TextureScrollRange(int count);
// The path of a texture item's text: the program folder's
// "Contents\Create\Texture\" and the text's last part.
std::string TexturePathOf(const char* itemText);

// Draws a preview document flattened over the previews' grey backdrop into
// the client area of `window`; black when there is no document or it cannot
// be flattened.
void DrawFlatPreview(HDC dc, HWND window, const PAINTSTRUCT* ps, HGLOBAL document);

// Shows the fill preview document, refreshed from the fill settings.
class TextFillPreviewWnd : public PictureWnd {
public:
    TextFillPreviewWnd();
    ~TextFillPreviewWnd() override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    static int Exists();
};

// The shadow preview: the three-layer document, the shadow square dragged
// with the mouse.
class ShadowPreviewWnd : public PictureWnd {
public:
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;
    virtual LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    static const MessageMap messageMap;
};

class GradientFillPanel : public OptionPanel {
public:
    GradientFillPanel();
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    COLORREF First() const { return first_; }
    COLORREF Second() const { return second_; }

private:
    void drawSwatch(const char* control, COLORREF colour);
    LabelWnd colourLabel_, directionLabel_;
    LayoutRecord colourRecord_, directionRecord_;
    LayoutRecord controls_[6];
    COLORREF first_ = 0, second_ = 0;
};

class TextureFillPanel : public OptionPanel {
public:
    TextureFillPanel();
    ~TextureFillPanel() override;
    int OnCreate() override;
    int OnScroll(UINT code, const char* name, int position) override;
    ThumbGridWnd* Grid() const { return grid_; }
    const AlbumFile& Album() const { return album_; }
    SpinSlider& Slider() { return slider_; }
    // The grid's pick: the settings take the item's texture.
    void Picked(int index);

private:
    static void onPicked(int index, void* self);
    LayoutRecord cells_[9];
    SpinSlider slider_;
    ThumbGridWnd* grid_ = nullptr;
    AlbumFile album_;
};

class TextFillPanel : public OptionPanel {
public:
    TextFillPanel();
    ~TextFillPanel() override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Activate() override;

    // Sub-panel 0 gradient, 1 texture, -1 none.
    void ShowSubPanel(int index);
    int SubPanelIndex() const { return current_; }
    OptionPanel* SubPanel(int index) const { return index >= 0 && index < 2 ? subPanels_[index] : nullptr; }
    TextFillPreviewWnd* Preview() const { return preview_; }
    void RefreshPreview();

private:
    LayoutRecord area_, previewRecord_;
    LayoutRecord radios_[3];
    OptionPanel* subPanels_[2] = {};
    TextFillPreviewWnd* preview_ = nullptr;
    int current_ = -1;
};

class TextShadowPanel : public OptionPanel {
public:
    TextShadowPanel();
    ~TextShadowPanel() override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnScroll(UINT code, const char* name, int position) override;
    void Activate() override;
    ShadowPreviewWnd* Preview() const { return preview_; }

private:
    void repaintPreview();
    LabelWnd labels_[3];
    LayoutRecord labelRecords_[3];
    LayoutRecord check_, previewRecord_;
    SpinSlider blur_, intensity_, darkness_;
    ShadowPreviewWnd* preview_ = nullptr;
    int values_[3] = {};
};

class TextEffectDialog : public SkinDialog {
public:
    explicit TextEffectDialog(const char* name = kTextEffectScreen);
    ~TextEffectDialog() override;

    HWND Attach(HWND window) override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    void ShowTab(int index);
    int TabIndex() const { return current_; }
    OptionPanel* Tab(int index) const { return index >= 0 && index < 2 ? tabs_[index] : nullptr; }
    const char* Title() const { return titleText_; }

private:
    LayoutRecord title_;
    char titleText_[1024] = {};
    LayoutRecord buttons_[4];
    OptionPanel* tabs_[2] = {};
    int current_ = -1;
};

// Runs the dialog over `owner` (the fill settings backed up first); its answer.
int RunTextEffectDialog(HWND owner);

}  // namespace create
