// The get-photos wizard over the skin's four dialogs ("bs_wizstep1",
// "bs_wizstep2", "bs_wizstep3a", "bs_wizstep3b", slots 1..4 of the screen
// set), and the steps of the flow that run them modally.
#pragma once

#include "GetPhotos.h"
#include "BrowserSkinScreen.h"

namespace browser {

// The dialog object of a wizard slot (1..4); null for other slots.
SkinScreen* MakeWizardDialog(int slot);

// The flow's steps as the wizard's dialogs over the module window.
class SkinWizardSteps : public GetPhotosSteps {
public:
    explicit SkinWizardSteps(HWND owner) : owner_(owner) {}
    int Offer() override;
    int Choose(ImportJob& job, PhotoChoice& choice) override;
    int Transfer(ImportJob& job) override;
    void Result(int copied) override;
    void ShowFolder(const char* folder) override;

private:
    HWND owner_;
};

// The job and choice the running wizard shows (null outside it).
ImportJob* WizardJob();
PhotoChoice* WizardChoice();
int WizardCopied();

// The text wizard slot `slot` draws for its label `control` ("" when the slot
// is not open or has no such label).
const char* WizardLabelText(int slot, const char* control);

}  // namespace browser
