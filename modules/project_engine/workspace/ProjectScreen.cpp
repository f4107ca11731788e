/*
 * Runs the book workspace, where the shown page lives in the page view and each page has a working
 * file whose number is kept in a page table. Turning, adding or moving pages first saves the shown
 * page to its file, then closes it and brings up another. Undo histories and the film strip are
 * shifted along with the table, so the three must change together. Opening a project splits it
 * into working files, and export renders each page to a JPEG. A set of two screens then picks the
 * active one and routes notices to it.
 */
#include "project_engine/ProjectScreen.h"

#include "commons/SharedObjectIds.h"
#include "project_engine/BinderWnd.h"
#include "project_engine/PageLabelWnd.h"
#include "director/SharedObj.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageView.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModule.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProgressScreen.h"
#include "project_engine/ProjectUtils.h"
#include "project_engine/SavePrompt.h"
#include "project_engine/WorkspacePanels.h"
#include "project_engine/TextPanel.h"
#include "TaskProgress_p.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kScreenName[] = "folivra_screenproject";
constexpr int kPhotoBookModule = 13;
constexpr int kOpenThroughManager = 17;
constexpr long kMiniBrowserObject = 20;

// The modal screens of the module; while one is open the workspace takes no new task.
constexpr const char* kBusyScreens[] = {
    "folivra_progress",     "folivra_popup_custom",  "folivra_popup_background",
    "folivra_selectthemes", "folivra_wizarddlg",     "folivra_selectclipart",
    "folivra_text",         "folivra_fullview",      "folivra_selecttemplate",
};

bool fileExists(const char* path) { return path && *path && FileExists(path); }

// The folder of a file path, made when missing.
void makeFolderOf(const char* path) {
    if (const char* folder = FolderPart(path))
        CreateFolderChain(folder);
}

// A null source counts as an empty text, and a path too long for MAX_PATH is cut but still
// terminated.
void copyPath(char* to, const char* from) { lstrcpynA(to, from ? from : "", MAX_PATH); }

// Page `sourcePage` (1-based) of a project file as a one-page working file.
bool copyPageTo(const char* source, int sourcePage, const char* target) {
    makeFolderOf(target);
    ProjectFileWriter w(target, kPhotoBookModule, true, false);
    // The writer is closed here only after a successful copy, and the page counts as written when
    // both steps succeed.
    return w.CopyPage(source, sourcePage, 1, 1) != 0 && w.Close() == 1;
}

// The page view tells its parent, the screen's skin window, when it laid out
// its page; the workspace hears that through this hook on the window.
ProjectScreen* g_relayScreen = nullptr;
// There is one set of hook variables, so one window is hooked at a time.
HWND g_relayWindow = nullptr;
WNDPROC g_relayPrevious = nullptr;

LRESULT CALLBACK relayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The notice is consumed for the hooked window alone. Everything else goes on to the procedure
    // that was there before, without which the skin window would stop working.
    if (msg == kMsgViewRelaid && hwnd == g_relayWindow && g_relayScreen) {
        g_relayScreen->OnViewRelaid();
        return 1;
    }
    return g_relayPrevious ? CallWindowProcA(g_relayPrevious, hwnd, msg, wParam, lParam)
                           : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A window hooked earlier gets its own procedure back first, because its saved pointer is about to
// be overwritten. The new window must not carry the hook yet: whatever procedure it has now is
// saved as the previous one.
void hookRelayout(ProjectScreen* screen, HWND window) {
    if (g_relayWindow && g_relayWindow != window && IsWindow(g_relayWindow) && g_relayPrevious)
        SetWindowLongPtrA(g_relayWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_relayPrevious));
    g_relayScreen = screen;
    g_relayWindow = window;
    g_relayPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&relayProc)));
}

// A screen that does not own the hook leaves it alone, so destroying an old screen cannot unhook a
// newer one. The window may already be destroyed, hence the IsWindow test before its procedure is
// put back.
void unhookRelayout(ProjectScreen* screen) {
    if (g_relayScreen != screen)
        return;
    if (g_relayWindow && IsWindow(g_relayWindow) && g_relayPrevious)
        SetWindowLongPtrA(g_relayWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_relayPrevious));
    g_relayScreen = nullptr;
    g_relayWindow = nullptr;
    g_relayPrevious = nullptr;
}

}  // namespace

// Position 16 is actual size. Above it the zoom is a whole factor, below it a fraction: 18 gives
// 3, 14 gives 1/3, and the ends 31 and 1 give 16 and 1/16.
double ZoomFromBarPosition(int position) {
    position = std::clamp(position, 1, 31);
    return position > 16 ? double(position - 15) : 1.0 / double(17 - position);
}

// Inverse of ZoomFromBarPosition, with a half added so that the cast rounds: 3 gives int(18.5) =
// 18, and 1/3 gives int(14.5) = 14. Zero, negative and NaN zooms fail the first test and land on
// 16.
int ZoomBarPosition(double zoom) {
    if (!(zoom > 0))
        return 16;
    const int position = zoom >= 2 ? int(zoom + 15.5) : int(17.5 - 1 / zoom);
    return std::clamp(position, 1, 31);
}

