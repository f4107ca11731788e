// The memory-card panel "share_mediacard": the removable drives that carry a
// "DCIM" folder, and the save that copies the share list onto the chosen card
// under the progress screen.
#pragma once

#include "OptionPanel.h"

#include <string>
#include <vector>

namespace share {

class ShareCardPanel : public create::OptionPanel {
public:
    ShareCardPanel() : OptionPanel("share_mediacard") {}
    ~ShareCardPanel() override;
    int OnCreate() override;
    // 210 saves the list to the card.
    int OnCommand(int id, int a, int b) override;
    // 2095 (a drive came or went) scans again.
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Activate() override { Update(); }
    void CanvasChanged() override { Update(); }
    void PanelOperation() override { Update(); }

    // Fills the drive list with the removable drives that hold "DCIM".
    void ScanDrives();
    // The combo and the save button follow the list and the drive list.
    void Update();
    // Copies the share list to the chosen card; the number written (-1 when
    // no copy started).
    int SaveToCard();

    const std::vector<char>& Drives() const { return drives_; }

    // A timer tick: without a card the panel, once shown, says so once.
    void OnTick();

private:
    std::vector<char> drives_;
    int warnNoCard_ = 1;
};

}  // namespace share
