// The editing canvas: the child window of a module's main screen in which the
// current photo is shown and edited. It keeps the open photos (EditDocument,
// in opening order) and the current one, shows it at one of 31 zoom levels
// (-15 is 1:16, 0 is 1:1, 15 is 16:1) with the screen's scroll bars, maps
// window points to image points and back, and routes the mouse to the
// transform tracker, to panning or to picking a layer. It draws an
// empty-state text without a photo and a print-matching indicator for photos
// that carried such data. It follows the clipboard for the paste command and
// hands dropped files to its screen (CanvasHost).
//
// The pickers' part (SetPendingEdit and the named steps) records edit steps
// that a picker applied; CommitPendingEdit records them and redraws.
#pragma once

#include "editing/CanvasHost.h"
#include "editing/EditDocument.h"
#include "editing/TransformTracker.h"
#include "support/UserWnd.h"
#include "win32.h"

#include <string>
#include <vector>

inline constexpr const char* kPhotoEditClass = "PHOTOEDITWND";
inline constexpr int kZoomMin = -15;
inline constexpr int kZoomMax = 15;
// Space the screen's view keeps for the scroll bars, and the two margins.
inline constexpr int kScrollBarRoom = 23;
inline constexpr int kMarginPlain = 8;
inline constexpr int kMarginWithBar = 23;

class BrushStrokeDriver;

// Paint tools 288 to 302: the brush library's tool number for brush kinds
// 1..17, or one of the canvas's own kinds.
inline constexpr int kFirstPaintTool = 288;
inline constexpr int kToolTableSize = 15;
inline constexpr int kToolKindLine = -1;
inline constexpr int kToolKindFill = 32;
inline constexpr int kToolKindPattern = 33;
inline constexpr int kToolKindPicker = 34;
struct PaintToolEntry {
    int kind;
    int cursor;
};
// The entry of a tool number, or null for numbers outside 288..302.
const PaintToolEntry* PaintToolFor(int tool);
// What a fill or pattern tool was last given.
struct ToolOption {
    int value;
    const COLORREF* pointer;
    int set;
};
// The last rubber band drawn, in window pixels, with its pen.
struct RubberBand {
    int x0, y0, x1, y1, width;
    COLORREF colour;
    int shown;
};
// The line tool's settings (module-wide, set by its option panel).
struct LineToolSettings {
    COLORREF colour = RGB(0, 0, 0);
    int width = 1;
    int opacity = 255;
};
LineToolSettings& LineSettings();
// The pattern fill's picture file.
std::string& PatternFilePath();
// Moves the ends of the line p0-p1 onto the rectangle's borders where it
// crosses them; whether an end lies in the rectangle afterwards.
int ClipLineToRect(POINT* p0, POINT* p1, int left, int top, int right, int bottom);
// A packed 1- or 8-bit DIB of the bitmap's pixels; null for other depths.
HGLOBAL BitmapToPackedDib(HDC dc, HBITMAP bitmap, int bits);
// The 1-bit DIB cut to its set pixels within the box; the box follows.
HGLOBAL TrimMonoDib(HGLOBAL dib, RECT* box);
// The anti-aliased coverage of a 1-bit drawing made at a larger size: cut to
// its set pixels within the box (the box follows), widened to 8 bits and
// resampled to width x height with the high-quality filter. The 1-bit DIB
// stays the caller's; null and an empty box when nothing is set.
HGLOBAL SmoothMonoCoverage(HGLOBAL mono, RECT* box, int width, int height);
// Paints `colour` through an 8-bit coverage DIB placed with its bottom-left
// at (x, y) of the layer's image, at the line's opacity.
void BlendColorThroughMask(HGLOBAL image, HGLOBAL mask, HGLOBAL coverage, COLORREF colour, int x, int y,
                           int keepMask);
// The same at a given opacity (0..255) in place of the line's.
void BlendColorThroughMaskAt(HGLOBAL image, HGLOBAL mask, HGLOBAL coverage, COLORREF colour, int x, int y,
                             int keepMask, int opacity);