// The cover has index 0 and is not counted, so index 3 of 12 pages reads "3/11" after the page
// prefix.
void PageLabelText(int index, int count, const char* cover, const char* page, char* out, int size) {
    if (index <= 0)
        std::snprintf(out, std::size_t(size), "%s", cover);
    else
        std::snprintf(out, std::size_t(size), "%s%d/%d", page, index, count - 1);
}

// Looks for a file of the same name in a "Cover" folder beside the template: "Sets\A.x" becomes
// "Sets\Cover\A.x". A path without a backslash leaves the result empty, which fileExists later
// rejects.
void CoverPagePath(const char* templatePath, char* out) {
    out[0] = '\0';
    const char* slash = templatePath ? std::strrchr(templatePath, '\\') : nullptr;
    if (!slash)
        return;
    const std::string folder(templatePath, std::size_t(slash - templatePath + 1));
    std::snprintf(out, MAX_PATH, "%sCover\\%s", folder.c_str(), slash + 1);
}

// ---- page table ----

int PageTable::NextFreeNumber(int limit) const {
    // Marks the numbers in use among the first `limit` entries and returns the lowest unmarked
    // one. Entries 0, 2, -1 with a limit of 3 give 1; -1 comes back when none is free.
    limit = std::clamp(limit, 0, kPageTableSize);
    std::vector<bool> used(std::size_t(limit), false);
    for (int i = 0; i < limit; ++i)
        if (numbers_[i] >= 0 && numbers_[i] < limit)
            used[std::size_t(numbers_[i])] = true;
    for (int n = 0; n < limit; ++n)
        if (!used[std::size_t(n)])
            return n;
    return -1;
}

void PageTable::Insert(int count, int at, int limit) {
    // Holding the count to limit - 1 keeps the shift below within the first `limit` entries.
    // Inserting after position 0 in 0, 1, 2 gives 0, 3, 1, 2 when the limit allows a fourth page.
    count = std::min(count, limit - 1);
    if (at + 1 < 0 || at + 1 > count)
        return;
    for (int i = count; i > at + 1; --i)
        numbers_[i] = numbers_[i - 1];
    // The shift leaves an old number in this place; it is cleared first so that the search does
    // not take it for a page's number.
    numbers_[at + 1] = -1;
    numbers_[at + 1] = NextFreeNumber(limit);
}

// Closes the gap and clears the freed last entry. Just the table changes, so the working file must
// be deleted while its number can still be read here.
void PageTable::Remove(int count, int at) {
    if (at < 0 || at >= count || count > kPageTableSize)
        return;
    for (int i = at; i < count - 1; ++i)
        numbers_[i] = numbers_[i + 1];
    numbers_[count - 1] = -1;
}

// Takes one entry out and slides those between by one place: moving 0 to 2 turns 0, 1, 2, 3 into
// 1, 2, 0, 3. The ranges overlap, which is why memmove is used.
void PageTable::Move(int from, int to) {
    if (from < 0 || to < 0 || from >= kPageTableSize || to >= kPageTableSize || from == to)
        return;
    const int moved = numbers_[from];
    if (from < to)
        std::memmove(numbers_ + from, numbers_ + from + 1, sizeof(int) * std::size_t(to - from));
    else
        std::memmove(numbers_ + to + 1, numbers_ + to, sizeof(int) * std::size_t(from - to));
    numbers_[to] = moved;
}

void PageTable::Reset(int limit) {
    std::fill(numbers_, numbers_ + std::clamp(limit, 0, kPageTableSize), -1);
}

// ---- the workspace screen ----

ProjectScreen::ProjectScreen() : SkinDialog(kScreenName), view_(std::make_unique<ProjectEditWnd>()) {
    table_.Reset(kPageTableSize);
    SetWorkspaceEditWnd(view_.get());
    publishPages();
}

ProjectScreen::~ProjectScreen() {
    // The hook goes first, so the window can no longer call into a screen being destroyed.
    unhookRelayout(this);
    if (GetWorkspaceEditWnd() == view_.get())
        SetWorkspaceEditWnd(nullptr);
    // The published numbers are the table's own memory, a member of this object, so the pointer is
    // withdrawn before that memory goes.
    SetWorkPageNumbers(nullptr);
}

void ProjectScreen::ReadMaxPages(const char* setPath) { SetMaxPages(ReadMaxProjectPageCount(setPath)); }

void ProjectScreen::SetMaxPages(int count) {
    SetMaxProjectPageCount(count);
    // The limit is read back, so the screen works with the value the shared setting holds and not
    // simply the one asked for.
    maxPages_ = GetMaxProjectPageCount();
}

void ProjectScreen::SetTemplatePath(const char* path) { copyPath(templatePath_, path); }

// An index out of range or a page without a number gives an empty path. The index is checked
// against pageCount_, so a new page must be counted before its path can be asked for.
void ProjectScreen::PagePath(int index, char* out) const {
    out[0] = '\0';
    if (index >= 0 && index < pageCount_ && table_[index] >= 0)
        GetWorkProjectPath(out, table_[index]);
}

void ProjectScreen::publishPages() {
    // Must follow each change of the table or the page count, so that the shared page numbers and
    // the view's count match the book.
    SetWorkPageNumbers(table_.Data());
    view_->SetPageCount(pageCount_);
}

