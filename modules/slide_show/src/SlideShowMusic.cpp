/*
 * Plays sound through PlaySound or an MCI device, with mode_ choosing between them. SlideShowMusic
 * opens wave and mp3 files as MCI devices and leaves release to the shared Close.
 */
#include "slide_show/SlideShowMusic.h"

#include <cstring>

SoundClip::~SoundClip() { Close(); }

void SoundClip::Stop() {
    if (mode_ == 0) {
        PlaySoundA(nullptr, nullptr, 0);
    } else if (device_) {
        MCI_GENERIC_PARMS p{};
        mciSendCommandA(device_, MCI_STOP, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&p));
    }
}

void SoundClip::Close() {
    // Playback has to end before the memory image is freed, as PlaySound may still be reading from
    // it.
    PlaySoundA(nullptr, nullptr, 0);
    if (kind_ == 1 && image_)
        GlobalFree(image_);
    image_ = nullptr;
    kind_ = mode_ = open_ = 0;
    if (device_) {
        MCI_GENERIC_PARMS p{};
        mciSendCommandA(device_, MCI_STOP, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&p));
        mciSendCommandA(device_, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&p));
        device_ = 0;
    }
}

SlideShowMusic::~SlideShowMusic() { Close(); }

int SlideShowMusic::Open(const char* path) {
    if (!path || !*path || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return 0;
    // Done after the path check, so a missing file leaves the current music open; a failed MCI
    // open leaves none.
    Close();
    const char* dot = std::strrchr(path, '.');
    MCI_OPEN_PARMSA p{};
    p.lpstrElementName = path;
    DWORD flags = MCI_OPEN_ELEMENT | MCI_WAIT;
    // For mp3 no device type is named, so MCI picks one by the extension.
    if (dot && lstrcmpiA(dot, ".mp3") == 0) {
        flags |= MCI_OPEN_SHAREABLE;
        openedAs_ = "";
    } else {
        p.lpstrDeviceType = "waveaudio";
        flags |= MCI_OPEN_TYPE;
        openedAs_ = "waveaudio";
    }
    if (mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&p)) != 0)
        return 0;
    device_ = p.wDeviceID;
    mode_ = 1;
    open_ = 1;
    return 1;
}

int SlideShowMusic::Play() {
    if (!open_)
        return 0;
    MCI_SEEK_PARMS seek{};
    // A finished device stays at its end, so without this a second Play would have nothing left to
    // play.
    mciSendCommandA(device_, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&seek));
    MCI_PLAY_PARMS play{};
    DWORD flags = 0;
    if (notify_ && IsWindow(notify_)) {
        play.dwCallback = reinterpret_cast<DWORD_PTR>(notify_);
        // Play returns at once; the window is told when the music ends.
        flags = MCI_NOTIFY;
    }
    if (mciSendCommandA(device_, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play)) != 0)
        return 0;
    ++plays_;
    return 1;
}

void SlideShowMusic::Stop() {
    if (device_) {
        MCI_GENERIC_PARMS p{};
        mciSendCommandA(device_, MCI_STOP, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&p));
    }
    SoundClip::Stop();
}
