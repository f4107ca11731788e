#include "PrintSkinTables.h"

namespace print {
namespace {

const SkinNameRecord kImages[kPrintImageCount] = {
    {"dowhatline", 1},    {"linevert", 1},       {"Scr_Scale", 1},      {"Scr_Scale_Slider", 2},
    {"toolbarframe", 1},  {"albumframe", 2},     {"prinlayout1-", 4},   {"prinlayout2-", 4},
    {"printbut", 4},      {"primain-bg", 2},     {"print-setup", 4},    {"ae_frame", 1},
    {"printbut1-", 4},    {"printbut4-", 4},     {"printbut5-", 4},     {"printbut6-", 4},
    {"printbut7-", 4},    {"prevthumb", 3},      {"nextthumb", 3},      {"Checkbox", 5},
    {"radiobutton", 4},   {"copywnd", 2},        {"signscroll_dec", 3}, {"signscroll_inc", 3},
    {"viewtemplate", 4},  {"setupicon", 4},      {"adjusticon", 4},     {"hideleft", 1},
    {"hideright", 1},     {"fullview5-", 4},     {"fullview6-", 4},     {"Crop", 1},
    {"Mssg", 1},
};

// An element from its picture, state, borders (left, top, right, bottom)
// and insets (left, top, right, bottom); the support library keeps the
// borders as left, bottom, right, top.
constexpr SkinPartRow Element(int image, int state, int l, int t, int r, int b, int il, int it, int ir, int ib) {
    return SkinPartRow{image, state, {l, b, r, t}, {il, it, ir, ib}};
}

const SkinPartRow kElements[kPrintElementCount] = {
    Element(2, 0, 2, 2, 2, 2, 2, 2, 2, 2),
    Element(3, 0, 0, 0, 0, 0, 2, 2, 2, 2),
    Element(3, 1, 0, 0, 0, 0, 2, 2, 2, 2),
    // The Printer tab button's states.
    Element(6, 0, 30, 9, 9, 5, 30, 2, 2, 2),
    Element(6, 1, 30, 9, 9, 5, 30, 2, 2, 2),
    Element(6, 2, 30, 9, 9, 5, 30, 2, 2, 2),
    Element(6, 3, 30, 9, 9, 5, 30, 2, 2, 2),
    // The Page tab button's states.
    Element(7, 0, 22, 9, 9, 5, 22, 2, 4, 2),
    Element(7, 1, 22, 9, 9, 5, 22, 2, 4, 2),
    Element(7, 2, 22, 9, 9, 5, 22, 2, 4, 2),
    Element(7, 3, 22, 9, 9, 5, 22, 2, 4, 2),
    // The print button: normal, hot, pressed, disabled.
    Element(8, 0, 35, 9, 9, 9, 34, 2, 7, 3),
    Element(8, 1, 35, 9, 9, 9, 34, 2, 7, 3),
    Element(8, 2, 35, 9, 9, 9, 35, 3, 6, 2),
    Element(8, 3, 35, 9, 9, 9, 34, 2, 7, 3),
    // The printer properties and print position buttons.
    Element(10, 0, 9, 9, 9, 9, 6, 5, 8, 8),
    Element(10, 1, 9, 9, 9, 9, 6, 5, 8, 8),
    Element(10, 2, 9, 9, 9, 9, 7, 6, 7, 7),
    Element(10, 3, 9, 9, 9, 9, 6, 5, 8, 8),
    Element(0, 0, 0, 0, 0, 0, 0, 0, 0, 0),  // the frame's "w_0" strip
    Element(1, 0, 0, 2, 0, 2, 0, 0, 0, 0),  // album separator
    Element(4, 0, 5, 5, 5, 2, 3, 2, 0, 0),  // toolbar
    Element(5, 0, 5, 5, 5, 2, 0, 0, 0, 0),  // photo strip panel
    Element(5, 1, 2, 0, 2, 2, 2, 2, 2, 0),  // photo strip area
    Element(9, 0, 5, 5, 5, 5, 2, 2, 2, 0),  // the control panel's sub-panel area
    Element(9, 1, 5, 5, 5, 5, 2, 2, 2, 0),
    Element(11, 0, 4, 4, 3, 3, 4, 4, 2, 2),  // template preview
    {}, {}, {}, {},
};

constexpr int kNone = -1;

// Buttons 33..48: element per state 0..3, icon, caption, font, colour set,
// alignment, wrap (fixedWidth), and the "last" word unused.
const SkinCompositeRecord kButtons[16] = {
    {{3, 4, 5, 3}, kNone, 71, 4, 1, 13, 0, 0},        // 33 "opt_pt_19"
    {{7, 8, 9, 7}, kNone, 257, 4, 1, 13, 0, 0},       // 34 "opt_pt_20"
    {{11, 12, 13, 14}, kNone, 114, 1, 0, 15, 0, 0},   // 35 "pt_18"
    {{15, 16, 17, 18}, 25, 261, 5, 1, 15, 1, 0},      // 36 "pt_23"
    {{15, 16, 17, 18}, 26, 262, 5, 1, 15, 1, 0},      // 37 "pt_24"
    {{kNone, kNone, kNone, kNone}, 19, 263, 0, 2, 5, 0, 0},   // 38 "pt_26"
    {{kNone, kNone, kNone, kNone}, 19, 258, 0, 2, 5, 0, 0},   // 39 "pt_17"
    {{kNone, kNone, kNone, kNone}, 20, 264, 0, 2, 13, 0, 0},  // 40 "image_pt_27"
    {{kNone, kNone, kNone, kNone}, 20, 265, 0, 2, 13, 0, 0},  // 41 "image_pt_28"
    {{kNone, kNone, kNone, kNone}, 19, 266, 0, 2, 5, 0, 0},   // 42
    {{kNone, kNone, kNone, kNone}, 19, 98, 0, 2, 5, 0, 0},    // 43 "pt_25"
    {{kNone, kNone, kNone, kNone}, 31, 267, 0, 2, 5, 0, 0},   // 44 "pt_31"
    {{kNone, kNone, kNone, kNone}, 32, 268, 0, 2, 5, 0, 0},   // 45 "pt_32"
    {{kNone, kNone, kNone, kNone}, 20, 298, 0, 2, 13, 0, 0},  // 46 "range_pt_33"
    {{kNone, kNone, kNone, kNone}, 20, 299, 0, 2, 13, 0, 0},  // 47 "range_pt_34"
    {{kNone, kNone, kNone, kNone}, 20, 300, 0, 2, 13, 0, 0},  // 48 "range_pt_35"
};

const COLORREF kColourSets[3][kButtonStates] = {
    {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00A19C9C, 0x00A19C9C},
    {0x006B615E, 0x00993300, 0x00AD3838, 0x0099A8AC, 0x0099A8AC},
    {0x006B615E, 0x006B615E, 0x006B615E, 0x0099A8AC, 0x0099A8AC},
};

// The support library draws four states; the fifth colour of every set is
// its fourth.
const COLORREF kCaptionColours[3][4] = {
    {kColourSets[0][0], kColourSets[0][1], kColourSets[0][2], kColourSets[0][3]},
    {kColourSets[1][0], kColourSets[1][1], kColourSets[1][2], kColourSets[1][3]},
    {kColourSets[2][0], kColourSets[2][1], kColourSets[2][2], kColourSets[2][3]},
};

// The dialogs, thumbnail cells and layout drawings; image 5 is the picture
// of a photo in the layout drawings.
const SkinNameRecord kDialogImages[6] = {
    {"fileablum", 1}, {"album", 1}, {"DialogRgn", 1}, {"dialogbutton", 3}, {"resizedlgmask", 1}, {"printtemlate.jpg", 2},
};

const SkinPartRow kDialogElements[7] = {
    Element(3, 0, 9, 9, 9, 9, 6, 4, 6, 6),
    Element(3, 1, 9, 9, 9, 9, 6, 4, 6, 6),
    Element(3, 2, 9, 9, 9, 9, 7, 5, 5, 5),
    Element(0, 0, 3, 3, 3, 3, 2, 2, 2, 1),
    Element(1, 0, 2, 2, 2, 2, 4, 4, 2, 2),
    Element(2, 0, 10, 10, 10, 10, 2, 2, 2, 2),
    Element(4, 0, 28, 17, 6, 17, 2, 2, 2, 2),
};

// Dialog items 6 and 7: the layout picker's "pt_7" and "pt_6".
const SkinCompositeRecord kDialogButtons[2] = {
    {{0, 1, 2, kNone}, kNone, 275, 1, 1, 15, 0, 0},
    {{0, 1, 2, kNone}, kNone, 276, 1, 1, 15, 0, 0},
};

const SkinModuleTables kTables = {
    kImages,       kPrintImageCount, kElements,       kPrintElementCount, kButtons,       16, kCaptionColours, 3,
    kDialogImages, 6,                kDialogElements, 7,                  kDialogButtons, 2,
};

void ShiftAxis(LONG* low, LONG* high, int* lowMargin, int* highMargin, int d, unsigned lowBit, unsigned highBit,
               unsigned anchor) {
    const bool atLow = anchor & lowBit, atHigh = anchor & highBit;
    if (atLow && atHigh) {
        *low += d;
        *high += d;
        *lowMargin += d;
        *highMargin += d;
    } else if (atLow) {
        *high += d;
        *highMargin += d;  // the right (bottom) margin is negative: it shrinks by d
    } else if (atHigh) {
        *low += d;
        *lowMargin -= d;
    }
}

}  // namespace

const SkinModuleTables& PrintModuleSkinTables() { return kTables; }

const SkinCompositeRecord* PrintComposedButton(int id) {
    return id >= kFirstComposedButton && id <= kLastComposedButton ? &kButtons[id - kFirstComposedButton] : nullptr;
}

int CaptionAlignment(const SkinCompositeRecord& button) {
    if (button.format)
        return button.format;
    return button.icon >= 0 ? 13 : 15;
}

COLORREF PrintCaptionColour(int set, int state) {
    if (set < 0 || set >= 3)
        return 0;
    return kColourSets[set][state < 0 ? 0 : state >= kButtonStates ? kButtonStates - 1 : state];
}

int PickerFirstVisible(int selected, int first, int visible) {
    first &= ~1;
    if (selected < 0)
        return first;
    const int row = selected & ~1;
    if (selected < first || visible <= 2)
        return selected < first || selected >= first + visible ? row : first;
    // In the last row or past the view: the row after the selection becomes
    // the last row shown.
    if (selected >= first + visible - 2)
        return row + 4 - (visible & ~1);
    return first;
}

void ShiftAnchoredRect(RECT* rect, LayoutOffsets* offsets, int dx, int dy, unsigned anchor) {
    if (!rect || !offsets)
        return;
    ShiftAxis(&rect->left, &rect->right, &offsets->left, &offsets->right, dx, kAnchorLeft, kAnchorRight, anchor);
    ShiftAxis(&rect->top, &rect->bottom, &offsets->top, &offsets->bottom, dy, kAnchorTop, kAnchorBottom, anchor);
}

}  // namespace print
