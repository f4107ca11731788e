/*
 * Plays and records wave buffers, with one thread per open device that makes the stream calls
 * while the API calls change shared state under mutex_ and wake it. Buffers wait in queue_;
 * playback moves them to played_ once written and hands them back when heard, recording hands them
 * back when full. Stream calls and window messages are made with the mutex released, so
 * generation_ tells the thread that a stop or reset came in between and its result is void. The
 * exported functions at the end find the device by handle and direction and forward to it.
 */
#include "WaveDevice.h"

#include "win32/user.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace lh::winmm {

namespace {

using lh::win32::HandleKind;
using lh::win32::handles;

// Frames moved per step: small enough that a reset or stop takes effect
// within a few milliseconds of sound.
constexpr unsigned long kStepFrames = 1024;
// How long the device thread sleeps when the device has no room or data.
constexpr auto kIdleWait = std::chrono::milliseconds(5);

// The application may poll dwFlags from its own thread. Release here and acquire there make sure
// that whoever sees WHDR_DONE also sees the data and dwBytesRecorded written before it.
void storeFlags(WAVEHDR* header, DWORD flags) { __atomic_store_n(&header->dwFlags, flags, __ATOMIC_RELEASE); }
DWORD loadFlags(const WAVEHDR* header) { return __atomic_load_n(&header->dwFlags, __ATOMIC_ACQUIRE); }

}  // namespace

// staging_ holds one step, 1024 frames, which is 4096 bytes for 16-bit stereo. The thread starts
// in the body, when the members it uses are initialised.
WaveDevice::WaveDevice(Direction direction, const WAVEFORMATEX& format, HWND window, std::unique_ptr<PcmStream> stream)
    : HandleObject(HandleKind::Other), direction_(direction), format_(format), window_(window),
      stream_(std::move(stream)), staging_(kStepFrames * format.nBlockAlign) {
    thread_ = std::thread([this] { run(); });
}

// Needed when a device goes without close(), for instance when no handle could be had for it:
// destroying a thread that is still joinable ends the process.
WaveDevice::~WaveDevice() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

// The derived fields must agree with the basic ones: 16-bit stereo at 44100 Hz needs a block of 4
// bytes and 176400 bytes a second.
MMRESULT WaveDevice::checkFormat(const WAVEFORMATEX* f) {
    if (!f)
        return MMSYSERR_INVALPARAM;
    if (f->wFormatTag != WAVE_FORMAT_PCM || (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) ||
        f->nChannels == 0 || f->nChannels > kMaxChannels || f->nSamplesPerSec < kMinRate ||
        f->nSamplesPerSec > kMaxRate || f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8 ||
        f->nAvgBytesPerSec != f->nSamplesPerSec * f->nBlockAlign)
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::open(Direction direction, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                          DWORD flags, HANDLE* handle) {
    // There is a single device, reached as number 0 or through the mapper.
    if (deviceId != WAVE_MAPPER && deviceId != 0)
        return MMSYSERR_BADDEVICEID;
    DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_WINDOW)
        return MMSYSERR_INVALFLAG;
    if (MMRESULT r = checkFormat(format))
        return r;
    // A query goes as far as opening the stream, to learn whether the device takes the format, and
    // lets it go again without making a handle.
    bool query = flags & WAVE_FORMAT_QUERY;
    if (!query && !handle)
        return MMSYSERR_INVALPARAM;
    HWND window = kind == CALLBACK_WINDOW ? reinterpret_cast<HWND>(callback) : nullptr;
    if (window && !IsWindow(window))
        return MMSYSERR_INVALPARAM;
    PcmRequest request{direction, format->nSamplesPerSec, format->nChannels, format->wBitsPerSample, true};
    int error = 0;
    auto stream = openPcm(request, &error);
    // -EINVAL is how a refused format shows; other errors are put down to the device.
    if (!stream)
        return error == -EINVAL ? WAVERR_BADFORMAT : MMSYSERR_NODRIVER;
    if (query)
        return MMSYSERR_NOERROR;
    auto device = std::make_shared<WaveDevice>(direction, *format, window, std::move(stream));
    HANDLE h = handles().insert(device);
    if (!h)
        return MMSYSERR_NOMEM;
    *handle = h;
    device->post({{direction == Direction::Playback ? UINT(MM_WOM_OPEN) : UINT(MM_WIM_OPEN), nullptr}});
    return MMSYSERR_NOERROR;
}

// A recording handle given to a playback call, or the reverse, is treated like an unknown handle.
std::shared_ptr<WaveDevice> WaveDevice::find(HANDLE handle, Direction direction) {
    auto device = std::dynamic_pointer_cast<WaveDevice>(handles().lookup(handle, HandleKind::Other));
    return device && device->direction_ == direction ? device : nullptr;
}

