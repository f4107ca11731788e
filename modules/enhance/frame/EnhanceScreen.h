// The enhance module's screen set and its main screen "ed_screenedit": the
// create module's main screen with the enhance control panel, toolbar, file
// list and photo canvas, and the enhance module's menu items, slider routing
// and drop cursors.
#pragma once

#include "CreateFrame.h"

namespace enhance {

class EnhanceControlPanel;
class EnhancePhotoWnd;

// Makes the module's own main screen the frame's slot 0 (called before the
// module is attached).
void InstallEnhanceFrame();

// The toolbar's control table.
const create::ToolbarTable& EnhanceToolbarTable();

inline constexpr long kHelpTopicEnhance = 984;

class EnhanceScreen : public create::CreateScreen {
public:
    EnhanceScreen();

    int OnCreate() override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;

    EnhancePhotoWnd* EnhanceCanvas() const;
    EnhanceControlPanel* EnhancePanel() const;

    void SetZoomDisplay(int level);
    void NotifyOptionPanel();
    // The document, its active layer or its undo state changed: the current
    // option panel refreshes.
    void RefreshPanels() override;
    void CallOptionPanel(const char* name, int value);
    void AfterEdit();
    void ShowDefaultOptionPanel();
    // Cursor 902 over the canvas or the file list, else 901.
    int DropCursorAt(POINT screenPoint) const;
    // A failed red-eye detection the user wants to paint out: the red-eye
    // panel, when current, goes to manual mode.
    void SwitchRedEyeToManual();

protected:
    create::DoWhatPanel* MakeControlPanel() override;
    create::ToolbarPanel* MakeToolbar() override;
    create::FileListPanel* MakeFileList() override;
    PhotoEditWnd* MakeCanvas() override;
    int CanvasCommand(int command) override;
    long HelpTopic() const override { return kHelpTopicEnhance; }
    create::FrameImages BackgroundImages() const override;

private:
    int itemState(int item);
    void executeItem(int item);
};

EnhanceScreen* ActiveEnhanceScreen();

}  // namespace enhance
