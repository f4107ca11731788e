// The photo book's workspace screen: the page edit window in the middle and
// the book as a table of pages, each page kept in a working project file of
// its own while the book is open (page 0 is the cover). The screen set routes
// the frame's commands and notices to the active screen by number.
#pragma once

#include "support/SkinScreen.h"
#include "win32.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ProjectEditWnd;
class ToolbarPanel;
class FilmStripPanel;
class PageStrip;
class BinderWnd;
class PageLabelWnd;

// Pages a book can hold at most.
inline constexpr int kPageTableSize = 2000;
inline constexpr int kStringPageLimit = 1566;   // "Can not add new page since it has reached the maximum capacity."
inline constexpr int kStringDamagedBook = 1622;  // the project file is damaged
inline constexpr int kStringCoverLabel = 1570;  // "Cover"
inline constexpr int kStringPageLabel = 1569;   // "Page:"

// Zoom bar "scr_zoom" (1..31, 16 = 100 %): above 16 the zoom grows by one per
// step, below it shrinks to 1 / (17 - position).
double ZoomFromBarPosition(int position);
int ZoomBarPosition(double zoom);
// "Cover" for page 0, else "Page:" and index/(count - 1).
void PageLabelText(int index, int count, const char* cover, const char* page, char* out, int size);
// The cover page of a template: its folder's "Cover" folder holding a file of
// the same name; empty when `templatePath` has no folder.
void CoverPagePath(const char* templatePath, char* out);

// Working-file numbers of the book's pages in book order (-1: no page);
// numbers are reused, not ordered.
class PageTable {
public:
    PageTable() { Reset(kPageTableSize); }
    int operator[](int index) const { return index >= 0 && index < kPageTableSize ? numbers_[index] : -1; }
    void Set(int index, int number) { numbers_[index] = number; }
    // The smallest number below `limit` no page of the first `limit` holds; -1 when all are used.
    int NextFreeNumber(int limit) const;
    // Opens place at + 1 of `count` pages (count capped at limit - 1) with a free number.
    void Insert(int count, int at, int limit);
    // Closes place `at` of `count` pages.
    void Remove(int count, int at);
    // Moves the entry at `from` to `to`, the ones between shifting by one.
    void Move(int from, int to);
    void Reset(int limit);
    const int* Data() const { return numbers_; }

private:
    int numbers_[kPageTableSize];
};

class ProjectScreen : public SkinDialog {
public:
    ProjectScreen();
    ~ProjectScreen() override;

    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    ProjectEditWnd* View() const { return view_.get(); }
    const PageTable& Pages() const { return table_; }
    int PageCount() const { return pageCount_; }
    // The page shown (the film strip's selection), -1 for none.
    int CurrentPage() const { return current_; }
    int MaxPages() const { return maxPages_; }
    // Reads "MaxPrjNum" of the module's settings file; tests set it directly.
    void ReadMaxPages(const char* setPath);
    void SetMaxPages(int count);
    void SetTemplatePath(const char* path);
    const char* TemplatePath() const { return templatePath_; }
    // The background a custom book is started with: a new book puts it into
    // every page's background layer. Empty (the default) keeps the layout's.
    void SetBookBackground(const char* path);
    const char* BookBackground() const { return bookBackground_; }
    // The working file of page `index` into `out` (MAX_PATH); empty for no page.
    void PagePath(int index, char* out) const;
    // String id of the last message box the screen showed, 0 for none.
    int LastMessage() const { return lastMessage_; }
    const char* PageLabel() const { return label_; }
    // The photo placed last, empty before any.
    const char* LastPhoto() const { return lastPhoto_; }

    // ---- the page set ----
    void ResetPages();
    // The cover (when the template has one) and the template page; shows the cover. 1 on success.
    int BuildNewBook();
    int ShowPage(int index);
    int NextPage();
    int PrevPage();
    int AddPage();
    int RemovePage();
    int MovePage(int from, int to);
    // Opens a project file into the page set; the book stays as it was when
    // the file is damaged or holds no page. 1 when opened.
    int OpenProjectFile(const char* path);
    // ---- placing photos ----
    // Each photo into the shown page's first empty photo slot. A full page
    // moves on: mode 1 ([AddPhotoMode] "Mode" of "Projects.ini", the default)
    // to the next page, made from the book's template when there is none;
    // mode 0 to a new last page. A photo that cannot be opened is skipped;
    // the book's page limit ends the placement. The number placed; 0 and
    // nothing placed while another placement or an export runs.
    int AddDroppedPhotos(const std::vector<std::string>& paths);
    // Entries from `start` of the shared file list (the mini browser's
    // selection). With `single` one photo dropped from the mini browser goes
    // into the slot under the pointer, and only while one is highlighted; a
    // full page then does not move on. The number placed.
    int AddFromFileList(int start, int single);
    // After the wizard: the photos the project manager was handed, once per
    // hand-over ([DEFAULT] "FromModule" of the module's ini, then set to 0).
    // Missing files are skipped. 1 when photos were handed, else 0.
    int PlaceHandedPhotos();
    // Places the photos under the progress screen; an empty path takes
    // handed photo indexes[i] instead. Cancel stops after the photo being
    // placed. The number placed.
    int PlacePhotosWithProgress(const std::vector<std::string>& paths, const std::vector<int>& indexes);
    // The photos of a project file's slots, placed as above.
    int PlaceProjectPhotos(const char* path);
    // The photos of the whole book, the shown page's first placed photo
    // first, into `buffers` (MAX_PATH each; null only counts). The number of
    // photos; 0 without a page.
    int ListProjectPhotos(char** buffers);
    // The placement mode read before each placement.
    static int ReadAddPhotoMode();

