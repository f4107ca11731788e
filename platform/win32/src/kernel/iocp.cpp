// I/O completion ports: packet queues that overlapped operations and
// PostQueuedCompletionStatus feed and GetQueuedCompletionStatus drains.
#include "iocp_p.h"

#include "sync_p.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace lh::win32 {

namespace {

// The two top bits mark an error status: Win32 error 5 is stored as 0xC0000005, and
// GetOverlappedResult clears the bits to get 5 back.
constexpr ULONG_PTR kErrorStatus = 0xC0000000u;

struct Packet {
    DWORD bytes;
    ULONG_PTR key;
    LPOVERLAPPED overlapped;
    // A Win32 error; a nonzero value makes GetQueuedCompletionStatus answer FALSE for this packet.
    DWORD error;
};

class PortObject : public HandleObject {
public:
    PortObject() : HandleObject(HandleKind::CompletionPort) {}
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Packet> packets;
};

// Both ends are weak, so an association keeps neither the file nor the port alive once its handle
// is closed.
struct Association {
    std::weak_ptr<HandleObject> file;
    std::weak_ptr<PortObject> port;
    ULONG_PTR key;
};

struct Associations {
    std::mutex mutex;
    // Keyed by the object's address, which can come back once the file is gone; the weak file
    // pointer tells a dead entry from a live one.
    std::map<const HandleObject*, Association> byFile;
};

// Allocated once and not destroyed, so an operation that completes during static destruction can
// still look up its port.
Associations& associations() {
    static auto* a = new Associations;
    return *a;
}

void push(const std::shared_ptr<PortObject>& port, Packet p) {
    {
        std::lock_guard lock(port->mutex);
        port->packets.push_back(p);
    }
    // Notified after the mutex is released, so the woken thread does not run into a held lock. One
    // packet needs only one waiter.
    port->ready.notify_one();
}

}  // namespace

// Works in three steps: copy the port and key out under the association lock, fill the OVERLAPPED
// and set its event, then queue the packet. A null overlapped skips the middle step, and without a
// live port nothing is queued.
void completeOverlapped(const HandleObject* file, LPOVERLAPPED overlapped, DWORD bytes, DWORD error, DWORD status) {
    std::shared_ptr<PortObject> port;
    ULONG_PTR key = 0;
    {
        auto& a = associations();
        std::lock_guard lock(a.mutex);
        auto it = a.byFile.find(file);
        if (it != a.byFile.end()) {
            // The strong reference keeps the port alive through push() even if its handle is
            // closed in between.
            port = it->second.port.lock();
            key = it->second.key;
        }
    }
    bool skipPort = false;
    if (overlapped) {
        // A failure is kept as an error-class status carrying the Win32 error.
        overlapped->Internal = error ? (kErrorStatus | error) : status;
        overlapped->InternalHigh = bytes;
        HANDLE event = overlapped->hEvent;
        // By Windows convention a set low bit in hEvent asks for no port packet. It is not part of
        // the handle, so it is masked off before SetEvent.
        skipPort = (reinterpret_cast<ULONG_PTR>(event) & 1) != 0;
        if (event)
            SetEvent(reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(event) & ~ULONG_PTR(1)));
    }
    if (port && !skipPort)
        push(port, Packet{bytes, key, overlapped, error});
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

