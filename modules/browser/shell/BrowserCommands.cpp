/*
 * Connects the menu table to what the user sees and to what runs. The table is announced to the
 * menu bar, which gets one filled description per item; captions and actions then check a command
 * against the same table, while states go by number alone. Actions leave as messages to the frame
 * or as notices to the screen set, so no work on photos is done here. The start wizard is the
 * exception in shape: it runs a modal dialog first and sends its notice afterwards, from what the
 * dialog left.
 */
#include "BrowserCommands.h"

#include "BrowserAcquireHooks.h"

#include "BrowserEventTable.h"
#include "BrowserFrame.h"
#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "BrowserSkinScreen.h"
#include "BrowserUtilities.h"
#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "support/ModuleShell.h"

#include <cstdio>
#include <cstring>

namespace browser {

// Each row is command, menu, group, position. The rows for the tree toggle and the view modes are
// written out again in UpdateToggleCommandCaption and MarkViewModeMenuItem, so a moved item has to
// be changed there too.
const BrowserMenuItem kBrowserMenu[kBrowserMenuItems] = {
    {kCmdGetPhotos, kMenuFile, 0, 0},     {kCmdFromAlbum, kMenuFile, 0, 1},    {kCmdSaveAsAlbum, kMenuFile, 0, 2},
    {kCmdFileInformation, kMenuFile, 5, 0}, {kCmdToggleTree, kMenuView, 0, 0}, {kCmdViewPhoto, kMenuView, 1, 0},
    {kCmdViewBig, kMenuView, 1, 1},       {kCmdViewSmall, kMenuView, 1, 2},    {kCmdViewDetails, kMenuView, 1, 3},
    {kCmdViewFullScreen, kMenuView, 1, 4},
};

// The folder tree's flag: a device or an album without folders is current.
int g_BrowserMenuDisabled = 0;

namespace {

const BrowserMenuItem* findItem(int command) {
    for (const BrowserMenuItem& item : kBrowserMenu)
        if (item.command == command)
            return &item;
    return nullptr;
}

// The view mode of the main screen; the settings' mode until it has one.
int currentViewMode() {
    // Slot 0 is the main screen, which the cast relies on; the slot may still be null.
    auto* main = static_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    return main ? main->ViewMode() : Settings().viewMode;
}

int photoCount() {
    auto* main = static_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    return main ? main->PhotoCount() : 0;
}

// The active screen's folder is one that can be saved as an album: it
// exists and does not lie in the temporary folder.
bool folderCanBeSaved() {
    char folder[MAX_PATH] = "";
    // The folder is written into the buffer during the call; if no screen answers, it stays empty
    // and the check below refuses.
    ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgGetCurrentFolder, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    if (!folder[0] || GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES)
        return false;
    char temp[MAX_PATH] = "";
    DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH || std::strlen(folder) < n)
        return true;
    // Compares only the first n characters, without case. With a temporary path "C:\Temp\" n is 8,
    // so "C:\Temp\Cards" is cut to "C:\Temp\" and refused, while "C:\Temp2\Cards" differs at the
    // eighth character. The copy length is n + 1 because lstrcpynA counts the terminator.
    char head[MAX_PATH];
    lstrcpynA(head, folder, static_cast<int>(n) + 1);
    return lstrcmpiA(head, temp) != 0;
}

}  // namespace

MenuItemDescription DescribeMenuItem(int command, uint16_t menu, uint16_t group, uint16_t position) {
    // Zeroed first, so the reserved field and the trailing zeros go out as 0.
    MenuItemDescription d = {};
    d.ownerModule = kBrowserModuleId;
    d.module = kBrowserModuleId;
    d.command = command;
    d.menu = menu;
    d.group = group;
    d.position = position;
    return d;
}

void AnnounceMenuItems() {
    for (const BrowserMenuItem& item : kBrowserMenu) {
        MenuItemDescription d = DescribeMenuItem(item.command, item.menu, item.group, item.position);
        InterfaceOBJ(SOBJID_MENUBAR, IFM_MENU, 0, reinterpret_cast<long>(&d), 0);
    }
}

long GetBrowserCommandState(int command) {
    // Comes before the switch so that it overrides every state in the range, the check mark of the
    // view mode included.
    if (g_BrowserMenuDisabled && command >= kCmdFromAlbum && command <= kCmdViewFullScreen)
        return 2;
    switch (command) {
    case kCmdFromAlbum:
        return 2;  // no source plug-in is loaded yet
    case kCmdSaveAsAlbum:
        return folderCanBeSaved() ? 0 : 2;
    case kCmdFileInformation:
        return SelectionCount() == 1 ? 0 : 2;
    case kCmdViewPhoto:
    case kCmdViewBig:
    case kCmdViewSmall:
    case kCmdViewDetails:
        // View modes count from 1 in command order: kCmdViewSmall lies 2 after kCmdViewPhoto, so
        // it is checked in mode 3.
        return currentViewMode() == command - kCmdViewPhoto + 1 ? 1 : 0;
    case kCmdViewFullScreen:
        return photoCount() > 0 ? 0 : 2;
    default:
        return 0;
    }
}

