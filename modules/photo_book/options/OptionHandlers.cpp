/*
 * Handles the option panels beside the book and the pop-ups that offer layouts, backgrounds, edges
 * and frames. A panel button stores the content kind, then openPopup puts a pop-up on an overlay,
 * and its set-up reads that kind to fill the shared dialog grid. A click in the grid reaches
 * OnPopupChoice, which applies the item, updates the preview and closes the pop-up; the grid is
 * retired rather than freed, as one of its cells may still be running. The "ApplyToAll" flag
 * outlives the pop-up and sends a background to the inner pages instead of the shown one.
 */
#include "OptionHandlers.h"

#include "ApplyTemplateChoice.h"
#include "Catalogs.h"
#include "ContentAlbum.h"
#include "ContentPaths.h"
#include "ContentState.h"
#include "DialogRoutines.h"
#include "FolivraModule.h"
#include "OptionPanels.h"
#include "PopupOverlay.h"
#include "TemplateGrid.h"

#include "orlo/OrloDLL.h"
#include "project_engine/ProgressScreen.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "project_engine/SavePrompt.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace folivra {

namespace {

constexpr const char* kThemePanel = "folivra_themeoption";
constexpr const char* kCustomPanel = "folivra_custoption";
constexpr const char* kOptionsPanel = "folivra_options";
constexpr const char* kCustomPopup = "folivra_popup_custom";
constexpr const char* kBackgroundPopup = "folivra_popup_background";
constexpr int kPopupWidth = 370, kCustomPopupHeight = 130, kBackgroundPopupHeight = 147;
constexpr int kPopupRise = 55;
constexpr int kCellBase = 500;
constexpr int kStrViewDesigns = 1605, kStrSelect = 1574, kStrApplyToAll = 1611;
constexpr int kStrLayout = 1563, kStrBackground = 1564, kStrEdges = 1565, kStrFrames = 1568;
constexpr int kStrMaxLayers = 1620, kStrNotPhotoLayer = 1571;
constexpr int kMaxLayers = 100;
// COLORREF stores blue in the high byte: 0x00FF6058 is red 88, green 96, blue 255.
constexpr COLORREF kComboColour = 0x00FF6058;
constexpr COLORREF kApplyToAllColour = 0x006B615E;

// Kept between pop-ups as 0 or 1; the background pop-up's check box is set from it each time it is
// set up.
int g_applyToAll = 0;
int g_clipArtOpen = 0;

// The buffer starts empty, so an id for which nothing is written gives an empty string.
std::string resString(int id) {
    char text[MAX_PATH] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// The third argument may be left out: a format with two placeholders ignores the spare empty
// string. Results longer than MAX_PATH - 1 characters are cut.
std::string formatted(const char* format, const char* a, const char* b, const char* c = "") {
    char out[MAX_PATH] = "";
    std::snprintf(out, sizeof out, format, a, b, c);
    return out;
}

void showMessage(int id) { ResLibrary::MessageBox(id, FrameWindow(), 51, MB_ICONEXCLAMATION); }

// Holds the wait cursor for the length of a scope, early returns included. Copying is barred
// because a copy would put the old cursor back a second time.
class BusyCursor {
public:
    BusyCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~BusyCursor() { SetCursor(previous_); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    HCURSOR previous_;
};

// Adds style bits to those already set and replaces just the first colour; the second is read
// beforehand and written back unchanged.
void styleCombo(HWND screen, const char* combo) {
    TrlSetComboStyle(screen, combo, TrlGetComboStyle(screen, combo) | 5);
    COLORREF first = 0, second = 0;
    TrlGetComboColors(screen, combo, &first, &second);
    TrlSetComboColors(screen, combo, kComboColour, second);
    LOGFONTA font{};
    ResLibrary::GetLogFont(&font, 0);
    TrlSetComboFont(screen, combo, font);
}

// Prefers the window handed in with the event and searches by name if that handle is null or no
// longer a window. The result can still be null.
HWND screenOf(LPARAM l, const char* name) {
    HWND given = reinterpret_cast<HWND>(l);
    return given && IsWindow(given) ? given : TrlFindScreen(name);
}

ProjectEditWnd* pageView() {
    ProjectScreen* book = BookScreen();
    return book ? book->View() : nullptr;
}

// The size is checked before the block is read as a LayeredImage, so a null or too small block
// counts as 0 layers.
int layerCount(HGLOBAL page) {
    int count = 0;
    if (page && GlobalSize(page) >= sizeof(LayeredImage))
        if (auto* image = static_cast<const LayeredImage*>(GlobalLock(page))) {
            count = image->layerCount;
            GlobalUnlock(page);
        }
    return count;
}

// The button of the custom panel a pop-up of `kind` belongs to.
const char* buttonOfKind(unsigned kind) {
    // Edges and frames share one button, hence the default case.
    switch (kind) {
    case kKindLayouts:
        return "SelectLayout";
    case kKindBackgrounds:
        return "SelectBkground";
    default:
        return "SelectFrame";
    }
}

// The pop-up stands left of its button, its top 55 pixels above the button's.
void placePopup(HWND popup, unsigned kind) {
    HWND panel = TrlFindScreen(kCustomPanel);
    HWND button = panel ? TrlFindControl(panel, buttonOfKind(kind)) : nullptr;
    RECT p{};
    ::GetWindowRect(popup, &p);
    // Without the button there is nothing to align to, and the pop-up stays where it was created.
    if (!button)
        return;
    RECT b{};
    ::GetWindowRect(button, &b);
    const int w = p.right - p.left, h = p.bottom - p.top;
    // With the button's corner at (900, 400) and a pop-up 370 wide, this gives (530, 345) on the
    // screen.
    POINT at{b.left - w, b.top - kPopupRise};
    // MoveWindow takes parent coordinates for a child window but screen coordinates for a
    // top-level one, so just the child case is converted.
    if (HWND parent = GetParent(popup); parent && (GetWindowLongPtrA(popup, GWL_STYLE) & WS_CHILD))
        ScreenToClient(parent, &at);
    MoveWindow(popup, at.x, at.y, w, h, TRUE);
}

// NewDialogGrid frees both the current and the retired grid, so this must not run from inside a
// cell of either. The returned pointer is owned by the shared slot and must not be deleted by the
// caller.
TemplateGrid* newPopupGrid() {
    TemplateGrid& grid = NewDialogGrid();
    grid.SetActionHandler([](TemplateGrid& g, TemplateGrid::Action action) {
        OnPopupChoice(g, action == TemplateGrid::Action::DoubleClick);
    });
    return &grid;
}

// The layout's "w_0" and "w_1" controls give the cell rectangles, so the pop-up's screen must have
// been created first. Pictures are loaded last, once there are cells to show them.
void makeCells(TemplateGrid& grid, HWND popup) {
    RECT first{}, across{};
    TrlGetControlRect(popup, "w_0", &first);
    TrlGetControlRect(popup, "w_1", &across);
    grid.SetScrollBarName("AlbumScroll");
    grid.CreateCells("TemplateWnd", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, first, across, first, popup,
                     kCellBase, popup);
    grid.LoadVisible();
}

// Overlay and pop-up for the current content kind; 0 when either cannot be made.
int openPopup(const char* screen, int (*setup)(WPARAM, LPARAM)) {
    BusyCursor wait;
    HWND panel = TrlFindScreen(kCustomPanel);
    HWND overlay = OpenPopupOverlay(panel);
    if (!overlay)
        return 0;
    HWND popup = TrlCreateScreen(LayoutPath(), overlay, WS_POPUP | WS_VISIBLE, screen, 0, 0, 0);
    // The overlay is already up at this point, so a failed pop-up has to take it down again.
    if (!popup) {
        ClosePopupOverlay();
        return 0;
    }
    // Set-up gets the handle directly and runs before the forced redraw, so the first full paint
    // shows the filled grid.
    setup(WPARAM(popup), 0);
    RedrawWindow(popup, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return 1;
}

// Returns 1 once the owner panel was found and the dialog has run; what the user chose in it is
// not reported.
int runOverPanel(const char* panel, const char* dialog) {
    HWND owner = TrlFindScreen(panel);
    if (!owner)
        return 0;
    RunSkinScreen(owner, dialog);
    return 1;
}

// The flag stops a second clip-art dialog from being started while the first one is running; such
// a call returns 1 and opens nothing. Both panels' buttons share it.
int addClipArt(const char* over) {
    if (g_clipArtOpen)
        return 1;
    g_clipArtOpen = 1;
    const int ran = runOverPanel(over, "folivra_selectclipart");
    g_clipArtOpen = 0;
    return ran;
}

// The kind "folivra_options"'s combo names (0 when none).
unsigned kindOfText(const char* text) {
    // The order must follow the content kinds 1 to 4, since the kind is the index plus one: a
    // match with the edges text at index 2 returns 3.
    const int ids[4] = {kStrLayout, kStrBackground, kStrEdges, kStrFrames};
    for (int i = 0; i < 4; ++i)
        if (lstrcmpiA(text, resString(ids[i]).c_str()) == 0)
            return unsigned(i + 1);
    return 0;
}

std::string comboText(HWND screen, const char* combo) {
    char text[MAX_PATH] = "";
    TrlGetComboText(screen, combo, text, sizeof text);
    return text;
}

int sendBook(int command, WPARAM w, LPARAM l) {
    ProjectScreen* book = BookScreen();
    return book ? book->OnCommand(command, int(w), int(l)) : 0;
}

// Shared by the two orientation buttons; `other` names the opposite one. When the user cancels the
// save prompt, the radio group is set back to it and the book keeps its orientation.
int orientation(int command, const char* other) {
    HWND options = TrlFindScreen(kOptionsPanel);
    if (!options)
        return 0;
    if (GetProjectModified()) {
        if (QuerySaveProject(FrameWindow()) == kSaveCancelled) {
            TrlCheckRadio(options, other);
            return 0;
        }
        // Any answer but cancel lets the change go on, so the old book's modified mark is dropped
        // before the command is sent.
        SetProjectModified(0);
    }
    BusyCursor wait;
    sendBook(command, 0, 0);
    return sendBook(202, 0, 0);
}

}  // namespace

int ApplyToAllFlag() { return g_applyToAll; }
void SetApplyToAllFlag(int on) { g_applyToAll = on ? 1 : 0; }

// ---- the theme panel ----

int OnThemePanelCreated(WPARAM, LPARAM l) {
    if (HWND panel = screenOf(l, kThemePanel))
        TrlSetControlText(panel, "SelectThemes", resString(kStrViewDesigns).c_str());
    return 1;
}

// Works just while the content kind is themes. The save prompt comes before the dialog because
// applying a theme rebuilds the book as an untitled one; cancelling leaves it closed.
int OnSelectThemes(WPARAM, LPARAM) {
    if (GetContentKind() != kKindThemes)
        return 0;
    if (GetProjectModified() && QuerySaveProject(FrameWindow()) == kSaveCancelled)
        return 0;
    return runOverPanel(kThemePanel, "folivra_selectthemes");
}

int OnAddClipArt(WPARAM, LPARAM) { return addClipArt(kThemePanel); }

// Reads nothing from the event: it marks the project modified and repaints the page at once.
// Without a page editor it does neither.
int OnNumberPage(WPARAM, LPARAM) {
    if (ProjectEditWnd* view = pageView()) {
        SetProjectModified(1);
        InvalidateRect(view->GetHwnd(), nullptr, TRUE);
        UpdateWindow(view->GetHwnd());
    }
    return 1;
}

int OnShowCaptions(WPARAM, LPARAM l) {
    if (ProjectEditWnd* view = pageView())
        view->SetCaptionsVisible(int(l) != 0, 0, 1);
    return 1;
}

// ---- the custom panel ----

int OnCustomPanelCreated(WPARAM, LPARAM l) {
    HWND panel = screenOf(l, kCustomPanel);
    if (!panel)
        return 1;
    styleCombo(panel, "Customize");
    for (const char* button : {"SelectBkground", "SelectLayout", "SelectFrame"})
        TrlSetControlText(panel, button, resString(kStrViewDesigns).c_str());
    return 1;
}

// The kind must be stored before the pop-up opens, because the set-up and the grid's loading
// depend on it.
int OnSelectBackground(WPARAM, LPARAM) {
    SetContentKind(kKindBackgrounds);
    return openPopup(kBackgroundPopup, &OnBackgroundPopupSetup);
}

int OnSelectLayout(WPARAM, LPARAM) {
    SetContentKind(kKindLayouts);
    return openPopup(kCustomPopup, &OnCustomPopupSetup);
}

int OnSelectFrame(WPARAM, LPARAM) {
    ProjectEditWnd* view = pageView();
    if (!view || !view->Page())
        return 0;
    // The limit is checked before the kind is stored, so a refused click leaves the kind as it
    // was. A page with 99 layers still opens the pop-up; one with 100 shows the message.
    if (layerCount(view->Page()) >= kMaxLayers) {
        showMessage(kStrMaxLayers);
        return 0;
    }
    SetContentKind(IsEdgesChosen() != 0 ? kKindEdges : kKindFrames);
    return openPopup(kCustomPopup, &OnCustomPopupSetup);
}

// Brings the preview in line with the "Customize" combo. The key is the same album name
// OnCustomPopupSetup loads for that kind, so the remembered position belongs to the right album.
int OnCustomizeChanged(WPARAM, LPARAM) {
    HWND panel = TrlFindScreen(kCustomPanel);
    const bool edges = panel && lstrcmpiA(comboText(panel, "Customize").c_str(), resString(kStrEdges).c_str()) == 0;
    const char* key = edges ? "Edges.fls" : "Frames.fls";
    char picture[MAX_PATH] = "";
    ProjectEditWnd* view = pageView();
    // A missing page editor, a failed query and an empty path all lead to the picture that stands
    // for no decoration.
    if (!view || !view->GetCurrentDecoration(picture) || !*picture)
        GetNoOptionPath(picture);
    RememberAlbumPos(key, picture);
    ShowInPreview(kPreviewDecoration, picture);
    return 1;
}

// ---- the pop-ups ----

int OnCustomPopupSetup(WPARAM w, LPARAM) {
    const unsigned kind = GetContentKind();
    HWND popup = reinterpret_cast<HWND>(w);
    if (!popup || !IsWindow(popup))
        popup = TrlFindScreen(kCustomPopup);
    // Kind 0, themes, has no pop-up, and kinds above frames are unknown; both are refused before
    // the shared grid is replaced.
    if (!popup || kind < kKindLayouts || kind > kKindFrames)
        return 0;
    CornerCutRegion(popup, kPopupWidth, kCustomPopupHeight, false);
    placePopup(popup, kind);
    TemplateGrid* grid = newPopupGrid();
    const char* o = OrientationFolder();
    std::string album, content;
    switch (kind) {
    case kKindLayouts: {
        // Layouts depend on orientation and category: with folder "L" and category "C" the album
        // is "L_Layout_C.fls" and the content folder "L\Layout\C".
        const std::string category = ReadDefaultSetting("Layout");
        album = formatted("%s_%s_%s.fls", o, "Layout", category.c_str());
        content = formatted("%s\\%s\\%s", o, "Layout", category.c_str());
        break;
    }
    // Backgrounds have an album for each orientation but one common content folder, while edges
    // and frames use a single album for both orientations.
    case kKindBackgrounds:
        album = formatted("%s_%s.fls", o, "Bk");
        content = "Bk";
        break;
    case kKindEdges:
        album = "Edges.fls";
        content = "Edges";
        break;
    default:
        album = "Frames.fls";
        content = "Frames";
        break;
    }
    grid->Load(1, 4, 1, album.c_str(), content.c_str());
    makeCells(*grid, popup);
    return 1;
}

int OnBackgroundPopupSetup(WPARAM w, LPARAM) {
    HWND popup = reinterpret_cast<HWND>(w);
    if (!popup || !IsWindow(popup))
        popup = TrlFindScreen(kBackgroundPopup);
    if (!popup)
        return 0;
    CornerCutRegion(popup, kPopupWidth, kBackgroundPopupHeight, false);
    placePopup(popup, kKindBackgrounds);
    TrlBeginControlEdit(kBackgroundPopup);
    const POINT offset{16, 0};
    DrawOptionCaption(popup, "ApplyToAll", kStrApplyToAll, 0, &offset, kApplyToAllColour);
    TrlEndControlEdit();
    // A check box without images of its own draws the skin's caption: it keeps its laid-out width.
    if (HWND box = TrlFindControl(popup, "ApplyToAll"); box && !TrlGetButtonImage(popup, "ApplyToAll", 0)) {
        RECT laid{};
        if (TrlGetControlRect(popup, "ApplyToAll", &laid))
            MoveWindow(box, laid.left, laid.top, laid.right - laid.left, laid.bottom - laid.top, TRUE);
    }
    ProjectScreen* book = BookScreen();
    // Page 0 is the cover, which ApplyBackgroundToPages leaves out and from which it refuses to
    // start, so the box is disabled there and when no book is open.
    const bool cover = !book || book->CurrentPage() <= 0;
    if (HWND box = TrlFindControl(popup, "ApplyToAll"))
        EnableWindow(box, cover ? FALSE : TRUE);
    TrlSetCheck(popup, "ApplyToAll", g_applyToAll);
    TemplateGrid* grid = newPopupGrid();
    if (GetContentKind() == kKindBackgrounds)
        grid->Load(1, 4, 1, formatted("%s_%s.fls", OrientationFolder(), "Bk").c_str(), "Bk");
    makeCells(*grid, popup);
    return 1;
}

int OnPopupDestroyed(WPARAM, LPARAM) {
    // The grid may be the one whose cell closed the pop-up: it is retired, not freed here.
    RetireDialogGrid();
    return 1;
}

// lParam is the wanted first line. A repeat of the current line is ignored, which spares reloading
// the visible pictures.
int OnPopupScroll(WPARAM, LPARAM l) {
    TemplateGrid* grid = DialogGrid();
    if (grid && int(l) != grid->FirstLine()) {
        grid->SetFirstLine(int(l));
        grid->LoadVisible();
    }
    return 1;
}

// Flips the stored flag without reading the box. The two stay in step because set-up checks the
// box from this flag.
int OnApplyToAll(WPARAM, LPARAM) {
    g_applyToAll = !g_applyToAll;
    return 1;
}

// Does nothing when the panel, its preview or the path is missing.
void ShowInPreview(int previewKind, const char* path) {
    OptionPanel* panel = CustomPanel();
    PreviewWnd* preview = panel ? panel->Preview(previewKind) : nullptr;
    if (!preview || !path || !*path)
        return;
    char source[MAX_PATH] = "";
    AlbumThumbSource(path, source);
    HGLOBAL dib = OrloOpenFile(source, 0, 0);
    if (dib) {
        int bits = 0;
        OrloDibInfo info{};
        if (OrloDibGetInfo(dib, &info))
            bits = info.bitCount;
        // An 8-bit picture is replaced by its true-colour copy, and the original is freed just
        // after that copy exists. If the conversion fails, the 8-bit picture is used as it is; if
        // the picture's info can't be read, `bits` stays 0 and no conversion is tried.
        if (bits == 8)
            if (HGLOBAL colour = OrloDibConvert8BitToTrueColor(dib)) {
                GlobalFree(dib);
                dib = colour;
            }
    }
    preview->SetItemPath(path);
    if (preview->SetPicture(dib)) {
        preview->Render();
        preview->Invalidate(nullptr, TRUE);
        UpdateWindow(preview->GetHwnd());
    }
}

// Runs from inside one of the grid's own cells. Picking the item that was already chosen changes
// nothing and just closes the pop-up.
void OnPopupChoice(TemplateGrid& grid, bool doubleClick) {
    const unsigned kind = grid.Kind();
    char path[MAX_PATH] = "";
    // The path is copied because it is still needed after the pop-up has closed and the grid must
    // no longer be used.
    std::snprintf(path, sizeof path, "%s", grid.CurrentPath());
    const bool changed = lstrcmpiA(path, grid.PreviousPath()) != 0;
    // A double click applies a background to the shown page alone, even with the flag on.
    const bool toAll = !doubleClick && kind == kKindBackgrounds && g_applyToAll;
    if (changed && kind >= kKindLayouts && kind <= kKindFrames) {
        if (!toAll)
            ApplyGridChoice(&grid, kind);
        ShowInPreview(kind == kKindBackgrounds ? kPreviewBackground
                                               : kind == kKindLayouts ? kPreviewLayout : kPreviewDecoration,
                      path);
    }
    // The pop-up closes; its grid is retired and must not be touched after this.
    TrlCloseScreen(kind == kKindBackgrounds ? kBackgroundPopup : kCustomPopup);
    ClosePopupOverlay();
    // The run over all inner pages waits until pop-up and overlay are gone, since it turns pages
    // and may show a progress screen over the workspace.
    if (changed && toAll)
        ApplyBackgroundToPages(path);
}

// Puts one background on the pages after the cover and returns how many changed. It returns 0
// without doing anything when there is no inner page or the cover is showing.
int ApplyBackgroundToPages(const char* path) {
    ProjectScreen* book = BookScreen();
    ProjectEditWnd* view = pageView();
    if (!book || !view || !path || !*path)
        return 0;
    const int count = book->PageCount();
    const int shown = book->CurrentPage();
    if (count < 2 || shown < 1)
        return 0;
    auto applyHere = [view, path]() {
        char current[MAX_PATH] = "";
        view->GetBackgroundFile(current);
        const int layer = FindBackgroundLayer(view->Page());
        // Pages without a background layer, or already using this file, are skipped and get no
        // undo step.
        if (layer < 0 || lstrcmpiA(current, path) == 0)
            return 0;
        view->BeginUndoGroup();
        if (!view->PlacePhoto(path, layer, 1, 1, -1))
            return 0;
        view->SetLayerOrigin(layer, 0, 0);
        return 1;
    };
    int changed = 0;
    // With two pages the single inner page is the one showing, as the cover was ruled out above,
    // so no paging or progress screen is needed.
    if (count == 2) {
        changed = applyHere();
        book->SaveShownPage();
    } else {
        SkinProgressWnd* progress = nullptr;
        ProjectScreenSet& set = ProjectScreenSet::Instance();
        HWND workspace = book->GetHwnd();
        if (workspace && IsWindowVisible(workspace)) {
            progress = new SkinProgressWnd;
            // The progress window goes into slot 1 before it is opened. If opening fails, the slot
            // is emptied and the run goes on without progress or a way to cancel.
            set.Set(1, progress);
            if (progress->Open(workspace)) {
                set.SwitchTo(1, workspace);
            } else {
                set.Set(1, nullptr);
                progress = nullptr;
            }
        }
        for (int i = 1; i < count; ++i) {
            book->ShowPage(i);
            changed += applyHere();
            // Each page is saved before the next one is shown, so its change is kept. Cancelling
            // is checked after this, which leaves finished pages changed and stops before the
            // next.
            book->SaveShownPage();
            if (progress) {
                // With five pages the divisor is 4, so the steps are 25, 50, 75 and 100 percent.
                progress->SetPercent(100 * i / (count - 1));
                progress->Pump();
                if (progress->Cancelled())
                    break;
            }
        }
        if (progress) {
            set.SwitchTo(0, nullptr);
            set.Set(1, nullptr);
        }
        // The loop leaves the last visited page open, so the user's page is brought back.
        book->ShowPage(shown);
    }
    book->RefreshStrip();
    InvalidateRect(view->GetHwnd(), nullptr, TRUE);
    UpdateWindow(view->GetHwnd());
    SetProjectModified(1);
    return changed;
}

// ---- the older options panel ----

int OnOptionsCreated(WPARAM, LPARAM l) {
    HWND options = screenOf(l, kOptionsPanel);
    if (!options)
        return 1;
    styleCombo(options, "Customize");
    TrlSetControlText(options, "Select", resString(kStrSelect).c_str());
    return 1;
}

int OnOptionsLandscape(WPARAM, LPARAM) { return orientation(200, "Orientation_Portrait"); }

int OnOptionsPortrait(WPARAM, LPARAM) { return orientation(201, "Orientation_Lanscape"); }

// Themes need no choice of customization, so the combo is hidden; OnOptionsCustomizeKind shows it
// again.
int OnOptionsThemes(WPARAM w, LPARAM l) {
    HWND options = TrlFindScreen(kOptionsPanel);
    if (!options)
        return 0;
    if (HWND combo = TrlFindControl(options, "Customize"))
        ShowWindow(combo, SW_HIDE);
    SetContentKind(kKindThemes);
    return sendBook(202, w, l);
}

int OnOptionsCustomizeKind(WPARAM w, LPARAM l) {
    HWND options = TrlFindScreen(kOptionsPanel);
    if (!options)
        return 0;
    if (HWND combo = TrlFindControl(options, "Customize"))
        ShowWindow(combo, SW_SHOW);
    // Combo text that matches no kind stores 0 here, whereas OnOptionsCustomize then keeps the
    // present kind.
    SetContentKind(kindOfText(comboText(options, "Customize").c_str()));
    return sendBook(202, w, l);
}

int OnOptionsCustomize(WPARAM w, LPARAM l) {
    HWND options = TrlFindScreen(kOptionsPanel);
    if (!options)
        return 0;
    if (const unsigned kind = kindOfText(comboText(options, "Customize").c_str()))
        SetContentKind(kind);
    return sendBook(202, w, l);
}

int OnOptionsSelect(WPARAM, LPARAM) {
    const unsigned kind = GetContentKind();
    ProjectScreen* book = BookScreen();
    // The cover, page 0, takes themes alone; other kinds are turned down without a message.
    if (book && book->CurrentPage() == 0 && kind != kKindThemes)
        return 0;
    // Edges and frames go onto a photo, so the current layer must be a photo slot; otherwise a
    // message explains the refusal.
    if (kind == kKindEdges || kind == kKindFrames) {
        ProjectEditWnd* view = pageView();
        if (!view || !view->IsCurrentPhotoSlot()) {
            showMessage(kStrNotPhotoLayer);
            return 0;
        }
    }
    // Just a theme replaces the whole book, so the other kinds open the dialog without a save
    // prompt.
    if (GetProjectModified() && kind == kKindThemes && QuerySaveProject(FrameWindow()) == kSaveCancelled)
        return 0;
    return runOverPanel(kOptionsPanel, "folivra_selecttemplate");
}

int OnOptionsAlign(WPARAM, LPARAM) { return pageView() ? 1 : 0; }

int OnOptionsAddClipArt(WPARAM, LPARAM) { return addClipArt(kOptionsPanel); }

// Runs a button's handler by control name, matching case exactly. An unknown name gives 0, the
// same value a handler returns when it refuses to open; `control` must not be null.
int RunOptionButton(const char* control) {
    if (std::strcmp(control, "SelectBkground") == 0)
        return OnSelectBackground(0, 0);
    if (std::strcmp(control, "SelectLayout") == 0)
        return OnSelectLayout(0, 0);
    if (std::strcmp(control, "SelectFrame") == 0)
        return OnSelectFrame(0, 0);
    if (std::strcmp(control, "SelectThemes") == 0)
        return OnSelectThemes(0, 0);
    return 0;
}

}  // namespace folivra
