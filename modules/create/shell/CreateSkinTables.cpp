/*
 * Holds the constant tables that describe the module's skin and hands them out as one record. The
 * tables refer to each other by position: a composite row names up to four part rows, and a part
 * row names an image and one of its states. There are two separate sets: kButtons leads through
 * kButtonParts to kImages, and kStateItems through kRegionParts to kStates. Inserting or moving a
 * row therefore renumbers whatever points past it, while -1 refers to nothing.
 */
#include "CreateSkinTables.h"

namespace {

// A picture's number is its place here: 0 is "apply", 25 "paint-color", 28 "textnew". Repeated
// names, such as "Scr_Scale" at 2 and 18, hold numbers of their own and can't be merged. The
// second value covers the states that part rows use: "textnew" has 4, and its rows take states 0
// to 3.
const SkinNameRecord kImages[93] = {
    {"apply", 3}, {"lbuttonborder", 3}, {"Scr_Scale", 1}, {"Scr_Scale_Slider", 2}, {"controlborder", 1},
    {"dowhatline", 1}, {"linevert", 1}, {"crop", 3}, {"fix", 3}, {"adjust", 3},
    {"submenu_middle", 2}, {"submenu_down", 2}, {"submenu_top", 2}, {"toolbarframe", 1}, {"scr_0", 1},
    {"scr_0_slider", 2}, {"scr_0_sliderd", 2}, {"albumframe", 2}, {"Scr_Scale", 1}, {"Scr_Scale_Slider", 2},
    {"Scr_Scale_Slider", 2}, {"Scr_H2", 1}, {"Scr_H2_Slider", 2}, {"Scr_V2", 1}, {"Scr_V2_Slider", 2},
    {"paint-color", 1}, {"textcolor", 3}, {"textline", 1}, {"textnew", 4}, {"Checkbox", 3},
    {"radiobutton", 3}, {"downbutton", 3}, {"selectbutton", 3}, {"doneicon", 3}, {"scrollcontrol", 3},
    {"signscroll_dec", 3}, {"signscroll_inc", 3}, {"button1-", 4}, {"button2-", 4}, {"button3-", 4},
    {"button4-", 4}, {"button5-", 4}, {"button6-", 4}, {"button7-", 4}, {"button8-", 4},
    {"button9-", 4}, {"fileclose", 4}, {"scr_0_dec", 3}, {"scr_0_inc", 3}, {"prevthumb", 3},
    {"nextthumb", 3}, {"paint00-", 4}, {"paint01-", 4}, {"paint02-", 4}, {"paint1-", 4},
    {"paint2-", 4}, {"paint3-", 4}, {"paint4-", 4}, {"paint5-", 4}, {"paint6-", 4},
    {"paint7-", 4}, {"paint8-", 4}, {"paint9-", 4}, {"eyedropper", 3}, {"Scr_H2_Dec", 3},
    {"Scr_H2_Inc", 3}, {"Scr_V2_Dec", 3}, {"Scr_V2_Inc", 3}, {"LevelSelect", 4}, {"bolder", 3},
    {"italic", 3}, {"text-leftaligh", 3}, {"text-midligh", 3}, {"text-rigaligh", 3}, {"fill-gra", 1},
    {"fill-tex", 1}, {"BrushRadio", 3}, {"PenRadio", 3}, {"AirBrushRadio", 3}, {"SolidFillRadio", 3},
    {"PatternFillRadio", 3}, {"scrollbuttom1-", 3}, {"scrollbuttom2-", 3}, {"button10-", 4}, {"EffectIcon", 4},
    {"zoomout", 4}, {"fitin", 4}, {"zoomin", 4}, {"ColorPattern", 1}, {"Zoom", 1},
    {"zoompos", 1}, {"hideleft", 1}, {"hideright", 1},
};

// Rows without a picture of their own point at no image.
SkinPartRow buttonRow(int image, int state, int sl, int sb, int sr, int st, int cl, int ct, int cr, int cb) {
    // The two groups are ordered differently: sb comes second in the first group, but ct does in
    // the second. In row 15 the 3 is thus sb and the 7 is st.
    return SkinPartRow{image, state, {sl, sb, sr, st}, {cl, ct, cr, cb}};
}

struct ButtonParts {
    SkinPartRow rows[52];
    ButtonParts() {
        // Every row is first set to image -1, because a row left at zero would point at image 0,
        // "apply". The assignments below then fill the rows that have a picture.
        for (SkinPartRow& r : rows)
            r = buttonRow(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        rows[0] = buttonRow(0, 0, 9, 9, 9, 9, 6, 4, 6, 6);  // apply, normal
        rows[1] = buttonRow(0, 1, 9, 9, 9, 9, 6, 4, 6, 6);  // apply, hover: as normal
        rows[2] = buttonRow(0, 2, 9, 9, 9, 9, 7, 5, 5, 5);  // apply, pressed: content one pixel lower
        rows[15] = buttonRow(9, 0, 32, 3, 40, 7, 2, 2, 3, 3);
        for (int s = 0; s < 4; ++s)
            rows[39 + s] = buttonRow(28, s, 9, 9, 9, 9, 8, 4, 6, 6);  // textnew
        rows[44] = buttonRow(5, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The paint panel's colour button: image 25's plate, the colour in its well.
        rows[49] = buttonRow(25, 0, 5, 5, 5, 5, 5, 5, 4, 4);
    }
};
// The constructor fills this when the module loads, so static initialisers in other source files
// must not count on its rows.
const ButtonParts kButtonParts;

// The braces list rows of kButtonParts, one for each state, and the number after them is an image
// of its own in kImages. The third record uses both: rows 39 to 42 are the "textnew" plate, and 84
// is "EffectIcon". The records with four -1 entries have only the image, for example 29,
// "Checkbox".
const SkinCompositeRecord kButtons[10] = {
    {{0, 1, 2, -1}, -1, 255, 1, 1, 15, 0, 1},
    {{39, 40, 41, 42}, -1, 541, 0, 1, 15, 0, 0},
    {{39, 40, 41, 42}, 84, 542, 0, 1, 15, 1, 0},
    {{0, 1, 2, -1}, -1, 256, 1, 1, 15, 0, 1},
    {{-1, -1, -1, -1}, 29, 1443, 0, 2, 5, 0, 0},
    {{-1, -1, -1, -1}, 30, 558, 1, 1, 5, 0, 0},
    {{-1, -1, -1, -1}, 74, 556, 1, 1, 13, 0, 0},
    {{-1, -1, -1, -1}, 75, 557, 1, 1, 13, 0, 0},
    {{-1, -1, -1, -1}, 29, 1445, 0, 1, 5, 0, 0},
    {{-1, -1, -1, -1}, 29, 1446, 0, 1, 5, 0, 0},
};

// These are COLORREF values with blue in the high byte: 0x993300 is red 00, green 33, blue 99.
const COLORREF kCaptionColours[3][4] = {
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xA19C9C},
    {0x6B615E, 0x993300, 0xAD3838, 0x99A8AC},
    {0x6B615E, 0x6B615E, 0x6B615E, 0x6B615E},
};

// Numbered apart from kImages, even where a name is in both: "fill-gra" is 17 here and 74 there.
const SkinNameRecord kStates[20] = {
    {"fileablum", 1}, {"album", 1}, {"fileablum_s", 1}, {"DialogRgn", 1}, {"brushback", 1},
    {"EffectOrg", 1}, {"Pastel", 10}, {"loadingbk", 2}, {"dialogbutton", 3}, {"tabbuttonleft", 3},
    {"tabbuttonright", 3}, {"dialogcheck", 3}, {"pimmsgmask.bmp", 1}, {"fill-dir1", 1}, {"fill-dir2", 1},
    {"fill-dir3", 1}, {"fill-dir4", 1}, {"fill-gra", 1}, {"fill-tex", 1}, {"Z1", 1},
};

// The first number is a place in kStates: rows 0 to 2 are the three states of "dialogbutton", 3 to
// 5 "tabbuttonleft", 6 to 8 "tabbuttonright" and 9 to 11 "dialogcheck".
const SkinPartRow kRegionParts[18] = {
    {8, 0, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {8, 1, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {8, 2, {9, 9, 9, 9}, {7, 5, 5, 5}},
    {9, 0, {29, 8, 9, 8}, {26, 4, 6, 4}},
    {9, 1, {29, 8, 9, 8}, {26, 4, 6, 4}},
    {9, 2, {29, 8, 9, 8}, {26, 4, 6, 4}},
    {10, 0, {29, 8, 9, 8}, {26, 4, 6, 4}},
    {10, 1, {29, 8, 9, 8}, {26, 4, 6, 4}},
    {10, 2, {29, 8, 9, 8}, {26, 4, 6, 4}},
    {11, 0, {13, 0, 0, 0}, {17, 0, 0, 0}},
    {11, 1, {13, 0, 0, 0}, {17, 0, 0, 0}},
    {11, 2, {13, 0, 0, 0}, {17, 0, 0, 0}},
    {0, 0, {3, 3, 3, 3}, {2, 2, 2, 1}},
    {1, 0, {3, 3, 3, 3}, {3, 3, 3, 3}},
    {3, 0, {10, 10, 10, 10}, {2, 2, 2, 2}},
    {4, 0, {6, 6, 6, 6}, {6, 6, 6, 6}},
    {2, 0, {3, 3, 3, 3}, {2, 2, 2, 1}},
    {12, 0, {28, 17, 6, 17}, {2, 2, 2, 2}},
};

// The braces list rows of kRegionParts, not of kButtonParts: 6, 7, 8 are the states of
// "tabbuttonright".
const SkinCompositeRecord kStateItems[5] = {
    {{0, 1, 2, -1}, -1, 278, 1, 1, 15, 0, 1},
    {{0, 1, 2, -1}, -1, 554, 1, 1, 15, 0, 1},
    {{6, 7, 8, -1}, -1, 553, 1, 1, 13, 0, 1},
    {{3, 4, 5, -1}, -1, 543, 1, 1, 13, 0, 1},
    {{0, 1, 2, -1}, -1, 278, 1, 1, 15, 0, 1},
};

// Each length is typed by hand beside its array and has to change with it.
const SkinModuleTables kTables = {
    kImages, 93, kButtonParts.rows, 52, kButtons, 10, kCaptionColours, 3,
    kStates, 20, kRegionParts, 18, kStateItems, 5,
};

}  // namespace

const SkinModuleTables& CreateModuleSkinTables() { return kTables; }
