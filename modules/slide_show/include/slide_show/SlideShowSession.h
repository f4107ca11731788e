// The process's slide show: the settings in play, the window that owns what
// the show opens, the photo paths in play order and the player while it runs.
#pragma once

#include "shell/BrowserSettings.h"
#include "slide_show/Transitions.h"

#include "win32.h"

#include <functional>
#include <string>
#include <vector>

using browser::SlideShowOptions;

class SlideShowWnd;

// Where the session takes its photos from: the browser's photo list.
struct SlideShowPhotoSource {
    std::function<int()> count;
    // Writes the item's full path (MAX_PATH bytes); 0 when there is none.
    std::function<int(int index, char* path)> path;
};

class SlideShowSession {
public:
    static constexpr int kNameLength = 260;
    static constexpr int kFirstNameString = 6050;

    // The one session, made on first use; Destroy deletes it (the browser's
    // photo list does when it goes).
    static SlideShowSession* Instance();
    static void Destroy();

    SlideShowSession();
    ~SlideShowSession();
    SlideShowSession(const SlideShowSession&) = delete;
    SlideShowSession& operator=(const SlideShowSession&) = delete;

    void SetOptions(const SlideShowOptions& options, HWND owner);
    const SlideShowOptions& Options() const { return options_; }
    HWND OwnerWindow() const { return owner_; }

    void SetPhotoSource(SlideShowPhotoSource source) { source_ = std::move(source); }
    void ClearPhotoSource() { source_ = {}; }

    // Which photos the export copies (the browser's picture-file rule); every
    // path passes while none is set.
    void SetPhotoFilter(std::function<int(const char* path)> filter) { filter_ = std::move(filter); }
    int IsSupportedPhoto(const char* path) const;

    void ClearPhotoList() { photos_.clear(); }
    // 1 when appended; 0 for a null or empty path. At most 259 characters are kept.
    int AddPhoto(const char* path);
    // Fills an empty list from the photo source, every item in its order.
    int EnsurePhotoList();
    std::vector<std::string>& Photos() { return photos_; }

    // 1 when the player runs (or ran already), 0 without photos.
    int StartPlayer();
    // From the player's WM_DESTROY: empties the list and deletes the player object.
    void Stop();
    SlideShowWnd* Player() const { return player_; }

    // Asks for a folder and exports there; 1 when a folder was chosen.
    int ExportToFolder();

    // Transition names, entry 0 to 34; "" outside.
    const char* TransitionName(int entry) const;
    // The entry whose name equals `name` exactly, or -1.
    int TransitionEntry(const char* name) const;

private:
    SlideShowOptions options_{};
    HWND owner_ = nullptr;
    std::vector<std::string> photos_;
    SlideShowWnd* player_ = nullptr;
    SlideShowPhotoSource source_;
    std::function<int(const char*)> filter_;
    std::vector<std::string> names_;
};

// The last export folder of this process ("" until the first export).
const char* LastExportFolder();
void SetLastExportFolder(const char* path);

// Runs the folder chooser for file-system folders: 1 with the resolved path in
// `out` (MAX_PATH bytes), 0 when cancelled or for missing arguments.
int BrowseForExportFolder(HWND owner, char* initial, UINT flags, const char* title, char* out);
int CALLBACK ExportFolderBrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data);

// The folder export into a new folder under `folder`: 1 done, 0 nothing
// usable written, 2 no space, 4 no folder, 5 cancelled (see SlideShowExport.h).
int ExportSlideShow(const char* folder);
// Tests may script the export that ExportToFolder runs.
void SetExportSlideShowForTesting(std::function<int(const char*)> fn);

// The temp folder followed by "LH5audio" and ".tmp" (`temp` 1) or ".wav" (0),
// into a buffer of MAX_PATH bytes; 1, or 0 without a temp folder.
int GetVoiceNoteTempPath(char* out, int temp);
