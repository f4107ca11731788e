// The page edit window: the current page of a project, shown at a fitted or
// fixed zoom, with the tracker over the current layer. It owns the page and
// its layer list while the page is open, places photos into slots, inserts
// clip art and carries out the layer operations (remove, reset, order,
// nudge). The operations work without a window too; they then only skip the
// repaint.
#pragma once

#include "project_engine/LayerInfoList.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageView.h"
#include "project_engine/ProjectRecords.h"
#include "project_engine/UndoHistory.h"
#include "support/UserWnd.h"
#include "win32.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MetafileShape;
class PageScroller;
class SlotTracker;

// Strings of the module's resource library the window shows.
inline constexpr int kStringFileCannotOpen = 1608;  // "The file: %s can't be opened, ..."
inline constexpr int kStringOnlyTextOrClipRemovable = 1547;
inline constexpr int kStringMaximumLayers = 1620;
inline constexpr int kStringCaptionPlaceholder = 1575;  // "Double-click here"
inline constexpr char kCaptionPlaceholder[] = "Double-click here";
inline constexpr int kStringEdgesMode = 1565;  // "Edges", the customise selector in edge mode

// Zoom modes: fitted to the view, or a fixed zoom with scroll bars.
enum : int { kZoomFit = 0, kZoomFixed = 2 };
// Sent to the parent screen after every re-layout of the view.
inline constexpr UINT kMsgViewRelaid = 2050;
// Hovered-slot values of a photo drag besides a layer index.
inline constexpr int kHoverNoSlot = -1;
inline constexpr int kHoverOutside = -2;
// Sent to the parent screen to open the dropped project.
inline constexpr UINT kMsgOpenDroppedProject = 302;

// Set while the clip-art screen is open: inserted clip art is then sized to
// 40 % of the page and cascaded.
void SetClipArtScreenOpen(bool open);
bool IsClipArtScreenOpen();

// Undo step types the operations record.
enum : int {
    kStepModified = 0,
    kStepInserted = 1,
    kStepRemoved = 2,
    kStepReplacedFile = 3,
    kStepReplacedMemory = 4,
    kStepMovedUp = 5,
    kStepMovedDown = 6,
};

// The size a picture of w x h takes at `scale`, truncated, computed in
// doubles; false when it would be empty or pass kDibMaxDimension or
// kDibMaxPixels.
bool ScaledPictureSize(int width, int height, double scale, SIZE* out);
// The fit of a photo into a slot frame: when the photo is larger than the
// frame both ways, the scale that just covers the frame, else 1. The new
// size in `out`; false when the frame or the result passes the picture
// limits (the caller then leaves the slot as it is).
bool FitPhotoScale(int photoWidth, int photoHeight, int frameWidth, int frameHeight, bool fit, double* scale,
                   SIZE* out);
// The scale that makes a page background cover the whole page, larger or
// smaller, keeping its proportions; `out` is at least the page's size both
// ways. False on an empty picture or page or past the picture limits.
bool CoverPageScale(int photoWidth, int photoHeight, int pageWidth, int pageHeight, double* scale, SIZE* out);

class ProjectEditWnd : public UserWnd {
public:
    ProjectEditWnd();
    ~ProjectEditWnd() override;

    // ---- the window ----
    // Class "PROJECTEDITWND", a child of `parent` at `rect` that accepts
    // dropped files. Null when it cannot be made.
    HWND CreateView(HWND parent, const RECT* rect, HBRUSH background);
    // On the workspace screen at its skin control "View"; with the flag also
    // the two skinned scroll bars on "scr_v" and "scr_h", both hidden, and
    // the control "ScrollShowmode" hidden. Null when the screen has no "View".
    HWND Create(HWND screen, int withScrollBars, HBRUSH background = nullptr);
    LRESULT OnDoubleClick(WPARAM wParam, LPARAM lParam);
    // What a double click on the current text layer runs (the text screen
    // "folivra_text" when none is set).
    void SetTextEditRunner(std::function<void()> runner) { textEditRunner_ = std::move(runner); }
    // What the Delete key and dropped files run in place of RemoveCurrent and
    // PlaceDroppedFiles (a module with rules of its own sets them).
    void SetDeleteRunner(std::function<void()> runner) { deleteRunner_ = std::move(runner); }
    void SetDropRunner(std::function<void(const std::vector<std::string>&)> runner) {
        dropRunner_ = std::move(runner);
    }
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;
    static const MessageMap messageMap;

    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnAutoScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
    // The cursor's zone round the client area: 0 inside, 1 above, 2 below,
    // 3 left, 4 right, 5 above-left, 6 above-right, 7 below-left, 8 below-right.
    int HitTestMargin(POINT windowPoint) const;
    // One auto-scroll tick towards the zone; 1 when the origin moved.
    int AutoScrollStep(int zone);
    // Moves the origin by (dx, dy), kept within the page; 1 when it moved.
    int PanBy(int dx, int dy);
    // The view box of fixed zoom (the client area); the overflow per axis.
    POINT Overflow() const;

