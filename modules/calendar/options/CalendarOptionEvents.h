// Skin notice handlers of the side panel, its date panels and the dialogs it
// opens, for the calendar's event table.
#pragma once

#include "win32.h"

namespace calendar {

// Declares free functions of one shared shape, two message parameters in and an int out, so that a
// single event table can hold them side by side. They fall into three groups by where the notice
// arises: the side panel's own radios and buttons, the spin buttons and combos of its date panels,
// and the dialogs from set-up to destruction. The order of the declarations carries no meaning.
int OnOptionsCreated(WPARAM, LPARAM);
int OnCalYearly(WPARAM, LPARAM);
int OnCalMonthly(WPARAM, LPARAM);
int OnCal12Month(WPARAM, LPARAM);
int OnSelectDesign(WPARAM, LPARAM);
int OnPhotoEdges(WPARAM, LPARAM);
int OnAddClipArt(WPARAM, LPARAM);

int OnYearPanelUp(WPARAM, LPARAM);
int OnYearPanelDown(WPARAM, LPARAM);
int OnMonthPanelUp(WPARAM, LPARAM);
int OnMonthPanelDown(WPARAM, LPARAM);
int OnTwelvePanelUp(WPARAM, LPARAM);
int OnTwelvePanelDown(WPARAM, LPARAM);
int OnMonthChosen(WPARAM, LPARAM);
int OnStartMonthChosen(WPARAM, LPARAM);

int OnDesignSetUp(WPARAM, LPARAM);
int OnDesignLandscape(WPARAM, LPARAM);
int OnDesignPortrait(WPARAM, LPARAM);
int OnDesignApply(WPARAM, LPARAM);
int OnDesignCancel(WPARAM, LPARAM);
int OnThemesSetUp(WPARAM, LPARAM);
int OnThemesApply(WPARAM, LPARAM);
int OnThemesCancel(WPARAM, LPARAM);
int OnEdgesSetUp(WPARAM, LPARAM);
int OnEdgesApply(WPARAM, LPARAM);
int OnEdgesCancel(WPARAM, LPARAM);
int OnEdgesDestroyed(WPARAM, LPARAM);
int OnClipArtSetUp(WPARAM, LPARAM);
int OnClipArtChosen(WPARAM, LPARAM);
int OnClipArtAdd(WPARAM, LPARAM);
int OnClipArtCancel(WPARAM, LPARAM);
int OnClipArtDestroyed(WPARAM, LPARAM);
int OnGridDestroyed(WPARAM, LPARAM);
int OnGridScroll(WPARAM, LPARAM);

}  // namespace calendar