void ProjectScreen::showMessage(int id) {
    lastMessage_ = id;
    ResLibrary::MessageBox(id, window_, 51, id == kStringPageLimit ? MB_ICONEXCLAMATION : MB_ICONSTOP);
}

void ProjectScreen::updatePageLabel() {
    char cover[64] = "Cover", page[64] = "Page:";
    ResLibrary::LoadString(kStringCoverLabel, cover, sizeof cover);
    ResLibrary::LoadString(kStringPageLabel, page, sizeof page);
    // A string resource that loads as empty falls back to the English word, so the label has a
    // text either way.
    PageLabelText(current_, pageCount_, cover[0] ? cover : "Cover", page[0] ? page : "Page:", label_, MAX_PATH);
    if (window_)
        if (HWND control = TrlFindControl(window_, "Pages"))
            SetWindowTextA(control, label_);
    if (pageLabel_)
        pageLabel_->SetText(label_);
}

int ProjectScreen::SaveShownPage() {
    // Having nothing to save counts as success, so callers can go on to change pages.
    if (!view_->Page() || !shownPath_[0])
        return 1;
    makeFolderOf(shownPath_);
    // The result tells of the save alone; a missing strip picture does not make it fail. A
    // thumbnail the strip refuses is freed here, while an accepted one is left to the strip.
    const int saved = view_->SaveProject(shownPath_, kPhotoBookModule, 1);
    // The strip's picture of the page follows what was saved.
    if (saved)
        if (PageStrip* strip = Strip())
            if (HGLOBAL thumb = pageThumbnail(current_))
                if (!strip->SetImageAt(thumb, current_, 1))
                    GlobalFree(thumb);
    return saved;
}

// The index becomes current even when the file cannot be opened. The shown path is then emptied,
// so that a later save writes nothing over that file and ShowPage can try the same index again.
int ProjectScreen::loadWorkingPage(int index) {
    char path[MAX_PATH];
    PagePath(index, path);
    view_->SetCurrentPageIndex(index);
    current_ = index;
    copyPath(shownPath_, path);
    const int loaded = fileExists(path) ? view_->OpenProjectPage(path, 1, 1) : 0;
    if (!loaded)
        shownPath_[0] = '\0';
    else if (view_->GetHwnd())
        view_->FitToView(1, 1);
    updatePageLabel();
    if (PageStrip* strip = Strip())
        strip->Select(index);
    return loaded;
}

// Drops the working files, histories and table, but does not close the view's page; callers close
// it beforehand.
void ProjectScreen::ResetPages() {
    DeleteWorkProjects(-1);
    view_->DropPageHistories(-1);
    shownPath_[0] = '\0';
    table_.Reset(maxPages_);
    pageCount_ = 0;
    current_ = -1;
    publishPages();
    RefreshStrip();
}

void ProjectScreen::SetBookBackground(const char* path) { copyPath(bookBackground_, path ? path : ""); }

int ProjectScreen::BuildNewBook() {
    // A book is built only with a template set and no page open, so the old page must be closed
    // first.
    if (!templatePath_[0] || view_->Page())
        return 0;
    char path[MAX_PATH];
    char cover[MAX_PATH];
    CoverPagePath(templatePath_, cover);
    const bool dressed = GetProjectTemplateMode() == 1 && bookBackground_[0] && fileExists(bookBackground_);
    // Each page is made in the view and written to its working file.
    auto addPage = [&](const char* layout, bool withHistory) {
        if (!view_->LoadPage(layout, 1))
            return false;
        // A custom book's chosen background replaces the layout's; a file
        // that cannot be opened keeps it.
        const int background = FindBackgroundLayer(view_->Page());
        if (dressed && background >= 0)
            view_->PlacePhoto(bookBackground_, background, 1, 0, -1);
        const int number = table_.NextFreeNumber(maxPages_);
        table_.Set(pageCount_, number);
        if (withHistory && pageCount_ > 0) {
            // The history is added while the view still points at the page before the new one,
            // then the index moves on. Inserting and opening pages follow the same order.
            view_->SetCurrentPageIndex(pageCount_ - 1);
            view_->AddPageHistory();
        }
        view_->SetCurrentPageIndex(pageCount_);
        view_->SelectFirstSlot();
        // Counted before PagePath is called, which rejects an index not below pageCount_.
        ++pageCount_;
        publishPages();
        PagePath(pageCount_ - 1, path);
        copyPath(shownPath_, path);
        const int saved = SaveShownPage();
        view_->ClosePage(0);
        shownPath_[0] = '\0';
        return saved != 0;
    };
    // A cover is optional: with one the book starts with two pages, without one the template's
    // page becomes page 0. A cover that exists but cannot be made or saved ends the build.
    if (fileExists(cover) && !addPage(cover, false))
        return 0;
    if (!addPage(templatePath_, true))
        return 0;
    loadWorkingPage(0);
    RefreshStrip();
    SetProjectModified(0);
    return 1;
}

