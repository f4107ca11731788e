// The print module's shell values: its files, its 21 menu items with their
// hint strings, and its main screen.
#include "PrintValues.h"

#include "PrintIds.h"
#include "PrintModule.h"
#include "PrintFrame.h"
#include "PrintSkinTables.h"

namespace print {

namespace {

constexpr ShellMenuItem item(int16_t top, int16_t group, int16_t position, int hint, int state = kItemStateWindow,
                             int action = kItemActionWindow) {
    return ShellMenuItem{top, group, position, hint, state, action};
}

const ShellMenuItem kItems[kMenuItemCount] = {
    item(5, 0, 0, 279),
    item(5, 0, 1, 280),
    item(5, 0, 2, 281),
    item(5, 0, 3, 282),
    item(5, 1, 0, 283),
    item(5, 1, 1, 284),
    item(10, 0, 0, 387),
    item(10, 0, 1, 286),
    item(10, 0, 2, 288),
    item(10, 0, 3, 289),
    item(10, 1, 0, 290),
    item(10, 1, 1, 291),
    item(10, 2, 0, 292),
    item(10, 2, 1, 293),
    item(15, 0, 0, kStrMiniShown, kItemStateWindow, kItemActionMiniBrowser),
    item(15, 1, 0, 306, kItemStateGreyed, kItemActionNothing),
    item(15, 1, 1, 307, kItemStateGreyed, kItemActionNothing),
    item(15, 1, 2, 308, kItemStateGreyed, kItemActionNothing),
    item(15, 1, 3, 309, kItemStateGreyed, kItemActionNothing),
    item(15, 1, 4, 310, kItemStateGreyed, kItemActionNothing),
    item(15, 2, 0, 320),
};

}  // namespace

// The enhance module's choices: the print frame shares its album separator
// (no report under 3 pixels) and its file-list strip; the low-resolution
// hint shows string 311 in the bubble of the dialog element 6.
constexpr SupportVariant kPrintVariant = {1, 1, 100, 1, 0, 3, 311, 6};

const ModuleShellValues kValues = {
    kPrintModuleId,
    "PrintRes.dll",
    "ui_Print\\",
    "ui_Print\\udf_Lumenharbor5 Print.ui",
    "ui_Print\\img_Lumenharbor5 Print.ui",
    {800, 471},
    kItems,
    kMenuItemCount,
    kItemMiniBrowser,
    kStrMiniShown,
    kStrMiniHidden,
    kStrEditMenu,
    kStrViewMenu,
    0,  // the director presses the command-bar button
    0,  // no GDI+
    1,  // the skin's default font is ResLogFont(0)
    1,
    IFR_NOTHANDLED,
    nullptr,  // no skin event table: every notice reaches the print window
    0,
    kMainScreen,
    &PrintModuleSkinTables(),
    0,
    0,
    0,
    kPrintVariant,
};

int PrintShellAttach(HINSTANCE instance, const ModuleShellValues* values) {
    AppShellBind(instance, values);
    InstallPrintFrame();
    SOBJModuleHook::SetTransferFileHandler(&PrintTransferFile);
    RegisterModuleOnce<PrintModule>(values->moduleId);
    return 1;
}

void PrintShellDetach() {
    AppShellDetach();
    RemovePrintFrame();
}

}  // namespace print
