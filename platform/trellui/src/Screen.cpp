// Screens: their windows, painting, pointer notices, dragging and resizing,
// focus order, modal dialogs and the screen calls.
#include "Internal.h"
#include "trellui/TrelluiDriver.h"

#include "win32.h"

#include <algorithm>
#include <cstring>

namespace trl {

HINSTANCE g_instance = nullptr;

namespace {

// Live screens in order of creation, newest last. createScreen allocates each one, and screenProc
// removes and deletes it at WM_NCDESTROY, so a Screen pointer must not be kept across a call that
// may destroy the window.
std::vector<Screen*>& screens() {
    static std::vector<Screen*> s;
    return s;
}
// Kept as a name, not a pointer, so it cannot dangle; TrlGetActiveScreenName clears it once no
// such screen is found.
std::string g_activeName;
lh::trellui::ModalLoopHook g_modalHook;
// Running dialogs, innermost last. The frames live on the stack of TrlRunDialog, which must take
// its own out before it returns.
std::vector<DialogFrame*> g_dialogs;
Screen* g_editing = nullptr;
constexpr UINT kMsgShown = WM_USER + 0x7A1;
// Side in pixels of the resize corner at the lower right. Twice this is also the smallest size a
// resize can reach.
constexpr int kGrip = 8;

// Searches newest first, so of two screens with the same name the later one answers. A screen
// already in WM_DESTROY is skipped, so its name no longer finds it from within the destroy notice.
Screen* byName(const char* name) {
    if (!name)
        return nullptr;
    auto& all = screens();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!(*it)->destroying && sameName((*it)->name, name))
            return *it;
    return nullptr;
}

// Keeps the low 32 bits and clears the rest, so packed coordinates with a negative y are not
// passed on sign-extended where LPARAM has 64 bits.
LPARAM pointParam(LPARAM l) { return LPARAM(DWORD(l) & 0xFFFFFFFFu); }

// The background is composed off screen and copied in one step; WM_ERASEBKGND answers 1, so
// nothing is erased before it. With neither flag122 nor a caller's background, the screen draws
// nothing itself and only the notice paints.
void paintScreen(Screen* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(s->hwnd, &ps);
    RECT rc;
    GetClientRect(s->hwnd, &rc);
    if (s->flag122 || s->background) {
        Pixmap p(rc.right, rc.bottom, 0);
        renderBackground(s, p, 0, 0);
        if (!s->flag122) {
            // Only the caller's background: leave the rest as it is.
            auto bg = pixmapFromDib(s->background);
            int w = bg ? std::min(bg->width, int(rc.right)) : 0, h = bg ? std::min(bg->height, int(rc.bottom)) : 0;
            Pixmap part(w, h);
            copyRect(part, 0, 0, p, 0, 0, w, h);
            blitPixmap(dc, part, 0, 0);
        } else {
            blitPixmap(dc, p, 0, 0);
        }
    }
    // Sent after the background and before EndPaint, so the receiver draws on top of it. The
    // device context is valid only during this call.
    notify(s, "", TRLN_PAINT, WPARAM(s->name.c_str()), LPARAM(dc));
    EndPaint(s->hwnd, &ps);
}

void pointerNotice(Screen* s, UINT code, LPARAM l) {
    if (!pointerNoticesReady())
        return;
    if (code == TRLN_LBUTTONUP) {
        // The button-up notice passes a record where the others pass the name. It lives on this
        // stack frame, so a receiver must copy what it wants to keep.
        TrlPointerNotice record{s->name.c_str(), s->hwnd};
        notify(s, "", code, WPARAM(&record), pointParam(l));
    } else {
        notify(s, "", code, WPARAM(s->name.c_str()), pointParam(l));
    }
}

// Decides whether a button press begins a resize (mode 2) or a move (mode 1). The corner is tested
// first, so it resizes even when it lies inside the drag area. False leaves the press to be
// reported as an ordinary notice.
bool startMove(Screen* s, LPARAM l) {
    POINT pt{short(LOWORD(l)), short(HIWORD(l))};
    RECT rc;
    GetClientRect(s->hwnd, &rc);
    int mode = 0;
    if (s->resize && pt.x >= rc.right - kGrip && pt.y >= rc.bottom - kGrip)
        mode = 2;
    else if (s->drag && (!s->hasDragRect || PtInRect(&s->dragRect, pt)))
        mode = 1;
    if (!mode)
        return false;
    s->moveMode = mode;
    // Taken in screen coordinates, because client coordinates shift along with the window while it
    // is being moved.
    GetCursorPos(&s->moveStart);
    GetWindowRect(s->hwnd, &s->moveRect);
    // MoveWindow expects a child's position in its parent's client coordinates, while
    // GetWindowRect gives screen coordinates.
    if (GetWindowLongA(s->hwnd, GWL_STYLE) & WS_CHILD) {
        HWND parent = GetParent(s->hwnd);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&s->moveRect), 2);
    }
    SetCapture(s->hwnd);
    return true;
}

