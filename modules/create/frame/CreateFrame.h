// The create module's main screen and its panels: the screen "cr_screenedit"
// with the album separator, the handles, the control panel, the toolbar, the
// file list and the editing canvas; the commands and module messages it
// answers; the hand-over record that carries the open photos between modules.
#pragma once

#include "editing/CanvasHost.h"
#include "editing/EditDocument.h"
#include "editing/PhotoEditWnd.h"
#include "support/AppShell.h"
#include "support/SkinScreen.h"
#include "support/SplitterWnd.h"
#include "support/SpinSlider.h"
#include "support/ControlPanelXml.h"
#include "support/ThumbList.h"
#include "OptionPanelMakers.h"

#include <map>

#include <vector>

namespace create {

// Makes the module's own main screen the frame's slot 0 (called before the
// module is attached).
void InstallCreateFrame();
// Runs the print-matching notice screen over the module's window with the
// module's skin current (the canvas's hint runner of both editing modules).
void RunPimHintScreen(const char* screen);

// The event table of every create screen: 186 rows and the zero row.
const TrlEventRow* CreateEventRows();

// The open photos while no module holds them (key 0 of the shared values).
using ::HandOverRecord;
HandOverRecord* HandOverInKey();
void SetHandOverInKey(HandOverRecord* record);
// Frees an item of a record this module made (its image too, unless taken).
void ReleaseHandOverDocument(long item);

// Before a screen frees its cached background, the skinned-UI library is told
// to forget it (it draws from the caller's picture).
void ForgetLibraryBackground(SkinScreen& screen);

// Strip state in key 2: bit 0 docked, bit 1 floating, bits 16.. strip width.
inline constexpr long kKeyStripState = 2;

// ---- reuse by the other editing module ----
// The module whose frame this is (the owner written in hand-over records);
// the create module's unless the module that reuses the frame sets its own.
long& FrameModuleId();
// A toolbar's control table: per index (0 the zoom slider) the control name
// and caption string, the drop-down commands of the rotate and order menus
// and the order button's name.
struct ToolbarItemSpec {
    const char* name;
    int caption;
    int image = -1;  // the skin image table's picture of the button (-1: the skin's own)
};
struct ToolbarTable {
    const ToolbarItemSpec* items;  // ToolbarPanel::kItems entries
    int rotateCommand;
    int orderCommand;
    const char* orderButton;
    int zoomMark = 90;  // the skin image table's picture drawn at "zoompos"
};
// The skin image table's pictures the main screen draws into its panels'
// background pieces (-1: the plain piece).
struct FrameImages {
    int separatorHot;  // the separator's second image
    int controlPanel;
    int handle;        // the "w_0" handle beside the control panel
    int fileList;
    int toolbar;
    int leftHandle;    // brings back a floating mini browser (cut at every layout)
    int rightHandle;   // brings back an auto-hidden control panel (cut at every layout)
};

class ToolbarPanel : public SkinPanel {
public:
    static constexpr int kItems = 15;
    ToolbarPanel() : SkinPanel("cr_toolbar") {}
    ~ToolbarPanel() override { ForgetLibraryBackground(*this); }
    void DropBackground() override {
        ForgetLibraryBackground(*this);
        SkinPanel::DropBackground();
    }
    // Another module's toolbar screen with its own table (kept by the caller).
    ToolbarPanel(const char* screen, const ToolbarTable* table) : SkinPanel(screen), table_(table) {}
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    // 0 the zoom slider, 1..14 the buttons, -1 all of them.
    void EnableItem(int index, int enable);
    int IsItemEnabled(int index) const;
    void SetZoomPos(int level);
    int GetZoomPos();
    // Takes the background: the zoom bar's plate drawn in, the buttons' state
    // pictures over it, the zoom parts' pieces.
    HGLOBAL SetBackground(HGLOBAL dib) override;
    // Each part of the zoom slider gets the piece of the background under it.
    void RepaintZoomParts();
    SpinSlider& Zoom() { return zoom_; }
    static const char* ItemName(int index);

private:
    int dropDown(int command, int a, int b);
    const ToolbarTable* table() const;
    HWND buttons_[kItems] = {};
    SpinSlider zoom_;
    const ToolbarTable* table_ = nullptr;
};

// The option host on the right: the list of choices read from
// "create_Controlpanel.xml", the auto-hide box at its bottom and, between
// them, the option panel of the current choice (see OptionPanelMakers.h).
class DoWhatPanel : public SkinPanel {
public:
    static constexpr int kAutoHideImage = 97;
    static constexpr int kAutoHideBit = 0x100;

