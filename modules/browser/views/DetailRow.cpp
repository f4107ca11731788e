/*
 * Runs one row of the detail view: it creates the child windows, fills them from the photo list
 * and turns in-place edits into a file rename or a new album caption. Creating the row lays out
 * the separators, labels and thumbnail cell; SetItem then reads the item and places the values
 * relative to those labels, so the row must be created first. Positions are stored unscrolled, and
 * the horizontal offset is taken off wherever a child is placed or a point is tested. An edit ends
 * when its edit control loses the focus; Return and Escape just move the focus away. All rows
 * share one font and one set of metrics, kept until ForgetDetailMetrics.
 */
#include "views/DetailRow.h"

#include "crt/crt.h"
#include "model/PathList.h"
#include "shell/BrowserIds.h"
#include "support/ModuleShell.h"
#include "util/PathTests.h"
#include "util/ShellOps.h"
#include "views/DetailTexts.h"
#include "win32/shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace browser {

namespace {

// The four label texts are consecutive string resources, 1527 to 1530, in field order.
constexpr int kFirstLabel = 1527;
// OnCommand tells the two editors apart by these control ids.
constexpr int kNameEditorId = 1;
constexpr int kCaptionEditorId = 2;
constexpr COLORREF kLineColour = RGB(176, 188, 204);
constexpr int kEditMargins = 12;

DetailMetrics g_metrics;
bool g_measured = false;
HFONT g_font = nullptr;
// One saved procedure serves the name editors of all rows, which holds as long as they all had the
// same one before.
WNDPROC g_editProc = nullptr;

// The unchecked cast relies on these handlers being reached through the row's own message map.
CDetailThumbnail* self(UserWnd* w) { return static_cast<CDetailThumbnail*>(w); }
LRESULT callSetItem(UserWnd* w, WPARAM wParam, LPARAM) { return self(w)->OnSetItem(static_cast<int>(wParam)); }
// Here the value travels in lParam, while kMsgSetCell carries its item number in wParam.
LRESULT callSelectedNotice(UserWnd* w, WPARAM, LPARAM lParam) {
    return self(w)->OnSelectedNotice(static_cast<int>(lParam));
}
LRESULT callCommand(UserWnd* w, WPARAM wParam, LPARAM lParam) { return self(w)->OnCommand(wParam, lParam); }
LRESULT callKeyDown(UserWnd* w, WPARAM wParam, LPARAM) { return self(w)->OnKeyDown(wParam); }

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, PhotoList::kMsgSetCell, callSetItem},
    {kMapHandler, PhotoList::kMsgCellSelected, callSelectedNotice},
    {kMapHandler, WM_COMMAND, callCommand},
    {kMapHandler, WM_KEYDOWN, callKeyDown},
    {kMapEnd, 0, nullptr},
};

// Characters typed into the name editor that may not stand in a file name go nowhere.
LRESULT CALLBACK nameEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR && IsInvalidFileNameChar(static_cast<int>(wParam)))
        return 0;
    // The first time round, g_editProc is still null until SetWindowLongPtrA has returned; a
    // message in that gap goes to DefWindowProcA.
    return g_editProc ? CallWindowProcA(g_editProc, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Gives an empty string for a null window and cuts the text at 1023 bytes.
std::string windowText(HWND window) {
    char text[1024] = "";
    if (window)
        GetWindowTextA(window, text, sizeof text);
    return text;
}

// Just the backslash counts as a separator; a path without one comes back whole.
std::string fileNameOf(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// SW_SHOWNA shows the window without activating it. Null windows and those not created yet are
// skipped, so callers need no test of their own.
void showWindow(PictureWnd* w, bool show) {
    if (w && w->IsAlive())
        ShowWindow(w->GetHwnd(), show ? SW_SHOWNA : SW_HIDE);
}

// The texts of fields 0..2 of an item; `now` takes the current time for the date.
void itemTexts(int n, const ItemInfo& info, bool now, std::string out[3]) {
    PhotoList* list = ThePhotoList();
    out[0] = fileNameOf(info.path);
    char size[64] = "";
    // A 4000 by 3000 picture gives "4000 X 3000" and four blanks, with the file size text after
    // them.
    std::snprintf(size, sizeof size, "%d X %d    ", info.width, info.height);
    out[1] = std::string(size) + FormatSizeText(info.fileSize);
    FILETIME time = {0, 0};
    if (now) {
        GetSystemTimeAsFileTime(&time);
    } else if (const PhotoListItem* item = list ? list->Item(n) : nullptr) {
        time = item->writeTime;
        // A zero write time means the date has not been read yet. It is looked up on disk here and
        // stored in the list's item, so later calls do without the file access.
        if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) {
            WIN32_FIND_DATAA data;
            HANDLE find = info.path[0] ? FindFirstFileA(info.path, &data) : INVALID_HANDLE_VALUE;
            if (find == INVALID_HANDLE_VALUE) {
                // When the file cannot be found the date shows as blanks and the stored time stays
                // zero, so the next call looks again.
                out[2] = "   ";
                return;
            }
            FindClose(find);
            time = data.ftLastWriteTime;
            const_cast<PhotoListItem*>(item)->writeTime = time;
        }
    }
    out[2] = FormatDateText(time);
}

}  // namespace

