// The photo book's skin tables: the button images (ids 0 to 44) and the state
// pictures (ids 0 to 18) its skin archive holds. The composite buttons and the
// parts they are built from come with the panels that draw them.
#include "FolivraSkinTables.h"

namespace folivra {

namespace {

const SkinNameRecord kImages[] = {
    {"linevert", 1}, {"dowhatline", 1}, {"pro-button", 3}, {"submenu_middle", 2}, {"submenu_down", 2},
    {"submenu_top", 2}, {"Scr_Scale", 1}, {"Scr_Scale_Slider", 2}, {"toolbarframe", 1}, {"Scr_H2", 1},
    {"Scr_H2_slider", 2}, {"Scr_V2", 1}, {"Scr_V2_slider", 2}, {"border4", 1}, {"albumframe", 2},
    {"photo-", 3}, {"AddClip_button-", 4}, {"calebutton1-", 4}, {"calebutton2-", 4}, {"calebutton3-", 4},
    {"calebutton4-", 4}, {"calebutton5-", 4}, {"calebutton6-", 4}, {"calebutton7-", 4}, {"calebutton8-", 4},
    {"checkbox", 3}, {"Radio_Button-", 3}, {"Scr_H2_dec", 3}, {"Scr_H2_inc", 3}, {"Scr_V2_dec", 3},
    {"Scr_V2_inc", 3}, {"buttonleft", 3}, {"buttonright", 3}, {"button_view-", 4}, {"SelectPrj", 3},
    {"scrollcontrol", 3}, {"pro-button", 3}, {"prevthumb", 3}, {"nextthumb", 3}, {"text-leftaligh", 3},
    {"text-midligh", 3}, {"text-rigaligh", 3}, {"calebutton9-", 4}, {"newpage", 4}, {"removepage", 4},
};
static_assert(sizeof kImages / sizeof kImages[0] == kButtonImageCount);

const SkinNameRecord kStates[] = {
    {"fileablum", 1}, {"ablum", 1}, {"fileablum_s", 1}, {"DialogRgn", 1}, {"brushback", 1},
    {"EffectOrg", 1}, {"Pastel", 10}, {"loadingbk", 2}, {"dialogbutton", 3}, {"tabbuttonleft", 3},
    {"tabbuttonright", 3}, {"dialogcheck", 3}, {"fill-dir1", 1}, {"fill-dir2", 1}, {"fill-dir3", 1},
    {"fill-dir4", 1}, {"fill-gra", 1}, {"fill-tex", 1}, {"Z1", 1},
};
static_assert(sizeof kStates / sizeof kStates[0] == kStatePictureCount);

const SkinModuleTables kTables = {
    kImages, kButtonImageCount, nullptr, 0, nullptr, 0, nullptr, 0, kStates, kStatePictureCount,
    nullptr, 0, nullptr, 0,
};

}  // namespace

const SkinModuleTables& FolivraSkinTables() { return kTables; }

}  // namespace folivra