// Works from the positions saved by startMove instead of the last step, so rounding or clamping
// does not add up. Resizing a window 100 wide by dx = -90 gives 10, which is raised to 16.
void continueMove(Screen* s) {
    POINT now;
    GetCursorPos(&now);
    int dx = now.x - s->moveStart.x, dy = now.y - s->moveStart.y;
    RECT r = s->moveRect;
    if (s->moveMode == 1)
        MoveWindow(s->hwnd, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, TRUE);
    else
        MoveWindow(s->hwnd, r.left, r.top, std::max(kGrip * 2, int(r.right - r.left + dx)),
                   std::max(kGrip * 2, int(r.bottom - r.top + dy)), TRUE);
}

LRESULT screenMessage(Screen* s, HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paintScreen(s); return 0;
    // The notice goes out on each show and hide. The first show also posts kMsgShown, which
    // arrives through the queue after the show has been carried out, so TRLN_SHOWN is sent once
    // per screen.
    case WM_SHOWWINDOW:
        notify(s, "", TRLN_NOTICE, WPARAM(s->name.c_str()), w ? 1 : 0);
        if (w && !s->shownOnce) {
            s->shownOnce = true;
            PostMessageA(h, kMsgShown, 0, 0);
        }
        break;
    case kMsgShown: notify(s, "", TRLN_SHOWN, WPARAM(s->name.c_str()), LPARAM(h)); return 0;
    case WM_SIZE: notify(s, "", TRLN_RESIZED, WPARAM(s->name.c_str()), pointParam(l)); break;
    // Only screens created as main become the active name. Losing activation leaves the name as it
    // was.
    case WM_ACTIVATE:
        if (LOWORD(w) != WA_INACTIVE && s->main)
            g_activeName = s->name;
        break;
    // With flag112 set, a click neither activates the window here nor takes the focus in the
    // button cases below.
    case WM_MOUSEACTIVATE:
        if (s->flag112)
            return MA_NOACTIVATE;
        break;
    case WM_MOUSEMOVE:
        if (s->moveMode) {
            continueMove(s);
            return 0;
        }
        pointerNotice(s, TRLN_MOUSEMOVE, l);
        return 0;
    case WM_LBUTTONDOWN:
        if (!s->flag112)
            SetFocus(h);
        if (!startMove(s, l))
            pointerNotice(s, TRLN_LBUTTONDOWN, l);
        return 0;
    case WM_LBUTTONUP:
        if (s->moveMode) {
            // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED straight
            // back to this window.
            s->moveMode = 0;
            ReleaseCapture();
            return 0;
        }
        pointerNotice(s, TRLN_LBUTTONUP, l);
        return 0;
    // Ends a drag also when another window takes the capture and no button-up will arrive here.
    case WM_CAPTURECHANGED: s->moveMode = 0; return 0;
    case WM_RBUTTONDOWN: pointerNotice(s, TRLN_RBUTTONDOWN, l); return 0;
    case WM_LBUTTONDBLCLK:
        if (!s->flag112)
            SetFocus(h);
        pointerNotice(s, TRLN_LBUTTONDBLCLK, l);
        return 0;
    // Reached when the screen window itself has the focus. Without a starting control, moveFocus
    // goes to the first or, with Shift, the last one, unless the focus is found on a control.
    case WM_KEYDOWN:
        if (w == VK_TAB) {
            moveFocus(s, nullptr, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1);
            return 0;
        }
        if (w == VK_RETURN || w == VK_ESCAPE) {
            clickDefault(s, w == VK_ESCAPE);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Closing a dialog only marks its frame as ended with result 0; TrlRunDialog then leaves
        // its loop and destroys the window after enabling the owner again. Other screens fall
        // through to DefWindowProcA, which destroys them.
        for (auto* d : g_dialogs)
            if (d->hwnd == h) {
                d->ended = true;
                d->result = 0;
                return 0;
            }
        break;
    default: break;
    }
    return DefWindowProcA(h, msg, w, l);
}

