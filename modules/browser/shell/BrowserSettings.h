// BrowserSettings: the browser's options, read once from "Lumenharbor.set"
// (defaults, read only) and the per-user "Lumenharbor.ini", kept in memory,
// and written back to the ini when the object goes; plus the list of recently
// used photos. Beside it, readers and writers of two sections no object holds
// (slide-show options, last sort order).
#pragma once

#include "win32.h"

#include <vector>

namespace browser {

struct RecentPhoto {
    char path[MAX_PATH];
    int marked;
};

struct SlideShowOptions {
    int delaySeconds;
    char effectName[64];
    char audioFile[MAX_PATH];
    int playAudio;
    int loopAudio;  // never stored: the slide-show dialog sets it; these functions leave it alone
    int loopShow;
};

class BrowserSettings {
public:
    static constexpr int kSourceFlags = 5;

    BrowserSettings();
    virtual ~BrowserSettings();
    BrowserSettings(const BrowserSettings&) = delete;
    BrowserSettings& operator=(const BrowserSettings&) = delete;

    void SetShowNavigation(int value);
    void SetIconMethod(int value);
    void SetViewCtrlItems(const char* value);
    void SetNavigatePos(int value);
    void SetStartMethod(int value);
    void SetViewTexture(const char* value);
    void SetEmailBackground(const char* value);
    void SetShowWizard(int value);
    void SetViewMode(int value);
    // Null keeps the stored text; a trailing backslash is added either way.
    void SetLastFolder(const char* path);
    void SetRemoveCopyFolder(const char* path);

    void SetSourceFlag(int index, int value);
    int GetSourceFlag(int index) const;

    void AddRecentPhoto(const char* path);
    int GetRecentPhoto(int index, char* buffer) const;
    int RecentPhotoCount() const { return static_cast<int>(recentPhotos.size()); }
    void MarkRecentPhoto(int index);
    void RemoveMarkedRecentPhotos();
    // Writes the list as keys 1..n and empties it; keys past n stay in the file.
    void SaveRecentPhotos();

    int TakeOpenLastFolderFlag();

    int showNavigation;
    int iconMethod;
    char viewCtrlItems[MAX_PATH];
    int navigatePos;
    int startMethod;
    char viewTexture[MAX_PATH];
    char emailBackground[MAX_PATH];
    int borderOnThumbArea;
    int noGif;
    int noPim;
    int exifInfoLess;
    int showWizard;
    int maxRecentPhoto;
    int wizardAtFirstPaint;
    int sourceFlags[kSourceFlags];
    std::vector<RecentPhoto*> recentPhotos;  // oldest first, owned
    int viewMode;
    char lastFolder[MAX_PATH];
    int openLastFolderAtFirstPaint;
    char removeCopyFolder[MAX_PATH];
};

// The module's one settings object, made when the library loads.
BrowserSettings& Settings();
// Writes the settings back and drops the object (the library is going).
void ReleaseSettings();

int ReadSlideShowOptions(SlideShowOptions* options);
void WriteSlideShowOptions(SlideShowOptions options);
int ReadLastSortOrder();
void WriteLastSortOrder(int value);

}  // namespace browser
