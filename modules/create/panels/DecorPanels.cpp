/*
 * Lets the user decorate the photo with clip art, frames, shapes or borders picked from thumbnail
 * albums. On creation each panel has its AlbumGrid build the controls, adds its albums and shows
 * the first; the combo then refills the grid and the slider scrolls it by rows. A picked item goes
 * from the grid's callback through the panel's ItemPath to sendToMain, which hands the path to the
 * main window and waits for the answer. AlbumGrid::Create has to run before albums are added, as
 * they are listed in the controls it sets up.
 */
#include "DecorPanels.h"

#include "editing/CanvasIds.h"
#include "editing/PhotoEditWnd.h"
#include "editing/UndoManager.h"
#include "support/AppShell.h"
#include "support/Catalog.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include "../frame/OptionPanelMakers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace create {

namespace {

constexpr SkinLabelSpec kClipArtTitle{"cliparttitle", 550, 1, 5, 0xAD3838};
constexpr SkinLabelSpec kFrameTitle{"FrameTitle", 251, 1, 5, 0xAD3838};
constexpr SkinSliderSpec kThumbSlider{"scr_op_thumb", 27, 47, 1, 6, 0, 100, 0, 1, 100};
constexpr SkinControlSpec kClipArtApply{"apply", -1, 6, 96, 1};
constexpr SkinControlSpec kFrameApply{"apply", -1, 6, 93, 1};
constexpr SkinPartSpec kCells[6] = {{"thumb_0", 6}, {"thumb_1", 6}, {"thumb_2", 6},
                                    {"thumb_3", 6}, {"thumb_4", 6}, {"thumb_5", 6}};
constexpr const char* kCombo = "cmb_fls";
constexpr int kComboItemHeight = 18;
constexpr int kCmdApply = 200;

// The frames panel's albums: file, combo text, picture folder, message.
struct FrameAlbum {
    const char* file;
    int stringId;
    const char* folder;
    UINT message;
};
// The index in this table is the kind that FramesPanel stores in `kinds_`, so a reordering changes
// what KindOf returns.
constexpr FrameAlbum kFrameAlbums[3] = {
    {"Frames", 300, "Frames", kMsgInsertFrame},
    {"Shapes", 301, "Shapes", kMsgInsertShape},
    {"Borders", 302, "Borders", kMsgInsertBorder},
};

std::string appFolder() {
    char folder[MAX_PATH] = "";
    GetAppFolder(folder);
    return folder;
}

// A path that fits a MAX_PATH buffer whole, or "" (never a cut one).
std::string fitting(std::string path) { return path.size() < MAX_PATH ? path : std::string(); }

// SendMessage returns only after the window has handled the message, so the pointer into `path`
// stays valid throughout. A posted message would outlive the string. An empty path, the sign of a
// failed lookup, sends nothing.
void sendToMain(UINT msg, const std::string& path) {
    if (path.empty())
        return;
    AppModule* module = ShellModule();
    if (HWND target = module ? module->Window() : nullptr)
        SendMessageA(target, msg, reinterpret_cast<WPARAM>(path.c_str()), 0);
}

}  // namespace

// Counts the rows beyond the three in view, an odd last item taking a row of its own: 6 items give
// 1 / 2 = 0, 7 give 1, 9 give 2. Below 5 the difference is negative and the maximum makes it 0.
int AlbumScrollRange(int count) { return std::max(0, (count - 5) / 2); }

// ---- the controls both panels hold ----

AlbumGrid::~AlbumGrid() {
    delete grid;
    for (AlbumFile& a : albums)
        a.Close();
}

void AlbumGrid::Create(HWND on, const SkinLabelSpec& spec, const SkinControlSpec& apply, int marking,
                       ThumbGridWnd::ItemCallback callback, void* user) {
    screen = on;
    if (applyRecord.Capture(screen, apply.name, apply.anchor)) {
        TrlSetCaptionFormat(screen, apply.name, 4);
        TrlSetCaptionStyle(screen, apply.name, 0);
    }
    if (titleRecord.Capture(screen, spec.name, spec.anchor)) {
        const std::string text = LoadResText(spec.stringId);
        title.Create(screen, titleRecord.rect, spec.font, spec.colour);
        title.SetText(text);
        // The label is as wide and high as its text.
        RECT r = titleRecord.rect;
        const SIZE size = title.Measure(text);
        r.right = r.left + size.cx;
        // At least one pixel high, so that an empty text does not leave a rectangle without
        // height.
        r.bottom = r.top + std::max<LONG>(size.cy, 1);
        title.MoveTo(&r, 0);
        title.Show(SW_SHOW);
    }
    for (int i = 0; i < 6; ++i)
        cells[i].Capture(screen, kCells[i].name, kCells[i].anchor);

    BindSkinSlider(thumbs, screen, kThumbSlider, 0, SliderPage::Set, SliderTracking::On);

    grid = new ThumbGridWnd;
    const RECT& c0 = cells[0].rect;
    grid->SetCellSize(c0.right - c0.left, c0.bottom - c0.top, -1);
    // Cells run in rows of two, so cell 3 is the diagonal neighbour of cell 0 and yields both gaps
    // at once: its left edge against cell 0's right, its top against cell 0's bottom.
    grid->SetGaps(cells[3].rect.left - c0.right, cells[3].rect.top - c0.bottom);
    grid->SetItemsPerRow(2);
    if (marking)
        grid->SetMode(1);
    grid->SetCallback(callback, user);
    RECT area{c0.left, c0.top, cells[5].rect.right, cells[5].rect.bottom};
    grid->Create(screen, &area, nullptr, WS_VISIBLE);
    grid->Layout();
}