// ---- metrics, font and names ----

int DetailCellSizeFor(int textHeight) {
    // For a text height of 16, t0 is 4 (4.8 truncated) and the cell size 4 * (16 + 8) + 3 = 99.
    // The row height adds 2, giving 101: four bands of 24 plus 5 pixels of separator lines (2 + 1
    // + 1 + 1). CreateFields builds exactly that stack, so a change to the gaps or line heights
    // there must be made here too.
    const int t0 = static_cast<int>(0.3 * textHeight);
    return 4 * (textHeight + 2 * t0) + 3;
}

// The font is created on first use and stays owned here; callers select it but must not delete it.
HFONT DetailFont() {
    if (!g_font) {
        LOGFONTA font = {};
        if (!ResLibrary::GetLogFont(&font, 0)) {
            font.lfHeight = -12;
            lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
        }
        g_font = CreateFontIndirectA(&font);
    }
    return g_font;
}

// Null or empty text measures 0 by 0, which callers use as the sign that there is nothing to show.
SIZE MeasureDetailText(const char* text) {
    SIZE size = {0, 0};
    if (!text || !*text)
        return size;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, DetailFont());
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    // The old font goes back in before the DC is deleted, so the shared font is not left selected
    // in it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

const DetailMetrics& TheDetailMetrics() {
    if (!g_measured) {
        g_measured = true;
        DetailMetrics& m = g_metrics;
        m.textHeight = MeasureDetailText("test").cy;
        m.cellSize = DetailCellSizeFor(m.textHeight);
        m.rowHeight = m.cellSize + 2;
        m.columns[0] = 0;
        m.columns[1] = m.cellSize + 10;
        for (int i = 0; i < 4; ++i) {
            char label[256] = "";
            ResLibrary::LoadString(kFirstLabel + i, label, sizeof label);
            // This is the x that PlaceValue reaches by adding up: the label starts at S + 10, then
            // come its width and a gap of 10. With S = 99 and a label 60 wide the value starts at
            // 179. MeasureDetailWidth relies on the two agreeing.
            m.columns[2 + i] = m.cellSize + MeasureDetailText(label).cx + 20;
        }
    }
    return g_metrics;
}

// Rows that already exist keep the label positions they were laid out with; new metrics reach the
// labels of rows created afterwards.
void ForgetDetailMetrics() {
    g_measured = false;
    g_metrics = DetailMetrics{};
    if (g_font)
        DeleteObject(g_font);
    g_font = nullptr;
}

int IsCleanNewName(const char* name, const char* folder, const char* extension) {
    if (!name || !*name)
        return 0;
    bool dotsOnly = true;
    for (const char* p = name; *p; ++p) {
        // Without the unsigned cast, bytes above 127 would be negative where char is signed, and
        // accented letters would fail the test for control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || IsInvalidFileNameChar(c))
            return 0;
        if (c != '.')
            dotsOnly = false;
    }
    // Refuses "." and "..", which name folders, along with any longer run of dots.
    if (dotsOnly)
        return 0;
    const size_t length = std::strlen(folder ? folder : "") + std::strlen(name) + std::strlen(extension ? extension : "");
    // Strictly below MAX_PATH (260) leaves room for the terminating null: 259 bytes pass, 260 do
    // not. A null folder or extension counts as empty.
    return length < MAX_PATH ? 1 : 0;
}

// ---- the small windows ----

