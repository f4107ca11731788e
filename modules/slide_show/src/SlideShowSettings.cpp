/*
 * Holds the slide show's resource strings, loaded by index when the shared object is first asked
 * for, next to helpers for the temporary audio path and the Escape key.
 */
#include "slide_show/SlideShowSettings.h"

#include "support/ModuleShell.h"

#include <cstring>

namespace {
SlideShowSettings* g_settings = nullptr;
}

SlideShowSettings::SlideShowSettings() {
    texts_.reserve(kStringCount);
    for (int i = 0; i < kStringCount; ++i) {
        char text[MAX_PATH];
        ResLibrary::LoadString(kFirstString + i, text, sizeof text);
        texts_.emplace_back(text);
    }
}

SlideShowSettings::~SlideShowSettings() {
    if (g_settings == this)
        g_settings = nullptr;
}

void SlideShowSettings::Release(SlideShowSettings* settings) {
    if (!settings)
        return;
    // Frees the photo list's memory and forgets the player without deleting it; the settings
    // object and its texts stay usable.
    settings->photos_.clear();
    settings->photos_.shrink_to_fit();
    settings->player_ = nullptr;
}

const char* SlideShowSettings::Text(int index) const {
    return index >= 0 && index < int(texts_.size()) ? texts_[index].c_str() : "";
}

SlideShowSettings* GetSlideShowSettings() {
    if (!g_settings)
        g_settings = new SlideShowSettings;
    return g_settings;
}

int GetVoiceTempPath(char* out, int temp) {
    if (!out)
        return 0;
    out[0] = '\0';
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH)
        return 0;
    const char* name = temp ? "LH5audio.tmp" : "LH5audio.wav";
    if (length + std::strlen(name) >= MAX_PATH)
        return 0;
    std::strcpy(out, folder);
    std::strcat(out, name);
    return 1;
}

int IsEscapeDown() {
    Sleep(0);
    // Nonzero covers a key held now and also a press since the previous query, so a short tap
    // between two calls is noticed.
    return GetAsyncKeyState(VK_ESCAPE) != 0 ? 1 : 0;
}
