// LayoutCanvas: the print window's working area and the model of the print
// job. A pool of photos, a run of pages and, on each page, the cells of the
// current layout; each cell is empty or shows one photo with its own
// rotation and pan. It draws the current page as a preview, edits the
// layout (add, copy, cut, paste, delete, rotate, pan, fill), accepts dropped
// files and prints itself (PrintJob.cpp).
//
// Slots are page x cells per page + cell. With distinct photos every cell
// holds its own photo; with one photo per page the photo of page p sits in
// slot p x cells per page and the page's other cells are fill copies of it.
// Lengths in the layout are print units (1/600 inch); pans are millionths of
// the cell preview's width and height.
#pragma once

#include "LayoutGeometry.h"
#include "PaperLayout.h"
#include "PrintOptions.h"

#include "support/TempBlockStore.h"
#include "support/UserWnd.h"
#include "win32.h"

#include <cstdint>
#include <string>
#include <vector>

struct EditDocument;

namespace print {

class PrinterModel;
class CopyBadge;

inline constexpr int kMaxSlots = 999;
inline constexpr int kLastSlot = kMaxSlots - 1;
inline constexpr int32_t kPanUnset = 1000001;
inline constexpr int kThumbnailSide = 52;

// Messages of the canvas and its copy badge.
enum : UINT {
    kCanvasQueryParent = 2085,
    kCanvasBackground = 2107,
    kCanvasChanged = 2113,
    kCanvasOpenProject = 2114,
    kCanvasRelayout = 2117,
    kCanvasLowResHint = 2118,  // wParam the cell, lParam its marker's rectangle on the screen
    kBadgeCommand = 2111,  // wParam 1 remove a copy, 2 add one; lParam the slot
};

// Context menu 5901 and its items.
enum : int {
    kCanvasMenu = 5901,
    kCmdDelete = 40003,
    kCmdAutoRotate = 40004,
    kCmdCropToFill = 40005,
    kCmdCopy = 40007,
    kCmdCut = 40008,
    kCmdPaste = 40009,
    kCmdRotate = 40010,
    kCmdFillAll = 40011,
    kCmdFillThis = 40012,
    kCmdFillNone = 40013,
};

struct PhotoRecord {
    HGLOBAL preview = nullptr;    // shrunk to fit the full-screen client size
    HGLOBAL thumbnail = nullptr;  // fitted into 52 x 52
    int32_t width = 0, height = 0;
    char path[MAX_PATH] = "";
    int32_t inMemory = 0;
    int32_t useCount = 0;
    int32_t pim = 0;  // 0 not tested, 1 carries print-matching data, -1 does not
    const HistoryRecord* steps = nullptr;  // the hand-over's edit list (not owned)
};

struct CellSlot {
    HGLOBAL cellPreview = nullptr;
    int32_t photo = -1;
    int32_t rotation = 0;
    int32_t fillSource = -1;
    int32_t panX = kPanUnset, panY = 0;
    int32_t lowRes = 0;
};

struct CanvasItem {
    char path[MAX_PATH];
    int32_t rotation, panX, panY;
};

class LayoutCanvas : public UserWnd {
public:
    // `model` (not owned) gives the printer's geometry and the layout.
    LayoutCanvas(PrinterModel* model, const PrintOptions& options);
    ~LayoutCanvas() override;

    // A child of `parent` (clip-siblings, accepting drops) at the view
    // rectangle's top-left.
    HWND CreateCanvas(HWND parent, const RECT& view);
    // The area the preview page is fitted into (parent coordinates).
    void SetViewRect(const RECT& view);
    // The photos handed over in memory (not owned; read only).
    void SetHandOverItems(const std::vector<EditDocument*>* items) { handOver_ = items; }
    // The Exif Print library to load (the module folder's "BJEPMAN.dll").
    void SetExifPrintLibrary(const std::string& path) { exifLibrary_ = path; }

