// BrowserScreen: the main browser screen "bs_screenbrowser", slot 0 of the
// screen set. It fills the module window and arranges the browser's parts in
// the regions its layout names: the folder tree panel, the photo area (the
// view manager's views, or the device panel), the control panel on the right
// with the frame strip beside it, the status strip, the title strip and the
// splitter. Panels come from the makers of BrowserScreenParts.h; a panel
// without a window is left out of layout and repainting. The commands and
// messages it answers are in BrowserScreenMessages.cpp.
#pragma once

#include "BrowserSkinScreen.h"
#include "support/UserWnd.h"

namespace browser {

class PhotoList;
class PictureWnd;
class SplitterWnd;
class ViewManager;

// The regions of the layout, in the order they are read.
enum BrowserRegion : int {
    kRegionTree,
    kRegionThumbArea,
    kRegionSeparator,
    kRegionControlPanel,
    kRegionStatus,
    kRegionFrame,
    kRegionTitle,
    kRegionHideLeft,
    kRegionHideRight,
    kRegionCount,
};

// Photo area modes.
enum : int { kAreaModePhotos = 1, kAreaModeDevice = 2 };
// Status modes; 0 keeps the current one.
enum : int { kStatusImportHidden = 1, kStatusImport = 2, kStatusSync = 4, kStatusNone = 65535 };

class BrowserScreen : public SkinDialog {
public:
    explicit BrowserScreen(HWND window);
    ~BrowserScreen() override;

    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    int OnMaximizeChanged() override;
    int OnInit() override;
    int OnScreenNotice(WPARAM wParam, LPARAM lParam) override;
    int OnFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Lays out every region; bit 0 of `a` set: `b` holds the size (width low, height high word).
    void ApplyData(int a, int b) override;
    // The host's skin image; without one the screen's own plate stands in.
    int FetchHostSkin() override;
    // Hands the children their backgrounds, cut from the host skin image.
    void Refresh(int force, int b, int c) override;

    void SetViewMode(int oldMode, int newMode);
    void SetPhotoAreaMode(int mode);
    void SetStatusMode(int mode);
    void UpdateTitlePanel();
    void SetIncludeSubfolders(int on);
    // The pointer test of the control panel's auto-hide (client coordinates).
    void TestPointer(POINT point);
    // A forced refresh asked for while the screen was hidden is made when it
    // first paints: children get their pieces of the skin as after a resize.
    void RefreshIfPending();

    int ViewMode() const { return viewMode_; }
    int PhotoAreaMode() const { return photoAreaMode_; }
    int StatusMode() const { return statusMode_; }
    int IncludeSubfolders() const { return includeSubfolders_; }
    // Items in the photo list behind the views.
    int PhotoCount() const;
    ViewManager* Views() const { return views_; }
    PhotoList* List() const;
    // The mini browser had a live tree window when the screen was built (else
    // the tree panel makes the tree's content itself).
    int MiniBrowserHadTree() const { return miniBrowserTree_; }
    // The removable drive of that letter holds a "DCIM" photo folder.
    int IsPhotoDrive(char letter) const;
    // The region as the layout recorded it; 0 when the layout has no such control.
    int RegionRecorded(int region) const { return regions_[region].found; }
    // The photo area's rectangle in the screen's client coordinates, as last laid out.
    RECT PhotoAreaRect() const { return photoArea_; }

    // Children, null until made (and staying null without a maker).
    SkinPanel* TreePanel() const { return treePanel_; }
    SkinPanel* ControlPanel(int index) const { return controlPanels_[index & 1]; }
    SkinPanel* StatusPanel(int index) const { return statusPanels_[index & 1]; }
    SkinPanel* TitlePanel(int index) const { return titlePanels_[index & 1]; }
    SkinPanel* DevicePanel() const { return devicePanel_; }
    PictureWnd* FrameWindow() const { return frame_; }
    SplitterWnd* Splitter() const { return splitter_; }
    PictureWnd* Indicator() const { return indicator_; }

private:
    struct Region {
        LayoutOffsets offsets;
        SIZE size;
        int found;
    };

    void FindPhotoDrives();
    void BuildLayout();
    void SetUpSubfolderBox();
    RECT ClientRectFor(int a, int b);
    RECT Anchored(int region, const RECT& client, unsigned anchor) const;
    int LeftShift(int region) const;
    int CutRight(const RECT& client) const;
    RECT LayoutPhotoArea(const RECT& client);
    void PlaceIndicator(const RECT& client);
    void ShowPhotoArea(const RECT* rect);
    void RelayoutPhotoArea();
    int TreeVisible() const;
    int PanelState(int index) const;
    int ControlPanelPinned() const;
    int ControlPanelAutoHide() const;
    int TitleStripShown() const;
    void ThumbSizeFor(int mode, SIZE* out) const;
    HGLOBAL CropHostSkin(const RECT& rect) const;
    HWND ModuleWindow() const;
    void ShowPanelBackground(SkinPanel* panel, int force);

    // Messages (BrowserScreenMessages.cpp).
    int OnNewCurrentFolder(WPARAM wParam, const char* folder);
    int OnBackgroundRequest(HWND sender, LPARAM lParam);
    int OnCopyFolder(WPARAM size, char* buffer);
    int OnViewsChanged();
    int OnDropFiles(HDROP drop);
    int OnKeyDown(WPARAM key);
    int OnShowPhoto(const char* path);
    int OnShowFolder(const char* folder);
    int OnFindCommand(int command, WPARAM wParam);
    int toTaskPanel(UINT message, WPARAM wParam, LPARAM lParam);

    int viewMode_;
    int photoAreaMode_;
    int controlPanelIndex_ = 0;
    int controlPanelFlags_ = kStateShown;
    int savedPanelFlags_ = kStateShown;
    int statusMode_ = 0;
    int statusPanelIndex_ = 0;
    int titlePanelIndex_ = 0;
    int includeSubfolders_ = 0;
    int subfolderDirty_ = 1;
    int titleUpdate_ = 0;
    int hideLocked_ = 0;
    int splitterShift_ = 0;
    int suppressBarRepaint_ = 0;
    int miniBrowserTree_ = 0;
    unsigned char removable_[2][26] = {};

    Region regions_[kRegionCount] = {};
    Region subfolder_ = {};
    RECT titleStrip_ = {};
    RECT photoArea_ = {};
    RECT indicatorRect_ = {};
    SIZE laidOutSize_ = {};
    HGLOBAL standInSkin_ = nullptr;
    int refreshPending_ = 1;

    SkinPanel* treePanel_ = nullptr;
    SplitterWnd* splitter_ = nullptr;
    PictureWnd* frame_ = nullptr;
    ViewManager* views_ = nullptr;
    SkinPanel* devicePanel_ = nullptr;
    PictureWnd* indicator_ = nullptr;
    SkinPanel* statusPanels_[2] = {};
    SkinPanel* controlPanels_[2] = {};
    SkinPanel* titlePanels_[2] = {};
};

}  // namespace browser
