// The share module's shell values: its files, its six menu items and its
// skin event table.
#include "ShareValues.h"

#include "ShareIds.h"
#include "ShareModule.h"
#include "ShareSkinTables.h"
#include "SendCopies.h"
#include "ShareFrame.h"

namespace share {

namespace {

constexpr ShellMenuItem item(int16_t group, int16_t position, int index, int state, int action) {
    return ShellMenuItem{15, group, position, kItemCaptions[index], state, action};
}

// Item 0 shows or hides the mini browser; items 1 to 5 stay greyed.
const ShellMenuItem kItems[kMenuItemCount] = {
    item(0, 0, 0, kItemStateMiniBrowser, kItemActionMiniBrowser),
    item(1, 0, 1, kItemStateGreyed, kItemActionNothing),
    item(1, 1, 2, kItemStateGreyed, kItemActionNothing),
    item(1, 2, 3, kItemStateGreyed, kItemActionNothing),
    item(1, 3, 4, kItemStateGreyed, kItemActionNothing),
    item(1, 4, 5, kItemStateGreyed, kItemActionNothing),
};

}  // namespace

// The enhance module's choices: check and radio buttons take all their state
// images, the control-panel reader reads every child, thin thumbnail borders,
// composite states are their parts, the splitter ignores moves under 3 pixels.
constexpr SupportVariant kShareVariant = {1, 1, 100, 1, 0, 3, 0, 7};

const ModuleShellValues kValues = {
    kShareModuleId,
    "ShareRes.dll",
    "ui_Share\\",
    "ui_Share\\udf_Lumenharbor5Share.ui",
    "ui_Share\\img_Lumenharbor5Share.ui",
    {800, 471},
    kItems,
    kMenuItemCount,
    0,
    kStrHideMiniBrowser,
    kStrShowMiniBrowser,
    0,  // no Edit menu
    kStrViewMenu,
    1,  // presses its own command-bar button
    0,  // no GDI+
    0,  // no default skin font
    1,  // skin change answered
    1,  // released item answered
    EventTableRows(),
    kEventRows,
    "sh_screenedit",
    &ShareModuleSkinTables(),
    0,
    0,
    1,  // one UiSettings from load to unload (it reads "NoGif")
    kShareVariant,
};

int ShareShellAttach(HINSTANCE instance, const ModuleShellValues* values) {
    AppShellBind(instance, values);
    // The copies of an earlier run go now, not while a mail program of this
    // run may still read them.
    EmptySendFileFolder(SendFileFolder());
    InstallShareFrame();
    RegisterModuleOnce<ShareModule>(values->moduleId);
    return 1;
}

void ShareShellDetach() { AppShellDetach(); }

}  // namespace share
