// PrintFrame: the print window's main screen "pt_screenprint". It holds the
// mini browser's place on the left with the album separator, the toolbar,
// the photo strip of pages, the page view (the layout canvas, or a text
// when no printer is installed), the control panel on the right and the
// rulers' places. It turns menu commands, control commands and its
// children's notices into calls on the printer model, the canvas and the
// panels, keeps the panel state shared with the other modules and takes the
// photos or rendered project pages handed over to print.
#pragma once

#include "PrintOptions.h"
#include "PrintProjectFile.h"

#include "support/SkinScreen.h"

#include <memory>

class SplitterWnd;
class PictureWnd;

namespace print {

class LayoutCanvas;
class PaperCatalog;
class PrinterModel;
class PrintControlPanel;
class PrintProjectCommands;
class PrintSubPanel;
class PrintRuler;

// Window messages of the print window beyond the shell's.
enum : UINT {
    kPfMoveLeftEdge = 2036,
    kPfSeparatorLimits = 2062,
    kPfQueryChild = 2085,
    kPfAutoHideChanged = 2099,
    kPfStripSelection = 2104,
    kPfBackgroundRequest = 2107,
    kPfCanvasChanged = 2113,
    kPfPageCountChanged = 2115,
    kPfPlaceRulers = 2117,
};

// What 2085 asks for.
enum : int { kChildControlPanel = 5, kChildViewRect = 7, kChildPageView = 8, kChildToolbar = 9 };

// A child's background request (2107, w the child's window): with flag bit
// 1 the crop of the skin background under `rect` (the child's client
// coordinates), else the whole background; the caller frees the result.
struct PrintBackgroundRequest {
    uint32_t size;
    uint32_t flags;
    RECT rect;
    HGLOBAL result;
};

// Menu item states.
enum : int { kStateEnabled = 0, kStateTicked = 1, kStateGreyed = 2 };

class PrintFrame : public SkinDialog {
public:
    // The eight layout rectangles of the screen.
    enum Part : int { kSeparator, kStrip0, kControlPanel, kToolbar, kView, kFileList, kHideLeft, kHideRight, kParts };

    PrintFrame();
    ~PrintFrame() override;

    // The screen window in the print window; the print window keeps its size.
    HWND CreateScreen(HWND parent, int x, int y) override;
    int OnCreate() override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;

    // A control's command code (the "pt_n" name table).
    int Command(int code, const char* name, HWND control);
    int ItemState(int item);
    void ItemCommand(int item);
    int NewLayout();
    void SetOrientation(int portrait);
    void ReadSessionState();
    void LoadInitialPhotos();
    void StorePanelState();
    void SetAlbumPanelShown(int on);
    // Re-lays out the children over the current client size.
    void Relayout();
    void RefreshPhotoStrip(int first, int last);
    // The rulers draw the printer's page again (its size or orientation changed).
    void RedrawRulers();
    // Opens the low-resolution hint pointing at `marker` (screen
    // coordinates); the dialog's answer.
    int ShowLowResHint(const RECT& marker);
    // What runs the hint's dialog (tests answer it; unset: the skinned-UI
    // library's modal dialog over the frame).
    void SetHintRunner(int (*runner)(HWND owner)) { hintRunner_ = runner; }

    // ---- Parts, for the panels and the tests.
    PrinterModel* Model() const { return model_.get(); }
    PaperCatalog* Catalog() const { return catalog_.get(); }
    LayoutCanvas* Canvas() const { return canvas_; }
    PrintControlPanel* ControlPanel() const { return panel_; }
    PrintSubPanel* Toolbar() const { return toolbar_; }
    PrintSubPanel* PhotoStrip() const { return strip_; }
    PrintProjectCommands* Project() const { return project_.get(); }
    const PrintOptions& Options() const { return options_; }
    HWND NoPrinterWindow() const;
    HWND SeparatorWindow() const;
    HWND RightTabWindow() const;
    HWND RulerWindow(int vertical) const;
    PrintRuler* Ruler(int vertical) const { return rulers_[vertical ? 1 : 0]; }
    int ProjectKind() const { return projectKind_; }
    int ProjectPageCount() const { return projectCount_; }
    int AlbumShown() const { return albumShown_; }
    int AlbumAutoHide() const { return albumAutoHide_; }
    int AlbumWidth() const { return albumWidth_; }
    int LeftOffset() const;
    RECT PartRect(int part) const;
    const PrintLayoutHeader& LayoutHeader() const { return header_; }

private:
    void CreateChildren();
    void AttachAlbumPanel();
    void ApplyProjectMode();
    void StoreLayoutHeader();
    void ApplyLayoutHeader(const PrintLayoutHeader& header);
    void MoveLeftEdge(int shift);
    void MovePrintWindow(int left);
    void TakeSkinBackground(HGLOBAL dib, HWND mainWindow);
    void RefreshBackgrounds();
    HGLOBAL PieceUnder(HWND child, int element);
    void PlaceRulers(const RECT& view);
    void DropFromMiniBrowser(int onlyOverPage);
    void DragFeedback();
    int CursorOver(HWND window) const;
    void TrackAutoHide(POINT client);
    void AfterLayoutReplaced();
    void CanvasChanged(int first, int last);
    int AnswerBackgroundRequest(HWND child, PrintBackgroundRequest* request);
    static int Hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context);
    int OnHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    PrintOptions options_;
    std::unique_ptr<PaperCatalog> catalog_;
    std::unique_ptr<PrinterModel> model_;
    std::unique_ptr<PrintProjectCommands> project_;
    LayoutCanvas* canvas_ = nullptr;
    PictureWnd* noPrinter_ = nullptr;
    SplitterWnd* separator_ = nullptr;
    PictureWnd* strip0_ = nullptr;
    PictureWnd* leftTab_ = nullptr;
    PictureWnd* rightTab_ = nullptr;
    PrintRuler* rulers_[2] = {};
    PrintSubPanel* toolbar_ = nullptr;
    PrintSubPanel* strip_ = nullptr;
    PrintControlPanel* panel_ = nullptr;

    // The layout's rectangles as recorded, and as shifted for the control
    // panel's natural width and project-page mode.
    RECT recorded_[kParts] = {};
    LayoutOffsets offsets_[kParts] = {};
    SIZE sizes_[kParts] = {};
    LayoutOffsets shifted_[kParts] = {};
    int panelWidth_ = 0;

    HGLOBAL skin_ = nullptr;  // 24-bit copy of the host's skin picture
    int albumShown_ = 1;
    int albumAutoHide_ = 0;
    int albumWidth_ = 105;
    int panelHidden_ = 0;  // the auto-hiding control panel is out of sight
    PrintLayoutHeader header_ = {};
    int projectKind_ = 0;
    int projectCount_ = 0;
    int built_ = 0;
    int (*hintRunner_)(HWND owner) = nullptr;
    // The page view's rectangle the rulers were last placed beside.
    RECT rulerView_ = {};
};

// The command code of a control name: "pt_<n>" (or a radio's
// "<x>_pt_<n>") with 0 <= n < 38; -1 for any other name.
int PrintControlCode(const char* name, int radio);

// Makes the print frame the print window's main screen, the layout picker
// its screen 1 and the hint pop-up its screen 2.
void InstallPrintFrame();
// Starts the program tests' scripted run when its variable is set.
void StartPrintScript();
void RemovePrintFrame();
// The print window's main screen while it is alive, else null.
PrintFrame* ActivePrintFrame();

}  // namespace print
