// The red-eye option panel ("ed_redeye"): chooses between detection by a
// click and the manual brush, sets the brush size (1..20, shared with the
// canvas through RedEyeBrushSize) and writes the brush tip the brush library
// reads ("RedeyeBrush.bmp" in the temporary folder) with its preview. The
// tip file lives as long as the panel.
#pragma once

#include "EnhanceOptionPanel.h"
#include "RedEyeBrushTool.h"

namespace enhance {

// The colour the preview paints the tip in.
inline constexpr COLORREF kRedEyePreviewColour = 0x00A37373;

class RedEyePanel : public EnhanceOptionPanel {
public:
    RedEyePanel();
    ~RedEyePanel() override;

    int OnCreate() override;
    int OnCommand(int id, int, int) override;
    int OnControlNotify(UINT code, const char* name, int value) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    void Reset(int, int) override;
    void Refresh() override;
    int Apply() override { return Commit(); }

    // The screen's answer to a failed detection the user wants to paint out:
    // manual mode, size 5, the brush controls shown.
    void SwitchToManual();

    int Manual() const { return manual_; }
    // The brush tip file and the preview for the size; 0 when the tip could
    // not be made (nothing written, the preview as it was).
    int WriteTip(int size);

private:
    void tellCanvas();
    void showBrushControls(int show);
    void drawPreview();

    int manual_ = 0;
};

}  // namespace enhance
