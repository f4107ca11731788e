/*
 * Shows content files as a page of cells and handles their thumbnails, selection, scrolling and
 * remembered position. Load copies the content kind and clip-art flag from the module-wide state
 * and lists the entries, from an album in clip-art mode and from a folder otherwise. LoadVisible
 * then fetches thumbnails for the current page, from the album or from the files. Cells keep no
 * content: each maps its window id and the grid's first line to an entry whenever it paints or is
 * clicked. A content folder must be set before Load, and CreateCells uses the row and column
 * counts Load stores.
 */
#include "TemplateGrid.h"

#include "ClipArtPath.h"
#include "ContentState.h"

#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectModuleState.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace folivra {

namespace {

constexpr std::size_t kEntryBlock = 500;
constexpr COLORREF kSelectedFrame = 0x00FF6058;
constexpr int kNoFrameString = 1596;
constexpr int kNoEdgeString = 1597;

LRESULT callDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<TemplateCell*>(s)->OnButtonDown(w, l); }
LRESULT callUp(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<TemplateCell*>(s)->OnButtonUp(w, l); }
LRESULT callDouble(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<TemplateCell*>(s)->OnDoubleClick(w, l); }
LRESULT callKey(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<TemplateCell*>(s)->OnKeyDown(w, l); }

const MessageMapEntry kCellEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONDOWN, callDown},
    {kMapHandler, WM_LBUTTONUP, callUp},
    {kMapHandler, WM_LBUTTONDBLCLK, callDouble},
    {kMapHandler, WM_KEYDOWN, callKey},
    {kMapEnd, 0, nullptr},
};

// The high bit of GetKeyState says that the key is down; the low bit is the toggle state and is
// masked out.
bool keyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

void copyPath(char* out, const char* in) { std::snprintf(out, MAX_PATH, "%s", in ? in : ""); }

// The file name without folder and extension, lower-cased.
std::string stem(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    std::string name = slash ? slash + 1 : path;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The file name alone is the key, so albums of the same name in different folders share one
// remembered position.
std::string keyOf(const char* albumPath) {
    const char* slash = std::strrchr(albumPath, '\\');
    return slash ? slash + 1 : albumPath;
}

std::string iniPath() {
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    return ini;
}

// The per-user folder of the module's working files, with a trailing backslash.
std::string userFolder() {
    char data[MAX_PATH] = "";
    BuildUserDataFolder(data);
    std::string folder = data;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    folder += GetProjectModuleNames().workFolder;
    CreateFolderChain(folder.c_str());
    return folder + "\\";
}

// A thumbnail of at most 120 x 120 made straight from a picture, for files the
// album cannot hold.
HGLOBAL looseThumbnail(HGLOBAL picture) {
    int w = 0, h = 0;
    if (!OrloDibGetSize(picture, &w, &h) || w <= 0 || h <= 0)
        return nullptr;
    if (std::max(w, h) <= kContentThumbSide)
        return OrloDibDuplicate(picture);
    // The longer side becomes 120 and the other keeps the proportion; adding half the divisor
    // rounds to the nearest pixel. A 400 x 300 picture gives (200 + 300 * 120) / 400 = 90, so 120
    // x 90. The lower limit of 1 keeps a very narrow picture from getting a zero side.
    const int tw = w >= h ? kContentThumbSide : std::max(1, (h / 2 + w * kContentThumbSide) / h);
    const int th = w >= h ? std::max(1, (w / 2 + h * kContentThumbSide) / w) : kContentThumbSide;
    return OrloDibResampleHQ(picture, tw, th);
}

}  // namespace

// ---- cells ----

const MessageMap TemplateCell::messageMap = {&UserWnd::messageMap, kCellEntries};

const MessageMap* TemplateCell::GetMessageMap() const { return &messageMap; }

int TemplateCell::Draw(HDC dc, const PAINTSTRUCT*) {
    Paint(dc);
    return 1;
}