int DetailTextWnd::Draw(HDC dc, const PAINTSTRUCT* ps) {
    PictureWnd::Draw(dc, ps);
    RECT client = {};
    GetClientRect(&client);
    // Transparent mode keeps what the base class has drawn visible between the letters.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, RGB(0, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, DetailFont());
    // DT_NOPREFIX shows an ampersand in a file name as it is; otherwise it would vanish and
    // underline the next letter.
    DrawTextA(dc, text_.c_str(), static_cast<int>(text_.size()), &client, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    return 1;
}

int DetailLineWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT client = {};
    GetClientRect(&client);
    HBRUSH brush = CreateSolidBrush(kLineColour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    return 1;
}

int DetailThumbCell::OnMouseMove(WPARAM, POINT) { return 0; }
int DetailThumbCell::OnCaptureChanged() { return 0; }

// ---- the row ----

const MessageMap CDetailThumbnail::messageMap = {&PictureWnd::messageMap, kEntries};
const MessageMap* CDetailThumbnail::GetMessageMap() const { return &messageMap; }

// The cell object exists from construction on, so the methods use cell_ without a null test; its
// window comes in OnCreate.
CDetailThumbnail::CDetailThumbnail() : cell_(new DetailThumbCell) {}

CDetailThumbnail::~CDetailThumbnail() {
    delete nameEditor_;
    delete captionEditor_;
    for (int i = 0; i < 4; ++i) {
        delete labels_[i].window;
        delete values_[i].window;
        delete separators_[i];
    }
    delete cell_;
}

LRESULT CDetailThumbnail::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PictureWnd::DefProc(hwnd, msg, wParam, lParam);
}

// Stores the size without resizing anything. OnCreate and OnMoved read it, so it has to be set
// before the row is created.
void CDetailThumbnail::SetCellSize(int width, int height) {
    cellWidth_ = width;
    cellHeight_ = height;
}

int CDetailThumbnail::GetDetailMetrics(SIZE* size) {
    const DetailMetrics& m = TheDetailMetrics();
    if (size)
        *size = SIZE{m.cellSize, m.cellSize};
    return m.rowHeight;
}

int CDetailThumbnail::OnCreate() {
    CreateFields();
    // The cell starts at y = 2, just under the top separator, which is 2 pixels high.
    RECT r = {0, 2, cellWidth_, cellHeight_ + 2};
    // The cell takes over the row's own control id, which is also the slot number OnSetItem works
    // with. If creation fails the row goes on without a cell window, which is why later code asks
    // IsAlive.
    if (cell_->UserWnd::Create("CDetailThumbnail", nullptr, WS_CHILD | WS_CLIPSIBLINGS, &r, GetModuleInstance(), hwnd_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(GetDlgCtrlID(hwnd_))), nullptr)) {
        cell_->SetDirty(1);
        cell_->Show(SW_SHOW);
    }
    return 1;
}

// Stacks four bands downwards, each made of a line, a gap, the label and another gap, with y
// carrying the bottom of one band to the next. With a text height of 16 and a gap of 4, the first
// label lies at 6 to 22 and the bands end at 26, 51, 76 and 101.
void CDetailThumbnail::CreateFields() {
    const DetailMetrics& m = TheDetailMetrics();
    RECT client = {};
    GetClientRect(&client);
    const int W = client.right;
    int y = 0;
    for (int i = 0; i < 4; ++i) {
        // The top line crosses the whole row; the other three start at the label column so that
        // they do not cut through the thumbnail.
        RECT line = i == 0 ? RECT{0, y, W, y + 2} : RECT{m.cellSize + 10, y, W, y + 1};
        separators_[i] = new DetailLineWnd;
        if (separators_[i]->Create(hwnd_, &line, "", WS_CLIPSIBLINGS))
            showWindow(separators_[i], true);
        DetailField& label = labels_[i];
        ResLibrary::LoadString(kFirstLabel + i, label.text, sizeof label.text);
        const SIZE size = MeasureDetailText(label.text);
        label.width = size.cx;
        // A label whose string is missing measures zero high; the common text height then keeps
        // its band from collapsing.
        label.height = size.cy ? size.cy : m.textHeight;
        // One gap is kept for all fields and used again by OnBand; this works because the labels
        // share one font and so one height.
        lineGap_ = static_cast<int>(0.3 * label.height);
        label.left = m.columns[1];
        label.top = line.bottom + lineGap_;
        label.window = new DetailTextWnd;
        label.window->SetText(label.text);
        RECT r = {label.left, label.top, label.left + label.width, label.top + label.height};
        if (label.window->Create(hwnd_, &r, "", WS_CLIPSIBLINGS))
            showWindow(label.window, true);
        y = label.top + label.height + lineGap_;
    }
}

