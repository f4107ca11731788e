// The window manager's internals: window classes, windows, per-thread message
// queues, and the draw-target contract with GDI.
//
// One WindowManager per process holds the window tree (rooted at the desktop
// window), the classes, focus, activation, capture, the cursor and the key
// state, guarded by one recursive mutex. Window procedures are never called
// with that mutex held: callers copy what they need, unlock, then call.
// Each thread that uses windows or message calls gets a MessageQueue; its own
// mutex guards only the queue's contents (lock order: manager, then queue).
#pragma once

#include "handles_p.h"
#include "region_p.h"
#include "surface_p.h"
#include "win32/user.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lh::win32 {

// ---- contract with GDI ----------------------------------------------------------------

struct WindowDrawTarget {
    std::shared_ptr<Surface> surface;  // the top-level window's surface
    POINT origin;                      // where the DC's (0,0) lies on that surface
    Region visible;                    // surface coordinates: what may be drawn
};

// The surface, origin and visible region for a DC on the window (its client
// area, or the whole window with wholeWindow). False for unknown windows.
LHW32_API bool windowDrawTarget(HWND hwnd, bool wholeWindow, WindowDrawTarget& out);

// The window region of a window (SetWindowRgn), in window coordinates; nullopt
// when it has none or the handle is unknown. The screen shows a shaped
// top-level window only inside it.
LHW32_API std::optional<Region> windowShape(HWND hwnd);

// ---- classes and windows --------------------------------------------------------------

struct WindowClass {
    ATOM atom = 0;
    std::string name;
    HINSTANCE instance = nullptr;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HICON icon = nullptr;
    HICON iconSm = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;  // empty with menuId for a numeric resource id
    WORD menuId = 0;
    std::vector<BYTE> extra;
    int windows = 0;
    bool system = false;  // built-in: found for every instance
};

class MessageQueue;

class Window : public HandleObject {
public:
    Window() : HandleObject(HandleKind::Window) {}

    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    UINT_PTR id = 0;        // child id (children) or menu bar (top-level)
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;

    Window* parent = nullptr;  // null only for the desktop
    HWND owner = nullptr;
    std::vector<std::shared_ptr<Window>> children;  // z-order, topmost first

    RECT rect{};    // window rectangle in the parent's client coordinates
    RECT client{};  // client rectangle in window coordinates (offset from rect's top-left)
    RECT normal{};  // restored rectangle (placement), parent client coordinates
    POINT minPos{-1, -1};
    POINT maxPos{-1, -1};
    bool restoreToMaximized = false;  // minimized from the maximized state

    Region update;               // client coordinates
    bool erase = false;          // WM_ERASEBKGND owed
    bool ncPaint = false;        // WM_NCPAINT owed
    bool internalPaint = false;  // WM_PAINT owed with an empty update region
    std::optional<Region> shape;  // SetWindowRgn, window coordinates

    DWORD threadId = 0;
    std::shared_ptr<MessageQueue> queue;
    std::shared_ptr<Surface> surface;  // top-level windows
    bool shownToPresenter = false;

    bool created = false;     // WM_NCCREATE answered
    bool destroying = false;  // DestroyWindow started
    bool destroyed = false;   // out of the tree
    bool trackLeave = false;  // TrackMouseEvent(TME_LEAVE)
    SIZE minTrack{0, 0};      // top-level: the least size WM_GETMINMAXINFO last answered

    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool visibleFlag() const { return (style & WS_VISIBLE) != 0; }
    bool enabledFlag() const { return (style & WS_DISABLED) == 0; }
    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }
};

// ---- queues ------------------------------------------------------------------------------

// A message sent to a window of another thread, delivered on that thread.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool noReply = false;  // SendNotifyMessage: nobody waits
    std::shared_ptr<MessageQueue> sender;
};

constexpr LRESULT kHitUnknownValue = -100;