    // ---- Queries.
    int PageCount() const { return pageCount_; }
    int CurrentPage() const { return currentPage_; }
    int CurrentCell() const { return currentCell_; }
    int CellsPerPage() const { return cellsPerPage_; }
    int CurrentIsPrimary() const;
    int ClipboardHasPhoto() const { return clipboard_.has; }
    int AllPagesEmpty() const;
    int AnyPim();
    int CountPhotos() const;
    int GetItem(int n, CanvasItem* item) const;
    int SlotIndex(int page, int cell) const;
    int FillMode() const { return fillMode_; }
    int DistinctPhotos() const { return distinct_; }
    const CellSlot& Slot(int slot) const { return slots_[Clamp(slot)]; }
    const PhotoRecord& Photo(int index) const { return pool_[index]; }
    const char* SlotPath(int slot) const;
    // The number of copies the badge shows for a slot: the run of
    // consecutive primaries with its path that starts there.
    int RunLength(int slot) const;
    const std::vector<CellRect>& PreviewCells() const { return cells_; }
    SIZE PreviewPage() const { return previewPage_; }
    SIZE ReferenceSize() const { return reference_; }
    int SizeText(char* text, int size);

    // ---- Options.
    void SetCropToFill(int on);
    void SetAutoRotate(int on);
    void SetActualSize(int on);
    void SetDistinctPhotos(int on);
    void SetPortrait(int portrait);
    void SetColour(int on);
    void SetFillMode(int mode, int source);
    // Rendered project pages are shown, not edited: no pans, keys, menu or badge.
    void SetReadOnly(int on) { projectMode_ = on ? 1 : 0; }
    int ReadOnly() const { return projectMode_; }
    int CropToFill() const { return crop_; }
    int AutoRotate() const { return autoRotate_; }
    int ActualSize() const { return actualSize_; }
    int Dpi() const { return dpi_; }

    // ---- Commands.
    void Clear();
    // 0 when the photo is already placed and duplicates are not allowed,
    // the canvas is full or the path does not fit; else 1 (also when the
    // photo could not be loaded: the user was told).
    int AddPhoto(const char* path, int duplicate, int inMemory, const POINT* pan, int rotation);
    // The hand-over's photos, then the browser's file list before its last
    // three entries; stops when the canvas is full.
    int AddHandOver(long current);
    // The browser's file list before its last three entries; with
    // `duplicate` photos already laid out are added again.
    int AddFileList(int duplicate);
    // The layout (copied) or, without one, the printer model's current layout.
    void ApplyLayout(const PaperLayout* layout = nullptr);
    void SelectPage(int page);
    void SelectItem(int n);
    void SelectCell(int cell);
    void Rotate();
    void Copy();
    void Cut();
    void Paste();
    void Delete();
    void DeleteCurrentPage();
    int InsertCopy(int slot, int rotation);
    int RemoveCopy(int slot);
    void Pan(int slot, int panX, int panY);
    void CentrePans();
    void RunCommand(int id);
    // Menu 5901 at a screen point over a cell.
    void ShowContextMenu(POINT screen);

    // ---- Preview.
    int RenderCellPreview(int page, int cell);
    // Paints the current page into the device context (what WM_PAINT shows).
    void PaintTo(HDC dc);
    HGLOBAL RenderPageImage(SIZE size, int page, int draw);
    void SetHover(int over);
    // A cell's low-resolution marker (client coordinates; empty without one)
    // and the cell whose marker is at a point (-1 none).
    RECT MarkerRect(int cell) const;
    int MarkerAt(POINT client) const;
    int Sliding() const { return slideTimer_; }
    // Files dropped on the canvas: images are added, a ".ppd" goes to the parent.
    void DropFiles(const std::vector<std::string>& paths);

    // ---- Printing (PrintJob.cpp).
    int PrintRange(int first, int last, int usePim);
    int PrintAll(int usePim);
    int PrintPage(HDC dc, int page, int printableLeft, int printableTop, int usePim);
    HGLOBAL LoadPhotoForPrint(int slot, int cellWidth, int cellHeight, int usePim);
    RECT CellToDevice(const CellRect& cell) const;
    // The decoded photo as loaded for the canvas (24 bits); null when it
    // cannot be read.
    HGLOBAL LoadPhotoImage(const PhotoRecord& record) const;
    // The cells of a page in print units, as printed.
    std::vector<CellRect> PrintCells() const;

