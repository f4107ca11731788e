/*
 * Shows the book's pages in a separate full view window, with a skin screen of buttons over it.
 * The window asks g_host for page pictures, and the host takes them from preview files or renders
 * the working files and stores the result for the next visit. Previews are deleted both on opening
 * and on exit, so they last for one viewing only. Opening saves the editor's page first, since the
 * pictures of a longer book come from files and not from the editor. The button handlers pass
 * their commands to the view, and leaving brings the workspace to the page last shown.
 */
#include "BookFullView.h"

#include "ContentPaths.h"
#include "DialogRoutines.h"
#include "FolivraModule.h"
#include "FullViewWnd.h"

#include "orlo/OrloDLL.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace folivra {

namespace {

constexpr const char* kScreenName = "folivra_fullview";
constexpr int kPreviewJpeg = 4;
constexpr int kScreenRegionRow = 14;
constexpr int kStringExit = 1610;

// `absent` is the answer when the screen or the box does not exist; otherwise the check is reduced
// to 0 or 1.
int checkOf(const char* screen, const char* box, int absent) {
    HWND s = TrlFindScreen(screen);
    return s && TrlFindControl(s, box) ? (TrlGetCheck(s, box) ? 1 : 0) : absent;
}

// Captions follow "ShowCaptions" of the custom panel; without that panel
// (theme books) they are shown.
int showCaptions() { return checkOf("folivra_custoption", "ShowCaptions", 1); }

// An empty result means the page has no preview file, which happens for a negative page number.
// The index is not checked here, so callers must keep it below PageCount().
void previewPathOf(const ProjectScreen& book, int index, char* out) {
    out[0] = '\0';
    const int number = book.Pages()[index];
    if (number >= 0)
        GetWorkPreviewPath(out, number);
}

// The previews go stale once the pages can be edited again.
void deletePreviews(const ProjectScreen& book) {
    char path[MAX_PATH];
    for (int i = 0; i < book.PageCount(); ++i) {
        previewPathOf(book, i, path);
        if (path[0])
            DeleteFileA(path);
    }
}

// Keeps no pointer to the book: each call asks BookScreen() again and copes with there being none.
class BookHost : public FullViewHost {
public:
    int PageCount() override {
        ProjectScreen* book = BookScreen();
        return book ? book->PageCount() : 0;
    }

    HGLOBAL LoadPagePicture(int index) override {
        ProjectScreen* book = BookScreen();
        if (!book || !book->View() || index < 0 || index >= book->PageCount())
            return nullptr;
        // A book of one page is the page in the editor as it stands.
        if (book->PageCount() == 1)
            return book->View()->Page() ? OrloImageCropToDib(book->View()->Page(), -1, nullptr, nullptr) : nullptr;
        char preview[MAX_PATH], work[MAX_PATH];
        previewPathOf(*book, index, preview);
        book->PagePath(index, work);
        // A missing or unreadable preview leads to rendering, and the result is stored. The first
        // visit to a page therefore renders it, and a later one reads the JPEG.
        HGLOBAL picture = preview[0] && GetFileAttributesA(preview) != INVALID_FILE_ATTRIBUTES
                              ? OrloOpenFile(preview, 0, 0)
                              : nullptr;
        if (!picture) {
            picture = RenderFullViewPage(work, showCaptions());
            if (picture && preview[0])
                WritePagePreview(preview, picture);
        }
        // Changed only on success, so a page that fails to load leaves the path of the one before
        // it.
        if (picture)
            lstrcpynA(pagePath, work, MAX_PATH);
        return picture;
    }

    // The panel asked depends on the template mode. Without the panel or its box there are no
    // numbers, whereas captions default to shown.
    bool NumberPages() override {
        return checkOf(GetProjectTemplateMode() == 1 ? "folivra_custoption" : "folivra_themeoption", "NumberPage",
                       0) != 0;
    }

    void Exit() override { ExitBookFullView(); }

    HWND ControlScreen() override { return TrlFindScreen(kScreenName); }