// The item number and its info are stored before UpdateValues, which reads both, as does BaseName
// when the editors are made. Without a photo list, info_ keeps its former content.
void CDetailThumbnail::SetItem(int n) {
    PhotoList* list = ThePhotoList();
    item_ = n;
    itemSet_ = 1;
    if (list)
        list->GetItemInfo(&info_, n);
    UpdateValues();
    PaintCellBackground(0);
    PaintLabels(0);
    for (int i = 0; i < 4; ++i)
        PaintValue(i, 0);
    cell_->SetSelected(selected_, 0);
    cell_->ShowItem(n);
    Show(SW_SHOW);
}

int CDetailThumbnail::OnSetItem(int n) {
    // A row shows the item of its slot; the scan's notice of another (the list scrolled since) is stale.
    PhotoList* list = ThePhotoList();
    // The control id is the row's slot: with topIndex 20 and id 3, item 23 is taken and any other
    // number ignored.
    if (!list || !IsAlive() || list->topIndex + GetDlgCtrlID(hwnd_) != n)
        return 0;
    SetItem(n);
    Invalidate(nullptr, 0);
    return 0;
}

int CDetailThumbnail::SetSelected(int selected, int redraw) {
    // Reduced to 0 or 1 so that two different non-zero values do not count as a change. The result
    // is 1 just when the state changed.
    selected = selected ? 1 : 0;
    if (selected == selected_)
        return 0;
    selected_ = selected;
    cell_->SetSelected(selected, redraw);
    return 1;
}

int CDetailThumbnail::OnSelectedNotice(int selected) {
    SetSelected(selected, 0);
    return 0;
}

void CDetailThumbnail::SetFocused(int flag) {
    if ((flag ? 1 : 0) == focused_)
        return;
    SetFocusFrame(flag);
}

// Unlike SetFocused, this passes the state on to the cell even when it is unchanged.
void CDetailThumbnail::SetFocusFrame(int flag) {
    focused_ = flag ? 1 : 0;
    cell_->SetFocusFrameNow(focused_);
}

void CDetailThumbnail::Refresh() {
    Invalidate(nullptr, 0);
    // Windows delivers WM_PAINT when no other messages are waiting, so a run of key messages could
    // hold the painting back. UpdateWindow draws at once.
    if (g_KeyboardMove && IsAlive())
        UpdateWindow(hwnd_);
    cell_->Invalidate(nullptr, 0);
    if (g_KeyboardMove && cell_->IsAlive())
        UpdateWindow(cell_->GetHwnd());
}

// Leaves out the extension: "a.b.jpg" gives "a.b". The name editor therefore never shows it, and
// EndNameEdit puts the old one back.
std::string CDetailThumbnail::BaseName() const {
    char name[MAX_PATH] = "";
    _splitpath(info_.path, nullptr, nullptr, name, nullptr);
    return name;
}

void CDetailThumbnail::UpdateValues() {
    std::string texts[3];
    itemTexts(item_, info_, false, texts);
    for (int i = 0; i < 3; ++i) {
        // The comparison has to come before the copy, which overwrites the text still on display.
        const bool changed = std::strcmp(values_[i].text, texts[i].c_str()) != 0;
        lstrcpynA(values_[i].text, texts[i].c_str(), sizeof values_[i].text);
        PlaceValue(i, changed);
    }
    captionText_[0] = '\0';
    if (PhotoList* list = ThePhotoList())
        list->GetCaption(item_, captionText_, kCaptionLimit + 1);
    // Guarantees a terminated string whatever GetCaption wrote; the buffer holds exactly 255 bytes
    // and the null.
    captionText_[kCaptionLimit] = '\0';
    const bool changed = std::strcmp(values_[3].text, captionText_) != 0;
    lstrcpynA(values_[3].text, captionText_, sizeof values_[3].text);
    PlaceValue(3, changed);
    // The editors are made here and not in OnCreate because EditRect needs the value positions
    // that PlaceValue has just set. On later calls they exist already and are hidden, so showing
    // another item also closes an open editor.
    if (!captionEditor_)
        MakeEditor(captionEditor_, 3, kCaptionLimit, kCaptionEditorId);
    else if (captionEditor_->Host())
        showWindow(captionEditor_->Host(), false);
    if (!nameEditor_) {
        MakeEditor(nameEditor_, 0, kNameEditLimit, kNameEditorId);
        if (EditBox* edit = NameEditor()) {
            auto previous = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(edit->Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&nameEditProc)));
            // Saving nameEditProc as its own predecessor would make it call itself without end.
            if (previous != &nameEditProc)
                g_editProc = previous;
        }
    } else if (nameEditor_->Host()) {
        showWindow(nameEditor_->Host(), false);
    }
}