    DoWhatPanel() : SkinPanel("cr_dowhat") {}
    explicit DoWhatPanel(const char* screen) : SkinPanel(screen) {}
    // Another module's option host: its list file beside the module and the
    // screens of its option panels (kOptionPanelCount entries, null: none);
    // both are kept by pointer (constant tables).
    DoWhatPanel(const char* screen, const char* listFile, const char* const* panelScreens)
        : SkinPanel(screen), listFile_(listFile), panelScreens_(panelScreens) {}
    ~DoWhatPanel() override;
    int OnCreate() override;
    // 200 applies the current option panel; 201..299 go to its OnCommand.
    int OnCommand(int id, int a, int b) override;
    // Edit and combo notices go to the current option panel; check (3104)
    // and radio (3114) notices choose an item.
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int MoveTo(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    void DropBackground() override {
        ForgetLibraryBackground(*this);
        SkinPanel::DropBackground();
    }

    // kind 3 a push item, 4 a check box, 5 a radio button, by control name;
    // 1 when the name was the panel's (an item, the auto-hide box or a tool).
    int Choose(int kind, const char* name, LPARAM value);
    // 0..4 makes that option panel current; other indexes leave none (0).
    int SelectPanel(int index);
    // Lays the list out again and places the current option panel.
    void Layout();
    // A slider notice for the current option panel.
    int ForwardControlNotify(UINT code, const char* name, LPARAM value);

    OptionPanel* CurrentPanel() const { return current_; }
    int CurrentIndex() const { return currentIndex_; }
    OptionPanel* Panel(int index) const;
    int AutoHide() const { return (state_ & kAutoHideBit) ? 1 : 0; }
    const char* AutoHideName() const;
    ControlPanelXml* List() const { return list_; }
    HWND ItemWindow(const char* name) const;
    // The selected item's name among the root's children ("" none).
    const char* SelectedItem(const ControlPanelItem* parent) const;
    int ListBottom() const { return listBottom_; }
    // Sends the selections of the first radios again that no one answered yet.
    void FlushReports();

private:
    struct Holder {
        HWND window = nullptr;
        PictureWnd* label = nullptr;
        int dirty = 1;
        int selected = 0;
    };
    static int kindOf(const ControlPanelItem* item);
    Holder* holderOf(const ControlPanelItem* item);
    void layoutItems();
    void placeCurrent();
    void paintItems(int force);
    HGLOBAL itemFace(const ControlPanelItem* item, const RECT& rect, int state);
    RECT placeRect(int which) const;

    ControlPanelXml* list_ = nullptr;
    std::map<const ControlPanelItem*, Holder> holders_;
    OptionPanel* panels_[kOptionPanelCount] = {};
    OptionPanel* current_ = nullptr;
    int currentIndex_ = -1;
    LayoutOffsets placeOffsets_[2] = {};
    SIZE placeSizes_[2] = {};
    HWND autoHideBox_ = nullptr;
    int autoHideDirty_ = 1;
    int listBottom_ = 0;
    int laidOut_ = 0;
    std::vector<std::pair<const char*, HWND>> reports_;
    const char* listFile_ = nullptr;
    const char* const* panelScreens_ = nullptr;
};

// The thumbnail strip of the open photos: one cell per photo, in opening order.
// The strip remembers the panel that made it, so a panel that borrowed it can
// give it back before it goes.
class PhotoStrip : public ThumbListWnd {
public:
    HWND OwnerPanel() const { return owner_; }
    void SetOwnerPanel(HWND panel) { owner_ = panel; }

private:
    HWND owner_ = nullptr;
};

// Another module's file list: the skin image table's pictures of the
// previous and next buttons (-1: the skin's own), their caption format and
// whether they keep their captions once their pictures are drawn, the
// picture framing the strip's place.
struct FileListSpec {
    int previousImage = -1;
    int nextImage = -1;
    int captionFormat = 4 | 1;
    int captions = 1;
    int frameImage = -1;
};

// The strip under the canvas with its previous and next buttons.
class FileListPanel : public SkinPanel {
public:
    FileListPanel() : SkinPanel("cr_filelist") {}
    explicit FileListPanel(const char* screen) : SkinPanel(screen) {}
    // `spec` is kept by pointer, so it must outlive the panel (a constant table).
    FileListPanel(const char* screen, const FileListSpec* spec) : SkinPanel(screen), spec_(spec) {}
    ~FileListPanel() override;
    int OnCreate() override;
    // 400 previous, 401 next: the strip takes the focus and steps one cell.
    int OnCommand(int id, int a, int b) override;
    int MoveTo(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    void DropBackground() override {
        ForgetLibraryBackground(*this);
        SkinPanel::DropBackground();
    }

    // Appends a thumbnail (the strip owns it) and shows the end of the strip.
    int AddFile(HGLOBAL thumbnail);
    int SetCurrentImage(HGLOBAL thumbnail);
    int RemoveCurrent();
    // Removes item `index`; the later items move up one place.
    int RemoveAt(int index);
    int Select(int index);
    // Left, Right and Delete while the strip has the focus; 1 when taken.
    int OnKey(UINT key);
    // Narrows a proposed panel rectangle so that the strip shows whole cells.
    RECT TrimWidth(const RECT& proposed) const;

    PhotoStrip* Strip() const { return strip_; }
    int OwnsStrip() const { return owns_; }
    // A strip another module's file list borrowed while that module was
    // current comes back under this panel, placed and shown.
    void ReclaimStrip() { layoutStrip(); }
    // The strip's cell size (square, as high as the strip).
    SIZE CellSize() const;

private:
    RECT stripRect(const RECT& client) const;
    void layoutStrip();

    PhotoStrip* strip_ = nullptr;
    int owns_ = 0;
    LayoutOffsets areaOffsets_ = {};
    SIZE areaSize_ = {};
    const FileListSpec* spec_ = nullptr;
};

inline constexpr long kHelpTopicCreate = 983;

class CreateScreen : public SkinDialog, public CanvasHost {
public:
    static constexpr int kParts = 8;
    enum Part { kSeparator, kHandle, kControlPanel, kToolbar, kView, kFileList, kHideLeft, kHideRight };

