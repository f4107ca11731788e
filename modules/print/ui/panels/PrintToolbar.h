// The toolbar "pt_toolbar" above the page view: the portrait and landscape
// radios and the buttons that turn the current cell's photo either way or
// delete it. Its commands (303..309) are carried out by the print frame.
#pragma once

#include "PrintSubPanel.h"

namespace print {

class PrintToolbar : public PrintSubPanel {
public:
    PrintToolbar();

    int OnCreate() override;
    // Answers 0: the frame carries the toolbar's commands out.
    int Command(int) override { return 0; }
    void EnablePhotoButtons(int on) override;
    void ShowOrientation(int portrait) override;

private:
    void Apply();

    int portrait_ = 1;
    int photoButtons_ = 0;
};

}  // namespace print
