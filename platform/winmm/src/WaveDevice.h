// A wave input or output device opened by waveInOpen or waveOutOpen: the
// application's queue of buffers, and a device thread that moves their bytes
// to or from the PCM stream and hands each buffer back with an MM_ message
// posted to the callback window.
//
// The device thread only posts; it never waits for a window. Application
// calls take the device lock only for queue changes, and the thread touches
// a buffer's bytes only under that lock, so a buffer handed back by a reset
// may be freed at once.
#pragma once

#include "PcmStream.h"
#include "winmm/winmm.h"

#include "handles_p.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace lh::winmm {

class WaveDevice : public lh::win32::HandleObject {
public:
    WaveDevice(Direction direction, const WAVEFORMATEX& format, HWND window, std::unique_ptr<PcmStream> stream);
    ~WaveDevice() override;

    // The format a wave device takes, or WAVERR_BADFORMAT.
    static MMRESULT checkFormat(const WAVEFORMATEX* format);
    static MMRESULT open(Direction direction, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD flags,
                         HANDLE* handle);
    // The open device behind a handle of that direction, or null.
    static std::shared_ptr<WaveDevice> find(HANDLE handle, Direction direction);

    MMRESULT prepare(WAVEHDR* header, UINT size);
    MMRESULT unprepare(WAVEHDR* header, UINT size);
    MMRESULT enqueue(WAVEHDR* header, UINT size);
    MMRESULT pause(bool on);
    MMRESULT startInput();
    MMRESULT stopInput();
    MMRESULT reset();
    MMRESULT close();
    MMRESULT position(MMTIME* time, UINT size);

private:
    struct Posted {
        UINT message;
        WAVEHDR* header;
    };
    struct Played {
        WAVEHDR* header;
        uint64_t endFrame;  // frames written, counted from the reset, once its last byte went in
    };

    void run();
    bool playStep(std::unique_lock<std::mutex>& lock, std::vector<Posted>& posts);
    bool recordStep(std::unique_lock<std::mutex>& lock, std::vector<Posted>& posts);
    // Device trouble: recovered once; trouble again ends the stream as if closed.
    void trouble(std::unique_lock<std::mutex>& lock, long error, std::vector<Posted>& posts);
    void handBackAll(std::vector<Posted>& posts);
    void markDone(WAVEHDR* header, std::vector<Posted>& posts);
    void post(const std::vector<Posted>& posts);
    UINT doneMessage() const { return direction_ == Direction::Playback ? MM_WOM_DONE : MM_WIM_DATA; }
    UINT closeMessage() const { return direction_ == Direction::Playback ? MM_WOM_CLOSE : MM_WIM_CLOSE; }

    const Direction direction_;
    const WAVEFORMATEX format_;
    const HWND window_;
    std::unique_ptr<PcmStream> stream_;  // the device thread's alone after open

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<WAVEHDR*> queue_;   // waiting to be written or filled; the front one partly
    std::deque<Played> played_;    // written, not yet heard
    DWORD headOffset_ = 0;         // bytes of the front buffer already written
    uint64_t framesMoved_ = 0;     // since open or the last reset
    uint64_t framesHeard_ = 0;     // played frames, never going back until a reset
    uint64_t generation_ = 0;      // grows with each reset, voiding a transfer in flight
    bool paused_ = false;          // output paused by the application
    bool streamPaused_ = false;    // what the stream was last told
    bool started_ = false;         // input running
    bool startPending_ = false;
    bool dropPending_ = false;
    bool starved_ = true;          // output ran out of data since the last write
    int troubles_ = 0;             // device troubles in a row
    bool dead_ = false;            // the stream ended as if closed
    bool closing_ = false;
    std::vector<uint8_t> staging_;
    std::thread thread_;
};

}  // namespace lh::winmm
