// The bars' skinned views and buttons. A GView composes its window's picture
// from the host's skin background (or a parent view's picture), a colour
// bitmap and its mask, or a layered picture, and draws it on every paint.
// A GButton is a four-state push button that lets one pane per state draw it.
// The loaders find skin bitmaps in "UI_Framework" beside the host program.
#pragma once

#include "win32/gdi.h"
#include "win32/user.h"

#include "support/LibraryClasses.h"

class GPane {
public:
    virtual ~GPane() = default;
    virtual void AdjustWndSize() {}
    virtual int DrawOnWnd(PAINTSTRUCT*) { return 1; }
};

class GView : public GPane {
public:
    GView() = default;
    ~GView() override;
    GView(const GView&) = delete;
    GView& operator=(const GView&) = delete;

    void AdjustWndSize() override;
    int DrawOnWnd(PAINTSTRUCT* paint) override;

    HWND CreateWndIfNo(unsigned long style, HWND parent, long x, long y, long width, long height);
    HGLOBAL PrepareDib();
    HGLOBAL PrepareDib2(int useCache);
    void SetParentMaskDib(HGLOBAL dib);
    void SetParentForeDib(HGLOBAL dib);
    void SetRect(const RECT* rect);

    // The rectangle the view draws into: the drawing rectangle, else the client area.
    RECT TargetRect() const;
    // The split of a mask of that size into fixed margins and a stretched middle.
    static RECT SplitRect(int maskWidth, int maskHeight);

    HWND m_hWnd = nullptr;
    int m_bResample = 0;
    RECT* m_pDrawRect = nullptr;
    HGLOBAL m_hPicture = nullptr;
    HGLOBAL m_hDib = nullptr;
    HGLOBAL m_hMaskDib = nullptr;
    HGLOBAL m_hForeDib = nullptr;
    GView* m_pParent = nullptr;

protected:
    virtual HGLOBAL PrepareBackDib();
    void PrepareParent();

private:
    void KeepComposed(HGLOBAL dib);
    GView* Parent();
};

enum GBSTATE { GBS_NORMAL = 0, GBS_HOT = 1, GBS_PRESSEDOUT = 2, GBS_PRESSED = 3 };

class GButton;
typedef void (*GBNotifier)(GButton* button, GBSTATE previous, GBSTATE current);

class GButton {
public:
    GButton() = default;
    virtual ~GButton();
    GButton(const GButton&) = delete;
    GButton& operator=(const GButton&) = delete;

    virtual void ProcessState(GBSTATE previous);
    virtual void Draw(PAINTSTRUCT* paint);
    virtual long SetViews(long index, GPane* pane);
    virtual long GetUserCon() { return m_lUser; }
    virtual void SetUserCon(long value) { m_lUser = value; }
    virtual void SetHWnd(HWND hwnd) { m_hWnd = hwnd; }
    virtual void SetGBProc(GBNotifier notifier) { m_pNotifier = notifier; }

    HWND CreateWndIfNo(unsigned long style, HWND parent, long x, long y, long width, long height);

    GPane* m_pPanes[4] = {};
    HWND m_hWnd = nullptr;
    GBSTATE m_State = GBS_NORMAL;
    long m_lUser = 0;
    GBNotifier m_pNotifier = nullptr;
};

// Window longs of the classes (pointer-sized slots, so they hold pointers).
inline constexpr int kGViewLong = 0;
inline constexpr int kGViewOwnerLong = sizeof(LONG_PTR);
inline constexpr int kGButtonLong = 0;
inline constexpr int kIconButtonFlags = 0;
inline constexpr int kIconButtonExtra = 28;

inline constexpr const char* kGViewClass = "LH5_GVIEW";
inline constexpr const char* kGButtonClass = "LH5_GBUTTON";
inline constexpr const char* kIconButtonClass = "LH5_ICONBUTTON";

// Registers "LH5_GBUTTON", "LH5_GVIEW" and "LH5_ICONBUTTON" with the instance.
void RegisterViewClasses(HINSTANCE instance);

HGLOBAL OpenDIB(const char* name);
void SetGViewDibs(GView* view, const char* name, int styled);
void SetGViewParentDibs(GView* view, const char* name);
// Frees a bitmap when it is still a live block.
void FreeDib(HGLOBAL dib);

LRESULT CALLBACK WndGVProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK WndGBProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK WndGBExtProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Defined with the command bar.
LRESULT CALLBACK WndICONBProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A bar whose view part composes the picture its child windows show behind them.
class BarPicture {
public:
    virtual ~BarPicture() = default;
    virtual HWND BarWnd() = 0;
    virtual GView* BarView() = 0;
};
