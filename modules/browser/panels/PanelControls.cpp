/*
 * Runs a panel's buttons from a static record table, with places_ holding the window and layout of
 * the record at the same index. Build must come first, since Move and PaintButtons skip any entry
 * whose window it did not find. Move then works from the captured offsets, and PaintButtons
 * composes pictures from the panel's background and the skin images.
 */
#include "PanelControls.h"

#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

namespace browser {

namespace {

// The control's rectangle in the panel's window coordinates.
RECT placeOnPanel(HWND control, HWND panel) {
    RECT c = {}, p = {};
    ::GetWindowRect(control, &c);
    ::GetWindowRect(panel, &p);
    // A control at screen position 110, 220 on a panel at 100, 200 comes out at 10, 20.
    OffsetRect(&c, -p.left, -p.top);
    return c;
}

}  // namespace

// Only the pointer is kept, so the table must outlive this object; a count of zero or less gives
// no places.
PanelControls::PanelControls(const ControlRecord* records, int count)
    : records_(records), places_(count > 0 ? static_cast<std::size_t>(count) : 0) {}

void PanelControls::Build(SkinScreen& panel) {
    HWND window = panel.Window();
    RECT panelRect = {};
    ::GetWindowRect(window, &panelRect);
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const ControlRecord& record = records_[i];
        ControlPlace& place = places_[i];
        place = {};
        place.window = TrlFindControl(window, record.name);
        if (place.window) {
            RECT controlRect = {};
            ::GetWindowRect(place.window, &controlRect);
            CaptureLayout(&place.offsets, &place.size, &controlRect, &panelRect);
        }
        place.needsImages = 1;
        TrlSetCaptionFormat(window, record.name, 4);
        if (record.caption != kNoCaption) {
            char caption[261] = "";
            ResLibrary::LoadString(record.caption, caption, sizeof caption);
            TrlSetControlText(window, record.name, caption);
        }
        TrlSetCaptionStyle(window, record.name, 0);
        if (record.kind == kControlCheckBox)
            TrlSetCheck(window, record.name, 0);
    }
}

void PanelControls::Move(SkinScreen& panel, int repaint) {
    RECT client = {};
    ::GetClientRect(panel.Window(), &client);
    for (std::size_t i = 0; i < places_.size(); ++i) {
        ControlPlace& place = places_[i];
        if (!place.window)
            continue;
        RECT rect = placeOnPanel(place.window, panel.Window());
        AnchorRect(&rect, &place.size, &place.offsets, &client, records_[i].anchor);
        // A moved control lies over another part of the background and needs new images; one that
        // stayed put and is hidden keeps its flag as it was.
        if (MoveWindowIfChanged(place.window, &rect, repaint))
            place.needsImages = 1;
        else if (IsWindowVisible(place.window))
            place.needsImages = 0;
    }
}

int PanelControls::MovePanel(SkinPanel& panel, const RECT* rect, int repaint) {
    // The qualified call avoids virtual dispatch: a panel whose own MoveIfChanged calls MovePanel
    // would otherwise recurse without end.
    int moved = panel.SkinPanel::MoveIfChanged(rect, repaint);
    Move(panel, repaint);
    return moved;
}

HGLOBAL PanelControls::SetPanelBackground(SkinPanel& panel, HGLOBAL dib, int lastState) {
    HGLOBAL old = panel.SkinPanel::SetBackground(dib);
    PaintButtons(panel, dib, lastState);
    return old;
}

void PanelControls::PaintButtons(SkinScreen& panel, HGLOBAL background, int lastState) {
    static const int kWhole[4] = {0, 0, 0, 0};
    SkinImageTable& images = TheSkinImageTable();
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const ControlRecord& record = records_[i];
        ControlPlace& place = places_[i];
        if (!place.window || !images.Find(record.image, 0))
            continue;
        RECT rect = placeOnPanel(place.window, panel.Window());
        // lastState is included, so 3 paints four states, 0 to 3. Each bitmap is freed here once
        // the panel has received it.
        for (int state = 0; state <= lastState; ++state) {
            HGLOBAL dib = RenderResampleHMaskPair(background, images.Find(record.image, state), &rect, kWhole);
            if (!dib)
                continue;
            panel.SetButtonStateImage(record.name, state, record.kind, dib);
            GlobalFree(dib);
        }
        place.needsImages = 0;
        InvalidateRect(place.window, nullptr, FALSE);
    }
}

}  // namespace browser
