/*
 * Watches one folder through an I/O completion port and tells a callback the path of a changed
 * entry. Start opens the folder, ties it to the port, issues the first read and then starts a
 * thread. That thread takes each finished read from the port, reports it and issues the next. Stop
 * ends the thread before it closes the folder and the port, because the read's buffer must outlive
 * any read still pending. The entry's buffer, overlapped block and pending flag are shared between
 * these steps, so their order matters.
 */
#include "model/FolderWatcher.h"

#include <cstring>
#include <new>
#include <string>

namespace browser {

namespace {

FolderWatcher* g_Watcher = nullptr;

// The completion key of the packet that ends the thread.
constexpr ULONG_PTR kStopKey = 0;
// How long a stop waits for the aborted read of the closed folder.
constexpr DWORD kAbortWaitMs = 10000;

}  // namespace

// Made on first use; null when the allocation fails, and a later call tries again.
FolderWatcher* GetFolderWatcher() {
    if (!g_Watcher)
        g_Watcher = new (std::nothrow) CompletionPortWatcher;
    return g_Watcher;
}

void ReleaseFolderWatcher() {
    delete g_Watcher;
    g_Watcher = nullptr;
}

// Stop waits for the thread, which holds a plain pointer to this object and must not outlive it.
CompletionPortWatcher::~CompletionPortWatcher() { Stop(); }

// `paths` is a list of terminated strings closed by an empty one. The first folder that can be
// opened and read is watched, and the rest are ignored. The result is 1 when a watch runs,
// otherwise 0.
int CompletionPortWatcher::Start(const WatchRequest* request) {
    // The request is checked before a running watch is touched.
    if (!request || !request->callback || !request->paths || !request->paths[0])
        return 0;
    Stop();
    for (const char* p = request->paths; *p; p += std::strlen(p) + 1) {
        char path[MAX_PATH];
        lstrcpynA(path, p, MAX_PATH);
        size_t n = std::strlen(path);
        if (n > 0 && path[n - 1] == ':' && n + 1 < MAX_PATH)
            std::strcat(path, "\\");  // a drive is watched at its root
        // FILE_FLAG_BACKUP_SEMANTICS is required to open a folder, and FILE_FLAG_OVERLAPPED to
        // have its reads complete at the port. Sharing delete lets others rename or remove entries
        // meanwhile.
        HANDLE dir = CreateFileA(path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (dir == INVALID_HANDLE_VALUE)
            continue;
        // The first call creates the port, and later candidates reuse it. The key is the entry's
        // address, which is never 0 and so cannot be taken for kStopKey.
        HANDLE port = CreateIoCompletionPort(dir, port_, reinterpret_cast<ULONG_PTR>(entry_.get()), 0);
        if (!port) {
            CloseHandle(dir);
            continue;
        }
        port_ = port;
        entry_->directory = dir;
        watchSubtree_ = request->watchSubtree;
        filter_ = request->filter;
        if (!Issue()) {
            CloseEntry();
            continue;
        }
        // Stored as given, without the backslash added for a drive, since Report puts one before
        // the name: "C:" becomes "C:\new.jpg".
        lstrcpynA(entry_->path, p, MAX_PATH);
        count_ = 1;
        break;
    }
    if (count_ == 0) {
        if (port_)
            CloseHandle(port_);
        port_ = nullptr;
        return 0;
    }
    // Set before the thread exists, as a change may already be waiting at the port.
    callback_ = request->callback;
    thread_ = CreateThread(nullptr, 0, &CompletionPortWatcher::ThreadProc, this, 0, nullptr);
    if (!thread_) {
        // The entry is closed while the port is still open, because the aborted read's packet is
        // collected there.
        CloseEntry();
        CloseHandle(port_);
        port_ = nullptr;
        count_ = 0;
        callback_ = nullptr;
        return 0;
    }
    return 1;
}

// One read is outstanding at a time. While `pending_` is set, the system may write to the entry,
// so it must be neither moved nor freed.
bool CompletionPortWatcher::Issue() {
    std::memset(entry_->buffer, 0, sizeof entry_->buffer);
    entry_->overlapped = OVERLAPPED{};
    pending_ = ReadDirectoryChangesW(entry_->directory, entry_->buffer, sizeof entry_->buffer, watchSubtree_, filter_,
                                     &entry_->bytes, &entry_->overlapped, nullptr) != FALSE;
    return pending_ != 0;
}

// Closing the folder aborts its read, but the entry can be freed only once the packet for that
// read has arrived. If none comes within 10 seconds, the entry is given up rather than freed.
void CompletionPortWatcher::CloseEntry() {
    if (entry_->directory != INVALID_HANDLE_VALUE)
        CloseHandle(entry_->directory);
    if (pending_ && port_) {
        // Packets of the read (its abort, or a change that beat the close)
        // come to the port; nothing else is queued there once the thread is gone.
        bool done = false;
        for (DWORD start = GetTickCount(); !done;) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
            // is 512 ms.
            DWORD waited = GetTickCount() - start;
            if (waited >= kAbortWaitMs)
                break;
            DWORD bytes = 0;
            ULONG_PTR key = 0;
            LPOVERLAPPED overlapped = nullptr;
            GetQueuedCompletionStatus(port_, &bytes, &key, &overlapped, kAbortWaitMs - waited);
            // The call's result is not tested, because an aborted read is returned as a failure
            // that still carries its overlapped pointer.
            done = overlapped == &entry_->overlapped;
        }
        if (!done)
            (void)entry_.release();  // the read may still write into it
    }
    pending_ = 0;
    entry_ = std::make_unique<Entry>();
}

// Reports the first added, removed or renamed-to record of the read; the
// name is taken by its record length, not by a terminator.
void CompletionPortWatcher::Report(DWORD bytes) {
    if (bytes == 0 || bytes > sizeof entry_->buffer)
        return;  // nothing, or more than the buffer held: no single change to tell
    DWORD offset = 0;
    for (;;) {
        // The fixed part of the record must lie within the bytes read before its fields are used.
        if (offset + offsetof(FILE_NOTIFY_INFORMATION, FileName) > bytes)
            return;
        auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(entry_->buffer + offset);
        DWORD action = record->Action;
        if (action == FILE_ACTION_ADDED || action == FILE_ACTION_REMOVED || action == FILE_ACTION_RENAMED_NEW_NAME) {
            DWORD nameBytes = record->FileNameLength;
            DWORD room = bytes - offset - static_cast<DWORD>(offsetof(FILE_NOTIFY_INFORMATION, FileName));
            if (nameBytes > room)
                return;
            char name[MAX_PATH] = "";
            // The record gives the length in bytes of UTF-16: 6 bytes are 3 characters. If the
            // conversion fails, the name is empty and the folder path with a backslash is
            // reported.
            int chars = static_cast<int>(nameBytes / sizeof(WCHAR));
            int n = chars ? WideCharToMultiByte(CP_ACP, 0, record->FileName, chars, name, MAX_PATH - 1, nullptr,
                                                nullptr)
                          : 0;
            name[n > 0 ? n : 0] = '\0';
            std::string full = std::string(entry_->path) + "\\" + name;
            if (full.size() >= MAX_PATH)
                full.resize(MAX_PATH - 1);
            // Runs on the watcher's thread. The callback must not call Stop, which would wait for
            // this same thread, and it must copy the path if it needs it later.
            callback_(full.c_str());
            return;
        }
        if (record->NextEntryOffset == 0)
            return;
        // The offset is relative to the current record, not to the start of the buffer.
        offset += record->NextEntryOffset;
    }
}

DWORD WINAPI CompletionPortWatcher::ThreadProc(LPVOID parameter) {
    auto* self = static_cast<CompletionPortWatcher*>(parameter);
    for (;;) {
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED overlapped = nullptr;
        BOOL ok = GetQueuedCompletionStatus(self->port_, &bytes, &key, &overlapped, INFINITE);
        // Ends on the stop packet, or when the wait itself fails without giving any packet. A
        // failed read carries its overlapped pointer and goes on below.
        if (key == kStopKey && (ok || !overlapped))
            return 0;
        self->pending_ = 0;
        // The report comes before the next read, because Issue clears the buffer.
        if (ok)
            self->Report(bytes);
        // A failed re-arm leaves the thread waiting for its stop packet.
        self->Issue();
    }
}

// Does nothing without a thread. The thread must be gone before CloseEntry runs, or both would
// take packets from the same port and the thread could re-arm the read.
void CompletionPortWatcher::Stop() {
    if (!thread_)
        return;
    PostQueuedCompletionStatus(port_, 0, kStopKey, nullptr);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    CloseEntry();
    if (port_)
        CloseHandle(port_);
    port_ = nullptr;
    watchSubtree_ = 0;
    filter_ = 0;
    callback_ = nullptr;
    count_ = 0;
}

int CompletionPortWatcher::IsRunning() {
    DWORD code = 0;
    return thread_ && GetExitCodeThread(thread_, &code) && code == STILL_ACTIVE ? 1 : 0;
}

// With a null `out`, gives the buffer size the path list needs: a 7-character path gives 9, for
// its terminator and the closing one, and no watch gives 1. Otherwise the result is 0, or -1 when
// nothing runs. `out->paths` may be null, and if set it must have that size.
int CompletionPortWatcher::GetRequest(WatchRequest* out) {
    if (!out)
        return count_ ? static_cast<int>(std::strlen(entry_->path)) + 2 : 1;
    if (!IsRunning())
        return -1;
    out->watchSubtree = watchSubtree_;
    out->filter = filter_;
    out->callback = callback_;
    if (out->paths) {
        size_t n = count_ ? std::strlen(entry_->path) : 0;
        std::memcpy(out->paths, entry_->path, n);
        out->paths[n] = '\0';
        if (n)
            out->paths[n + 1] = '\0';
    }
    return 0;
}

}  // namespace browser
