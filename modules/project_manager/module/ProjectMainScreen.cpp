/*
 * Drives the project manager's main screen and the control panel at its right side. The screen
 * keeps its pieces to three anchored rectangles captured when it is built, and Relayout puts
 * everything back in place from them whenever the frame changes. A timer and mouse moves open and
 * close the parts that hide themselves, while the docked folder browser is steered by messages and
 * its state is carried between activations in one shared value. The control panel turns an XML
 * tree into rows of buttons, one per project type, and a click on a row asks the project manager
 * to switch type. Both halves reach each other through the one global screen pointer, so the
 * screen must be constructed before its panel is created.
 */
#include "ProjectMainScreen.h"

#include "ProjectManagerModule.h"
#include "SOBJProject.h"

#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "project_engine/DockedPanel.h"
#include "support/AppShell.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace project {

namespace {

// The mini browser's messages.
enum : unsigned {
    // The argument travels as an address in the first parameter: a RECT for attach, move and
    // window rectangle, an int for the visibility and auto-hide messages. Show, hide and front
    // carry none.
    kMiniAttach = 0,
    kMiniShow = 2,
    kMiniHide = 3,
    kMiniMove = 4,
    kMiniIsVisible = 7,
    kMiniWindowRect = 17,
    kMiniSetAutoHide = 19,
    kMiniFront = 20,
};

// The order is shared with kAnchors and with the offsets_ and sizes_ arrays, which are indexed by
// the same part number, so an entry added here needs its anchor at the same place.
constexpr const char* kPartNames[ProjectMainScreen::kParts] = {"albumseparator", "w_0", "controlpanel"};
// Anchor bits (1 left, 2 right, 4 top, 8 bottom): the separator keeps to the
// left, the panel and its edge to the right, all three over the full height.
constexpr unsigned kAnchors[ProjectMainScreen::kParts] = {13, 14, 14};
// Limits for the frame's left edge, counted from the left of the work window. With the 11 pixels
// before the panel taken off, its width runs from 105 to 188 when dragged.
constexpr int kSeparatorLeast = 116, kSeparatorMost = 199;
// The skin table's pictures: the wizard button, the folder-panel tab, the right-edge tab.
constexpr int kElementWizardButton = 2, kElementFolderTab = 9, kElementRightTab = 10, kElementCheckBox = 11;
// A COLORREF holds blue in the high byte and red in the low one, so 0x92493C is red 3C, green 49,
// blue 92.
constexpr COLORREF kWizardTextColour = 0x92493C, kWizardTextLit = 0xAD3838;
// The row height is the step from row to row; the buttons are made 2 pixels lower, which leaves a
// gap between them.
constexpr int kItemRowHeight = 24, kItemIndent = 12;
constexpr COLORREF kStripColour = RGB(0xB4, 0xC3, 0xDC);
// The docked folder panel starts this far right in the work window.
constexpr int kFolderPanelLeft = 11;

// Set by the screen's constructor and cleared by its destructor. The panel code tests it before
// use and falls back to an empty LOGFONTA when it is null.
ProjectMainScreen* g_screen = nullptr;

// The result comes back through an address squeezed into a long, which is 32 bits on Windows, so
// this scheme depends on 32-bit pointers. The value stays 0 when nothing fills it in.
long sharedValue(long key) {
    long value = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, key, reinterpret_cast<long>(&value));
    return value;
}
void setSharedValue(long key, long value) { InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, key, value); }

long mini(unsigned message, long w = 0, long l = 0) { return InterfaceOBJ(kMiniBrowserObject, message, 0, w, l); }
// Starts from 0, so a browser that does not answer counts as hidden.
int miniVisible() {
    int shown = 0;
    mini(kMiniIsVisible, reinterpret_cast<long>(&shown));
    return shown;
}

HWND workWindow() { return g_IDirector ? g_IDirector->GetWorkWnd() : nullptr; }
HWND mainWindow() { return g_IDirector ? g_IDirector->GetMainWnd() : nullptr; }
bool managerCurrent() { return g_IDirector && TheModule() && g_IDirector->GetCurModule() == TheModule(); }

// A null window gives an all-zero rectangle, so callers can go on with a size of 0 instead of
// testing the handle.
RECT clientOf(HWND window) {
    RECT r{};
    if (window)
        GetClientRect(window, &r);
    return r;
}

// A window's rectangle in another window's client coordinates.
RECT rectIn(HWND window, HWND reference) {
    RECT r{};
    GetWindowRect(window, &r);
    // A RECT is laid out as two POINTs, so both corners are converted in one call; the null source
    // window stands for screen coordinates.
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A press on a button inside the window gives the capture to that child, hence the IsChild test
// beside the direct comparison.
bool holdsCapture(HWND window) {
    HWND capture = GetCapture();
    return capture && window && (capture == window || IsChild(window, capture));
}

// The index itself is packed into the pointer argument; it is not an address. The result stays
// null when no entry is filled in, and callers must test for that.
ProjectModule* displayEntry(int index) {
    ProjectModule* entry = nullptr;
    SendProjectManager(PRJ_DISPLAYENTRY, reinterpret_cast<const void*>(intptr_t(index)), &entry);
    return entry;
}
int displayCount() {
    int count = 0;
    SendProjectManager(PRJ_DISPLAYCOUNT, &count);
    return count;
}

// The combo's text for a type: the calendar and the photo book are indented.
std::string comboText(const char* type) {
    if (lstrcmpA(type, "Calendar") == 0)
        return std::string("    ") + type;
    if (lstrcmpA(type, "Folivra") == 0)
        return std::string("  ") + type;
    return type;
}

// A copy of a skin table picture, null when the table has none.
HGLOBAL elementImage(int element, int state) {
    // The caller owns the returned block and must free it or hand it on. The size asked for is the
    // picture's own and the margins are zero, so the resize serves only to make a separate block
    // and leave the skin table's picture alone.
    ImagePair* pair = TheSkinImageTable().Find(element, state);
    if (!pair || !pair->image)
        return nullptr;
    SIZE size{};
    {
        DibView view(pair->image);
        if (!view)
            return nullptr;
        size = {view.width, view.height};
    }
    const int margins[4] = {0, 0, 0, 0};
    return ResizeDibKeepBorders(pair->image, &size, margins);
}

}  // namespace

