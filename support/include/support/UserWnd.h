// Window base classes of the module's own child windows (class "USERWND").
//
// A UserWnd object exists before its window: Create binds them, and from
// WM_CREATE on the window's messages reach the object. The window procedure
// walks the object's message map and its base maps; an entry calls a virtual
// operation, so derived classes override the operation, not the map. Messages
// without an entry go to DefProc.
#pragma once

#include "win32.h"

class UserWnd;

// A map entry: kind 0 a handler, 2 the end of the table. The first entry of
// every table is a placeholder the dispatcher skips.
enum : int { kMapHandler = 0, kMapEnd = 2 };
typedef LRESULT (*MessageHandler)(UserWnd* self, WPARAM wParam, LPARAM lParam);
struct MessageMapEntry {
    int kind;
    UINT message;
    MessageHandler handler;
};
struct MessageMap {
    const MessageMap* base;
    const MessageMapEntry* entries;
};

inline constexpr const char* kUserWndClass = "USERWND";

class UserWnd {
public:
    UserWnd() = default;
    UserWnd(const UserWnd&) = delete;
    UserWnd& operator=(const UserWnd&) = delete;

    virtual int PostMsg(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT SendMsg(UINT msg, WPARAM wParam, LPARAM lParam);
    // Closes the window when it is still live.
    virtual ~UserWnd();
    virtual int OnPaint(WPARAM wParam, LPARAM lParam);
    // 1 without registering when a window of the class exists; else whether
    // the registration succeeded.
    virtual int RegisterClass(const char* className, const char* windowName, const RECT* rect, DWORD style,
                              HINSTANCE instance, HBRUSH background);
    virtual int OnCreate();
    virtual int Draw(HDC dc, const PAINTSTRUCT* ps);
    virtual LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    virtual const MessageMap* GetMessageMap() const;

    // Creates the window with this object as creation data; null when it
    // could not be made, else OnCreate's answer as a handle (0 leaves the
    // window alive).
    HWND Create(const char* className, const char* windowName, DWORD style, const RECT* rect, HINSTANCE instance,
                HWND parent, HMENU id, HBRUSH background);
    int Show(int cmd);
    void Invalidate(const RECT* rect, int erase);
    int GetClientRect(RECT* out);
    int GetWindowRect(RECT* out);
    int IsAlive() const;
    HWND GetParentWindow() const;
    HWND GetHwnd() const { return hwnd_; }
    void SetCapture();
    void SetFocus();
    int ReleaseCapture();

    // The procedure of every "USERWND" window.
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static const MessageMap messageMap;

protected:
    // The cursor the class registers with; PictureWnd uses the arrow.
    virtual HCURSOR ClassCursor() const { return nullptr; }

    HINSTANCE instance_ = nullptr;
    HWND hwnd_ = nullptr;

private:
    friend struct UserWndAccess;
};

// A child window that shows a DIB and forwards mouse messages to its parent.
class PictureWnd : public UserWnd {
public:
    PictureWnd() = default;
    // Frees the DIB.
    ~PictureWnd() override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;

    virtual int OnSize(WPARAM wParam, LPARAM lParam);
    // Moves the window when the rectangle (parent's window coordinates)
    // differs; a move sets the layout-changed flag. Answers whether it moved.
    virtual int MoveTo(const RECT* rect, int repaint);
    // Stores nonzero values always, zero only while the window is visible.
    virtual void SetLayoutChanged(int value);

    // A "USERWND" child (clipping siblings and children) of `parent`.
    HWND Create(HWND parent, const RECT* rect, const char* windowName, int extraStyle);
    using UserWnd::Create;
    // Takes the new DIB and answers the previous one, which the caller owns.
    HGLOBAL SetImage(HGLOBAL dib);
    HGLOBAL GetImage() const { return dib_; }
    int IsLayoutChanged(int force) const;

    static const MessageMap messageMap;

protected:
    HCURSOR ClassCursor() const override;

    int layoutChanged_ = 0;
    HGLOBAL dib_ = nullptr;
};

// A child window that paints from an off-screen bitmap of its client size,
// rendered again only when marked (thumbnail cells of lists).
class BufferedCell : public PictureWnd {
public:
    BufferedCell() = default;
    // Frees the memory DC and bitmap and releases a capture it holds.
    ~BufferedCell() override;
    // A child window with the id, from the user window class.
    HWND CreateCell(HWND parent, const RECT* rect, int id);
    // Makes the memory bitmap; the first paint renders.
    int OnCreate() override;
    // Renders when marked, then copies the painted part of the bitmap.
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    // Paints the whole cell into MemDC().
    virtual void Render() = 0;

protected:
    void MarkForRender() { renderNeeded_ = 1; }
    HDC MemDC() const { return memDC_; }

private:
    int renderNeeded_ = 1;
    HDC memDC_ = nullptr;
    HBITMAP memBitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
};

// Offsets of a child's edges from a reference rectangle's edges.
struct LayoutOffsets {
    int left;
    int top;
    int right;
    int bottom;
};

// Anchor flags of AnchorRect.
enum : unsigned {
    kAnchorLeft = 1,
    kAnchorRight = 2,
    kAnchorTop = 4,
    kAnchorBottom = 8,
};

// Moves `child` to `rect` (its parent's window coordinates) unless it is
// there already; without repainting, the old area of the parent is
// invalidated. 1 when it moved.
int MoveWindowIfChanged(HWND child, const RECT* rect, int repaint);
void CaptureLayout(LayoutOffsets* out, SIZE* size, const RECT* child, const RECT* reference);
// Rebuilds a rectangle from recorded offsets on a new parent rectangle;
// edges of an axis without flags stay as they were in `out`.
int AnchorRect(RECT* out, const SIZE* size, const LayoutOffsets* offsets, const RECT* parent, unsigned flags);

// A picture window that hosts an edit field: the field's WM_COMMAND reaches
// OnEditCommand, which passes it to the parent unless overridden.
class EditHostWnd : public PictureWnd {
public:
    const MessageMap* GetMessageMap() const override;
    virtual LRESULT OnEditCommand(WPARAM wParam, LPARAM lParam);

    static const MessageMap messageMap;
};

// The instance the module's windows are registered with (the process's main
// module unless the module sets its own).
HINSTANCE GetModuleInstance();
void SetModuleInstance(HINSTANCE instance);
