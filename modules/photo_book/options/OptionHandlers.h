// Skin event handlers of the option panels ("folivra_themeoption",
// "folivra_custoption", the older "folivra_options") and of the two option
// pop-ups ("folivra_popup_custom" for layouts, frames and edges,
// "folivra_popup_background" for backgrounds), and what a choice in a
// pop-up does.
#pragma once

#include "win32.h"

namespace folivra {

class TemplateGrid;

int OnThemePanelCreated(WPARAM, LPARAM);
int OnSelectThemes(WPARAM, LPARAM);
int OnAddClipArt(WPARAM, LPARAM);
int OnNumberPage(WPARAM, LPARAM);
int OnShowCaptions(WPARAM, LPARAM);

int OnCustomPanelCreated(WPARAM, LPARAM);
int OnSelectBackground(WPARAM, LPARAM);
int OnSelectLayout(WPARAM, LPARAM);
int OnSelectFrame(WPARAM, LPARAM);
int OnCustomizeChanged(WPARAM, LPARAM);

// WPARAM: the pop-up's window (null: the open "folivra_popup_custom").
int OnCustomPopupSetup(WPARAM, LPARAM);
int OnBackgroundPopupSetup(WPARAM, LPARAM);
int OnPopupDestroyed(WPARAM, LPARAM);
int OnPopupScroll(WPARAM, LPARAM);
int OnApplyToAll(WPARAM, LPARAM);

int OnOptionsCreated(WPARAM, LPARAM);
int OnOptionsLandscape(WPARAM, LPARAM);
int OnOptionsPortrait(WPARAM, LPARAM);
int OnOptionsThemes(WPARAM, LPARAM);
int OnOptionsCustomizeKind(WPARAM, LPARAM);
int OnOptionsCustomize(WPARAM, LPARAM);
int OnOptionsSelect(WPARAM, LPARAM);
int OnOptionsAlign(WPARAM, LPARAM);
int OnOptionsAddClipArt(WPARAM, LPARAM);

// The background pop-up's "ApplyToAll" state, kept for the module's life.
int ApplyToAllFlag();
void SetApplyToAllFlag(int on);

// A choice in an option pop-up's grid: applied to the page (or, for a
// background with "ApplyToAll", to pages 2..N), shown in the panel's
// preview, and the pop-up closed.
void OnPopupChoice(TemplateGrid& grid, bool doubleClick);
// The chosen background on every page after the cover (pages 2..N), under
// the waiting window when more than two pages; the pages changed.
int ApplyBackgroundToPages(const char* path);
// Shows the picture of `path` (its "Thumb" JPEG when there is one) in the
// custom panel's preview of `previewKind` and remembers the path there.
void ShowInPreview(int previewKind, const char* path);

}  // namespace folivra
