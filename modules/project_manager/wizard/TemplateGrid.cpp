/*
 * Runs a strip of child windows over a longer list of files. The grid holds the entries, the first
 * visible row and the cells; a cell stores no entry of its own but asks the grid which one its id
 * stands for, so stepping moves no window. Filling the list makes no pictures: LoadVisible comes
 * afterwards, makes those the visible cells need and repaints. Clicks reach the cell through its
 * window procedure, and a double click opens a project or starts a program, by the cell's id. The
 * grid owns the cells and the entries' pictures, while a cell owns its scaled copy.
 */
#include "TemplateGrid.h"

#include "ProjectWizard.h"
#include "creators/CreatorPrograms.h"

#include "commons/SharedObjectIds.h"
#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectFile.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cstring>

namespace project {

namespace {

int g_classRegistered = 0;

void registerCellClass(HINSTANCE instance) {
    if (g_classRegistered)
        return;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &TemplateCell::Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kTemplateCellClass;
    g_classRegistered = RegisterClassA(&wc) != 0;
}

void fillRect(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A frame `width` pixels wide just inside `r`.
void frameRect(HDC dc, RECT r, COLORREF colour, int width) {
    for (int i = 0; i < width; ++i) {
        HBRUSH brush = CreateSolidBrush(colour);
        FrameRect(dc, &r, brush);
        DeleteObject(brush);
        InflateRect(&r, -1, -1);
    }
}

// Runs `draw` on a memory DC over a 24-bit picture of the size and answers
// the picture as a packed DIB, or null.
template <class Draw>
HGLOBAL drawToDib(int width, int height, Draw draw) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the rows bottom-up, the usual order of a packed DIB, so the bits can
    // be copied over in one block.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGLOBAL dib = nullptr;
    if (bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        draw(dc);
        // GDI may still hold queued drawing, which has to be finished before the bits are read
        // directly.
        GdiFlush();
        SelectObject(dc, old);
        const SIZE_T rowBytes = SIZE_T((width * 3 + 3) & ~3);
        dib = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + rowBytes * SIZE_T(height));
        if (auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib))) {
            *header = info.bmiHeader;
            header->biSizeImage = DWORD(rowBytes * SIZE_T(height));
            std::memcpy(header + 1, bits, rowBytes * SIZE_T(height));
            GlobalUnlock(dib);
        }
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return dib;
}

}  // namespace

HGLOBAL CreatorIconPicture(const char* path) {
    // ExtractAssociatedIcon may write another file name back into its buffer, so it gets a
    // writable copy of full MAX_PATH length.
    char copy[MAX_PATH] = "";
    lstrcpynA(copy, path, MAX_PATH);
    WORD index = 0;
    HICON icon = ExtractAssociatedIconA(nullptr, copy, &index);
    HGLOBAL dib = drawToDib(32, 32, [&](HDC dc) {
        fillRect(dc, RECT{0, 0, 32, 32}, kCellCreator);
        if (icon)
            DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    });
    if (icon)
        DestroyIcon(icon);
    return dib;
}

// ---------------------------------------------------------------------------

HWND TemplateCell::Create(HWND parent, const RECT& rect, HINSTANCE instance) {
    registerCellClass(instance);
    window_ = CreateWindowExA(0, kTemplateCellClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent,
                              reinterpret_cast<HMENU>(intptr_t(id_)), instance, nullptr);
    if (window_) {
        // Messages sent during CreateWindowEx arrive before this pointer is set; Proc then finds
        // no cell and leaves them to the default procedure.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The cells lie over the page's skin controls, and a new child goes below them.
        SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return window_;
}

LRESULT CALLBACK TemplateCell::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* cell = reinterpret_cast<TemplateCell*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!cell)
        return DefWindowProcA(window, message, wParam, lParam);
    return cell->onMessage(message, wParam, lParam);
}

