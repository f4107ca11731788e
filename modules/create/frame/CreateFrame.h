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

#include <vector>

namespace create {

// Makes the module's own main screen the frame's slot 0 (called before the
// module is attached).
void InstallCreateFrame();

// The event table of every create screen: 186 rows and the zero row.
const TrlEventRow* CreateEventRows();

// The open photos while no module holds them (key 0 of the shared values).
// The owner module frees the items.
struct HandOverRecord {
    long owner = 0;
    long current = -1;
    std::vector<EditDocument*> items;
    void* strip = nullptr;  // the file list's thumbnail strip, or null
};
HandOverRecord* HandOverInKey();
void SetHandOverInKey(HandOverRecord* record);
// Frees an item of a record this module made (its image too, unless taken).
void ReleaseHandOverDocument(long item);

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
};
struct ToolbarTable {
    const ToolbarItemSpec* items;  // ToolbarPanel::kItems entries
    int rotateCommand;
    int orderCommand;
    const char* orderButton;
};

class ToolbarPanel : public SkinPanel {
public:
    static constexpr int kItems = 15;
    ToolbarPanel() : SkinPanel("cr_toolbar") {}
    // Another module's toolbar screen with its own table (kept by the caller).
    ToolbarPanel(const char* screen, const ToolbarTable* table) : SkinPanel(screen), table_(table) {}
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    // 0 the zoom slider, 1..14 the buttons, -1 all of them.
    void EnableItem(int index, int enable);
    int IsItemEnabled(int index) const;
    void SetZoomPos(int level);
    int GetZoomPos();
    SpinSlider& Zoom() { return zoom_; }
    static const char* ItemName(int index);

private:
    int dropDown(int command, int a, int b);
    const ToolbarTable* table() const;
    HWND buttons_[kItems] = {};
    SpinSlider zoom_;
    const ToolbarTable* table_ = nullptr;
};

// The option list on the right (its option panels come later).
class DoWhatPanel : public SkinPanel {
public:
    DoWhatPanel() : SkinPanel("cr_dowhat") {}
    explicit DoWhatPanel(const char* screen) : SkinPanel(screen) {}
    int OnCommand(int, int, int) override { return 0; }
    int AutoHide() const { return (state_ & 0x100) ? 1 : 0; }
};

// The strip under the canvas: previous and next photo.
class FileListPanel : public SkinPanel {
public:
    FileListPanel() : SkinPanel("cr_filelist") {}
    explicit FileListPanel(const char* screen) : SkinPanel(screen) {}
    int OnCommand(int id, int a, int b) override;
};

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

    // CanvasHost
    HWND HostWindow() const override { return window_; }
    RECT ViewRect() const override;
    HGLOBAL Background() const override { return background_; }
    void EnableToolbarItem(int item, int enable) override;
    void SetZoomPos(int level) override;
    void LayoutScrollBar(int vertical, int show, const RECT& canvas) override;
    void SetScrollBar(int vertical, int range, int position) override;

    void Relayout(int kind);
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

private:
    static int hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context);
    int onHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void buildPanels();
    void layoutStrip();
    void layoutControlPanel();
    void layoutFileList();
    void layoutToolbar();
    void mouseOverEdges(POINT p);
    int separatorMoved(int delta);
    int itemState(int item);
    void executeItem(int item);
    int onKey(UINT key);
    RECT clientRect() const;
    RECT workRectOfModule() const;
    void moveModuleWindow(int left);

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
    int built_ = 0;
};

CreateScreen* ActiveCreateScreen();

}  // namespace create