ProjectMainScreen* TheMainScreen() { return g_screen; }

void UpdateFolderPanelMenuText() {
    if (ProjectManagerModule* module = TheModule())
        module->UpdateFolderPanelMenuText();
}

void ShowDockedFolderPanel(HWND frame, int show, int autoHide, int width, int* docked) {
    ShowDockedPanel(frame, show, autoHide, width, docked, &UpdateFolderPanelMenuText);
}

// ---------------------------------------------------------------------------
// The control panel.

ProjectControlPanel::ProjectControlPanel() : SkinPanel(kPanelScreen) {}

// The combo screen is a child of the panel's window, and Windows destroys children with their
// parent, so the handle may already be dead here; IsWindow guards against that.
ProjectControlPanel::~ProjectControlPanel() {
    if (combo_ && IsWindow(combo_))
        DestroyWindow(combo_);
}

// Builds in an order the later steps rely on: the tree first, since it names the check box and the
// rows, then the check box and label, then the combo, and last the texts and buttons drawn from
// all of these.
int ProjectControlPanel::OnCreate() {
    char path[MAX_PATH];
    GetModuleFolder(path);
    lstrcatA(path, kControlPanelFile);
    tree_ = std::make_unique<ControlPanelXml>(path);
    // A missing file leaves the tree empty; the buttons still work.
    if (tree_->LoadTree() && tree_->Root()) {
        // The root item stands for the check box: its name becomes the control's name, which Event
        // compares against, and its text becomes the label.
        lstrcpynA(autoHideName_, tree_->Root()->name, kTrlNameSize);
        autoHide_ = tree_->AutoHide()[0] == '1';
    }
    RECT box{};
    // The skin's "Autohide" control only supplies the place. The working check box is created
    // there under the name taken from the tree.
    if (TrlGetControlRect(window_, "Autohide", &box)) {
        TrlCreateControl(TRL_CHECKBOX, autoHideName_, window_, WS_CHILD | WS_VISIBLE, box.left, box.top, box.right,
                         box.bottom);
        if (tree_->Root())
            TrlSetControlText(window_, autoHideName_, tree_->Root()->text);
        TrlSetCheck(window_, autoHideName_, autoHide_);
        // The box's pictures: plain, pointer over, and ticked.
        const int slots[3] = {0, 1, 4};
        for (int state = 0; state < 3; ++state)
            if (HGLOBAL image = elementImage(kElementCheckBox, state)) {
                TrlSetButtonImage(window_, autoHideName_, slots[state], image);
                // TrlSetButtonImage leaves the block with the caller, so it is freed here. The
                // picture windows' SetImage works differently: the new picture stays with the
                // window and the old one comes back.
                GlobalFree(image);
            }
    }
    char label[MAX_PATH] = "";
    ResLibrary::LoadString(kStrSelectProject, label, MAX_PATH);
    TrlSetControlText(window_, "TextSelectProject", label);
    // The combo box lies hidden at the wizard button; its list drops over the panel.
    RECT wizard{};
    TrlGetControlRect(window_, "SelectWizard", &wizard);
    combo_ = TrlCreateScreen(GetModuleLayoutPath(), window_, WS_CHILD, kComboScreen, wizard.left + 2, wizard.top + 7, 0);
    if (combo_)
        TrlSetComboExtra(combo_, kTypeCombo, 18);
    // Null means that the handle stored just above is used.
    FillCombo(nullptr);
    UpdateTypeNames();
    return 1;
}

// Searches the whole walk by name without regard to case and returns the first match, or null when
// the tree or the name is missing.
ControlPanelItem* ProjectControlPanel::ItemNamed(const char* name) const {
    if (!tree_ || !name)
        return nullptr;
    for (ControlPanelItem* item = tree_->NextItem(nullptr, 1); item; item = tree_->NextItem(item, 1))
        if (lstrcmpiA(item->name, name) == 0)
            return item;
    return nullptr;
}