    // ---- the page ----
    // Opens a layout page file: names made into slots, a node per layer,
    // captions showing the placeholder; with `fit` fitted to the window and the
    // tracker over the active layer. 1 when a page is open afterwards (0 when
    // one was open already, no path is given or the file cannot be read).
    int LoadPage(const char* layoutFile, int fit);
    // Takes over an open page (for pages read from a project file); the old one is closed.
    void SetPage(HGLOBAL page, std::unique_ptr<LayerInfoList> layers);
    void ClosePage(int repaint);
    HGLOBAL Page() const { return page_; }
    LayerInfoList* Layers() const { return layers_.get(); }
    PageViewState& View() { return view_; }
    int CurrentLayer() const;
    void SetCurrentLayer(int index);
    // Fit mode on the client area (or `box` when given).
    void FitToView(const RECT* box = nullptr);
    // Fit mode on the view box (the window's place on its screen); with
    // `relayout` the window moves there and the screen hears 2050. Nothing
    // without a page when `needPage` is set.
    void FitToView(int relayout, int needPage);
    // Fixed zoom centred on the current layer; 0 when the zoom is the same.
    int SetZoom(double zoom);
    // Re-applies the zoom mode after the screen changed size.
    void UpdateLayout();
    // The origin from a scroll-bar position (origin = -position).
    void ScrollPage(int vertical, int position, int refresh);
    int ZoomMode() const { return zoomMode_; }
    bool ScrollBarsShown() const { return scrollBarsShown_; }
    // The scroll ranges of the fixed zoom (0 when that axis fits).
    POINT ScrollRange() const { return scrollRange_; }
    bool IsPageChanged() const { return pageChanged_; }
    void MarkPageChanged() { pageChanged_ = true; }

    // ---- project files ----
    // Page n (<= 0: the first) of a project file as the open page, with the
    // project's settings unless told to keep the current ones, and photo
    // slots lost under their masks put back from the layout. 0 for an empty
    // path or a page that cannot be read ("damaged", the open page kept).
    int OpenProjectPage(const char* path, int page, int keepSettings);
    // The project (or only the page shown) written to `path` with
    // thumbnails; 1, or 0 after "Failed to save file.".
    int SaveProject(const char* path, int moduleId, int currentPageOnly);
    // Save, save as project, save as picture(s), bring forward, send back. 1.
    int OnFileCommand(int command);
    // The workspace's page list: pages other than the one shown live in
    // their working files (slot = page index).
    void SetPageCount(int count) { pageCount_ = count > 0 ? count : 1; }
    int PageCount() const { return pageCount_; }
    // The project settings block the last opened project gave (the option
    // panels' check boxes win where they exist).
    ProjectSettings& Settings() { return settings_; }

    // ---- placing photos ----
    int PlacePhoto(const char* path, int slot, int fit, int withUndo, int sourceLayer);
    // Fits the picture and mask (taken over only on success) into the slot
    // (-1: the current layer). 1, or 0 with the slot unchanged.
    int FitPhotoToSlot(HGLOBAL picture, HGLOBAL mask, int slot, int fit);
    // The file as a new layer at `position` (-1: the current layer). Its index, or -1.
    int InsertFileLayer(int sourceLayer, const char* path, int position, int withUndo, int cascade);
    // The slot (taken over on success) and a node at `position`; the index,
    // or -1 with the page unchanged when it holds 100 layers.
    int InsertLayer(const tagLAYER& layer, int position, int withUndo);
    // Scales the current layer to the screen rectangle; 1 when it changed.
    int ZoomSlotPhoto(const RECT& screenRect, int withUndo);
    // Turns the current layer to `degrees` (0..359) keeping its centre.
    int RotateSlotPhoto(int degrees);
    // Places each file into the next empty photo slot from the current layer
    // on; a ".prj" among them is stored as the dropped project and nothing is
    // placed. The number of photos placed.
    int PlaceDroppedFiles(const std::vector<std::string>& paths);
    const std::string& DroppedProject() const { return droppedProject_; }
    // A photo handed over in memory: its copy (merged for a layered image,
    // with an opaque mask) into the slot; name field 2 takes the hand-over
    // index and the node's path is emptied. 1, or 0 with the slot unchanged.
    int PlaceHandedPhoto(HGLOBAL image, int slot, int handOverIndex, int fit, int withUndo);
    // The current layer's source picture at its node zoom, centred on the
    // layer, in screen pixels; 0 without one.
    int GetUnrotatedRect(RECT* out) const;
    // The edge or frame file on the current photo slot ("NoOption" removes
    // the slot's decoration of that kind). 1 when the slot was changed.
    int ApplyEdge(const char* path);
    int ApplyFrame(const char* path);
    // The customise panel's mode: edges (1) or frames (0). Read from its
    // "Customize" selector when the panel exists, else the value set here.
    void SetEdgeMode(bool on) { edgeMode_ = on; }
    bool IsEdgeMode() const;
    // Shows the current slot's decoration on the customise panel.
    void UpdateFrameOptions();
    // Changes the page to another layout, carrying the placed photos over.
    // 1, or 0 with the page unchanged when the file cannot be read.
    int ChangeLayout(const char* layoutFile);
    // Moves (caption mode) or scales and moves a page layer onto a layer of
    // a layout image. 1, or 0 when nothing could be done.
    int FitLayerToSlot(HGLOBAL page, int index, HGLOBAL layout, int layoutIndex, int captionMode);