int ProjectScreen::ShowPage(int index) {
    if (index < 0 || index >= pageCount_)
        return 0;
    char path[MAX_PATH];
    PagePath(index, path);
    // Asking for the page already shown does nothing and returns 0. An empty shown path passes
    // this test, so a page that failed to load can be tried again.
    if (shownPath_[0] && lstrcmpiA(path, shownPath_) == 0)
        return 0;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // The page shown goes back to its working file before another is opened.
    if (view_->Page()) {
        SaveShownPage();
        view_->ClosePage(0);
    }
    loadWorkingPage(index);
    SetCursor(previous);
    // The result says that a page turn was made, not that the page's file could be read.
    return 1;
}

int ProjectScreen::NextPage() {
    if (current_ + 1 >= pageCount_)
        return 0;
    ShowPage(current_ + 1);
    return 1;
}

int ProjectScreen::PrevPage() {
    if (current_ <= 0)
        return 0;
    ShowPage(current_ - 1);
    return 1;
}

int ProjectScreen::AddPage() {
    if (!templatePath_[0] || !view_->Page() || current_ < 0)
        return 0;
    // A new page follows the shown page's layout; after the cover, the book's template.
    char layout[MAX_PATH] = "";
    if (current_ == 0 || !view_->FindLayoutFile(layout) || !fileExists(layout))
        copyPath(layout, templatePath_);
    return insertPageAfterCurrent(layout);
}

int ProjectScreen::insertPageAfterCurrent(const char* layout) {
    if (pageCount_ >= maxPages_) {
        showMessage(kStringPageLimit);
        return 0;
    }
    // A failed save stops here with the shown page still open, so its edits are not lost.
    if (!SaveShownPage())
        return 0;
    view_->ClosePage(0);
    if (!view_->LoadPage(layout, 1)) {
        // The layout could not be loaded, so the page just saved and closed is brought back from
        // its working file.
        loadWorkingPage(current_);
        return 0;
    }
    // Insert needs the old count and position; both are raised afterwards. With page 2 of 4 shown,
    // the new page lands at index 3 and the count becomes 5.
    table_.Insert(pageCount_, current_, maxPages_);
    view_->SetCurrentPageIndex(current_);
    view_->AddPageHistory();
    ++pageCount_;
    ++current_;
    view_->SetCurrentPageIndex(current_);
    publishPages();
    PagePath(current_, shownPath_);
    // Saving at once gives the new page its working file, from which RefreshStrip below reads the
    // thumbnail.
    SaveShownPage();
    if (view_->GetHwnd())
        view_->FitToView(1, 1);
    SetProjectModified(1);
    updatePageLabel();
    RefreshStrip();
    return 1;
}

int ProjectScreen::firstEmptySlot() {
    if (!view_->Page())
        return -1;
    const int was = view_->CurrentLayer();
    // The search starts from layer 0 and not from the current layer. A failed search puts the
    // former layer back; a successful one leaves the view as the search left it.
    view_->SetCurrentLayer(0);
    const int slot = view_->SelectNextEmptySlot();
    if (slot < 0)
        view_->SetCurrentLayer(was);
    return slot;
}

int ProjectScreen::ReadAddPhotoMode() {
    char ini[MAX_PATH];
    GetProjectsIniPath(ini);
    // Without an entry the mode is 1, so placePhotos goes on to the next page when the shown one
    // is full.
    return int(GetPrivateProfileIntA("AddPhotoMode", "Mode", 1, ini));
}

int ProjectScreen::RemovePage() {
    const int at = current_;
    // The cover at index 0 cannot be removed, and a book of two pages keeps both.
    if (at <= 0 || at >= pageCount_ || pageCount_ <= 2)
        return 0;
    view_->ClosePage(0);
    // The file is deleted before the table closes its gap, since the number at this place then
    // belongs to the next page.
    DeleteWorkProject(table_[at]);
    view_->DropPageHistories(at);
    table_.Remove(pageCount_, at);
    --pageCount_;
    publishPages();
    shownPath_[0] = '\0';
    // The page that slid into the gap is shown, or the new last page: removing index 3 of 4 loads
    // index 2.
    loadWorkingPage(std::min(at, pageCount_ - 1));
    RefreshStrip();
    SetProjectModified(1);
    return 1;
}

int ProjectScreen::MovePage(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= pageCount_ || to >= pageCount_ || !view_->Page())
        return 0;
    // The page shown is written back first, so that whichever page moves,
    // each working file keeps its own page.
    if (!SaveShownPage())
        return 0;
    view_->ClosePage(0);
    table_.Move(from, to);
    view_->MovePageHistory(from, to);
    // The table, the histories and the strip have now made the same move or are about to; the
    // moved page is then shown at its new place.
    publishPages();
    if (PageStrip* strip = Strip())
        strip->MoveItem(from, to);
    shownPath_[0] = '\0';
    loadWorkingPage(to);
    SetProjectModified(1);
    return 1;
}

