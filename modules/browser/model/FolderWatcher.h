// Watching one folder for files that appear, disappear or are renamed, on a
// worker thread of its own that calls back a plain function per change.
#pragma once

#include "win32.h"

#include <memory>

namespace browser {

struct WatchRequest {
    // One path, or several as NUL-terminated strings ended by an empty one;
    // the first that can be watched is watched.
    char* paths;
    int watchSubtree;
    DWORD filter;  // FILE_NOTIFY_CHANGE_* bits
    // Called on the watcher's thread with "<folder>\<name>"; the result is ignored.
    int (*callback)(const char* path);
};

class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;
    // 1 when the folder is watched and the thread runs; a running watch is
    // stopped first, unless the request is refused (no callback, no path).
    virtual int Start(const WatchRequest* request) {
        (void)request;
        return 0;
    }
    // Ends the thread (blocking until it has) and releases the handles.
    virtual void Stop() {}
    virtual int IsRunning() { return 0; }
};

// The watcher over the layer's directory change reads and a completion port:
// added, removed and renamed-to records are reported, the first of each read.
class CompletionPortWatcher : public FolderWatcher {
public:
    CompletionPortWatcher() = default;
    ~CompletionPortWatcher() override;
    CompletionPortWatcher(const CompletionPortWatcher&) = delete;
    CompletionPortWatcher& operator=(const CompletionPortWatcher&) = delete;
    int Start(const WatchRequest* request) override;
    void Stop() override;
    int IsRunning() override;
    // With null: the bytes the watched path list needs. Else copies the
    // request (the paths into out->paths when set); -1 when not running, else 0.
    int GetRequest(WatchRequest* out);

    struct Entry {
        HANDLE directory = INVALID_HANDLE_VALUE;
        char path[MAX_PATH] = "";
        alignas(8) unsigned char buffer[4096] = {};
        DWORD bytes = 0;
        OVERLAPPED overlapped = {};
    };

private:
    static DWORD WINAPI ThreadProc(LPVOID);
    bool Issue();
    void Report(DWORD bytes);
    // Closes the folder; a read still outstanding is aborted by that, and its
    // completion is waited for before the entry goes, since the read writes
    // into the entry. An entry whose abort never comes is left, not reused.
    void CloseEntry();

    HANDLE thread_ = nullptr;
    HANDLE port_ = nullptr;
    int watchSubtree_ = 0;
    DWORD filter_ = 0;
    int (*callback_)(const char*) = nullptr;
    std::unique_ptr<Entry> entry_ = std::make_unique<Entry>();
    int pending_ = 0;  // a read of the entry is outstanding
    int count_ = 0;
};

// The process's watcher, made on the first call (null when that failed; the
// next call tries again). It lives until the module is unloaded.
FolderWatcher* GetFolderWatcher();
// Stops and frees the watcher (the module's unloading: its thread runs the module's code).
void ReleaseFolderWatcher();

}  // namespace browser
