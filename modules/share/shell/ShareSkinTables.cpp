// The share module's skin tables: its 66 images, composed buttons 66 to 72
// and 56 button parts; the second store of the progress screen's pictures
// with its six composed buttons.
#include "ShareSkinTables.h"

#include "ShareIds.h"

namespace share {

namespace {

const SkinNameRecord kImages[kShareImageCount] = {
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
    {"bright", 1},
    {"contrast", 1},
    {"hue", 1},
    {"saturation", 1},
    {"sharp-icon", 2},
    {"Zoom", 1},
    {"send", 4},
    {"upload", 4},
    {"share-back", 1},
    {"sign", 3},
    {"save", 4},
    {"point", 1},
    {"hideleft", 1},
    {"hideright", 1},
};

// Parts 0 to 2 the plain button border; 3 to 40 the frames; 41 to 44 the
// send button, 45 to 48 upload, 49 to 51 sign up, 52 to 55 save to card.
const SkinPartRow kButtonParts[kShareButtonPartCount] = {
    {1, 0, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {1, 1, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {1, 2, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {0, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {2, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {3, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {4, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {5, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {6, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {7, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {8, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {9, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {10, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {11, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {12, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {13, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {14, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {15, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {16, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {17, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {18, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {19, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {20, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {21, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {22, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {23, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {24, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {25, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {26, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {27, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {28, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {29, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {30, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {31, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {32, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {33, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {34, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {35, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {36, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {37, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {38, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {58, 0, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {58, 1, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {58, 2, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {58, 3, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {59, 0, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {59, 1, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {59, 2, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {59, 3, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {61, 0, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {61, 1, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {61, 2, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {62, 0, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {62, 1, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {62, 2, {9, 9, 9, 9}, {8, 4, 6, 6}},
    {62, 3, {9, 9, 9, 9}, {8, 4, 6, 6}},
};

// Composed buttons 66 to 72: parts per state, icon, caption, font, caption
// colour row and text format.
const SkinCompositeRecord kButtons[kShareButtonCount] = {
    {{0, 1, 2, -1}, -1, kStrShare, 5, 1, 0, 0, 0},
    {{41, 42, 43, 44}, -1, kStrSend, 4, 0, 0, 0, 0},
    {{49, 50, 51, -1}, -1, kStrSignUp, 4, 0, 0, 0, 0},
    {{45, 46, 47, 48}, -1, kStrUpload, 4, 0, 0, 0, 0},
    {{52, 53, 54, 55}, -1, kStrSaveToCard, 4, 0, 0, 0, 0},
    {{0, 1, 2, -1}, -1, kStrCancel, 4, 1, 0, 0, 0},
    {{-1, -1, -1, -1}, 21, kStrShareIcon, 5, 2, 0, 0, 0},
};

// A composed button picks its row here with the number after its font: the send, sign up, upload
// and save to card buttons take row 0, share and cancel row 1, the share icon row 2. The records
// in kStateItems all carry 1. A COLORREF holds blue in the high byte and red in the low one, so
// 0x993300 is red 0, green 51, blue 153.
const COLORREF kCaptionColours[3][4] = {
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xA19C9C},
    {0x6B615E, 0x993300, 0xAD3838, 0x99A8AC},
    {0x6B615E, 0x6B615E, 0x6B615E, 0x6B615E},
};

// These names are numbered from 0 again, apart from kImages, and only kRegionParts refers to them.
// Six names take 0 to 5, which is why the composed pictures of this store begin at 6.
const SkinNameRecord kStates[6] = {
    {"fileablum", 1}, {"brushback", 1}, {"DialogRgn", 1}, {"fuview-bg", 1}, {"loadingbk", 2}, {"dialogbutton", 3},
};

// From part 4 on, a part's number is no longer its image's number: parts 4 to 6 are the three
// pictures of image 5, "dialogbutton", and parts 7 and 8 the two of image 4, "loadingbk". The
// records in kStateItems name parts 4, 5 and 6, so a row added before them would change the look
// of all six buttons.
const SkinPartRow kRegionParts[9] = {
    {0, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {1, 0, {6, 6, 6, 6}, {6, 6, 6, 6}},
    {2, 0, {10, 10, 10, 10}, {2, 2, 2, 2}},
    {3, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {5, 0, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {5, 1, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {5, 2, {9, 9, 9, 9}, {7, 5, 5, 5}},
    {4, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {4, 1, {2, 2, 2, 2}, {2, 2, 2, 2}},
};

// Composed pictures 6 to 11 of the second store; 6 is the progress screen's cancel button.
const SkinCompositeRecord kStateItems[6] = {
    {{4, 5, 6, -1}, -1, kStrCancel, 4, 1, 0, 0, 1},
    {{4, 5, 6, -1}, -1, kStrShare, 4, 1, 0, 0, 1},
    {{4, 5, 6, -1}, -1, kStrSend, 4, 1, 0, 0, 1},
    {{4, 5, 6, -1}, -1, kStrUpload, 4, 1, 0, 0, 1},
    {{4, 5, 6, -1}, -1, kStrSaveToCard, 4, 1, 0, 0, 1},
    {{4, 5, 6, -1}, -1, kStrSignUp, 4, 1, 0, 0, 1},
};

// Each pointer is followed by its row count. The counts 3, 6, 9 and 6 are written by hand and must
// change together with the array sizes above, because a pointer no longer tells how long its table
// is.
const SkinModuleTables kTables = {
    kImages, kShareImageCount, kButtonParts, kShareButtonPartCount, kButtons, kShareButtonCount, kCaptionColours, 3,
    kStates, 6, kRegionParts, 9, kStateItems, 6,
};

}  // namespace

// Hands out a reference to a static object, so the caller frees nothing and may keep the address.
// kValues stores it while its own statics are set up, which works in either order of the two files
// because the address is already fixed.
const SkinModuleTables& ShareModuleSkinTables() { return kTables; }

}  // namespace share
