// Voice notes: the recorder behind the "audio_capture" dialog, the player of
// what it recorded, and the writer of the note file "LH5audio.wav". The
// samples of the recording in hand go to "LH5audio.tmp" in the temp folder;
// everything runs on the user-interface thread, driven by the wave devices'
// notices and timers 103 and 203 sent to the dialog's window.
#pragma once

#include "win32.h"
#include "winmm/winmm.h"

#include <cstdint>

namespace slide_show {

// Commands of the dialog's buttons.
inline constexpr int kCmdVoiceStop = 820, kCmdVoicePlay = 821, kCmdVoiceRecord = 822, kCmdVoiceFormat = 823,
                     kCmdVoiceSave = 824, kCmdVoiceCancel = 7, kCmdVoiceClose = 2;
inline constexpr UINT_PTR kVoiceShowTimer = 103, kVoiceCloseTimer = 203;
inline constexpr DWORD kVoiceInputBuffer = 32000, kVoiceOutputBuffer = 512000;

// What the recorder asks of its dialog.
class VoiceNoteView {
public:
    virtual ~VoiceNoteView() = default;
    virtual HWND Window() const = 0;
    // Text field 0 (the time) or 1 (the format).
    virtual void SetFieldText(int field, const char* text) = 0;
    // "audio_play", "audio_stop", "audio_record", "audio_setting", "audio_save".
    virtual void EnableButton(const char* name, bool on) = 0;
    virtual void End(int result) = 0;
};

// Writes a RIFF WAVE file from the raw samples in a data file: "fmt " holds
// the whole format block, "fact" the sample count, "data" the samples.
class WavFileWriter {
public:
    WavFileWriter(const char* dataPath, uint64_t dataLength);
    ~WavFileWriter();
    void SetFormat(const void* format, DWORD size);
    // 1 when the file was written; on any failure no file is left and the path is cleared.
    int Write(const char* outputPath);

private:
    char output_[MAX_PATH] = "";
    char data_[MAX_PATH] = "";
    uint64_t length_ = 0;
    DWORD formatSize_ = 0;
    HGLOBAL format_ = nullptr;
    void* formatBytes_ = nullptr;
};

// Plays a data file of raw samples in two 512000-byte buffers, one queued at a time.
class WavePlayer {
public:
    ~WavePlayer();
    int Prepare(HWND window, HGLOBAL format, HANDLE dataFile, uint64_t dataLength, int reset);
    int Open();
    int PrepareBuffers();
    // 0 error, 1 no more data, 2 queued; `count` grows by the bytes queued.
    int QueueNext(uint64_t* count);
    int ReadChunk(uint64_t position);
    void Halt();
    HWAVEOUT Device() const { return out_; }

private:
    HWND window_ = nullptr;
    WAVEFORMATEX* format_ = nullptr;
    bool ready_ = false;
    HGLOBAL formatCopy_ = nullptr;
    HGLOBAL blocks_[2] = {};
    char* buffers_[2] = {};
    WAVEHDR headers_[2] = {};
    DWORD formatSize_ = 0;
    HWAVEOUT out_ = nullptr;
    DWORD outputLength_ = 0;
    uint64_t dataLength_ = 0;
    int next_ = 0;
    HANDLE data_ = INVALID_HANDLE_VALUE;
    uint64_t position_ = 0;
    DWORD chunk_ = 0;
};

class VoiceRecorder {
public:
    enum State { Idle = 0, Recording = 1, Playing = 2 };

    // Takes over the view's window procedure until it is destroyed.
    explicit VoiceRecorder(VoiceNoteView* view);
    ~VoiceRecorder();

    void Init();
    void Record();
    void Stop();
    void Play();
    void ChooseFormat();
    void Save();
    void Cancel();
    void Close(int cancelled);
    void ShowTime();
    // 0 when the message was handled here.
    int OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The buttons' commands (820 to 824, 2 and 7); 1 when taken.
    int OnCommand(int command);

    State GetState() const { return state_; }
    uint64_t RecordedLength() const { return recorded_; }
    DWORD InputBufferLength() const { return inputLength_; }
    HWAVEIN InputDevice() const { return in_; }
    DWORD RecordingStart() const { return startTime_; }
    WAVEFORMATEX Format() const;
    // Replaces the recording format (as the chooser does); tests use it.
    void SetFormatForTesting(const WAVEFORMATEX& format);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void SetDefaultFormat();
    void ReadFormatNames();
    void ShowFormat();
    void SetButtons(bool play, bool stop, bool record, bool format, bool save);
    void QueueInput();
    void OnInputData(WAVEHDR* header);
    void EndInput();
    void CloseDevice();
    void DiscardRecording();
    void CloseDataFile();
    bool AppendData(const char* bytes, DWORD count);

    VoiceNoteView* view_;
    HGLOBAL format_ = nullptr;
    HGLOBAL inputBlocks_[2] = {};
    char dataPath_[MAX_PATH] = "";
    char tagName_[MAX_PATH] = "";
    char formatName_[MAX_PATH] = "";
    uint64_t idleLength_ = 0;
    uint64_t recorded_ = 0;
    uint64_t running_ = 0;
    DWORD inputLength_ = 0;
    int nextInput_ = 0;
    HANDLE data_ = INVALID_HANDLE_VALUE;
    HWAVEIN in_ = nullptr;
    WAVEHDR inputHeaders_[2] = {};
    char* inputBuffers_[2] = {};
    WavePlayer player_;
    DWORD formatSize_ = 0;
    bool deviceOpen_ = false;
    bool playing_ = false;
    bool keepRecording_ = false;
    DWORD stopTime_ = 0;
    DWORD lastBufferTime_ = 0;
    DWORD startTime_ = 0;
    State state_ = Idle;
    bool initialised_ = false;
    bool closed_ = false;
    WNDPROC oldProc_ = nullptr;
};

}  // namespace slide_show
