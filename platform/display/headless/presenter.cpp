/*
 * Keeps a record of the top-level windows, with their surfaces, positions, visibility and
 * stacking, and passes changes on to an on-screen presenter when one is installed. The hooks
 * update the record under its mutex, release it, and only then call the presenter, which sits
 * behind a mutex of its own. Showing a window first settles the choice of display, which is made
 * once per process. The queries in the inner namespace read the record alone, so they work with or
 * without a presenter.
 */
#include "headless/presenter_p.h"
#include "presenter.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace lh::win32 {

namespace {

// A hidden window keeps its entry, surface and position until it is destroyed. shownSeq orders
// windows by when they last went from hidden to visible.
struct Entry {
    HWND hwnd;
    std::shared_ptr<Surface> surface;
    POINT position;
    bool visible;
    uint64_t shownSeq;
};

struct State {
    std::mutex mutex;
    std::vector<Entry> windows;
    // Kept apart from the entries: it may name windows that have none, and a window with an entry
    // may be missing here.
    std::vector<HWND> zTopFirst;
    uint64_t seq = 0;
};

State& state() {
    static State* s = new State;  // outlives static destructors of other libraries
    return *s;
}

// The caller holds s.mutex. The pointer lasts only until the vector next grows or loses an entry.
Entry* find(State& s, HWND hwnd) {
    for (Entry& e : s.windows)
        if (e.hwnd == hwnd)
            return &e;
    return nullptr;
}

// A new entry starts hidden and without a surface, so visibleBottomFirst passes over it until it
// is shown with one.
Entry& findOrAdd(State& s, HWND hwnd) {
    if (Entry* e = find(s, hwnd))
        return *e;
    s.windows.push_back({hwnd, nullptr, {0, 0}, false, 0});
    return s.windows.back();
}

// The on-screen presenter, if any; hooks reach it after the headless state is updated.
struct Installed {
    std::mutex mutex;
    std::shared_ptr<Presenter> presenter;
};

Installed& installed() {
    static Installed* i = new Installed;
    return *i;
}

// Hands out a shared copy, so the caller can use the presenter without holding the mutex and the
// object lives on even if installPresenter replaces it meanwhile.
std::shared_ptr<Presenter> onScreen() {
    Installed& i = installed();
    std::lock_guard<std::mutex> guard(i.mutex);
    return i.presenter;
}

LinkedPresenterFn g_linkedX11 = nullptr;

// Loads the X11 presenter from the layer's own folder (or takes the one linked
// into the program); null (and a line on stderr) when it cannot.
std::unique_ptr<Presenter> loadX11Presenter() {
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "lumenharbor: X11 display unavailable: %s\n", why.c_str());
        return std::unique_ptr<Presenter>();
    };
    if (g_linkedX11) {
        Presenter* p = g_linkedX11();
        return p ? std::unique_ptr<Presenter>(p) : fail("the X display cannot be used (the reason is above)");
    }
    Dl_info info{};
    // The address of a function in this layer leads dladdr to the binary that contains it, whose
    // folder is searched below.
    if (!dladdr(reinterpret_cast<void*>(&chooseDisplay), &info) || !info.dli_fname)
        return fail("cannot find the layer's folder");
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    // The folder keeps its final slash: "/opt/app/layer.so" gives "/opt/app/". Without a slash
    // only the bare library name is left, and dlopen uses its normal search.
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kX11PresenterLibrary;
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // dlerror can answer null, so the path stands in as the reason.
        const char* e = dlerror();
        return fail(e ? e : path);
    }
    auto create = reinterpret_cast<CreatePresenterFn>(dlsym(lib, kX11PresenterEntry));
    if (!create) {
        const char* e = dlerror();
        return fail(e ? e : kX11PresenterEntry);
    }
    // The library is not closed afterwards, because the presenter's code lives in it.
    Presenter* p = create();
    if (!p)
        return fail("the X display cannot be used (the reason is above)");
    return std::unique_ptr<Presenter>(p);
}

}  // namespace

// Swaps the presenter under the mutex but closes the old one after releasing it, so close() does
// not run with the mutex held. A null argument takes the current presenter away.
void installPresenter(std::unique_ptr<Presenter> presenter) {
    std::shared_ptr<Presenter> old;
    {
        Installed& i = installed();
        std::lock_guard<std::mutex> guard(i.mutex);
        old = std::move(i.presenter);
        i.presenter = std::shared_ptr<Presenter>(std::move(presenter));
    }
    if (old)
        old->close();
}

void setLinkedX11Presenter(LinkedPresenterFn create) { g_linkedX11 = create; }

// The first call decides, and names given later have no effect. An explicit name comes first, then
// LH_DISPLAY, then a set DISPLAY, which means x11; empty variables count as unset. Code run inside
// the call_once must not call back here, as it would wait on itself.
const char* chooseDisplay(const char* name) {
    static std::once_flag once;
    static const char* choice = "headless";
    std::call_once(once, [&] {
        std::string want;
        if (name) {
            want = name;
        } else if (const char* env = std::getenv("LH_DISPLAY"); env && *env) {
            want = env;
        } else if (const char* display = std::getenv("DISPLAY"); display && *display) {
            want = "x11";
        } else {
            want = "headless";
        }
        // Other names stay headless, and so does x11 when its presenter cannot be loaded, so the
        // answer tells what is really in use.
        if (want == "x11") {
            if (std::unique_ptr<Presenter> p = loadX11Presenter()) {
                installPresenter(std::move(p));
                choice = "x11";
            }
        }
    });
    return choice;
}