    // ---- Window.
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;

private:
    static int Clamp(int slot) { return slot < 0 ? 0 : slot > kLastSlot ? kLastSlot : slot; }
    int Stride() const { return distinct_ ? 1 : cellsPerPage_; }
    int IsPrimary(int slot) const;
    int LastPrimary() const;
    int NextFreePosition() const;
    void UpdatePageCount();
    int AddPhotoRecord(const char* path, int inMemory);
    const EditDocument* FindHandOver(const char* path) const;
    void ReleaseSlot(int slot);
    void MoveSlot(int from, int to);
    void Respace(int stride);
    void ShiftLater(int slot, int by);
    void RemoveAt(int slot, int by);
    void ClearFillCopies();
    void ApplyFill();
    void MakeFillCopy(int target, int source);
    int GroupOf(int cell) const;
    void CentrePan(int slot);
    void ClampPan(int slot);
    void DropPreviews();
    void RenderCurrentPage();
    SIZE ShownPhotoSize(int slot, int cell) const;
    int ShownAngle(int slot, int cell) const;
    void ComputeGeometry();
    void Changed();
    void ContentChanged();
    int CellAt(POINT client) const;
    void DrawCell(HDC dc, int cell, int translucent);
    void OnMouseMove(POINT p, WPARAM keys);
    void OnButtonDown(POINT p);
    void OnButtonUp();
    void OnKey(WPARAM key);
    void OnTimer(UINT_PTR id);
    void StartSlide(int page);
    void ShowStatus();
    void UpdateBadge();
    void FreeClipboard();

    PrinterModel* model_;
    PrintOptions options_;
    const std::vector<EditDocument*>* handOver_ = nullptr;
    std::string exifLibrary_;
    std::vector<PhotoRecord> pool_;
    std::vector<CellSlot> slots_;
    PaperLayout layout_;
    int crop_ = 1, autoRotate_ = 1, actualSize_ = 0, dpi_ = 180, colour_ = 1, portrait_ = 1;
    int pageCount_ = 1, currentPage_ = 0, cellsPerPage_ = 1, currentCell_ = 0;
    int distinct_ = 1, fillMode_ = 0, fillSource_ = -1;
    int projectMode_ = 0;
    struct Clipboard {
        int has = 0;
        int slot = -1;
        PhotoRecord record;
        int rotation = 0;
    } clipboard_;
    RECT view_ = {0, 0, 760, 452};
    std::vector<CellRect> cells_;  // preview pixels, relative to the page
    SIZE previewPage_ = {1, 1};
    SIZE reference_ = {1, 1};
    RECT printable_ = {};  // preview pixels
    double scale_ = 1;     // preview pixels per print unit
    int hover_ = 0;
    int dragging_ = 0;
    POINT dragStart_ = {};
    POINT dragPan_ = {};
    DWORD lastPaste_ = 0;
    int pasted_ = 0;
    UINT_PTR slideTimer_ = 0;
    int slideTarget_ = 0;
    double slideStep_ = 0;
    HGLOBAL slideImage_ = nullptr;
    UINT_PTR hoverTimer_ = 0;
    int restingMarker_ = -1;
    int hintShown_ = 0;
    CopyBadge* badge_ = nullptr;
};

// The 30 x 20 child that shows and changes the copy count of the selected
// cell's photo.
class CopyBadge : public UserWnd {
public:
    explicit CopyBadge(LayoutCanvas* canvas) : canvas_(canvas) {}
    HWND CreateBadge(HWND parent);
    void ShowFor(int slot, POINT bottomLeft);
    void Hide();
    int Expanded() const { return expanded_; }
    int Count() const { return count_; }
    int Slot() const { return slot_; }
    // Where a click lands: 0 expands, 1 removes a copy, 2 adds one.
    void Click(POINT p);
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;

private:
    LayoutCanvas* canvas_;
    int expanded_ = 0;
    int count_ = 0;
    int slot_ = -1;
};

inline constexpr int kBadgeWidth = 30;
inline constexpr int kBadgeHeight = 20;
inline constexpr int kBadgeExpandedWidth = 50;

}  // namespace print
