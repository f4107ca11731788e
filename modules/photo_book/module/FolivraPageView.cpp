// The workspace's book: on its first showing the book is built from the first
// page of the first theme (a cover and that page), and the page edit window
// shows it. On a plain skin screen (a test's) the page edit window is made
// alone, showing that theme page. The scripted run of the screenshot tests
// (LH_TEST_PAGE_EDIT = "PHOTO;PHOTO...", Windows paths) shows the first inner
// page and drops the photos on the view once it shows; LH_TEST_BOOK_PHOTOS
// places them into the book as a hand-over from the browser does.
#include "FolivraModule.h"
#include "BookDialogs.h"
#include "FolivraText.h"
#include "BookFullView.h"
#include "FullViewWnd.h"

#include "project_engine/ModuleFolders.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "support/Paths.h"
#include "support/ScriptRun.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace folivra {

namespace {

std::unique_ptr<ProjectEditWnd> g_view;

// The names in `folder` matching `pattern`, sorted; folders or files only.
std::vector<std::string> listSorted(const std::string& folder, const char* pattern, bool folders) {
    std::vector<std::string> out;
    WIN32_FIND_DATAA found{};
    HANDLE h = FindFirstFileA((folder + pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do {
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder == folders && found.cFileName[0] != '.')
            out.emplace_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(out.begin(), out.end());
    return out;
}

// The first page file of the first landscape theme; empty when there is none.
std::string firstThemePage() {
    char program[MAX_PATH] = {};
    if (!GetProgramDir(program))
        return {};
    const std::string themes = std::string(program) + "Contents\\Fv\\Land\\Theme\\";
    for (const std::string& theme : listSorted(themes, "*", true)) {
        const std::vector<std::string> pages = listSorted(themes + theme + "\\", "*.vlf", false);
        if (!pages.empty())
            return themes + theme + "\\" + pages.front();
    }
    return {};
}

std::vector<std::string> splitPaths(const char* script) {
    std::vector<std::string> photos;
    for (std::string rest = script; !rest.empty();) {
        const std::size_t cut = rest.find(';');
        photos.push_back(rest.substr(0, cut));
        rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    return photos;
}

// LH_TEST_BOOK_PHOTOS ("PHOTO;PHOTO...") hands the photos to the book as the
// project manager hands a browser selection over, starting on page 1.
bool startBookScript() {
    const char* script = ScriptVariable("LH_TEST_BOOK_PHOTOS");
    if (!script)
        return false;
    const std::vector<std::string> photos = splitPaths(script);
    // A screenshot of the run waits for the placement.
    lh::win32::headless::beginScreenWork();
    RunWhenReady([] { return PageView() && PageView()->Page() && IsWindowVisible(PageView()->GetHwnd()); },
                 [photos] {
                     if (ProjectScreen* book = BookScreen()) {
                         book->ShowPage(1);
                         book->AddDroppedPhotos(photos);
                     }
                     lh::win32::headless::endScreenWork();
                 },
                 [] { lh::win32::headless::endScreenWork(); });
    return true;
}

void startScript() {
    if (startBookScript())
        return;
    const char* script = ScriptVariable("LH_TEST_PAGE_EDIT");
    if (!script)
        return;
    const std::vector<std::string> photos = splitPaths(script);
    // A screenshot of the run waits for the drop.
    lh::win32::headless::beginScreenWork();
    RunWhenReady([] { return PageView() && PageView()->Page() && IsWindowVisible(PageView()->GetHwnd()); },
                 [photos] {
                     if (ProjectScreen* book = BookScreen())
                         book->ShowPage(1);
                     ProjectEditWnd* view = PageView();
                     RECT r{};
                     ::GetClientRect(view->GetHwnd(), &r);
                     POINT centre{r.right / 2, r.bottom / 2};
                     ClientToScreen(view->GetHwnd(), &centre);
                     // On a real display the files are handed over as a drop would hand them.
                     if (!lh::win32::headless::dropFiles(centre.x, centre.y, photos))
                         view->PlaceDroppedFiles(photos);
                     // LH_TEST_FULL_VIEW: once the photos are placed, the page over the whole screen.
                     if (ScriptVariable("LH_TEST_FULL_VIEW")) {
                         lh::win32::headless::beginScreenWork();
                         RunWhenReady([] { return GetProjectModified() != 0; },
                                      [] {
                                          if (OpenBookFullView()) {
                                              UpdateWindow(BookFullView()->GetHwnd());
                                              UpdateWindow(TrlFindScreen("folivra_fullview"));
                                          }
                                          lh::win32::headless::endScreenWork();
                                      },
                                      [] { lh::win32::headless::endScreenWork(); });
                     }
                     lh::win32::headless::endScreenWork();
                 },
                 [] { lh::win32::headless::endScreenWork(); });
}

}  // namespace

ProjectEditWnd* PageView() {
    if (ProjectScreen* book = BookScreen())
        return book->View();
    return g_view.get();
}

void CreatePageView(HWND screen) {
    if (ProjectScreen* book = BookScreen()) {
        if (book->PageCount() > 0)
            return;
        char set[MAX_PATH];
        GetModuleFolder(set);
        lstrcatA(set, GetProjectModuleNames().setFile);
        book->ReadMaxPages(set);
        book->SetTemplatePath(firstThemePage().c_str());
        book->ResetPages();
        book->BuildNewBook();
        startScript();
        StartTextPanelScript();
        StartBookDialogScript();
        return;
    }
    if (g_view || !screen)
        return;
    g_view = std::make_unique<ProjectEditWnd>();
    if (!g_view->Create(screen, 1)) {
        g_view.reset();
        return;
    }
    const std::string page = firstThemePage();
    if (!page.empty())
        g_view->LoadPage(page.c_str(), 1);
    startScript();
    StartTextPanelScript();
}

void RelayPageView(HWND screen) {
    RECT r{};

    if (!g_view || !g_view->GetHwnd() || !TrlGetControlRect(screen, "View", &r))
        return;
    MoveWindow(g_view->GetHwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    g_view->UpdateLayout();
}

void DestroyPageView() { g_view.reset(); }

}  // namespace folivra