void TemplateCell::Paint(HDC dc) {
    RECT client{};
    GetClientRect(window_, &client);
    const int R = client.right - 2, B = client.bottom - 2;
    const int entry = grid_->EntryOfCell(id_);
    const bool creator = ShowsCreator();
    // Cells without an entry keep the plain background.
    if (creator) {
        fillRect(dc, client, kCellCreator);
    } else {
        fillRect(dc, RECT{1, 1, R + 1, B + 1}, kCellProject);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        RECT edge{1, 1, R + 1, B + 1};
        FrameRect(dc, &edge, white);
        DeleteObject(white);
    }
    if (entry >= 0) {
        TemplateEntry& e = grid_->Entry(entry);
        int pw = 0, ph = 0;
        if (e.picture) {
            DibView view(e.picture);
            if (view) {
                pw = view.width;
                ph = view.height;
            }
        }
        if (pw > 0 && ph > 0 && R > 4 && B > 4) {
            // Scales the picture to fit with its proportions kept, up as well as down. A client of
            // 104 x 84 has R = 102 and B = 82; a picture of 400 x 200 gets the lesser of 80 / 200
            // and 100 / 400, which is 0.25, and is drawn 100 x 50 at left 2, top 17.
            const double f = std::min(double(B - 2) / ph, double(R - 2) / pw);
            const int w = std::max(1, int(pw * f)), h = std::max(1, int(ph * f));
            const int left = (2 + R - w) / 2, top = (2 + B - h) / 2;
            HGLOBAL drawn = e.picture;
            if (w != pw || h != ph) {
                bool same = false;
                // The scaled copy is reused while source handle and size both match; after a step
                // the cell shows another entry's picture and the copy is made anew.
                if (scaled_ && scaledFrom_ == e.picture) {
                    DibView view(scaled_);
                    same = view && view.width == w && view.height == h;
                }
                if (!same) {
                    if (scaled_)
                        GlobalFree(scaled_);
                    scaled_ = OrloDibResampleHQ(e.picture, w, h);
                    scaledFrom_ = e.picture;
                }
                if (scaled_)
                    drawn = scaled_;
            }
            DibView view(drawn);
            RECT place{left, top, left + view.width, top + view.height};
            OrloDibDisplay(dc, &place, drawn, 0, 0, 0);
        }
        frameRect(dc, client, e.selected ? kCellSelected : creator ? kCellCreator : RGB(255, 255, 255), 2);
    } else {
        frameRect(dc, client, creator ? kCellCreator : RGB(255, 255, 255), 2);
    }
}

void TemplateCell::act() {
    const int entry = grid_->EntryOfCell(id_);
    if (entry < 0)
        return;
    // A copy, because opening a project closes the wizard, and the entry that holds the path may
    // go with it.
    std::string path = grid_->Entry(entry).path;
    if (ShowsCreator())
        StartListedProgram(path.c_str());
    else
        WizardOpenProject(path.c_str());
}

// The capture keeps mouse moves coming after the pointer has left the cell, which is how the tip
// gets taken down. tipShown_ keeps the tip from being raised again at each move inside.
void TemplateCell::trackTip(LPARAM point) {
    RECT client{};
    GetClientRect(window_, &client);
    // Under capture the coordinates can be negative, so the words are read as signed: 0xFFFB is
    // -5.
    POINT p{short(LOWORD(point)), short(HIWORD(point))};
    const int entry = grid_->EntryOfCell(id_);
    if (PtInRect(&client, p) && entry >= 0) {
        if (GetCapture() != window_)
            SetCapture(window_);
        if (!tipShown_) {
            // The program file's name without folder and extension.
            std::string name = grid_->Entry(entry).path;
            size_t slash = name.find_last_of("\\/");
            if (slash != std::string::npos)
                name.erase(0, slash + 1);
            size_t dot = name.find_last_of('.');
            if (dot != std::string::npos && dot > 0)
                name.erase(dot);
            InterfaceOBJ(SOBJID_SCREENTIPS, 1, 0, reinterpret_cast<long>(name.c_str()), 0);
            tipShown_ = true;
        }
    } else {
        if (GetCapture() == window_)
            ReleaseCapture();
        if (tipShown_)
            InterfaceOBJ(SOBJID_SCREENTIPS, 2, 0, 0, 0);
        tipShown_ = false;
    }
}