    // ---- layer operations ----
    int RemoveLayer(int index, int withUndo);
    int RemoveCurrent();
    int BringForward(int index, int withUndo);
    int SendBack(int index, int withUndo);
    int CanBringForward() const;
    int CanSendBack() const;
    // One page pixel in the arrow's direction; 1 when the layer moved.
    int NudgeLayer(UINT vk);
    void EndNudgeRun();
    // The layer's visible flag (and of the slot mask right above it).
    int SetLayerVisible(int index, int visible, int withUndo);
    // Shows or hides every caption; with `hidePlaceholders` the captions that
    // still read the placeholder are hidden too (without undo).
    void SetCaptionsVisible(int show, int hidePlaceholders, int withUndo);
    int SetLayerOrigin(int index, int x, int y);
    // After a text layer was rendered again: its node transform applied to
    // the new rendering, then its place held on the page.
    int FixLayerAfterRender(int index);

    // ---- selection ----
    int SelectNextLayer();
    int SelectNextSlot(int after);
    int SelectNextEmptySlot();
    int SelectFirstSlot();
    int SelectNextCaption();
    int SelectNextPhotoSlot();
    int SelectNextVisibleLayer();
    int SelectLayerAt(POINT windowPoint);
    // Rebuilds the tracker over the current layer.
    void UpdateSelection(int withAspect);
    SlotTracker* Tracker() const { return tracker_.get(); }

    // ---- photo drags and outlines ----
    // The first layer from the top whose outline holds the window point: a
    // photo slot's frame rectangle or a caption's bounds; -1 for none.
    int SlotAtPoint(POINT windowPoint) const;
    // The screen outline of a photo slot or caption; false for other layers.
    bool SlotOutline(int index, RECT* out) const;
    // Dotted XOR rectangles: drawing twice erases.
    void DrawSlotOutline(HDC dc, int index) const;
    void DrawCurrentOutline(HDC dc) const;
    // During a photo drag over the view (cursor position from the system).
    void OnDragOver(int dragKind);
    int HoveredSlot() const { return hoveredSlot_; }
    // After the drop: the hovered slot, else "My Photo-1", becomes current.
    void ApplyPendingSelection();

    // ---- queries ----
    int IsCurrentPhotoSlot() const;
    // The background layer's source file when it exists; its source layer, or -1.
    int GetBackgroundFile(char* out) const;
    // The page's layout file: a "Cover" content file, or a slot mask's source. 1 when found.
    int FindLayoutFile(char* out) const;
    int GetFirstPlacedPhoto(char* out) const;
    // The current placed photo's file (a handed-over one by its index); 0 when none.
    int GetCurrentSlotPhoto(char* out) const;
    int GetCurrentDecoration(char* out) const;
    void SetSlotHandOverIndex(int index, int handOver);
    int GetSlotHandOverIndex(int index) const;