    CreateScreen();
    ~CreateScreen() override;

    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    void DropBackground() override {
        ForgetLibraryBackground(*this);
        SkinDialog::DropBackground();
    }

    // CanvasHost
    HWND HostWindow() const override { return window_; }
    RECT ViewRect() const override;
    HGLOBAL Background() const override { return background_; }
    void EnableToolbarItem(int item, int enable) override;
    void SetZoomPos(int level) override;
    void LayoutScrollBar(int vertical, int show, const RECT& canvas) override;
    void SetScrollBar(int vertical, int range, int position) override;
    void RefreshPanels() override;

    void Relayout(int kind);
    // The host's background (null: the kept copy) re-cut under the screen;
    // the main window maps the screen's rectangle into it.
    void SetHostBackground(HGLOBAL background, HWND mainWindow, int redraw);
    void RefreshBackgrounds(int force);
    void SetFlatStyle(int flag);
    int FlatStyle() const { return flatStyle_; }
    int IsCursorOverDropArea() const;
    // Cursor 5908 over the canvas or the file list, else 5902.
    void UpdateDropCursor();
    // Auto-hide of the control panel and the floating mini browser follow the pointer.
    void OnMouseOverEdges(POINT p) { mouseOverEdges(p); }
    void ShowMiniAlbum(int show);
    void OpenFileList(int skip, int checkCursor);
    void OpenPath(const char* path);
    int OnLeaveQuery();
    int OnCloseQuery();
    void RestoreHandOver();
    void FillHandOver(HandOverRecord* record);

