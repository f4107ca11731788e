// The process's slide-show settings, the voice-note recording file and the
// cancel key of long operations.
#pragma once

#include "win32.h"

#include <string>
#include <vector>

class SlideShowSettings {
public:
    // The slide-show texts of the browser's resource library, strings 6050 on.
    static constexpr int kFirstString = 6050;
    static constexpr int kStringCount = 10;

    SlideShowSettings();
    ~SlideShowSettings();
    SlideShowSettings(const SlideShowSettings&) = delete;
    SlideShowSettings& operator=(const SlideShowSettings&) = delete;

    // Frees the object's photo list and player.
    static void Release(SlideShowSettings* settings);

    const char* Text(int index) const;
    std::vector<std::string>& Photos() { return photos_; }
    void* Player() const { return player_; }

private:
    std::vector<std::string> texts_;
    std::vector<std::string> photos_;
    void* player_ = nullptr;
};

// The process's settings object, made on first use. Its one owner (the photo
// list) releases and deletes it; the next call makes a new one.
SlideShowSettings* GetSlideShowSettings();

// The temp folder followed by "LH5audio" and ".tmp" (`temp` 1) or ".wav" (0),
// into a buffer of MAX_PATH bytes; 1, or 0 without a temp folder.
int GetVoiceTempPath(char* out, int temp);

// Yields the time slice and answers 1 while Escape is down.
int IsEscapeDown();
