// LayoutCanvas: pools, slots, pages, adding, copies, fills, rotation, pans,
// the clipboard and the cell previews.
#include "LayoutCanvas.h"

#include "CanvasDib_p.h"
#include "ExifPrint.h"
#include "PrintBitmap.h"
#include "PrinterModel.h"

#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "director/SharedObj.h"
#include "editing/DibConvert.h"
#include "editing/EditDocument.h"
#include "orlo/OrloDLL.h"
#include "pim/Pim.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace print {

using namespace canvas_dib;

namespace {

constexpr int kStrCannotOpen = 312;
constexpr int kStrTitle = 51;
constexpr int kStrDeletePage = 101;

// Expresses a part as millionths of the whole, rounded to the nearest: 100 of 400 gives 250000. A
// whole of zero or less gives 0, so a photo without a size causes no division by zero. Pans are
// kept in this form.
int32_t Millionths(int64_t part, int64_t whole) {
    return whole > 0 ? int32_t(std::llround(double(part) * 1e6 / double(whole))) : 0;
}

}  // namespace

// Pool and slots both get kMaxSlots entries here and are never resized afterwards, so indices and
// references into them stay valid while slots are moved about. A DPI option of zero or less falls
// back to 180.
LayoutCanvas::LayoutCanvas(PrinterModel* model, const PrintOptions& options)
    : model_(model), options_(options), pool_(kMaxSlots), slots_(kMaxSlots) {
    dpi_ = options.dpi > 0 ? options.dpi : 180;
    exifLibrary_ = ExifPrintLibraryPath();
    ApplyLayout();
}

LayoutCanvas::~LayoutCanvas() {
    if (hwnd_ && IsWindow(hwnd_)) {
        if (slideTimer_)
            KillTimer(hwnd_, slideTimer_);
        if (hoverTimer_)
            KillTimer(hwnd_, hoverTimer_);
    }
    // The badge goes before Clear and its pointer is set to null, because Clear ends in Changed,
    // which calls UpdateBadge.
    delete badge_;
    badge_ = nullptr;
    Clear();
    FreeDib(slideImage_);
    ResetLayout(&layout_);
}

// ---- Queries ----------------------------------------------------------------

int LayoutCanvas::SlotIndex(int page, int cell) const { return Clamp(page * cellsPerPage_ + cell); }

// A primary is a photo the user placed, including copies made by InsertCopy. A slot that ApplyFill
// filled has a fillSource of 0 or more and does not count, so counting, copying and deleting pass
// over it.
int LayoutCanvas::IsPrimary(int slot) const {
    return slot >= 0 && slot <= kLastSlot && slots_[slot].photo >= 0 && slots_[slot].fillSource < 0;
}

int LayoutCanvas::CurrentIsPrimary() const { return IsPrimary(SlotIndex(currentPage_, currentCell_)); }

// The pointer leads into the pool record, so it holds only until that record is released or
// reused. An empty slot or an index out of range gives an empty string, not null.
const char* LayoutCanvas::SlotPath(int slot) const {
    if (slot < 0 || slot > kLastSlot || slots_[slot].photo < 0)
        return "";
    return pool_[slots_[slot].photo].path;
}

int LayoutCanvas::LastPrimary() const {
    for (int s = kLastSlot; s >= 0; --s)
        if (IsPrimary(s))
            return s;
    return -1;
}

// With distinct photos the result is the last primary's index plus one, so an empty slot in front
// of it counts too. Otherwise the photos stand a page apart and have to be counted one by one.
int LayoutCanvas::CountPhotos() const {
    if (distinct_)
        return LastPrimary() + 1;
    int n = 0;
    for (int s = 0; s <= kLastSlot; ++s)
        n += IsPrimary(s);
    return n;
}

int LayoutCanvas::AllPagesEmpty() const {
    return std::none_of(slots_.begin(), slots_.end(), [](const CellSlot& s) { return s.photo >= 0; });
}

// Each record remembers its answer in pim: 0 is not yet asked, 1 is yes and -1 is no. The file is
// therefore checked at most once, and the search stops at the first yes, leaving later records
// unasked.
int LayoutCanvas::AnyPim() {
    for (PhotoRecord& r : pool_) {
        if (r.useCount <= 0)
            continue;
        if (r.pim == 0)
            r.pim = CheckIsPIM(r.path) ? 1 : -1;
        if (r.pim == 1)
            return 1;
    }
    return 0;
}

// Item n is a slot with distinct photos and a page otherwise, whose first cell is then read. An
// empty slot still returns 1 with a zeroed item, so the caller tells it by the empty path.
int LayoutCanvas::GetItem(int n, CanvasItem* item) const {
    if (!item || n < 0)
        return 0;
    // The product is formed in 64 bits so that a large n cannot overflow before it is compared
    // with the last slot.
    int64_t slot = distinct_ ? n : int64_t(n) * cellsPerPage_;
    if (slot > kLastSlot)
        return 0;
    std::memset(item, 0, sizeof *item);
    const CellSlot& s = slots_[size_t(slot)];
    if (s.photo >= 0) {
        lstrcpynA(item->path, pool_[s.photo].path, MAX_PATH);
        item->rotation = s.rotation;
        item->panX = s.panX;
        item->panY = s.panY;
    }
    return 1;
}

// Counts equal neighbours from this slot onward only. With the same path in slots 2, 3 and 4 of a
// distinct layout, slot 2 gives 3 and slot 3 gives 2.
int LayoutCanvas::RunLength(int slot) const {
    if (!IsPrimary(slot))
        return 0;
    const char* path = SlotPath(slot);
    int n = 0;
    for (int s = slot; s <= kLastSlot && IsPrimary(s) && std::strcmp(SlotPath(s), path) == 0; s += Stride())
        ++n;
    return n;
}

int LayoutCanvas::SizeText(char* text, int size) {
    int slot = SlotIndex(currentPage_, currentCell_);
    if (!text || size < 1 || currentCell_ >= int(cells_.size()))
        return 0;
    // The preview cells in cells_ are in screen pixels, so the cells are computed anew on the page
    // measured in 600ths of an inch.
    std::vector<CellRect> cells = PrintCells();
    if (currentCell_ >= int(cells.size()))
        return 0;
    if (actualSize_ && slots_[slot].photo >= 0) {
        const PhotoRecord& r = pool_[slots_[slot].photo];
        // Turns photo pixels into 600ths of an inch at the DPI option: 1800 pixels at 180 DPI give
        // 6000, which is ten inches. The 64-bit product keeps wide photos from overflowing.
        int w = int(int64_t(r.width) * 600 / dpi_), h = int(int64_t(r.height) * 600 / dpi_);
        return FormatPrintSize(text, size, w, &h, 100);
    }
    int percent = model_ && model_->SizeByPercentage() ? model_->PhotoPercentage() : 100;
    return FormatPrintSize(text, size, cells[currentCell_].width, &cells[currentCell_].height, percent);
}

