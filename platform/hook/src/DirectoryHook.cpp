// The directory-change hook: one inotify instance watching the folders the
// shell namespace lists, one worker turning its events into notices.
//
// Events are read under one lock. While the layer's own SHFileOperationA runs
// the worker leaves the queue alone; the operation's end drains it, dropping
// what the operation itself caused (changes at or under the folders it worked
// on, which the layer tells), so that only other programs' changes are
// reported. The start of an operation first reports what was already queued.
#include "hook/Hook.h"

#include "paths_p.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;
// How long a folder's move-away waits for its arrival elsewhere before it counts as vanished.
constexpr int kMovePairingMs = 50;
// A window that does not take a notice within this time is given up on.
constexpr UINT kNoticeTimeoutMs = 2000;

struct Notice {
    ULONG_PTR code;
    std::string text;
};

class DirectoryHook {
public:
    bool start(HWND window) {
        std::lock_guard g(lock_);
        window_ = window;
        if (fd_ >= 0)
            return true;
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 || pipe(wake_) != 0) {
            closeAll();
            return false;
        }
        stopping_ = false;
        listenerCookie_ = LhAddFolderListener(&DirectoryHook::folderListed, this);
        fileOpCookie_ = LhAddFileOperationListener(&DirectoryHook::fileOperation, this);
        folderOpCookie_ = LhAddFileOperationFolderListener(&DirectoryHook::operationFolder, this);
        worker_ = std::thread([this] { run(); });
        return true;
    }

    void stop() {
        std::thread worker;
        {
            std::lock_guard g(lock_);
            if (fd_ < 0)
                return;
            LhRemoveFolderListener(listenerCookie_);
            LhRemoveFileOperationListener(fileOpCookie_);
            LhRemoveFileOperationFolderListener(folderOpCookie_);
            window_ = nullptr;
            stopping_ = true;
            const char byte = 1;
            [[maybe_unused]] ssize_t n = write(wake_[1], &byte, 1);
            worker = std::move(worker_);
        }
        // The worker may be handing a notice to this thread's window: keep taking sent messages.
        while (!finished_) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
            usleep(1000);
        }
        worker.join();
        std::lock_guard g(lock_);
        closeAll();
        finished_ = false;
    }

