// Folder change notifications over inotify: change-notification handles and
// ReadDirectoryChangesW, served by one thread that reads every watch.
#include "win32/changenotify.h"

#include "file_p.h"
#include "iocp_p.h"
#include "sync_p.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lh::win32 {

namespace {

// How long a move out of a folder waits for its other half before it counts as a removal.
constexpr auto kRenamePairWait = std::chrono::milliseconds(30);
// How often the thread looks for watches whose handles were closed.
constexpr int kIdlePollMs = 200;
// Folders of one watched subtree followed at most (inotify watches are a per-user budget).
constexpr std::size_t kMaxFoldersPerWatch = 8192;

// A filter with bits outside this set is refused with ERROR_INVALID_PARAMETER by both entry points
// that take one.
const DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                            FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                            FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                            FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;

// Decodes one code point per pass. Bad input never fails the call: it turns into U+FFFD, so a file
// name that is not valid UTF-8 still gives a record.
std::u16string utf16FromUtf8(const std::string& s) {
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 || (c >> 4) == 14 || (c >> 3) == 30) {
            // A sequence cut off by the end of the string keeps this length, so the loop ends
            // after a single U+FFFD.
            len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            if (i + len <= s.size()) {
                // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths
                // 2, 3 and 4. E2 82 AC starts as 2, becomes 0x82 after the second byte and 0x20AC
                // after the third.
                cp = c & (0x7F >> len);
                bool ok = true;
                for (std::size_t k = 1; k < len; ++k) {
                    unsigned char d = static_cast<unsigned char>(s[i + k]);
                    ok = ok && (d >> 6) == 2;
                    cp = (cp << 6) | (d & 0x3F);
                }
                // Smallest code point for each length, indexed by len. It rejects overlong forms:
                // C0 80 decodes to 0, which is below 0x80.
                static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
                if (!ok || cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
                    cp = 0xFFFD;
                    // After a malformed sequence decoding resumes at the very next byte, so valid
                    // text behind a stray lead byte survives.
                    len = 1;
                }
            } else {
                len = 1;
            }
        }
        if (cp >= 0x10000) {
            // Split into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

struct Record {
    DWORD action;
    std::u16string name;
};

// Twelve bytes of header plus two per UTF-16 unit, rounded up to a multiple of 4 so the next
// record stays aligned. "a.txt" needs 12 + 10 = 22 and takes 24. Queue accounting and the buffer
// writer both rely on this size.
std::size_t recordBytes(const Record& r) { return (12 + r.name.size() * 2 + 3) & ~std::size_t(3); }

// Signalled by comparing counters rather than by a flag, so a change that arrives between a wait
// and the re-arm is not lost. With changes at 3 a wait stores 3; if a fourth change follows,
// re-arming sets armed to 3 and 4 > 3 signals again.
class NotificationObject : public WaitableObject {
public:
    NotificationObject() : WaitableObject(HandleKind::ChangeNotification) {}
    ~NotificationObject() override;
    // Guarded by the wait lock: changes seen, and how many of them a wait or re-arm took.
    uint64_t changes = 0, seenAtWait = 0, armed = 0;
    bool signaled(DWORD) const override { return changes > armed; }
    // Notes what this wait saw but leaves armed alone, so the handle stays signalled until
    // FindNextChangeNotification.
    bool acquire(DWORD) override {
        seenAtWait = changes;
        return false;
    }
};

// A read waiting for changes.
struct Request {
    // The caller's memory, written when the read completes; it must stay valid until then.
    void* buffer = nullptr;
    DWORD length = 0;
    LPOVERLAPPED overlapped = nullptr;
    // A read without OVERLAPPED waits on this.
    bool synchronous = false;
    // Set with the service lock held before a synchronous reader is notified; it is the condition
    // that reader waits for.
    bool done = false;
    DWORD bytes = 0;
    DWORD error = 0;
};

// One inotify instance watching one folder (and its subtree when asked).
struct Watch {
    // Once the watch is in the service list, the service thread is the one that closes this.
    int fd = -1;
    std::string root;
    bool subtree = false;
    DWORD filter = 0;
    std::map<int, std::string> folders;  // watch descriptor -> folder relative to the root ("", "a/b")
    // Weak, so that a watch does not keep its handle object alive. Its expiry is how the service
    // thread learns that the handle is gone.
    std::weak_ptr<HandleObject> owner;
    bool forNotification = false;        // signals a change-notification handle; gathers no records
    // Compared and passed on as an address, not dereferenced here. It can outlive its object, so a
    // match counts only while owner has not expired.
    const HandleObject* ownerKey = nullptr;

    struct PendingMove {
        uint32_t cookie;
        int wd;
        std::string rel;
        bool isDir;
        std::chrono::steady_clock::time_point at;
    };
    // One slot is enough because any other named event, or a queue overflow, flushes it first.
    std::optional<PendingMove> moveFrom;

    // Keeps gathering between reads, so changes made while no read is waiting go to the next one.
    std::vector<Record> queue;
    // Sum of recordBytes over the queue; for a change-notification watch merely a 0 or 1 flag.
    std::size_t queuedBytes = 0;
    std::size_t capacity = 0;  // the first read's buffer size
    // Records were lost. Further ones are dropped until a read has reported this with 0 bytes and
    // cleared it.
    bool overflow = false;
    // At most one waiting read; a second is refused while this is set.
    std::shared_ptr<Request> request;
};

// The mutex guards the list and the changing state of the watches in it. A watch is filled in
// before it is listed, which needs no lock. The wait lock is taken by the service thread after
// this one is released, never inside it.
struct Service {
    std::mutex mutex;
    std::condition_variable done;  // a synchronous read completed
    std::vector<std::shared_ptr<Watch>> watches;
    int wakeFd = -1;
    bool started = false;
};

Service& service() {
    // Never deleted, since the detached thread uses it until the process ends.
    static auto* s = [] {
        auto* v = new Service;
        // The service thread holds the lock at times; a fork must not leave it taken in the child.
        pthread_atfork([] { service().mutex.lock(); }, [] { service().mutex.unlock(); },
                       [] {
                           auto& sv = service();
                           sv.watches.clear();  // their thread does not run in the child
                           // Lets the next ensureService call in the child create its own eventfd
                           // and thread.
                           sv.started = false;
                           sv.mutex.unlock();
                       });
        return v;
    }();
    return *s;
}

// Makes poll return before its timeout. The thread polls a snapshot of the list, so without this a
// new watch would wait up to 200 ms to be included. A failed write is ignored because the timeout
// brings the thread round anyway.
void wakeService() {
    auto& s = service();
    if (s.wakeFd >= 0) {
        uint64_t one = 1;
        ssize_t r = write(s.wakeFd, &one, sizeof one);
        (void)r;
    }
}

// The weak owner has already expired when this runs, so the woken thread finds the watch ready for
// removal.
NotificationObject::~NotificationObject() { wakeService(); }

// Creation, deletion and moves are requested whatever the filter says, because the folder map
// needs them to follow a subtree; handleEvent applies the filter before it records a name change.
uint32_t inotifyMask(DWORD filter) {
    uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_EXCL_UNLINK;
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        mask |= IN_MODIFY;
    if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_LAST_WRITE |
                  FILE_NOTIFY_CHANGE_CREATION))
        mask |= IN_ATTRIB;
    if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS)
        mask |= IN_ACCESS;
    return mask;
}

