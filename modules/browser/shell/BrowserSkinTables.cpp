/*
 * Holds the fixed rows that describe the browser's pictures, stretchable parts and composed
 * buttons, and hands them to the support library's image caches. Rows refer to one another by
 * position: a part row names an image slot, and a button row names parts or an icon slot, so
 * inserting or moving a row shifts the numbers other rows rely on. The main and dialog sets are
 * numbered separately. Measuring a button mixes both sides: it asks the library for image and part
 * sizes but takes the content insets straight from the rows here, so the loaded layout and these
 * rows must agree.
 */
#include "BrowserSkinTables.h"

#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

#include <algorithm>

namespace browser {

namespace {

// Main cache: slots 0..73 archive pictures (name, states).
const SkinNameRecord kImages[kMainImageSlots] = {
    {"border1", 1},
    {"borderaddress", 1},
    {"border3", 1},
    {"border4", 1},
    {"linehori", 1},
    {"linevert", 1},
    {"dowhatline", 1},
    {"camerahori", 1},
    {"vscrolltrack", 1},
    {"vscrollslide", 2},
    {"hscrolltrack", 1},
    {"hscrollslide", 2},
    {"addscrltrack", 1},
    {"addscrlslide", 2},
    {"sbuttonborder", 3},
    {"viewmode", 3},
    {"viewtop-", 3},
    {"viewmid-", 3},
    {"viewbottom-", 3},
    {"exit", 3},
    {"sort", 3},
    {"Scr_Scale", 1},
    {"Scr_Scale_Slider", 2},
    {"albumframe", 2},
    {"toolbarframe", 1},
    {"radioframe", 1},
    {"Scr_V2", 1},
    {"Scr_V2_slider", 2},
    {"Scr_H2", 1},
    {"Scr_H2_slider", 2},
    {"addscrltrack", 1},
    {"addscrlslide", 2},
    {"addindex_top", 3},
    {"addindex_middle", 3},
    {"addindex_bottom", 3},
    {"vscrl_dec", 3},
    {"vscrl_inc", 3},
    {"hscrl_dec", 3},
    {"hscrl_inc", 3},
    {"checkbox", 4},
    {"radiobutton", 3},
    {"cameraselect", 3},
    {"prevthumb", 3},
    {"nextthumb", 3},
    {"fullview1-", 4},
    {"fullview2-", 4},
    {"fullview3-", 4},
    {"fullview4-", 4},
    {"fullview5-", 4},
    {"fullview6-", 4},
    {"Click", 1},
    {"viewthumb1", 1},
    {"viewthumb2", 1},
    {"viewthumb3", 1},
    {"viewthumb4", 1},
    {"viewthumb5", 1},
    {"folder", 3},
    {"slidshow", 3},
    {"zoom", 1},
    {"line", 1},
    {"findborder", 3},
    {"treeviewborder", 1},
    {"zoompos", 1},
    {"EditSecond", 1},
    {"zoomout", 4},
    {"fitin", 4},
    {"zoomin", 4},
    {"EditAudio", 1},
    {"hideleft", 1},
    {"hideright", 1},
    {"Scr_V2_dec", 3},
    {"Scr_V2_inc", 3},
    {"Scr_H2_dec", 3},
    {"Scr_H2_inc", 3},
};

// Layout parts of the main cache: image slot, state, stretch bands (left,
// bottom, right, top, as the support library keeps them) and content insets
// (left, top, right, bottom).
const SkinPartRow kParts[kMainLayoutParts] = {
    {0, 0, {3, 3, 4, 3}, {1, 1, 2, 2}},
    {1, 0, {4, 3, 3, 4}, {3, 3, 2, 2}},
    {2, 0, {3, 3, 3, 3}, {2, 1, 2, 2}},
    {3, 0, {4, 4, 4, 4}, {2, 1, 2, 2}},
    {4, 0, {2, 0, 8, 0}, {0, 0, 0, 0}},
    {5, 0, {0, 2, 0, 2}, {0, 0, 0, 0}},
    {6, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {7, 0, {2, 0, 8, 0}, {0, 0, 0, 0}},
    {8, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {9, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {9, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {10, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {11, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {11, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {12, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {13, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {13, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {14, 0, {5, 5, 5, 5}, {9, 13, 9, 13}},
    {14, 1, {5, 5, 5, 5}, {9, 13, 9, 13}},
    {14, 2, {5, 5, 5, 5}, {10, 14, 8, 12}},
    {15, 0, {15, 7, 15, 8}, {2, 2, 2, 2}},
    {15, 1, {15, 7, 15, 8}, {2, 2, 2, 2}},
    {15, 2, {15, 7, 15, 8}, {2, 2, 2, 2}},
    {16, 0, {7, 1, 8, 8}, {2, 2, 6, 2}},
    {16, 1, {7, 1, 8, 8}, {2, 2, 6, 2}},
    {16, 2, {7, 1, 8, 8}, {2, 2, 6, 2}},
    {17, 0, {1, 1, 2, 1}, {2, 2, 6, 2}},
    {17, 1, {1, 1, 2, 1}, {2, 2, 6, 2}},
    {17, 2, {1, 1, 2, 1}, {2, 2, 6, 2}},
    {18, 0, {7, 8, 8, 1}, {2, 2, 6, 2}},
    {18, 1, {7, 8, 8, 1}, {2, 2, 6, 2}},
    {18, 2, {7, 8, 8, 1}, {2, 2, 6, 2}},
    {19, 0, {15, 7, 15, 8}, {5, 2, 6, 2}},
    {19, 1, {15, 7, 15, 8}, {5, 2, 6, 2}},
    {19, 2, {15, 7, 15, 8}, {6, 3, 5, 1}},
    {20, 0, {14, 12, 15, 12}, {13, 2, 13, 2}},
    {20, 1, {14, 12, 15, 12}, {13, 2, 13, 2}},
    {20, 2, {14, 12, 15, 12}, {13, 2, 13, 2}},
    {21, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {22, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {22, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {23, 0, {5, 2, 5, 5}, {0, 0, 0, 0}},
    {23, 1, {2, 2, 2, 0}, {2, 2, 2, 0}},
    {24, 0, {100, 2, 5, 5}, {100, 0, 0, 0}},
    {25, 0, {9, 9, 9, 9}, {9, 9, 9, 9}},
    {60, 0, {14, 12, 15, 12}, {7, 2, 8, 3}},
    {60, 1, {14, 12, 15, 12}, {7, 2, 8, 3}},
    {60, 2, {14, 12, 15, 12}, {8, 3, 7, 2}},
    {61, 0, {8, 8, 8, 8}, {4, 4, 4, 4}},
    {26, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {27, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {27, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {28, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {29, 0, {3, 5, 5, 5}, {2, 2, 2, 2}},
    {29, 1, {3, 5, 5, 5}, {2, 2, 2, 2}},
};

// Composed buttons, slots 74..95: part per state, icon slot, caption string,
// font, colour scheme, alignment, wrap flag.
const SkinCompositeRecord kButtons[kMainButtonSlots] = {
    {{45, 46, 47, 45}, -1, 94, 1, 1, 15, 0, 0},
    {{17, 18, 19, 17}, -1, 95, 0, 1, 15, 1, 0},
    {{17, 18, 19, 17}, -1, 96, 0, 1, 15, 1, 0},
    {{17, 18, 19, 17}, -1, 97, 0, 1, 15, 1, 0},
    {{32, 33, 34, 32}, -1, 1526, 0, 1, 15, 0, 0},
    {{35, 36, 37, 35}, -1, 1531, 1, 2, 15, 0, 0},
    {{35, 36, 37, 35}, -1, 1532, 1, 2, 15, 1, 0},
    {{45, 46, 47, 32}, -1, 1543, 1, 1, 15, 0, 0},
    {{45, 46, 47, 32}, -1, 2180, 1, 1, 15, 0, 0},
    {{45, 46, 47, 32}, -1, 1557, 1, 1, 15, 0, 0},
    {{-1, -1, -1, -1}, 39, 1566, 0, 3, 5, 0, 0},
    {{-1, -1, -1, -1}, 39, 1524, 0, 3, 5, 0, 0},
    {{-1, -1, -1, -1}, 39, 6022, 0, 3, 5, 0, 0},
    {{-1, -1, -1, -1}, 39, 6023, 0, 3, 5, 1, 0},
    {{-1, -1, -1, -1}, 39, 6024, 0, 3, 5, 0, 0},
    {{-1, -1, -1, -1}, 39, 71, 0, 3, 5, 0, 0},
    {{-1, -1, -1, -1}, 39, 114, 0, 3, 5, 1, 0},
    {{-1, -1, -1, -1}, 40, 1558, 0, 3, 13, 0, 0},
    {{-1, -1, -1, -1}, 40, 1559, 0, 3, 13, 0, 0},
    {{-1, -1, -1, -1}, 39, 1540, 0, 3, 5, 0, 0},
    {{-1, -1, -1, -1}, 39, 1541, 0, 3, 5, 0, 0},
    {{-1, -1, -1, -1}, 39, 6030, 0, 3, 5, 0, 0},
};

// Dialog cache: slots 0..12 pictures without masks, then composed dialog buttons.
const SkinNameRecord kDialogImages[kDialogImageSlots] = {
    {"fileablum", 1},
    {"albumframe", 1},
    {"DialogRgn", 1},
    {"fuview-bg", 1},
    {"radiofrmask", 1},
    {"textline1", 1},
    {"textline2", 1},
    {"loadingbk", 2},
    {"dialogbutton", 4},
    {"shadow_right", 1},
    {"shadow_down", 1},
    {"shadow_corner", 1},
    {"dialogplay", 4},
};

const SkinPartRow kDialogParts[kDialogLayoutParts] = {
    {8, 0, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {8, 1, {9, 9, 9, 9}, {6, 4, 6, 6}},
    {8, 2, {9, 9, 9, 9}, {7, 5, 5, 5}},
    {8, 3, {9, 9, 9, 9}, {7, 5, 5, 5}},
    {0, 0, {2, 2, 2, 2}, {2, 2, 2, 2}},
    {1, 0, {5, 2, 5, 5}, {0, 0, 0, 0}},
    {2, 0, {10, 10, 10, 10}, {2, 2, 2, 2}},
    {3, 0, {22, 18, 18, 23}, {10, 9, 10, 7}},
    {4, 0, {9, 9, 9, 9}, {9, 9, 9, 9}},
    {5, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {6, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {9, 0, {4, 8, 4, 2}, {4, 3, 4, 13}},
    {10, 0, {11, 3, 3, 3}, {11, 3, 3, 3}},
    {11, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {12, 0, {4, 9, 21, 9}, {8, 9, 22, 9}},
    {12, 1, {4, 9, 21, 9}, {8, 9, 22, 9}},
    {12, 2, {4, 9, 21, 9}, {9, 10, 21, 8}},
    {12, 3, {4, 9, 21, 9}, {8, 9, 22, 9}},
};

// Row i is dialog cache slot 13 + i, and its part numbers index kDialogParts, not kParts. For
// example, the row with caption 6019 is the eighth, so it is slot 20, and its parts 14..17 lead to
// the states of "dialogplay"; the other rows use "dialogbutton". A -1 names no part for that
// state.
const SkinCompositeRecord kDialogButtons[kDialogButtonSlots] = {
    {{0, 1, 2, 3}, -1, 6017, 1, 1, 15, 0, 0},
    {{0, 1, 2, 3}, -1, 6017, 1, 1, 15, 0, 0},
    {{0, 1, 2, -1}, -1, 6028, 1, 1, 15, 0, 0},
    {{0, 1, 2, 3}, -1, 6027, 1, 1, 15, 0, 0},
    {{0, 1, 2, -1}, -1, 6021, 1, 1, 15, 0, 0},
    {{0, 1, 2, 3}, -1, 6020, 1, 1, 15, 0, 0},
    {{0, 1, 2, -1}, -1, 6018, 1, 1, 15, 0, 0},
    {{14, 15, 16, 17}, -1, 6019, 1, 1, 14, 0, 0},
    {{0, 1, 2, 3}, -1, 6028, 1, 1, 15, 0, 0},
};

// Caption colours per scheme and button state.
const COLORREF kCaptionColours[kCaptionSchemes][4] = {
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xA19C9C},
    {0x6B615E, 0x993300, 0xAD3838, 0x99A8AC},
    {0xAB6464, 0x993300, 0xAD3838, 0x99A8AC},
    {0x6B615E, 0x6B615E, 0x6B615E, 0x6B615E},
};

// Filled by position: each array is followed by its own row count, main set first, then the dialog
// set. Swapping two arrays of the same row type, or two counts, would still compile, so check the
// order against SkinModuleTables when changing it.
const SkinModuleTables kTables = {kImages,         kMainImageSlots,    kParts,        kMainLayoutParts,
                                  kButtons,        kMainButtonSlots,   kCaptionColours, kCaptionSchemes,
                                  kDialogImages,   kDialogImageSlots,  kDialogParts,  kDialogLayoutParts,
                                  kDialogButtons,  kDialogButtonSlots};

}  // namespace

// Returns the same object whose address the loader hands over; it has static storage, so
// references to it stay valid while the module is loaded.
const SkinModuleTables& BrowserSkinModuleTables() { return kTables; }

// The folder name and the tables go in first because LoadModuleSkinTables takes no arguments and
// works from what was set before it. Its result is passed on unchanged.
int LoadBrowserSkinTables() {
    SetModuleSkinFolderName("UI\\");
    SetSkinModuleTables(&kTables);
    return LoadModuleSkinTables();
}

// Computes the size in two layers: a floor from the minimum and the background image, then the
// room the icon, insets and caption need, with the larger winning. Buttons without a background
// part take their width from the content alone.
SIZE MeasureSkinButton(int slot, int minWidth, int minHeight) {
    // Rows count from 0 while callers use cache slots, so slot 74 is row 0 and slot 95 is row 21;
    // anything outside that range is refused before kButtons is indexed.
    const int index = slot - kMainImageSlots;
    if (index < 0 || index >= kMainButtonSlots)
        return SIZE{0, 0};
    const SkinCompositeRecord& row = kButtons[index];
    SkinButtonLayout& layout = TheSkinButtonLayout();
    SkinImageTable& images = TheSkinImageTable();
    // Only the part of the first state is measured, so the states of a button are expected to
    // share one size.
    const int part = row.parts[0];
    // Icon buttons carry part -1. The null test on the layout's answer is what keeps that -1 from
    // being used as an index into kParts further down.
    const bool hasPart = layout.GetPartPair(part) != nullptr;
    int pw = 0, ph = 0;
    if (hasPart)
        layout.GetImageSize(&pw, &ph, part);
    // Every call starts afresh from the minimum and the part's image.
    int storedWidth = std::max(minWidth, pw), storedHeight = std::max(minHeight, ph);

    int contentWidth = 0, contentHeight = 0;
    if (row.icon >= 0) {
        int iw = 0, ih = 0;
        GetSkinImageSize(images.Find(row.icon, 0), &iw, &ih);
        // The icon's width plus 4 pixels is set aside ahead of the caption: an icon 16 wide takes
        // 20.
        contentWidth = iw + 4;
        contentHeight = ih;
    }
    // Insets are left, top, right, bottom. Only content[0] and content[2] are used below; the top
    // and bottom insets do not add to the height.
    const SkinPartRow* insets = hasPart ? &kParts[part] : nullptr;
    char caption[261] = "";
    ResLibrary::LoadString(row.stringId, caption, sizeof caption);
    LOGFONTA font = {};
    ResLibrary::GetLogFont(&font, row.font);
    int captionWidth = 0, captionHeight = 0;
    // With a fixed width the caption has to fit the room that is left. Slot 75 uses part 17 with
    // insets 9 and 9, so a background image 100 wide leaves 100 - 9 - 9 = 82. Without a part the
    // room comes from minWidth: 120 with an icon 16 wide leaves 120 - 20 = 100.
    if (row.fixedWidth) {
        int available = insets ? pw - insets->content[0] - insets->content[2] : minWidth;
        available -= contentWidth;
        // The floor of 1 keeps a narrow button from passing zero or a negative width; -1 in
        // particular is the value the other branch passes when there is no width limit.
        COrloExtention::GetStringSize(caption, &font, &captionWidth, &captionHeight, std::max(1, available));
    } else {
        // Here the button grows with its caption, so the side insets count as content. Slot 74
        // uses part 45 with insets 7 and 8: a caption 60 wide needs 60 + 15 = 75.
        if (insets)
            contentWidth += insets->content[0] + insets->content[2];
        COrloExtention::GetStringSize(caption, &font, &captionWidth, &captionHeight, -1);
    }
    const int width = contentWidth + captionWidth, height = std::max(contentHeight, captionHeight);
    // Without a part, minWidth is dropped and the width is exactly icon, gap and caption: 16 + 4 +
    // 50 gives 70 even if the minimum was 120. With a part, the image width and minWidth remain
    // lower bounds.
    storedWidth = hasPart ? std::max(storedWidth, width) : width;
    // Unlike the width, the height keeps minHeight as a lower bound for both kinds of button.
    storedHeight = std::max(storedHeight, height);
    // Stored under the cache slot, not the row index, so the key matches the one callers pass in.
    images.StoreButtonSize(slot, storedWidth, storedHeight);
    return SIZE{storedWidth, storedHeight};
}

}  // namespace browser

namespace browser {

// Empties the main cache only; the dialog cache is not touched here.
void OnBrowserSkinStyleChanged() { TheSkinImageTable().FreeAll(); }

}  // namespace browser