// Brings the tree's texts in line with the current type and the display entries, then redraws what
// shows them. It can be called again and again: with three entries and one "SubContent" item the
// first call adds two copies, and the next finds three items and adds none.
void ProjectControlPanel::UpdateTypeNames() {
    ProjectModule* current = CurrentProjectModule();
    if (tree_ && tree_->Root()) {
        const int count = displayCount();
        for (ControlPanelItem* item = tree_->NextItem(nullptr, 1); item; item = tree_->NextItem(item, 1)) {
            if (std::strcmp(item->tag, "Content") == 0) {
                // Its children load before its text changes: the file is searched by the text it had.
                tree_->ExpandItem(item);
                if (current)
                    lstrcpynA(item->text, current->GetProjectTypeName(), sizeof item->text);
            }
            // Only an item that opens its sibling list starts a run. The later ones, copies
            // included, are handled from that first item and skipped when the walk reaches them.
            if (std::strcmp(item->tag, "SubContent") != 0 || item->prevSibling)
                continue;
            // The first "SubContent" names display entry 0; each further entry gets a copy.
            ControlPanelItem* last = item;
            // The end of the run is fixed before the loop, since new copies are linked in behind
            // it.
            while (last->nextSibling && std::strcmp(last->nextSibling->tag, "SubContent") == 0)
                last = last->nextSibling;
            int index = 0;
            for (ControlPanelItem* sub = item;; sub = sub->nextSibling) {
                if (ProjectModule* entry = displayEntry(index))
                    lstrcpynA(sub->text, entry->GetProjectTypeName(), sizeof sub->text);
                ++index;
                if (sub == last)
                    break;
            }
            for (; index < count; ++index) {
                // The copy brings along parent, level and tag. Its child and data pointers are
                // cleared so that two items do not point at the same things.
                auto* copy = new ControlPanelItem(*last);
                copy->firstChild = nullptr;
                copy->data = nullptr;
                copy->index = last->index + 1;
                copy->prevSibling = last;
                copy->nextSibling = last->nextSibling;
                if (last->nextSibling)
                    last->nextSibling->prevSibling = copy;
                last->nextSibling = copy;
                // Names must differ because layoutItems finds a row's button by name. After an
                // item "type_1" with index 1 comes "type_2"; a name without an underscore, such as
                // "type", gets "_2" added.
                std::string name = last->name;
                size_t cut = name.rfind('_');
                name = (cut == std::string::npos ? name : name.substr(0, cut)) + "_" + std::to_string(copy->index);
                lstrcpynA(copy->name, name.c_str(), sizeof copy->name);
                if (ProjectModule* entry = displayEntry(index))
                    lstrcpynA(copy->text, entry->GetProjectTypeName(), sizeof copy->text);
                last = copy;
            }
        }
    }
    // Both come last, as they read the texts just changed.
    layoutItems();
    drawWizardButton();
}

// Hides every row button made so far, then walks the tree and shows one button per visible item
// from the top down. Buttons are kept and found again by name, so collapsing a branch hides its
// rows without destroying them.
void ProjectControlPanel::layoutItems() {
    if (!IsAlive())
        return;
    for (const std::string& name : buttons_)
        if (HWND button = TrlFindControl(window_, name.c_str()))
            ShowWindow(button, SW_HIDE);
    if (!tree_ || !tree_->Root())
        return;
    RECT wizard{}, panel = clientOf(window_);
    TrlGetControlRect(window_, "SelectWizard", &wizard);
    int y = wizard.bottom + 12;
    // The walk starts behind the root, which is shown as the check box and gets no row.
    for (ControlPanelItem* item = tree_->NextItem(tree_->Root(), 0); item; item = tree_->NextItem(item, 0)) {
        if (!tree_->IsItemVisible(item))
            continue;
        // Level 1 starts at x = 10 and level 3 at 10 + 2 * 12 = 34. The right edge is the same for
        // all rows, so deeper ones are narrower.
        const int x = 10 + (item->level - 1) * kItemIndent;
        HWND button = TrlFindControl(window_, item->name);
        if (!button) {
            // This call takes right and bottom edges, while MoveWindow below takes width and
            // height. The button is made without WS_VISIBLE and appears once its text is set.
            button = TrlCreateControl(TRL_BUTTON, item->name, window_, WS_CHILD, x, y, panel.right - 10,
                                      y + kItemRowHeight - 2);
            buttons_.push_back(item->name);
            SIZE size{panel.right - 10 - x, kItemRowHeight - 2};
            for (int state = 0; state < 3; ++state)
                if (HGLOBAL image = elementImage(kElementWizardButton, state)) {
                    const int margins[4] = {4, 4, 4, 4};
                    if (HGLOBAL fitted = ResizeDibKeepBorders(image, &size, margins)) {
                        TrlSetButtonImage(window_, item->name, state, fitted);
                        GlobalFree(fitted);
                    }
                    GlobalFree(image);
                }
        } else {
            MoveWindow(button, x, y, panel.right - 10 - x, kItemRowHeight - 2, TRUE);
        }
        TrlSetControlText(window_, item->name, item->text);
        ShowWindow(button, SW_SHOW);
        y += kItemRowHeight;
    }
}

// Paints the current type's name into the button's three state pictures, since the text is part of
// the picture. Each is stretched to the button with a 4 pixel border kept. Without a current
// module the name is empty, and a state the skin lacks is left as it was.
void ProjectControlPanel::drawWizardButton() {
    if (!IsAlive())
        return;
    ProjectModule* current = CurrentProjectModule();
    const char* name = current ? current->GetProjectTypeName() : "";
    RECT rect{};
    if (!TrlGetControlRect(window_, "SelectWizard", &rect))
        return;
    LOGFONTA font = g_screen ? g_screen->Font() : LOGFONTA{};
    for (int state = 0; state < 3; ++state) {
        HGLOBAL image = elementImage(kElementWizardButton, state);
        if (!image)
            continue;
        SIZE size{rect.right - rect.left, rect.bottom - rect.top};
        const int margins[4] = {4, 4, 4, 4};
        HGLOBAL fitted = ResizeDibKeepBorders(image, &size, margins);
        GlobalFree(image);
        if (!fitted)
            continue;
        TextParam text{};
        SetDefaultTextParam(&text);
        text.colour = state == 1 ? kWizardTextLit : kWizardTextColour;
        text.format = 15;  // centred both ways
        DrawTextOnDib(fitted, name, &font, &text);
        TrlSetButtonImage(window_, "SelectWizard", state, fitted);
        GlobalFree(fitted);
    }
    InvalidateRect(window_, nullptr, FALSE);
}

// Turns the value into 0 or 1 and keeps the tick in step with it. The field changes even when the
// window is gone.
void ProjectControlPanel::setAutoHide(int on) {
    autoHide_ = on ? 1 : 0;
    if (IsAlive())
        TrlSetCheck(window_, autoHideName_, autoHide_);
}