int ProjectScreen::OpenProjectFile(const char* path) {
    const int count = fileExists(path) ? GetProjectPageCount(path) : 0;
    // The whole file is read before the open book is given up.
    bool readable = count >= 1;
    for (int i = 1; readable && i <= count; ++i) {
        // Each page is loaded only to prove it readable and deleted straight away, so a damaged
        // file leaves the open book untouched.
        HGLOBAL page = LoadProjectPage(path, nullptr, i);
        readable = page != nullptr;
        if (page)
            OrloImageDelete(page);
    }
    if (!readable) {
        showMessage(kStringDamagedBook);
        return 0;
    }
    const int take = std::min(count, maxPages_);
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    view_->ClosePage(0);
    ResetPages();
    char work[MAX_PATH];
    for (int i = 0; i < take; ++i) {
        table_.Set(i, i);
        // The path comes straight from the number, as PagePath would refuse these indexes while
        // pageCount_ is still 0.
        GetWorkProjectPath(work, i);
        if (!copyPageTo(path, i + 1, work)) {
            // The former book is already gone at this point, so a failed copy leaves an empty
            // workspace and not half a book.
            ResetPages();
            SetCursor(previous);
            showMessage(GetProjectModuleNames().saveFailedString);
            return 0;
        }
        if (i > 0) {
            view_->SetCurrentPageIndex(i - 1);
            view_->AddPageHistory();
        }
    }
    pageCount_ = take;
    publishPages();
    // The first inner page gives the book's template.
    if (take > 1 && loadWorkingPage(1)) {
        char layout[MAX_PATH] = "";
        if (view_->FindLayoutFile(layout))
            copyPath(templatePath_, layout);
        // Page 1 was opened just to read its layout; it is closed unsaved, and the cleared path
        // lets page 0 load afresh.
        view_->ClosePage(0);
    }
    shownPath_[0] = '\0';
    loadWorkingPage(0);
    if (!templatePath_[0] && view_->Page())
        view_->FindLayoutFile(templatePath_);
    RefreshStrip();
    SetProjectModified(0);
    SetCursor(previous);
    // Pages beyond the limit are left out. The book still counts as opened, and the message tells
    // the user about the limit.
    if (count > maxPages_)
        showMessage(kStringPageLimit);
    return 1;
}

// ---- output ----

namespace {

constexpr long kValuePageOutput = 4;
constexpr long kValueOutputName = 7;
constexpr int kOutputJpeg = 4;
constexpr int kStringUntitled = 1543;

void setSharedValue(long key, long value) { InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, key, value); }

// A screen that is not open, or one without the box, counts as unchecked.
int checkOf(const char* screen, const char* box) {
    HWND s = TrlFindScreen(screen);
    return s && TrlFindControl(s, box) && TrlGetCheck(s, box) ? 1 : 0;
}

void outputFile(const char* folder, int index, char* out) { std::snprintf(out, MAX_PATH, "%sProject%d.jpg", folder, index); }

}  // namespace

void ProjectScreen::OutputFolder(char* out) {
    char base[MAX_PATH] = "";
    GetUserDataFolder(base);
    const std::size_t n = std::strlen(base);
    std::string folder = base;
    if (n && base[n - 1] != '\\')
        folder += '\\';
    // The trailing backslash is needed because outputFile appends the file name directly.
    folder += "Projects\\ForPrint\\";
    copyPath(out, folder.c_str());
}

// One page rendered from its working file (or, when that is gone, from the
// open project file or the book's template) in a window-less page editor, so
// the page shown and its undo history stay as they are.
int ProjectScreen::renderPage(ProjectEditWnd& renderer, int index, const char* folder, int showCaptions, int numbers) {
    char path[MAX_PATH];
    PagePath(index, path);
    // Also clears what an earlier call left open when it returned early.
    renderer.ClosePage(0);
    int loaded = fileExists(path) ? renderer.OpenProjectPage(path, 1, 1) : 0;
    const char* project = GetCurrentProjectPath();
    // Project pages are numbered from 1, so index 2 needs at least three pages and is opened as
    // page 3.
    if (!loaded && fileExists(project) && GetProjectPageCount(project) > index)
        loaded = renderer.OpenProjectPage(project, index + 1, 1);
    if (!loaded && templatePath_[0])
        loaded = renderer.LoadPage(templatePath_, 0);
    if (!loaded)
        return 0;
    renderer.SetCaptionsVisible(showCaptions, 1, 0);
    HGLOBAL dib = OrloImageCropToDib(renderer.Page(), -1, nullptr, nullptr);
    if (!dib)
        return 0;
    // The cover at index 0 gets no number, matching the label, which does not count it either.
    if (numbers && index > 0)
        StampPageNumber(dib, index);
    char file[MAX_PATH];
    outputFile(folder, index, file);
    const int saved = OrloSaveFile(dib, file, kOutputJpeg, nullptr);
    GlobalFree(dib);
    renderer.ClosePage(0);
    return saved ? 1 : 0;
}