void CDetailThumbnail::PlaceValue(int i, int changed) {
    DetailField& value = values_[i];
    const DetailField& label = labels_[i];
    const SIZE size = MeasureDetailText(value.text);
    value.left = label.left + label.width + 10;
    value.top = label.top;
    value.width = size.cx;
    value.height = label.height;
    // The field keeps the unscrolled position; the offset is applied to the window's rectangle
    // alone. OnMoved can then place the value again from the stored numbers.
    RECT r = {value.left - offset_, value.top, value.left - offset_ + value.width, value.top + value.height};
    if (!value.window) {
        value.window = new DetailTextWnd;
        value.window->SetText(value.text);
        value.window->Create(hwnd_, &r, "", WS_CLIPSIBLINGS);
    } else {
        value.window->SetText(value.text);
        // When MoveTo answers zero, a changed text still has to be invalidated, or the window
        // would go on showing the old one.
        if (!value.window->MoveTo(&r, 0) && changed)
            value.window->Invalidate(nullptr, 0);
    }
    // A value scrolled fully off the left edge is hidden. One at 179 and 100 wide still shows its
    // last pixel at offset 278 and disappears at 279.
    showWindow(value.window, value.text[0] != '\0' && r.right >= 1);
}

void CDetailThumbnail::MakeEditor(ScrollEdit*& editor, int field, int limit, int id) {
    editor = new ScrollEdit;
    editor->SetHost(new DetailEditHost, 1);
    RECT r = EditRect(field);
    // The caller's pointer is already set at this point, so after a failed creation UpdateValues
    // does not try again.
    if (!editor->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, &r, 0, hwnd_, id, nullptr))
        return;
    LOGFONTA font = {};
    if (ResLibrary::GetLogFont(&font, 0))
        editor->Host()->Edit()->SetLogFont(font);
    // The limit holds for what the user types or pastes; text set by SetWindowTextA is not cut by
    // it.
    SendMessageA(editor->Host()->Edit()->Window(), EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    // The host must start hidden because its visibility is what marks an edit as open, both in
    // IsEditing and in the two End methods.
    showWindow(editor->Host(), false);
}

EditBox* CDetailThumbnail::NameEditor() const { return nameEditor_ && nameEditor_->Host() ? nameEditor_->Host()->Edit() : nullptr; }
EditBox* CDetailThumbnail::CaptionEditor() const {
    return captionEditor_ && captionEditor_->Host() ? captionEditor_->Host()->Edit() : nullptr;
}

RECT CDetailThumbnail::EditRect(int field) const {
    const DetailField& value = values_[field];
    RECT client = {};
    const_cast<CDetailThumbnail*>(this)->GetClientRect(&client);
    int left = value.left - offset_;
    // A value scrolled past the left edge still gets its editor inside the row, starting at 0.
    if (left < 1)
        left = 0;
    std::string text;
    if (field == 0) {
        EditBox* edit = NameEditor();
        // While the name is being typed the width follows the editor's live text; before its
        // window exists, the file's base name stands in. For the caption, OnCommand keeps
        // captionText_ in step instead.
        text = edit && edit->Window() ? windowText(edit->Window()) : BaseName();
    } else {
        text = captionText_;
    }
    // Room for the edit's own margins and the caret beside the text.
    int right = left + MeasureDetailText(text.c_str()).cx + 4 + kEditMargins;
    // At least 40 wide, but never past the row's right edge. From left = 179, a text of 100 gives
    // 179 + 100 + 4 + 12 = 295, while an empty one gives 195, raised to 219.
    right = std::min<int>(std::max(right, left + 40), client.right);
    const int top = value.top - 2;
    return RECT{left, top, right, top + labels_[field].height + 4};
}

void CDetailThumbnail::BeginEdit(ScrollEdit* editor, int field, const char* text) {
    if (!editor || !editor->Host() || !editor->Host()->Edit())
        return;
    HWND edit = editor->Host()->Edit()->Window();
    // The text goes in before EditRect is called, since the name's rectangle is measured from the
    // window's text.
    SetWindowTextA(edit, text);
    RECT r = EditRect(field);
    editor->MoveTo(&r, 0);
    // The editor needs the piece of background that lies under its new place. SetBackground hands
    // back the previous piece, which is freed here.
    if (HGLOBAL old = editor->SetBackground(GetBackgroundPart(&r)))
        GlobalFree(old);
    showWindow(values_[field].window, false);
    ShowWindow(editor->Host()->GetHwnd(), SW_SHOW);
    ::SetFocus(edit);
    // Selects the whole text, so that the first typed character replaces it.
    SendMessageA(edit, EM_SETSEL, 0, -1);
}