// Mouse or keyboard input waiting in the queue of the thread it goes to. It is
// turned into its window message (hit-testing, activation, hooks) once, when
// first looked at; `cooked` holds the result.
struct InputEvent {
    UINT raw = 0;          // WM_MOUSEMOVE, WM_LBUTTONDOWN, ..., WM_MOUSEWHEEL, WM_KEYDOWN, WM_KEYUP, WM_CHAR
    HWND target = nullptr;  // capture or window under the point; focus for keys
    POINT pt{};            // screen
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    bool captured = false;
    BYTE keys[256] = {};  // the key state when the event happened
    LRESULT hit = kHitUnknownValue;
    bool isCooked = false;
    bool dropped = false;
    MSG cooked{};
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
};

class MessageQueue {
public:
    explicit MessageQueue(DWORD tid) : threadId(tid) {}

    // Wakes the thread when it waits for messages.
    void wake() {
        std::lock_guard<std::mutex> g(mutex);
        ++generation;
        cv.notify_all();
    }

    const DWORD threadId;
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t generation = 0;
    bool alive = true;

    std::deque<MSG> posted;
    std::deque<InputEvent> input;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;

    // Owned by the queue's thread only.
    std::vector<std::shared_ptr<SentMessage>> receiving;  // cross-thread sends being handled, innermost last
    DWORD lastTime = 0;
    POINT lastPos{0, 0};
    // The key state as of the last input this thread took (GetKeyState).
    BYTE keys[256] = {};
};

// ---- hooks -----------------------------------------------------------------------------------

struct Hook : public HandleObject {
    Hook() : HandleObject(HandleKind::Hook) {}
    int type = 0;
    HOOKPROC proc = nullptr;
    DWORD threadId = 0;  // 0: every thread
    bool removed = false;
};

// ---- the manager -------------------------------------------------------------------------

struct ClickRecord {
    HWND hwnd = nullptr;
    UINT button = 0;  // WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN
    uint64_t time = 0;
    POINT pt{};
    bool wasDouble = false;
};

struct WindowManager {
    std::recursive_mutex mutex;
    std::shared_ptr<Window> desktop;
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::map<DWORD, std::weak_ptr<MessageQueue>> queues;

    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND lastMouseWindow = nullptr;  // for WM_MOUSELEAVE
    POINT cursorPos{0, 0};
    bool clipOn = false;
    RECT clip{};
    HCURSOR cursor = nullptr;
    int cursorCount = 0;
    BYTE keys[256] = {};       // bit 0x80 down, bit 0x01 toggled
    BYTE asyncSince[256] = {};  // pressed since the last GetAsyncKeyState
    ClickRecord lastClick;

    std::vector<std::shared_ptr<Hook>> hooks;  // newest first
    std::map<std::string, UINT> registeredMessages;

    // Held by the answer hook of message boxes; see dialog.cpp.
};

WindowManager& wm();
using WmLock = std::unique_lock<std::recursive_mutex>;
inline WmLock lockWm() { return WmLock(wm().mutex); }

DWORD currentThreadId();
// The calling thread's queue, made on first use.
std::shared_ptr<MessageQueue> currentQueue();
std::shared_ptr<MessageQueue> queueOfThread(DWORD tid);

// The live window behind a handle (null for stale or foreign handles).
std::shared_ptr<Window> windowOf(HWND hwnd);
// Same, setting ERROR_INVALID_WINDOW_HANDLE when it fails.
std::shared_ptr<Window> checkedWindow(HWND hwnd);

