// The project modules' skin tables. Stretch margins are stored left, bottom,
// right, top, as the support library reads them.
#include "project_engine/ProjectSkinTables.h"

namespace {

// A row's position is its image number, which the first column of kElements and the icon column of
// kButtons refer to. Names cannot stand in for it, since "pro-button" is both row 2 and row 36.
// The 45 rows take ids 0 to 44 and the composite buttons follow from 45, so an inserted row shifts
// both. Button 45, for instance, uses elements 24, 25, 26 and 24 again; these are states 0, 1, 2
// and 0 of image 15, "photo-". Each state named in kElements is below the number beside its image
// here.
const SkinNameRecord kImages[kProjectSkinImageCount] = {
    {"linevert", 1},       {"dowhatline", 1},       {"pro-button", 3},      {"submenu_middle", 2},
    {"submenu_down", 2},   {"submenu_top", 2},      {"Scr_Scale", 1},       {"Scr_Scale_Slider", 2},
    {"toolbarframe", 1},   {"Scr_H2", 1},           {"Scr_H2_slider", 2},   {"Scr_V2", 1},
    {"Scr_V2_slider", 2},  {"border4", 1},          {"albumframe", 2},      {"photo-", 3},
    {"AddClip_button-", 4}, {"calebutton1-", 4},    {"calebutton2-", 4},    {"calebutton3-", 4},
    {"calebutton4-", 4},   {"calebutton5-", 4},     {"calebutton6-", 4},    {"calebutton7-", 4},
    {"calebutton8-", 4},   {"checkbox", 3},         {"Radio_Button-", 3},   {"Scr_H2_dec", 3},
    {"Scr_H2_inc", 3},     {"Scr_V2_dec", 3},       {"Scr_V2_inc", 3},      {"buttonleft", 3},
    {"buttonright", 3},    {"button_view-", 4},     {"SelectPrj", 3},       {"scrollcontrol", 3},
    {"pro-button", 3},     {"prevthumb", 3},        {"nextthumb", 3},       {"text-leftaligh", 3},
    {"text-midligh", 3},   {"text-rigaligh", 3},    {"calebutton9-", 4},    {"newpage", 4},
    {"removepage", 4},
};

// Composite buttons 45..48: elements per state, icon image, caption, font,
// colour set, text format, width fitting.
const SkinCompositeRecord kButtons[kProjectSkinButtonCount] = {
    {{24, 25, 26, 24}, -1, 1550, 0, 1, 15, 0, 0},
    {{27, 28, 29, 27}, -1, 1557, 0, 1, 15, 0, 0},
    {{-1, -1, -1, -1}, 25, 1561, 0, 2, 5, 0, 0},
    {{-1, -1, -1, -1}, 25, 1562, 0, 2, 5, 0, 0},
};

// Button elements 0..32: image, state, stretch margins, content insets.
const SkinPartRow kElements[kProjectSkinElementCount] = {
    {2, 0, {30, 5, 30, 5}, {2, 2, 2, 2}},   // 0
    {2, 1, {32, 7, 40, 3}, {2, 2, 2, 2}},   // 1
    {2, 1, {32, 7, 40, 3}, {2, 2, 2, 2}},   // 2
    {3, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},     // 3
    {3, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},     // 4
    {3, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},     // 5
    {4, 0, {2, 5, 2, 1}, {2, 2, 2, 2}},     // 6
    {4, 1, {2, 5, 2, 1}, {2, 2, 2, 2}},     // 7
    {4, 1, {2, 5, 2, 1}, {2, 2, 2, 2}},     // 8
    {5, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},     // 9
    {5, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},     // 10
    {5, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},     // 11
    {6, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},     // 12
    {7, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},     // 13
    {7, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},     // 14
    {0, 0, {4, 4, 4, 4}, {2, 1, 2, 2}},     // 15
    {1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},     // 16
    {8, 0, {5, 2, 5, 5}, {0, 0, 0, 0}},     // 17
    {9, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},     // 18
    {10, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},    // 19
    {10, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},    // 20
    {11, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},    // 21
    {10, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},    // 22
    {10, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},    // 23
    {15, 0, {8, 5, 5, 5}, {8, 3, 3, 1}},    // 24
    {15, 1, {8, 5, 5, 5}, {8, 3, 3, 1}},    // 25
    {15, 2, {8, 5, 5, 5}, {9, 4, 2, 0}},    // 26
    {16, 0, {23, 5, 5, 5}, {23, 3, 8, 1}},  // 27
    {16, 1, {23, 5, 5, 5}, {23, 3, 8, 1}},  // 28
    {16, 2, {23, 5, 5, 5}, {24, 4, 7, 0}},  // 29
    {13, 0, {8, 8, 8, 8}, {4, 4, 4, 4}},    // 30
    {14, 0, {5, 2, 5, 5}, {0, 0, 0, 0}},    // 31
    {14, 1, {2, 2, 2, 0}, {2, 2, 2, 0}},    // 32
};

// The row is the colour set named in a composite record: buttons 45 and 46 and the dialog buttons
// use row 1, buttons 47 and 48 row 2. There are four columns, as many as a record has element
// slots. A COLORREF is 0x00BBGGRR, so 0x993300 is red 0x00, green 0x33, blue 0x99, a dark blue.
const COLORREF kCaptionColours[3][4] = {
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xA19C9C},
    {0x6B615E, 0x993300, 0xAD3838, 0x99A8AC},
    {0x6B615E, 0x6B615E, 0x6B615E, 0x99A8AC},
};