LRESULT CALLBACK screenProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Screen* s = screenOf(h);
    // Messages sent during CreateWindowExA come here before createScreen has stored the handle, so
    // they find no screen and get the default handling.
    if (!s)
        return DefWindowProcA(h, msg, w, l);
    // A nonzero answer from the hook ends the handling and becomes the result. The two destroy
    // messages bypass it, so a hook cannot keep the cleanup below from running.
    if (s->hook && msg != WM_NCDESTROY && msg != WM_DESTROY) {
        int answer = s->hook(h, msg, w, l, s->hookContext);
        if (answer)
            return answer;
    }
    if (msg == WM_DESTROY) {
        // Set before anything else, so byName stops finding this screen while the notices of its
        // destruction run.
        s->destroying = true;
        // Drop-down lists are pop-ups of their own, not children.
        for (auto& c : s->controls)
            if (c->part == Part::ComboList && IsWindow(c->hwnd))
                DestroyWindow(c->hwnd);
        // Lets the loop in TrlRunDialog finish when its window is destroyed from elsewhere. The
        // result stays as it was.
        for (auto* d : g_dialogs)
            if (d->hwnd == h)
                d->ended = true;
        notify(s, "", TRLN_DESTROYED, WPARAM(s->name.c_str()), LPARAM(h));
        return 0;
    }
    // The last message a window gets, after its children are gone, so the Screen can be freed
    // here. Only h may be used after the delete.
    if (msg == WM_NCDESTROY) {
        auto& all = screens();
        all.erase(std::remove(all.begin(), all.end(), s), all.end());
        if (g_editing == s)
            g_editing = nullptr;
        delete s;
        return DefWindowProcA(h, msg, w, l);
    }
    return screenMessage(s, h, msg, w, l);
}

}  // namespace

// A control the layout names "" is found by the empty name; a screen without
// one answers null for it (the unnamed parts of combos and scroll bars never).
Control* Screen::find(const std::string& n) {
    if (n.empty()) {
        for (auto& c : controls)
            if (c->name.empty() && c->part == Part::Whole && !c->owner)
                return c.get();
        return nullptr;
    }
    for (auto& c : controls)
        if (sameName(c->name, n))
            return c.get();
    return nullptr;
}

// Compares the control's own window only; the inner window of an edit control is not matched.
Control* Screen::byWindow(HWND h) {
    for (auto& c : controls)
        if (c->hwnd == h)
            return c.get();
    return nullptr;
}

// A linear search through the live screens, done for each message by screenProc. Null means no
// screen, or one whose creation has not yet stored its handle.
Screen* screenOf(HWND h) {
    if (!h)
        return nullptr;
    for (auto* s : screens())
        if (s->hwnd == h)
            return s;
    return nullptr;
}

Control* controlOf(HWND h) {
    if (!h)
        return nullptr;
    for (auto* s : screens())
        if (Control* c = s->byWindow(h))
            return c;
    return nullptr;
}

Control* findControl(HWND screenWindow, const char* name) {
    Screen* s = screenOf(screenWindow);
    if (!s || !name)
        return nullptr;
    return s->find(name);
}

std::vector<DialogFrame*>& dialogStack() { return g_dialogs; }

// Called on each screen creation, but registers once. CS_DBLCLKS is what makes Windows send
// WM_LBUTTONDBLCLK to screens.
void registerClasses() {
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = screenProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kScreenClass;
    RegisterClassA(&wc);
    registerEditClass();
    registerMenuClass();
}