// An album is opened in the next free slot and kept only if it has items; otherwise it is closed
// and the slot stays free for the next call. Combo entry and `count` grow together, which lets
// ComboChanged use the combo's index as the album slot.
int AlbumGrid::AddAlbum(const char* path, const std::string& comboText) {
    if (count >= kMaxAlbums || !path)
        return 0;
    AlbumFile& a = albums[count];
    a.Open(path);
    if (a.Count() <= 0) {
        a.Close();
        return 0;
    }
    TrlComboAddString(screen, kCombo, comboText.c_str());
    ++count;
    return 1;
}

void AlbumGrid::FinishAlbums() {
    if (count <= 0)
        return;
    TrlComboSetItemSelected(screen, kCombo, 0, 1);
    char text[MAX_PATH] = "";
    TrlComboGetItemText(screen, kCombo, 0, text, sizeof text);
    TrlSetComboText(screen, kCombo, text);
    Fill(0);
}

// Rebuilds the grid from one album. A slot out of range leaves grid, slider and `current` as they
// were; `current` changes last, once the new items are in.
void AlbumGrid::Fill(int slot) {
    if (!grid || slot < 0 || slot >= count)
        return;
    const AlbumFile& a = albums[slot];
    grid->Clear();
    for (int i = 0; i < a.Count(); ++i) {
        ThumbItemDesc d{};
        d.source = a.GetThumbnail(i);
        char name[MAX_PATH] = "";
        a.GetItemName(i, name);
        // A name longer than the item's buffer is cut, still with its terminating null.
        std::snprintf(d.name, sizeof d.name, "%s", name);
        grid->AddItem(&d, 1);
    }
    grid->Refresh();
    thumbs.SetPage(1, 1);
    // Slider positions are grid rows: an album of 9 items gets the range 0 to 2, and Scroll passes
    // the position straight to ScrollToRow.
    thumbs.SetRange(0, AlbumScrollRange(a.Count()), 1);
    thumbs.SetPos(0, 1);
    current = slot;
}

void AlbumGrid::ComboChanged() {
    const int index = TrlComboGetSelection(screen, kCombo, nullptr, 0);
    // Choosing the album already shown does nothing, so its scroll position and marks survive.
    if (index == -1 || index == current || index >= count)
        return;
    Fill(index);
    if (grid) {
        grid->ScrollToRow(0);
        const RECT first = cells[0].Anchored(screen), last = cells[5].Anchored(screen);
        RECT area{first.left, first.top, last.right, last.bottom};
        grid->MoveTo(&area, 1);
    }
}

// Three of the slider's codes move the grid; any other code from it just updates the slider's
// parts and still counts as handled. A notice from another control gives 0.
int AlbumGrid::Scroll(UINT code, const char* name, int position) {
    if (!name || lstrcmpiA(name, kThumbSlider.name) != 0)
        return 0;
    if ((code == 3074 || code == 3075 || code == 3078) && grid)
        grid->ScrollToRow(position);
    thumbs.UpdateParts();
    return 1;
}

void AlbumGrid::NewBackground(HGLOBAL background) {
    if (!background || !title.IsAlive())
        return;
    const RECT at = titleRecord.Anchored(screen);
    title.SetBackdrop(CropDibClipped(background, &at));
}

void AlbumGrid::Reset() {
    for (AlbumFile& a : albums)
        a.Close();
    count = 0;
    // With no current album, ItemPath returns "" and ComboChanged accepts slot 0 again as a new
    // choice.
    current = -1;
    if (screen)
        TrlComboResetContent(screen, kCombo);
    if (grid)
        grid->Clear();
}

void AlbumGrid::Deselect() {
    if (grid)
        grid->SelectItem(-1, 1);
}

// ---- what both panels share ----

