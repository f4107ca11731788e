#include "headless/presenter_p.h"

#include <algorithm>
#include <mutex>

namespace lh::win32 {

namespace {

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
    std::vector<HWND> zTopFirst;
    uint64_t seq = 0;
};

State& state() {
    static State* s = new State;  // outlives static destructors of other libraries
    return *s;
}

Entry* find(State& s, HWND hwnd) {
    for (Entry& e : s.windows)
        if (e.hwnd == hwnd)
            return &e;
    return nullptr;
}

Entry& findOrAdd(State& s, HWND hwnd) {
    if (Entry* e = find(s, hwnd))
        return *e;
    s.windows.push_back({hwnd, nullptr, {0, 0}, false, 0});
    return s.windows.back();
}

}  // namespace

void topLevelShown(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    Entry& e = findOrAdd(s, hwnd);
    e.surface = surface;
    e.position = position;
    if (!e.visible)
        e.shownSeq = ++s.seq;
    e.visible = true;
}

void topLevelHidden(HWND hwnd) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (Entry* e = find(s, hwnd))
        e->visible = false;
}

void topLevelMoved(HWND hwnd, POINT position) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    findOrAdd(s, hwnd).position = position;
}

void topLevelResized(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    Entry& e = findOrAdd(s, hwnd);
    e.surface = surface;
    e.position = position;
}

void topLevelDestroyed(HWND hwnd) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.windows.erase(std::remove_if(s.windows.begin(), s.windows.end(), [&](const Entry& e) { return e.hwnd == hwnd; }),
                    s.windows.end());
    s.zTopFirst.erase(std::remove(s.zTopFirst.begin(), s.zTopFirst.end(), hwnd), s.zTopFirst.end());
}

void topLevelZOrder(const std::vector<HWND>& topFirst) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.zTopFirst = topFirst;
}

void surfaceDirty(HWND, const RECT&) {
    // The screen is composed on demand, so there is nothing to push.
}

namespace presenter {

std::vector<TopLevel> visibleBottomFirst() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    std::vector<const Entry*> shown;
    for (const Entry& e : s.windows)
        if (e.visible && e.surface)
            shown.push_back(&e);
    // Rank: listed windows by their place in the z-order; unlisted below them, latest shown higher.
    auto rank = [&](const Entry* e) -> std::pair<int, uint64_t> {
        auto it = std::find(s.zTopFirst.begin(), s.zTopFirst.end(), e->hwnd);
        if (it == s.zTopFirst.end())
            return {1, ~e->shownSeq};
        return {0, static_cast<uint64_t>(it - s.zTopFirst.begin())};
    };
    std::stable_sort(shown.begin(), shown.end(), [&](const Entry* a, const Entry* b) { return rank(a) > rank(b); });
    std::vector<TopLevel> out;
    for (const Entry* e : shown)
        out.push_back({e->hwnd, e->surface, e->position});
    return out;
}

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
