// The text option panel "cr_text": the text box, the font and size combos,
// bold and italic, three alignments, the colour button, new text and the
// text effect button. It keeps the module's text style in step with its
// controls and tells the canvas (messages 2146 to 2150) what changed; when a
// text layer becomes active it shows that layer's text and style.
#pragma once

#include "OptionPanel.h"

#include <string>
#include <vector>

namespace create {

inline constexpr int kCmdTextNew = 240;
inline constexpr int kCmdTextEffect = 241;
inline constexpr int kCmdTextColour = 242;
inline constexpr int kCmdTextBold = 243;
inline constexpr int kCmdTextItalic = 244;
inline constexpr int kCmdTextAlignLeft = 245;  // 245..247 left, centre, right

inline constexpr int kTextFaceListMax = 1000;
inline constexpr int kTextSizeMin = 1;
inline constexpr int kTextSizeMax = 999;

// The face names as the font combo lists them: at most 1,000 taken, each cut
// to 31 bytes, sorted by byte value, exact repeats dropped.
std::vector<std::string> SortedFaceList(const std::vector<std::string>& names);
// The index of "Arial" in that list, 0 when it is absent.
int DefaultFaceIndex(const std::vector<std::string>& faces);
// The installed TrueType families of the screen, unsorted.
std::vector<std::string> EnumTrueTypeFaces();
// A typed point size ("" counts as 0) clamped to 1..999.
int ClampTextSize(const char* text);

class TextPanel : public OptionPanel {
public:
    TextPanel();
    ~TextPanel() override;

    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    void Activate() override;
    void CanvasChanged() override { LoadFromActiveLayer(); }
    void NewBackground(HGLOBAL background) override;

    // Shows the active text layer's text and style, or resets the controls
    // when the active layer is not text.
    void LoadFromActiveLayer();

    COLORREF Colour() const { return colour_; }
    void SetColour(COLORREF colour);
    const std::vector<std::string>& Faces() const { return faces_; }
    const std::string& LastFace() const { return lastFace_; }

private:
    HWND canvasWindow() const;
    LRESULT sendToCanvas(UINT message, WPARAM wParam, LPARAM lParam) const;
    void onTextChanged();
    void onSizeChanged();
    void onFaceChanged();
    void fillCombos();
    void drawColourButton();
    void selectAlignment(int alignment);
    void setEditText(const char* name, const char* text);
    // Message 1447: the text could not be drawn.
    void refuseRendering() const;
    // The shadow and fill previews built if needed and brought up to date.
    void refreshPreviews(HGLOBAL image);

    LabelWnd title_;
    LayoutRecord titleRecord_;
    COLORREF colour_ = 0x00FFFF;
    int updating_ = 0;
    std::string lastFace_;
    std::vector<std::string> faces_;
};

// Registers the panel's maker for "cr_text".
void InstallTextPanel();

}  // namespace create