std::string joinRel(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Adds watches for a folder and, for a subtree watch, every folder below it.
void addFolders(Watch& w, const std::string& rel) {
    // An explicit stack instead of recursion, so a deep tree cannot exhaust the thread's stack.
    std::vector<std::string> todo{rel};
    while (!todo.empty() && w.folders.size() < kMaxFoldersPerWatch) {
        std::string r = todo.back();
        todo.pop_back();
        std::string host = r.empty() ? w.root : (w.root == "/" ? "/" : w.root + "/") + r;
        int wd = inotify_add_watch(w.fd, host.c_str(), inotifyMask(w.filter) | IN_DONT_FOLLOW);
        // A folder that vanished or cannot be watched is skipped; the rest of the tree is still
        // followed.
        if (wd < 0)
            continue;
        // inotify returns the same descriptor for a folder this instance already watches, so
        // adding it again just updates its path.
        w.folders[wd] = r;
        if (!w.subtree)
            continue;
        // Listing comes after the watch is set: a subfolder created meanwhile shows up in the
        // listing or as an event, instead of falling between the two.
        if (DIR* d = opendir(host.c_str())) {
            while (dirent* e = readdir(d)) {
                if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
                    continue;
                bool isDir = e->d_type == DT_DIR;
                // Some file systems do not report the entry type. lstat keeps a link to a folder
                // from counting as a folder, which also avoids loops.
                if (e->d_type == DT_UNKNOWN) {
                    struct stat st;
                    isDir = lstat((host + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
                }
                if (isDir)
                    todo.push_back(joinRel(r, e->d_name));
            }
            closedir(d);
        }
    }
}

// Folders at or below rel, renamed to newRel or forgotten (newRel null).
void moveFolders(Watch& w, const std::string& rel, const std::string* newRel) {
    for (auto it = w.folders.begin(); it != w.folders.end();) {
        const std::string& f = it->second;
        // The slash test keeps siblings apart: "a" covers "a" and "a/b" but not "ab".
        bool inside = f == rel || (f.size() > rel.size() && f.compare(0, rel.size(), rel) == 0 && f[rel.size()] == '/');
        if (!inside || rel.empty()) {
            ++it;
            continue;
        }
        if (newRel) {
            // Renaming "a" to "c" turns "a/b" into "c" + "/b".
            it->second = *newRel + f.substr(rel.size());
            ++it;
        } else {
            // inotify follows the folder itself, not its path, so a folder moved away would go on
            // reporting under its old name. The IN_IGNORED event this causes finds no map entry
            // and does nothing.
            inotify_rm_watch(w.fd, it->first);
            it = w.folders.erase(it);
        }
    }
}

void addRecord(Watch& w, DWORD action, const std::string& rel) {
    if (w.forNotification) {
        w.queuedBytes = 1;  // only "something changed"
        return;
    }
    if (w.overflow)
        return;
    std::string windowsName = rel;
    for (auto& c : windowsName)
        if (c == '/')
            c = '\\';
    Record r{action, utf16FromUtf8(windowsName)};
    // A burst of writes to one file is one modification until somebody reads it.
    if (action == FILE_ACTION_MODIFIED && !w.queue.empty() && w.queue.back().action == action &&
        w.queue.back().name == r.name)
        return;
    std::size_t bytes = recordBytes(r);
    // With a capacity of 64 and 48 bytes queued, a 24-byte record makes 72: the whole queue is
    // given up, since a partial list would look complete to the reader. A capacity of 0 means no
    // limit.
    if (w.capacity && w.queuedBytes + bytes > w.capacity) {
        w.overflow = true;
        w.queue.clear();
        w.queuedBytes = 0;
        return;
    }
    w.queuedBytes += bytes;
    w.queue.push_back(std::move(r));
}

bool wantsName(const Watch& w, bool isDir) {
    return w.filter & (isDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME);
}

// Settles a move whose other half did not come: it is reported as a removal and the moved folders
// are forgotten. Other events call this first, so records keep the order in which things happened.
void flushMove(Watch& w) {
    if (!w.moveFrom)
        return;
    if (wantsName(w, w.moveFrom->isDir))
        addRecord(w, FILE_ACTION_REMOVED, w.moveFrom->rel);
    if (w.moveFrom->isDir)
        moveFolders(w, w.moveFrom->rel, nullptr);
    w.moveFrom.reset();
}

void handleEvent(Watch& w, const inotify_event& ev) {
    // The kernel dropped events, so what is queued is incomplete. This is tested before the lookup
    // because such an event belongs to no watch descriptor.
    if (ev.mask & IN_Q_OVERFLOW) {
        flushMove(w);
        if (w.forNotification) {
            w.queuedBytes = 1;
        } else {
            w.overflow = true;
            w.queue.clear();
            w.queuedBytes = 0;
        }
        return;
    }
    auto folder = w.folders.find(ev.wd);
    // The kernel has ended this watch, for example because the folder was deleted.
    if (ev.mask & IN_IGNORED) {
        if (folder != w.folders.end())
            w.folders.erase(folder);
        return;
    }
    // An event without a name concerns the watched folder itself, not an entry in it.
    if (folder == w.folders.end() || ev.len == 0)
        return;
    // The name is ev.len bytes padded with zeros; it is never read past them.
    std::string name(ev.name, strnlen(ev.name, ev.len));
    if (name.empty())
        return;
    std::string rel = joinRel(folder->second, name);
    bool isDir = (ev.mask & IN_ISDIR) != 0;

    if (ev.mask & IN_MOVED_FROM) {
        flushMove(w);
        w.moveFrom = Watch::PendingMove{ev.cookie, ev.wd, rel, isDir, std::chrono::steady_clock::now()};
        return;
    }
    if (ev.mask & IN_MOVED_TO) {
        // The descriptor must match too, so only a rename within one folder becomes an old/new
        // pair. A move between two watched folders is reported as a removal and an addition.
        if (w.moveFrom && w.moveFrom->cookie == ev.cookie && w.moveFrom->wd == ev.wd) {
            if (wantsName(w, isDir)) {
                addRecord(w, FILE_ACTION_RENAMED_OLD_NAME, w.moveFrom->rel);
                addRecord(w, FILE_ACTION_RENAMED_NEW_NAME, rel);
            }
            // Paths are updated even when the filter does not ask for folder names; later records
            // from below would otherwise carry the old path.
            if (isDir)
                moveFolders(w, w.moveFrom->rel, &rel);
            w.moveFrom.reset();
            return;
        }
        flushMove(w);
        if (wantsName(w, isDir))
            addRecord(w, FILE_ACTION_ADDED, rel);
        // A folder moved in can bring its own subfolders, so its whole tree is watched.
        if (isDir && w.subtree)
            addFolders(w, rel);
        return;
    }
    flushMove(w);
    if (ev.mask & IN_CREATE) {
        if (wantsName(w, isDir))
            addRecord(w, FILE_ACTION_ADDED, rel);
        if (isDir && w.subtree)
            addFolders(w, rel);
    } else if (ev.mask & IN_DELETE) {
        if (wantsName(w, isDir))
            addRecord(w, FILE_ACTION_REMOVED, rel);
    } else if (ev.mask & IN_MODIFY) {
        if (!isDir && (w.filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)))
            addRecord(w, FILE_ACTION_MODIFIED, rel);
    } else if (ev.mask & IN_ATTRIB) {
        if (w.filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY |
                        FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION))
            addRecord(w, FILE_ACTION_MODIFIED, rel);
    } else if (ev.mask & IN_ACCESS) {
        if (w.filter & FILE_NOTIFY_CHANGE_LAST_ACCESS)
            addRecord(w, FILE_ACTION_MODIFIED, rel);
    }
}

// Writes the queued records into the waiting read, or 0 bytes after an overflow.
// Called with the service lock held; answers the finished request.
std::shared_ptr<Request> fillRequest(Watch& w) {
    auto req = w.request;
    if (!req || (w.queue.empty() && !w.overflow))
        return nullptr;
    // Detached first, which frees the slot for the caller's next read.
    w.request.reset();
    std::size_t total = 0;
    for (auto& r : w.queue)
        total += recordBytes(r);
    // A later read may have a smaller buffer than the first one, whose size set the capacity, so
    // the total is checked again. If it does not fit, the records are dropped and the read gets 0
    // bytes.
    if (w.overflow || total > req->length) {
        req->bytes = 0;
    } else {
        auto* out = static_cast<unsigned char*>(req->buffer);
        std::size_t at = 0;
        for (std::size_t i = 0; i < w.queue.size(); ++i) {
            const Record& r = w.queue[i];
            std::size_t size = recordBytes(r);
            // Clears the padding behind the name, so no stale bytes remain there.
            std::memset(out + at, 0, size);
            // Distance to the next record, 0 for the last. "a.txt" and "b" take 24 and 16 bytes:
            // the first record holds 24, the second 0, and the read returns 40.
            DWORD next = i + 1 < w.queue.size() ? static_cast<DWORD>(size) : 0;
            DWORD nameBytes = static_cast<DWORD>(r.name.size() * 2);
            std::memcpy(out + at, &next, 4);
            std::memcpy(out + at + 4, &r.action, 4);
            std::memcpy(out + at + 8, &nameBytes, 4);
            // The name has no terminator; its length in bytes is the field before it.
            std::memcpy(out + at + 12, r.name.data(), nameBytes);
            at += size;
        }
        req->bytes = static_cast<DWORD>(at);
    }
    w.queue.clear();
    w.queuedBytes = 0;
    w.overflow = false;
    return req;
}

// Called without the service lock, after done was set under it. A read that ends with 0 bytes and
// no error completes with STATUS_NOTIFY_ENUM_DIR, which tells the caller to list the folder again.
void finish(const Watch& w, const std::shared_ptr<Request>& req) {
    req->done = true;
    if (req->synchronous)
        service().done.notify_all();
    else
        completeOverlapped(w.ownerKey, req->overlapped, req->bytes, req->error,
                           req->bytes == 0 && !req->error ? STATUS_NOTIFY_ENUM_DIR : 0);
}

struct Finished {
    std::shared_ptr<Watch> watch;
    std::shared_ptr<Request> request;
};

// Each round takes a snapshot of the watches, polls without the lock, then reads events and fills
// requests under it, and delivers results after releasing it. Callers can therefore add watches
// and reads while the thread sleeps.
void serviceLoop() {
    auto& s = service();
    std::vector<char> buffer(64 * 1024);
    while (true) {
        // The eventfd takes slot 0, so polled[i] belongs to fds[i + 1].
        std::vector<pollfd> fds{{s.wakeFd, POLLIN, 0}};
        std::vector<std::shared_ptr<Watch>> polled;
        bool movePending = false;
        {
            std::lock_guard lock(s.mutex);
            for (auto& w : s.watches) {
                fds.push_back({w->fd, POLLIN, 0});
                // The shared pointer keeps the watch alive through the poll, and its descriptor
                // stays open because closing happens later in this same thread.
                polled.push_back(w);
                movePending = movePending || w->moveFrom.has_value();
            }
        }
        int timeout = movePending ? static_cast<int>(kRenamePairWait.count()) : kIdlePollMs;
        int n = poll(fds.data(), fds.size(), timeout);
        // Keeps a persistent poll error from turning the loop into a busy spin.
        if (n < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fds[0].revents & POLLIN) {
            // Resets the eventfd counter; otherwise poll would return at once from then on.
            uint64_t v;
            ssize_t r = read(s.wakeFd, &v, sizeof v);
            (void)r;
        }

        std::vector<Finished> finished;
        std::vector<std::shared_ptr<NotificationObject>> signalled;
        std::vector<std::shared_ptr<Watch>> closed;
        {
            std::lock_guard lock(s.mutex);
            // Taken before the reads, so a move that arrives in this round is not yet 30 ms old
            // and waits for at least one more.
            auto now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < polled.size(); ++i) {
                Watch& w = *polled[i];
                if (fds[i + 1].revents & POLLIN) {
                    // One read per round; events that did not fit the buffer stay in the kernel
                    // and make the next poll return immediately.
                    ssize_t len = read(w.fd, buffer.data(), buffer.size());
                    for (ssize_t at = 0; len > 0 && at + ssize_t(sizeof(inotify_event)) <= len;) {
                        inotify_event ev;
                        std::memcpy(&ev, buffer.data() + at, sizeof ev);
                        // Events vary in size, so the name's length is checked against the bytes
                        // read before the event is used.
                        if (at + ssize_t(sizeof ev) + ssize_t(ev.len) > len)
                            break;
                        // The event's name follows the header within the buffer read.
                        const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                        handleEvent(w, *e);
                        at += sizeof ev + ev.len;
                    }
                }
                if (w.moveFrom && now - w.moveFrom->at >= kRenamePairWait)
                    flushMove(w);
                if (w.moveFrom)
                    continue;  // keep the halves of a rename together
                if (w.forNotification) {
                    if (w.queuedBytes) {
                        // However many events came in this round, the handle's count goes up by
                        // one.
                        w.queuedBytes = 0;
                        if (auto o = std::static_pointer_cast<NotificationObject>(w.owner.lock()))
                            signalled.push_back(o);
                    }
                } else if (auto req = fillRequest(w)) {
                    finished.push_back({polled[i], req});
                }
            }
            // Watches whose handles were closed: a waiting read is cancelled.
            for (auto it = s.watches.begin(); it != s.watches.end();) {
                if ((*it)->owner.expired()) {
                    if (auto req = (*it)->request) {
                        (*it)->request.reset();
                        req->error = ERROR_OPERATION_ABORTED;
                        finished.push_back({*it, req});
                    }
                    // Kept alive here, since its descriptor is closed after the lock is released.
                    closed.push_back(*it);
                    it = s.watches.erase(it);
                } else {
                    ++it;
                }
            }
            // Set under the lock that the synchronous reader holds while testing it, so it cannot
            // miss the notification that follows.
            for (auto& f : finished)
                f.request->done = true;
        }
        for (auto& f : finished)
            finish(*f.watch, f.request);
        if (!signalled.empty()) {
            {
                std::lock_guard lock(waitLock());
                for (auto& o : signalled)
                    ++o->changes;
            }
            wakeWaiters();
        }
        // Closing the inotify descriptor also removes all its folder watches.
        for (auto& w : closed)
            close(w->fd);
    }
}

