/*
 * Records a voice note from the wave input into a raw sample file, plays it back and, on save,
 * turns it into a WAV file. The recorder takes over the dialog window's procedure because the wave
 * devices report finished buffers as messages to that window; these messages, the timers and the
 * button commands move one state between idle, recording and playing. Samples reach the temporary
 * file as buffers fill, the player reads them back from it, and the writer wraps them in RIFF
 * chunks. Recording and playing need a successful Init first; Close ends both, deletes the raw
 * file and reports the result to the dialog.
 */
#include "slide_show/VoiceNote.h"

#include "slide_show/SlideShowSession.h"

#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "support/ModuleShell.h"
#include "winmm/acm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace slide_show {

namespace {

// String resource ids. ShowTime uses the first three as printf formats, so their texts must take
// an unsigned long followed by a double.
constexpr int kStrRecording = 7016, kStrIdle = 7017, kStrPlaying = 7018, kStrNoDevice = 7019,
              kStrChooseFormat = 7021, kStrCaption = 51;
// Samples are copied from the raw file in blocks of this size, so a long note is never held in
// memory whole.
constexpr DWORD kCopyBlock = 32000;
// The bytes a RIFF file spends besides the samples and the format: the RIFF
// and chunk headers, the sample count, the padding.
constexpr uint64_t kRiffOverhead = 12 + 8 + 8 + 4 + 8 + 2;

// The recorder the dialog's window procedure reaches; one dialog is open at a time.
VoiceRecorder* g_recorder = nullptr;

// A compressed format can carry extra bytes after WAVEFORMATEX, so format blocks get the largest
// size the ACM reports. If the query fails or gives less than the bare structure, the bare
// structure's size is used.
DWORD largestFormatSize() {
    DWORD size = 0;
    if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size) != MMSYSERR_NOERROR || size < sizeof(WAVEFORMATEX))
        size = sizeof(WAVEFORMATEX);
    return size;
}

// Calls come in pairs, 1 before the work and 0 after it; a return between the two would leave the
// first one unanswered.
void busy(int on) { InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, on, 0, 0); }

// Resetting the handle makes a second call harmless, which CloseDataFile relies on because several
// paths reach it.
void closeHandle(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

// Rounds down to a multiple of the sample block, so a buffer never ends inside a sample: 10 bytes
// at alignment 4 give 10 / 4 * 4 = 8. An alignment of 0 leaves the limit as it is.
DWORD wholeBlocks(DWORD limit, WORD alignment) { return alignment ? limit / alignment * alignment : limit; }

}  // namespace

// ---- WavFileWriter ----

WavFileWriter::WavFileWriter(const char* dataPath, uint64_t dataLength) : length_(dataLength) {
    lstrcpynA(data_, dataPath ? dataPath : "", MAX_PATH);
}

WavFileWriter::~WavFileWriter() {
    if (format_) {
        GlobalUnlock(format_);
        GlobalFree(format_);
    }
}

// Keeps its own copy, locked for the writer's lifetime, so the caller may unlock or free the
// source at once. A null or too short format leaves formatBytes_ null, and Write then refuses to
// start.
void WavFileWriter::SetFormat(const void* format, DWORD size) {
    if (format_) {
        GlobalUnlock(format_);
        GlobalFree(format_);
        format_ = nullptr;
        formatBytes_ = nullptr;
    }
    formatSize_ = 0;
    if (!format || size < sizeof(WAVEFORMATEX))
        return;
    format_ = GlobalAlloc(GHND, size);
    if (!format_)
        return;
    formatBytes_ = GlobalLock(format_);
    std::memcpy(formatBytes_, format, size);
    formatSize_ = size;
}