    // ---- undo: one history per page, steps recorded before a change and
    // committed after it; steps committed in one group undo as one ----
    void BeginUndoGroup() { groupCounter_ = 0; }
    // Fills the pending snapshot from the layer (-1 or out of range: the current one).
    void RecordStep(int index, int type);
    // Pushes the pending snapshot onto the current page's history.
    void CommitStep();
    int RecordedSteps() const { return recordedSteps_; }
    // One group of steps; 1 when anything was undone (redone).
    int Undo();
    int Redo();
    // Puts the page back into the recorded state; takes over the handles it
    // uses (they are cleared in the snapshot), the caller releases the rest.
    void ApplyStep(UndoSnapshot* step);
    // "Undo" and "Redo" of the tool bar screen by the current history.
    void UpdateUndoButtons();
    UndoHistory* History();
    int PageHistoryCount() const { return int(histories_.size()); }
    int CurrentPageIndex() const { return currentPage_; }
    // The page whose history undo uses; histories are made as needed.
    void SetCurrentPageIndex(int page);
    // A new empty history after the current page's; history a moved to place
    // b; history n dropped (-1: all; the current page returns to 0 when
    // history 0 or all go).
    void AddPageHistory();
    void MovePageHistory(int from, int to);
    void DropPageHistories(int page);
    // In-place text editing: an existing text layer records its state; a new
    // text becomes a top layer in the current style. The edit ends by reading
    // the layer's text object: empty removes the layer (undoably for an
    // existing text), a new text records its insertion.
    void BeginTextEdit(int newText);
    void EndTextEdit(int cancel);
    bool IsNewText() const { return newText_; }

    // String id of the last message box the window showed, 0 for none.
    int LastMessage() const { return lastMessage_; }

    // ---- screen <-> page ----
    RECT PageToScreen(const RECT& pageRect) const;
    POINT ScreenToPage(POINT windowPoint) const;

private:
    void showMessage(int id, const char* argument = nullptr);
    void repaint();
    bool isPlacedPhoto(int index) const;
    int nodePosition(int index) const { return index + 1; }
    LayerInfoNode* node(int index) const;
    int selectWhere(int from, bool wrap, bool (*test)(const ProjectEditWnd&, int));

    int undoRedo(bool redo);
    void repairSlots();
    void showCaptionsOnOpen(int show);
    int savePicture(const char* path, HGLOBAL page, int pageIndex);
    int saveCommand(int command);
    int saveAsImages();
    void syncCaptionOption(int index);
    bool reinsertLayer(UndoSnapshot* step);
    void exchangeWithLower(int index);
    bool restoreSource(UndoSnapshot* step, LayerInfoNode* node);

    void endBodyDrag(POINT pt);
    void beginPan(POINT pt);
    // The window's place on its parent (the view box of both zoom modes).
    RECT viewBox() const;
    void layoutScrollBars();
    void notifyRelaid();
    void refreshControls(bool photoOptions, bool remove) const;
    // Draws the .emf of a node again at native size x zoom; false when it is no metafile.
    bool renderMetafile(LayerInfoNode* n, double zoom, HGLOBAL* picture, HGLOBAL* mask);
    int decorationIndexOf(int slot) const;
    int placeDecoration(const char* path, int slot, bool edge);
    // Fits an edge inside the slot mask, or a frame's opening over it.
    void fitDecoration(int decoration, int mask, bool edge);
    // Scales a layer by d: text drawn again at the new point size, metafiles
    // drawn again, other pictures derived from their source. 1 when done.
    int scaleLayer(int index, double d, int withUndo, double newWidth, double newHeight);
    void sizeClipArt(int index, int cascade);

    HGLOBAL page_ = nullptr;
    int pressedHit_ = -2;
    bool panning_ = false;
    bool clickSelect_ = false;
    bool bodyMoved_ = false;
    bool spaceHeld_ = false;
    bool timerOn_ = false;
    POINT pressPoint_{};
    POINT lastPoint_{};
    RECT dragRect_{};
    std::unique_ptr<LayerInfoList> layers_;
    std::unique_ptr<SlotTracker> tracker_;
    PageViewState view_;
    bool pageChanged_ = false;
    bool nudging_ = false;
    int groupCounter_ = 0;
    int recordedSteps_ = 0;
    UndoSnapshot pending_{};
    bool pendingRecorded_ = false;
    int pageCount_ = 1;
    ProjectSettings settings_{};
    std::vector<std::unique_ptr<UndoHistory>> histories_;
    int currentPage_ = 0;
    HGLOBAL editCopy_ = nullptr;  // the text object kept while an existing text is edited
    bool newText_ = true;
    bool textEditing_ = false;
    int lastMessage_ = 0;
    std::string droppedProject_;
    int zoomMode_ = kZoomFit;
    bool scrollBarsShown_ = false;
    POINT scrollRange_{0, 0};
    std::unique_ptr<PageScroller> vScroll_;
    std::unique_ptr<PageScroller> hScroll_;
    std::unique_ptr<MetafileShape> metafiles_;
    int hoveredSlot_ = kHoverOutside;
    int highlighted_ = -1;
    bool edgeMode_ = false;
    std::function<void()> textEditRunner_;
    std::function<void()> deleteRunner_;
    std::function<void(const std::vector<std::string>&)> dropRunner_;
};