LRESULT TemplateCell::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        Paint(dc);
        EndPaint(window_, &ps);
        return 0;
    }
    // Paint covers the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        SetCapture(window_);
        grid_->Select(grid_->EntryOfCell(id_));
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window_)
            ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK:
        // The second press of a double click comes as this message in place of WM_LBUTTONDOWN. No
        // member is touched after act(), since the wizard may have closed and deleted this cell.
        grid_->Select(grid_->EntryOfCell(id_));
        act();
        return 0;
    case WM_MOUSEMOVE:
        // While the button is down the capture belongs to the press, and trackTip could release
        // it.
        if (ShowsCreator() && !(wParam & MK_LBUTTON))
            trackTip(lParam);
        return 0;
    case WM_DESTROY:
        if (tipShown_)
            InterfaceOBJ(SOBJID_SCREENTIPS, 2, 0, 0, 0);
        tipShown_ = false;
        if (scaled_)
            GlobalFree(scaled_);
        scaled_ = nullptr;
        // With the pointer cleared, the window's last messages go to the default procedure, and
        // the null window_ tells the grid that no window is left to destroy.
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        return 0;
    default: return DefWindowProcA(window_, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------

TemplateGrid::TemplateGrid(HWND screen, HINSTANCE instance, int columns, int rows, int baseId, int capacity)
    : screen_(screen), instance_(instance), columns_(std::max(1, columns)), rows_(std::max(1, rows)), baseId_(baseId),
      capacity_(capacity) {
    // Room for the full capacity is taken up front; as Add stops there, the entries do not move in
    // memory later.
    entries_.reserve(size_t(capacity));
}

TemplateGrid::~TemplateGrid() {
    // DestroyWindow runs the cell's WM_DESTROY handler at once, and that needs the object, so the
    // window goes first and the delete follows.
    for (TemplateCell* cell : cells_) {
        if (cell->Window() && IsWindow(cell->Window()))
            DestroyWindow(cell->Window());
        delete cell;
    }
    for (TemplateEntry& e : entries_)
        if (e.picture)
            GlobalFree(e.picture);
}

void TemplateGrid::CreateCells(const RECT& first, int step, int grow) {
    for (int i = 0; i < columns_ * rows_; ++i) {
        auto* cell = new TemplateCell(this, baseId_ + i);
        RECT r = first;
        // The offset grows with i, so with a step of 70 cell 3 lies 210 pixels right of the first.
        // The ids run on from baseId_ in the same order, which EntryOfCell relies on.
        OffsetRect(&r, step * i, 0);
        InflateRect(&r, grow, grow);
        cell->Create(screen_, r, instance_);
        cells_.push_back(cell);
    }
}

void TemplateGrid::Add(const char* path) {
    if (int(entries_.size()) >= capacity_)
        return;
    TemplateEntry e;
    lstrcpynA(e.path, path, MAX_PATH);
    entries_.push_back(e);
    updateLastRow();
}

void TemplateGrid::updateLastRow() {
    // Rounded up to whole rows: 9 entries in 4 columns need (9 + 3) / 4 = 3 rows, so with one row
    // visible the last first row is 2. When all rows fit it is 0 and stepping does nothing.
    const int rowsNeeded = (Count() + columns_ - 1) / columns_;
    lastFirstRow_ = std::max(0, rowsNeeded - rows_);
    firstRow_ = std::min(firstRow_, lastFirstRow_);
}

void TemplateGrid::FillRecent(const char* projectsIni) {
    for (int i = 0; i < kRecentCapacity; ++i) {
        char key[16], path[MAX_PATH] = "";
        wsprintfA(key, "File%d", i);
        GetPrivateProfileStringA("Recent Project", key, "", path, MAX_PATH, projectsIni);
        if (!path[0])
            continue;
        DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // The key stays with an empty value, so the next fill passes over it at the check
            // above.
            WritePrivateProfileStringA("Recent Project", key, "", projectsIni);
            continue;
        }
        Add(path);
    }
}

void TemplateGrid::FillCreators() {
    for (const std::string& path : ListCreatorPrograms(capacity_))
        Add(path.c_str());
}

void TemplateGrid::StepBack() {
    if (firstRow_ > 0) {
        --firstRow_;
        LoadVisible();
    }
}

void TemplateGrid::StepForward() {
    if (firstRow_ < lastFirstRow_) {
        ++firstRow_;
        LoadVisible();
    }
}

int TemplateGrid::EntryOfCell(int id) const {
    // The cell's place in the strip plus the entries stepped over: with base 600, 4 columns and
    // first row 2, cell 601 shows entry 1 + 8 = 9. In a list of 9 that is past the end and gives
    // -1.
    const int entry = id - baseId_ + firstRow_ * columns_;
    return entry < 0 || entry >= Count() ? -1 : entry;
}

// The mark sits on the entry, not the cell, so it moves along when the strip is stepped. An entry
// of -1, from an empty cell, clears the selection.
void TemplateGrid::Select(int entry) {
    for (int i = 0; i < Count(); ++i)
        entries_[size_t(i)].selected = i == entry;
    for (TemplateCell* cell : cells_)
        if (cell->Window())
            InvalidateRect(cell->Window(), nullptr, FALSE);
}

void TemplateGrid::LoadVisible() {
    // Keeps Windows from putting up its own error box when a path names a drive without a disk;
    // the old mode is put back below.
    UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    for (TemplateCell* cell : cells_) {
        const int entry = EntryOfCell(cell->Id());
        // Pictures are kept once made, so stepping back to them is cheap; an entry whose picture
        // failed still has null and is tried again at the next call.
        if (entry < 0 || entries_[size_t(entry)].picture)
            continue;
        TemplateEntry& e = entries_[size_t(entry)];
        // A picture that cannot be made leaves the cell blank.
        e.picture = Creators() ? CreatorIconPicture(e.path) : LoadProjectPreview(e.path);
    }
    SetCursor(cursor);
    SetErrorMode(mode);
    for (TemplateCell* cell : cells_)
        if (cell->Window()) {
            InvalidateRect(cell->Window(), nullptr, FALSE);
            UpdateWindow(cell->Window());
        }
}

// Paint measures the cell's window, not the bitmap, so the cell must have its window, and the size
// given should be that of its client area.
HGLOBAL PaintCellToDib(TemplateCell* cell, int width, int height) {
    return drawToDib(width, height, [&](HDC dc) { cell->Paint(dc); });
}

}  // namespace project