    // Saves the shown page to its working file; 1 when saved (or nothing shown).
    int SaveShownPage();

    // ---- output for printing and sharing ----
    // Every page as "Project<n>.jpg" (n the page index) in the output folder,
    // the shown page first; shared value 4 := 0x20000 + page count and value
    // 7 := the project's name. 0 when cancelled or a page could not be
    // written: value 4 is then 0 and the folder empty. 1 otherwise (also
    // with no page to write, value 4 then 0).
    int ExportPagesForOutput();
    // Told the percentage done after each page; answering false cancels.
    void SetExportProgress(std::function<bool(int percent)> progress) { progress_ = std::move(progress); }
    // The per-user output folder "Projects\ForPrint\" into `out` (MAX_PATH).
    static void OutputFolder(char* out);

    // 1 while a long placement or one of the module's modal screens runs.
    int IsBusy() const;
    void SetZoomBar(double zoom);
    // Where the page view lies on the screen.
    void GetViewRect(RECT* out);

    // ---- panels ----
    // The tool bar and the film strip at their places on the screen.
    void LayoutPanels();
    ToolbarPanel* Toolbar() const { return toolbar_.get(); }
    // The binder strip, made when the skin has its "Binder" control.
    BinderWnd* Binder() const { return binder_.get(); }
    FilmStripPanel* FilmStrip() const { return film_.get(); }
    // The film strip's strip, null before the screen's window is made.
    PageStrip* Strip() const;
    // The strip shows the book's pages again, the shown page current.
    void RefreshStrip();
    // The page label window under the page; null before the screen's window is made.
    PageLabelWnd* PageLabelWindow() const { return pageLabel_.get(); }
    // After the page view moved or sized its page: the tool bar takes the
    // view's width, the binder the page's edge and height, and the label its
    // place under the view.
    void OnViewRelaid();

private:
    class TaskProgress;
    // One photo to place: a file, and the hand-over index its slot records (-1 none).
    struct PhotoToPlace {
        std::string path;
        int handOver = -1;
    };
    // The shared placement loop; `progress`, when given, is stepped twice a photo.
    int placePhotos(const std::vector<PhotoToPlace>& photos, bool single, TaskProgress* progress);
    void showMessage(int id);
    void updatePageLabel();
    int loadWorkingPage(int index);
    // A new page of `layout` after the shown one, shown; 0 at the page limit (after 1566).
    int insertPageAfterCurrent(const char* layout);
    int firstEmptySlot();
    void publishPages();
    int renderPage(ProjectEditWnd& renderer, int index, const char* folder, int showCaptions, int numbers);
    HGLOBAL pageThumbnail(int index);
    // Pops menu `menu` of the resource library under the tool bar's `button`; the command chosen, 0 for none.
    int popToolbarMenu(int menu, const char* button);

    std::unique_ptr<ProjectEditWnd> view_;
    PageTable table_;
    int pageCount_ = 0;
    int current_ = -1;
    int maxPages_ = 200;
    int lastMessage_ = 0;
    int busy_ = 0;
    char templatePath_[MAX_PATH] = "";
    char bookBackground_[MAX_PATH] = "";
    char shownPath_[MAX_PATH] = "";
    char label_[MAX_PATH] = "";
    char projectName_[MAX_PATH] = "";
    char lastPhoto_[MAX_PATH] = "";
    std::function<bool(int)> progress_;
    std::unique_ptr<ToolbarPanel> toolbar_;
    std::unique_ptr<FilmStripPanel> film_;
    std::unique_ptr<BinderWnd> binder_;
    std::unique_ptr<PageLabelWnd> pageLabel_;
    int relaying_ = 0;
};

// The module's two screens: 0 the workspace, 1 the progress screen while a
// long task runs.
class ProjectScreenSet {
public:
    static ProjectScreenSet& Instance();
    // Takes over `screen` as screen `index` (0 or 1); the previous one is deleted.
    void Set(int index, SkinScreen* screen);
    SkinScreen* GetScreen(int index) const;
    ProjectScreen* Workspace() const;
    int ActiveIndex() const { return active_; }
    // Nothing (0) when `index` is active; else that screen becomes active and gets its window. 1.
    int SwitchTo(int index, HWND parent);
    // Codes 0-2 minimise, maximise or restore, close; others reach OnCommand. -1: the active screen.
    int NotifyScreen(int index, int code, int a, int b);
    // A skin notice of the frame: a point notice of another screen reaches
    // the active screen in its own coordinates.
    int DispatchNotice(HWND frame, UINT code, WPARAM wParam, LPARAM lParam);
    // Deletes both screens.
    void Clear();

private:
    std::unique_ptr<SkinScreen> screens_[2];
    int active_ = 0;
};

// A point of screen `from`'s window in the coordinates of screen `to`'s.
LPARAM MoveNoticePoint(LPARAM point, const RECT& from, const RECT& to);