// Takes check box changes and row clicks, and returns 1 for those it dealt with, 0 for others.
int ProjectControlPanel::Event(int kind, const char* name, int value) {
    if (kind == kEventCheckBox && name && lstrcmpiA(name, autoHideName_) == 0) {
        // WatchPointer does nothing while the capture lies within the panel, so it is let go
        // before the hiding rule changes.
        if (holdsCapture(window_))
            ReleaseCapture();
        // Stored before the relayout is asked for, because Relayout reads the panel's setting to
        // choose between the tab and the panel.
        setAutoHide(value);
        if (g_screen)
            SendMessageA(g_screen->GetParentWindow(), kFrameRelayout, 0, 0);
        if (ProjectModule* current = CurrentProjectModule())
            current->Interface(IFM_PROJECT, PRJ_PANELSHOWN, 4, StateWord());
        return 1;
    }
    if (kind != kEventTreeItem)
        return 0;
    ControlPanelItem* item = ItemNamed(name);
    if (!item)
        return 0;
    // The item's place among its siblings is the display entry it stands for.
    int index = 0;
    // An item with two siblings before it gives index 2, the third display entry. This holds
    // because UpdateTypeNames fills the rows in entry order.
    for (ControlPanelItem* before = item->prevSibling; before; before = before->prevSibling)
        ++index;
    ProjectModule* entry = displayEntry(index);
    if (!entry)
        return 1;
    // A panel that hides itself is collapsed before the type changes under it.
    if (autoHide_ && g_screen && IsWindowVisible(window_)) {
        Show(SW_HIDE);
        if (g_screen->Edge())
            g_screen->Edge()->Show(SW_HIDE);
        if (g_screen->RightTab())
            g_screen->RightTab()->Show(SW_SHOW);
    }
    // A result of 0 lets the heading above the row take the new type's name. The root is left out
    // because its text is the check box label.
    if (SendProjectManager(PRJ_MAKECURRENT, entry) == 0 && item->parent && item->parent != tree_->Root()) {
        lstrcpynA(item->parent->text, entry->GetProjectTypeName(), sizeof item->parent->text);
        UpdateTypeNames();
    }
    return 1;
}

// Called with the new screen's handle or with null to refill the known one. It empties the list
// before adding, so repeated calls do not pile up entries.
void ProjectControlPanel::FillCombo(HWND screen) {
    // The set-up notice comes while the screen is being made, before its handle is kept.
    if (screen && IsWindow(screen))
        combo_ = screen;
    if (!combo_)
        return;
    // The bits are added to the style the combo already has, not put in its place.
    TrlSetComboStyle(combo_, kTypeCombo, TrlGetComboStyle(combo_, kTypeCombo) | 5);
    TrlSetComboColors(combo_, kTypeCombo, 0xFF6058, 0xFFFFFF);
    LOGFONTA font = g_screen ? g_screen->Font() : LOGFONTA{};
    TrlSetComboFont(combo_, kTypeCombo, font);
    TrlComboResetContent(combo_, kTypeCombo);
    HDC dc = GetDC(combo_);
    // Measured with the font the combo was just given, so the widths match the text shown in the
    // list.
    HFONT measured = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, measured);
    int widest = 0;
    const int count = displayCount();
    for (int i = 0; i < count; ++i) {
        ProjectModule* entry = displayEntry(i);
        if (!entry)
            continue;
        std::string text = comboText(entry->GetProjectTypeName());
        TrlComboAddString(combo_, kTypeCombo, text.c_str());
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    // GDI cannot properly delete a font that is still selected into a device context, so the old
    // one goes back first.
    SelectObject(dc, old);
    DeleteObject(measured);
    ReleaseDC(combo_, dc);
    // The collage program's entry waits for its launcher; without it no entry is added.
    RECT whole = clientOf(combo_);
    // Half the room the widest text leaves, less 2: a client width of 180 and a text of 100 give
    // (180 - 100) / 2 - 2 = 38.
    dropWidth_ = (whole.right - widest) / 2 - 2;
    TrlSetComboDropWidth(combo_, kTypeCombo, dropWidth_);
}