// ---- Pages ------------------------------------------------------------------

int LayoutCanvas::NextFreePosition() const {
    // Looks for the last slot with any photo, fill copies included, which is why AddPhoto and
    // Paste clear those copies first. The result can lie past kLastSlot when the canvas is full,
    // and callers must test for that. Without distinct photos it is the start of a page: with four
    // cells and the last photo at slot 8 it is 12.
    if (distinct_) {
        for (int s = kLastSlot; s >= 0; --s)
            if (slots_[s].photo >= 0)
                return s + 1;
        return 0;
    }
    for (int page = kLastSlot / cellsPerPage_; page >= 0; --page)
        if (slots_[size_t(SlotIndex(page, 0))].photo >= 0 && page * cellsPerPage_ <= kLastSlot)
            return (page + 1) * cellsPerPage_;
    return 0;
}

void LayoutCanvas::UpdatePageCount() {
    if (distinct_) {
        int photos = CountPhotos();
        // Rounds up to whole pages: 9 photos in pages of 4 give (9 + 3) / 4 = 3. An empty canvas
        // still has one page.
        pageCount_ = std::max(1, (photos + cellsPerPage_ - 1) / cellsPerPage_);
        pageCount_ = std::min(pageCount_, std::max(1, kMaxSlots / cellsPerPage_));
    } else {
        pageCount_ = std::clamp(CountPhotos(), 1, kLastSlot);
    }
    // Removing photos can leave the current page past the end, so it is pulled back to the last
    // one.
    if (currentPage_ >= pageCount_)
        currentPage_ = pageCount_ - 1;
}

// After slots change: the page count, the fill, pans that are not set, the
// previews of the current page and the window.
void LayoutCanvas::ContentChanged() {
    // The order matters. ApplyFill walks pageCount_ pages, so the count comes first, and it needs
    // no fill because only primaries are counted. Pans are centred after the fill so that new
    // copies get one as well.
    UpdatePageCount();
    ApplyFill();
    if (crop_)
        CentrePans();
    RenderCurrentPage();
    Changed();
}

void LayoutCanvas::Changed() {
    UpdateBadge();
    if (hwnd_ && IsWindow(hwnd_)) {
        InvalidateRect(hwnd_, nullptr, FALSE);
        // SendMessageA waits for the parent, so the parent's handler runs before this returns and
        // sees the canvas as it is now. State must be consistent before Changed is called.
        if (HWND parent = GetParent(hwnd_))
            SendMessageA(parent, kCanvasChanged, WPARAM(currentPage_), -1);
    }
}

// ---- Pool -------------------------------------------------------------------

const EditDocument* LayoutCanvas::FindHandOver(const char* path) const {
    // The document found still belongs to the hand-over list and must not be freed here. Paths are
    // compared without regard to case, and null entries are passed over.
    if (!handOver_)
        return nullptr;
    for (const EditDocument* d : *handOver_)
        if (d && strcasecmp(d->path, path) == 0)
            return d;
    return nullptr;
}

// A photo marked inMemory is taken from the image of its open document, not from the file on disk.
// The caller owns the returned handle and must free it or keep it.
HGLOBAL LayoutCanvas::LoadPhotoImage(const PhotoRecord& record) const {
    HGLOBAL dib = nullptr;
    if (record.inMemory) {
        const EditDocument* d = FindHandOver(record.path);
        if (d && d->image)
            dib = OrloImageCropToDib(d->image, -1, nullptr, nullptr);
    } else {
        dib = OrloOpenFile(record.path, 0, 0);
    }
    return To24(dib);
}

