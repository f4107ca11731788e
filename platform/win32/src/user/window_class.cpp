// Window classes: registered per (instance, name); built-in classes answer for every instance.
#include "window_p.h"
#include "win32/module.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

namespace lh::win32 {

namespace {

bool isAtomName(LPCSTR name) { return IS_INTRESOURCE(name); }

// A class whose procedure lies in no mapped library: the library that
// registered it under another module's handle was unloaded since.
bool procGone(const WindowClass& c) {
    // dladdr() returns 0 when no loaded object contains the address; info has to be supplied but
    // is not read. A class with a null procedure does not count as gone.
    Dl_info info = {};
    return c.proc && dladdr(reinterpret_cast<void*>(c.proc), &info) == 0;
}

// Atoms compare by number, strings by name without regard to case.
bool nameMatches(const WindowClass& c, LPCSTR name) {
    if (isAtomName(name))
        return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return strcasecmp(c.name.c_str(), name) == 0;
}

// Fills menuId or menuName, not both, and leaves both alone for a null menu. A string is copied,
// so the caller's buffer may go away after registration.
void setMenuName(WindowClass& c, LPCSTR menu) {
    if (!menu)
        return;
    if (IS_INTRESOURCE(menu))
        c.menuId = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(menu));
    else
        c.menuName = menu;
}

// A null instance stands for the program's own module, as classes are looked
// up for the calling module: a class registered with the program's handle is
// found with a null one, and the other way round. `program` is asked for
// before the window manager's lock is taken (the loader has a lock of its own).
bool sameModule(HINSTANCE a, HINSTANCE b, HINSTANCE program) {
    // With program P, a null instance against P compares P with P and matches, while null against
    // a library L compares P with L and does not.
    return a == b || (a ? a : program) == (b ? b : program);
}

// Checks the arguments, looks for a duplicate and adds the class, the last two under one hold of
// the lock. Built-in classes are passed over in the duplicate test, so a program may register its
// own class under a built-in name.
ATOM registerClass(const WNDCLASSEXA& wc) {
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 ||
        wc.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An integer name has no characters to measure, so IS_INTRESOURCE must come before the string
    // is read. Real names have 1 to 255 characters.
    if (!IS_INTRESOURCE(wc.lpszClassName) && (wc.lpszClassName[0] == 0 || std::strlen(wc.lpszClassName) > 255)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    HINSTANCE program = GetModuleHandleA(nullptr);
    auto lock = lockWm();
    WindowManager& m = wm();
    for (auto it = m.classes.begin(); it != m.classes.end(); ++it) {
        auto& c = *it;
        if (!c->system && sameModule(c->instance, wc.hInstance, program) && nameMatches(*c, wc.lpszClassName)) {
            if (procGone(*c)) {
                // The erase invalidates both it and c, so the loop has to end here. Windows still
                // using the old class keep it alive through their own shared_ptr.
                m.classes.erase(it);
                break;
            }
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = std::make_shared<WindowClass>();
    c->atom = m.nextAtom++;
    if (IS_INTRESOURCE(wc.lpszClassName)) {
        char buf[16];
        // An integer name of 5 is stored as "#5". The longest, "#65535", fits the buffer easily.
        std::snprintf(buf, sizeof buf, "#%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(wc.lpszClassName)));
        c->name = buf;
    } else {
        c->name = wc.lpszClassName;
    }
    c->instance = wc.hInstance;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->clsExtra = wc.cbClsExtra;
    c->wndExtra = wc.cbWndExtra;
    c->icon = wc.hIcon;
    c->iconSm = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    setMenuName(*c, wc.lpszMenuName);
    // Zeroed bytes shared by all windows of the class, reached through GetClassLongPtrA() and
    // SetClassLongPtrA() with an index of 0 or more.
    c->extra.assign(static_cast<std::size_t>(wc.cbClsExtra), 0);
    m.classes.push_back(c);
    return c->atom;
}

}  // namespace

// Local classes of the instance first, then global classes, then built-in ones.
std::shared_ptr<WindowClass> findClass(HINSTANCE instance, LPCSTR name) {
    if (!name)
        return nullptr;
    HINSTANCE program = GetModuleHandleA(nullptr);
    auto lock = lockWm();
    WindowManager& m = wm();
    // Separate passes over the one list make the group decide and not the order of registration: a
    // program's own "Button" is found before a built-in one that was added earlier.
    for (auto& c : m.classes)
        if (!c->system && sameModule(c->instance, instance, program) && nameMatches(*c, name))
            return c;
    // The instance is left out here: CS_GLOBALCLASS opens a class to every module.
    for (auto& c : m.classes)
        if (!c->system && (c->style & CS_GLOBALCLASS) && nameMatches(*c, name))
            return c;
    for (auto& c : m.classes)
        if (c->system && nameMatches(*c, name))
            return c;
    return nullptr;
}

// Works on the manager it is given and takes no lock, so it can run while wm() is still building
// that manager. The system flag keeps the class out of reach of UnregisterClassA().
void addBuiltinClass(WindowManager& m, const char* name, UINT style, WNDPROC proc, int wndExtra, HBRUSH brush) {
    auto c = std::make_shared<WindowClass>();
    c->atom = m.nextAtom++;
    c->name = name;
    c->style = style | CS_GLOBALCLASS;
    c->proc = proc;
    c->wndExtra = wndExtra;
    c->background = brush;
    c->system = true;
    m.classes.push_back(c);
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Copies the older structure into the extended one so that both entry points share
    // registerClass(). The small icon has no counterpart and stays null.
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return registerClass(ex);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    // The size has to match exactly, since it is the caller's statement that the structure has the
    // layout read here.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(*wc);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HINSTANCE program = GetModuleHandleA(nullptr);
    auto lock = lockWm();
    auto& classes = wm().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        auto& c = *it;
        // Built-in classes are skipped, so trying to remove one ends in the same error as an
        // unknown name.
        if (c->system || !sameModule(c->instance, instance, program) || !nameMatches(*c, className))
            continue;
        // CreateWindowExA() raises this count and the two teardown paths lower it. A class still
        // in use stays registered, and the search ends here.
        if (c->windows > 0) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        classes.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA out) {
    if (!out || !className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto c = findClass(instance, className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    out->cbSize = sizeof *out;
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->clsExtra;
    out->cbWndExtra = c->wndExtra;
    out->hInstance = c->system ? nullptr : c->instance;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    // The menu is either a name or an id packed into a pointer. The name points into the class's
    // own string, so it is valid only as long as the class exists.
    out->lpszMenuName = c->menuName.empty() ? (c->menuId ? MAKEINTRESOURCEA(c->menuId) : nullptr) : c->menuName.c_str();
    // A name given as a string is handed back as the caller's own pointer; for an atom the stored
    // name of the class is used.
    out->lpszClassName = IS_INTRESOURCE(className) ? c->name.c_str() : className;
    out->hIconSm = c->iconSm;
    return c->atom;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA out) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Filled through a temporary, so out is left untouched when the class is not found.
    WNDCLASSEXA ex{};
    BOOL ok = GetClassInfoExA(instance, className, &ex);
    if (!ok)
        return FALSE;
    out->style = ex.style;
    out->lpfnWndProc = ex.lpfnWndProc;
    out->cbClsExtra = ex.cbClsExtra;
    out->cbWndExtra = ex.cbWndExtra;
    out->hInstance = ex.hInstance;
    out->hIcon = ex.hIcon;
    out->hCursor = ex.hCursor;
    out->hbrBackground = ex.hbrBackground;
    out->lpszMenuName = ex.lpszMenuName;
    out->lpszClassName = ex.lpszClassName;
    return ok;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    auto w = checkedWindow(hwnd);
    // checkedWindow() has already set the error for a bad handle, so the parameter error is set
    // only when the window itself was good.
    if (!w || !buffer || size <= 0) {
        if (w)
            SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string& name = w->cls->name;
    // size includes the terminating zero: "Button" with size 4 gives "But" and returns 3.
    int n = std::min<int>(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n;
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND hwnd, int index) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    auto lock = lockWm();
    WindowClass& c = *w->cls;
    if (index >= 0) {
        // A whole pointer must fit. With 16 extra bytes and 8-byte pointers the last offset
        // accepted is 8.
        if (static_cast<std::size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        ULONG_PTR v;
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCW_ATOM: return c.atom;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

// Changes the class that its windows share. A new GCLP_WNDPROC reaches only windows created
// afterwards, because each window copied the procedure at its creation.
ULONG_PTR WINAPI SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    auto lock = lockWm();
    WindowClass& c = *w->cls;
    ULONG_PTR old = 0;
    // Takes its type from the field, so one lambda serves brush, cursor, icons and procedure. It
    // casts to a pointer type, so the integer style is handled separately.
    auto swap = [&](auto& field) {
        old = reinterpret_cast<ULONG_PTR>(field);
        field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value);
    };
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        std::memcpy(&old, c.extra.data() + index, sizeof old);
        std::memcpy(c.extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GCLP_HBRBACKGROUND: swap(c.background); break;
    case GCLP_HCURSOR: swap(c.cursor); break;
    case GCLP_HICON: swap(c.icon); break;
    case GCLP_HICONSM: swap(c.iconSm); break;
    case GCLP_WNDPROC: swap(c.proc); break;
    case GCL_STYLE:
        old = c.style;
        c.style = static_cast<UINT>(value);
        break;
    // The module, the atom and the two extra-byte counts can be read through GetClassLongPtrA()
    // but end up here when a caller tries to set them.
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
    return old;
}

DWORD WINAPI GetClassLongA(HWND hwnd, int index) {
    // Narrowed to 32 bits, so handles and procedures come back whole only from the pointer-sized
    // form.
    return static_cast<DWORD>(GetClassLongPtrA(hwnd, index));
}

DWORD WINAPI SetClassLongA(HWND hwnd, int index, LONG value) {
    return static_cast<DWORD>(SetClassLongPtrA(hwnd, index, value));
}

}  // extern "C"