// Fills out with the part of the screen's background that begins at (ox, oy) in client
// coordinates. The colour goes down first. A usable caller's bitmap is copied over it and
// suppresses the skin image; if it cannot be converted, the skin image is used after all.
void renderBackground(Screen* s, Pixmap& out, int ox, int oy) {
    RECT rc;
    GetClientRect(s->hwnd, &rc);
    uint32_t colour = s->def && s->def->colour ? pixelFromColour(*s->def->colour) : 0xFFF2F1F0u;
    fill(out, 0, 0, out.width, out.height, colour);
    if (s->background) {
        if (auto bg = pixmapFromDib(s->background)) {
            copyRect(out, 0, 0, *bg, ox, oy, out.width, out.height);
            return;
        }
    }
    if (s->def && s->skin)
        if (const Pixmap* img = s->skin->image(s->def->background.file)) {
            // The nine-slice is laid out over the whole client area first, so its margins fit the
            // screen and not the requested part. The call after it has equal source and target
            // sizes, so it only cuts and blends.
            Pixmap whole(rc.right, rc.bottom, 0);
            drawNineSlice(whole, 0, 0, rc.right, rc.bottom, *img, s->def->background.slice);
            blendStretched(out, 0, 0, out.width, out.height, whole, ox, oy, out.width, out.height);
        }
}

