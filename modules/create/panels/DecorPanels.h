// The clip-art panel "cr_clipart" and the frames panel "cr_frame": an album
// combo, a thumbnail grid of the current album with its scroll bar, and
// Apply. A picked item goes to the canvas as a decoration message sent to the
// module's main window: 2129 clip art; 2125 frame, 2126 shape, 2127 border.
//
// Clip-art albums are the "*.fls" files of Contents\Common\ClipArts\ under
// the program folder, named through "ClipArts.xml" there. Clip art is marked
// in the grid (Shift ranges, Ctrl toggles); Apply inserts every marked item
// and leaves them as one undo step; a double click inserts one at once.
// The frames panel shows the albums "Frames", "Shapes" and "Borders" of the
// module's album folder; a click tries the item on the photo at once and
// Apply keeps it.
#pragma once

#include "AlbumFile.h"
#include "OptionPanel.h"

#include "support/SpinSlider.h"
#include "support/ThumbGrid.h"

#include <string>

namespace create {

inline constexpr UINT kMsgInsertFrame = 2125;
inline constexpr UINT kMsgInsertShape = 2126;
inline constexpr UINT kMsgInsertBorder = 2127;
inline constexpr UINT kMsgInsertClipArt = 2129;

// The last scroll row for an album of `count` items (two columns, three rows
// shown); 0 when everything fits.
int AlbumScrollRange(int count);

// What the two panels hold alike: title, cells, slider, grid, the albums and
// the current one. Each panel keeps one and hands it its screen window.
struct AlbumGrid {
    static constexpr int kMaxAlbums = 10;

    AlbumGrid() = default;
    ~AlbumGrid();
    AlbumGrid(const AlbumGrid&) = delete;
    AlbumGrid& operator=(const AlbumGrid&) = delete;

    // Builds the controls on `screen`; `marking` puts the grid in marking mode.
    void Create(HWND screen, const SkinLabelSpec& title, const SkinControlSpec& apply, int marking,
                ThumbGridWnd::ItemCallback callback, void* user);
    // Takes the album at `path` into the next slot when it has items and
    // lists `comboText` for it; 1 then.
    int AddAlbum(const char* path, const std::string& comboText);
    // Selects the first combo entry and shows slot 0 in the grid.
    void FinishAlbums();
    void Fill(int slot);
    // A combo notice: the album chosen becomes current.
    void ComboChanged();
    // A slider notice; 1 when it was the grid's slider.
    int Scroll(UINT code, const char* name, int position);
    void NewBackground(HGLOBAL background);
    void Deselect();
    // Closes every album and empties the combo and the grid.
    void Reset();

    HWND screen = nullptr;
    LabelWnd title;
    LayoutRecord titleRecord, applyRecord;
    LayoutRecord cells[6];
    SpinSlider thumbs;
    ThumbGridWnd* grid = nullptr;
    AlbumFile albums[kMaxAlbums];
    int count = 0;
    int current = -1;
};

// What the two panels do alike with their AlbumGrid: the combo's choice,
// the grid's slider and a new background go to it.
class AlbumPanel : public OptionPanel {
public:
    using OptionPanel::OptionPanel;

    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnScroll(UINT code, const char* name, int position) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    const AlbumGrid& Parts() const { return parts_; }
    ThumbGridWnd* Grid() const { return parts_.grid; }

protected:
    // The album combo's edit and list in the resource library's font 0, at
    // the suite's combo item height.
    void SetComboFont();

    AlbumGrid parts_;
};

class ClipArtPanel : public AlbumPanel {
public:
    ClipArtPanel();

    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnMessage(HWND screen, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int Apply() override;
    void Activate() override;
    void PanelOperation() override;

    // The clip-art folder (ending in a backslash) and the path of item n of
    // the current album; "" when the path would not fit MAX_PATH.
    static std::string ThemeFolder();
    std::string ItemPath(int n) const;
    void OnClipArtItem(int n);
    // Lists the albums of `folder` (ending in a backslash) in place of those
    // listed before, and shows the first.
    void LoadThemes(const std::string& folder);

private:
    static void onItem(int index, void* self);
};

class FramesPanel : public AlbumPanel {
public:
    FramesPanel();

    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnMessage(HWND screen, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int Apply() override;
    void Activate() override;
    void PanelOperation() override;

    // The kind (0 frames, 1 shapes, 2 borders) of album slot `slot`.
    int KindOf(int slot) const { return slot >= 0 && slot < parts_.count ? kinds_[slot] : -1; }
    // The picture of item n of the current album and the message it goes with.
    std::string ItemPath(int n) const;
    void OnFrameItem(int n);

private:
    static void onItem(int index, void* self);

    int kinds_[3] = {-1, -1, -1};
};

// Registers the two panels' makers (and starts the scripted decoration the
// program's screenshot tests ask for through LH_TEST_CREATE_DECOR).
void InstallDecorPanels();
void StartDecorScript();

}  // namespace create