void AlbumPanel::SetComboFont() {
    LOGFONTA font{};
    if (ResLibrary::GetLogFont(&font, 0)) {
        // The combo's edit field is addressed by its own name, "cmb_fls_edt".
        TrlSetEditFont(window_, (std::string(kCombo) + "_edt").c_str(), font);
        TrlSetComboFont(window_, kCombo, font);
    }
    TrlSetComboItemHeight(window_, kCombo, kComboItemHeight);
}

int AlbumPanel::OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) {
    if (code == 3124 && name && lstrcmpiA(name, kCombo) == 0) {
        parts_.ComboChanged();
        return 1;
    }
    return OptionPanel::OnNotify(hwnd, code, name, param);
}

int AlbumPanel::OnScroll(UINT code, const char* name, int position) { return parts_.Scroll(code, name, position); }

HGLOBAL AlbumPanel::SetBackground(HGLOBAL dib) {
    HGLOBAL previous = OptionPanel::SetBackground(dib);
    // Uses `background_` after the base class has taken the new bitmap, so the title's backdrop is
    // cut from the panel's own copy of the handle.
    parts_.NewBackground(background_);
    return previous;
}

// ---- the clip-art panel ----

ClipArtPanel::ClipArtPanel() : AlbumPanel("cr_clipart") {}

std::string ClipArtPanel::ThemeFolder() {
    char folder[MAX_PATH] = "";
    std::snprintf(folder, sizeof folder, "%s%s%s\\%s", appFolder().c_str(), "\\Contents", "\\Common", "ClipArts");
    std::string f = folder;
    // The format above puts no backslash at the end, and LoadThemes appends file names directly to
    // the folder.
    if (f.empty() || f.back() != '\\')
        f += '\\';
    return f;
}

int ClipArtPanel::OnCreate() {
    parts_.Create(window_, kClipArtTitle, kClipArtApply, 1, &ClipArtPanel::onItem, this);
    LoadThemes(ThemeFolder());
    SetComboFont();
    return 1;
}

// The old albums go first, so a folder without any match leaves the combo and the grid empty.
void ClipArtPanel::LoadThemes(const std::string& folder) {
    parts_.Reset();
    const std::string xml = folder + "ClipArts.xml";
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((folder + "*.fls").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string title = found.cFileName;
        const size_t dot = title.rfind('.');
        if (dot != std::string::npos)
            title.resize(dot);
        char name[MAX_PATH] = "";
        // The catalog is searched by file name without extension; a file it does not list appears
        // under that bare name.
        const std::string display = FindCatalogName(xml.c_str(), title.c_str(), name) ? name : title;
        const std::string album = fitting(folder + title + ".fls");
        // Ten albums at most: the rest of the folder is not listed.
        if (!album.empty() && parts_.count < AlbumGrid::kMaxAlbums)
            parts_.AddAlbum(album.c_str(), display);
    } while (parts_.count < AlbumGrid::kMaxAlbums && FindNextFileA(find, &found));
    FindClose(find);
    parts_.FinishAlbums();
}

// The album's item text is a path relative to Contents\Common, so "a\b.png" becomes
// "...\Contents\Common\a\b.png". No current album, a failed lookup or an overlong path gives "".
std::string ClipArtPanel::ItemPath(int n) const {
    if (parts_.current < 0)
        return {};
    char text[MAX_PATH] = "";
    if (!parts_.albums[parts_.current].GetItemText(n, text))
        return {};
    char prefix[MAX_PATH] = "";
    std::snprintf(prefix, sizeof prefix, "%s%s%s\\", appFolder().c_str(), "\\Contents", "\\Common");
    return fitting(std::string(prefix) + text);
}

void ClipArtPanel::OnClipArtItem(int n) { sendToMain(kMsgInsertClipArt, ItemPath(n)); }

void ClipArtPanel::onItem(int index, void* self) { static_cast<ClipArtPanel*>(self)->OnClipArtItem(index); }

int ClipArtPanel::OnCommand(int id, int, int) {
    if (id != kCmdApply)
        return 0;
    ThumbGridWnd* grid = parts_.grid;
    PhotoEditWnd* canvas = GetCurrentCanvas();
    const int n = grid ? grid->CountSelected() : 0;
    // The command counts as handled even when nothing is marked or no canvas is open.
    if (n == 0 || !canvas)
        return 1;
    // Remembered because the marks are cleared after the insertion; the current item is put back
    // afterwards.
    const int previous = grid->GetCurrent();
    UndoManager* undo = canvas->Undo();
    // The stack's size tells how many records the insertions add. With 4 before and three pictures
    // inserted it reaches 7; the loop below drops two and leaves 5, one step for all three.
    const size_t before = undo ? undo->UndoStack().size() : 0;
    grid->ApplySelected();
    grid->ClearSelection();
    if (previous >= 0)
        grid->MoveCurrent(previous);
    // The insertions undo as one step: the oldest of their records keeps the
    // photo from before the first of them. Only the records they added go,
    // as an insertion that failed left none.
    if (undo && canvas->Undo() == undo)
        for (size_t added = undo->UndoStack().size(); added > before + 1; --added)
            undo->DropLastShapeStep();
    return 1;
}

