// The enhance module's photo canvas: the editing canvas with the enhance
// module's resource numbers, commands and context menu, the previews of the
// tone, colour and sharpness operations on a saved copy of the active layer
// (one undo step when committed), resizing, and the floating selection
// merged before a save, the crop frame, the selection tools and red-eye
// removal.
#pragma once

#include "CropFrame.h"
#include "editing/PhotoEditWnd.h"
#include "SelectionTools.h"
#include "support/TempBlockStore.h"

namespace enhance {

class RedEyeBrushTool;

// Tools of the enhance canvas (set by the option panels).
enum EnhanceTool : int {
    kToolSelection = 1,
    kToolCrop = 2,
    kToolAutoLevel = 4,
    kToolRedEye = 5,
    kToolBrightnessContrast = 6,
    kToolHueSaturation = 7,
    kToolSharpen = 8,
    kToolColorTone = 9,
    kToolScratch = 10,
    kToolNone = 0xFFFF,
};

// Canvas commands of the enhance toolbar, menu and keys.
enum EnhanceCommand : int {
    kCmdCopy = 300,
    kCmdPaste = 301,
    kCmdUndo = 302,
    kCmdRedo = 303,
    kCmdMirror = 305,
    kCmdSaveAs = 307,
    kCmdDelete = 308,
    kCmdClose = 309,
    kCmdRotateLeft = 310,
    kCmdRotateRight = 311,
    kCmdBringForward = 312,
    kCmdSendBack = 313,
    kCmdZoomOut = 314,
    kCmdZoomIn = 315,
    kCmdFit = 316,
};

inline constexpr UINT_PTR kOutlineTimer = 1011;

class EnhancePhotoWnd : public PhotoEditWnd {
public:
    EnhancePhotoWnd();
    ~EnhancePhotoWnd() override;

    int Create(CanvasHost* host, int withScrollBars);
    // The selection outline and the crop frame march on timer 1011: from
    // creation, stopped while the photos are handed to another module.
    void StartOutlineTimer();
    void StopOutlineTimer();
    const MessageMap* GetMessageMap() const override;
    LRESULT OnRButtonDown(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);

    // Runs a command of the enhance numbering; 1.
    int OnCommand(int command);
    // The cut command (menu, context menu, Ctrl+X): the active layer goes on
    // the clipboard and is deleted; the background layer is refused.
    void Cut();
    // Commits the pending step and merges a floating selection, then saves
    // as the editing canvas does.
    int Save(int saveAs);
    // Both 0 while the photo has a selection.
    void GetOrderState(int* canBringForward, int* canSendBack) const;

    // The tool becomes current; the adjustment tools run on the saved copy
    // of the active layer into the layer (the copy is taken on first use).
    // 1 when the preview was drawn.
    int PreviewOperation(int tool, int value1, int value2);
    // The pending step as one undo step of the current tool's type; 0 when it
    // was refused (text and clip-art layers) or there was nothing to commit.
    int CommitEnhanceEdit();
    // Drops the preview: the saved copy goes back; the tool becomes none.
    void CancelPendingEdit();
    int HasPreEditCopy() const { return preEdit_ ? 1 : 0; }
    // Nonzero while red-eye removal works by automatic detection (value2 of tool 5).
    int RedEyeMode() const { return redEyeMode_; }
    // Resizes the photo with its undo step; 1 when it changed.
    int ResizeImage(int width, int height);
    // With selection 1: whether the photo's selection rectangle is not empty;
    // with 0: whether a crop frame exists.
    int HasToolFrame(int selection) const;
    // The active layer's visible pixels in its rectangle, top row first in
    // memory order of a bottom-up DIB, after a floating selection was merged
    // (with its undo step); with current 0 the saved copy stands in for the
    // layer's image.
    // The caller frees it; null without an active layer.
    HGLOBAL GetActiveLayerDib(int current);
    // For a window point beyond the canvas's edges, the scroll position 5
    // pixels further that way (held in the bars' range); 1 when it differs.
    int AutoScroll(POINT point, int* newScrollX, int* newScrollY) const;
    void ScrollTo(int x, int y);
    // Merges the floating selection of a document into its layer; 1 when there was one.
    static int MergeFloatingSelection(HGLOBAL document, UndoManager* undo, LayerTransformList* transforms);
    // Merges every document's floating selection and clears its selection
    // before the photos are handed to the other editing module.
    void PrepareHandOver();

