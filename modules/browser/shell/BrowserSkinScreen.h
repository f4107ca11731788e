// The browser's own screen classes over skin screens of the skinned-UI
// library: SkinScreen (name, window, parent, cached background, state),
// SkinDialog (a screen that fills the module window, framed by the host's
// skin image) and SkinPanel (a child panel of a screen). The screen set
// routes the frame's messages, the library's notices and the browser's
// window messages to them through the virtual operations below, whose order
// is fixed.
#pragma once

#include "trellui/Trellui.h"
#include "win32.h"

namespace browser {

// State bits.
enum : int {
    kStateMaximized = 0x1,
    kStateAutoHide = 0x100,
    kStateShown = 0x1000,
};

class SkinScreen {
public:
    SkinScreen();
    SkinScreen(const SkinScreen&) = delete;
    SkinScreen& operator=(const SkinScreen&) = delete;

    virtual int Minimize();
    virtual int ToggleMaximize();
    virtual int Close(WPARAM wParam, LPARAM lParam);
    virtual int OnCommand(int command, WPARAM wParam, LPARAM lParam);
    virtual int PlaceControl(const char* control, int useInner, const RECT* rect);
    virtual void SetButtonStateImage(const char* control, int state, int kind, HGLOBAL dib);
    virtual int OnMaximizeChanged();
    virtual ~SkinScreen();
    virtual HWND Attach(HWND window);
    virtual void GetSize(int* width, int* height);
    virtual HWND Create(HWND parent, const RECT* placement, DWORD style);
    virtual int OnInit();
    virtual int IsOpen();
    virtual void GetWindowRect(RECT* out);
    virtual void GetClientRect(RECT* out);
    virtual void SetExtentIfVisible(int value);
    virtual void FreeBackground();
    virtual int Reserved17();
    virtual int Reserved18(int, int);
    virtual int OnScreenNotice(WPARAM wParam, LPARAM lParam);
    virtual int Reserved20(int, int);
    virtual int Reserved21(int);
    virtual int OnFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
    virtual int SetData(int a, int b);
    virtual int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // SW_SHOW sets the shown bit, SW_HIDE (0) clears it, other commands leave it.
    BOOL Show(int command);
    // The stored extent when the window is visible (-1) or when `flag` is non-zero; else 0.
    int GetExtentIfVisible(int flag);
    // A new DIB cut from the cached background; null without one.
    HGLOBAL CropBackground(const RECT* rect);

    const char* Name() const { return name_; }
    HWND Window() const { return window_; }
    HWND Parent() const { return parent_; }
    int State() const { return state_; }

protected:
    void SetName(const char* name);

    HWND parent_;
    char name_[kTrlNameSize];
    HWND window_;
    HGLOBAL background_;
    int extent_;
    int state_;
    int width_;
    int height_;
};

class SkinDialog : public SkinScreen {
public:
    explicit SkinDialog(const char* name);
    ~SkinDialog() override;
    HWND Create(HWND parent, const RECT* placement, DWORD style) override;
    int SetData(int a, int b) override;

    virtual int FetchHostSkin();
    virtual void ApplyData(int a, int b);
    virtual void Refresh(int a, int b, int c);
    virtual int ScreenKind();

    HBITMAP HostSkin() const { return hostSkin_; }
    int Creating() const { return creating_; }

protected:
    int creating_;
    HGLOBAL extraBlock_;
    HBITMAP hostSkin_;
};

class SkinPanel : public SkinScreen {
public:
    explicit SkinPanel(const char* name);
    HWND Create(HWND parent, const RECT* placement, DWORD style) override;

    virtual int MoveIfChanged(const RECT* rect, int repaint);
    virtual HGLOBAL SetBackground(HGLOBAL dib);
};

// The layout file of the browser's skin (module folder, "UI\udf_Lumenharbor5.ui").
const char* BrowserLayoutPath();
const char* BrowserImagePath();

}  // namespace browser