void topLevelShown(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) {
    // Has to come before the presenter is fetched below, so that the first window shown already
    // reaches it.
    chooseDisplay(nullptr);
    {
        State& s = state();
        std::lock_guard<std::mutex> guard(s.mutex);
        Entry& e = findOrAdd(s, hwnd);
        e.surface = surface;
        e.position = position;
        // Showing a window that is already visible keeps its place in the order; only a change
        // from hidden gives it a new number.
        if (!e.visible)
            e.shownSeq = ++s.seq;
        e.visible = true;
    }
    if (auto p = onScreen())
        p->shown(hwnd, surface, position);
}

void topLevelHidden(HWND hwnd) {
    {
        State& s = state();
        std::lock_guard<std::mutex> guard(s.mutex);
        if (Entry* e = find(s, hwnd))
            e->visible = false;
    }
    if (auto p = onScreen())
        p->hidden(hwnd);
}

void topLevelMoved(HWND hwnd, POINT position) {
    {
        State& s = state();
        std::lock_guard<std::mutex> guard(s.mutex);
        findOrAdd(s, hwnd).position = position;
    }
    if (auto p = onScreen())
        p->moved(hwnd, position);
}

// Stores the new surface and position without touching visibility, so a hidden window can be
// resized and stays hidden.
void topLevelResized(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) {
    {
        State& s = state();
        std::lock_guard<std::mutex> guard(s.mutex);
        Entry& e = findOrAdd(s, hwnd);
        e.surface = surface;
        e.position = position;
    }
    if (auto p = onScreen())
        p->resized(hwnd, surface, position);
}

void topLevelDestroyed(HWND hwnd) {
    {
        State& s = state();
        std::lock_guard<std::mutex> guard(s.mutex);
        s.windows.erase(
            std::remove_if(s.windows.begin(), s.windows.end(), [&](const Entry& e) { return e.hwnd == hwnd; }),
            s.windows.end());
        // The handle leaves the stacking list too, or a later window given the same value would
        // inherit its place.
        s.zTopFirst.erase(std::remove(s.zTopFirst.begin(), s.zTopFirst.end(), hwnd), s.zTopFirst.end());
    }
    if (auto p = onScreen())
        p->destroyed(hwnd);
}

void topLevelZOrder(const std::vector<HWND>& topFirst) {
    {
        State& s = state();
        std::lock_guard<std::mutex> guard(s.mutex);
        s.zTopFirst = topFirst;
    }
    if (auto p = onScreen())
        p->zOrder(topFirst);
}

void surfaceDirty(HWND hwnd, const RECT& rect) {
    // The headless screen is composed on demand; only an on-screen presenter pushes pixels.
    if (auto p = onScreen())
        p->dirty(hwnd, rect);
}

namespace presenter {

std::vector<TopLevel> visibleBottomFirst() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    // Pointers into s.windows hold because the mutex is kept until the function returns.
    std::vector<const Entry*> shown;
    for (const Entry& e : s.windows)
        if (e.visible && e.surface)
            shown.push_back(&e);
    // Rank: listed windows by their place in the z-order; unlisted below them, latest shown higher.
    auto rank = [&](const Entry* e) -> std::pair<int, uint64_t> {
        auto it = std::find(s.zTopFirst.begin(), s.zTopFirst.end(), e->hwnd);
        // Inverting the number makes a later showing rank smaller, and so higher: ~5 is less than
        // ~3.
        if (it == s.zTopFirst.end())
            return {1, ~e->shownSeq};
        return {0, static_cast<uint64_t>(it - s.zTopFirst.begin())};
    };
    // Descending rank puts the topmost window last. With A above B in the list and C unlisted, the
    // order is C, B, A.
    std::stable_sort(shown.begin(), shown.end(), [&](const Entry* a, const Entry* b) { return rank(a) > rank(b); });
    std::vector<TopLevel> out;
    // The result shares ownership of the surfaces, so the caller can draw from them after the
    // mutex is released.
    for (const Entry* e : shown)
        out.push_back({e->hwnd, e->surface, e->position});
    return out;
}

// Finds hidden windows as well. `position` is written only when the window has an entry; the
// surface may still be null then.
std::shared_ptr<Surface> surfaceOf(HWND hwnd, POINT* position) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    Entry* e = find(s, hwnd);
    if (!e)
        return nullptr;
    if (position)
        *position = e->position;
    return e->surface;
}

// Matches by the surface's address and leaves `position` untouched when there is no match.
bool positionOfSurface(const Surface* surface, POINT& position) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    for (const Entry& e : s.windows)
        if (e.surface.get() == surface) {
            position = e.position;
            return true;
        }
    return false;
}

bool windowOfSurface(const Surface* surface, HWND& hwnd) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    for (const Entry& e : s.windows)
        if (e.surface.get() == surface) {
            hwnd = e.hwnd;
            return true;
        }
    return false;
}

}  // namespace presenter

}  // namespace lh::win32
