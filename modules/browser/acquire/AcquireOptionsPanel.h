// The acquire options panel "bs_acquireoption", beside the device panel:
// the file format, the target folder and how acquired photos are named. It
// shows and edits the module's `AcquireSettings` and answers the naming
// record the acquisition reads.
#pragma once

#include "AcquireSettings.h"
#include "BrowserSkinScreen.h"
#include "views/EditFields.h"
#include "views/PictureWnd.h"

#include <string>

namespace browser {

class AcquireOptionsPanel : public SkinPanel {
public:
    AcquireOptionsPanel();
    ~AcquireOptionsPanel() override;

    int OnInit() override;
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    // 2128: the settings take what the controls show.
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    void SetExtentIfVisible(int value) override;

    // Shows the settings in the controls; the panel answers naming records from then on.
    void ApplySettings();
    void SaveSettings();
    // 1 with the record filled, 0 (the record untouched) before ApplySettings or for a null record.
    int GetNaming(AcquireNaming* record);
    void RefreshSettings();
    void FocusTargetFolder();

    HWND FolderEdit() const { return folderEdit_; }
    HWND PrefixEdit() const { return prefixEdit_; }
    // The window of label 0 ("layer0"), 1 ("formatchoice") or 2 ("layer1").
    HWND LabelWindow(int index) const;
    // Where the separator line "w_0" is drawn, in the panel's client area.
    RECT LineRect() const;

    struct Place {
        LayoutOffsets offsets;
        SIZE size;
    };

private:
    struct Label {
        Place place;
        PictureWnd* window;
        std::string text;
    };
    struct Button {
        Place place;
        HWND window;
        RECT last;
        int needsImages;
    };
    void createControls();
    void showNaming(int show);
    void placeLabel(int index, const RECT& client);
    RECT anchored(const Place& place, unsigned anchor) const;

    Label labels_[3] = {};
    Button buttons_[5] = {};
    Place line_ = {};
    Place edits_[2] = {};
    ScrollEdit* folder_ = nullptr;
    ScrollEdit* prefix_ = nullptr;
    HWND folderEdit_ = nullptr;
    HWND prefixEdit_ = nullptr;
    int ready_ = 0;
};

// The module's panel while it exists, else null.
AcquireOptionsPanel* CurrentAcquireOptions();

// The shell's folder dialog on `start`, in which only writable folders can be
// confirmed; the chosen folder with a trailing backslash, "" when cancelled.
std::string BrowseForTargetFolder(HWND owner, const char* start, UINT flags);

// The prefix edit's filter: characters a file name may not hold are dropped.
LRESULT CALLBACK PrefixEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace browser
