// FindPanel: the search form "bs_find" inside the sort option bar: the text
// to find, whether to match names and descriptions, where to look (a few
// fixed places, the source plug-ins, a folder picked in the folder dialog or
// the last search's place), and after a search the name under which the
// result can be kept as an album. The last place searched is kept in the
// per-user settings ("LAST_FIND_PATH" of "USER").
#pragma once

#include "PanelControls.h"
#include "views/EditFields.h"

#include <string>

namespace browser {

class PictureWnd;
class ScrollEdit;
struct SearchRequest;

// The combo's item record of command 614.
struct LookInItem {
    int index;
    RECT rect;
};

// The host of the panel's two edits: a change of the text asks the main
// screen to update the panel (command 610); every command goes on to the
// browser's main window.
class EditNotifyWnd : public EditHostWnd {
public:
    LRESULT OnEditCommand(WPARAM wParam, LPARAM lParam) override;
};

class FindPanel : public SkinPanel {
public:
    static constexpr int kLabels = 3;
    static constexpr int kMaxText = 259;

    FindPanel();
    ~FindPanel() override;

    int OnInit() override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    // 2113 shows or hides the save-as-album controls, 2114 copies the album
    // name, 2116 enables or disables the match options.
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Commands 608..610: "b_find" follows the options, the text and the look-in text.
    void UpdateControls();
    int GetSearchRequest(SearchRequest* request);
    void SetSearching(int searching);
    void FillLookIn();
    void OnLookInChanged();
    void DrawLookInItem(HDC dc, const LookInItem* item);

    const std::string& Roots() const { return roots_; }
    const std::string& LastFindPath() const { return lastFindPath_; }
    int LayoutShift() const { return layoutShift_; }
    HWND SearchEditWindow() const;
    HWND AlbumEditWindow() const;

private:
    struct Label {
        LayoutOffsets offsets = {};
        SIZE size = {};
        PictureWnd* window = nullptr;
        std::string text;
    };

    void ShiftOptionsWhenTheyOverlap();
    void ShowSaveControls(int show);
    void ShowLookIn(const std::string& text);
    void PaintFindButton();
    std::string ComboText();

    PanelControls controls_;
    Label labels_[kLabels];
    ScrollEdit* searchEdit_ = nullptr;
    ScrollEdit* albumEdit_ = nullptr;
    std::string lastFindPath_;
    std::string roots_;
    int layoutShift_ = 0;
};

// Shortens `text` for the window's client width in the skin's normal font:
// "..." and the longest tail that fits. 1 with the shortened form in
// `result`, 0 when the whole text fits (`result` untouched).
int ShortenPathToFit(HWND window, const char* text, std::string* result);

// The look-in list's icon table, shared by the module's find panels.
struct LookInIconTable {
    static constexpr int kEntries = 10;
    char entries[kEntries][MAX_PATH] = {};
    int count = 0;
    int filled = 0;
};
LookInIconTable& TheLookInIcons();
// The look-in entry last chosen or typed that is a folder.
std::string& LookInPreviousChoice();

}  // namespace browser