MMRESULT WaveDevice::prepare(WAVEHDR* header, UINT size) {
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(mutex_);
    DWORD flags = loadFlags(header);
    // A queued header belongs to the device, so its flags are left alone until it comes back.
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    storeFlags(header, flags | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::unprepare(WAVEHDR* header, UINT size) {
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(mutex_);
    DWORD flags = loadFlags(header);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    storeFlags(header, flags & ~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

// The header is queued by pointer and not copied, so it and its data must stay in place until
// WHDR_DONE is set. Buffers for recording may be added before it starts.
MMRESULT WaveDevice::enqueue(WAVEHDR* header, UINT size) {
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    {
        std::lock_guard lock(mutex_);
        if (dead_)
            return MMSYSERR_NODRIVER;
        DWORD flags = loadFlags(header);
        if (!(flags & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        if (flags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        if (direction_ == Direction::Capture)
            header->dwBytesRecorded = 0;
        // Both bits change in one store, so a polling application does not see a header that is
        // queued and done at once.
        storeFlags(header, (flags | WHDR_INQUEUE) & ~WHDR_DONE);
        queue_.push_back(header);
    }
    wake_.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::pause(bool on) {
    {
        std::lock_guard lock(mutex_);
        if (dead_)
            return MMSYSERR_NODRIVER;
        // This just records the wish; run() notices that it differs from streamPaused_ and passes
        // it to the stream.
        paused_ = on;
    }
    wake_.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::startInput() {
    {
        std::lock_guard lock(mutex_);
        if (dead_)
            return MMSYSERR_NODRIVER;
        // Starting a recording that already runs must not start the stream again.
        if (!started_)
            startPending_ = true;
        started_ = true;
    }
    wake_.notify_all();
    return MMSYSERR_NOERROR;
}

// Cancels a start not yet carried out and asks for a drop. Raising generation_ makes a read under
// way throw its frames away, so nothing is added to a buffer after it was handed back.
MMRESULT WaveDevice::stopInput() {
    std::vector<Posted> posts;
    {
        std::lock_guard lock(mutex_);
        if (!started_)
            return MMSYSERR_NOERROR;
        started_ = false;
        startPending_ = false;
        dropPending_ = true;
        ++generation_;
        // The buffer being filled comes back with what it holds; empty ones stay queued.
        if (!queue_.empty() && queue_.front()->dwBytesRecorded > 0) {
            markDone(queue_.front(), posts);
            queue_.pop_front();
        }
    }
    wake_.notify_all();
    // Posted after the mutex is released, as in the other calls, so no message is sent while the
    // device is locked.
    post(posts);
    return MMSYSERR_NOERROR;
}

// Hands back every buffer, played or not, and sets the position to 0. A recording is stopped as
// well and needs startInput() again. Setting starved_ lets an underrun in the next write pass
// without being counted as trouble.
MMRESULT WaveDevice::reset() {
    std::vector<Posted> posts;
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        dropPending_ = true;
        started_ = false;
        startPending_ = false;
        handBackAll(posts);
        framesMoved_ = 0;
        framesHeard_ = 0;
        starved_ = true;
    }
    wake_.notify_all();
    post(posts);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::close() {
    bool wasDead;
    {
        std::lock_guard lock(mutex_);
        // After a plain stop, empty recording buffers are still queued and the close is refused; a
        // reset hands them back first.
        if (!dead_ && (!queue_.empty() || !played_.empty()))
            return WAVERR_STILLPLAYING;
        wasDead = dead_;
        closing_ = true;
    }
    wake_.notify_all();
    // The thread uses stream_, so it has to end before the stream goes. Joining also lets it post
    // its last done messages ahead of the close message.
    if (thread_.joinable())
        thread_.join();
    stream_.reset();
    handles().remove(handle(), HandleKind::Other);
    // A device that died has already posted its close message from trouble().
    if (!wasDead)
        post({{closeMessage(), nullptr}});
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::position(MMTIME* time, UINT size) {
    if (!time || size < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    uint64_t frames;
    {
        std::lock_guard lock(mutex_);
        // Playback answers what has been heard, not what was written ahead into the device;
        // recording answers what was read.
        frames = direction_ == Direction::Playback ? framesHeard_ : framesMoved_;
    }
    switch (time->wType) {
    case TIME_SAMPLES: time->u.sample = static_cast<DWORD>(frames); break;
    // The product is formed in 64 bits before it is cut down: 22050 frames at 44100 Hz give 500
    // ms.
    case TIME_MS: time->u.ms = static_cast<DWORD>(frames * 1000 / format_.nSamplesPerSec); break;
    default:
        // A kind the device does not keep is answered in bytes, as the
        // documented behaviour says.
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(frames * format_.nBlockAlign);
        break;
    }
    return MMSYSERR_NOERROR;
}

// Call with mutex_ held. From this store on the application may reuse or free the header, so
// afterwards only its address is used, for the message that posts collects for later.
void WaveDevice::markDone(WAVEHDR* header, std::vector<Posted>& posts) {
    storeFlags(header, (loadFlags(header) | WHDR_DONE) & ~WHDR_INQUEUE);
    posts.push_back({doneMessage(), header});
}

// Buffers in played_ were written before those in queue_, so this order returns them as they were
// queued.
void WaveDevice::handBackAll(std::vector<Posted>& posts) {
    for (auto& p : played_)
        markDone(p.header, posts);
    played_.clear();
    for (WAVEHDR* h : queue_)
        markDone(h, posts);
    queue_.clear();
    headOffset_ = 0;
}

void WaveDevice::post(const std::vector<Posted>& posts) {
    if (!window_)
        return;
    for (const Posted& p : posts)
        PostMessageA(window_, p.message, reinterpret_cast<WPARAM>(handle()), reinterpret_cast<LPARAM>(p.header));
}

// The mutex is held except around stream calls and posting. After each request the loop starts
// over, since anything may have changed while it was released.
void WaveDevice::run() {
    std::unique_lock lock(mutex_);
    std::vector<Posted> posts;
    while (!closing_) {
        // The drop comes before the start, so a stop followed quickly by a start first clears the
        // old data and then runs. The flag is cleared before unlocking so that a request arriving
        // during the drop is kept for the next round.
        if (dropPending_) {
            dropPending_ = false;
            lock.unlock();
            stream_->drop();
            lock.lock();
            continue;
        }
        if (startPending_) {
            startPending_ = false;
            lock.unlock();
            stream_->start();
            lock.lock();
            continue;
        }
        if (paused_ != streamPaused_) {
            bool on = paused_;
            streamPaused_ = on;
            lock.unlock();
            stream_->pause(on);
            lock.lock();
            continue;
        }
        bool worked = false;
        // A dead device does no more steps; its thread idles until it is closed.
        if (!dead_)
            worked = direction_ == Direction::Playback ? playStep(lock, posts) : recordStep(lock, posts);
        if (!posts.empty()) {
            lock.unlock();
            post(posts);
            posts.clear();
            lock.lock();
        }
        // The flags are looked at again because the mutex may have been released for posting, and
        // a wake-up in that time found nobody waiting. The short timeout is needed too, as the
        // stream does not signal wake_ when it has room or data.
        if (!worked && !closing_ && !dropPending_ && !startPending_)
            wake_.wait_for(lock, kIdleWait);
    }
}

// One round of playback: copies a step from the front buffer, writes it with the mutex released,
// then works out what has been heard and hands back the buffers that ended by then. Answers true
// when the loop should go on without sleeping.
bool WaveDevice::playStep(std::unique_lock<std::mutex>& lock, std::vector<Posted>& posts) {
    if (paused_)
        return false;
    const unsigned align = format_.nBlockAlign;
    unsigned long frames = 0;
    // Buffers without a whole frame left, empty ones included, are passed over; their end is the
    // current frame count, so they come back in turn after the sound before them.
    while (!queue_.empty()) {
        WAVEHDR* front = queue_.front();
        frames = std::min<unsigned long>((front->dwBufferLength - headOffset_) / align, kStepFrames);
        if (frames > 0)
            break;
        // Written through (a trailing part of a sample block is never played).
        played_.push_back({front, framesMoved_});
        queue_.pop_front();
        headOffset_ = 0;
    }
    // Copied under the mutex so that the write does not touch the application's memory, which a
    // reset may hand back meanwhile.
    if (frames > 0)
        std::memcpy(staging_.data(), queue_.front()->lpData + headOffset_, frames * align);
    bool idle = queue_.empty();
    uint64_t generation = generation_;
    lock.unlock();
    long moved = frames > 0 ? stream_->transfer(staging_.data(), frames) : 0;
    if (idle && !played_.empty())
        stream_->start();  // the last bytes play even when they fill less than the device's start threshold
    // Asked after the transfer, so the frames just written are included and match framesMoved_
    // below.
    long pending = stream_->pending();
    lock.lock();
    // A reset came in between: the front buffer is gone and the counts are 0, so these results
    // must not be added. The loop goes on to the requested drop.
    if (generation != generation_)
        return true;
    if (moved < 0) {
        if (moved == -EPIPE && starved_) {
            // Ran dry while the application had nothing queued: not trouble.
            lock.unlock();
            stream_->recover(static_cast<int>(moved));
            lock.lock();
            starved_ = false;
            // headOffset_ has not moved, so the next step offers the same frames again.
            return true;
        }
        trouble(lock, moved, posts);
        return true;
    }
    if (moved > 0) {
        troubles_ = 0;
        starved_ = false;
        // The device may take less than offered: if 882 of 1024 frames go in at 4 bytes each, the
        // offset grows by 3528 and the rest follows in a later step.
        headOffset_ += static_cast<DWORD>(moved) * align;
        framesMoved_ += static_cast<uint64_t>(moved);
        // A buffer of 4098 bytes with 4-byte frames ends here after 4096. It waits in played_ with
        // the frame count at its end, since written does not yet mean heard.
        if (!queue_.empty() && (queue_.front()->dwBufferLength - headOffset_) < align) {
            played_.push_back({queue_.front(), framesMoved_});
            queue_.pop_front();
            headOffset_ = 0;
        }
    }
    if (idle)
        starved_ = true;
    // With 3072 frames written and 2048 pending, 1024 have been heard: a buffer ending at frame
    // 1024 comes back now, one ending at 2048 has to wait.
    uint64_t heard = framesMoved_ > static_cast<uint64_t>(pending) ? framesMoved_ - static_cast<uint64_t>(pending) : 0;
    // The larger value is kept so that a wavering delay cannot make the position run backwards.
    framesHeard_ = std::max(framesHeard_, heard);
    bool retired = false;
    while (!played_.empty() && played_.front().endFrame <= framesHeard_) {
        markDone(played_.front().header, posts);
        played_.pop_front();
        retired = true;
    }
    if (retired && played_.empty() && queue_.empty()) {
        // Everything queued has played.
        lock.unlock();
        stream_->finish();
        lock.lock();
        starved_ = false;
    }
    return moved > 0 || retired;
}

// One round of recording: reads into staging_ with the mutex released, then appends to the front
// buffer and hands it back when it is full.
bool WaveDevice::recordStep(std::unique_lock<std::mutex>& lock, std::vector<Posted>& posts) {
    if (!started_)
        return false;
    const unsigned align = format_.nBlockAlign;
    unsigned long frames = kStepFrames;
    if (!queue_.empty()) {
        WAVEHDR* front = queue_.front();
        frames = std::min<unsigned long>((front->dwBufferLength - front->dwBytesRecorded) / align, kStepFrames);
    }
    uint64_t generation = generation_;
    lock.unlock();
    // With no buffer queued the device is still read, so that it does not
    // overrun; those bytes are lost, as the application gave no room.
    long moved = frames > 0 ? stream_->transfer(staging_.data(), frames) : 0;
    lock.lock();
    // A stop or reset has already handed the buffer back, so the frames read belong to nobody.
    if (generation != generation_)
        return true;
    if (moved < 0) {
        trouble(lock, moved, posts);
        return true;
    }
    // Nothing to read yet, so the loop sleeps. With frames at 0 the front buffer has no room for a
    // whole frame, and the step goes on to hand it back.
    if (moved == 0 && frames > 0)
        return false;
    troubles_ = 0;
    // Frames read while no buffer was queued count too, so the position keeps up with the time
    // recorded.
    framesMoved_ += static_cast<uint64_t>(moved);
    if (!queue_.empty()) {
        WAVEHDR* front = queue_.front();
        std::memcpy(front->lpData + front->dwBytesRecorded, staging_.data(), static_cast<size_t>(moved) * align);
        front->dwBytesRecorded += static_cast<DWORD>(moved) * align;
        if (front->dwBufferLength - front->dwBytesRecorded < align) {
            markDone(front, posts);
            queue_.pop_front();
        }
    }
    return true;
}

// Entered and left with the mutex held. The first failure is answered with one attempt to recover;
// a second with no successful step between them, or a failed attempt, makes the device dead.
void WaveDevice::trouble(std::unique_lock<std::mutex>& lock, long error, std::vector<Posted>& posts) {
    ++troubles_;
    lock.unlock();
    int recovered = troubles_ > 1 ? -1 : stream_->recover(static_cast<int>(error));
    if (recovered == 0 && direction_ == Direction::Capture)
        stream_->start();  // a recovered recording stands prepared, not running
    lock.lock();
    if (recovered == 0)
        return;
    dead_ = true;
    started_ = false;
    // The done messages go into posts ahead of the close message, so the application gets its
    // buffers back before it hears that the device has gone.
    handBackAll(posts);
    posts.push_back({closeMessage(), nullptr});
}

}  // namespace lh::winmm

// ---- the calls ----

using lh::winmm::Direction;
using lh::winmm::WaveDevice;

namespace {

// Finds out by opening a stream in a modest format, which is closed again at once. Any failure to
// open counts as no device.
UINT deviceCount(Direction direction) {
    lh::winmm::PcmRequest probe{direction, 11025, 1, 8, true};
    return lh::winmm::openPcm(probe) ? 1 : 0;
}

template <class H>
std::shared_ptr<WaveDevice> outDevice(H h) {
    return WaveDevice::find(reinterpret_cast<HANDLE>(h), Direction::Playback);
}
template <class H>
std::shared_ptr<WaveDevice> inDevice(H h) {
    return WaveDevice::find(reinterpret_cast<HANDLE>(h), Direction::Capture);
}

}  // namespace

extern "C" {

UINT WINAPI waveOutGetNumDevs(void) { return deviceCount(Direction::Playback); }
UINT WINAPI waveInGetNumDevs(void) { return deviceCount(Direction::Capture); }

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT out, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR,
                            DWORD flags) {
    HANDLE h = nullptr;
    // A null out is passed on as a null handle pointer, which open() accepts for a format query
    // and refuses otherwise.
    MMRESULT r = WaveDevice::open(Direction::Playback, deviceId, format, callback, flags, out ? &h : nullptr);
    if (r == MMSYSERR_NOERROR && out)
        *out = reinterpret_cast<HWAVEOUT>(h);
    return r;
}

MMRESULT WINAPI waveInOpen(LPHWAVEIN in, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR,
                           DWORD flags) {
    HANDLE h = nullptr;
    MMRESULT r = WaveDevice::open(Direction::Capture, deviceId, format, callback, flags, in ? &h : nullptr);
    if (r == MMSYSERR_NOERROR && in)
        *in = reinterpret_cast<HWAVEIN>(h);
    return r;
}

// d shares ownership for the length of the call. close() depends on this: it removes the handle
// and still uses the object afterwards.
#define LH_WAVE_CALL(finder, device, call)      \
    auto d = finder(device);                    \
    return d ? d->call : MMSYSERR_INVALHANDLE

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) { LH_WAVE_CALL(outDevice, h, prepare(header, size)); }
MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) { LH_WAVE_CALL(outDevice, h, unprepare(header, size)); }
MMRESULT WINAPI waveOutWrite(HWAVEOUT h, LPWAVEHDR header, UINT size) { LH_WAVE_CALL(outDevice, h, enqueue(header, size)); }
MMRESULT WINAPI waveOutPause(HWAVEOUT h) { LH_WAVE_CALL(outDevice, h, pause(true)); }
MMRESULT WINAPI waveOutRestart(HWAVEOUT h) { LH_WAVE_CALL(outDevice, h, pause(false)); }
MMRESULT WINAPI waveOutReset(HWAVEOUT h) { LH_WAVE_CALL(outDevice, h, reset()); }
MMRESULT WINAPI waveOutClose(HWAVEOUT h) { LH_WAVE_CALL(outDevice, h, close()); }
MMRESULT WINAPI waveOutGetPosition(HWAVEOUT h, LPMMTIME time, UINT size) { LH_WAVE_CALL(outDevice, h, position(time, size)); }

MMRESULT WINAPI waveInPrepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size) { LH_WAVE_CALL(inDevice, h, prepare(header, size)); }
MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size) { LH_WAVE_CALL(inDevice, h, unprepare(header, size)); }
MMRESULT WINAPI waveInAddBuffer(HWAVEIN h, LPWAVEHDR header, UINT size) { LH_WAVE_CALL(inDevice, h, enqueue(header, size)); }
MMRESULT WINAPI waveInStart(HWAVEIN h) { LH_WAVE_CALL(inDevice, h, startInput()); }
// Returns just the buffer partly filled; waveInReset below returns the untouched ones as well.
MMRESULT WINAPI waveInStop(HWAVEIN h) { LH_WAVE_CALL(inDevice, h, stopInput()); }
MMRESULT WINAPI waveInReset(HWAVEIN h) { LH_WAVE_CALL(inDevice, h, reset()); }
MMRESULT WINAPI waveInClose(HWAVEIN h) { LH_WAVE_CALL(inDevice, h, close()); }
MMRESULT WINAPI waveInGetPosition(HWAVEIN h, LPMMTIME time, UINT size) { LH_WAVE_CALL(inDevice, h, position(time, size)); }

#undef LH_WAVE_CALL

}  // extern "C"