// Safe to repeat: the flag, tested under the lock, lets one thread start per process.
void ensureService() {
    auto& s = service();
    std::lock_guard lock(s.mutex);
    if (s.started)
        return;
    s.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.started = true;
    std::thread(serviceLoop).detach();
}

// Returns null with the last error set on failure. The caller must set owner before listing the
// watch, because an empty weak pointer counts as expired and the thread would drop the watch.
std::shared_ptr<Watch> newWatch(const std::string& root, bool subtree, DWORD filter) {
    auto w = std::make_shared<Watch>();
    w->fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (w->fd < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    w->root = root;
    w->subtree = subtree;
    w->filter = filter;
    addFolders(*w, "");
    // Empty means that even the root could not be watched.
    if (w->folders.empty()) {
        close(w->fd);
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_DIRECTORY : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return w;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HANDLE WINAPI FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter) {
    if (!dwNotifyFilter || (dwNotifyFilter & ~kKnownFilters)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto host = toHostPath(lpPathName);
    if (!host)
        return INVALID_HANDLE_VALUE;
    struct stat st;
    if (stat(host->c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return INVALID_HANDLE_VALUE;
    }
    ensureService();
    auto w = newWatch(*host, bWatchSubtree != FALSE, dwNotifyFilter);
    if (!w)
        return INVALID_HANDLE_VALUE;
    auto object = std::make_shared<NotificationObject>();
    HANDLE h = handles().insert(object);
    if (!h) {
        // The watch is not listed yet, so the service thread would not close this descriptor.
        close(w->fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    w->forNotification = true;
    w->owner = object;
    w->ownerKey = object.get();
    {
        std::lock_guard lock(service().mutex);
        service().watches.push_back(w);
    }
    // Changes made since newWatch are not lost: the kernel queues them until the thread's first
    // poll of this descriptor.
    wakeService();
    return h;
}

BOOL WINAPI FindNextChangeNotification(HANDLE hChangeHandle) {
    auto o = handleObject<NotificationObject>(hChangeHandle, HandleKind::ChangeNotification);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(waitLock());
    // What the last satisfied wait saw is taken; later changes signal at once.
    o->armed = std::max(o->armed, o->seenAtWait);
    return TRUE;
}

BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle) {
    if (!handles().remove(hChangeHandle, HandleKind::ChangeNotification)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    wakeService();
    return TRUE;
}

// The first read on a handle creates its watch, and later reads reuse it along with what it
// gathered in between. The subtree flag, filter and capacity of that first call stay in force.
BOOL WINAPI ReadDirectoryChangesW(HANDLE hDirectory, LPVOID lpBuffer, DWORD nBufferLength, BOOL bWatchSubtree,
                                  DWORD dwNotifyFilter, LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped,
                                  LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine) {
    if (lpCompletionRoutine) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    auto file = handleObject<FileObject>(hDirectory, HandleKind::File);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!file->isDirectory()) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // Sixteen bytes hold the shortest record: 12 + 2 = 14, rounded up. The buffer must be 4-byte
    // aligned for the record fields, and a read without OVERLAPPED needs somewhere to put the byte
    // count.
    if (!lpBuffer || nBufferLength < 16 || (reinterpret_cast<uintptr_t>(lpBuffer) & 3) || !dwNotifyFilter ||
        (dwNotifyFilter & ~kKnownFilters) || (!lpOverlapped && !lpBytesReturned)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ensureService();
    auto& s = service();
    auto req = std::make_shared<Request>();
    req->buffer = lpBuffer;
    req->length = nBufferLength;
    req->overlapped = lpOverlapped;
    req->synchronous = lpOverlapped == nullptr;
    std::shared_ptr<Watch> watch;
    std::shared_ptr<Request> ready;
    {
        std::unique_lock lock(s.mutex);
        for (auto& w : s.watches)
            if (!w->forNotification && w->ownerKey == file.get() && !w->owner.expired())
                watch = w;
        if (!watch) {
            // Walking a large tree can take long, so it is done without holding up the service
            // thread and other callers.
            lock.unlock();
            auto w = newWatch(file->hostPath(), bWatchSubtree != FALSE, dwNotifyFilter);
            if (!w)
                return FALSE;
            w->owner = file;
            w->ownerKey = file.get();
            w->capacity = nBufferLength;
            lock.lock();
            s.watches.push_back(w);
            watch = w;
        }
        if (watch->request) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (lpOverlapped) {
            // Marked pending before the request is attached, so a completion cannot be overwritten
            // by this.
            lpOverlapped->Internal = STATUS_PENDING;
            lpOverlapped->InternalHigh = 0;
            // The low bit of hEvent is a flag for completion ports, not part of the handle.
            if (lpOverlapped->hEvent)
                ResetEvent(reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(lpOverlapped->hEvent) & ~ULONG_PTR(1)));
        }
        watch->request = req;
        // Records that are already queued answer the read at once, unless half a rename is
        // pending; then the service thread answers it later.
        if (!watch->moveFrom)
            ready = fillRequest(*watch);
        if (ready)
            ready->done = true;
        if (req->synchronous) {
            wakeService();
            // Waiting releases the lock, which the service thread needs to fill the request.
            if (!ready)
                s.done.wait(lock, [&] { return req->done; });
            *lpBytesReturned = req->bytes;
            if (req->error) {
                SetLastError(req->error);
                return FALSE;
            }
            return TRUE;
        }
    }
    // Even a read answered at once is completed through its OVERLAPPED, and the call returns TRUE
    // as it does for a pending one.
    if (ready)
        finish(*watch, ready);
    wakeService();
    return TRUE;
}

}  // extern "C"