// Numbered by position like kImages, with the 19 rows as ids 0 to 18 and the dialog buttons from
// 19. Dialog button 19 uses regions 0, 1 and 2, which are states 0, 1 and 2 of row 8,
// "dialogbutton"; its fourth slot is -1, no element. In region 2 the insets go from {6, 4, 6, 6}
// to {7, 5, 5, 5}: the opposite pairs still add up to 12 and 10, so the content moves by one pixel
// and keeps its size.
const SkinNameRecord kStates[kProjectSkinStateCount] = {
    {"fileablum", 1},    {"ablum", 1},          {"fileablum_s", 1},    {"DialogRgn", 1},   {"brushback", 1},
    {"EffectOrg", 1},    {"Pastel", 10},        {"loadingbk", 2},      {"dialogbutton", 3}, {"tabbuttonleft", 3},
    {"tabbuttonright", 3}, {"dialogcheck", 3},  {"fill-dir1", 1},      {"fill-dir2", 1},   {"fill-dir3", 1},
    {"fill-dir4", 1},    {"fill-gra", 1},       {"fill-tex", 1},       {"Z1", 1},
};

// Region elements 0..16: state picture, state, stretch margins, insets.
const SkinPartRow kRegions[kProjectSkinRegionCount] = {
    {8, 0, {9, 9, 9, 9}, {6, 4, 6, 6}},      {8, 1, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {8, 2, {9, 9, 9, 9}, {7, 5, 5, 5}},      {9, 0, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {9, 1, {9, 9, 9, 9}, {6, 4, 6, 6}},      {9, 2, {9, 9, 9, 9}, {7, 5, 5, 5}},
    {10, 0, {9, 9, 9, 9}, {6, 4, 6, 6}},     {10, 1, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {10, 2, {9, 9, 9, 9}, {7, 5, 5, 5}},     {11, 0, {13, 0, 0, 0}, {17, 0, 0, 0}},
    {11, 1, {13, 0, 0, 0}, {17, 0, 0, 0}},   {11, 2, {13, 0, 0, 0}, {17, 0, 0, 0}},
    {0, 0, {3, 3, 3, 3}, {2, 2, 2, 1}},      {1, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {3, 0, {10, 10, 10, 10}, {2, 2, 2, 2}},  {4, 0, {6, 6, 6, 6}, {6, 6, 6, 6}},
    {2, 0, {3, 3, 3, 3}, {2, 2, 2, 1}},
};

// Composite dialog buttons 19..23 (Cancel, Apply, Cancel, Cancel, Cancel).
const SkinCompositeRecord kStateItems[kProjectSkinStateItemCount] = {
    {{0, 1, 2, -1}, -1, 1578, 4, 1, 0, 0, 0},
    {{0, 1, 2, -1}, -1, 1579, 4, 1, 0, 0, 0},
    {{3, 4, 5, -1}, -1, 1578, 4, 1, 0, 0, 0},
    {{6, 7, 8, -1}, -1, 1578, 4, 1, 0, 0, 0},
    {{0, 1, 2, -1}, -1, 1578, 4, 1, 0, 0, 0},
};

// The initialisers are matched to the fields by position. kImages and kStates share a type, as do
// kElements and kRegions, and kButtons and kStateItems, so swapping two of them would still
// compile and every number would then look up the wrong table.
const SkinModuleTables kTables = {
    kImages,  kProjectSkinImageCount, kElements, kProjectSkinElementCount,   kButtons, kProjectSkinButtonCount,
    kCaptionColours, 3,               kStates,   kProjectSkinStateCount,     kRegions, kProjectSkinRegionCount,
    kStateItems, kProjectSkinStateItemCount,
};

}  // namespace

// The tables have static storage, so the address handed to SetSkinModuleTables stays valid. The
// address of kElements also serves as the mark by which SkinElements.cpp recognises these tables
// as the active ones.
const SkinModuleTables& ProjectModuleSkinTables() { return kTables; }