// No file and no port makes a new port; a file alone makes a port and ties the file to it; a file
// and a port are tied together; a port alone is refused.
HANDLE WINAPI CreateIoCompletionPort(HANDLE fileHandle, HANDLE existingCompletionPort, ULONG_PTR completionKey,
                                     DWORD) {
    std::shared_ptr<PortObject> port;
    HANDLE portHandle = existingCompletionPort;
    if (existingCompletionPort) {
        port = handleObject<PortObject>(existingCompletionPort, HandleKind::CompletionPort);
        if (!port) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    std::shared_ptr<HandleObject> file;
    if (fileHandle != INVALID_HANDLE_VALUE) {
        file = handles().lookup(fileHandle, HandleKind::File);
        if (!file) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    } else if (existingCompletionPort) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!port) {
        port = std::make_shared<PortObject>();
        portHandle = handles().insert(port);
        if (!portHandle) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    if (file) {
        auto& a = associations();
        std::lock_guard lock(a.mutex);
        // Drop the entries of files that are gone, whose addresses may come back.
        for (auto it = a.byFile.begin(); it != a.byFile.end();)
            it = it->second.file.expired() ? a.byFile.erase(it) : std::next(it);
        auto it = a.byFile.find(file.get());
        // An entry whose port is gone does not count, so its file can be tied to a new port.
        if (it != a.byFile.end() && !it->second.port.expired()) {
            // A handle belongs to one port for its life, as on Windows.
            if (!existingCompletionPort)
                handles().remove(portHandle, HandleKind::CompletionPort);
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        a.byFile[file.get()] = Association{file, port, completionKey};
    }
    return portHandle;
}

BOOL WINAPI GetQueuedCompletionStatus(HANDLE completionPort, LPDWORD lpNumberOfBytesTransferred,
                                      PULONG_PTR lpCompletionKey, LPOVERLAPPED* lpOverlapped, DWORD dwMilliseconds) {
    auto port = handleObject<PortObject>(completionPort, HandleKind::CompletionPort);
    if (!port || !lpNumberOfBytesTransferred || !lpCompletionKey || !lpOverlapped) {
        if (lpOverlapped)
            *lpOverlapped = nullptr;
        SetLastError(port ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpOverlapped = nullptr;
    // With a timeout of 0 the deadline has passed by the first check, so an empty queue gives
    // WAIT_TIMEOUT without sleeping.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    std::unique_lock lock(port->mutex);
    while (port->packets.empty()) {
        // A port closed while we wait ends the wait; look at the handle now and then.
        if (handles().lookup(completionPort, HandleKind::CompletionPort) != port) {
            SetLastError(ERROR_ABANDONED_WAIT_0);
            return FALSE;
        }
        // Closing the port does not signal ready, hence waits of at most 100 ms. With a timeout of
        // 250 ms and no packet, the waits end at about 100, 200 and 250 ms.
        auto slice = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        if (dwMilliseconds != INFINITE) {
            if (std::chrono::steady_clock::now() >= deadline) {
                SetLastError(WAIT_TIMEOUT);
                return FALSE;
            }
            slice = std::min(slice, deadline);
        }
        port->ready.wait_until(lock, slice);
    }
    Packet p = port->packets.front();
    port->packets.pop_front();
    *lpNumberOfBytesTransferred = p.bytes;
    *lpCompletionKey = p.key;
    *lpOverlapped = p.overlapped;
    // A failed operation still hands out its packet, with *lpOverlapped set if it had one; a
    // timeout or a closed port leaves *lpOverlapped null.
    if (p.error) {
        SetLastError(p.error);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI PostQueuedCompletionStatus(HANDLE completionPort, DWORD dwNumberOfBytesTransferred,
                                       ULONG_PTR dwCompletionKey, LPOVERLAPPED lpOverlapped) {
    auto port = handleObject<PortObject>(completionPort, HandleKind::CompletionPort);
    if (!port) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // lpOverlapped is passed through without being read, and error 0 makes the receiving call
    // answer TRUE.
    push(port, Packet{dwNumberOfBytesTransferred, dwCompletionKey, lpOverlapped, 0});
    return TRUE;
}

BOOL WINAPI GetOverlappedResult(HANDLE, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
    if (!lpOverlapped || !lpNumberOfBytesTransferred) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Internal serves as the state of the operation: STATUS_PENDING until completeOverlapped()
    // stores the result.
    auto pending = [&] { return __atomic_load_n(&lpOverlapped->Internal, __ATOMIC_ACQUIRE) == STATUS_PENDING; };
    if (pending()) {
        // Without an event there is nothing to wait on, so a pending operation is reported as
        // incomplete even when bWait is set.
        if (!bWait || !lpOverlapped->hEvent) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        HANDLE event = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(lpOverlapped->hEvent) & ~ULONG_PTR(1));
        // The loop ends on Internal and not on the event, so a signal consumed by another waiter
        // costs about one 100 ms slice.
        while (pending())
            WaitForSingleObject(event, 100);
    }
    *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
    ULONG_PTR status = lpOverlapped->Internal;
    if ((status & kErrorStatus) == kErrorStatus) {
        SetLastError(static_cast<DWORD>(status & ~kErrorStatus));
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