private:
    static void CALLBACK folderListed(LPCSTR path, void* self) { static_cast<DirectoryHook*>(self)->watch(path); }

    static void CALLBACK fileOperation(BOOL starting, void* self) {
        static_cast<DirectoryHook*>(self)->ownOperation(starting != FALSE);
    }

    static void CALLBACK operationFolder(UINT, LPCSTR source, LPCSTR destination, void* self) {
        static_cast<DirectoryHook*>(self)->ownFolder(source, destination);
    }

    // A folder the running operation works on: what changes at or under it (or under
    // where it goes) is the operation's own.
    void ownFolder(const char* source, const char* destination) {
        std::lock_guard g(lock_);
        if (fd_ < 0 || ownOperations_ == 0)
            return;
        for (const char* p : {source, destination})
            if (p && *p)
                if (auto host = lh::win32::toHostPath(p))
                    ownFolders_.push_back(*host);
    }

    bool isOwnPath(const std::string& windowsPath) const {
        const auto host = lh::win32::toHostPath(windowsPath.c_str());
        if (!host)
            return false;
        for (const std::string& own : ownFolders_)
            if (host->compare(0, own.size(), own) == 0 && (host->size() == own.size() || (*host)[own.size()] == '/'))
                return true;
        return false;
    }

    // A notice the operation's own changes explain: its folder (a move's or
    // rename's source) lies at or under a folder the operation worked on.
    bool isOwnNotice(const Notice& n) const {
        const std::size_t arrow = n.text.find("***");
        return isOwnPath(arrow == std::string::npos ? n.text : n.text.substr(0, arrow));
    }

    void watch(const std::string& windowsPath) {
        const auto host = lh::win32::toHostPath(windowsPath.c_str());
        if (!host)
            return;
        std::lock_guard g(lock_);
        if (fd_ < 0)
            return;
        const int wd = inotify_add_watch(fd_, host->c_str(), kWatchMask);
        if (wd >= 0)
            folders_[wd] = windowsPath;
    }

    void ownOperation(bool starting) {
        std::vector<Notice> before;
        HWND window = nullptr;
        {
            std::lock_guard g(lock_);
            if (fd_ < 0)
                return;
            if (starting) {
                if (ownOperations_++ == 0)
                    readEvents(before, 0);
                window = window_;
            } else {
                std::vector<Notice> during;
                readEvents(during, 0);
                for (Notice& n : during)
                    if (!isOwnNotice(n))
                        before.push_back(std::move(n));
                if (--ownOperations_ == 0)
                    ownFolders_.clear();
                window = window_;
            }
        }
        send(window, before);
    }

    void run() {
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
            if (stopping_)
                break;
            std::vector<Notice> notices;
            HWND window = nullptr;
            {
                std::lock_guard g(lock_);
                if (ownOperations_ == 0)
                    readEvents(notices, kMovePairingMs);
                window = window_;
            }
            if (ownOperations_ > 0)
                usleep(1000);  // the operation's end takes its events
            send(window, notices);
        }
        finished_ = true;
    }

    std::string childPath(int wd, const char* name) const {
        const auto it = folders_.find(wd);
        if (it == folders_.end())
            return {};
        const std::string& folder = it->second;
        return folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + name;
    }

    // Keeps the watches of a renamed folder and its subfolders under their new names.
    void renameWatched(const std::string& from, const std::string& to) {
        for (auto& [wd, path] : folders_) {
            if (path.size() >= from.size() && lh::win32::namesEqualIgnoringCase(path.substr(0, from.size()), from) &&
                (path.size() == from.size() || path[from.size()] == '\\'))
                path = to + path.substr(from.size());
        }
    }

    // Reads what is queued (waiting up to `pairingMs` for the arrival of a
    // folder whose move-away ends the queue) and turns it into notices.
    void readEvents(std::vector<Notice>& out, int pairingMs) {
        // A folder moved away stands in `out` as vanished until its arrival turns it into a move.
        struct Away {
            uint32_t cookie;
            int wd;
            std::string path;
            size_t notice;
        };
        std::vector<Away> away;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                if (away.empty() || pairingMs <= 0)
                    break;
                pollfd fd{fd_, POLLIN, 0};
                if (poll(&fd, 1, pairingMs) <= 0)
                    break;
                pairingMs = 0;
                continue;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF)) {
                    if (e->mask & IN_IGNORED)
                        folders_.erase(e->wd);
                    continue;
                }
                if (!(e->mask & IN_ISDIR) || e->len == 0)
                    continue;
                const std::string path = childPath(e->wd, e->name);
                if (path.empty())
                    continue;
                if (e->mask & IN_CREATE)
                    out.push_back({kHookAppeared, path});
                else if (e->mask & IN_DELETE)
                    out.push_back({kHookVanished, path});
                else if (e->mask & IN_MOVED_FROM) {
                    away.push_back({e->cookie, e->wd, path, out.size()});
                    out.push_back({kHookVanished, path});
                }
                else if (e->mask & IN_MOVED_TO) {
                    auto from = std::find_if(away.begin(), away.end(), [&](const Away& a) { return a.cookie == e->cookie; });
                    if (from == away.end()) {
                        out.push_back({kHookAppeared, path});  // came from a folder nobody watches
                        continue;
                    }
                    out[from->notice] = {from->wd == e->wd ? kHookRenamed : kHookMoved, from->path + "***" + path};
                    renameWatched(from->path, path);
                    away.erase(from);
                }
            }
        }
    }

    static void send(HWND window, const std::vector<Notice>& notices) {
        for (const Notice& n : notices) {
            if (!window || !IsWindow(window) || n.text.size() > kHookMaxText)
                continue;
            COPYDATASTRUCT data{n.code, DWORD(n.text.size() + 1), const_cast<char*>(n.text.c_str())};
            DWORD_PTR result = 0;
            SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                kNoticeTimeoutMs, &result);
        }
    }

    void closeAll() {
        if (fd_ >= 0)
            close(fd_);
        for (int& w : wake_) {
            if (w >= 0)
                close(w);
            w = -1;
        }
        fd_ = -1;
        folders_.clear();
        ownFolders_.clear();
        ownOperations_ = 0;
    }

    std::mutex lock_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    HWND window_ = nullptr;
    std::map<int, std::string> folders_;  // watch → the folder's Windows path
    std::vector<std::string> ownFolders_;  // host paths the running operations work on
    std::atomic<int> ownOperations_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
    DWORD listenerCookie_ = 0;
    DWORD fileOpCookie_ = 0;
    DWORD folderOpCookie_ = 0;
    std::thread worker_;
};

// Stopped by the library's detach before its destructor runs at unloading.
DirectoryHook& hook() {
    static DirectoryHook h;
    return h;
}

}  // namespace

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH)
        hook().stop();
    return TRUE;
}

extern "C" LH_EXPORT int HookDirectoryChange(int enable, HWND window) {
    if (!enable) {
        hook().stop();
        return 1;
    }
    return hook().start(window) ? 1 : 0;
}