enum ViewMode : int { kViewFit = 0, kViewActualSize = 1, kViewZoom = 2 };

// The numbers a canvas asks of its module's resource library: message
// strings, the save filters, the empty-state text, the context menu, the
// print-matching notice with its check box, and the pan and rotate cursors.
// The create module's unless the module sets its own (module-wide).
struct CanvasResources {
    int badFileName, deleteLastLayer, saveChanges, cannotOpen, frameLayer;
    int saveFilter, saveFilterGif, mergeLayers, noPhoto, statusFormat;
    int backgroundLayer, cannotSave;
    int menu, pimNotice, pimCheckBox, cursorPan, cursorRotate;
    const char* pimHintScreen;  // the print-matching notice shown over the indicator
};
const CanvasResources& GetCanvasResources();
// Null restores the create module's numbers.
void SetCanvasResources(const CanvasResources* resources);

// One of the canvas's two scroll bars.
struct CanvasScrollBar {
    int shown = 0;
    int range = 0;  // 0..range
    int position = 0;
};

class PhotoEditWnd : public UserWnd, public TrackerCanvas {
public:
    explicit PhotoEditWnd(HWND window = nullptr);
    ~PhotoEditWnd() override;

    // The pickers' window binding (a canvas that did not create its own window).
    void SetHwnd(HWND window);

    // ---- window ----
    int Create(CanvasHost* host, int withScrollBars);
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;
    CanvasHost* Host() const { return host_; }

    // ---- view ----
    int CanvasWidth() const { return canvasRect_.right - canvasRect_.left; }
    int CanvasHeight() const { return canvasRect_.bottom - canvasRect_.top; }
    const RECT& CanvasRect() const { return canvasRect_; }
    void ClientToImage(POINT* points, int count) const override;
    void ImageToClient(POINT* points, int count) const override;
    int UpdateLayout(int kind, int zoom, int redraw);
    void FitToWindow(int relayout);
    void ShowActualSize(int relayout);
    void RestoreViewMode();
    static int StepZoom(int zoom, int in);
    // The zoom level that fits a w by h image into the screen's view.
    int FitLevel(int w, int h) const;
    void SetScrollPos(int vertical, int position, int redraw);
    int OnKeyDown(UINT virtualKey, LPARAM lParam);
    void ApplyLayout(HGLOBAL background);
    void SelectLayerAt(POINT imagePoint);
    int Zoom() const { return zoom_; }
    int ViewModeNow() const { return viewMode_; }
    int ScrollX() const { return scrollX_; }
    int ScrollY() const { return scrollY_; }
    int RightMargin() const { return rightMargin_; }
    int BottomMargin() const { return bottomMargin_; }
    const CanvasScrollBar& ScrollBar(int vertical) const { return vertical ? vBar_ : hBar_; }
    TransformTracker* Tracker() const { return tracker_; }