void TemplateCell::Paint(HDC dc) {
    RECT client{};
    GetClientRect(&client);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &client, white);
    DeleteObject(white);
    const int entry = grid_->EntryOfCell(id_);
    const TemplateEntry* e = grid_->Entry(entry);
    const bool labelled = entry == 0 && !grid_->ClipArt() && (grid_->Kind() == kKindEdges || grid_->Kind() == kKindFrames);
    if (e && (e->thumbnail || labelled)) {
        const int innerW = client.right - client.left - 4, innerH = client.bottom - client.top - 4;
        int tw = 0, th = 0;
        // Paint works on a copy because the label below is drawn into the picture, and the entry's
        // own thumbnail is shown again by later paints and handed out by GetEntryThumbnail.
        // Without a thumbnail, the none choice starts from a new picture of the cell's inner size.
        HGLOBAL picture = e->thumbnail ? OrloDibDuplicate(e->thumbnail) : OrloDibNew(innerW, innerH, 24, 0, 0xFFFFFF);
        OrloDibGetSize(picture, &tw, &th);
        if (picture && labelled) {
            char label[MAX_PATH] = "";
            ResLibrary::LoadString(grid_->Kind() == kKindEdges ? kNoEdgeString : kNoFrameString, label, sizeof label);
            LOGFONTA font{};
            ResLibrary::GetLogFont(&font, 0);
            // The longest beginning narrower than twice the picture.
            HDC measure = CreateCompatibleDC(dc);
            HFONT f = CreateFontIndirectA(&font);
            HGDIOBJ old = SelectObject(measure, f);
            int n = int(std::strlen(label));
            SIZE extent{};
            while (n > 0 && GetTextExtentPoint32A(measure, label, n, &extent) && extent.cx >= 2 * tw)
                --n;
            label[n] = '\0';
            SelectObject(measure, old);
            DeleteObject(f);
            DeleteDC(measure);
            TextBlockStyle style;
            GetDefaultTextStyle(&style);
            style.colour = 0;
            style.format = kTextAlignCentre | kTextAlignMiddle;
            style.wrapWidth = tw;
            DibDrawTextBlock(picture, label, &font, &style);
        }
        if (picture && tw > 0 && th > 0 && innerW > 0 && innerH > 0) {
            // The smaller ratio makes the whole picture fit, and small pictures are enlarged as
            // well. A 120 x 90 thumbnail in an inner area of 96 x 96 gets 0.8 and becomes 96 x 72.
            const double s = std::min(double(innerW) / tw, double(innerH) / th);
            const int w = int(tw * s), h = int(th * s);
            HGLOBAL shown = picture;
            if ((w != tw || h != th) && w > 0 && h > 0)
                if (HGLOBAL scaled = OrloDibResampleHQ(picture, w, h))
                    shown = scaled;
            // The size is read back from the picture actually shown, so if scaling failed, the
            // unscaled one is still centred by its own measures.
            int sw = 0, sh = 0;
            OrloDibGetSize(shown, &sw, &sh);
            RECT at{client.left + 2 + (innerW - sw) / 2, client.top + 2 + (innerH - sh) / 2, 0, 0};
            at.right = at.left + sw;
            at.bottom = at.top + sh;
            OrloDibDisplay(dc, &at, shown, 0, 0, 0);
            if (shown != picture)
                GlobalFree(shown);
        }
        if (picture)
            GlobalFree(picture);
    }
    DrawFrame(dc);
}

