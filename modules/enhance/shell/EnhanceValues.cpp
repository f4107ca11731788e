// The enhance module's shell values: its files, its menu items and its skin
// event table.
#include "EnhanceValues.h"

#include "EnhanceIds.h"
#include "EnhanceSkinTables.h"

namespace enhance {

namespace {

constexpr ShellMenuItem item(int16_t top, int16_t group, int16_t position, int index, int state = kItemStateWindow,
                             int action = kItemActionWindow) {
    return ShellMenuItem{top, group, position, kItemCaptions[index], state, action};
}

const ShellMenuItem kItems[kMenuItemCount] = {
    item(5, 0, 0, 0, kItemStateNotAsked),
    item(5, 0, 1, 1),
    item(5, 0, 2, 2),
    item(10, 0, 0, 3),
    item(10, 0, 1, 4),
    item(10, 0, 2, 5),
    item(10, 0, 3, 6),
    item(10, 1, 0, 7),
    item(10, 1, 1, 8),
    item(10, 2, 0, 9),
    item(10, 2, 1, 10),
    item(10, 2, 2, 11),
    item(10, 3, 0, 12),
    item(10, 3, 1, 13),
    item(10, 4, 0, 14),
    item(15, 0, 0, 15, kItemStateMiniBrowser, kItemActionMiniBrowser),
    item(15, 1, 0, 16, kItemStateGreyed, kItemActionNothing),
    item(15, 1, 1, 17, kItemStateGreyed, kItemActionNothing),
    item(15, 1, 2, 18, kItemStateGreyed, kItemActionNothing),
    item(15, 1, 3, 19, kItemStateGreyed, kItemActionNothing),
    item(15, 1, 4, 20, kItemStateGreyed, kItemActionNothing),
};

}  // namespace

// Check and radio buttons take all their state images, the control-panel
// reader reads every child, thumbnail cells have thinner borders, a
// composite button's states are its parts, the splitter ignores moves under
// 3 pixels, and the hint bubble is the print-matching notice (string 358,
// shaped by dialog-set part 7).
constexpr SupportVariant kEnhanceVariant = {1, 1, 100, 1, 0, 3, kStrPimHint, 7};

const ModuleShellValues kValues = {
    kEnhanceModuleId,
    "EnhanceRes.dll",
    "ui_Enhance\\",
    "ui_Enhance\\udf_Lumenharbor5 Enhance.ui",
    "ui_Enhance\\img_Lumenharbor5 Enhance.ui",
    {800, 471},
    kItems,
    kMenuItemCount,
    15,
    kStrHideMiniBrowser,
    kStrShowMiniBrowser,
    kStrEditMenu,
    kStrViewMenu,
    1,  // presses its own command-bar button
    0,  // no GDI+
    0,  // no default skin font
    1,
    1,
    EventTableRows(),
    kEventRows,
    "ed_screenedit",
    &EnhanceModuleSkinTables(),
    kStrOpenFilter,
    kStrOpenFilterGif,
    1,  // one UiSettings from load to unload
    kEnhanceVariant,
};

}  // namespace enhance