int ProjectScreen::ExportPagesForOutput() {
    if (busy_)
        return 0;
    char folder[MAX_PATH];
    OutputFolder(folder);
    CreateFolderChain(folder);
    // The folder is emptied first, so that pages of a longer book exported earlier do not remain
    // among the new ones.
    DeleteFilesInFolder(folder);
    if (pageCount_ <= 0 || current_ < 0 || current_ >= pageCount_ || !view_->Page()) {
        // A book without a page to print is reported as 0 pages but is not an error.
        setSharedValue(kValuePageOutput, 0);
        return 1;
    }
    // The shown page goes to its working file first; every page is rendered from there.
    if (!SaveShownPage()) {
        setSharedValue(kValuePageOutput, 0);
        return 0;
    }
    // From here on commands, page turns and moves are turned away, so the page table stays fixed
    // while its pages are rendered.
    busy_ = 1;
    TaskProgress progress(*this);
    const int showCaptions = checkOf("folivra_custoption", "ShowCaptions");
    const int numbers =
        checkOf(GetProjectTemplateMode() == 1 ? "folivra_custoption" : "folivra_themeoption", "NumberPage");
    ProjectEditWnd renderer;
    std::vector<bool> done(std::size_t(pageCount_), false);
    bool cancelled = false, failed = false;
    int written = 0;
    auto step = [&](int index) {
        if (!renderPage(renderer, index, folder, showCaptions, numbers)) {
            failed = true;
            return;
        }
        done[std::size_t(index)] = true;
        ++written;
        // The bar follows the pages written: 2 of 5 gives 40. A result of 0 from Step means
        // cancel, which ends the loop after the page just written.
        if (!progress.Step(100 * written / pageCount_))
            cancelled = true;
    };
    // The shown page is rendered first; the loop then takes the others in order and skips it by
    // its `done` mark.
    step(current_);
    for (int i = 0; i < pageCount_ && !cancelled && !failed; ++i)
        if (!done[std::size_t(i)])
            step(i);
    busy_ = 0;
    if (cancelled || failed) {
        setSharedValue(kValuePageOutput, 0);
        // A cancelled or failed export leaves no partial set of pages behind.
        DeleteFilesInFolder(folder);
        if (failed)
            showMessage(GetProjectModuleNames().saveFailedString);
        return 0;
    }
    // The page count sits in the low 16 bits above a fixed 0x20000, so 12 pages give 0x2000C.
    setSharedValue(kValuePageOutput, 0x20000 + (pageCount_ & 0xFFFF));
    if (GetCurrentProjectPath()[0])
        copyPath(projectName_, GetCurrentProjectPath());
    else if (ResLibrary::LoadString(kStringUntitled, projectName_, MAX_PATH) <= 0)
        copyPath(projectName_, "Untitled");
    // The address itself is shared, so the name is kept in a member that outlives this call and
    // not in a local buffer.
    setSharedValue(kValueOutputName, reinterpret_cast<long>(projectName_));
    return 1;
}

int ProjectScreen::IsBusy() const {
    if (busy_)
        return 1;
    for (const char* name : kBusyScreens)
        if (TrlFindScreen(name))
            return 1;
    return 0;
}

void ProjectScreen::SetZoomBar(double zoom) {
    if (HWND toolbar = TrlFindScreen("folivra_toolbar"))
        if (HWND bar = TrlFindControl(toolbar, "scr_zoom"))
            SendMessageA(bar, SBM_SETPOS, WPARAM(ZoomBarPosition(zoom)), TRUE);
}

void ProjectScreen::GetViewRect(RECT* out) {
    *out = RECT{};
    if (window_)
        TrlGetControlRect(window_, "View", out);
}

// ---- the screen's window ----

int ProjectScreen::OnCreate() {
    if (!window_ || !view_->Create(window_, 1))
        return 1;
    // The tool bar and the film strip stand where the skin keeps their places.
    RECT r{};
    // Panels are optional. One that cannot be created is reset to null, so other methods need just
    // a pointer test before using it.
    if (TrlGetControlRect(window_, "ToolbarWnd", &r)) {
        toolbar_ = std::make_unique<ToolbarPanel>();
        if (toolbar_->CreateScreenAt(window_, 0, &r))
            toolbar_->Show(SW_SHOW);
        else
            toolbar_.reset();
    }
    if (TrlGetControlRect(window_, "FilmStripWnd", &r)) {
        film_ = std::make_unique<FilmStripPanel>();
        if (film_->CreateScreenAt(window_, 0, &r)) {
            film_->Show(SW_SHOW);
            film_->LayoutStrip(GetParent(window_) ? GetParent(window_) : window_);
        } else {
            film_.reset();
        }
    }
    // The binder strip waits hidden until the page's layout sizes it; it
    // stands in the page view, along the page's left edge.
    binder_ = std::make_unique<BinderWnd>();
    if (binder_->Create(window_)) {
        char set[MAX_PATH] = "";
        GetModuleFolder(set);
        lstrcatA(set, GetProjectModuleNames().setFile);
        binder_->ReadWidth(set);
        // As a child of the page view, the binder takes the view's own coordinates, which
        // OnViewRelaid relies on.
        SetParent(binder_->GetHwnd(), view_->GetHwnd());
    } else {
        binder_.reset();
    }
    hookRelayout(this, window_);
    pageLabel_ = std::make_unique<PageLabelWnd>();
    if (pageLabel_->Create(window_))
        pageLabel_->SetText(label_);
    else
        pageLabel_.reset();
    return 1;
}