// Marks the current type's row and opens the list. Row numbers are taken as display entry indices,
// matching the order in which FillCombo adds them.
void ProjectControlPanel::DropDownList() {
    if (!combo_ || !IsWindow(combo_))
        return;
    ProjectModule* current = CurrentProjectModule();
    const int count = displayCount();
    for (int i = 0; i < count; ++i)
        TrlComboSetItemSelected(combo_, kTypeCombo, i, displayEntry(i) == current ? 1 : 0);
    // The box shows over the wizard button while its list is open (the list
    // belongs to it); the list's closing hides it again.
    SetWindowPos(combo_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Pressing the drop button opens the list; the user's release on an entry chooses it.
    std::string toggle = std::string(kTypeCombo) + "_tgl";
    // SendMessageA returns after the button has handled the press, so the selection above must
    // already be set.
    if (HWND button = TrlFindControl(combo_, toggle.c_str()))
        SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
}

// ---------------------------------------------------------------------------
// The main screen.

ProjectMainScreen::ProjectMainScreen() : SkinDialog(kMainScreen) {
    // Set this early because the panel, made later in build, asks for the screen's font while it
    // is being created.
    g_screen = this;
    lstrcpynA(font_.lfFaceName, "Arial", LF_FACESIZE);
    // A negative height asks Windows for the character height rather than the cell height.
    font_.lfHeight = -12;
    font_.lfWeight = FW_NORMAL;
}

ProjectMainScreen::~ProjectMainScreen() {
    delete separator_;
    delete panel_;
    delete edge_;
    delete folderTab_;
    delete rightTab_;
    delete leftStrip_;
    // A second screen may have taken over the pointer since, and it must keep it.
    if (g_screen == this)
        g_screen = nullptr;
}

// Replaces the default font's height, character set and face with what the resource library
// offers. Each entry point is optional, and a missing one leaves that default standing.
void ProjectMainScreen::BuildFont() {
    using NameFn = const char* (*)(int);
    using NumberFn = int (*)(int);
    auto name = reinterpret_cast<NameFn>(ResLibrary::Entry(0));
    auto set = reinterpret_cast<NumberFn>(ResLibrary::Entry(3));
    auto height = reinterpret_cast<NumberFn>(ResLibrary::Entry(4));
    // The sign is forced negative, so 14 and -14 both become -14, a character height.
    if (height)
        font_.lfHeight = -std::abs(height(0));
    if (set)
        font_.lfCharSet = BYTE(set(0));
    if (name && name(0) && name(0)[0])
        lstrcpynA(font_.lfFaceName, name(0), LF_FACESIZE);
}

// The parts are made once, on the first successful creation; built_ keeps a later call from making
// them again.
HWND ProjectMainScreen::CreateScreen(HWND host, int x, int y) {
    HWND window = SkinDialog::CreateScreen(host, x, y);
    if (window && !built_)
        build();
    return window;
}

// Works out a part's place for the present client size from the values captured in build, whether
// or not its window exists or is shown.
RECT ProjectMainScreen::PartRect(int part) const {
    RECT c = clientOf(window_);
    RECT r{};
    AnchorRect(&r, &sizes_[part], &offsets_[part], &c, kAnchors[part]);
    return r;
}

void ProjectMainScreen::build() {
    RECT c = clientOf(window_);
    // Records the skin's placement against the present client area. PartRect depends on these
    // values, so this loop must run before its first use below.
    for (int i = 0; i < kParts; ++i) {
        RECT r{};
        TrlGetControlRect(window_, kPartNames[i], &r);
        CaptureLayout(&offsets_[i], &sizes_[i], &r, &c);
    }
    // The starting width, matching the strip from 11 to 161. A width held in the shared value
    // replaces it in readFolderValue.
    width_ = 150;
    RECT strip{11, 0, 161, PartRect(kSeparatorPart).bottom};
    mini(kMiniAttach, reinterpret_cast<long>(&strip));
    readFolderValue();
    if (docked_ && !autoHide_)
        mini(kMiniShow);

    separator_ = new SplitterWnd();
    RECT sep = PartRect(kSeparatorPart);
    separator_->Create(window_, &sep);
    // The bar and the panel's edge are plain strips of the skin's edge colour;
    // the bar keeps it under the pointer too, which rests on it after a drag
    // (a bar without a hovered picture would draw black then).
    const int sepWidth = std::max<int>(sep.right - sep.left, 1);
    // SetImage hands back the picture it replaces, which must be freed here; the new one stays
    // with the window.
    if (HGLOBAL plain = CreateFilledDib(sepWidth, 8, kStripColour, 0))
        if (HGLOBAL old = separator_->SetImage(plain))
            GlobalFree(old);
    separator_->SetHotImage(CreateFilledDib(sepWidth, 8, kStripColour, 0));
    separator_->Show(SW_SHOW);

    panel_ = new ProjectControlPanel();
    RECT cp = PartRect(kPanelPart);
    if (panel_->CreateScreen(window_, cp.left, cp.top)) {
        panel_->MoveTo(&cp, 0);
        panel_->Show(SW_SHOW);
        SendProjectManager(PRJ_PANELWINDOW, nullptr, panel_->GetHwnd());
    }
    edge_ = new PictureWnd();
    RECT e = PartRect(kEdgePart);
    edge_->Create(window_, &e, "", 0);
    if (HGLOBAL plain = CreateFilledDib(std::max<int>(e.right - e.left, 1), 8, kStripColour, 0))
        if (HGLOBAL old = edge_->SetImage(plain))
            GlobalFree(old);
    edge_->Show(SW_SHOW);
    folderTab_ = new PictureWnd();
    // Only a placeholder, as the tabs are hidden until Relayout gives them their place and
    // picture.
    RECT none{0, 0, 1, 1};
    folderTab_->Create(window_, &none, "", 0);
    folderTab_->Show(SW_HIDE);
    rightTab_ = new PictureWnd();
    rightTab_->Create(window_, &none, "", 0);
    rightTab_->Show(SW_HIDE);
    // The strip is a child of the work window because it lies left of the frame, outside this
    // screen. It therefore has to be hidden separately when the screen is deactivated.
    if (HWND work = workWindow()) {
        leftStrip_ = new PictureWnd();
        RECT strip{0, 0, kFolderPanelLeft, std::max<LONG>(clientOf(work).bottom, 1)};
        leftStrip_->Create(work, &strip, "", 0);
        if (HGLOBAL plain = CreateFilledDib(kFolderPanelLeft, 8, kStripColour, 0))
            if (HGLOBAL old = leftStrip_->SetImage(plain))
                GlobalFree(old);
        placeLeftStrip();
    }
    for (PictureWnd* top : {edge_, static_cast<PictureWnd*>(nullptr)})
        if (top && top->GetHwnd())
            SetWindowPos(top->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (panel_->GetHwnd())
        SetWindowPos(panel_->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    TrlSetScreenHook(name_, &ProjectMainScreen::hook, this);
    SetTimer(window_, kAutoHideTimer, 500, nullptr);
    // Relayout returns at once until this is set, so a size message that arrives during the build
    // cannot touch half-made parts.
    built_ = 1;
}

// Unpacks bit 0 as docked, bit 1 as auto-hide and the upper 16 bits as the width: 0x00960001 means
// docked, no auto-hide, 150 wide. Zero counts as nothing stored and leaves the fields alone, and a
// width of 0 keeps the old one.
void ProjectMainScreen::readFolderValue() {
    long value = sharedValue(kKeyFolderPanel);
    if (!value)
        return;
    docked_ = value & 1;
    autoHide_ = (value >> 1) & 1;
    int width = int((unsigned long)value >> 16 & 0xFFFF);
    if (width > 0)
        width_ = width;
}

// Takes up the shared state first, so the browser is shown or hidden by what is stored now and not
// by what this screen last knew.
void ProjectMainScreen::Activate() {
    readFolderValue();
    if (!docked_ || autoHide_)
        mini(kMiniHide);
    else
        mini(kMiniShow);
    placeLeftStrip();
}

// Shown over the work window's full height while the panel is docked and
// the frame starts right of it; hidden otherwise.
void ProjectMainScreen::placeLeftStrip() {
    HWND work = workWindow();
    if (!leftStrip_ || !leftStrip_->GetHwnd() || !work)
        return;
    if (!docked_ || autoHide_ || !managerCurrent()) {
        leftStrip_->Show(SW_HIDE);
        return;
    }
    RECT strip{0, 0, kFolderPanelLeft, clientOf(work).bottom};
    leftStrip_->MoveTo(&strip, 1);
    leftStrip_->Show(SW_SHOW);
}

// Packs the state in the layout readFolderValue expects; docked with auto-hide at width 150 gives
// 0x00960003.
void ProjectMainScreen::Deactivate() {
    if (leftStrip_)
        leftStrip_->Show(SW_HIDE);
    setSharedValue(kKeyFolderPanel, (autoHide_ ? 2 : 0) | (docked_ ? 1 : 0) | long(width_) << 16);
}

// The frame starts right of the 11 pixel strip and the panel, so width 150 gives 161. An undocked
// or self-hiding panel takes no room.
int ProjectMainScreen::LeftOffset() const { return docked_ && !autoHide_ ? width_ + 11 : 0; }

// Moves the left edge and keeps the right one at the work window's edge: in an area 1000 wide, a
// left of 161 leaves a frame of 839.
void ProjectMainScreen::moveFrame(int left) {
    HWND frame = parent_;
    HWND work = workWindow();
    if (!frame || !work)
        return;
    RECT area = clientOf(work);
    MoveWindow(frame, left, 0, area.right - left, area.bottom, TRUE);
}

// docked_ goes by address so that the call can change it.
void ProjectMainScreen::ShowFolderPanel(int show) { ShowDockedFolderPanel(parent_, show, autoHide_, width_, &docked_); }

// Resizes the browser, keeping its top and bottom, and then moves the frame to its new right edge.
// Both use width + 11, and they must agree because Relayout takes width_ back from where the
// screen's left edge lies.
void ProjectMainScreen::SetPanelWidth(int width) {
    HWND work = workWindow();
    RECT panel{};
    mini(kMiniWindowRect, reinterpret_cast<long>(&panel));
    if (work)
        MapWindowPoints(nullptr, work, reinterpret_cast<POINT*>(&panel), 2);
    RECT placed{11, panel.top, width + 11, panel.bottom};
    mini(kMiniMove, reinterpret_cast<long>(&placed), 1);
    width_ = width;
    // A zero wParam asks only for the separator to be redrawn, without a relayout.
    OnMessage(window_, kFrameRefresh, 0, 0);
    moveFrame(width + 11);
}

// When the skin has no picture for the element, the tab is moved and keeps the one it had.
void ProjectMainScreen::placeTab(PictureWnd* tab, int element, const RECT& rect) {
    tab->MoveTo(&rect, 1);
    if (HGLOBAL image = elementImage(element, 0))
        if (HGLOBAL old = tab->SetImage(image))
            GlobalFree(old);
}

// Places all parts for the present size and state, and can be run at any time after the build. The
// steps run from the separator and browser to the panel, then the stacking order, and last the
// right tab, which depends on whether the panel is showing.
void ProjectMainScreen::Relayout() {
    if (!built_ || !IsAlive())
        return;
    RECT c = clientOf(window_);
    HWND work = workWindow();
    if (separator_) {
        RECT sep = PartRect(kSeparatorPart);
        separator_->MoveTo(&sep, 1);
        separator_->Show(docked_ && !autoHide_ ? SW_SHOW : SW_HIDE);
    }
    if (folderTab_) {
        const bool show = autoHide_ && !miniVisible();
        if (show) {
            // Used when the skin has no readable picture for the tab.
            SIZE size{12, 48};
            if (ImagePair* pair = TheSkinImageTable().Find(kElementFolderTab, 0); pair && pair->image) {
                DibView view(pair->image);
                if (view)
                    size = {view.width, view.height};
            }
            RECT sep = PartRect(kSeparatorPart);
            // Centred on the separator's height: from 0 to 600 with a 48 high tab gives a top of
            // 276.
            int top = (sep.bottom - sep.top - size.cy) / 2 + sep.top;
            placeTab(folderTab_, kElementFolderTab, RECT{0, top, size.cx, top + size.cy});
        }
        folderTab_->Show(show ? SW_SHOW : SW_HIDE);
    }
    int hides = autoHide_;
    mini(kMiniSetAutoHide, reinterpret_cast<long>(&hides));
    if (!docked_) {
        mini(kMiniHide);
    } else if (autoHide_) {
        // The browser is only moved to its place here; watchFolderPanel brings it forward when the
        // pointer comes near.
        RECT strip{11, 0, width_ + 11, work ? clientOf(work).bottom : c.bottom};
        mini(kMiniMove, reinterpret_cast<long>(&strip), 0);
    } else if (work) {
        RECT mine = rectIn(window_, work);
        RECT strip{11, 0, mine.left, clientOf(work).bottom};
        // While docked, the width follows the frame: a left edge at 161 gives 150. At 11 or less
        // there is no room for a panel, so the last width is kept.
        if (mine.left > 11)
            width_ = mine.left - 11;
        mini(kMiniMove, reinterpret_cast<long>(&strip), 0);
        mini(kMiniShow);
    }
    if (panel_) {
        RECT cp = PartRect(kPanelPart);
        panel_->MoveTo(&cp, 1);
    }
    if (edge_) {
        RECT e = PartRect(kEdgePart);
        edge_->MoveTo(&e, 1);
    }
    placeLeftStrip();
    // A project module's windows come later than these and would cover them.
    for (PictureWnd* piece : {static_cast<PictureWnd*>(separator_), edge_, folderTab_, rightTab_})
        if (piece && piece->GetHwnd())
            SetWindowPos(piece->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Raised after the others, so the panel ends up above its edge strip and the tabs.
    if (panel_ && panel_->GetHwnd())
        SetWindowPos(panel_->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (rightTab_) {
        if (panel_ && panel_->AutoHide()) {
            SIZE size{12, 48};
            if (ImagePair* pair = TheSkinImageTable().Find(kElementRightTab, 0); pair && pair->image) {
                DibView view(pair->image);
                if (view)
                    size = {view.width, view.height};
            }
            int top = (c.bottom - size.cy) / 2;
            // The tab stands 2 pixels clear of the right edge: a client width of 800 and a 12 wide
            // tab give 786 to 798.
            placeTab(rightTab_, kElementRightTab, RECT{c.right - size.cx - 2, top, c.right - 2, top + size.cy});
            rightTab_->Show(panel_->GetHwnd() && IsWindowVisible(panel_->GetHwnd()) ? SW_HIDE : SW_SHOW);
        } else {
            rightTab_->Show(SW_HIDE);
            // Covers a panel that was collapsed when its auto-hide was switched off; with no tab
            // left to stand for it, it must come back.
            if (panel_ && panel_->GetHwnd() && !IsWindowVisible(panel_->GetHwnd())) {
                panel_->Show(SW_SHOW);
                if (edge_)
                    edge_->Show(SW_SHOW);
            }
        }
    }
}

// A passing state: a later Relayout or pointer check can show the tabs again.
void ProjectMainScreen::HideTabs() {
    if (folderTab_)
        folderTab_->Show(SW_HIDE);
    if (rightTab_)
        rightTab_->Show(SW_HIDE);
}

// Opens or closes a self-hiding panel by the pointer, given in this screen's client coordinates.
// Panel and edge strip change together, and the right tab is shown exactly when they are hidden.
void ProjectMainScreen::watchControlPanel(POINT p) {
    if (!panel_ || !panel_->AutoHide() || !panel_->GetHwnd())
        return;
    const bool shown = IsWindowVisible(panel_->GetHwnd()) != 0;
    RECT area = PartRect(kPanelPart);
    RECT c = clientOf(window_);

    // The panel and the edge strip right of it keep a shown panel open: the
    // pointer that brought it out at the edge must not hide it again.
    RECT kept = area;
    kept.right = c.right;
    // With the panel from 650 to 790 in a client area 800 wide, an open panel stays for x from 650
    // to 799, while a closed one opens only from 790 to 799. PtInRect leaves out the right and
    // bottom edges.
    if (shown && !PtInRect(&kept, p)) {
        panel_->Show(SW_HIDE);
        if (edge_)
            edge_->Show(SW_HIDE);
        if (rightTab_)
            rightTab_->Show(SW_SHOW);
    } else if (!shown && p.x >= area.right && p.x < c.right && p.y >= c.top && p.y < c.bottom) {
        panel_->Show(SW_SHOW);
        if (edge_)
            edge_->Show(SW_SHOW);
        if (rightTab_)
            rightTab_->Show(SW_HIDE);
        InvalidateRect(panel_->GetHwnd(), nullptr, TRUE);
    }
}

// Does for the folder browser what watchControlPanel does for the panel, but in screen
// coordinates, the form the browser's rectangle comes in.
void ProjectMainScreen::watchFolderPanel() {
    if (!autoHide_)
        return;
    const int visible = miniVisible();
    RECT panel{};
    mini(kMiniWindowRect, reinterpret_cast<long>(&panel));
    POINT p{};
    GetCursorPos(&p);
    // A shown browser is kept open by its own area and 15 pixels to its left. A hidden one reacts
    // only to those 15 pixels, so crossing the place where it would lie does not bring it out.
    RECT hot = panel;
    if (visible)
        hot.left -= 15;
    else
        hot = RECT{panel.left - 15, panel.top, panel.left, panel.bottom};
    const bool inside = PtInRect(&hot, p) != 0;
    if (inside)
        mini(kMiniFront);
    else if (visible)
        mini(kMiniHide);
    if (folderTab_)
        folderTab_->Show(inside ? SW_HIDE : SW_SHOW);
}

// Run by the timer and by mouse moves. The timer is needed because a pointer that has left the
// window sends it no more moves.
void ProjectMainScreen::WatchPointer() {
    if (!IsAlive())
        return;
    // A press or drag inside the panel must not make it vanish under the pointer.
    if (panel_ && holdsCapture(panel_->GetHwnd()))
        return;
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(window_, &p);
    watchControlPanel(p);
    watchFolderPanel();
}

// The context is the screen that build registered.
int ProjectMainScreen::hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context) {
    return static_cast<ProjectMainScreen*>(context)->onHook(hwnd, msg, wParam, lParam);
}

int ProjectMainScreen::onHook(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kMsgSplitterRange: {
        // The frame's left edge may lie between these, in screen coordinates.
        RECT work{};
        if (HWND w = workWindow())
            ::GetWindowRect(w, &work);
        // Both limits go back through addresses in the message parameters, and a null one is
        // skipped. With the work window at 100 they are 216 and 299.
        if (auto* least = reinterpret_cast<int*>(wParam))
            *least = work.left + kSeparatorLeast;
        if (auto* most = reinterpret_cast<int*>(lParam))
            *most = work.left + kSeparatorMost;
        return 1;
    }
    case kMsgSplitterMoved: {
        HWND work = workWindow();
        // lParam is the distance dragged, added to the frame's present left edge. From 161 a drag
        // of 60 gives 221, which the clamp cuts to 199, for a panel width of 188.
        int left = (work && parent_ ? rectIn(parent_, work).left : LeftOffset()) + int(lParam);
        left = std::clamp(left, kSeparatorLeast, kSeparatorMost);
        SetPanelWidth(left - 11);
        return 1;
    }
    case WM_SIZE:
        Relayout();
        return 0;
    case WM_TIMER:
        // Nothing slides in or out while another module is current, a drag is under way or a
        // wizard screen is open.
        if (wParam == kAutoHideTimer) {
            if (managerCurrent() && !GetCapture() && !TrlFindScreen(kWizardScreen) && !TrlFindScreen(kWizardMiniScreen))
                WatchPointer();
            return 1;
        }
        return 0;
    case WM_MOUSEMOVE:
        if (!GetCapture())
            WatchPointer();
        return 0;
    default: return 0;
    }
}

// Check box and radio notices that arrive at this screen are passed on to the panel, which decides
// whether they are its own.
int ProjectMainScreen::OnNotify(HWND, UINT code, const char* name, LPARAM param) {
    switch (code) {
    case TRLN_PAINT: return 1;
    case TRLN_CHECKED: return panel_ ? panel_->Event(kEventCheckBox, name, int(param)) : 0;
    case TRLN_RADIO: return panel_ ? panel_->Event(kEventRadio, name, int(param)) : 0;
    case TRLN_RESIZED:
        if (IsAlive())
            SetActiveWindow(window_);
        Relayout();
        return 1;
    default: return 0;
    }
}

int ProjectMainScreen::Close(WPARAM, LPARAM) {
    // Stopped while the window handle is still known, before the frame's teardown is handled.
    if (window_)
        KillTimer(window_, kAutoHideTimer);
    FrameDestroyed();
    return 1;
}

// Answers the frame's messages. The current module is looked up once and may be null, so each case
// that uses it tests it first.
int ProjectMainScreen::OnMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProjectModule* current = CurrentProjectModule();
    switch (msg) {
    case kFrameRelayout:
        if (!IsAlive())
            return 0;
        Relayout();
        return 1;
    case kFrameRefresh:
        if (separator_ && separator_->GetHwnd())
            InvalidateRect(separator_->GetHwnd(), nullptr, FALSE);
        if (!wParam)
            return 1;
        // Laying out and redrawing are put off while the screen cannot be seen or the main window
        // is minimised; the background is dropped instead and 0 is returned.
        if (IsAlive() && IsWindowVisible(window_) && !(mainWindow() && IsIconic(mainWindow()))) {
            Relayout();
            RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
            if (current)
                current->Interface(IFM_PROJECT, PRJ_RELAY2054, long(wParam), long(lParam));
            return 1;
        }
        DropBackground();
        return 0;
    case kFrameRebuildBackground:
        return 1;
    case kFrameTogglePanel:
        // While the panel hides itself, the pointer decides when it shows, so the command is
        // accepted without effect.
        if (autoHide_)
            return 1;
        // 1 shows, 2 hides and 3 switches: an undocked panel takes this branch and a docked one
        // falls to the next.
        if (wParam == 1 || (wParam == 3 && !docked_))
            ShowFolderPanel(1);
        else if (wParam == 2 || wParam == 3)
            ShowFolderPanel(0);
        return 1;
    case kFrameLeftOffset:
        if (auto* left = reinterpret_cast<int*>(wParam))
            *left = LeftOffset();
        return 1;
    case kFrameAutoHide:
        if (wParam) {
            // The flag changes before the frame moves, because a resize on the way can run
            // Relayout, which reads it. The frame then takes the full width.
            autoHide_ = 1;
            mini(kMiniFront);
            mini(kMiniHide);
            moveFrame(0);
        } else {
            // Leaving auto-hide always docks the panel, so the frame is moved right to make room
            // for it.
            autoHide_ = 0;
            docked_ = 1;
            mini(kMiniShow);
            moveFrame(width_ + 11);
        }
        Relayout();
        return 1;
    case kFrameNothing: return 1;
    case kFrameUiState1:
    case kFrameUiState0:
        if (current)
            current->Interface(IFM_PROJECT, msg == kFrameUiState1 ? PRJ_RELAY2105 : PRJ_RELAY2107, long(wParam),
                               long(lParam));
        return 1;
    case kFrameCloseQuery:
        if (!current)
            return 1;
        SetSkipSaveQuestionOnce();
        return current->QuerySaveChanges();
    case kFrameActivate:
        Activate();
        return 1;
    case kFrameDeactivate:
        Deactivate();
        return 1;
    case WM_KEYDOWN:
        if (wParam == VK_F1)
            InterfaceOBJ(SOBJID_MENUBAR, IFM_HELP, 0, kHelpTopic, 0);
        return 1;
    case WM_COMMAND: {
        // A click on one of the panel's item buttons names the button.
        // (A menu's command carries a small number instead of a name.)
        const char* control = wParam > 0xFFFF ? reinterpret_cast<const char*>(wParam) : nullptr;
        // Windows keeps the lowest 64 KB of addresses unmapped, so a value up to 0xFFFF cannot be
        // a string. The name must also belong to a tree item; commands from other buttons return
        // 0.
        if (panel_ && control && panel_->ItemNamed(control))
            return panel_->Event(kEventTreeItem, control, 0);
        return 0;
    }
    default: return 1;
    }
}

}  // namespace project
