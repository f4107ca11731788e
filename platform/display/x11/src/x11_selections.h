// The X11 display's selections: the session's CLIPBOARD as the layer's
// clipboard, and the presenter's windows as XDND drop targets.
//
// Everything that talks to the X server runs on the presenter's thread
// (handle, pump, windowCreated). The clipboard calls of the layer arrive on
// any thread; they hand a job to the presenter's thread and wait for it at
// most kClipboardWait, so a program that does not answer holds nobody up for
// long. Reads are bounded in size (kMaxSelectionBytes) as well as in time.
#pragma once

#include "clipboard_p.h"
#include "win32/base.h"
#include "win32/structs.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace lh::display::x11 {

constexpr auto kClipboardWait = std::chrono::milliseconds(2000);
constexpr std::size_t kMaxSelectionBytes = std::size_t(64) << 20;

class Selections final : public win32::ClipboardBackend {
public:
    // Maps a presenter window and root coordinates to the layer's screen; false for a window not ours.
    using ToLayer = std::function<bool(unsigned long window, int rootX, int rootY, POINT& out)>;

    Selections(_XDisplay* dpy, int screen, int wakeFd, ToLayer toLayer);
    ~Selections() override;

    // Presenter thread.
    void windowCreated(unsigned long window);
    bool handle(const _XEvent& e);
    void pump();

    // The layer's clipboard, any thread.
    bool outsideOwner(std::vector<UINT>& formats) override;
    std::vector<uint8_t> fetch(UINT format) override;
    void layerChanged() override;

private:
    struct Job;
    struct Conversion;
    struct Drag;
    struct Outgoing;

    std::shared_ptr<Job> submit(std::shared_ptr<Job> job);
    void runJob(const std::shared_ptr<Job>& job);
    void startConversion(unsigned long selection, unsigned long target,
                         std::function<void(bool, std::vector<uint8_t>, unsigned long type)> done);
    void nextConversion();
    void finishConversion(bool ok);
    bool readProperty(std::vector<uint8_t>& into, unsigned long& type, bool& incremental);
    void serve(const _XEvent& e);
    bool sendNextPiece(const _XEvent& e);
    void dropOutgoing(std::size_t index);
    std::vector<uint8_t> serveBytes(unsigned long target, unsigned long& type);
    bool handleDnd(const _XEvent& e);
    void sendToSource(unsigned long type, long l1, long l2, long l3, long l4);

    _XDisplay* dpy_;
    int wakeFd_;
    ToLayer toLayer_;
    unsigned long helper_ = 0;
    int fixesEvent_ = -1;  // XFixes' selection-owner event, -1 without the extension
    unsigned long atoms_[24] = {};

    std::mutex mutex_;
    std::condition_variable doneCv_;
    std::deque<std::shared_ptr<Job>> jobs_;

    // Presenter thread only.
    std::vector<unsigned long> lastTargets_;
    std::deque<std::unique_ptr<Conversion>> conversions_;
    std::vector<std::unique_ptr<Outgoing>> outgoing_;
    std::unique_ptr<Drag> drag_;
};

}  // namespace lh::display::x11