// Returns the record's index, -1 when the pool is full and -2 when the photo gives no image or no
// preview. A record in use with the same path is shared rather than loaded again. The use count is
// left to the caller, and until it is raised the record still counts as free.
int LayoutCanvas::AddPhotoRecord(const char* path, int inMemory) {
    for (int i = 0; i < kMaxSlots; ++i)
        if (pool_[i].useCount > 0 && strcasecmp(pool_[i].path, path) == 0)
            return i;
    int free = -1;
    for (int i = 0; i < kMaxSlots && free < 0; ++i)
        if (pool_[i].useCount <= 0)
            free = i;
    if (free < 0)
        return -1;
    PhotoRecord r;
    lstrcpynA(r.path, path, MAX_PATH);
    r.inMemory = inMemory ? 1 : 0;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HGLOBAL image = LoadPhotoImage(r);
    SetCursor(old ? old : LoadCursorA(nullptr, IDC_ARROW));
    if (!image)
        return -2;
    SIZE size = DibSize(image);
    r.width = size.cx;
    r.height = size.cy;
    SIZE screen = {GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
    SIZE fit = FitWithin(r.width, r.height, std::max<int>(1, screen.cx), std::max<int>(1, screen.cy));
    // A photo that already fits the screen becomes the preview itself, without a copy. Only when a
    // smaller bitmap was made is the loaded image a separate handle that has to be freed.
    r.preview = fit.cx == r.width && fit.cy == r.height ? image : ResampleBitmap(image, fit.cx, fit.cy);
    if (r.preview != image)
        GlobalFree(image);
    if (!r.preview)
        return -2;
    SIZE thumb = FitInside(fit.cx, fit.cy, kThumbnailSide, kThumbnailSide);
    r.thumbnail = ResampleBitmap(r.preview, thumb.cx, thumb.cy);
    // The document already knows its PIM state, so recording it here spares AnyPim the check on
    // the file.
    if (r.inMemory) {
        if (const EditDocument* d = FindHandOver(path)) {
            r.pim = d->hasPim ? 1 : -1;
            r.steps = d->pimSteps;
        }
    }
    // A record with no uses may still hold bitmaps, so they are freed before the record is
    // overwritten and their handles are lost.
    FreeDib(pool_[free].preview);
    FreeDib(pool_[free].thumbnail);
    pool_[free] = r;
    return free;
}

// ---- Slots ------------------------------------------------------------------

void LayoutCanvas::ReleaseSlot(int slot) {
    // Several slots can share one pool record, and fill copies hold a use too. The record's
    // bitmaps therefore go only with its last slot, while the cell preview belongs to this slot
    // alone and goes at once.
    CellSlot& s = slots_[size_t(slot)];
    FreeDib(s.cellPreview);
    if (s.photo >= 0) {
        PhotoRecord& r = pool_[s.photo];
        if (--r.useCount <= 0) {
            FreeDib(r.preview);
            FreeDib(r.thumbnail);
            r = PhotoRecord();
        }
    }
    s = CellSlot();
}

void LayoutCanvas::MoveSlot(int from, int to) {
    ReleaseSlot(to);
    CellSlot& s = slots_[size_t(to)];
    // The preview handle and the record's use pass to the new slot. The old slot is simply reset,
    // since ReleaseSlot would free the preview just moved and lower the use count.
    s = slots_[size_t(from)];
    slots_[size_t(from)] = CellSlot();
    // A cell of another size shows the photo at another scale.
    int a = from % cellsPerPage_, b = to % cellsPerPage_;
    if (a >= int(cells_.size()) || b >= int(cells_.size()) || cells_[a].width != cells_[b].width ||
        cells_[a].height != cells_[b].height) {
        FreeDib(s.cellPreview);
        s.panX = kPanUnset;
    }
}

// Puts the primaries at multiples of stride in their old order: with stride 4, slots 0, 1 and 2
// become 0, 4 and 8. Fill copies must be cleared beforehand, because a slot written here is
// overwritten without being released.
void LayoutCanvas::Respace(int stride) {
    std::vector<CellSlot> primaries;
    for (int s = 0; s <= kLastSlot; ++s)
        if (IsPrimary(s)) {
            // All primaries are lifted out before any is put back. Doing both in one pass could
            // overwrite a photo that had not been read yet.
            primaries.push_back(slots_[size_t(s)]);
            slots_[size_t(s)] = CellSlot();
        }
    for (size_t i = 0; i < primaries.size(); ++i) {
        int64_t to = int64_t(i) * stride;
        // The photo may land in a cell of another size, so its preview and pan no longer apply.
        // Both are worked out again later.
        FreeDib(primaries[i].cellPreview);
        primaries[i].panX = kPanUnset;
        if (to > kLastSlot) {
            // Dropped: past the last slot.
            PhotoRecord& r = pool_[primaries[i].photo];
            if (--r.useCount <= 0) {
                FreeDib(r.preview);
                FreeDib(r.thumbnail);
                r = PhotoRecord();
            }
            continue;
        }
        slots_[size_t(to)] = primaries[i];
    }
}

// Every slot after `slot` moves `by` towards the end; what passes the last
// slot is dropped.
void LayoutCanvas::ShiftLater(int slot, int by) {
    // Runs from the end downwards because MoveSlot releases its target. By the time slot 5 moves
    // to 6, the photo in 6 has already moved on; in the other direction it would be lost.
    for (int s = kLastSlot; s > slot; --s) {
        if (s + by > kLastSlot)
            ReleaseSlot(s);
        else if (slots_[size_t(s)].photo >= 0)
            MoveSlot(s, s + by);
    }
}

// Removes `by` slots at `slot` and moves every later slot back.
void LayoutCanvas::RemoveAt(int slot, int by) {
    for (int s = slot; s < slot + by && s <= kLastSlot; ++s)
        ReleaseSlot(s);
    // Runs upwards, so each target has already been emptied or moved. RemoveAt(4, 4) releases
    // slots 4 to 7, then moves 8 to 4, 9 to 5 and so on.
    for (int s = slot + by; s <= kLastSlot; ++s)
        if (slots_[size_t(s)].photo >= 0)
            MoveSlot(s, s - by);
}

// Cells are numbered group after group. With a group of 2 by 1 followed by one of 2 by 2, cells 0
// and 1 are in group 0, cells 2 to 5 in group 1, and cell 6 gives -1.
int LayoutCanvas::GroupOf(int cell) const {
    int first = 0;
    for (int g = 0; g < layout_.groupCount; ++g) {
        first += layout_.groups[g].across * layout_.groups[g].down;
        if (cell < first)
            return g;
    }
    return -1;
}

void LayoutCanvas::Clear() {
    for (int s = 0; s <= kLastSlot; ++s)
        ReleaseSlot(s);
    // Releasing the slots empties each record whose last use went with them. This pass also frees
    // bitmaps in records that no slot refers to.
    for (PhotoRecord& r : pool_) {
        FreeDib(r.preview);
        FreeDib(r.thumbnail);
        r = PhotoRecord();
    }
    FreeClipboard();
    pageCount_ = 1;
    currentPage_ = 0;
    currentCell_ = 0;
    Changed();
}

// The clipboard holds its own duplicates of the bitmaps, so freeing them leaves the pool
// untouched.
void LayoutCanvas::FreeClipboard() {
    FreeDib(clipboard_.record.preview);
    FreeDib(clipboard_.record.thumbnail);
    clipboard_ = Clipboard();
}

// Returns 1 when the photo was added and also when the user was told that it cannot be opened. It
// returns 0 for a path refused, a photo already present when duplicate is off, or a full canvas.
// With duplicate on, a photo already present gets a copy behind its last occurrence.
int LayoutCanvas::AddPhoto(const char* path, int duplicate, int inMemory, const POINT* pan, int rotation) {
    // A path that does not fit the record is left out, never cut.
    if (!path || !*path || std::strlen(path) >= MAX_PATH)
        return 0;
    // Fill copies would occupy the cells where the next photo belongs. Each way out after this
    // must put them back: the early ones call ApplyFill, while InsertCopy and the normal end go
    // through ContentChanged.
    ClearFillCopies();
    for (int s = kLastSlot; s >= 0; --s) {
        if (IsPrimary(s) && std::strcmp(SlotPath(s), path) == 0) {
            if (duplicate)
                return InsertCopy(s, rotation);
            ApplyFill();
            return 0;
        }
    }
    int slot = NextFreePosition();
    if (slot > kLastSlot) {
        ApplyFill();
        return 0;
    }
    int record = AddPhotoRecord(path, inMemory);
    if (record < 0) {
        ApplyFill();
        if (record == -2) {
            HWND owner = hwnd_ && IsWindow(hwnd_) ? GetParent(hwnd_) : nullptr;
            ResLibrary::MessageBoxF(kStrCannotOpen, owner, kStrTitle, MB_OK | MB_ICONERROR, path);
            return 1;
        }
        return 0;
    }
    CellSlot& s = slots_[size_t(slot)];
    s = CellSlot();
    s.photo = record;
    // A negative rotation means none was given and becomes 0; others are brought below a full
    // turn, so 450 becomes 90.
    s.rotation = rotation < 0 ? 0 : rotation % 360;
    if (pan) {
        s.panX = pan->x;
        s.panY = pan->y;
    }
    ++pool_[record].useCount;
    // The new photo becomes the selection: slot 9 with four cells per page is page 2, cell 1. This
    // comes before ContentChanged, which renders only the current page.
    currentPage_ = slot / cellsPerPage_;
    currentCell_ = slot % cellsPerPage_;
    ContentChanged();
    return 1;
}

// Handed-over documents go in first and the file list after them, so a photo in both keeps the
// image of its document. The argument current is an index into the hand-over list, not a slot.
int LayoutCanvas::AddHandOver(long current) {
    int added = 0;
    int currentSlot = -1;
    auto full = [&] { return NextFreePosition() > kLastSlot; };
    if (handOver_) {
        for (size_t i = 0; i < handOver_->size(); ++i) {
            const EditDocument* d = (*handOver_)[i];
            // A path that fills its whole field has no room for its end: left out.
            if (!d || !d->path[0] || strnlen(d->path, MAX_PATH) >= MAX_PATH)
                continue;
            if (AddPhoto(d->path, 0, 1, nullptr, -1))
                ++added;
            else if (full())
                return added;
            // The slot is looked up by path rather than taken from the selection, since a document
            // whose photo was already present is not added again.
            if (long(i) == current)
                for (int s = kLastSlot; s >= 0 && currentSlot < 0; --s)
                    if (IsPrimary(s) && std::strcmp(SlotPath(s), d->path) == 0)
                        currentSlot = s;
        }
    }
    if (!full())
        added += AddFileList(0);
    // Selection waits until the end because each added photo moves it. The remembered slot is
    // still right, since these calls only append. SelectItem wants a page when photos are not
    // distinct: slot 8 with four cells is item 2.
    if (currentSlot >= 0)
        SelectItem(distinct_ ? currentSlot : currentSlot / cellsPerPage_);
    return added;
}

int LayoutCanvas::AddFileList(int duplicate) {
    int added = 0;
    // The browser's file list, less its last three entries (folder and selection).
    long count = g_IDirector && g_IDirector->GetSharedObj(SOBJID_FILELIST)
                     ? InterfaceOBJ(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0)
                     : 0;
    for (long i = 0; i + 3 < count && NextFreePosition() <= kLastSlot; ++i) {
        char path[MAX_PATH] = "";
        InterfaceOBJ(SOBJID_FILELIST, FLM_GETPATH, 0, i, reinterpret_cast<long>(path));
        if (!path[0])
            continue;
        // A result of 0 can mean just a photo that is already there, so the loop stops only when
        // no slot is free.
        if (AddPhoto(path, duplicate, 0, nullptr, -1))
            ++added;
        else if (NextFreePosition() > kLastSlot)
            break;
    }
    return added;
}

// Puts a copy one stride behind the slot and moves later photos along; on a full canvas the last
// ones drop off. It does nothing when the copy itself would lie past the last slot. A negative
// rotation keeps that of the original.
int LayoutCanvas::InsertCopy(int slot, int rotation) {
    if (!IsPrimary(slot))
        return 0;
    int target = slot + Stride();
    if (target > kLastSlot)
        return 0;
    ClearFillCopies();
    ShiftLater(slot, Stride());
    const CellSlot& from = slots_[size_t(slot)];
    CellSlot copy;
    copy.photo = from.photo;
    copy.rotation = rotation < 0 ? from.rotation : rotation % 360;
    int a = slot % cellsPerPage_, b = target % cellsPerPage_;
    // The preview and pan fit only a cell of the same size at the same rotation. Otherwise they
    // are left for ContentChanged to work out.
    if (a < int(cells_.size()) && b < int(cells_.size()) && cells_[a].width == cells_[b].width &&
        cells_[a].height == cells_[b].height && copy.rotation == from.rotation) {
        copy.cellPreview = Duplicate(from.cellPreview);
        copy.panX = from.panX;
        copy.panY = from.panY;
        copy.lowRes = from.lowRes;
    }
    ++pool_[copy.photo].useCount;
    ReleaseSlot(target);
    slots_[size_t(target)] = copy;
    ContentChanged();
    return 1;
}

// Takes away the last photo of the run that starts at this slot: a run of 3 from slot 2 loses slot
// 4. A run of one loses its only photo.
int LayoutCanvas::RemoveCopy(int slot) {
    int n = RunLength(slot);
    if (n < 1)
        return 0;
    int last = slot + (n - 1) * Stride();
    ClearFillCopies();
    // Without distinct photos a whole page goes, so the slot is rounded down to the page's first
    // cell.
    RemoveAt(distinct_ ? last : last - last % cellsPerPage_, Stride());
    ContentChanged();
    return 1;
}

void LayoutCanvas::Delete() {
    int slot = SlotIndex(currentPage_, currentCell_);
    if (!IsPrimary(slot))
        return;
    ClearFillCopies();
    int first = currentPage_ * cellsPerPage_;
    int onPage = 0;
    for (int c = 0; c < cellsPerPage_ && first + c <= kLastSlot; ++c)
        onPage += IsPrimary(first + c);
    // Without distinct photos the page belongs to one photo and goes with it. With them, later
    // photos close up by one slot, except that a page holding only this photo is removed as a full
    // page of slots.
    if (onPage == 1 || !distinct_)
        RemoveAt(first, cellsPerPage_);
    else
        RemoveAt(slot, 1);
    ContentChanged();
}

void LayoutCanvas::DeleteCurrentPage() {
    int first = currentPage_ * cellsPerPage_;
    int photos = 0;
    // Fill copies count here as well as primaries, and an entirely empty page is removed without
    // asking.
    for (int c = 0; c < cellsPerPage_ && first + c <= kLastSlot; ++c)
        photos += slots_[size_t(first + c)].photo >= 0;
    if (photos) {
        HWND owner = hwnd_ && IsWindow(hwnd_) ? GetParent(hwnd_) : nullptr;
        if (ResLibrary::MessageBox(kStrDeletePage, owner, kStrTitle, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    ClearFillCopies();
    RemoveAt(first, cellsPerPage_);
    ContentChanged();
}

// ---- Fill -------------------------------------------------------------------

void LayoutCanvas::ClearFillCopies() {
    // Fill copies can be rebuilt from the primaries at any time. They are cleared before slots
    // move because fillSource is a slot index that MoveSlot does not adjust.
    for (int s = 0; s <= kLastSlot; ++s)
        if (slots_[size_t(s)].photo >= 0 && slots_[size_t(s)].fillSource >= 0)
            ReleaseSlot(s);
}

void LayoutCanvas::SetFillMode(int mode, int source) {
    // Mode 0 leaves empty cells empty and mode 1 fills them from one source. Mode 2 takes the next
    // different photo in turn with distinct photos, and the page's own first photo otherwise.
    fillMode_ = std::clamp(mode, 0, 2);
    fillSource_ = source;
    ApplyFill();
    RenderCurrentPage();
    Changed();
}

void LayoutCanvas::ApplyFill() {
    ClearFillCopies();
    if (fillMode_ == 0 || cellsPerPage_ < 1)
        return;
    // If the chosen source slot no longer holds a primary, the last primary takes its place.
    int source1 = IsPrimary(fillSource_) ? fillSource_ : LastPrimary();
    if (distinct_) {
        int p = NextFreePosition();
        // Only a last page that is partly filled gets copies. With four cells and six photos p is
        // 6 and cells 6 and 7 are filled; with eight photos the page is complete and nothing is
        // done.
        if (p == 0 || p > kLastSlot || p % cellsPerPage_ == 0)
            return;
        int end = std::min(kLastSlot + 1, (p / cellsPerPage_ + 1) * cellsPerPage_);
        int source = -1;
        for (int s = p; s < end; ++s) {
            if (fillMode_ == 1) {
                source = source1;
            } else if (source < 0) {
                // The first copy comes from the first primary. With A, A, B and C on a page of
                // six, the two empty cells get A and then B, since the second A has the same path
                // as the source before it.
                source = 0;
                while (source <= kLastSlot && !IsPrimary(source))
                    ++source;
            } else {
                // The next primary whose path differs from the previous source's, wrapping.
                const char* previous = SlotPath(source);
                // When all primaries share one path, the search finds nothing and the same source
                // is used again.
                int next = source;
                for (int i = 1; i <= kMaxSlots; ++i) {
                    int c = (source + i) % kMaxSlots;
                    if (IsPrimary(c) && std::strcmp(SlotPath(c), previous) != 0) {
                        next = c;
                        break;
                    }
                }
                source = next;
            }
            if (IsPrimary(source))
                MakeFillCopy(s, source);
        }
        return;
    }
    if (cellsPerPage_ < 2)
        return;
    for (int page = 0; page < pageCount_; ++page) {
        int first = page * cellsPerPage_;
        int source = fillMode_ == 1 ? source1 : first;
        if (!IsPrimary(source))
            continue;
        // Cell 0 is left out because it is the place of the page's own photo; the others are
        // filled only where empty.
        for (int c = 1; c < cellsPerPage_ && first + c <= kLastSlot; ++c)
            if (slots_[size_t(first + c)].photo < 0)
                MakeFillCopy(first + c, source);
    }
}

// The copy shares the source's pool record and adds a use to it. The target must be empty, because
// it is overwritten without being released; ApplyFill passes only such slots.
void LayoutCanvas::MakeFillCopy(int target, int source) {
    const CellSlot& from = slots_[size_t(source)];
    CellSlot copy;
    copy.photo = from.photo;
    copy.fillSource = source;
    copy.lowRes = from.lowRes;
    copy.panX = from.panX;
    copy.panY = from.panY;
    int a = source % cellsPerPage_, b = target % cellsPerPage_;
    bool known = a < int(cells_.size()) && b < int(cells_.size());
    // Cells of one group get the same rotation and a duplicate of the preview, so nothing has to
    // be resampled.
    if (known && GroupOf(a) == GroupOf(b)) {
        copy.rotation = from.rotation;
        copy.cellPreview = Duplicate(from.cellPreview);
    } else if (known && cells_[a].width == cells_[b].width && cells_[a].height == cells_[b].height) {
        copy.cellPreview = Duplicate(from.cellPreview);
    } else if (known && cells_[a].width == cells_[b].height && cells_[a].height == cells_[b].width) {
        copy.rotation = 90;
        copy.cellPreview = from.cellPreview ? RotateBitmap(from.cellPreview, 90, nullptr) : nullptr;
    } else {
        // The cell has another shape, so the source's pan does not apply. It is marked unset for
        // CentrePans.
        copy.panX = kPanUnset;
    }
    ++pool_[copy.photo].useCount;
    slots_[size_t(target)] = copy;
}

// ---- Options ----------------------------------------------------------------

void LayoutCanvas::SetCropToFill(int on) {
    crop_ = on ? 1 : 0;
    DropPreviews();
    if (crop_)
        CentrePans();
    RenderCurrentPage();
    Changed();
}

void LayoutCanvas::SetAutoRotate(int on) {
    autoRotate_ = on ? 1 : 0;
    DropPreviews();
    CentrePans();
    RenderCurrentPage();
    Changed();
}

void LayoutCanvas::SetActualSize(int on) {
    actualSize_ = on ? 1 : 0;
    DropPreviews();
    RenderCurrentPage();
    Changed();
}

void LayoutCanvas::SetColour(int on) {
    colour_ = on ? 1 : 0;
    DropPreviews();
    RenderCurrentPage();
    Changed();
}

void LayoutCanvas::SetPortrait(int portrait) {
    portrait_ = portrait ? 1 : 0;
    PaperLayout keep;
    // ApplyLayout resets layout_ before it reads its argument, so it must be given a copy. Passing
    // a layout also keeps it from reading the orientation back from the model, which would undo
    // the line above.
    CopyLayout(&keep, &layout_);
    ApplyLayout(&keep);
}

void LayoutCanvas::SetDistinctPhotos(int on) {
    on = on ? 1 : 0;
    if (on == distinct_)
        return;
    ClearFillCopies();
    // The primaries keep their order between stride 1 and stride cells-per-page.
    distinct_ = on;
    Respace(Stride());
    // Going back to one photo per page turns the fill on, so that each page repeats its photo in
    // the remaining cells.
    fillMode_ = distinct_ ? 0 : 2;
    currentPage_ = currentCell_ = 0;
    ContentChanged();
}

// Without an argument the layout and its options come from the model. With one, the current
// orientation, crop and actual-size settings stay. The argument must not point to layout_, which
// is reset first.
void LayoutCanvas::ApplyLayout(const PaperLayout* layout) {
    ResetLayout(&layout_);
    const PaperLayout* current = layout ? layout : model_ ? model_->GetLayout(-1) : nullptr;
    if (current) {
        CopyLayout(&layout_, current);
    } else {
        // No paper yet: one photo over the printable area.
        SIZE page = model_ ? model_->GetPageSize600() : SIZE{5100, 6600};
        MakeSingleCellLayout(&layout_, page.cx, page.cy, {150, 240, page.cx - 150, page.cy - 240});
    }
    int cells = 0;
    for (int g = 0; g < layout_.groupCount; ++g)
        cells += layout_.groups[g].across * layout_.groups[g].down;
    cells = std::clamp(cells, 1, kMaxSlots);
    if (model_ && !layout) {
        portrait_ = model_->IsPortrait();
        crop_ = model_->CropToFill();
        actualSize_ = model_->ActualSize();
    }
    if (cells != cellsPerPage_) {
        ClearFillCopies();
        // One photo per page means that photos must start at the new page boundaries: going from 2
        // to 4 cells moves slots 0, 2 and 4 to 0, 4 and 8. Distinct photos keep their slots and
        // are only divided into pages differently.
        if (!distinct_)
            Respace(cells);
        cellsPerPage_ = cells;
        currentPage_ = currentCell_ = 0;
    }
    // Geometry comes before the fill because MakeFillCopy compares cell sizes. Old previews are
    // dropped before it too, or the copies would duplicate bitmaps made for the former cells.
    ComputeGeometry();
    UpdatePageCount();
    DropPreviews();
    ApplyFill();
    if (crop_)
        CentrePans();
    RenderCurrentPage();
    Changed();
    if (hwnd_ && IsWindow(hwnd_) && options_.ruler)
        SendMessageA(GetParent(hwnd_), kCanvasRelayout, 0, 0);
}

void LayoutCanvas::ComputeGeometry() {
    reference_ = model_ ? model_->GetPageSize600() : SIZE{5100, 6600};
    reference_.cx = std::max<LONG>(1, reference_.cx);
    reference_.cy = std::max<LONG>(1, reference_.cy);
    // Sixteen pixels are kept back from the view in each direction and added again when the window
    // is sized below.
    int vw = std::max<int>(1, int(view_.right - view_.left) - 16);
    int vh = std::max<int>(1, int(view_.bottom - view_.top) - 16);
    previewPage_ = FitWithin(reference_.cx, reference_.cy, vw, vh);
    previewPage_.cx = std::max<LONG>(1, previewPage_.cx);
    previewPage_.cy = std::max<LONG>(1, previewPage_.cy);
    // The scale is preview pixels per 600th of an inch: a page 5100 wide shown 510 pixels wide
    // gives 0.1.
    scale_ = double(previewPage_.cx) / double(reference_.cx);
    RECT p = model_ ? model_->GetPrintableRect() : RECT{150, 240, 4950, 6360};
    SIZE dpi = model_ ? model_->GetResolution() : SIZE{600, 600};
    // Goes from printer dots to 600ths of an inch and then to preview pixels. At 1200 DPI and
    // scale 0.1, 300 dots become 150 and then 15. The lower limit on d prevents a division by
    // zero.
    auto px = [&](LONG v, LONG d) { return RoundAtLeastOne(double(v) * 600.0 / std::max<LONG>(1, d) * scale_); };
    printable_ = {px(p.left, dpi.cx), px(p.top, dpi.cy), px(p.right, dpi.cx), px(p.bottom, dpi.cy)};
    cells_.clear();
    ComputeCellRects(&layout_, &cells_, portrait_, previewPage_.cx, previewPage_.cy);
    if (model_ && model_->SizeByPercentage() && !cells_.empty())
        ScaleCells(cells_.data(), int(cells_.size()), model_->PhotoPercentage());
    if (hwnd_ && IsWindow(hwnd_))
        MoveWindow(hwnd_, view_.left, view_.top, previewPage_.cx + 16, previewPage_.cy + 16, TRUE);
}

std::vector<CellRect> LayoutCanvas::PrintCells() const {
    std::vector<CellRect> cells;
    ComputeCellRects(&layout_, &cells, portrait_, reference_.cx, reference_.cy);
    if (model_ && model_->SizeByPercentage() && !cells.empty())
        ScaleCells(cells.data(), int(cells.size()), model_->PhotoPercentage());
    return cells;
}

void LayoutCanvas::SetViewRect(const RECT& view) {
    view_ = view;
    ComputeGeometry();
    // Previews are made for an exact cell size and must go. Pans are shares of the photo, so those
    // already set stay valid at the new size.
    DropPreviews();
    if (crop_)
        CentrePans();
    RenderCurrentPage();
    Changed();
}

// ---- Selection, rotation, pans ------------------------------------------------

void LayoutCanvas::SelectPage(int page) {
    page = std::clamp(page, 0, pageCount_ - 1);
    // Pans still unset on the target page are centred before either way of showing it, by slide or
    // at once.
    for (int c = 0; c < cellsPerPage_; ++c) {
        int s = SlotIndex(page, c);
        if (crop_ && slots_[size_t(s)].photo >= 0 && slots_[size_t(s)].panX == kPanUnset)
            CentrePan(s);
    }
    // A visible window changes page through StartSlide, and the immediate change below is skipped.
    if (page != currentPage_ && hwnd_ && IsWindow(hwnd_) && IsWindowVisible(hwnd_)) {
        StartSlide(page);
        return;
    }
    currentPage_ = page;
    currentCell_ = 0;
    RenderCurrentPage();
    Changed();
}

void LayoutCanvas::SelectItem(int n) {
    if (n < 0)
        return;
    if (distinct_) {
        // The page has to come first, because an immediate change of page in SelectPage resets the
        // cell to 0.
        SelectPage(n / cellsPerPage_);
        SelectCell(n % cellsPerPage_);
    } else {
        SelectPage(n);
        SelectCell(0);
    }
}

void LayoutCanvas::SelectCell(int cell) {
    if (cell < 0 || cell >= cellsPerPage_)
        return;
    currentCell_ = cell;
    Changed();
}

void LayoutCanvas::Rotate() {
    int slot = SlotIndex(currentPage_, currentCell_);
    if (!IsPrimary(slot))
        return;
    CellSlot& s = slots_[size_t(slot)];
    s.rotation = (s.rotation + 90) % 360;
    int group = GroupOf(currentCell_);
    // Slots that show the same photo in the same cell group turn along with it, on other pages
    // too, whether they are fill copies or the user's own. Slots in other groups keep their
    // rotation.
    for (int o = 0; o <= kLastSlot; ++o) {
        CellSlot& other = slots_[size_t(o)];
        if (o == slot || other.photo != s.photo || GroupOf(o % cellsPerPage_) != group)
            continue;
        other.rotation = s.rotation;
        FreeDib(other.cellPreview);
        other.panX = kPanUnset;
    }
    FreeDib(s.cellPreview);
    // Turning swaps the sides of the photo, so the old pan would refer to the wrong axis.
    s.panX = kPanUnset;
    if (crop_)
        CentrePans();
    RenderCurrentPage();
    Changed();
}

// The slot must hold a photo. Automatic rotation compares the cell with the photo as stored and
// adds a quarter turn when their orientations differ; 270 plus 90 wraps to 0.
int LayoutCanvas::ShownAngle(int slot, int cell) const {
    const CellSlot& s = slots_[size_t(slot)];
    const PhotoRecord& r = pool_[s.photo];
    int angle = s.rotation;
    if (autoRotate_ && cell < int(cells_.size())) {
        SIZE p = DibSize(r.preview);
        if (p.cx < 1)
            p = {r.width, r.height};
        if (OrientationDiffers(double(cells_[cell].width) / std::max(1, cells_[cell].height),
                               double(p.cx) / std::max<LONG>(1, p.cy)))
            angle += 90;
    }
    return angle % 360;
}

// The photo's preview as shown in the cell (turned), scaled to cover it.
SIZE LayoutCanvas::ShownPhotoSize(int slot, int cell) const {
    const PhotoRecord& r = pool_[slots_[size_t(slot)].photo];
    SIZE p = DibSize(r.preview);
    if (p.cx < 1)
        p = {std::max(1, r.width), std::max(1, r.height)};
    int angle = ShownAngle(slot, cell);
    if (angle == 90 || angle == 270)
        std::swap(p.cx, p.cy);
    const CellRect& c = cells_[size_t(cell)];
    return FitCover(p.cx, p.cy, std::max(1, c.width), std::max(1, c.height));
}

void LayoutCanvas::CentrePan(int slot) {
    CellSlot& s = slots_[size_t(slot)];
    int cell = slot % cellsPerPage_;
    if (s.photo < 0 || cell >= int(cells_.size()))
        return;
    SIZE cover = ShownPhotoSize(slot, cell);
    // The crop's left and top edges become the pan. A crop starting at 100 on a photo 400 wide is
    // stored as 250000, which holds at any preview size.
    RECT crop = CropToAspect(cover.cx, cover.cy, std::max(1, cells_[cell].width), std::max(1, cells_[cell].height));
    s.panX = Millionths(crop.left, cover.cx);
    s.panY = Millionths(crop.top, cover.cy);
}

void LayoutCanvas::ClampPan(int slot) {
    CellSlot& s = slots_[size_t(slot)];
    int cell = slot % cellsPerPage_;
    if (s.photo < 0 || cell >= int(cells_.size()) || s.panX == kPanUnset)
        return;
    SIZE cover = ShownPhotoSize(slot, cell);
    RECT crop = CropToAspect(cover.cx, cover.cy, std::max(1, cells_[cell].width), std::max(1, cells_[cell].height));
    // The farthest pan is the part of the photo that the crop leaves over. For a photo 400 wide
    // and a crop of 200 the limit is 500000, so 600000 is cut back to it.
    int32_t maxX = Millionths(cover.cx - (crop.right - crop.left), cover.cx);
    int32_t maxY = Millionths(cover.cy - (crop.bottom - crop.top), cover.cy);
    s.panX = std::clamp(s.panX, 0, std::max(0, maxX));
    s.panY = std::clamp(s.panY, 0, std::max(0, maxY));
}

void LayoutCanvas::CentrePans() {
    // Only pans marked unset are filled in, and panX alone carries that mark. A pan that is
    // already set is left as it is.
    for (int s = 0; s <= kLastSlot; ++s)
        if (slots_[size_t(s)].photo >= 0 && slots_[size_t(s)].panX == kPanUnset)
            CentrePan(s);
}

void LayoutCanvas::Pan(int slot, int panX, int panY) {
    if (slot < 0 || slot > kLastSlot || slots_[size_t(slot)].photo < 0)
        return;
    slots_[size_t(slot)].panX = panX;
    slots_[size_t(slot)].panY = panY;
    // No new preview is needed after a pan: the cell preview holds the whole scaled photo, so a
    // repaint is enough.
    ClampPan(slot);
    Changed();
}

// ---- Clipboard ----------------------------------------------------------------

void LayoutCanvas::Copy() {
    int slot = SlotIndex(currentPage_, currentCell_);
    if (!IsPrimary(slot))
        return;
    FreeClipboard();
    const PhotoRecord& r = pool_[slots_[size_t(slot)].photo];
    clipboard_.has = 1;
    clipboard_.slot = slot;
    clipboard_.rotation = slots_[size_t(slot)].rotation;
    clipboard_.record = r;
    // The bitmaps are duplicated because the struct copy above shares the pool's handles, which
    // are freed when the last slot with this photo goes. Cut relies on this, since it deletes the
    // photo right after copying.
    clipboard_.record.preview = Duplicate(r.preview);
    clipboard_.record.thumbnail = Duplicate(r.thumbnail);
    clipboard_.record.useCount = 0;
}

void LayoutCanvas::Cut() {
    if (!CurrentIsPrimary())
        return;
    Copy();
    Delete();
}

void LayoutCanvas::Paste() {
    if (!clipboard_.has)
        return;
    const char* path = clipboard_.record.path;
    // If the photo is still on the canvas, the paste becomes a copy behind its last occurrence.
    // Only otherwise is it put at the end.
    for (int s = kLastSlot; s >= 0; --s)
        if (IsPrimary(s) && std::strcmp(SlotPath(s), path) == 0) {
            InsertCopy(s, clipboard_.rotation);
            return;
        }
    ClearFillCopies();
    int slot = NextFreePosition();
    if (slot > kLastSlot) {
        ApplyFill();
        return;
    }
    int record = -1;
    int from = clipboard_.slot;
    // The slot it was copied from may hold another photo by now, so its path is checked before its
    // record is used. After that come a record in use with the same path and then a free one.
    if (from >= 0 && from <= kLastSlot && slots_[size_t(from)].photo >= 0 && std::strcmp(SlotPath(from), path) == 0)
        record = slots_[size_t(from)].photo;
    for (int i = 0; i < kMaxSlots && record < 0; ++i)
        if (pool_[i].useCount > 0 && strcasecmp(pool_[i].path, path) == 0)
            record = i;
    for (int i = 0; i < kMaxSlots && record < 0; ++i)
        if (pool_[i].useCount <= 0) {
            record = i;
            FreeDib(pool_[i].preview);
            FreeDib(pool_[i].thumbnail);
            pool_[i] = clipboard_.record;
            // The pool gets its own duplicates and the clipboard keeps its bitmaps, so the same
            // photo can be pasted again.
            pool_[i].preview = Duplicate(clipboard_.record.preview);
            pool_[i].thumbnail = Duplicate(clipboard_.record.thumbnail);
            pool_[i].useCount = 0;
        }
    if (record < 0) {
        ApplyFill();
        return;
    }
    CellSlot& s = slots_[size_t(slot)];
    s = CellSlot();
    s.photo = record;
    s.rotation = clipboard_.rotation;
    s.panX = 0;
    s.panY = 0;
    ++pool_[record].useCount;
    ContentChanged();
}

// ---- Cell previews --------------------------------------------------------------

void LayoutCanvas::DropPreviews() {
    // RenderCellPreview keeps a preview that exists, so a change of size, fit or colour shows only
    // after this. The larger previews in the pool stay and serve as the source for the new ones.
    for (CellSlot& s : slots_)
        FreeDib(s.cellPreview);
}

void LayoutCanvas::RenderCurrentPage() {
    for (int c = 0; c < cellsPerPage_; ++c)
        RenderCellPreview(currentPage_, c);
}

// Returns 1 when the slot has a preview afterwards, whether it was there before, duplicated or
// newly made. An empty slot or a cell outside the layout gives 0.
int LayoutCanvas::RenderCellPreview(int page, int cell) {
    int slot = SlotIndex(page, cell);
    CellSlot& s = slots_[size_t(slot)];
    if (s.photo < 0 || cell >= int(cells_.size()))
        return 0;
    if (s.cellPreview)
        return 1;
    PhotoRecord& r = pool_[s.photo];
    if (!r.preview) {
        HGLOBAL image = LoadPhotoImage(r);
        if (image) {
            r.width = DibSize(image).cx;
            r.height = DibSize(image).cy;
            SIZE screen = {GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
            SIZE fit = FitWithin(r.width, r.height, std::max<int>(1, screen.cx), std::max<int>(1, screen.cy));
            r.preview = ResampleBitmap(image, fit.cx, fit.cy);
            GlobalFree(image);
        }
        if (!r.preview) {
            // A photo that can no longer be loaded is taken out of its slot, so calling this can
            // change the contents of the canvas.
            ReleaseSlot(slot);
            return 0;
        }
    }
    int group = GroupOf(cell);
    // An earlier slot with the same photo, group and rotation already has the right bitmap, and
    // duplicating it avoids scaling and turning again.
    for (int e = 0; e < slot; ++e) {
        const CellSlot& earlier = slots_[size_t(e)];
        if (earlier.photo == s.photo && earlier.cellPreview && GroupOf(e % cellsPerPage_) == group &&
            earlier.rotation == s.rotation) {
            s.cellPreview = Duplicate(earlier.cellPreview);
            s.lowRes = earlier.lowRes;
            return s.cellPreview ? 1 : 0;
        }
    }
    int angle = ShownAngle(slot, cell);
    bool turned = angle == 90 || angle == 270;
    SIZE p = DibSize(r.preview);
    if (turned)
        std::swap(p.cx, p.cy);
    const CellRect& c = cells_[size_t(cell)];
    int cw = std::max(1, c.width), ch = std::max(1, c.height);
    // Cropping covers the cell and other modes fit inside it: a 600 by 400 photo in a 300 by 300
    // cell becomes 450 by 300 or 300 by 200.
    SIZE scaled = crop_ ? FitCover(p.cx, p.cy, cw, ch) : FitInside(p.cx, p.cy, cw, ch);
    // The photo's size on paper at the DPI option, in preview pixels.
    double perInch = 600.0 * scale_;
    // At 180 DPI, 1800 pixels are ten inches; with scale 0.1 an inch is 60 preview pixels, so f is
    // 600. It uses the photo's full size, not that of the reduced preview.
    int64_t f = std::llround(double(r.width) / dpi_ * perInch);
    int64_t g = std::llround(double(r.height) / dpi_ * perInch);
    if (turned)
        std::swap(f, g);
    s.lowRes = 0;
    // The cell asks for more than the photo has at the DPI option. With actual size on, the photo
    // is shown smaller instead; otherwise the slot is marked lowRes.
    if (f < scaled.cx || g < scaled.cy) {
        if (actualSize_) {
            scaled = {LONG(std::max<int64_t>(1, f)), LONG(std::max<int64_t>(1, g))};
            ClampPan(slot);
        } else {
            s.lowRes = 1;
        }
    }
    // Scaling is done before turning, so the sides are swapped back first: a result of 200 by 300
    // is resampled as 300 by 200 and then rotated.
    SIZE before = turned ? SIZE{scaled.cy, scaled.cx} : scaled;
    HGLOBAL resampled = ResampleBitmap(r.preview, before.cx, before.cy);
    if (!resampled)
        return 0;
    if (angle) {
        HGLOBAL turnedDib = RotateBitmap(resampled, angle, nullptr);
        GlobalFree(resampled);
        resampled = turnedDib;
    }
    if (resampled && !colour_) {
        // Each conversion yields a new handle and the previous one is freed. To24 then brings the
        // grey bitmap to the form that loaded photos have.
        HGLOBAL grey = OrloDibConvertTrueColorToGrayScale(resampled);
        GlobalFree(resampled);
        resampled = grey ? To24(grey) : nullptr;
    }
    // If turning or grey conversion failed this stores null, and the next call tries again.
    s.cellPreview = resampled;
    return resampled ? 1 : 0;
}

}  // namespace print
