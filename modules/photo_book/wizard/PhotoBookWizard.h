// The new-book wizard: the modal frame "folivra_wizarddlg" with page A (book
// kind and orientation), page B (a theme page) and page C (a background and
// a layout) shown inside it. Its result goes into the module state and the
// book is then built by the workspace.
#pragma once

#include "win32.h"

namespace folivra {

class TemplateGrid;

// Opens the wizard over the workspace screen; 0 without one.
int RunBookWizard();

// Skin event handlers of the wizard's screens (WPARAM, LPARAM as the skin sends them).
int WizardFrameSetup(WPARAM, LPARAM);
int WizardFrameDestroyed(WPARAM, LPARAM);
int WizardClose(WPARAM, LPARAM);
int WizardPageASetup(WPARAM, LPARAM);
int WizardPageADestroyed(WPARAM, LPARAM);
int WizardNext(WPARAM, LPARAM);
int WizardPageBCreated(WPARAM, LPARAM);
int WizardPageBSetup(WPARAM, LPARAM);
int WizardPageBDestroyed(WPARAM, LPARAM);
int WizardThemesChanged(WPARAM, LPARAM);
int WizardThemeScroll(WPARAM, LPARAM);
int WizardBack(WPARAM, LPARAM);
int WizardDoneB(WPARAM, LPARAM);
int WizardPageCCreated(WPARAM, LPARAM);
int WizardPageCSetup(WPARAM, LPARAM);
int WizardPageCDestroyed(WPARAM, LPARAM);
int WizardBackgroundScroll(WPARAM, LPARAM);
int WizardLayoutScroll(WPARAM, LPARAM);
int WizardPageChanged(WPARAM, LPARAM);
int WizardDoneC(WPARAM, LPARAM);

// What the wizard holds while it is open, for the tests.
TemplateGrid* WizardThemeGrid();
TemplateGrid* WizardBackgroundGrid();
TemplateGrid* WizardLayoutGrid();
int WizardSavedMode();
int WizardSavedOrientation();

// The page a book starts from when the wizard closes without a choice: the
// first theme page of the remembered theme (or of the catalog's first).
void DefaultBookPage(char* out);

}  // namespace folivra