void CDetailThumbnail::BeginNameEdit() {
    if (nameEditor_)
        BeginEdit(nameEditor_, 0, BaseName().c_str());
}

void CDetailThumbnail::BeginCaptionEdit() {
    // Escape sets this flag in a name edit as well, and nothing there clears it. Left standing, it
    // would make EndCaptionEdit ignore what is typed now.
    escaped_ = 0;
    if (captionEditor_)
        BeginEdit(captionEditor_, 3, captionText_);
}

int CDetailThumbnail::IsEditing() const {
    for (ScrollEdit* e : {nameEditor_, captionEditor_})
        if (e && e->Host() && e->Host()->IsAlive() && IsWindowVisible(e->Host()->GetHwnd()))
            return 1;
    return 0;
}

int CDetailThumbnail::OnCommand(WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == EN_UPDATE && id == kCaptionEditorId) {
        if (EditBox* edit = CaptionEditor())
            lstrcpynA(captionText_, windowText(edit->Window()).c_str(), kCaptionLimit + 1);
        return 0;
    }
    if (code == EN_UPDATE && id == kNameEditorId && nameEditor_) {
        RECT r = EditRect(0);
        // A new piece of background is fetched just when MoveTo reports a change, not for every
        // typed character.
        if (nameEditor_->MoveTo(&r, 0))
            if (HGLOBAL old = nameEditor_->SetBackground(GetBackgroundPart(&r)))
                GlobalFree(old);
        return 0;
    }
    // Losing the focus is the one event that finishes an edit, whether by a click elsewhere,
    // Return or Escape.
    if (code != EN_KILLFOCUS)
        return 0;
    if (id == kNameEditorId)
        EndNameEdit();
    else if (id == kCaptionEditorId)
        EndCaptionEdit();
    return 0;
}

void CDetailThumbnail::EndCaptionEdit() {
    // A hidden host means no edit is open. Since it is hidden right after this test, a second loss
    // of focus during the work below returns here.
    if (!captionEditor_ || !captionEditor_->Host() || !IsWindowVisible(captionEditor_->Host()->GetHwnd()))
        return;
    showWindow(captionEditor_->Host(), false);
    // After Escape the editor is not read; OnKeyDown has already put the former caption back into
    // captionText_.
    if (EditBox* edit = CaptionEditor(); edit && !escaped_)
        lstrcpynA(captionText_, windowText(edit->Window()).c_str(), kCaptionLimit + 1);
    escaped_ = 0;
    PhotoList* list = ThePhotoList();
    char stored[kCaptionLimit + 1] = "";
    if (list)
        list->GetCaption(item_, stored, sizeof stored);
    // Compared with the album's own caption, so an edit that changed nothing writes nothing.
    const bool changed = list && std::strcmp(stored, captionText_) != 0;
    if (changed) {
        list->SetCaption(item_, captionText_, kCaptionLimit);
        UpdateValues();
    }
    showWindow(values_[3].window, values_[3].text[0] != '\0');
    if (changed) {
        list->InvalidateDetail(item_);
        PaintValue(3, 1);
    }
}