    // The working file of the page shown.
    char pagePath[MAX_PATH] = "";
};

// One host serves each view in turn; OpenBookFullView passes its address and sets pagePath afresh.
BookHost g_host;
std::unique_ptr<FullViewWnd> g_view;

// The screen over the full view: the skin's region, "Exit" as wide as its
// caption and still centred where it was, the controls as the view says.
void openControlScreen() {
    HWND screen = TrlCreateScreen(LayoutPath(), g_view->GetHwnd(), WS_POPUP | WS_VISIBLE, kScreenName, 0, 0, 0);
    if (!screen)
        return;
    RECT c{};
    GetClientRect(screen, &c);
    const SIZE size{c.right, c.bottom};
    // After a successful SetWindowRgn the system owns the region, so it is not deleted here.
    if (HRGN region = TheSkinRegionTable().CreateRegion(kScreenRegionRow, &size))
        SetWindowRgn(screen, region, TRUE);
    int growth = 0;
    TrlBeginControlEdit(kScreenName);
    // A growth of 20 moves the button left by 20 / 2 - 1 = 9. A growth of 3 gives 0, so the button
    // stays where it is.
    FitButtonCaption(screen, "Exit", kStringExit, &growth, 1);
    TrlEndControlEdit();
    // Grown to the right, moved back by half so that it stays centred.
    if (growth / 2 - 1 > 0)
        MoveControlLeft(screen, "Exit", growth / 2 - 1, 0);
    g_view->SyncControls();
}

}  // namespace

