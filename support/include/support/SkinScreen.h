// Windows the skinned-UI library draws: a module's screens, dialogs hosted in
// module windows, hint bubbles and option panels. Each object knows its skin
// screen name and window, keeps a cached background DIB and receives the
// module's commands, frame messages, skin notices and window messages through
// virtual operations; the module's screen set routes them.
#pragma once

#include "support/UserWnd.h"

#include "trellui/Trellui.h"

// Screen state bits.
enum : int {
    kScreenMaximized = 0x1,
    kScreenShown = 0x1000,
};

class SkinScreen {
public:
    SkinScreen() = default;
    explicit SkinScreen(const char* name);
    SkinScreen(const SkinScreen&) = delete;
    SkinScreen& operator=(const SkinScreen&) = delete;

    virtual int Minimize(int, int);
    virtual int ToggleMaximize(int, int);
    virtual int Close(WPARAM wParam, LPARAM lParam);
    virtual int OnCommand(int id, int a, int b);
    // Moves a control's own window and lays out its inner window again.
    virtual int PlaceControl(const char* control, int useInner, const RECT* rect);
    virtual ~SkinScreen();
    virtual HWND Attach(HWND window);
    virtual void GetSize(int* w, int* h);
    virtual HWND CreateScreen(HWND parent, int x, int y);
    virtual int OnCreate();
    virtual int IsAlive();
    virtual BOOL Show(int cmd);
    virtual void GetWindowRect(RECT* out);
    virtual void GetClientRect(RECT* out);
    virtual void SetLayoutChanged(int value);
    virtual void DropBackground();
    virtual int OnIdle();
    virtual int OnFrame17(int, int);
    // The screen set calls it on every screen for its frame message 2.
    virtual int OnFrameBroadcast(int, int);
    virtual int OnFrame19(int, int);
    virtual int OnFrame20(int);
    virtual int OnFrameMessage(HWND hwnd, UINT type, int a, int b);
    // Skin notices; 0 when not handled.
    virtual int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param);
    virtual int OnSize(int, int);
    virtual int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HGLOBAL CropBackground(const RECT* rect);
    int IsLayoutChanged(int when);
    void GetSizeRect(int flags, LPARAM size, RECT* out);
    int GetChildRect(HWND child, RECT* out);
    void SetButtonStateImage(const char* control, int state, int kind, HGLOBAL dib);

    const char* GetName() const { return name_; }
    void SetName(const char* name);
    HWND GetHwnd() const { return window_; }
    HWND GetParentWindow() const { return parent_; }
    int GetState() const { return state_; }
    HGLOBAL GetBackground() const { return background_; }

protected:
    HWND parent_ = nullptr;
    char name_[kTrlNameSize] = {};
    HWND window_ = nullptr;
    HGLOBAL background_ = nullptr;
    int layoutChanged_ = 0;
    int state_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// A screen hosted inside a module window, framed by the host's skin image.
class SkinDialog : public SkinScreen {
public:
    using SkinScreen::SkinScreen;
    ~SkinDialog() override;
    HWND CreateScreen(HWND host, int x, int y) override;
    int OnSize(int a, int b) override;
    virtual void Layout(int, int);
    virtual void Refresh(int, int, int);

    int FetchHostSkin();
    HGLOBAL CropFrameImage(const RECT* rect);
    HGLOBAL GetFrameImage() const { return frame_; }

protected:
    HGLOBAL extra_ = nullptr;
    HGLOBAL frame_ = nullptr;  // the host's skin image, a packed DIB the host keeps
};

// A modal bubble pointing at the control it explains (the module's hint
// anchor rectangle); it stays open while clicks fall inside the anchor.
class SkinHintPopup : public SkinDialog {
public:
    explicit SkinHintPopup(const char* name);
    ~SkinHintPopup() override;
    // The library has made the window already: binds it and sets it up.
    HWND CreateScreen(HWND parent, int x, int y) override;
    int OnCreate() override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;

    // Runs the bubble as a modal dialog over `owner`; the library's answer.
    int Run(HWND owner);
    const char* GetText() const { return text_; }
    // The hint text's rectangle on the client area.
    RECT GetTextRect();

private:
    static int Hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context);
    int OnHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    char text_[1024] = {};
    LayoutOffsets textOffsets_{};
    SIZE textSize_{};
    LayoutOffsets tipOffsets_{};
    SIZE tipSize_{};
};

// A child panel created inside another screen (the base of option panels).
class SkinPanel : public SkinScreen {
public:
    using SkinScreen::SkinScreen;
    ~SkinPanel() override;
    HWND CreateScreen(HWND parent, int x, int y) override;
    virtual HWND CreateScreenAt(HWND parent, int flag, const RECT* rect);
    virtual int MoveTo(const RECT* rect, int repaint);
    // Takes the DIB as the cached background and answers the previous one.
    virtual HGLOBAL SetBackground(HGLOBAL dib);

private:
    HWND FinishCreate(HWND window);
};

// The module's screens by number, and the active one.
class ScreenSet {
public:
    static constexpr int kMaxScreens = 32;
    // The screen's number, -1 when the set is full.
    static int Add(SkinScreen* screen);
    static void Remove(SkinScreen* screen);
    static SkinScreen* Get(int index);
    static void SetActive(int index);
    static int GetActive();
    // OnCommand of screen `index` (-1: the active screen); 0 without one.
    static int SendCommand(int index, int id, int a, int b);
    // A frame message of the module: type 2 goes to every screen's
    // OnFrameBroadcast (the last answer is returned), others to the active
    // screen's OnFrameMessage; 0 without a screen.
    static int SendFrameMessage(HWND hwnd, UINT type, int a, int b);
    // Skin notices that reached a module window: the screen whose name the
    // notice carries (or whose window it concerns) gets OnNotify; a hint
    // pop-up being run is bound to its window on 3024. 0 when no screen took it.
    static int DispatchNotice(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam);
};