void CDetailThumbnail::EndNameEdit() {
    EditBox* edit = NameEditor();
    if (!edit || !IsWindowVisible(nameEditor_->Host()->GetHwnd()))
        return;
    showWindow(nameEditor_->Host(), false);
    showWindow(values_[0].window, values_[0].text[0] != '\0');
    const std::string name = windowText(edit->Window());
    // An empty name or an unchanged one ends the edit quietly. The comparison ignores case, so
    // "photo" to "Photo" counts as unchanged and no rename takes place.
    if (name.empty() || lstrcmpiA(name.c_str(), BaseName().c_str()) == 0) {
        PaintValue(0, 1);
        return;
    }
    char drive[MAX_PATH] = "", dir[MAX_PATH] = "", ext[MAX_PATH] = "";
    _splitpath(info_.path, drive, dir, nullptr, ext);
    const std::string folder = std::string(drive) + dir;
    // Typed characters are filtered, pasted ones are not: the name must be one clean
    // component, or it would move the photo elsewhere.
    if (!IsCleanNewName(name.c_str(), folder.c_str(), ext)) {
        PaintValue(0, 1);
        return;
    }
    const std::string target = folder + name + ext;  // below MAX_PATH: checked above
    // SHFileOperationA expects a list of names closed by two nulls: one is appended here, the
    // other is the string's own terminator.
    std::string from = std::string(info_.path) + '\0';
    std::string to = std::string(target) + '\0';
    SHFILEOPSTRUCTA op = {};
    op.hwnd = edit->Window();
    op.wFunc = FO_RENAME;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_FILESONLY;
    g_ShellOpInProgress = 1;
    const int answer = SHFileOperationA(&op);
    // Lowered before the result is looked at, so that none of the returns below leaves the flag
    // set.
    g_ShellOpInProgress = 0;
    PhotoList* list = ThePhotoList();
    // The call can return 0 although the operation was cancelled, so the abort flag is tested as
    // well.
    if (answer != 0 || op.fAnyOperationsAborted || !list) {
        PaintValue(0, 1);
        return;
    }
    list->DeselectAll();
    // The path list is left holding just the new name before the folder message goes out, so its
    // handler already finds the renamed file there.
    ThePathList().Clear();
    ThePathList().Add(target.c_str());
    char shown[MAX_PATH] = "";
    lstrcpynA(shown, g_ScanFolder, MAX_PATH);
    // SendMessageA returns after the handler has finished, so the pointer to the local buffer
    // stays valid for as long as the handler runs.
    SendMessageA(list->Host().ModuleWindow(), kMsgNewCurrentFolder, 0, reinterpret_cast<LPARAM>(shown));
}

int CDetailThumbnail::OnKeyDown(WPARAM key) {
    // The answer 1 means the key was not used here, 0 that it was.
    if (key != VK_RETURN && key != VK_ESCAPE)
        return 1;
    if (key == VK_ESCAPE) {
        // Escape ends an open edit without a change.
        escaped_ = 1;
        lstrcpynA(captionText_, values_[3].text, kCaptionLimit + 1);
        if (EditBox* caption = CaptionEditor())
            SetWindowTextA(caption->Window(), captionText_);
        // EndNameEdit does not look at escaped_. Putting the old name back makes it find an
        // unchanged name and skip the rename.
        if (EditBox* name = NameEditor())
            SetWindowTextA(name->Window(), BaseName().c_str());
    }
    // Moving the focus makes the open editor send EN_KILLFOCUS, which finishes the edit. The texts
    // must be restored before this, or Escape would save them.
    if (HWND view = GetParentWindow())
        ::SetFocus(view);
    return 0;
}

// ---- painting and moving ----

HGLOBAL CDetailThumbnail::SetBackground(HGLOBAL dib) {
    // The children are repainted by force because they still show the former picture. The old
    // background is handed back to the caller.
    HGLOBAL old = PictureWnd::SetBackground(dib);
    PaintCellBackground(1);
    PaintLabels(1);
    for (int i = 0; i < 4; ++i)
        PaintValue(i, 1);
    return old;
}

void CDetailThumbnail::PaintCellBackground(int force) {
    if (!cell_->IsAlive())
        return;
    // Without force, a cell that already has a background keeps it.
    if (!force && cell_->Background())
        return;
    RECT r = {};
    ::GetWindowRect(cell_->GetHwnd(), &r);
    // Turns screen coordinates into the row's own; the rectangle is passed as its two corner
    // points, hence the count of 2.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    if (HGLOBAL part = GetBackgroundPart(&r))
        cell_->SetBackground(part);
}

void CDetailThumbnail::PaintLabels(int force) {
    for (int i = 0; i < 4; ++i) {
        if (separators_[i] && (force || separators_[i]->IsDirty(0)))
            separators_[i]->Invalidate(nullptr, 0);
        if (labels_[i].window && (force || labels_[i].window->IsDirty(0)))
            labels_[i].window->Invalidate(nullptr, 0);
    }
}

void CDetailThumbnail::PaintValue(int i, int force) {
    DetailTextWnd* w = values_[i].window;
    if (w && w->IsAlive() && (force || w->IsDirty(0)))
        w->Invalidate(nullptr, 0);
}