void ProjectScreen::OnViewRelaid() {
    HWND v = view_->GetHwnd();
    if (!window_ || !v || relaying_)
        return;
    // The binder's own size change tells the screen again: that round is skipped.
    relaying_ = 1;
    RECT viewRect{};
    ::GetWindowRect(v, &viewRect);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&viewRect), 2);
    const RECT page = view_->Page() ? view_->View().pageRect : RECT{};
    if (toolbar_) {
        // The tool bar spans the page view less 8 pixels, never narrower than its buttons need.
        RECT bar{};
        ::GetWindowRect(toolbar_->GetHwnd(), &bar);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&bar), 2);
        // A view 900 wide gives a bar of 892; a view 600 wide with buttons needing 640 gives 640.
        // The bar is moved only when its width really differs.
        const int width = std::max<int>(viewRect.right - viewRect.left - 8, toolbar_->ContentWidth());
        if (bar.right - bar.left != width) {
            bar.right = bar.left + width;
            toolbar_->MoveTo(&bar, 1);
        }
    }
    if (binder_ && !IsRectEmpty(&page)) {
        // Half over the page's left edge, in the view's coordinates, and
        // wholly inside the view when the page starts at its edge.
        const int left = std::max<int>(0, page.left - binder_->Width() / 2);
        binder_->SetStrip(left, page.top, page.bottom - page.top, nullptr);
        binder_->Show(SW_SHOW);
    }
    if (pageLabel_)
        pageLabel_->Reposition(viewRect);
    relaying_ = 0;
}

void ProjectScreen::LayoutPanels() {
    RECT r{};
    if (!window_)
        return;
    // Puts the panels back into the places the skin gives them now. The binder and the page label
    // are left to OnViewRelaid, as they follow the view's layout.
    if (toolbar_ && TrlGetControlRect(window_, "ToolbarWnd", &r))
        toolbar_->MoveTo(&r, 1);
    if (film_ && TrlGetControlRect(window_, "FilmStripWnd", &r)) {
        film_->MoveTo(&r, 1);
        film_->LayoutStrip(GetParent(window_) ? GetParent(window_) : window_);
    }
}

PageStrip* ProjectScreen::Strip() const {
    PageStrip* strip = film_ ? film_->Strip() : nullptr;
    // A strip whose window is gone counts as none, so callers need just one null test.
    return strip && strip->IsAlive() ? strip : nullptr;
}

HGLOBAL ProjectScreen::pageThumbnail(int index) {
    if (index < 0 || index >= pageCount_)
        return nullptr;
    // The working file's own thumbnail; the shown page drawn only when its file has none.
    char path[MAX_PATH];
    PagePath(index, path);
    // The handle returned belongs to the caller, who passes it on or frees it.
    if (HGLOBAL thumb = fileExists(path) ? LoadPageThumbnail(path, 1) : nullptr)
        return thumb;
    return index == current_ && view_->Page() ? OrloImageCropToDib(view_->Page(), -1, nullptr, nullptr) : nullptr;
}

void ProjectScreen::RefreshStrip() {
    PageStrip* strip = Strip();
    if (!strip)
        return;
    // The strip is rebuilt from the working files, so a page has to be saved before this for its
    // picture to be up to date.
    strip->Clear();
    for (int i = 0; i < pageCount_; ++i) {
        ThumbItemDesc item{};
        item.source = pageThumbnail(i);
        strip->AddItem(&item, 1);
    }
    if (current_ >= 0)
        strip->Select(current_);
    strip->Refresh();
}

int ProjectScreen::popToolbarMenu(int menu, const char* button) {
    HWND toolbar = toolbar_ ? toolbar_->GetHwnd() : nullptr;
    HWND control = toolbar ? TrlFindControl(toolbar, button) : nullptr;
    HMENU bar = ResLibrary::LoadMenu(menu);
    HMENU popup = bar ? GetSubMenu(bar, 0) : nullptr;
    if (!popup) {
        if (bar)
            DestroyMenu(bar);
        return 0;
    }
    RECT r{};
    if (control)
        ::GetWindowRect(control, &r);
    else if (window_)
        ::GetWindowRect(window_, &r);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command message; 0
    // means the menu was dismissed.
    const int chosen = int(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN, r.left, r.bottom, 0,
                                          window_ ? window_ : control, nullptr));
    // Destroying the menu bar destroys its popup with it, so the popup must not be destroyed
    // separately.
    DestroyMenu(bar);
    return chosen;
}

int ProjectScreen::OnCommand(int id, int a, int b) {
    // While a placement or an export runs, commands wait for it.
    if (busy_)
        return 0;
    switch (id) {
    case 301:
    case 302: {
        if (GetProjectModified()) {
            const int answer = QuerySaveProject(window_);
            // Cancelling the save question leaves the open book as it is; any other answer goes
            // on.
            if (answer == kSaveCancelled)
                return 0;
        }
        if (id == 301) {
            // The page is closed and the pages reset before building, since BuildNewBook refuses
            // to run while a page is open.
            view_->ClosePage(1);
            ResetPages();
            BuildNewBook();
            SetCurrentProjectPath("");
            ShowProjectTitle();
            SetProjectModified(0);
            return 1;
        }
        char path[MAX_PATH] = "";
        if (!view_->DroppedProject().empty())
            copyPath(path, view_->DroppedProject().c_str());
        else if (!BrowseOpenProject(window_, path))
            return 0;
        SetClipboardPath(path);
        // The chosen file goes through the project manager and is not opened directly here.
        SendProjectManager(kOpenThroughManager, path);
        return 1;
    }
    case 303:
    case 304:
        if (!view_->Page())
            return 0;
        if (id == 303)
            view_->Undo();
        else
            view_->Redo();
        return 1;
    case 306:
    case 308: {
        // "Object Order" and "Save As" pop their menus under their buttons.
        if (!view_->Page())
            return 0;
        const int chosen = id == 306 ? popToolbarMenu(5910, "Order") : popToolbarMenu(5905, "SaveAs");
        return chosen ? view_->OnFileCommand(chosen) : 0;
    }
    case 305: return view_->Page() ? RunTextPanel(window_, 1) : 0;
    case 309: return view_->RemoveCurrent();
    default: return SkinDialog::OnCommand(id, a, b);
    }
}

