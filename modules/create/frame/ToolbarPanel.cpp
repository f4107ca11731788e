// The toolbar above the canvas: fourteen buttons, the zoom slider, and the
// rotation and layer-order drop-down menus.
#include "CreateFrame.h"

#include "CreateIds.h"
#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"

namespace create {

namespace {

// Index 0 is the zoom slider.
constexpr ToolbarItemSpec kItems[ToolbarPanel::kItems] = {
    {"scr_zoom", 0, -1},      {"Copy", 280, 37},    {"Paste", 281, 38},   {"Undo", 282, 39},
    {"Redo", 283, 40},        {"rotateLeft", 570, 41}, {"rotateRight", 571, 83}, {"Mirror", 285, 42},
    {"Order", 286, 43},       {"Save", 287, 44},    {"Delete", 288, 45},  {"Close", 289, 46},
    {"zoomout", 309, 85},     {"fitin", 311, 86},   {"zoomin", 310, 87},
};
constexpr int kNoMargins[4] = {0, 0, 0, 0};

constexpr ToolbarTable kCreateTable = {kItems, 304, 308, "Order"};

}  // namespace

// A table set from outside replaces the names, pictures, captions and menu commands. It needs
// kItems entries with the slider at index 0, since the loops below run from 1 to kItems - 1
// without asking for its length.
const ToolbarTable* ToolbarPanel::table() const { return table_ ? table_ : &kCreateTable; }

// Reads the built-in array, not table(). The qualified create::kItems is that array, while plain
// kItems inside the class is the number of entries.
const char* ToolbarPanel::ItemName(int index) {
    return index >= 0 && index < kItems ? create::kItems[index].name : nullptr;
}

int ToolbarPanel::OnCreate() {
    for (int i = 1; i < kItems; ++i) {
        buttons_[i] = TrlFindControl(window_, table()->items[i].name);
        char caption[128] = "";
        // When the string cannot be loaded, the control keeps the text and format it has.
        if (ResLibrary::LoadString(table()->items[i].caption, caption, sizeof caption) > 0) {
            // Centred both ways and wrapped: the longer captions take two lines.
            TrlSetCaptionFormat(window_, table()->items[i].name, 4 | 1 | 16);
            TrlSetControlText(window_, table()->items[i].name, caption);
            TrlSetCaptionStyle(window_, table()->items[i].name, 0);
        }
    }
    zoom_.Attach(window_, "scr_zoom", 6, -1, 0, nullptr);
    zoom_.SetRange(-15, 15, 1);
    // Zero is the middle of the range -15 to 15.
    zoom_.SetPos(0, 1);
    TrlEnableScroll(window_, "scr_zoom", 0);
    zoom_.CaptureLayout();
    zoom_.Show(SW_SHOW);
    zoom_.RaiseParts();
    return 1;
}

// Index -1 stands for the whole toolbar and calls back once per item, slider included. Other
// indexes outside the table, and buttons the screen does not have, are ignored.
void ToolbarPanel::EnableItem(int index, int enable) {
    if (index == -1) {
        for (int i = 0; i < kItems; ++i)
            EnableItem(i, enable);
        return;
    }
    if (index == 0) {
        HWND bar = TrlFindControl(window_, "scr_zoom");
        // A screen may have no window of that name; the slider's track then takes its place.
        if (!bar)
            bar = zoom_.GetPart(kPartTrack);
        if (bar)
            EnableWindow(bar, enable ? TRUE : FALSE);
        return;
    }
    if (index > 0 && index < kItems && buttons_[index])
        EnableWindow(buttons_[index], enable ? TRUE : FALSE);
}

// A missing control and an index out of range both answer 0, the same as a disabled one.
int ToolbarPanel::IsItemEnabled(int index) const {
    HWND w = nullptr;
    if (index == 0)
        w = TrlFindControl(window_, "scr_zoom");
    else if (index > 0 && index < kItems)
        w = buttons_[index];
    return w && IsWindowEnabled(w) ? 1 : 0;
}

HGLOBAL ToolbarPanel::SetBackground(HGLOBAL dib) {
    if (!dib)
        return SkinPanel::SetBackground(dib);
    // The zoom bar's plate goes into the new background first.
    RECT plate = {};
    // "zoompos" is read for its rectangle alone; without it or its picture the background goes on
    // unpainted.
    if (HWND place = TrlFindControl(window_, "zoompos"); place && GetChildRect(place, &plate))
        if (ImagePair* pair = TheSkinImageTable().Find(table()->zoomMark, 0)) {
            HGLOBAL drawn = RenderResampleHMaskPair(dib, pair, &plate, kNoMargins);
            if (drawn) {
                COrloExtention::PaintDibOnDib(dib, drawn, &plate);
                GlobalFree(drawn);
            }
        }
    // From here on CropBackground cuts from the new background, zoom plate included, so the faces
    // below must be rendered after this call.
    HGLOBAL old = SkinPanel::SetBackground(dib);
    // Each button: its picture per state over the background under it.
    for (int i = 1; i < kItems; ++i) {
        RECT r = {};
        if (!buttons_[i] || !GetChildRect(buttons_[i], &r))
            continue;
        const int states = TheSkinImageTable().GetStateCount(table()->items[i].image);
        for (int state = 0; state < states && state < 4; ++state) {
            ImagePair* pair = TheSkinImageTable().Find(table()->items[i].image, state);
            HGLOBAL under = pair ? CropBackground(&r) : nullptr;
            if (!under)
                continue;
            RECT local = {0, 0, r.right - r.left, r.bottom - r.top};
            if (HGLOBAL face = RenderResampleHMaskPair(under, pair, &local, kNoMargins)) {
                TrlSetButtonImage(window_, table()->items[i].name, state, face);
                GlobalFree(face);
            }
            GlobalFree(under);
        }
    }
    // Comes last because the slider parts take their background from this panel, which must
    // already hold the new one.
    RepaintZoomParts();
    return old;
}

void ToolbarPanel::RepaintZoomParts() { zoom_.TakeBackground(*this, window_); }

void ToolbarPanel::SetZoomPos(int level) { zoom_.SetPos(level, 1); }

// The screen's own scroll control is asked first; zoom_ answers when there is none to ask.
int ToolbarPanel::GetZoomPos() {
    int minimum = 0, maximum = 0, position = 0;
    if (TrlGetScrollInfo(window_, "scr_zoom", &minimum, &maximum, &position))
        return position;
    return zoom_.GetPos();
}

int ToolbarPanel::OnCommand(int id, int a, int b) {
    if (id == table()->rotateCommand || id == table()->orderCommand)
        return dropDown(id, a, b);
    return 0;
}

// Shows the menu under its button and waits for the choice. The button is held in state 2 while
// the menu is open and set back to 0 on every way out, so no return may be added in between.
int ToolbarPanel::dropDown(int command, int a, int b) {
    const bool rotate = command == table()->rotateCommand;
    const char* button = rotate ? "rotateLeft" : table()->orderButton;
    int first = 0, second = 0;
    // The addresses of two locals travel in the message, so it must be answered before this call
    // returns. Whoever handles it sets them to say which of the first two entries are available;
    // unanswered, both stay 0 and are greyed.
    ModuleFrame::RouteScreenMessage(GetParent(window_), rotate ? 2051 : 2052, reinterpret_cast<WPARAM>(&first),
                 reinterpret_cast<LPARAM>(&second));
    TrlSetButtonState(window_, button, 2);
    HMENU menu = ResLibrary::LoadMenu(rotate ? kMenuRotate : kMenuOrder);
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    int chosen = 0;
    if (popup) {
        if (!first)
            EnableMenuItem(popup, 0, MF_BYPOSITION | MF_GRAYED);
        if (!second)
            EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED);
        RECT r = {};
        HWND w = TrlFindControl(window_, button);
        if (w)
            ::GetWindowRect(w, &r);
        RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        TPMPARAMS params = {};
        params.cbSize = sizeof params;
        // The part of the button that is on the screen is excluded, so a menu without room below
        // opens elsewhere and does not cover it.
        IntersectRect(&params.rcExclude, &r, &screen);
        HWND owner = ShellModule() && ShellModule()->Window() ? ShellModule()->Window() : window_;
        // TPM_RETURNCMD makes the call wait and return the chosen id itself, with 0 when the menu
        // is dismissed.
        chosen = static_cast<int>(TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_VERTICAL | TPM_RIGHTBUTTON, r.left,
                                                   r.bottom, owner, &params));
    }
    if (menu)
        DestroyMenu(menu);
    TrlSetButtonState(window_, button, 0);
    // Menu ids are turned into command numbers by taking off 291: id 293 is sent as 2. A dismissed
    // menu sends nothing.
    if (chosen)
        ModuleFrame::SendCommand(0, chosen - 291, a, b);
    return 1;
}

}  // namespace create
