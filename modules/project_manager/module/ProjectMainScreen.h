// The project manager's main screen "proj_screenmain" inside its frame: the
// docked folder panel of the mini browser on the left with its album
// separator, the auto-hiding control panel "proj_dowhat" on the right with the
// project combo box "proj_combobox", and between them the area in which the
// current project module draws its pages (the module's windows are children
// of the screen window).
#pragma once

#include "ProjectIds.h"

#include "support/ControlPanelXml.h"
#include "support/SkinScreen.h"
#include "support/SplitterWnd.h"

#include <memory>
#include <string>
#include <vector>

namespace project {

// The control panel: the item tree of "Project_controlpanel.xml" as buttons,
// the auto-hide check box named and captioned by the tree's root item, the
// label "TextSelectProject" and the buttons "SelectProject" and "SelectWizard".
class ProjectControlPanel : public SkinPanel {
public:
    ProjectControlPanel();
    ~ProjectControlPanel() override;
    int OnCreate() override;

    int AutoHide() const { return autoHide_; }
    // What the current project module hears when auto-hide changes: bit 0 auto-hide.
    long StateWord() const { return autoHide_ ? 1 : 0; }
    // The root item's name: the auto-hide check box's control name.
    const char* AutoHideName() const { return autoHideName_; }
    // A click the screen passes on: kEventTreeItem for an item's button,
    // kEventCheckBox for a check box (value: its new state).
    int Event(int kind, const char* name, int value);
    // Items named "Content" show the current type, "SubContent" one item per
    // display entry; the wizard button shows the current type's name.
    void UpdateTypeNames();
    // Opens the combo's list with the current type marked.
    void DropDownList();
    // Fills the combo box with the display entries (its screen's set-up notice).
    void FillCombo(HWND screen);
    HWND ComboScreen() const { return combo_; }
    ControlPanelXml* Tree() const { return tree_.get(); }
    // The item whose button has this control name, or null.
    ControlPanelItem* ItemNamed(const char* name) const;
    // The drop width the last fill set, and the texts it added.
    int DropWidth() const { return dropWidth_; }

private:
    void layoutItems();
    void drawWizardButton();
    void setAutoHide(int on);

    std::unique_ptr<ControlPanelXml> tree_;
    std::vector<std::string> buttons_;
    HWND combo_ = nullptr;
    int autoHide_ = 0;
    int dropWidth_ = 0;
    char autoHideName_[kTrlNameSize] = "PANELBUTTON0";
};

class ProjectMainScreen : public SkinDialog {
public:
    ProjectMainScreen();
    ~ProjectMainScreen() override;
    HWND CreateScreen(HWND host, int x, int y) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    // The frame's messages 2024 to 2523 and the window messages it passes on.
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int Close(WPARAM wParam, LPARAM lParam) override;

    // Shows (1) or hides (0) the docked folder panel and moves the frame.
    void ShowFolderPanel(int show);
    // Gives the folder panel a new width: the mini browser, the frame and the screen follow.
    void SetPanelWidth(int width);
    void Relayout();
    // One step of the auto-hide watch (the timer and mouse moves run it).
    void WatchPointer();
    // Hides both edge tabs (the wizard covers the screen).
    void HideTabs();
    // The area left of the project area: panel width + 11 while docked, else 0.
    int LeftOffset() const;
    // Reads the folder-panel value and the selected files (activation).
    void Activate();
    // Writes the folder-panel value (deactivation).
    void Deactivate();
    // The screen font (face "Arial" until the resource library gives one).
    const LOGFONTA& Font() const { return font_; }
    void BuildFont();

    int Docked() const { return docked_; }
    int FolderAutoHide() const { return autoHide_; }
    int PanelWidth() const { return width_; }
    ProjectControlPanel* Panel() const { return panel_; }
    SplitterWnd* Separator() const { return separator_; }
    PictureWnd* FolderTab() const { return folderTab_; }
    PictureWnd* RightTab() const { return rightTab_; }
    PictureWnd* Edge() const { return edge_; }
    PictureWnd* LeftStrip() const { return leftStrip_; }
    // A layout entry's rectangle for the screen's current size.
    RECT PartRect(int part) const;
    enum Part : int { kSeparatorPart = 0, kEdgePart = 1, kPanelPart = 2, kParts = 3 };

private:
    static int hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context);
    int onHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void build();
    void readFolderValue();
    void moveFrame(int left);
    void placeTab(PictureWnd* tab, int element, const RECT& rect);
    void watchControlPanel(POINT p);
    void watchFolderPanel();
    void placeLeftStrip();

    LayoutOffsets offsets_[kParts] = {};
    SIZE sizes_[kParts] = {};
    SplitterWnd* separator_ = nullptr;
    ProjectControlPanel* panel_ = nullptr;
    PictureWnd* edge_ = nullptr;
    PictureWnd* folderTab_ = nullptr;
    PictureWnd* rightTab_ = nullptr;
    // The work window's strip left of the docked folder panel: the work
    // window paints no background of its own.
    PictureWnd* leftStrip_ = nullptr;
    int docked_ = 1;
    int autoHide_ = 0;
    int width_ = 150;
    int built_ = 0;
    LOGFONTA font_{};
};

// The main screen while it exists, else null.
ProjectMainScreen* TheMainScreen();
// Shows or hides the docked folder panel: the mini browser shows (2) or
// hides (3), the frame's left edge goes to width + 11 or 0 over the work
// window's full height, the folder-panel menu text follows and the frame
// refreshes (2054, w = 1). `docked` is set as the panel now is; while
// auto-hide is on a hide leaves the panel as it is.
void ShowDockedFolderPanel(HWND frame, int show, int autoHide, int width, int* docked);
// The menu item text of the folder panel after a change.
void UpdateFolderPanelMenuText();

}  // namespace project