int GetBrowserCommandCaption(int command, char* text) {
    if (!findItem(command))
        return 0;
    // For the other items the command number is also the number of the caption's string.
    if (command != kCmdToggleTree) {
        ResLibrary::LoadString(command, text, MAX_PATH);
        return 1;
    }
    char format[MAX_PATH] = "", word[MAX_PATH] = "";
    ResLibrary::LoadString(kStrHideTreeFormat, format, MAX_PATH);
    ResLibrary::LoadString(kStrTreeWord, word, MAX_PATH);
    // The format string comes from the resources and must take exactly one string argument.
    std::snprintf(text, MAX_PATH, format, word);
    return 1;
}

int RunBrowserCommand(int command) {
    if (!findItem(command))
        return 0;
    switch (command) {
    case kCmdGetPhotos:
        RunStartWizard();
        break;
    case kCmdFromAlbum:
        SendMessageA(g_BrowserFrame, kMsgGetPhotos, static_cast<WPARAM>(-1), 0);
        break;
    case kCmdSaveAsAlbum:
        SendMessageA(g_BrowserFrame, kMsgSaveAsAlbum, static_cast<WPARAM>(-1), 0);
        break;
    case kCmdFileInformation:
        SendMessageA(g_BrowserFrame, kMsgFileInformation, static_cast<WPARAM>(-1), 0);
        break;
    case kCmdToggleTree:
        SendMessageA(g_BrowserFrame, kMsgToggleTreePanel, static_cast<WPARAM>(-1), 0);
        // Has to follow the toggle, because the caption is chosen from the panel's state after it.
        UpdateToggleCommandCaption();
        break;
    default:
        // Only the five view commands get here, since findItem has turned away unknown ones; full
        // screen goes out as mode 5.
        ScreenSet().OnSkinNotify(nullptr, kMsgSetViewMode, static_cast<WPARAM>(command - kCmdViewPhoto + 1), 0);
        break;
    }
    return 1;
}

void UpdateToggleCommandCaption() {
    if (!g_BrowserFrame)
        return;
    // Stays 0 when the query is not answered, which gives the "show" caption.
    int pinned = 0;
    SendMessageA(g_BrowserFrame, kMsgQuery, 4, reinterpret_cast<LPARAM>(&pinned));
    char text[MAX_PATH] = "";
    if (pinned) {
        GetBrowserCommandCaption(kCmdToggleTree, text);
    } else {
        ResLibrary::LoadString(kStrShowTree, text, MAX_PATH);
    }
    MenuItemDescription d = DescribeMenuItem(kCmdToggleTree, kMenuView, 0, 0);
    InterfaceOBJ(SOBJID_MENUBAR, IFM_MENU, kMenuSetText, reinterpret_cast<long>(&d), reinterpret_cast<long>(text));
}

void MarkViewModeMenuItem(int mode) {
    // Full screen, mode 5, is left out. Mode 3 gives kCmdFileInformation + 3 at position 2, the
    // row of kCmdViewSmall, so the view commands must directly follow file information in number.
    if (mode < 1 || mode > 4)
        return;
    long state = 0;
    MenuItemDescription d = DescribeMenuItem(kCmdFileInformation + mode, kMenuView, 1, static_cast<uint16_t>(mode - 1));
    InterfaceOBJ(SOBJID_MENUBAR, IFM_MENU, kMenuSetState, reinterpret_cast<long>(&state), reinterpret_cast<long>(&d));
}

void RunBrowserSkinDialog() {
    if (g_IDirector) {
        HWND main = g_IDirector->GetMainWnd();
        // Restored only when minimized, as SW_RESTORE would also shrink a maximized window.
        if (IsIconic(main))
            ShowWindow(main, SW_RESTORE);
        SetForegroundWindow(main);
        SetActiveWindow(main);
    }
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, kKeyCommandRangeOwner, 1);
    TrlSelectSkin(BrowserEventTable(), kRowsInEventTable, BrowserLayoutPath(), BrowserImagePath(), "");
}

int RunStartWizard() {
    // The skin must be current before the dialog is run, because the dialog's events are looked up
    // in the table it selects.
    RunBrowserSkinDialog();
    int result = TrlRunDialog(g_BrowserFrame, kScreenWizard);
    const char* text = nullptr;
    int source = GetAcquireHooks().sourceDialogChoice ? GetAcquireHooks().sourceDialogChoice(&text) : -1;
    // No hook, or a dialog that left no text, means there is nothing to act on.
    if (!text)
        return result;
    // A recent photo is shown; a memory card is looked for on every photo
    // drive; any other source is chosen by its name.
    if (result == kWizardRecentPhoto)
        ScreenSet().OnSkinNotify(nullptr, kMsgShowPhoto, reinterpret_cast<WPARAM>(text), 0);
    else if (result == kWizardSourceChosen && source == kSourceMemoryCard)
        ScreenSet().OnWindowMessage(nullptr, kMsgDeviceScan, 1, 0);
    else if (result == kWizardSourceChosen)
        ScreenSet().OnSkinNotify(nullptr, kMsgChooseSource, reinterpret_cast<WPARAM>(text), 0);
    return result;
}

}  // namespace browser
