// The player's music: a sound clip over the media control interface, on its
// own so that the stand-alone player plays music the same way.
#pragma once

#include "win32.h"
#include "winmm/winmm.h"

// A sound the player holds: a memory image for the system's sound call (mode
// 0) or a device of the media control interface.
class SoundClip {
public:
    SoundClip() = default;
    SoundClip(const SoundClip&) = delete;
    SoundClip& operator=(const SoundClip&) = delete;
    virtual ~SoundClip();
    virtual void Stop();
    void Close();

    int IsOpen() const { return open_; }
    MCIDEVICEID Device() const { return device_; }
    void SetNotifyWindow(HWND window) { notify_ = window; }

protected:
    int kind_ = 0;  // 1: the clip owns its memory image
    int mode_ = 0;  // 0: the system's sound call; else the media control interface
    int open_ = 0;
    void* image_ = nullptr;
    MCIDEVICEID device_ = 0;
    HWND notify_ = nullptr;
};

class SlideShowMusic : public SoundClip {
public:
    ~SlideShowMusic() override;
    // ".mp3" (any case) opens by its element, everything else as "waveaudio"; 0 when missing.
    int Open(const char* path);
    // From the start; with a notice to the notify window when it is live.
    int Play();
    void Stop() override;
    // The device type the last open asked for ("" when by element).
    const char* OpenedAs() const { return openedAs_; }
    // How often Play started the music.
    int Plays() const { return plays_; }

private:
    const char* openedAs_ = "";
    int plays_ = 0;
};