int ClipArtPanel::Apply() { return OnCommand(kCmdApply, 0, 0); }

// When the canvas reports its pending edit undone, the grid drops its selection, so it no longer
// points at a picture that is gone.
int ClipArtPanel::OnMessage(HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == canvas_ids::kMsgPendingUndone) {
        parts_.Deselect();
        return 1;
    }
    return 0;
}

void ClipArtPanel::Activate() {
    parts_.Deselect();
    InsertedPictureFlag() = 0;
}

void ClipArtPanel::PanelOperation() {
    if (parts_.grid)
        parts_.grid->ClearSelection();
}

// ---- the frames panel ----

FramesPanel::FramesPanel() : AlbumPanel("cr_frame") {}

int FramesPanel::OnCreate() {
    parts_.Create(window_, kFrameTitle, kFrameApply, 0, &FramesPanel::onItem, this);
    char folder[MAX_PATH] = "";
    GetAlbumFolder(folder);
    for (int kind = 0; kind < 3; ++kind) {
        const std::string path = fitting(std::string(folder) + kFrameAlbums[kind].file + ".fls");
        // Read before AddAlbum raises `count`. A missing album takes no slot: without "Frames",
        // "Shapes" lands in slot 0 and `kinds_[0]` is 1.
        const int slot = parts_.count;
        if (!path.empty() && parts_.AddAlbum(path.c_str(), LoadResText(kFrameAlbums[kind].stringId)))
            kinds_[slot] = kind;
    }
    parts_.FinishAlbums();
    SetComboFont();
    return 1;
}

// Only the file name of the item text is used; the folder comes from the kind. In a Shapes album
// "x\heart.png" becomes "...\Contents\Create\Shapes\heart.png". KindOf also rejects a slot out of
// range, which keeps the album lookup below within bounds.
std::string FramesPanel::ItemPath(int n) const {
    const int kind = KindOf(parts_.current);
    if (kind < 0)
        return {};
    char text[MAX_PATH] = "";
    if (!parts_.albums[parts_.current].GetItemText(n, text))
        return {};
    const char* slash = std::strrchr(text, '\\');
    char prefix[MAX_PATH] = "";
    std::snprintf(prefix, sizeof prefix, "%s%s\\%s\\", appFolder().c_str(), "\\Contents", "Create");
    return fitting(std::string(prefix) + kFrameAlbums[kind].folder + "\\" + (slash ? slash + 1 : text));
}

void FramesPanel::OnFrameItem(int n) {
    const int kind = KindOf(parts_.current);
    if (kind >= 0)
        sendToMain(kFrameAlbums[kind].message, ItemPath(n));
}

void FramesPanel::onItem(int index, void* self) { static_cast<FramesPanel*>(self)->OnFrameItem(index); }

// The picture is already on the photo as a pending edit, so applying sends no message: it clears
// the selection and commits that edit. Without a canvas only the selection is cleared.
int FramesPanel::OnCommand(int id, int, int) {
    if (id != kCmdApply)
        return 0;
    parts_.Deselect();
    if (PhotoEditWnd* canvas = GetCurrentCanvas())
        canvas->CommitPendingEdit();
    return 1;
}

int FramesPanel::Apply() { return OnCommand(kCmdApply, 0, 0); }

int FramesPanel::OnMessage(HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == canvas_ids::kMsgPendingUndone) {
        parts_.Deselect();
        // The flag is cleared with the selection, as the inserted picture it stood for has been
        // undone.
        InsertedPictureFlag() = 0;
        return 1;
    }
    return 0;
}

void FramesPanel::Activate() {
    PaintModeFlag() = 0;
    parts_.Deselect();
    InsertedPictureFlag() = 0;
}

// Tries the grid's current item on the photo again, if there is one. The flag is set before the
// message goes out, so its handler already sees it as 1.
void FramesPanel::PanelOperation() {
    const int selected = parts_.grid ? parts_.grid->GetCurrent() : -1;
    if (selected >= 0) {
        InsertedPictureFlag() = 1;
        OnFrameItem(selected);
    } else {
        InsertedPictureFlag() = 0;
    }
}

void InstallDecorPanels() {
    // Each maker returns a new panel as an OptionPanel pointer; the stated return type gives both
    // lambdas the same signature.
    RegisterOptionPanel("cr_clipart", []() -> OptionPanel* { return new ClipArtPanel(); });
    RegisterOptionPanel("cr_frame", []() -> OptionPanel* { return new FramesPanel(); });
    // Comes after both registrations, as the script opens these panels through the option host.
    StartDecorScript();
}

}  // namespace create
