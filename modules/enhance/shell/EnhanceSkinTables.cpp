// The enhance module's skin tables: its images, composite buttons and button
// parts, and the smaller set of its dialogs and file list.
#include "EnhanceSkinTables.h"

namespace enhance {

namespace {

// Describes the module's skin as constant tables that refer to each other by position. Image names
// come first, parts pick an image and one of its pictures, and composite buttons pick parts, an
// icon image and a caption colour row. The dialogs and the file list have a smaller set of their
// own, built the same way, whose positions start again at 0. kTables gathers both sets with their
// lengths, and EnhanceModuleSkinTables lends it to the shell values. An entry inserted in the
// middle of a table shifts each later position, so the tables that point into it must change too.
const SkinNameRecord kImages[73] = {
    {"optionbuttonborder", 3},
    {"lbuttonborder", 3},
    {"Scr_Scale", 1},
    {"Scr_Scale_Slider", 2},
    {"controlborder", 1},
    {"dowhatline", 1},
    {"linevert", 1},
    {"crop", 3},
    {"fix", 3},
    {"adjust", 3},
    {"submenu_middle", 3},
    {"submenu_down", 3},
    {"submenu_top", 3},
    {"toolbarframe", 1},
    {"albumframe", 2},
    {"Scr_H2", 1},
    {"Scr_H2_Slider", 2},
    {"Scr_V2", 1},
    {"Scr_V2_Slider", 2},
    {"sel_container", 1},
    {"ae_frame", 1},
    {"colorbar", 1},
    {"colorbar_slider", 2},
    {"Checkbox", 4},
    {"radiobutton", 4},
    {"downbutton", 3},
    {"selectbutton", 3},
    {"doneicon", 3},
    {"scrollcontrol", 3},
    {"signscroll_dec", 3},
    {"signscroll_inc", 3},
    {"subclose", 3},
    {"button1-", 4},
    {"button2-", 4},
    {"button3-", 4},
    {"button4-", 4},
    {"button5-", 4},
    {"button6-", 4},
    {"button7-", 4},
    {"button8-", 4},
    {"button9-", 4},
    {"fileclose", 4},
    {"prevthumb", 3},
    {"nextthumb", 3},
    {"Scr_H2_Dec", 3},
    {"Scr_H2_Inc", 3},
    {"Scr_V2_Dec", 3},
    {"Scr_V2_Inc", 3},
    {"setool1-", 4},
    {"setool2-", 4},
    {"setool3-", 4},
    {"setool4-", 4},
    {"setool5-", 4},
    {"setool6-", 4},
    {"setool7-", 4},
    {"setool8-", 4},
    {"lighten", 4},
    {"darken", 4},
    {"zoomout", 4},
    {"fitin", 4},
    {"zoomin", 4},
    {"bright", 1},
    {"contrast", 1},
    {"hue", 1},
    {"saturation", 1},
    {"sharp-icon", 2},
    {"zoompos", 1},
    {"select_back", 1},
    {"autoenhance_back", 1},
    {"auto", 4},
    {"button10-", 4},
    {"hideleft", 1},
    {"hideright", 1},
};

// Composite buttons 73 to 87: parts per state (-1 none), icon, caption, font,
// caption colour row and text format.
const SkinCompositeRecord kButtons[15] = {
    {{0, 1, 2, 0}, -1, 255, 1, 1, 15, 0, 0},
    {{0, 1, 2, 0}, -1, 296, 0, 1, 15, 0, 0},
    {{0, 1, 2, 0}, -1, 297, 0, 1, 15, 0, 0},
    {{3, 4, 5, 0}, -1, 251, 0, 1, 15, 0, 0},
    {{0, 1, 2, 0}, -1, 334, 0, 1, 15, 0, 0},
    {{0, 1, 2, 0}, -1, 269, 1, 1, 15, 0, 0},
    {{-1, -1, -1, -1}, 23, 345, 0, 2, 5, 0, 0},
    {{-1, -1, -1, -1}, 24, 298, 0, 2, 13, 0, 0},
    {{-1, -1, -1, -1}, 24, 299, 0, 2, 13, 0, 0},
    {{-1, -1, -1, -1}, 23, 300, 0, 2, 5, 0, 0},
    {{-1, -1, -1, -1}, 24, 274, 0, 2, 13, 0, 0},
    {{-1, -1, -1, -1}, 24, 275, 0, 2, 13, 0, 0},
    {{-1, -1, -1, -1}, 23, 268, 0, 2, 5, 0, 0},
    {{-1, -1, -1, -1}, 24, 365, 0, 2, 13, 0, 0},
    {{-1, -1, -1, -1}, 24, 252, 0, 2, 13, 0, 0},
};

// The first number is a position in kImages and the second picks one of that image's pictures, so
// it stays below the count given there: {14, 1} is the second of the two pictures of "albumframe".
// The row's own position matters as well, because kButtons names parts by it: {3, 4, 5, 0} takes
// the three pictures of "lbuttonborder" and then returns to part 0, the first picture of
// "optionbuttonborder". The order of the rows is therefore not the order of the images, and new
// rows are safest at the end.
const SkinPartRow kButtonParts[45] = {
    {0, 0, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {0, 1, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {0, 2, {9, 9, 9, 9}, {9, 5, 5, 5}},
    {1, 0, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {1, 1, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {1, 2, {9, 9, 9, 9}, {9, 5, 5, 5}},
    {2, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {3, 0, {3, 0, 3, 0}, {2, 2, 2, 2}},
    {3, 1, {3, 0, 3, 0}, {2, 2, 2, 2}},
    {7, 0, {32, 7, 40, 3}, {2, 2, 2, 2}},
    {7, 1, {32, 7, 40, 3}, {2, 2, 2, 2}},
    {7, 2, {32, 7, 40, 3}, {2, 2, 2, 2}},
    {8, 0, {32, 7, 40, 3}, {4, 2, 4, 4}},
    {8, 1, {32, 7, 40, 3}, {4, 2, 4, 4}},
    {8, 2, {32, 7, 40, 3}, {5, 3, 3, 3}},
    {9, 0, {32, 7, 40, 3}, {4, 2, 4, 4}},
    {9, 1, {32, 7, 40, 3}, {4, 2, 4, 4}},
    {9, 2, {32, 7, 40, 3}, {5, 3, 3, 3}},
    {10, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {10, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {10, 2, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {11, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {11, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {11, 2, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {12, 0, {2, 2, 2, 2}, {2, 9, 2, 2}},
    {12, 1, {3, 5, 5, 5}, {2, 9, 2, 2}},
    {12, 2, {3, 5, 5, 5}, {2, 9, 2, 2}},
    {15, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {16, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {16, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {17, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {18, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {18, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {4, 0, {3, 3, 4, 3}, {1, 1, 2, 2}},
    {5, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {6, 0, {0, 2, 0, 2}, {0, 0, 0, 0}},
    {13, 0, {100, 2, 5, 5}, {100, 2, 0, 0}},
    {14, 0, {5, 2, 5, 5}, {0, 0, 0, 0}},
    {14, 1, {2, 2, 2, 0}, {2, 2, 2, 0}},
    {19, 0, {4, 3, 3, 4}, {3, 3, 2, 2}},
    {20, 0, {4, 3, 3, 4}, {3, 3, 2, 2}},
    {68, 0, {9, 9, 9, 9}, {9, 9, 9, 9}},
    {21, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {22, 0, {3, 0, 3, 0}, {2, 2, 2, 2}},
    {22, 1, {3, 0, 3, 0}, {2, 2, 2, 2}},
};

// A COLORREF holds blue in its high byte and red in its low one, so 0x993300 is red 0, green 0x33
// and blue 0x99, a dark blue. The bordered buttons in kButtons take row 1, and the check and radio
// buttons take row 2.
const COLORREF kCaptionColours[3][4] = {
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xA19C9C},
    {0x6B615E, 0x993300, 0xAD3838, 0x99A8AC},
    {0x6B615E, 0x6B615E, 0x6B615E, 0x6B615E},
};

// Positions count from 0 again, independent of kImages. These six images take 0 to 5, which is why
// the two composites of this set are numbered 6 and 7.
const SkinNameRecord kStates[6] = {
    {"fileablum", 1}, {"brushback", 1}, {"ablum", 1}, {"DialogRgn", 1}, {"dialogbutton", 3}, {"pimmsgmask.bmp", 1},
};

// The first number points into kStates, not kImages. Rows 0 to 2 are the three pictures of
// "dialogbutton" and are the parts that kStateItems names. Row 7 shapes the hint bubble, and
// kEnhanceVariant refers to it by that number, so it has to keep its place.
const SkinPartRow kRegionParts[8] = {
    {4, 0, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {4, 1, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {4, 2, {9, 9, 9, 9}, {7, 5, 5, 5}},
    {0, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {1, 0, {6, 6, 6, 6}, {6, 6, 6, 6}},
    {2, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {3, 0, {10, 10, 10, 10}, {2, 2, 2, 2}},
    {5, 0, {28, 17, 6, 17}, {2, 2, 2, 2}},
};

// Composites 6 (Cancel) and 7 (OK).
const SkinCompositeRecord kStateItems[2] = {
    {{0, 1, 2, -1}, -1, 278, 1, 1, 15, 0, 1},
    {{0, 1, 2, -1}, -1, 337, 1, 1, 15, 0, 1},
};

// The lengths are written by hand and must match the array sizes. An array with too many rows does
// not compile, but one with too few is filled up with zero rows that would still be counted here.
const SkinModuleTables kTables = {
    kImages, 73, kButtonParts, 45, kButtons, 15, kCaptionColours, 3,
    kStates, 6, kRegionParts, 8, kStateItems, 2,
};

}  // namespace

// Gives out a reference to the one constant table; kValues keeps its address, so it has to live as
// long as the module.
const SkinModuleTables& EnhanceModuleSkinTables() { return kTables; }

}  // namespace enhance