// Builds the screen hidden: window first, then controls, stacking order and the created notice,
// and the show last. Answers null if the window cannot be created or a receiver of the notice
// destroys it.
HWND createScreen(Skin* skin, const ScreenDef* def, HWND parent, DWORD style, int x, int y, int w, int h, bool main) {
    registerClasses();
    auto* s = new Screen;
    s->name = def->name;
    s->skin = skin;
    s->def = def;
    s->drag = def->drag;
    s->resize = def->resize;
    s->main = main;
    s->font = resolveFont(def->font, resolveFont(skin->layout->font, defaultFont()));
    screens().push_back(s);
    bool visible = style & WS_VISIBLE;
    // WS_VISIBLE is held back until the controls exist. WS_CLIPCHILDREN keeps the screen's
    // painting out of its child windows.
    DWORD ws = (style & ~WS_VISIBLE) | WS_CLIPCHILDREN;
    HWND hwnd = CreateWindowExA(0, kScreenClass, def->caption.c_str(), ws, x, y, w, h, parent, nullptr, g_instance,
                                nullptr);
    if (!hwnd) {
        // The handle was never stored, so screenProc did not find this screen and did not free it;
        // it has to be done here.
        auto& all = screens();
        all.erase(std::remove(all.begin(), all.end(), s), all.end());
        delete s;
        return nullptr;
    }
    s->hwnd = hwnd;
    for (auto& c : def->controls)
        buildControl(s, c, 0);
    // A layout lists its controls back to front (a caption after the panel it
    // lies on); a new child goes below its siblings, so each is raised in turn.
    for (auto& c : s->controls)
        if (GetWindowLongA(c->hwnd, GWL_STYLE) & WS_CHILD)
            SetWindowPos(c->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A screen laid into another window (a panel on its host) stands above the
    // windows already there, as a new child would otherwise go below them.
    if (ws & WS_CHILD)
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    notify(s, "", TRLN_CREATED, WPARAM(s->name.c_str()), LPARAM(hwnd));
    // The notice may have destroyed the window and with it s, so from here on only the handle is
    // used.
    if (!IsWindow(hwnd))
        return nullptr;
    if (visible)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Focusable controls in tab order, and the window of each that takes the focus.
static HWND focusWindow(Control* c) { return c->kind == TRL_EDIT && c->part == Part::Whole ? c->inner : c->hwnd; }

static std::vector<Control*> tabOrder(Screen* s) {
    std::vector<Control*> out;
    // Takes whole buttons, check boxes, radios and edits that allow tabbing, and the edit part of
    // combos. Hidden or disabled controls are left out each time the order is asked for.
    for (auto& c : s->controls) {
        bool focusable = c->part == Part::Whole && !c->def.noTab &&
                         (c->kind == TRL_BUTTON || c->kind == TRL_CHECKBOX || c->kind == TRL_RADIO ||
                          (c->kind == TRL_EDIT && c->inner));
        focusable |= c->part == Part::ComboEdit;
        // The edit part of a combo follows the enabled state of the combo that owns it.
        HWND enabledWindow = c->part == Part::ComboEdit && c->owner ? c->owner->hwnd : c->hwnd;
        if (focusable && IsWindowVisible(c->hwnd) && IsWindowEnabled(enabledWindow))
            out.push_back(c.get());
    }
    // The stable sort keeps controls with equal tabOrder in the order of the screen's list.
    std::stable_sort(out.begin(), out.end(), [](Control* a, Control* b) { return a->tabOrder < b->tabOrder; });
    return out;
}

void moveFocus(Screen* s, Control* from, int step) {
    auto order = tabOrder(s);
    if (order.empty())
        return;
    int at = -1;
    HWND focus = GetFocus();
    for (int i = 0; i < int(order.size()); ++i)
        if (order[i] == from || focusWindow(order[i]) == focus)
            at = i;
    int n = int(order.size());
    // Wraps at both ends; adding n again corrects the negative remainder in C++. With n = 3, at =
    // 0 and step = -1, the remainder is -1, then 2, the last control. With no current control, a
    // forward step starts at the first and a backward step at the last.
    int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    SetFocus(focusWindow(order[next]));
}

// Reports a click on the first enabled cancel or default button in list order, and does nothing if
// there is none.
void clickDefault(Screen* s, bool cancel) {
    for (auto& c : s->controls)
        if (c->kind == TRL_BUTTON && c->part == Part::Whole && (cancel ? c->def.isCancel : c->def.isDefault) &&
            IsWindowEnabled(c->hwnd)) {
            // Copied because the receiver may destroy the screen and its controls. Returning right
            // after the notice also keeps the loop from going on over a freed list.
            std::string name = c->name;
            notify(s, name, TRLN_CLICKED, WPARAM(name.c_str()), LPARAM(c->hwnd));
            return;
        }
}

}  // namespace trl

using namespace trl;

namespace lh::trellui {

// Replaces the former hook; an empty one turns it off. TrlRunDialog calls it once per dialog,
// before its main loop.
void setModalLoopHook(ModalLoopHook hook) { g_modalHook = std::move(hook); }

}  // namespace lh::trellui

namespace trl {
void forgetSkins();
void destroyAllScreens() {
    closeAllMenus();
    // Marks the frames first, so that dialog loops still on the stack stop when control returns to
    // them.
    for (auto* d : g_dialogs)
        d->ended = true;
    while (!screens().empty()) {
        Screen* s = screens().back();
        HWND h = s->hwnd;
        if (h && IsWindow(h)) {
            DestroyWindow(h);
        }
        auto& all = screens();
        // DestroyWindow normally lets screenProc remove and delete s. If s is still last in the
        // list, its window was already gone or was never stored, and it is freed here so that the
        // loop moves on.
        if (!all.empty() && all.back() == s) {
            all.pop_back();
            delete s;
        }
    }
    g_activeName.clear();
    g_editing = nullptr;
}
}  // namespace trl

namespace lh::trellui {
void resetForTests() {
    // Screens go before the skins, because each Screen holds pointers to its skin and definition.
    destroyAllScreens();
    forgetSkins();
    g_modalHook = nullptr;
}
}  // namespace lh::trellui

extern "C" {

TRL_API HWND TrlCreateScreen(const char* layoutPath, HWND parent, DWORD style, const char* name, int x, int y,
                             int main) {
    Skin* skin = skinForLayout(layoutPath);
    if (!skin || !name)
        return nullptr;
    const ScreenDef* def = skin->layout->findScreen(name);
    if (!def)
        return nullptr;
    return createScreen(skin, def, parent, style, x, y, def->width, def->height, main != 0);
}

TRL_API HWND TrlCreateScreenAt(HWND parent, DWORD style, const char* name, int x, int y, int width, int height,
                               int keepSize, int main) {
    Skin* skin = currentSkin();
    if (!skin || !name)
        return nullptr;
    const ScreenDef* def = skin->layout->findScreen(name);
    if (!def)
        return nullptr;
    // A nonzero keepSize takes the caller's width and height; zero takes those of the definition.
    // Either way a side of zero or less is refused below.
    int w = keepSize ? width : def->width, h = keepSize ? height : def->height;
    if (w <= 0 || h <= 0)
        return nullptr;
    return createScreen(skin, def, parent, style, x, y, w, h, main != 0);
}

TRL_API HWND TrlFindScreen(const char* name) {
    Screen* s = byName(name);
    return s ? s->hwnd : nullptr;
}

TRL_API int TrlCloseScreen(const char* name) {
    Screen* s = byName(name);
    if (!s)
        return 0;
    // A running dialog is only marked here and still exists when this returns 1; its own loop in
    // TrlRunDialog destroys it. Other screens are destroyed at once.
    for (auto* d : g_dialogs)
        if (d->hwnd == s->hwnd) {
            d->ended = true;
            return 1;
        }
    DestroyWindow(s->hwnd);
    return 1;
}

TRL_API const char* TrlGetActiveScreenName(void) {
    if (!g_activeName.empty() && !byName(g_activeName.c_str()))
        g_activeName.clear();
    // Points into g_activeName, so it holds only until that string changes. With no active screen
    // it is an empty string, not null.
    return g_activeName.c_str();
}

// Shows the screen as a modal dialog and returns when its frame is ended. The answer is the
// frame's result, and also 0 when the dialog cannot be created, so a caller cannot tell that from
// a dialog ended with 0.
TRL_API int TrlRunDialog(HWND owner, const char* name) {
    Skin* skin = currentSkin();
    if (!skin || !name)
        return 0;
    const ScreenDef* def = skin->layout->findScreen(name);
    if (!def)
        return 0;
    RECT area{0, 0, 0, 0};
    if (owner && IsWindow(owner))
        GetWindowRect(owner, &area);
    else {
        SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        area = {0, 0, screen.cx, screen.cy};
    }
    // Centres on the owner, or on the primary display without one. An owner from 100 to 900 and a
    // width of 300 give 100 + (800 - 300) / 2 = 350.
    int x = area.left + ((area.right - area.left) - def->width) / 2;
    int y = area.top + ((area.bottom - area.top) - def->height) / 2;
    DialogFrame frame;
    frame.name = def->name;
    // Listed before the window is created, so a receiver of the created notice can already end the
    // dialog by name. That is why ended is tested before the dialog is shown.
    g_dialogs.push_back(&frame);
    HWND h = createScreen(skin, def, owner, WS_POPUP, x, y, def->width, def->height, true);
    if (!h) {
        g_dialogs.pop_back();
        return 0;
    }
    frame.hwnd = h;
    Screen* s = screenOf(h);
    notify(s, "", TRLN_DIALOG, WPARAM(h), LPARAM(h));
    // Remembered so that an owner already disabled, for instance by an outer dialog, is not
    // enabled when this one ends.
    bool ownerWasEnabled = owner && IsWindow(owner) && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    // A child owner's top-level window is held too, as a modal dialog holds
    // its owner: neither a click nor a window manager's late focus on it may
    // take the activation, and with it the keys, from the dialog.
    HWND top = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
    const bool topWasEnabled = top && top != owner && IsWindowEnabled(top);
    if (topWasEnabled)
        EnableWindow(top, FALSE);
    if (IsWindow(h) && !frame.ended) {
        ShowWindow(h, SW_SHOW);
        SetActiveWindow(h);
        // Looked up again because showing and activating send messages whose receivers may have
        // destroyed the screen.
        if (Screen* live = screenOf(h))
            moveFocus(live, nullptr, 1);
        UpdateWindow(h);
        MSG m;
        // The 3037 notice is posted by the first show; deliver it before the hook runs.
        while (!frame.ended && PeekMessageA(&m, h, 0, 0, PM_REMOVE)) {
            // A quit asked for before the dialog showed ends it and stays for the loop outside.
            if (m.message == WM_QUIT) {
                // Quitting ends each dialog on the stack, so nested loops unwind one after
                // another.
                for (auto* d : g_dialogs) {
                    d->ended = true;
                    d->result = 0;
                }
                PostQuitMessage(int(m.wParam));
                break;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (g_modalHook && !frame.ended)
            g_modalHook(h, frame.name.c_str());
        while (!frame.ended) {
            // No window filter here: the loop serves the other windows of this thread while the
            // dialog is open.
            BOOL got = GetMessageA(&m, nullptr, 0, 0);
            if (got == 0 || got == -1) {
                for (auto* d : g_dialogs) {
                    d->ended = true;
                    d->result = 0;
                }
                // GetMessageA has taken the quit message out, so it is posted again for the loop
                // outside. An error (-1) ends the dialogs too but carries no exit code to pass on.
                if (got == 0)
                    PostQuitMessage(int(m.wParam));
                break;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Both windows are enabled before the dialog is destroyed. Otherwise Windows would find the
    // owner disabled and could give the activation to another window.
    if (topWasEnabled && IsWindow(top))
        EnableWindow(top, TRUE);
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(h))
        DestroyWindow(h);
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
    // Removed by address, as the frame ceases to exist on return and must not stay in the list.
    g_dialogs.erase(std::remove(g_dialogs.begin(), g_dialogs.end(), &frame), g_dialogs.end());
    return frame.result;
}

TRL_API int TrlEndDialogWith(const char* name, int result) {
    if (!name)
        return 0;
    // Takes the innermost dialog of that name that has not ended yet, so the first result given to
    // a dialog is kept. A second call reaches an outer dialog of the same name, or answers 0.
    for (auto it = g_dialogs.rbegin(); it != g_dialogs.rend(); ++it)
        if (sameName((*it)->name, name) && !(*it)->ended) {
            (*it)->ended = true;
            (*it)->result = result;
            // Wake the loop that waits in GetMessage.
            PostMessageA((*it)->hwnd, WM_NULL, 0, 0);
            return 1;
        }
    return 0;
}

TRL_API int TrlEndDialog(const char* name) { return TrlEndDialogWith(name, 0); }

TRL_API int TrlSetScreenBackground(const char* name, HGLOBAL dib) {
    Screen* s = byName(name);
    if (!s)
        return 0;
    // The handle is stored and converted again on each background rendering, so it must stay valid
    // while it is set. Null goes back to the skin's own background.
    s->background = dib;
    InvalidateRect(s->hwnd, nullptr, FALSE);
    // The controls need their own repaint, as WS_CLIPCHILDREN leaves them out of the screen's.
    for (auto& c : s->controls)
        c->invalidate();
    return 1;
}

TRL_API HGLOBAL TrlRenderScreenBackground(HWND screen) {
    Screen* s = screenOf(screen);
    RECT rc{};
    if (!s || !GetClientRect(s->hwnd, &rc) || rc.right <= 0 || rc.bottom <= 0)
        return nullptr;
    // Composed afresh at the current client size, whatever flag122 says; it is not read back from
    // the display, so controls do not appear in it.
    Pixmap out(rc.right, rc.bottom, 0);
    renderBackground(s, out, 0, 0);
    return dib24FromPixmap(out);
}

TRL_API int TrlSetScreenHook(const char* name, TrlScreenHook hook, void* context) {
    Screen* s = byName(name);
    if (!s)
        return 0;
    // A null hook removes the present one. The context is handed to each hook call as it is, so it
    // must outlive the hook's use.
    s->hook = hook;
    s->hookContext = context;
    return 1;
}

TRL_API int TrlEnableScreenDrag(const char* name, int on) {
    Screen* s = byName(name);
    if (!s)
        return 0;
    s->drag = on != 0;
    return 1;
}

TRL_API int TrlEnableScreenResize(const char* name, int on) {
    Screen* s = byName(name);
    if (!s)
        return 0;
    s->resize = on != 0;
    return 1;
}

TRL_API int TrlSetScreenDragRect(const char* name, const RECT* rect) {
    Screen* s = byName(name);
    if (!s)
        return 0;
    // Null drops the limit, so the whole client area drags the screen. The rectangle is copied and
    // has no effect while dragging is off.
    s->hasDragRect = rect != nullptr;
    if (rect)
        s->dragRect = *rect;
    return 1;
}

TRL_API int TrlSetScreenFlag112(const char* name, int value) {
    Screen* s = byName(name);
    if (!s)
        return 0;
    s->flag112 = value != 0;
    return 1;
}

TRL_API int TrlSetScreenFlag122(const char* name, int value) {
    Screen* s = byName(name);
    if (!s)
        return 0;
    // With the flag on, paintScreen draws the full background; with it off, at most the area of
    // the caller's bitmap.
    s->flag122 = value != 0;
    InvalidateRect(s->hwnd, nullptr, FALSE);
    return 1;
}

TRL_API int TrlBeginControlEdit(const char* screenName) {
    Screen* s = byName(screenName);
    if (!s)
        return 0;
    s->editing = true;
    g_editing = s;
    return 1;
}

TRL_API int TrlEndControlEdit(void) {
    // Ends the edit of the screen named last in TrlBeginControlEdit. Answers 0 if none is being
    // edited or that screen has been destroyed since, as WM_NCDESTROY clears the pointer.
    Screen* s = g_editing;
    g_editing = nullptr;
    if (!s)
        return 0;
    s->editing = false;
    for (auto& c : s->controls)
        c->invalidate();
    return 1;
}

}  // extern "C"