    PhotoEditWnd* Canvas() const { return canvas_; }
    ToolbarPanel* Toolbar() const { return toolbar_; }
    FileListPanel* FileList() const { return fileList_; }
    DoWhatPanel* ControlPanel() const { return controlPanel_; }
    SplitterWnd* Separator() const { return separator_; }
    PictureWnd* RightHandle() const { return rightHandle_; }
    PictureWnd* LeftHandle() const { return leftHandle_; }
    const SpinSlider& ScrollBarOf(int vertical) const { return vertical ? vBar_ : hBar_; }
    int Docked() const { return docked_; }
    int Floating() const { return floating_; }
    int StripWidth() const { return stripWidth_; }
    RECT PartRect(int part) const;

protected:
    // Another module's main screen over this one: its own screen name, its
    // panels and canvas, and how it runs a canvas command.
    explicit CreateScreen(const char* screen);
    virtual DoWhatPanel* MakeControlPanel() { return new DoWhatPanel(); }
    virtual ToolbarPanel* MakeToolbar() { return new ToolbarPanel(); }
    virtual FileListPanel* MakeFileList() { return new FileListPanel(); }
    virtual PhotoEditWnd* MakeCanvas() { return new PhotoEditWnd(); }
    virtual int CanvasCommand(int command) { return canvas_ ? canvas_->OnCommand(command) : 0; }
    // The module's help topic, opened by F1 through the menu bar.
    virtual long HelpTopic() const { return kHelpTopicCreate; }
    // The pictures of the panels' background pieces.
    virtual FrameImages BackgroundImages() const { return {45, -1, 44, 47, 46, 91, 92}; }

private:
    static int hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context);
    int onHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void buildPanels();
    void layoutStrip();
    void layoutControlPanel();
    void layoutFileList();
    void layoutToolbar();
    int controlDocked() const;
    HGLOBAL pieceUnder(HWND w, int image, bool plain = false);
    void cutPanelBackground(SkinPanel* panel, int image, int force);
    void cutHandleImage(PictureWnd* handle, int image);
    void mouseOverEdges(POINT p);
    int separatorMoved(int delta);
    int itemState(int item);
    void executeItem(int item);
    int onKey(UINT key);
    RECT clientRect() const;
    RECT workRectOfModule() const;
    void moveModuleWindow(int left);
    void redrawModuleWindow();
    HGLOBAL thumbnailOf(HGLOBAL image) const;

    LayoutOffsets offsets_[kParts] = {};
    SIZE sizes_[kParts] = {};
    RECT last_ = {};
    int controlShown_ = 1;
    int docked_ = 1;
    int floating_ = 0;
    int stripWidth_ = 105;
    SplitterWnd* separator_ = nullptr;
    PictureWnd* handle_ = nullptr;
    PictureWnd* leftHandle_ = nullptr;
    PictureWnd* rightHandle_ = nullptr;
    DoWhatPanel* controlPanel_ = nullptr;
    ToolbarPanel* toolbar_ = nullptr;
    FileListPanel* fileList_ = nullptr;
    PhotoEditWnd* canvas_ = nullptr;
    SpinSlider vBar_, hBar_;  // the skin scroll bars beside the canvas
    HGLOBAL hostBackground_ = nullptr;  // 24-bit copy of the host's background
    int flatStyle_ = 0;
    int built_ = 0;
};

CreateScreen* ActiveCreateScreen();

}  // namespace create
