// The create module's shell values: its files, its menu items and its skin
// event table.
#include "CreateIds.h"
#include "CreateSkinTables.h"
#include "CreateValues.h"
#include "CreateFrame.h"

namespace create {

namespace {

// Rows pair a caption with a state rule and an action, and kValues below hands the table to the
// shell together with its count. Three rows starting with 5 and eleven starting with 10 come
// first, so the mini browser row has zero-based index 14, the number kValues gives just ahead of
// the hide and show captions. A row inserted above it shifts that index.
const ShellMenuItem kItems[kMenuItemCount] = {
    {5, 0, 0, kItemCaptions[0], kItemStateNotAsked, kItemActionWindow},
    {5, 0, 1, kItemCaptions[1], kItemStateWindow, kItemActionWindow},
    {5, 0, 2, kItemCaptions[2], kItemStateWindow, kItemActionWindow},
    {10, 0, 0, kItemCaptions[3], kItemStateWindow, kItemActionWindow},
    {10, 0, 1, kItemCaptions[4], kItemStateWindow, kItemActionWindow},
    {10, 0, 2, kItemCaptions[5], kItemStateWindow, kItemActionWindow},
    {10, 1, 0, kItemCaptions[6], kItemStateWindow, kItemActionWindow},
    {10, 1, 1, kItemCaptions[7], kItemStateWindow, kItemActionWindow},
    {10, 2, 0, kItemCaptions[8], kItemStateWindow, kItemActionWindow},
    {10, 2, 1, kItemCaptions[9], kItemStateWindow, kItemActionWindow},
    {10, 2, 2, kItemCaptions[10], kItemStateWindow, kItemActionWindow},
    {10, 3, 0, kItemCaptions[11], kItemStateWindow, kItemActionWindow},
    {10, 3, 1, kItemCaptions[12], kItemStateWindow, kItemActionWindow},
    {10, 4, 0, kItemCaptions[13], kItemStateWindow, kItemActionWindow},
    {15, 0, 0, kStrHideMiniBrowser, kItemStateMiniBrowser, kItemActionMiniBrowser},
    {15, 1, 0, kViewItemCaptions[0], kItemStateGreyed, kItemActionNothing},
    {15, 1, 1, kViewItemCaptions[1], kItemStateGreyed, kItemActionNothing},
    {15, 1, 2, kViewItemCaptions[2], kItemStateGreyed, kItemActionNothing},
    {15, 1, 3, kViewItemCaptions[3], kItemStateGreyed, kItemActionNothing},
    {15, 1, 4, kViewItemCaptions[4], kItemStateGreyed, kItemActionNothing},
};


}  // namespace


// Forwards to CreateEventRows, so a caller gets the rows kValues.events points to while including
// only CreateValues.h.
const TrlEventRow* EventTableRows() { return CreateEventRows(); }

// Initialised by position, so the order must follow the members of ModuleShellValues. The extern
// declaration in CreateValues.h gives this const object external linkage. Two entries come from
// function calls, so static initialisers in other source files must not count on it being filled.
const ModuleShellValues kValues = {
    kCreateModuleId,
    "CreateRes.dll",
    "UI_Create\\",
    "UI_Create\\udf_Create.ui",
    "UI_Create\\img_Create.ui",
    {800, 494},
    kItems,
    kMenuItemCount,
    14,
    kStrHideMiniBrowser,
    kStrShowMiniBrowser,
    kStrEditMenu,
    kStrViewMenu,
    0,  // the director presses its button
    1,  // GDI+ counted in key 3
    1,  // ResLogFont(0) is the skin's default font
    IFR_NOTHANDLED,
    0,
    CreateEventRows(),
    kEventRows,
    "cr_screenedit",
    &CreateModuleSkinTables(),
    kStrOpenFilter,
    kStrOpenFilterGif,
    0,
    kDefaultSupportVariant,
};

}  // namespace create