// Returns 1 when the whole file was written and 0 otherwise. The refusals come before busy(1), so
// from there on every path runs down to busy(0).
int WavFileWriter::Write(const char* outputPath) {
    lstrcpynA(output_, outputPath ? outputPath : "", MAX_PATH);
    if (length_ == 0 || !output_[0] || !formatBytes_)
        return 0;
    // RIFF sizes are 32 bits: a longer note cannot be written as one.
    if (length_ + formatSize_ + kRiffOverhead > 0xFFFFFFFFull) {
        output_[0] = '\0';
        return 0;
    }
    busy(1);
    HANDLE data = CreateFileA(data_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HMMIO file = data == INVALID_HANDLE_VALUE ? nullptr : mmioOpenA(output_, nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
    bool ok = file != nullptr;
    MMCKINFO riff{}, chunk{};
    // Once one step has failed, ok stays false and later calls write nothing, so the result needs
    // testing only at the end.
    auto put = [&](const void* bytes, LONG count) {
        ok = ok && mmioWrite(file, static_cast<const char*>(bytes), count) == count;
    };
    if (ok) {
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        ok = mmioCreateChunk(file, &riff, MMIO_CREATERIFF) == MMSYSERR_NOERROR;
    }
    if (ok) {
        chunk = MMCKINFO{};
        chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
        ok = mmioCreateChunk(file, &chunk, 0) == MMSYSERR_NOERROR;
        // The whole block is written, not just WAVEFORMATEX, so any extra bytes of the format go
        // into the file too.
        put(formatBytes_, LONG(formatSize_));
        ok = ok && mmioAscend(file, &chunk, 0) == MMSYSERR_NOERROR;
    }
    if (ok) {
        const auto* format = static_cast<const WAVEFORMATEX*>(formatBytes_);
        const double perSecond = format->nAvgBytesPerSec ? double(format->nAvgBytesPerSec) : 1.0;
        // Length in seconds times the sample rate: 22050 bytes at 11025 bytes a second are 2.0 s,
        // and at 11025 samples a second that makes 22050 samples. A byte rate of 0 is replaced by
        // 1 to avoid dividing by zero.
        const DWORD samples = DWORD(double(length_) / perSecond * double(format->nSamplesPerSec));
        chunk = MMCKINFO{};
        chunk.ckid = mmioFOURCC('f', 'a', 'c', 't');
        ok = mmioCreateChunk(file, &chunk, 0) == MMSYSERR_NOERROR;
        put(&samples, sizeof samples);
        ok = ok && mmioAscend(file, &chunk, 0) == MMSYSERR_NOERROR;
    }
    if (ok) {
        chunk = MMCKINFO{};
        chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
        ok = mmioCreateChunk(file, &chunk, 0) == MMSYSERR_NOERROR;
        std::vector<char> block(kCopyBlock);
        DWORD got = 0;
        while (ok && ReadFile(data, block.data(), kCopyBlock, &got, nullptr) && got > 0)
            put(block.data(), LONG(got));
        // Ascending fills in the size of each chunk, so the inner data chunk has to be finished
        // before the RIFF chunk around it.
        ok = ok && mmioAscend(file, &chunk, 0) == MMSYSERR_NOERROR && mmioAscend(file, &riff, 0) == MMSYSERR_NOERROR;
    }
    // With MMIO_ALLOCBUF the last bytes may be written only on closing, so a failed close counts
    // as a failed write.
    if (file && mmioClose(file, 0) != MMSYSERR_NOERROR)
        ok = false;
    closeHandle(data);
    if (!ok) {
        DeleteFileA(output_);
        output_[0] = '\0';
    }
    busy(0);
    return ok ? 1 : 0;
}

// ---- WavePlayer ----

WavePlayer::~WavePlayer() {
    Halt();
    for (int i = 0; i < 2; ++i)
        if (blocks_[i]) {
            GlobalUnlock(blocks_[i]);
            GlobalFree(blocks_[i]);
        }
    if (formatCopy_) {
        GlobalUnlock(formatCopy_);
        GlobalFree(formatCopy_);
    }
}

// Gets the player ready for Open, with its own copy of the format. The file handle is only
// borrowed: the player never closes it. A nonzero reset starts again at the first byte with buffer
// 0.
int WavePlayer::Prepare(HWND window, HGLOBAL format, HANDLE dataFile, uint64_t dataLength, int reset) {
    window_ = window;
    // Cleared first, so that Open refuses after any early return below.
    ready_ = false;
    if (reset) {
        next_ = 0;
        position_ = 0;
    }
    if (!format || dataFile == INVALID_HANDLE_VALUE || waveOutGetNumDevs() == 0) {
        ResLibrary::MessageBox(kStrNoDevice, window, kStrCaption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    const SIZE_T size = GlobalSize(format);
    if (formatCopy_) {
        GlobalUnlock(formatCopy_);
        GlobalFree(formatCopy_);
    }
    formatCopy_ = GlobalAlloc(GHND, size);
    if (!formatCopy_)
        return 0;
    format_ = static_cast<WAVEFORMATEX*>(GlobalLock(formatCopy_));
    std::memcpy(format_, GlobalLock(format), size);
    GlobalUnlock(format);
    formatSize_ = DWORD(size);
    data_ = dataFile;
    dataLength_ = dataLength;
    for (int i = 0; i < 2; ++i) {
        // The two output buffers are allocated once, stay locked and are reused by later notes;
        // the destructor frees them.
        if (!blocks_[i]) {
            blocks_[i] = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, kVoiceOutputBuffer);
            if (!blocks_[i])
                return 0;
            buffers_[i] = static_cast<char*>(GlobalLock(blocks_[i]));
        }
    }
    ready_ = true;
    return 1;
}

// Returns 1 if the device is open, including when it already was, and 0 if Prepare has not
// succeeded or the device refuses. CALLBACK_WINDOW sends the buffer messages to the window given
// to Prepare.
int WavePlayer::Open() {
    if (!ready_ || out_)
        return out_ ? 1 : 0;
    if (waveOutOpen(&out_, WAVE_MAPPER, format_, reinterpret_cast<DWORD_PTR>(window_), 0,
                    CALLBACK_WINDOW | WAVE_ALLOWSYNC) != MMSYSERR_NOERROR) {
        out_ = nullptr;
        return 0;
    }
    return 1;
}

// Must run after Prepare and before QueueNext, since ReadChunk takes its read size from
// outputLength_. It clears the headers, prepared flags included, so no buffer may be with the
// device at this time.
int WavePlayer::PrepareBuffers() {
    outputLength_ = wholeBlocks(kVoiceOutputBuffer, format_ ? format_->nBlockAlign : 1);
    for (int i = 0; i < 2; ++i) {
        headers_[i] = WAVEHDR{};
        headers_[i].lpData = buffers_[i];
        headers_[i].dwBufferLength = outputLength_;
    }
    return 1;
}

// Reads into the buffer that is next in turn and leaves the byte count in chunk_. With 8000-byte
// buffers and 18000 bytes of data, position 16000 asks for 2000 bytes and position 18000 returns
// 0.
int WavePlayer::ReadChunk(uint64_t position) {
    chunk_ = 0;
    if (position >= dataLength_ || data_ == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD wanted = DWORD(std::min<uint64_t>(outputLength_, dataLength_ - position));
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(position);
    DWORD got = 0;
    if (!SetFilePointerEx(data_, at, nullptr, FILE_BEGIN) || !ReadFile(data_, buffers_[next_], wanted, &got, nullptr))
        return 0;
    chunk_ = got;
    return got > 0 ? 1 : 0;
}

// Returns 0 when there is no device or it refuses the buffer, 1 when there is nothing more to
// read, and 2 when a buffer was queued. Only on 2 do the position and the caller's count advance.
int WavePlayer::QueueNext(uint64_t* count) {
    if (!out_)
        return 0;
    if (!ReadChunk(position_))
        return 1;
    WAVEHDR& h = headers_[next_];
    // A header used before has to be unprepared before it is cleared, because clearing it loses
    // the prepared flag.
    if (h.dwFlags & WHDR_PREPARED)
        waveOutUnprepareHeader(out_, &h, sizeof h);
    h = WAVEHDR{};
    h.lpData = buffers_[next_];
    h.dwBufferLength = chunk_;
    if (waveOutPrepareHeader(out_, &h, sizeof h) != MMSYSERR_NOERROR || waveOutWrite(out_, &h, sizeof h) != MMSYSERR_NOERROR)
        return 0;
    position_ += chunk_;
    if (count)
        *count += chunk_;
    // Flips between 0 and 1, so the next read fills the buffer that was not just handed to the
    // device.
    next_ ^= 1;
    return 2;
}

// Can be called at any time, since it does nothing without an open device.
void WavePlayer::Halt() {
    if (!out_)
        return;
    waveOutPause(out_);
    // The reset makes the device give back its queued buffers; headers still in the queue could
    // not be unprepared, nor the device closed.
    waveOutReset(out_);
    for (WAVEHDR& h : headers_)
        if (h.dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(out_, &h, sizeof h);
    waveOutClose(out_);
    out_ = nullptr;
}

// ---- VoiceRecorder ----

VoiceRecorder::VoiceRecorder(VoiceNoteView* view) : view_(view) {
    // WindowProc is static and finds the recorder through this pointer, so it is set before the
    // window procedure is replaced.
    g_recorder = this;
    if (HWND w = view_ ? view_->Window() : nullptr)
        oldProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
}

// Closes first, while the window still belongs to this recorder, then restores the old procedure
// if the window still exists. The global pointer is cleared only if no newer recorder has taken
// it.
VoiceRecorder::~VoiceRecorder() {
    if (!closed_)
        Close(1);
    HWND w = view_ ? view_->Window() : nullptr;
    if (w && oldProc_ && IsWindow(w))
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
    if (g_recorder == this)
        g_recorder = nullptr;
}

// A 0 from OnWindowMessage means the message is used up; everything else goes on to the procedure
// the dialog had before, or to the system default if there is none.
LRESULT CALLBACK VoiceRecorder::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    VoiceRecorder* r = g_recorder;
    if (r && r->OnWindowMessage(message, wParam, lParam) == 0)
        return 0;
    WNDPROC old = r ? r->oldProc_ : nullptr;
    return old ? CallWindowProcA(old, window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

WAVEFORMATEX VoiceRecorder::Format() const {
    WAVEFORMATEX f{};
    if (format_) {
        std::memcpy(&f, GlobalLock(format_), sizeof f);
        GlobalUnlock(format_);
    }
    return f;
}

// Sets 8-bit mono PCM at 11025 Hz. One byte per sample makes the byte rate 11025 as well, so ten
// seconds take 110250 bytes.
void VoiceRecorder::SetDefaultFormat() {
    formatSize_ = largestFormatSize();
    if (!format_)
        format_ = GlobalAlloc(GHND, formatSize_);
    if (!format_)
        return;
    auto* f = static_cast<WAVEFORMATEX*>(GlobalLock(format_));
    std::memset(f, 0, formatSize_);
    *f = {WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    GlobalUnlock(format_);
    ReadFormatNames();
}

// Asks the ACM for the display names of the current format. A name whose query fails keeps its
// earlier text.
void VoiceRecorder::ReadFormatNames() {
    if (!format_)
        return;
    auto* f = static_cast<WAVEFORMATEX*>(GlobalLock(format_));
    ACMFORMATTAGDETAILSA tag{};
    tag.cbStruct = sizeof tag;
    tag.dwFormatTag = f->wFormatTag;
    if (acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG) == MMSYSERR_NOERROR)
        lstrcpynA(tagName_, tag.szFormatTag, MAX_PATH);
    ACMFORMATDETAILSA details{};
    details.cbStruct = sizeof details;
    details.dwFormatTag = f->wFormatTag;
    details.pwfx = f;
    details.cbwfx = formatSize_;
    if (acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT) == MMSYSERR_NOERROR)
        lstrcpynA(formatName_, details.szFormat, MAX_PATH);
    GlobalUnlock(format_);
}

void VoiceRecorder::ShowFormat() {
    char text[2 * MAX_PATH + 4];
    std::snprintf(text, sizeof text, "%s: %s", tagName_, formatName_);
    view_->SetFieldText(1, text);
}

void VoiceRecorder::SetButtons(bool play, bool stop, bool record, bool format, bool save) {
    view_->EnableButton("audio_play", play);
    view_->EnableButton("audio_stop", stop);
    view_->EnableButton("audio_record", record);
    view_->EnableButton("audio_setting", format);
    view_->EnableButton("audio_save", save);
}

void VoiceRecorder::SetFormatForTesting(const WAVEFORMATEX& format) {
    if (!format_)
        return;
    auto* f = static_cast<WAVEFORMATEX*>(GlobalLock(format_));
    *f = format;
    GlobalUnlock(format_);
    ReadFormatNames();
}

// Resets the state and allocates what recording needs. If there is no input device, or a buffer or
// the path cannot be had, initialised_ is not set here and all buttons are off.
void VoiceRecorder::Init() {
    idleLength_ = recorded_ = running_ = 0;
    stopTime_ = lastBufferTime_ = 0;
    deviceOpen_ = playing_ = keepRecording_ = false;
    state_ = Idle;
    closed_ = false;
    SetDefaultFormat();
    if (waveInGetNumDevs() == 0) {
        ResLibrary::MessageBox(kStrNoDevice, view_->Window(), kStrCaption, MB_OK | MB_ICONEXCLAMATION);
        SetButtons(false, false, false, false, false);
        return;
    }
    bool ok = format_ != nullptr;
    for (int i = 0; ok && i < 2; ++i) {
        if (!inputBlocks_[i])
            inputBlocks_[i] = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, kVoiceInputBuffer);
        ok = inputBlocks_[i] != nullptr;
        if (ok && !inputBuffers_[i])
            inputBuffers_[i] = static_cast<char*>(GlobalLock(inputBlocks_[i]));
    }
    // The path asked for with 1 holds the raw samples while the dialog is open; the one asked for
    // with 0 is the finished note that Save writes.
    ok = ok && GetVoiceNoteTempPath(dataPath_, 1);
    CloseDataFile();
    if (!ok) {
        SetButtons(false, false, false, false, false);
        return;
    }
    initialised_ = true;
    ShowFormat();
    ShowTime();
    SetButtons(false, false, true, true, false);
}

// Hands the next input buffer to the device and switches to the other one. The headers must
// already be prepared.
void VoiceRecorder::QueueInput() {
    WAVEHDR& h = inputHeaders_[nextInput_];
    waveInAddBuffer(in_, &h, sizeof h);
    nextInput_ ^= 1;
}

// Starts a new recording from the idle state only. The order is open, prepare, queue one buffer,
// create the file, then start, so that the device has somewhere to write from its first sample.
void VoiceRecorder::Record() {
    if (!initialised_ || state_ != Idle)
        return;
    nextInput_ = 0;
    running_ = 0;
    recorded_ = 0;
    auto* f = static_cast<WAVEFORMATEX*>(GlobalLock(format_));
    const MMRESULT opened = waveInOpen(&in_, WAVE_MAPPER, f, reinterpret_cast<DWORD_PTR>(view_->Window()), 0,
                                       CALLBACK_WINDOW | WAVE_ALLOWSYNC);
    const WORD alignment = f->nBlockAlign;
    GlobalUnlock(format_);
    if (opened != MMSYSERR_NOERROR) {
        in_ = nullptr;
        return;
    }
    deviceOpen_ = true;
    // Full buffers hold whole sample blocks. OnInputData also compares against this length to tell
    // full buffers from partial ones.
    inputLength_ = wholeBlocks(kVoiceInputBuffer, alignment);
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        inputHeaders_[i] = WAVEHDR{};
        inputHeaders_[i].lpData = inputBuffers_[i];
        inputHeaders_[i].dwBufferLength = inputLength_;
        ok = ok && waveInPrepareHeader(in_, &inputHeaders_[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    }
    if (ok) {
        QueueInput();
        // An earlier note is gone before a new recording starts, so no stale note is ever embedded.
        char note[MAX_PATH] = "";
        if (GetVoiceNoteTempPath(note, 0))
            DeleteFileA(note);
        DeleteFileA(dataPath_);
        data_ = CreateFileA(dataPath_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ok = data_ != INVALID_HANDLE_VALUE && waveInStart(in_) == MMSYSERR_NOERROR;
    }
    if (!ok) {
        // The reset returns a buffer that is already queued, so that CloseDevice can unprepare its
        // header.
        waveInReset(in_);
        CloseDevice();
        return;
    }
    // The start counts as the arrival time of a buffer before the first, giving OnInputData a base
    // if the stop falls within the first buffer.
    lastBufferTime_ = startTime_ = GetTickCount();
    keepRecording_ = true;
    state_ = Recording;
    SetTimer(view_->Window(), kVoiceShowTimer, 250, nullptr);
    ShowTime();
    // With the second buffer waiting, the device can go on recording while the first is being
    // written to disk.
    QueueInput();
    SetButtons(false, true, false, false, false);
}

// A short write counts as failure, and zero bytes count as success without touching the file.
bool VoiceRecorder::AppendData(const char* bytes, DWORD count) {
    DWORD written = 0;
    if (count == 0)
        return true;
    return data_ != INVALID_HANDLE_VALUE && WriteFile(data_, bytes, count, &written, nullptr) && written == count;
}

void VoiceRecorder::OnInputData(WAVEHDR* header) {
    // Partly filled buffers, such as those a reset hands back, are ignored, as is anything
    // arriving once the recording has ended.
    if (!header || header->dwBytesRecorded != inputLength_ || state_ != Recording)
        return;
    const DWORD now = GetTickCount();
    if (keepRecording_) {
        if (!AppendData(header->lpData, inputLength_)) {
            // The disk refused the samples: the recording ends with what was written.
            keepRecording_ = false;
            EndInput();
            return;
        }
        running_ += inputLength_;
        lastBufferTime_ = now;
        // The same header goes straight back to the device, so the two buffers keep circling until
        // a stop is requested.
        waveInAddBuffer(in_, header, sizeof(WAVEHDR));
        return;
    }
    // Only the share of this buffer recorded before the stop is kept, in whole sample blocks.
    uint64_t share = 0;
    if (now != lastBufferTime_) {
        const uint64_t before = stopTime_ > lastBufferTime_ ? uint64_t(stopTime_ - lastBufferTime_) : 0;
        // Assumes the buffer filled evenly over time. With 8000-byte buffers, the last arrival at
        // 1000 ms, the stop at 1300 and this arrival at 1800, 300 * 8000 / 800 = 3000 bytes are
        // kept.
        share = std::min<uint64_t>(inputLength_, before * inputLength_ / uint64_t(now - lastBufferTime_));
    } else if (stopTime_ > lastBufferTime_) {
        share = inputLength_;
    }
    const auto* f = static_cast<const WAVEFORMATEX*>(GlobalLock(format_));
    const uint64_t alignment = f->nBlockAlign ? f->nBlockAlign : 1;
    GlobalUnlock(format_);
    // Trims so that the whole file, not just this share, ends on a block: with 8000 bytes written,
    // a share of 3001 and alignment 4, 11001 % 4 = 1 is taken off, leaving 3000.
    const uint64_t over = (running_ + share) % alignment;
    share = share >= over ? share - over : 0;
    if (AppendData(header->lpData, DWORD(share)))
        running_ += share;
    EndInput();
}

void VoiceRecorder::EndInput() {
    // Length and state are set before CloseDevice, whose ShowTime then shows the final length and
    // does not ask the device for its position.
    idleLength_ = running_;
    state_ = Idle;
    if (in_)
        waveInReset(in_);
    KillTimer(view_->Window(), kVoiceShowTimer);
    CloseDevice();
    // Comes after CloseDevice because that is where recorded_ gets its new value.
    SetButtons(recorded_ > 0, false, true, true, recorded_ > 0);
}

// Unprepares the headers before closing the device, and fixes the length that Play and Save will
// use. Closing the file here lets Play open it again for reading.
void VoiceRecorder::CloseDevice() {
    if (in_) {
        for (WAVEHDR& h : inputHeaders_)
            if (h.dwFlags & WHDR_PREPARED)
                waveInUnprepareHeader(in_, &h, sizeof h);
    }
    recorded_ = running_;
    CloseDataFile();
    ShowTime();
    if (in_)
        waveInClose(in_);
    in_ = nullptr;
    deviceOpen_ = false;
}

void VoiceRecorder::CloseDataFile() { closeHandle(data_); }

// While recording, this only notes the time: the buffer being filled still holds wanted samples,
// and OnInputData finishes the job when it arrives. Playback stops at once.
void VoiceRecorder::Stop() {
    if (state_ == Recording) {
        keepRecording_ = false;
        stopTime_ = GetTickCount();
        return;
    }
    // Set before Halt, so the buffer messages the reset causes find the idle state and queue
    // nothing more.
    state_ = Idle;
    playing_ = false;
    player_.Halt();
    KillTimer(view_->Window(), kVoiceShowTimer);
    ShowTime();
    if (initialised_)
        SetButtons(recorded_ > 0, false, true, true, recorded_ > 0);
}

// Plays the recorded samples from the start. Only one buffer is queued here; each MM_WOM_DONE then
// makes OnWindowMessage queue the next.
void VoiceRecorder::Play() {
    if (!initialised_ || state_ != Idle || recorded_ == 0)
        return;
    running_ = 0;
    // A handle left from an earlier playback is used again; the player sets the read position
    // itself before each read.
    if (data_ == INVALID_HANDLE_VALUE)
        data_ = CreateFileA(dataPath_, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!player_.Prepare(view_->Window(), format_, data_, recorded_, 1) || !player_.Open())
        return;
    deviceOpen_ = true;
    player_.PrepareBuffers();
    state_ = Playing;
    if (player_.QueueNext(&running_) != 2) {
        state_ = Idle;
        player_.Halt();
        return;
    }
    playing_ = true;
    SetTimer(view_->Window(), kVoiceShowTimer, 250, nullptr);
    ShowTime();
    SetButtons(false, true, false, false, false);
}

// Shows the device's own byte position while recording or playing, and idleLength_ otherwise.
void VoiceRecorder::ShowTime() {
    if (state_ == Recording && !keepRecording_)
        return;  // a stop is pending
    const auto* f = format_ ? static_cast<const WAVEFORMATEX*>(GlobalLock(format_)) : nullptr;
    // The format is gone after Close, yet a late device message may still lead here; the divisor
    // is then 1.
    const double perSecond = f && f->nAvgBytesPerSec ? double(f->nAvgBytesPerSec) : 1.0;
    if (f)
        GlobalUnlock(format_);
    uint64_t bytes = idleLength_;
    int text = kStrIdle;
    MMTIME time{};
    time.wType = TIME_BYTES;
    if (state_ == Recording && in_) {
        waveInGetPosition(in_, &time, sizeof time);
        bytes = time.u.cb;
        text = kStrRecording;
    } else if (state_ == Playing && player_.Device()) {
        waveOutGetPosition(player_.Device(), &time, sizeof time);
        bytes = time.u.cb;
        text = kStrPlaying;
    }
    char format[256] = "", shown[300] = "";
    ResLibrary::LoadString(text, format, sizeof format);
    if (!format[0])
        lstrcpynA(format, "%lu bytes, %.1f s", sizeof format);
    // With the fallback text and the default format, 22050 bytes are shown as "22050 bytes, 2.0
    // s".
    std::snprintf(shown, sizeof shown, format, static_cast<unsigned long>(bytes), double(bytes) / perSecond);  // NOLINT: our own resource text
    view_->SetFieldText(0, shown);
}

// With recorded_ at 0, Play refuses and Save writes no note, although the raw file itself stays
// until it is replaced or Close deletes it.
void VoiceRecorder::DiscardRecording() {
    idleLength_ = recorded_ = running_ = 0;
    ShowTime();
    view_->EnableButton("audio_play", false);
    view_->EnableButton("audio_stop", false);
    view_->EnableButton("audio_save", false);
}

void VoiceRecorder::ChooseFormat() {
    if (!initialised_ || state_ != Idle)
        return;
    // The chooser writes its answer into the live format block, so this copy is needed both to
    // undo it and to detect a change.
    std::vector<char> saved(formatSize_);
    auto* f = static_cast<WAVEFORMATEX*>(GlobalLock(format_));
    std::memcpy(saved.data(), f, formatSize_);
    char title[256] = "";
    ResLibrary::LoadString(kStrChooseFormat, title, sizeof title);
    ACMFORMATCHOOSEA choose{};
    choose.cbStruct = sizeof choose;
    choose.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
    choose.hwndOwner = view_->Window();
    choose.pwfx = f;
    choose.cbwfx = formatSize_;
    choose.pszTitle = title;
    choose.fdwEnum = ACM_FORMATENUMF_INPUT | ACM_FORMATENUMF_WFORMATTAG;
    // Only the format tag of this structure is used, and it limits the list to PCM formats.
    WAVEFORMATEX only{};
    only.wFormatTag = WAVE_FORMAT_PCM;
    choose.pwfxEnum = &only;
    const bool chosen = acmFormatChooseA(&choose) == MMSYSERR_NOERROR;
    const bool changed = chosen && std::memcmp(saved.data(), f, sizeof(WAVEFORMATEX)) != 0;
    if (!changed)
        std::memcpy(f, saved.data(), formatSize_);
    GlobalUnlock(format_);
    if (!changed)
        return;
    lstrcpynA(formatName_, choose.szFormat, MAX_PATH);
    lstrcpynA(tagName_, choose.szFormatTag, MAX_PATH);
    ShowFormat();
    // The samples on disk are in the old format and would play at the wrong speed or size in the
    // new one.
    DiscardRecording();
}

void VoiceRecorder::Save() {
    // Play opens the raw file without sharing, so the writer could not open it while that handle
    // is held.
    CloseDataFile();
    char note[MAX_PATH] = "";
    int written = 0;
    if (recorded_ > 0 && GetVoiceNoteTempPath(note, 0)) {
        WavFileWriter writer(dataPath_, recorded_);
        writer.SetFormat(GlobalLock(format_), formatSize_);
        GlobalUnlock(format_);
        written = writer.Write(note);
    }
    // The note counts as saved only when its file was written.
    Close(written ? 0 : 1);
}

// A recording cannot close at once, because its last buffer is still to come. The close timer
// fires every 250 ms until OnWindowMessage sees that recording has ended; when idle, the dialog
// closes directly.
void VoiceRecorder::Cancel() {
    if (state_ == Recording) {
        SetTimer(view_->Window(), kVoiceCloseTimer, 250, nullptr);
        Stop();
    } else if (state_ == Playing) {
        SetTimer(view_->Window(), kVoiceCloseTimer, 50, nullptr);
    } else {
        Close(1);
    }
}

// Ends whatever runs, frees the buffers and deletes the raw file, then passes 0 to the dialog for
// a cancelled note or 1 for a saved one. Later calls do nothing.
void VoiceRecorder::Close(int cancelled) {
    if (closed_)
        return;
    // Set before the player is halted, so that the MM_WOM_CLOSE this causes does not switch the
    // buttons on again.
    closed_ = true;
    if (state_ == Playing || playing_) {
        state_ = Idle;
        playing_ = false;
        player_.Halt();
    }
    if (in_) {
        waveInReset(in_);
        recorded_ = running_;
        // The device must let go of the input buffers before they are freed below.
        CloseDevice();
    }
    state_ = Idle;
    KillTimer(view_->Window(), kVoiceShowTimer);
    KillTimer(view_->Window(), kVoiceCloseTimer);
    for (int i = 0; i < 2; ++i)
        if (inputBlocks_[i]) {
            GlobalUnlock(inputBlocks_[i]);
            GlobalFree(inputBlocks_[i]);
            inputBlocks_[i] = nullptr;
            inputBuffers_[i] = nullptr;
        }
    if (format_) {
        GlobalFree(format_);
        format_ = nullptr;
    }
    CloseDataFile();
    // The file's handle was closed just above; an open one without delete sharing would keep the
    // file from being deleted.
    if (dataPath_[0])
        DeleteFileA(dataPath_);
    initialised_ = false;
    view_->End(cancelled ? 0 : 1);
}

// Returns 1 for a command it knows, even if the current state made it do nothing, and 0 for
// others.
int VoiceRecorder::OnCommand(int command) {
    switch (command) {
    case kCmdVoiceStop: Stop(); return 1;
    case kCmdVoicePlay: Play(); return 1;
    case kCmdVoiceRecord: Record(); return 1;
    case kCmdVoiceFormat: ChooseFormat(); return 1;
    case kCmdVoiceSave: Save(); return 1;
    case kCmdVoiceCancel:
    case kCmdVoiceClose: Cancel(); return 1;
    default: return 0;
    }
}

// Returns 0 when the message is used up and 1 when the dialog's former procedure should see it.
int VoiceRecorder::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MM_WIM_DATA:
        // Messages are queued, so one from a device already closed can still arrive; the handle
        // comparison drops it.
        if (deviceOpen_ && reinterpret_cast<HWAVEIN>(wParam) == in_)
            OnInputData(reinterpret_cast<WAVEHDR*>(lParam));
        return 0;
    case MM_WOM_DONE: {
        if (state_ == Idle)
            return 0;
        const int queued = player_.QueueNext(&running_);
        if (queued == 0) {
            KillTimer(view_->Window(), kVoiceShowTimer);
            ShowTime();
        } else if (queued == 1) {
            // The end of the data: the last buffer has been played.
            playing_ = false;
            state_ = Idle;
            // Closing the device brings MM_WOM_CLOSE, and that case stops the timer and restores
            // the buttons.
            player_.Halt();
        }
        if (state_ != Playing)
            idleLength_ = running_;
        return 0;
    }
    case MM_WOM_CLOSE:
        deviceOpen_ = false;
        KillTimer(view_->Window(), kVoiceShowTimer);
        ShowTime();
        if (!closed_)
            SetButtons(recorded_ > 0, false, true, true, recorded_ > 0);
        return 0;
    case WM_TIMER:
        if (wParam == kVoiceShowTimer) {
            ShowTime();
            return 0;
        }
        if (wParam == kVoiceCloseTimer) {
            // While a recording is still waiting for its last buffer, nothing happens and the
            // timer simply fires again.
            if (state_ != Recording)
                Close(1);
            return 0;
        }
        return 1;
    default: return 1;
    }
}

}  // namespace slide_show