void TemplateCell::DrawFrame(HDC dc) {
    RECT client{};
    GetClientRect(&client);
    const TemplateEntry* e = grid_->Entry(grid_->EntryOfCell(id_));
    // An unselected entry gets a white frame, which wipes out an earlier selection frame. The
    // hollow brush leaves the picture alone, so UpdateFrames can change frames without repainting
    // the cells. The two-pixel pen stays within the margin Paint leaves around the picture.
    HPEN pen = CreatePen(PS_SOLID, 2, e && e->selected ? kSelectedFrame : RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, client.left + 1, client.top + 1, client.right, client.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

LRESULT TemplateCell::OnButtonDown(WPARAM, LPARAM) {
    // The capture brings the button release to this cell even when the mouse has left it, and
    // OnButtonUp then checks whether the release was inside.
    SetCapture();
    grid_->Click(grid_->EntryOfCell(id_), keyHeld(VK_CONTROL), keyHeld(VK_SHIFT));
    return 0;
}

LRESULT TemplateCell::OnButtonUp(WPARAM, LPARAM lParam) {
    RECT client{};
    GetClientRect(&client);
    const POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
    const bool inside = PtInRect(&client, p) != 0;
    ReleaseCapture();
    if (inside && grid_->Entry(grid_->EntryOfCell(id_)))
        grid_->Notify(TemplateGrid::Action::ButtonUp);
    return 0;
}

LRESULT TemplateCell::OnDoubleClick(WPARAM, LPARAM) {
    const int entry = grid_->EntryOfCell(id_);
    if (!grid_->Entry(entry))
        return 0;
    // Selection, current entry and frames are settled before the handler is told, so it can read
    // the chosen path from the grid.
    grid_->SelectOnly(entry);
    grid_->SetCurrentIndex(entry);
    grid_->UpdateFrames();
    grid_->Notify(TemplateGrid::Action::DoubleClick);
    return 0;
}

LRESULT TemplateCell::OnKeyDown(WPARAM wParam, LPARAM) {
    // 0x41 is the key code of the letter A. Ctrl+A takes effect in clip-art mode, as SelectAll
    // returns at once in other grids.
    if (wParam == 0x41 && keyHeld(VK_CONTROL))
        grid_->SelectAll();
    return 0;
}

// ---- grid ----

TemplateGrid::~TemplateGrid() {
    // The cells go first because they reach the entries through their pointer to the grid.
    DestroyCells();
    ClearEntries();
    album_.Clear();
}

int TemplateGrid::CreateCells(const char* className, const char* text, DWORD style, const RECT& first,
                              const RECT& across, const RECT& down, HWND parent, int baseId, HWND scrollHost) {
    DestroyCells();
    baseId_ = baseId;
    scrollHost_ = scrollHost;
    // The three rectangles are samples: the first cell, its right neighbour and the one below it.
    // With left edges at 10 and 120 the step is 110, so column 2 starts at 230.
    const int stepX = across.left - first.left, stepY = down.top - first.top;
    const int w = first.right - first.left, h = first.bottom - first.top;
    const int total = rows_ * columns_;
    for (int n = 0; n < total; ++n) {
        // A horizontal grid fills column by column, the other row by row. With 2 rows and 3
        // columns, cell 3 lies in row 1, column 1 when horizontal, else in row 1, column 0.
        const int row = horizontal_ ? n % rows_ : n / columns_;
        const int column = horizontal_ ? n / rows_ : n % columns_;
        RECT r{first.left + column * stepX, first.top + row * stepY, 0, 0};
        r.right = r.left + w;
        r.bottom = r.top + h;
        // The ids run on from baseId without gaps, which EntryOfCell needs to turn an id back into
        // a position.
        auto* cell = new TemplateCell(this, baseId + n);
        if (!cell->Create(className, text, style, &r, nullptr, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(baseId + n)), nullptr)) {
            // The cells made so far stay in the list and are removed by the next DestroyCells.
            delete cell;
            return 0;
        }
        // The cells lie over the page's skin controls, and a new child goes below them.
        SetWindowPos(cell->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        cells_.push_back(cell);
    }
    SetupScroll();
    return 1;
}

void TemplateGrid::DestroyCells() {
    for (TemplateCell* cell : cells_)
        delete cell;
    cells_.clear();
}

void TemplateGrid::SetScrollBarName(const char* name) { copyPath(scrollBar_, name); }

int TemplateGrid::EntryOfCell(int id) const {
    const int entry = firstLine_ * CellsPerLine() + (id - baseId_);
    return entry < 0 ? -1 : entry;
}

// The pointer goes into the entry vector, so it must not be kept across addEntry, ClearEntries or
// Load.
const TemplateEntry* TemplateGrid::Entry(int entry) const {
    return entry >= 0 && entry < Count() ? &entries_[std::size_t(entry)] : nullptr;
}

void TemplateGrid::addEntry(const char* path, uint32_t size, uint64_t time) {
    if (entries_.size() == entries_.capacity())
        entries_.reserve(entries_.size() + kEntryBlock);
    TemplateEntry e;
    copyPath(e.path, path);
    e.fileSize = size;
    e.writeTime = time;
    entries_.push_back(e);
}

void TemplateGrid::ClearEntries() {
    // The entries hold bare handles and have no destructor, so the thumbnails must be freed before
    // the vector is emptied.
    for (TemplateEntry& e : entries_)
        if (e.thumbnail)
            GlobalFree(e.thumbnail);
    entries_.clear();
    firstLine_ = 0;
    lastFirstLine_ = 0;
}

void TemplateGrid::computeLastFirstLine() {
    const int perLine = std::max(1, CellsPerLine());
    // Rounds up to whole lines. With 23 entries, 5 per line and 3 lines per page there are 5
    // lines, and the last first line is 2, which keeps the final page full.
    const int lines = (Count() + perLine - 1) / perLine;
    lastFirstLine_ = std::max(0, lines - LinesPerPage());
}

void TemplateGrid::SetContentFolder(const char* folder, const char* mask) {
    contentFolder_ = folder ? folder : "";
    // Drops the leading star because listFolder puts its own in front: "*.png" is kept as ".png".
    // The rest also serves as the extension of the NoOption file name.
    contentMask_ = mask && *mask == '*' ? mask + 1 : mask ? mask : "";
}

void TemplateGrid::listFolder(const char* folder) {
    std::string base = folder;
    if (base.empty() || base.back() != '\\')
        base += '\\';
    const bool vlf = kind_ == kKindThemes || kind_ == kKindFrames;
    const char* ext = !contentMask_.empty() ? contentMask_.c_str() : vlf ? ".vlf" : ".jpg";
    std::string none;
    if (contentFolder_.empty() && (kind_ == kKindEdges || kind_ == kKindFrames)) {
        // The none choice is entered first and without looking for the file, so it is entry 0. The
        // loop below skips the same name to keep it from being listed twice.
        none = base + "NoOption" + ext;
        addEntry(none.c_str(), 0, 0);
    }
    WIN32_FIND_DATAA found{};
    HANDLE h = FindFirstFileA((base + "*" + ext).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string path = base + found.cFileName;
        // A path that does not fit an entry's buffer is left out, since copyPath would cut it to
        // another name.
        if (path.size() >= MAX_PATH || (!none.empty() && lstrcmpiA(path.c_str(), none.c_str()) == 0))
            continue;
        // Another module's folder keeps its none-choice file out of the grid.
        if (!contentFolder_.empty() && lstrcmpiA(found.cFileName, (std::string("NoOption") + ext).c_str()) == 0)
            continue;
        const uint64_t time = (uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
        addEntry(path.c_str(), found.nFileSizeLow, time);
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

// Reorders the list into pairs with each cover directly before its background. The partner's stem
// is the cover's without its last five letters. From blue, bluecover, red, redcover the first
// round gives bluecover, blue, red, redcover, and the second exchanges the last two.
void PairCoverEntries(std::vector<TemplateEntry>& entries) {
    const std::size_t n = entries.size();
    for (std::size_t pos = 0; pos < n; pos += 2) {
        std::size_t cover = pos;
        while (cover < n && stem(entries[cover].path).find("cover") == std::string::npos)
            ++cover;
        if (cover == n)
            return;
        std::swap(entries[pos], entries[cover]);
        const std::string name = stem(entries[pos].path);
        const std::string partner = name.size() >= 5 ? name.substr(0, name.size() - 5) : std::string();
        std::size_t match = pos + 1;
        while (match < n && stem(entries[match].path) != partner)
            ++match;
        // A cover without its background leaves the rest in listing order.
        if (match == n)
            return;
        std::swap(entries[pos + 1], entries[match]);
    }
}

void TemplateGrid::Load(int rows, int columns, int horizontal, const char* albumName, const char* contentName) {
    ClearEntries();
    rows_ = std::max(1, rows);
    columns_ = std::max(1, columns);
    horizontal_ = horizontal;
    // Both values are copied here, so a later change of the module-wide state does not touch a
    // grid until it is loaded again.
    kind_ = GetContentKind();
    clipArt_ = GetClipArtMode();
    albumChanged_ = 0;
    album_.Clear();
    const std::string album = albumName ? albumName : "";
    const std::string content = contentName ? contentName : "";
    char program[MAX_PATH] = "";
    ProgramPath("", program);

    if (clipArt_) {
        const std::string common = std::string(program) + "Contents\\Common\\";
        copyPath(albumPath_, (common + content + "\\" + album).c_str());
        album_.Open(albumPath_);
        char path[MAX_PATH];
        // Clip-art entries keep their paths relative to the Common folder. Items that fail the
        // checks are skipped, so entry and album indexes can differ and must be matched by path.
        for (int i = 0; i < album_.Count(); ++i)
            if (album_.GetItemPath(i, path) && ClipArtPathInside(path) && FileExists((common + path).c_str()))
                addEntry(path, 0, 0);
        computeLastFirstLine();
        RestorePosition();
        return;
    }

    // Outside clip-art mode the album lies in the user's folder and serves as a thumbnail store,
    // while the entries come from the program's content folder or the one set with
    // SetContentFolder.
    copyPath(albumPath_, (userFolder() + album).c_str());
    std::string folder = program;
    if (kind_ == kKindBackgrounds)
        folder += std::string("Contents\\Fv\\") + OrientationFolder() + "\\" + content;
    else if (kind_ == kKindEdges || kind_ == kKindFrames)
        folder += "Contents\\Project\\" + content;
    else
        folder += "Contents\\Fv\\" + content;
    if (!contentFolder_.empty())
        folder = contentFolder_;
    if (album_.Open(albumPath_) && album_.DroppedRecords() > 0)
        albumChanged_ = 1;
    listFolder(folder.c_str());
    if (kind_ == kKindBackgrounds)
        PairCoverEntries(entries_);
    // Listing and pairing must be finished before this point: RestorePosition looks the remembered
    // item up among the entries and limits the first line by the value computed here.
    computeLastFirstLine();
    if (album_.Refresh())
        albumChanged_ = 1;
    DropStaleAlbumItems();
    RestorePosition();
}

// Asks the album first and opens a picture file only when it has no record for the path. The file
// named by AlbumThumbSource is tried before the entry's own file.
void TemplateGrid::fetchThumbnail(TemplateEntry& e) {
    const int record = album_.FindPath(e.path);
    if (record >= 0) {
        e.thumbnail = album_.GetThumbnail(record);
        album_.GetItemInfo(record, &e);
        e.loaded = e.thumbnail ? 1 : 0;
        return;
    }
    char source[MAX_PATH];
    AlbumThumbSource(e.path, source);
    HGLOBAL picture = OrloOpenFile(source, 0, 0);
    if (!picture && std::strcmp(source, e.path) != 0)
        picture = OrloOpenFile(e.path, 0, 0);
    if (!picture) {
        // The entry stays without a thumbnail, so the next LoadVisible of this page tries the file
        // again.
        e.loaded = 0;
        return;
    }
    HGLOBAL item = ContentAlbum::MakeItem(picture, e.path, "", 1, 1, 1);
    // Once added, the item is the album's; it is freed below only when the album did not take it.
    // The opened picture is freed here in both cases.
    const int index = item ? album_.AddItem(item) : -1;
    if (index >= 0) {
        e.thumbnail = album_.GetThumbnail(index);
        album_.GetItemInfo(index, &e);
        albumChanged_ = 1;
    } else {
        // A file the album cannot hold (its path is too long) shows uncached.
        if (item)
            GlobalFree(item);
        e.thumbnail = looseThumbnail(picture);
    }
    GlobalFree(picture);
    e.loaded = e.thumbnail ? 1 : 0;
}

void TemplateGrid::LoadVisible() {
    // Keeps Windows from opening its own error box when a drive is not ready. The mode holds for
    // the whole process, so the previous one is put back after the loop.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    const int first = firstLine_ * CellsPerLine();
    for (int i = first; i < first + rows_ * columns_ && i < Count(); ++i)
        if (i >= 0 && !entries_[std::size_t(i)].thumbnail)
            fetchThumbnail(entries_[std::size_t(i)]);
    SetErrorMode(oldMode);
    for (TemplateCell* cell : cells_)
        if (cell->GetHwnd()) {
            // No erase is asked for because Paint fills the whole cell itself, and UpdateWindow
            // paints at once instead of waiting for the message queue.
            InvalidateRect(cell->GetHwnd(), nullptr, FALSE);
            UpdateWindow(cell->GetHwnd());
        }
    // One cell needs the keyboard focus for Ctrl+A to arrive.
    if (!cells_.empty() && cells_[0]->GetHwnd())
        cells_[0]->SetFocus();
}

void TemplateGrid::SelectOnly(int entry) {
    if (!Entry(entry))
        return;
    // The old selection is cleared only after the entry has proved valid, so a bad index changes
    // nothing. The current entry is left to the callers; the anchor moves here for a later Shift
    // click.
    for (TemplateEntry& e : entries_)
        e.selected = 0;
    entries_[std::size_t(entry)].selected = 1;
    anchor_ = entry;
    if (!cells_.empty() && cells_[0]->GetHwnd())
        cells_[0]->SetFocus();
}

// Several entries can be selected in clip-art mode only; elsewhere this is a plain selection.
// Turning an entry off leaves the current entry where it was, but the anchor moves either way.
void TemplateGrid::Toggle(int entry) {
    if (!clipArt_) {
        SelectOnly(entry);
        return;
    }
    if (!Entry(entry))
        return;
    TemplateEntry& e = entries_[std::size_t(entry)];
    e.selected = e.selected ? 0 : 1;
    if (e.selected)
        current_ = entry;
    anchor_ = entry;
}

void TemplateGrid::SelectRange(int entry) {
    if (!clipArt_ || anchor_ < 0 || entry == anchor_ || !Entry(anchor_)) {
        const int keep = anchor_;
        SelectOnly(entry);
        if (clipArt_ && keep >= 0 && entry == keep)
            anchor_ = keep;
        return;
    }
    if (!Entry(entry))
        return;
    const int perLine = std::max(1, CellsPerLine());
    const int lineA = std::min(anchor_ / perLine, entry / perLine), lineB = std::max(anchor_ / perLine, entry / perLine);
    const int posA = std::min(anchor_ % perLine, entry % perLine), posB = std::max(anchor_ % perLine, entry % perLine);
    for (int i = 0; i < Count(); ++i) {
        const int line = i / perLine, pos = i % perLine;
        entries_[std::size_t(i)].selected = line >= lineA && line <= lineB && pos >= posA && pos <= posB;
    }
}

void TemplateGrid::SelectAll() {
    if (!clipArt_)
        return;
    for (TemplateEntry& e : entries_)
        e.selected = 1;
    UpdateFrames();
}

void TemplateGrid::Click(int entry, bool ctrl, bool shift) {
    if (!Entry(entry))
        return;
    // Ctrl is tested first, so Ctrl and Shift together toggle. A click on an empty cell has
    // already returned and keeps the selection.
    if (ctrl) {
        Toggle(entry);
    } else if (shift) {
        SelectRange(entry);
    } else {
        SelectOnly(entry);
        current_ = entry;
    }
    UpdateFrames();
    setCurrentPathFrom(current_);
}

void TemplateGrid::SetCurrentIndex(int entry) {
    if (!Entry(entry))
        return;
    current_ = entry;
    setCurrentPathFrom(entry);
}

void TemplateGrid::setCurrentPathFrom(int entry) {
    if (const TemplateEntry* e = Entry(entry))
        copyPath(currentPath_, e->path);
}

void TemplateGrid::UpdateFrames() {
    for (TemplateCell* cell : cells_) {
        if (!cell->GetHwnd())
            continue;
        // Draws the frames straight into the windows without a paint message, so the thumbnails
        // are not scaled again on each click.
        HDC dc = GetDC(cell->GetHwnd());
        cell->DrawFrame(dc);
        ReleaseDC(cell->GetHwnd(), dc);
    }
}

void TemplateGrid::Notify(Action action) {
    if (handler_)
        handler_(*this, action);
}

// The buffer must hold MAX_PATH bytes; it becomes "" and the result 0 when there is no such entry.
int TemplateGrid::GetEntryPath(int entry, char* buffer) const {
    if (!buffer)
        return 0;
    const TemplateEntry* e = Entry(entry);
    copyPath(buffer, e ? e->path : "");
    return e ? 1 : 0;
}

int TemplateGrid::IsSelected(int entry) const {
    const TemplateEntry* e = Entry(entry);
    return e ? e->selected : 0;
}

// The handle still belongs to the grid: the caller must not free it, and it ends with the next
// ClearEntries or Load.
HGLOBAL TemplateGrid::GetEntryThumbnail(int entry) const {
    const TemplateEntry* e = Entry(entry);
    return e ? e->thumbnail : nullptr;
}

// Matches by path without regard to case, because the album's order is not that of the entries.
// Gives -1 when the item is missing or not listed.
int TemplateGrid::FindEntryOfAlbumItem(int albumIndex) const {
    char path[MAX_PATH];
    if (!album_.GetItemPath(albumIndex, path))
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (lstrcmpiA(entries_[std::size_t(i)].path, path) == 0)
            return i;
    return -1;
}

int TemplateGrid::DropStaleAlbumItems() {
    if (clipArt_)
        return 0;
    char path[MAX_PATH];
    // Runs backwards so that a removal does not shift the items still to be checked. The album
    // file itself changes only when SavePosition saves it.
    for (int i = album_.Count() - 1; i >= 0; --i) {
        album_.GetItemPath(i, path);
        const bool listed = std::any_of(entries_.begin(), entries_.end(),
                                        [&](const TemplateEntry& e) { return lstrcmpiA(e.path, path) == 0; });
        if (!listed) {
            album_.RemoveItem(i);
            albumChanged_ = 1;
        }
    }
    return 1;
}

void TemplateGrid::SetupScroll() {
    // Does nothing until both the host window and the bar's name are known. The bar counts lines,
    // not entries, and ends at the last first line.
    if (!scrollHost_ || !*scrollBar_)
        return;
    TrlEnableScroll(scrollHost_, scrollBar_, 1);
    TrlSetScrollRange(scrollHost_, scrollBar_, 0, lastFirstLine_);
    TrlSetScrollPos(scrollHost_, scrollBar_, firstLine_);
    TrlSetScrollPage(scrollHost_, scrollBar_, LinesPerPage());
}

void TemplateGrid::RestorePosition() {
    const std::string key = keyOf(albumPath_);
    int p = ReadAlbumPos(key.c_str());
    int e = FindEntryOfAlbumItem(p);
    if (e < 0) {
        // An item that is gone resets the remembered position to 0 at once and shows the first
        // entry. In an empty grid the paths become "" and SelectOnly does nothing.
        WriteAlbumPos(0, key.c_str());
        p = e = 0;
    }
    (void)p;
    const TemplateEntry* entry = Entry(e);
    copyPath(currentPath_, entry ? entry->path : "");
    copyPath(previousPath_, currentPath_);
    // The current index is an entry index, as every click sets it.
    current_ = e;
    firstLine_ = std::min(LinesPerPage() * (e / std::max(1, rows_ * columns_)), lastFirstLine_);
    SelectOnly(e);
}

// Takes an album index, not an entry index, since RestorePosition reads it back as one. The
// album's full path is stored under the same key in "FILEPATH".
void TemplateGrid::SavePosition(int albumIndex) {
    const std::string key = keyOf(albumPath_);
    WriteAlbumPos(albumIndex, key.c_str());
    WritePrivateProfileStringA("FILEPATH", key.c_str(), albumPath_, iniPath().c_str());
    if (!clipArt_)
        DropStaleAlbumItems();
    // The mark is cleared only after a successful save, so a failed one is tried again on the next
    // call.
    if (albumChanged_ && album_.Save(albumPath_))
        albumChanged_ = 0;
}

}  // namespace folivra
