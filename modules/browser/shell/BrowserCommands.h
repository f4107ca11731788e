// The browser's menu commands: the ten items it announces to the menu bar
// (File: get photos, from album, save as album, file information; View: tree
// panel toggle and the five view modes), their captions, states and actions,
// and the start of the browser's modal skin screens.
#pragma once

#include <cstdint>

#include "win32.h"

namespace browser {

// The menu bar's item description.
struct MenuItemDescription {
    int32_t ownerModule;
    int32_t module;
    int32_t command;
    uint16_t menu;
    uint16_t group;
    uint16_t position;
    uint16_t reserved;
    int32_t zeros[5];
};
static_assert(sizeof(MenuItemDescription) == 40);

struct BrowserMenuItem {
    int command;
    uint16_t menu, group, position;
};
inline constexpr int kBrowserMenuItems = 10;
extern const BrowserMenuItem kBrowserMenu[kBrowserMenuItems];

// Set while a device or an album without folders is current: commands
// 6086..6093 are grayed.
extern int g_BrowserMenuDisabled;

MenuItemDescription DescribeMenuItem(int command, uint16_t menu, uint16_t group, uint16_t position);
// Announces the items to the menu bar, in table order.
void AnnounceMenuItems();
// 0 enabled, 1 checked, 2 grayed; for commands 6086..6093.
long GetBrowserCommandState(int command);
// The caption of a command into a 260-byte buffer; 0 when the command is not the browser's.
int GetBrowserCommandCaption(int command, char* text);
// Runs a command's action; 0 when the command is not the browser's.
int RunBrowserCommand(int command);
void UpdateToggleCommandCaption();
void MarkViewModeMenuItem(int mode);

// Before any modal skin screen: the main window restored and in front, the
// command range claimed (shared value 5 = 1) and the browser's skin current.
void RunBrowserSkinDialog();
// The acquire source dialog "bs_wizard" over the frame; its result: 0
// closed, 1 a source chosen (a memory card looks at every photo drive, any
// other source is chosen by name), 2 a recent photo chosen (it is shown).
inline constexpr int kWizardSourceChosen = 1;
inline constexpr int kWizardRecentPhoto = 2;
inline constexpr int kSourceMemoryCard = 4;
int RunStartWizard();

}  // namespace browser