// Renders a page from its working file with a renderer of its own, leaving the editor alone. The
// caller owns the returned handle and frees it with GlobalFree. Null means the file is missing,
// cannot be opened or cannot be flattened. A non-null `binder` is used as the source of the strip.
HGLOBAL RenderFullViewPage(const char* workPath, int captions, HGLOBAL binder) {
    if (!workPath || !workPath[0] || GetFileAttributesA(workPath) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    HGLOBAL flat = nullptr;
    {
        ProjectEditWnd renderer;
        if (!renderer.OpenProjectPage(workPath, 1, 1))
            return nullptr;
        renderer.SetCaptionsVisible(captions, 1, 0);
        // Flattened after the captions are set, so the picture shows them or not as asked, and
        // before ClosePage, while the page is still there.
        flat = OrloImageCropToDib(renderer.Page(), -1, nullptr, nullptr);
        renderer.ClosePage(0);
    }
    if (!flat)
        return nullptr;
    // The strip comes with a new picture, so the flat one is freed. If no strip can be attached,
    // the page is returned without it rather than failing.
    if (HGLOBAL bound = binder ? AttachBinderStripFrom(flat, binder) : AttachBinderStrip(flat)) {
        GlobalFree(flat);
        return bound;
    }
    return flat;
}

bool WritePagePreview(const char* previewPath, HGLOBAL picture) {
    if (!previewPath || !previewPath[0] || !picture)
        return false;
    char folder[MAX_PATH];
    // Cuts the file name off a copy: "C:\work\previews\3.jpg" leaves "C:\work\previews", which
    // must exist before the save.
    lstrcpynA(folder, previewPath, MAX_PATH);
    if (char* slash = std::strrchr(folder, '\\'))
        *slash = '\0';
    CreateFolderChain(folder);
    return OrloSaveFile(picture, previewPath, kPreviewJpeg, nullptr) != 0;
}

// A closed view's object stays until the next open or drop: Esc closes it
// from inside its own key handler.
FullViewWnd* BookFullView() { return g_view && g_view->IsAlive() ? g_view.get() : nullptr; }

void DropBookFullView() {
    TrlCloseScreen(kScreenName);
    g_view.reset();
}

int OpenBookFullView() {
    ProjectScreen* book = BookScreen();
    if (!book || book->IsBusy() || !book->View())
        return 0;
    DropBookFullView();
    deletePreviews(*book);
    // A negative current page, meaning none is shown, opens the view at page 0.
    const int index = std::max(book->CurrentPage(), 0);
    g_host.pagePath[0] = '\0';
    // The page in the editor goes to its working file and its preview first.
    if (book->PageCount() > 1 && book->View()->Page() && book->SaveShownPage()) {
        // Reached only when the save succeeded, so the preview is made from the page as just
        // edited. Otherwise LoadPagePicture renders whatever the working file holds.
        char work[MAX_PATH], preview[MAX_PATH];
        book->PagePath(index, work);
        previewPathOf(*book, index, preview);
        if (HGLOBAL picture = RenderFullViewPage(work, showCaptions())) {
            WritePagePreview(preview, picture);
            GlobalFree(picture);
        }
    }
    // Set here because LoadPagePicture leaves the path alone for a book of one page.
    book->PagePath(index, g_host.pagePath);
    g_view = std::make_unique<FullViewWnd>(&g_host);
    // The page is set before Create, so the window has it from the start.
    g_view->SetInitialPage(index);
    g_view->SetCurrentPage(index);
    if (!g_view->Create(FrameWindow())) {
        g_view.reset();
        return 0;
    }
    openControlScreen();
    // The keys go to the page, not to the bar shown over it.
    g_view->SetFocus();
    return 1;
}

void ExitBookFullView() {
    if (!BookFullView())
        return;
    // Read before the view is closed, as the workspace is to follow it.
    const int shown = g_view->CurrentPage();
    if (ProjectScreen* book = BookScreen()) {
        deletePreviews(*book);
        // The workspace shows the page the full view showed last.
        book->ShowPage(shown);
        if (ProjectEditWnd* view = book->View()) {
            view->UpdateFrameOptions();
            if (view->GetHwnd())
                InvalidateRect(view->GetHwnd(), nullptr, TRUE);
        }
    }
    TrlCloseScreen(kScreenName);
    // Closed but not reset: BookHost::Exit can bring the call here from inside the view, and
    // destroying the object would pull it from under its own running method.
    g_view->Close();
}

// ---- the screen's handlers ----

int OnFullViewCreated(WPARAM, LPARAM screen) {
    // The screen is looked up by name when the message carries no window.
    HWND window = reinterpret_cast<HWND>(screen);
    if (!window)
        window = TrlFindScreen(kScreenName);
    const struct {
        const char* control;
        int string;
    } captions[] = {{"ZoomOut", 1613}, {"ZoomIn", 1614}, {"BestFit", 1615}, {"Previous", 1618}, {"Next", 1619}};
    char text[MAX_PATH];
    // A string that does not load leaves the skin's own caption on that button.
    for (const auto& c : captions)
        if (ResLibrary::LoadString(c.string, text, MAX_PATH) > 0)
            TrlSetControlText(window, c.control, text);
    return 1;
}

int OnFullViewZoomOut(WPARAM, LPARAM) {
    // Sent as the numeric keypad's minus key, so the button and the keyboard share one zoom path
    // in the view.
    if (FullViewWnd* view = BookFullView())
        SendMessageA(view->GetHwnd(), WM_KEYDOWN, VK_SUBTRACT, 0);
    return 1;
}

int OnFullViewZoomIn(WPARAM, LPARAM) {
    if (FullViewWnd* view = BookFullView())
        SendMessageA(view->GetHwnd(), WM_KEYDOWN, VK_ADD, 0);
    return 1;
}

int OnFullViewBestFit(WPARAM, LPARAM) {
    if (FullViewWnd* view = BookFullView())
        view->BestFit();
    return 1;
}

int OnFullViewPrevious(WPARAM, LPARAM) {
    if (FullViewWnd* view = BookFullView())
        view->ShowPrevious();
    return 1;
}

int OnFullViewNext(WPARAM, LPARAM) {
    if (FullViewWnd* view = BookFullView())
        view->ShowNext();
    return 1;
}

int OnFullViewZoom(WPARAM, LPARAM position) {
    // BookFullView() is null once the view is closed, so a late message from the bar does nothing.
    if (FullViewWnd* view = BookFullView())
        view->OnZoomBar(int(position));
    return 1;
}

int OnFullViewExit(WPARAM, LPARAM) {
    ExitBookFullView();
    return 1;
}

// Returns 1 even when OpenBookFullView refuses, for example while the book is busy.
int OnToolbarFullScreen(WPARAM, LPARAM) {
    OpenBookFullView();
    return 1;
}

}  // namespace folivra
