// The panels of the main screen come from makers registered by their skin
// screen name ("bs_treeview", "bs_dowhat", "bs_acquireoption",
// "bs_importfilestatus", "bs_internetfilestatus", "bs_thumbtitle",
// "bs_toolbar", "bs_camera"). A panel whose maker is not registered is not
// made; one whose window cannot be created stays without one. The screen
// skips both in its layout and repainting, so a panel plugs in by
// registering its maker and nothing else changes.
#pragma once

#include "BrowserSkinScreen.h"

namespace browser {

typedef SkinPanel* (*PanelMaker)(const char* screenName);

// Registers (or, with null, removes) the maker of a panel screen.
void SetPanelMaker(const char* screenName, PanelMaker maker);
// A new panel object of that screen (not yet created), or null without a maker.
SkinPanel* MakePanel(const char* screenName);

}  // namespace browser

namespace browser {

struct SearchRequest;

// What the main screen asks of the title panel above the thumbnails, when
// the panel made for "bs_thumbtitle" offers it.
class TitleModeTarget {
public:
    virtual int SetTitleMode(int mode) = 0;
    virtual int SetTitleSuffix(const char* text) = 0;

protected:
    ~TitleModeTarget() = default;
};

// What the main screen asks of control panel 0 ("bs_dowhat"), when the panel
// offers it. Its messages 2037, 2105, 2113, 2114, 2116, 2122 and 2123 reach it
// through OnBrowserMessage and the commands 600..616 through OnCommand.
class TaskPanelTarget {
public:
    virtual void OnViewModeChanged(int first, int mode) = 0;
    virtual void EnableModeRadio(int mode, int enable) = 0;
    // The value of the view-mode radio chosen last.
    virtual int SelectedValue() const = 0;
    // The open find panel's request; 0 without a find panel.
    virtual int GetSearchRequest(SearchRequest* request) = 0;

protected:
    ~TaskPanelTarget() = default;
};

}  // namespace browser