// Places all children again from their stored positions less the current offset. SetHScroll just
// records the offset, so the children follow when this runs.
int CDetailThumbnail::OnMoved(const RECT*, int) {
    const DetailMetrics& m = TheDetailMetrics();
    RECT client = {};
    GetClientRect(&client);
    auto place = [&](PictureWnd* w, RECT r, bool wanted) {
        if (!w || !w->IsAlive())
            return;
        w->MoveTo(&r, 0);
        showWindow(w, wanted && r.right >= 1);
    };
    place(cell_, RECT{m.columns[0] - offset_, 2, m.columns[0] - offset_ + cellWidth_, cellHeight_ + 2},
          cell_->IsShown() != 0);
    for (int i = 0; i < 4; ++i) {
        if (separators_[i] && separators_[i]->IsAlive()) {
            RECT r = {};
            ::GetWindowRect(separators_[i]->GetHwnd(), &r);
            MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
            r.left = i == 0 ? 0 : std::max(m.columns[1] - offset_, 0);
            r.right = client.right;
            place(separators_[i], r, true);
        }
        const DetailField& l = labels_[i];
        place(l.window, RECT{l.left - offset_, l.top, l.left - offset_ + l.width, l.top + l.height}, true);
        const DetailField& v = values_[i];
        place(v.window, RECT{v.left - offset_, v.top, v.left - offset_ + v.width, v.top + v.height}, v.text[0] != '\0');
    }
    return 1;
}

// ---- hit tests ----

POINT CDetailThumbnail::ToRow(int x, int y) const {
    POINT p = {x, y};
    if (IsAlive())
        MapWindowPoints(GetParent(hwnd_), hwnd_, &p, 1);
    return p;
}

int CDetailThumbnail::HitTest(int x, int y) const {
    if (!IsAlive() || !IsWindowVisible(hwnd_))
        return 0;
    RECT client = {};
    const_cast<CDetailThumbnail*>(this)->GetClientRect(&client);
    const POINT p = ToRow(x, y);
    return PtInRect(&client, p) ? 1 : 0;
}

int CDetailThumbnail::IsOnImage(int x, int y) const {
    if (!cell_->IsAlive() || !IsWindowVisible(cell_->GetHwnd()))
        return 0;
    const POINT p = ToRow(x, y);
    // The cell is a child of the row, so it is given the point in row coordinates.
    return cell_->HitTest(p.x, p.y);
}

int CDetailThumbnail::OnBand(int field, int x, int y) const {
    const DetailField& label = labels_[field];
    RECT client = {};
    const_cast<CDetailThumbnail*>(this)->GetClientRect(&client);
    const POINT p = ToRow(x, y);
    // The band starts where the value starts but does not depend on its text, so a click on an
    // empty caption still counts. It runs to the row's right edge and takes in the gaps above and
    // below: with a gap of 4, a label at 31 to 47 gives y from 27 to 50, and the separator line at
    // 26 belongs to no field.
    const int left = label.left - offset_ + label.width + 10;
    return p.x >= left && p.x < client.right && p.y >= label.top - lineGap_ && p.y < label.top + label.height + lineGap_
               ? 1
               : 0;
}

int CDetailThumbnail::IsOnName(int x, int y) const { return OnBand(0, x, y); }
int CDetailThumbnail::IsOnCaption(int x, int y) const { return OnBand(3, x, y); }

int CDetailThumbnail::MeasureDetailWidth(int n) {
    PhotoList* list = ThePhotoList();
    // An item that does not exist needs no width, so the answer is 0.
    const PhotoListItem* item = list ? list->Item(n) : nullptr;
    if (!item)
        return 0;
    const DetailMetrics& m = TheDetailMetrics();
    // Measured without a look at the file: an unknown size is measured as a wide one.
    ItemInfo info = {};
    list->GetItemStoredPath(info.path, n);
    int w = 0, h = 0;
    list->GetItemImageSize(n, &w, &h);
    info.width = static_cast<uint16_t>(w);
    info.height = static_cast<uint16_t>(h);
    info.fileSize = item->fileSize == 0xFFFFFFFFu ? 9999u * 1024u : item->fileSize;
    std::string texts[4];
    // Passing true takes the current time for the date, which keeps itemTexts from searching the
    // disk for each measured item.
    itemTexts(n, info, true, texts);
    char caption[kCaptionLimit + 1] = "";
    list->GetCaption(n, caption, sizeof caption);
    texts[3] = caption;
    int widest = 0;
    for (int i = 0; i < 4; ++i) {
        const int width = MeasureDetailText(texts[i].c_str()).cx;
        // Empty texts are left out, so a label without a value does not widen the row. The result
        // is the right end of the longest value, counted from the unscrolled left edge.
        if (width > 0)
            widest = std::max(widest, m.columns[2 + i] + width);
    }
    return widest;
}

}  // namespace browser
