// The calendar's tables differ from the other project module's in a few
// rows: the photo-edge button takes image 15, the order button image 39,
// the two composite buttons are 40 and 41, the edge and clip-art button
// elements share one set of margins, and the dialog buttons have the
// calendar's captions. The other rows are the shared ones.
#include "CalendarSkinTables.h"

#include "project_engine/ProjectSkinTables.h"

#include <array>

namespace calendar {

namespace {

std::array<SkinNameRecord, kCalendarImageCount> makeImages() {
    const SkinModuleTables& shared = ProjectModuleSkinTables();
    std::array<SkinNameRecord, kCalendarImageCount> images{};
    for (int i = 0; i < 39; ++i)
        images[i] = shared.images[i];
    images[15] = {"PhoEdg_button-", 4};
    images[39] = {"calebutton9-", 4};
    return images;
}

std::array<SkinPartRow, kCalendarElementCount> makeElements() {
    const SkinModuleTables& shared = ProjectModuleSkinTables();
    std::array<SkinPartRow, kCalendarElementCount> elements{};
    for (int i = 0; i < kCalendarElementCount; ++i)
        elements[i] = shared.buttonParts[i];
    for (int i = 24; i <= 29; ++i) {
        const bool pressed = (i - 24) % 3 == 2;
        elements[i] = {i < 27 ? 15 : 16, (i - 24) % 3, {23, 5, 5, 5}, {23, 3, 8, 1}};
        if (pressed)
            elements[i].content[0] = 24, elements[i].content[1] = 5, elements[i].content[2] = 7,
            elements[i].content[3] = 0;
    }
    return elements;
}

std::array<SkinCompositeRecord, kProjectSkinStateItemCount> makeStateItems() {
    const SkinModuleTables& shared = ProjectModuleSkinTables();
    std::array<SkinCompositeRecord, kProjectSkinStateItemCount> items{};
    for (int i = 0; i < kProjectSkinStateItemCount; ++i) {
        items[i] = shared.stateItems[i];
        items[i].stringId = i == 1 ? 1559 : 1558;
    }
    return items;
}

const std::array<SkinNameRecord, kCalendarImageCount> kImages = makeImages();
const std::array<SkinPartRow, kCalendarElementCount> kElements = makeElements();
const std::array<SkinCompositeRecord, kProjectSkinStateItemCount> kStateItems = makeStateItems();

// Composite buttons 40 and 41: the edge and clip-art buttons, captioned from
// the resource library, caption colour row 1, centred without an icon.
const SkinCompositeRecord kButtons[kCalendarButtonCount] = {
    {{24, 25, 26, 24}, -1, 1550, 0, 1, 15, 0, 0},
    {{27, 28, 29, 27}, -1, 1557, 0, 1, 15, 0, 0},
};

SkinModuleTables makeTables() {
    const SkinModuleTables& shared = ProjectModuleSkinTables();
    SkinModuleTables t = shared;
    t.images = kImages.data();
    t.imageCount = kCalendarImageCount;
    t.buttonParts = kElements.data();
    t.buttonPartCount = kCalendarElementCount;
    t.buttons = kButtons;
    t.buttonCount = kCalendarButtonCount;
    t.stateItems = kStateItems.data();
    t.stateItemCount = kProjectSkinStateItemCount;
    return t;
}

const SkinModuleTables kTables = makeTables();

}  // namespace

const SkinModuleTables& CalendarSkinTables() { return kTables; }

}  // namespace calendar