// Calls the window's procedure on this thread (no lock held) and answers its result.
LRESULT callWindowProc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessageA with the window already looked up.
LRESULT sendTo(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivers the messages other threads sent to this thread's windows.
void deliverIncomingSends(const std::shared_ptr<MessageQueue>& q);

// Hook chains.
LRESULT callHooks(int type, int code, WPARAM wParam, LPARAM lParam, bool* any = nullptr);

// Geometry (manager lock held).
POINT screenOrigin(const Window* w);        // screen position of the window's top-left corner
POINT clientScreenOrigin(const Window* w);  // screen position of the client area's top-left corner
bool reallyVisible(const Window* w);        // the window and all its ancestors are visible
Window* topLevelOf(Window* w);              // the ancestor whose parent is the desktop (or w)
std::vector<Window*> threadWindows(DWORD tid);  // every window of the thread, tree pre-order
// Non-client insets for a style: left, top, right, bottom.
RECT nonClientInsets(DWORD style, DWORD exStyle);

// The window at a screen point, as WindowFromPoint finds it (window_pos.cpp).
// `hit` gets the WM_NCHITTEST answer when the window was asked (same thread), else kHitUnknown.
constexpr LRESULT kHitUnknown = kHitUnknownValue;
HWND hitTestPoint(POINT pt, LRESULT* hit = nullptr);
// Placement helpers (window_pos.cpp).
BOOL setWindowPosImpl(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void presenterZOrder();
// Moves the top-level windows the window owns (directly or not) just above it (manager lock held).
void keepOwnedAbove(Window* owner);

// Painting helpers (window_paint.cpp); manager lock held.
void invalidateWindow(Window* w, const Region* clientArea, UINT rdwFlags);
bool windowNeedsPaint(const Window* w);

// Activation and focus (user_input.cpp).
void activateWindow(HWND hwnd, int how);  // how: WA_ACTIVE or WA_CLICKACTIVE; null deactivates
void windowGoingAway(Window* w);          // drops focus/capture/active references before destruction
// Activation passes from w (hidden or going away) to its owner, focus from w or a child of
// it to its parent, given the windows that were active and focused (window_pos.cpp).
void handOnActivation(const std::shared_ptr<Window>& w, HWND active, HWND focus);

// Turns queued input into its window message once (user_input.cpp); false
// when the event turned into nothing (eaten by activation, a hook or a gone window).
bool cookInput(InputEvent& e, bool remove);
// MK_* flags of the buttons and keys held now (manager lock held).
UINT currentMouseKeyFlags();
// Keyboard translation for TranslateMessage: the character a key gives, 0 for none.
int charForKey(UINT vk, bool shift, bool caps, bool ctrl);

// Timers of a window die with it.
void killWindowTimers(HWND hwnd);

// Classes (window_class.cpp).
std::shared_ptr<WindowClass> findClass(HINSTANCE instance, LPCSTR name);
void addBuiltinClass(WindowManager& m, const char* name, UINT style, WNDPROC proc, int wndExtra, HBRUSH brush);
// Built-in control classes (user_controls.cpp), registered with the manager.
void registerBuiltinClasses(WindowManager& m);

// Message boxes and help calls go through dialog.cpp's answer hook.

// ---- on-screen displays (surface_requests.cpp) ----
// Carries out an on-screen display's request (presenter.h); false for other messages.
bool displayRequest(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Asks a top-level window for its least size (WM_GETMINMAXINFO) after it was placed.
void noteMinTrackSize(HWND hwnd);
// The least size a top-level window last reported; 0 x 0 when it did not.
LHW32_API SIZE windowMinTrackSize(HWND hwnd);

// A cursor's picture: 0xAARRGGBB, top row first (system cursors drawn by the layer).
struct CursorPicture {
    int width = 0;
    int height = 0;
    POINT hotSpot{0, 0};
    std::vector<uint32_t> pixels;
};
LHW32_API bool cursorPicture(HCURSOR cursor, CursorPicture& out);
// One listener hears every change of the cursor SetCursor makes (null: none).
// It is called on the thread that set the cursor, and must not call back into the layer.
using CursorListener = void (*)(void* context, HCURSOR cursor);
LHW32_API void setCursorListener(CursorListener listener, void* context);
void cursorChanged(HCURSOR cursor);
// Whether ShowCursor's display count is below 0: the pointer is not shown.
LHW32_API bool cursorHidden();
// The window holding the mouse capture (any thread's), or null; and one listener
// told when SetCapture or ReleaseCapture change it (same rules as the cursor's).
LHW32_API HWND captureWindow();
using CaptureListener = void (*)(void* context);
LHW32_API void setCaptureListener(CaptureListener listener, void* context);
void captureChanged();

}  // namespace lh::win32
