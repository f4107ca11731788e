// The X11 presenter: every shown top-level window of the layer is an X
// window of its size at its screen position, its surface pushed on paint.
// Pointer, wheel and keys that the X server reports on those windows go back
// into the layer through the headless input calls, so they take the same way
// as injected input (capture, hit-testing, activation).
//
// The hooks only record what changed and wake the presenter's thread, which
// alone talks to the X server: a hook never waits on X.
//
// Windows with an owner or a tool/topmost style and no caption (pop-ups,
// menus, tips) are override-redirect; the rest are managed without the
// window manager's decorations, since the layer draws the whole window.
#pragma once

#include "presenter.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lh::display::x11 {

class X11Presenter final : public win32::Presenter {
public:
    // Opens the display DISPLAY names. Null, with the reason in `why`, when
    // there is none, it does not answer within `connectWaitMs` milliseconds
    // (a server that accepts and never replies) or it has no 24-bit true-colour visual.
    // Window pixels go through MIT-SHM when the server offers it, unless `useShm` is false.
    static constexpr int kConnectWaitMs = 10000;
    static std::unique_ptr<X11Presenter> open(std::string* why, bool useShm = true, int connectWaitMs = kConnectWaitMs);
    // Whether window pixels go through shared memory.
    bool usesSharedMemory() const;
    // Returns once everything the hooks asked for until now is on the X server.
    void sync();
    ~X11Presenter() override;

    void shown(HWND hwnd, const std::shared_ptr<win32::Surface>& surface, POINT position) override;
    void hidden(HWND hwnd) override;
    void moved(HWND hwnd, POINT position) override;
    void resized(HWND hwnd, const std::shared_ptr<win32::Surface>& surface, POINT position) override;
    void destroyed(HWND hwnd) override;
    void zOrder(const std::vector<HWND>& topFirst) override;
    void dirty(HWND hwnd, const RECT& rect) override;
    void close() override;

    // The X window showing `hwnd` (0 before the presenter's thread made it).
    unsigned long xWindowOf(HWND hwnd);

    struct Connection;

private:
    // What the hooks asked for and the thread has not applied yet.
    struct Wanted {
        std::shared_ptr<win32::Surface> surface;
        POINT position{};
        bool visible = false;
        bool gone = false;
        SIZE size{};          // the surface's size when last reported
        bool iconic = false;  // minimised in the layer: iconified on X, its geometry left alone
        RECT dirty{};  // surface coordinates; empty when nothing changed
    };

    explicit X11Presenter(std::unique_ptr<Connection> connection);
    void wake();
    void run();
    void applyWanted();

    std::unique_ptr<Connection> x_;
    std::mutex mutex_;
    std::map<HWND, Wanted> wanted_;
    std::map<HWND, unsigned long> xids_;  // written by the thread, read by xWindowOf
    std::vector<HWND> zTopFirst_;
    bool zChanged_ = false;
    HCURSOR cursor_ = nullptr;  // the layer's cursor (SetCursor), shown on every X window
    bool cursorChanged_ = false;
    bool stopping_ = false;
    uint64_t syncWanted_ = 0, syncDone_ = 0;
    std::condition_variable synced_;
    bool closed_ = false;
    std::thread thread_;
};

}  // namespace lh::display::x11