int ProjectScreen::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    if (code == 3075) {
        // The tool bar's zoom bar sets the view's zoom.
        if (name && std::strcmp(name, "scr_zoom") == 0 && view_->Page())
            view_->SetZoom(ZoomFromBarPosition(int(param)));
        return 1;
    }
    if (code == 3035 || code == 3114)
        return 1;
    return SkinDialog::OnNotify(hwnd, code, name, param);
}

int ProjectScreen::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case 2104:
        // While busy the request is dropped, not queued, yet still reported as handled.
        if (!busy_)
            ShowPage(int(lParam));
        return 1;
    case 2112:
        if (!busy_)
            MovePage(LOWORD(lParam), HIWORD(lParam));
        return 1;
    case 2105:
        // Photos dropped from the mini browser: it ends its drag, then the
        // file list's photos are placed.
        InterfaceOBJ(kMiniBrowserObject, 11, 0, 0, 0);
        // A wParam of 1 places a single photo in the slot under the pointer; other values place
        // the list's photos from its start.
        AddFromFileList(0, wParam == 1);
        // The drop is over: the slot it highlighted is no longer a target.
        if (wParam == 1)
            view_->ApplyPendingSelection();
        return 1;
    case kMsgViewRelaid:
        OnViewRelaid();
        return 1;
    case 2521: return 1;
    default: return SkinDialog::OnMessage(hwnd, msg, wParam, lParam);
    }
}

// ---- the screen set ----

LPARAM MoveNoticePoint(LPARAM point, const RECT& from, const RECT& to) {
    // The casts to short keep negative coordinates negative. An x of 10 in a window at 300 becomes
    // 210 for a window at 100.
    const int x = int(short(LOWORD(point))) + from.left - to.left;
    const int y = int(short(HIWORD(point))) + from.top - to.top;
    return MAKELPARAM(WORD(x), WORD(y));
}

ProjectScreenSet& ProjectScreenSet::Instance() {
    static ProjectScreenSet set;
    return set;
}

void ProjectScreenSet::Set(int index, SkinScreen* screen) {
    if (index != 0 && index != 1)
        return;
    // The set owns its screens: the one held before is destroyed here.
    screens_[index].reset(screen);
    // A screen taken away while active hands over to the workspace.
    if (!screen && index == active_)
        active_ = 0;
}

SkinScreen* ProjectScreenSet::GetScreen(int index) const {
    // Index -1 stands for the active screen; other values outside 0 and 1 give null.
    if (index == -1)
        index = active_;
    return index == 0 || index == 1 ? screens_[index].get() : nullptr;
}

// Gives null when slot 0 is empty or holds some other kind of screen.
ProjectScreen* ProjectScreenSet::Workspace() const { return dynamic_cast<ProjectScreen*>(screens_[0].get()); }

int ProjectScreenSet::SwitchTo(int index, HWND parent) {
    if (index == active_ || !GetScreen(index))
        return 0;
    active_ = index;
    SkinScreen* screen = GetScreen(index);
    // A screen without a live window gets one when it is switched to, under the given parent.
    if (!screen->IsAlive())
        screen->CreateScreen(parent, 0, 0);
    return 1;
}

int ProjectScreenSet::NotifyScreen(int index, int code, int a, int b) {
    SkinScreen* screen = GetScreen(index);
    if (!screen)
        return 0;
    // Codes 0 to 2 are window actions; other codes are passed to the screen as command ids.
    switch (code) {
    case 0: return screen->Minimize(a, b);
    case 1: return screen->ToggleMaximize(a, b);
    case 2: return screen->Close(WPARAM(a), LPARAM(b));
    default: return screen->OnCommand(code, a, b);
    }
}

int ProjectScreenSet::DispatchNotice(HWND frame, UINT code, WPARAM wParam, LPARAM lParam) {
    SkinScreen* active = GetScreen(-1);
    if (!active)
        return 1;
    const char* name = reinterpret_cast<const char*>(wParam);
    if (code >= 3029 && code <= 3033 && name) {
        HWND other = TrlFindScreen(name);
        // For these codes lParam is a point relative to the named window. When that is not the
        // active screen's own window, the point is shifted so the active screen reads it in its
        // own coordinates.
        if (other && other != active->GetHwnd() && active->GetHwnd()) {
            RECT from{}, to{};
            ::GetWindowRect(other, &from);
            ::GetWindowRect(active->GetHwnd(), &to);
            return active->OnNotify(frame, code, name, MoveNoticePoint(lParam, from, to));
        }
    }
    return active->OnNotify(frame, code, name, lParam);
}

void ProjectScreenSet::Clear() {
    // The second screen is destroyed before the workspace in slot 0, and the active index returns
    // to the workspace.
    screens_[1].reset();
    screens_[0].reset();
    active_ = 0;
}