    void CommitModulePending() override;
    void RevertModulePending() override;
    TrackerOptions MakeTrackerOptions() override;

    // ---- the crop frame (tool 2) ----
    // The photo, the selection's ants, then the crop frame over it.
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    // The selection tool's and the crop tool's presses run their gestures;
    // other presses as the editing canvas.
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam) override;
    // Without a button held the crop and selection tools choose the cursor.
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam) override;
    CropFrame& Crop() { return crop_; }
    // 0 free, 1..8 the print ratios.
    void SetCropRatio(int code);
    // 1 lets the frame reach past the active layer; 0 keeps it inside.
    void SetCropAllLayers(int flag);
    // The selection's soft edge (apply 0) or freehand crop (apply 1); when
    // the selection declines, the crop to the tool frame: the whole photo
    // when apply is set (the photo is loaded again), else the active layer.
    // 1 done, 0 otherwise.
    int ApplyToolFrame(int apply);
    void ClearCropFrame();

    static const MessageMap messageMap;

    // Option panels: the type of the active layer, or of the layer a floating
    // selection floats over; -1 without one.
    int PanelLayerType() const { return examinedLayerType(); }

    // ---- red-eye removal: a click detects and fixes, or the brush paints ----
    // (its presses and moves go through OnLButtonDown and OnMouseMove above)
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam) override;
    int RedEyeDragging() const { return redEyeDrag_; }
    RedEyeBrushTool* RedEyeBrush() const { return redEyeBrush_; }
    // The print-matching step of the red-eye correction in progress, or null.
    const HistoryRecord* PendingPimStep() const { return pendingPim_; }

private:
    // 1 when the press went to red-eye removal.
    int redEyeButtonDown(WPARAM wParam, LPARAM lParam);
    void redEyeClick(POINT imagePoint);
    void redEyeStrokeDown(WPARAM wParam, LPARAM lParam);
    int takePreEditCopy();
    void startPendingPim(int kind, POINT layerPoint);
    // Appends the pending step to the photo's list while its data are intact; frees it otherwise.
    void appendPendingPim();
    void dropPendingPim();
    RedEyeBrushTool* redEyeBrush_ = nullptr;
    int redEyeDrag_ = 0;
    HistoryRecord* pendingPim_ = nullptr;

private:
    // The current option panel's "apply" follows whether a frame exists.
    void cropFrameChanged();
    CropFrame crop_;

    void deleteSelectedOrLayer();
    void imageChanged();
    int examinedLayerType() const;

    HGLOBAL preEdit_ = nullptr;  // the active layer's image before the pending step
    HGLOBAL preEditOf_ = nullptr;  // the document it belongs to
    int committing_ = 0;
    int redEyeMode_ = 0;

    // ---- selection tools ----
public:
    SelectionToolSet& Selection() { return selection_; }
    // The selection panel's tool (0..4) and soft-edge width; only while the
    // selection is the current tool.
    void SetSelectionTool(int index, int softEdge);
    // 1 selects the whole active layer, 0 deselects.
    void SelectAll(int select);
    // The active layer less the selection becomes the selection.
    void InvertSelection();
    // Commits and clears the selection (before the crop tool starts).
    void DropSelection();
    // After a gesture or a selection command: repaint and tell the hook.
    void SelectionChanged();
    // Called with whether the photo has a selection whenever one is made or
    // dropped (the selection panel enables "selectinvert" and "deselect").
    using SelectionControlsHook = void (*)(void* context, int hasSelection);
    static void SetSelectionControlsHook(SelectionControlsHook hook, void* context);

private:
    bool selectionPress(LPARAM lParam);
    void copySelectionOrLayer();
    void cutSelection();
    SelectionToolSet selection_;
};

}  // namespace enhance