    // ---- mouse and menu (window messages) ----
    virtual LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnRButtonDown(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
    LRESULT OnChangeCBChain(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawClipboard(WPARAM wParam, LPARAM lParam);

    // ---- documents ----
    void OpenDocument(const char* path, int makeCurrent);
    void SwitchDocument(int index);
    void LoadCurrentDocument(int load);
    int CloseDocument();
    int CloseAllDocuments();
    static void FreeDocument(EditDocument* document);
    int ReleaseDocuments();
    // Takes `count` handed-over records (their images); the records stay the caller's.
    int AdoptDocuments(const EditDocument* records, int count);
    // Moves the records out (images included) for a hand-over; the vector empties.
    std::vector<EditDocument> TakeReleasedDocuments();
    int Save(int saveAs);
    // `path` holds the photo's path on entry (or is empty) and the chosen one after.
    int ChooseSaveFile(char* path, int layers);
    int QuerySaveAll();
    int OnCommand(int command);
    int RotateImage(int kind);
    void GetRotateState(int* canRotate, int* canMirror) const;
    void GetOrderState(int* canBringForward, int* canSendBack) const;
    int DocumentCount() const { return static_cast<int>(documents_.size()); }
    int CurrentIndex() const { return current_; }
    EditDocument* Document(int index) const;
    EditDocument* CurrentDocument() const { return Document(current_); }
    HGLOBAL CurrentImage() const { return image_; }
    UndoManager* Undo() const { return undo_; }
    LayerTransformList* Transforms() const { return transforms_; }
    // Set by the frame while it closes every photo: no print-matching notice then.
    void SetClosingAll(int on) { closingAll_ = on; }
    // A view without tools: no transform frame, no layer picking, no paint
    // tools, no context menu; the mouse only pans while a scroll bar shows.
    void SetViewingOnly(int on) { viewingOnly_ = on; }
    int ViewingOnly() const { return viewingOnly_; }
    // Marks the current photo modified (the frame does it on message 2053).
    void SetModified(int value);

    // ---- pending steps ----
    void SetPendingEdit(const char* name);
    int HasPendingEdit() const { return pending_ ? 1 : 0; }
    void CommitPendingEdit();
    void RevertPendingEdit();
    // A tool panel's cancel: the pending step (a stroke, an effect preview or a
    // decoration's group) is dropped, the photo shows as it was before it and
    // no tool stays chosen.
    void CancelPendingEdit();
    void EndEffectPreview(int rendered) override;
    // Previews effect `effect` at `level` (0..100) on the active layer, always
    // from the copy of the layer's image taken before the first preview, so
    // adjustments never accumulate; the commit makes it one undo step (257).
    void ApplyEffect(int effect, int level);
    HGLOBAL PreEditImage() const { return preEditImage_; }
    // ---- decorations (CanvasDecorations.cpp) ----
    // Tries decoration `type` (321 layered or 322 JPEG frame, 323 mask shape,
    // 324 shape layer) from the file at `path` as the pending step, in place
    // of any decoration still pending. 1 when it was applied.
    int ApplyDecoration(int type, const char* path);
    int GetUndoCount() const { return static_cast<int>(namedSteps_.size()); }
    const char* GetUndoName(int index) const;
    int CurrentTool() const { return tool_; }
    void SetCurrentTool(int tool) { tool_ = tool; }

    // ---- what another editing module's canvas changes ----
    // A module's canvas keeps its own pending step: the canvas's own steps
    // commit and revert it first.
    virtual void CommitModulePending() {}
    virtual void RevertModulePending() {}
    // The tracker's options for the canvas made at creation.
    virtual TrackerOptions MakeTrackerOptions() { return {}; }

    HWND TrackerWindow() const override { return hwnd_; }

    // ---- paint tools (CanvasTools.cpp) ----
    // Chooses tool 288..302 (or another number the canvas keeps as its tool);
    // valuePointer: the colour for brushes and fills, value: the strength.
    void SetTool(int tool, const COLORREF* valuePointer, int value);
    // The canvas's brush stroke driver, made on first use.
    BrushStrokeDriver* StrokeDriver();
    COLORREF FillColour() const { return fillColour_; }
    void SavePendingOriginal(int withMask);
    void DrawRubberLine(int x0, int y0, int x1, int y1, int width, int erase);
    const RubberBand& LastRubberBand() const { return rubber_; }
    HGLOBAL RenderLineMask(HWND window, int x0, int y0, int x1, int y1, int width, int antialias, RECT* box);
    int PaintLine(HWND window, HGLOBAL image, int x0, int y0, int x1, int y1, COLORREF colour, int width,
                  int antialias);
    void FinishLine(POINT start, POINT end);

    // ---- text layers (messages 2145 to 2151 from the text panel) ----
    LRESULT OnTextCreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnTextString(WPARAM wParam, LPARAM lParam);  // lParam: the new string
    LRESULT OnTextFont(WPARAM wParam, LPARAM lParam);
    LRESULT OnTextColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnTextAlign(WPARAM wParam, LPARAM lParam);
    LRESULT OnTextLeave(WPARAM wParam, LPARAM lParam);
    LRESULT OnTextAnchor(WPARAM wParam, LPARAM lParam);
    // Reads the active text layer's fill options into the text style.
    void LoadTextToolSettings();

    static const MessageMap messageMap;

private:
    void notify(UINT message, WPARAM wParam, LPARAM lParam) const;
    void updateStatusBar() const;
    void runPimNotice();
    int saveDocument(EditDocument* doc, int saveAs);
    void afterUndoOrRedo(int type, int undo);
    void storeViewState(EditDocument* doc) const;
    void copyLayer();
    void pasteLayer();
    void deleteLayer();
    void reorder(int up);
    void scrollBy(int vertical, int delta, int redraw);
    int arrowScroll(int vertical, int step);
    void drawPimIndicator(HDC dc) const;
    void freeBackBuffer();
    LayerTransform* activeTransform() const;
    int ownsClipboard() const;
    void freePreEdit();
    // The pre-edit copy as one undo step (the current tool's type), or put back.
    void commitPreEdit();
    void restorePreEdit();
    LRESULT toolButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT toolMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT toolButtonUp(WPARAM wParam, LPARAM lParam);

    CanvasHost* host_ = nullptr;
    HGLOBAL frameBackground_ = nullptr;
    // The canvas's drawing, kept between paints.
    HBITMAP backBuffer_ = nullptr;
    int backWidth_ = 0, backHeight_ = 0, backDepth_ = 0;
    int scrollBars_ = 0;
    CanvasScrollBar vBar_, hBar_;
    int rightMargin_ = kMarginPlain;
    int bottomMargin_ = kMarginPlain;
    POINT panAnchor_ = {-1, 0};
    int scrollX_ = 0;
    int scrollY_ = 0;
    int zoom_ = 0;
    int viewMode_ = kViewFit;
    int keyStep_ = 0;
    std::vector<EditDocument*> documents_;
    int current_ = -1;
    HGLOBAL image_ = nullptr;
    int tool_ = 0;
    HGLOBAL preEditImage_ = nullptr;
    HGLOBAL preEditMask_ = nullptr;
    UndoManager* undo_ = nullptr;
    LayerTransformList* transforms_ = nullptr;
    int panMoved_ = 0;
    TransformTracker* tracker_ = nullptr;
    COLORREF fillColour_ = 0;
    int cursorId_ = 0x7F00;
    int toolDrag_ = 0;
    HWND nextViewer_ = nullptr;
    int joining_ = 0;
    RECT imageRect_ = {};
    RECT canvasRect_ = {};
    int closingAll_ = 0;
    int viewingOnly_ = 0;
    int borrowedWindow_ = 0;
    HGLOBAL copyImage_ = nullptr;
    HGLOBAL copyMask_ = nullptr;
    bool pending_ = false;
    std::string pendingName_;
    std::vector<std::string> namedSteps_;
    // Paint tools.
    BrushStrokeDriver* driver_ = nullptr;
    ToolOption toolOptions_[kToolTableSize] = {};
    LPARAM lineStart_ = 0;
    int lineDrag_ = 0;
    RubberBand rubber_ = {};
};

// The module's switch of print-matching checks: read from "NoPim" of section
// "USER" of "Lumenharbor.set" (default 1) when a canvas is made; checks are
// made only when it is 0.
int& NoPimSwitch();

// The effect runner ApplyEffect calls (dib, code, level, threaded) -> new DIB
// or null; the create module installs its own. Without one, effects do nothing.
using CanvasEffectRunner = HGLOBAL (*)(HGLOBAL dib, int code, int level, int threaded);
void SetCanvasEffectRunner(CanvasEffectRunner runner);
// Runs the print-matching notice screen modally (its anchor is the hint
// rectangle of the module shell); the module installs it.
using PimHintRunner = void (*)(const char* screen);
void SetPimHintRunner(PimHintRunner runner);

// The canvas of the module's active screen (null when none).
PhotoEditWnd* GetCurrentCanvas();
void SetCurrentCanvas(PhotoEditWnd* canvas);
