// Critical sections, kernel objects, waits, threads, the clock and
// interlocked operations.
#include "win32/sync.h"

#include "handles_p.h"
#include "sync_p.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <vector>

namespace lh::win32 {

namespace {

// The thread-local initialiser runs the system call once per thread; later calls read the stored
// id.
DWORD currentTid() {
    thread_local DWORD tid = static_cast<DWORD>(syscall(SYS_gettid));
    return tid;
}

// Leaked, so threads that end during process exit can still use it.
std::condition_variable& waitCondition() {
    // One condition serves all kernel objects, so a single wait can watch several objects of
    // different kinds at once. In return each change wakes every waiter, and each one tests its
    // own objects again.
    static auto* cv = new std::condition_variable;
    return *cv;
}

}  // namespace

// Guards the state of the kernel objects and pairs with waitCondition. It is a plain std::mutex,
// so code that already holds it must not call a function here that takes it, such as SetEvent or
// abandonMutexesOf.
std::mutex& waitLock() {
    static auto* m = new std::mutex;
    return *m;
}

// All waiters are notified because they wait for different things: waking just one could pick a
// thread whose objects are not ready and leave the right one asleep. Callers change the state
// under waitLock first; a waiter tests and goes to sleep under the same lock, so no change slips
// in between.
void wakeWaiters() { waitCondition().notify_all(); }

namespace {

// ---- kernel objects; every field is guarded by the wait lock ----

class EventObject : public WaitableObject {
public:
    EventObject(bool manual, bool state) : WaitableObject(HandleKind::Event), manual(manual), state(state) {}
    bool signaled(DWORD) const override { return state; }
    // Taking an auto-reset event clears it, so one SetEvent lets one wait through; a manual one
    // stays set until ResetEvent. The result of acquire says whether the object was abandoned,
    // which an event cannot be.
    bool acquire(DWORD) override {
        if (!manual)
            state = false;
        return false;
    }
    bool manual;
    bool state;
};

// Declared ahead because MutexObject::acquire calls it, while its definition needs MutexOwnerMark,
// whose destructor in turn reaches back to MutexObject.
void markMutexOwner();

// An owner of 0 means free, and count is the nesting depth. The owner sees its own mutex as
// signaled, so it can wait again without blocking: two waits give count 2 and need two
// ReleaseMutex calls.
class MutexObject : public WaitableObject {
public:
    MutexObject() : WaitableObject(HandleKind::Mutex) {}
    bool signaled(DWORD tid) const override { return owner == 0 || owner == tid; }
    // Call it only under waitLock and after signaled(tid) was true, since it overwrites the owner
    // without a check. The abandoned flag is handed to the first taker and cleared, so later
    // takers get an ordinary result.
    bool acquire(DWORD tid) override {
        owner = tid;
        ++count;
        markMutexOwner();
        bool wasAbandoned = abandoned;
        abandoned = false;
        return wasAbandoned;
    }
    DWORD owner = 0;
    LONG count = 0;
    bool abandoned = false;
};

// count stays within 0 and max: CreateSemaphoreA checks the start values, acquire follows a
// signaled test under the same lock, and ReleaseSemaphore refuses to go past max.
class SemaphoreObject : public WaitableObject {
public:
    SemaphoreObject(LONG count, LONG max) : WaitableObject(HandleKind::Semaphore), count(count), max(max) {}
    bool signaled(DWORD) const override { return count > 0; }
    bool acquire(DWORD) override {
        --count;
        return false;
    }
    LONG count;
    LONG max;
};

class ThreadObject : public WaitableObject {
public:
    ThreadObject() : WaitableObject(HandleKind::Thread) {}
    bool signaled(DWORD) const override { return finished; }
    // Stays 0 until threadMain stores the id; startThread and GetThreadId wait for that change.
    DWORD tid = 0;
    DWORD exitCode = STILL_ACTIVE;
    bool finished = false;
    // threadMain reads this once, before the start routine, so it holds back only the start of a
    // thread.
    DWORD suspendCount = 0;
};

// A thread that took a mutex abandons, when it ends, those it still owns.
void abandonMutexesOf(DWORD tid) {
    // Walks the mutexes in the handle table and takes waitLock for each one, so the caller must
    // not hold that lock. Nested ownership is dropped in one go, whatever the count was.
    handles().forEach(HandleKind::Mutex, [tid](HANDLE, const std::shared_ptr<HandleObject>& o) {
        auto* m = static_cast<MutexObject*>(o.get());
        std::lock_guard lock(waitLock());
        if (m->owner == tid) {
            m->owner = 0;
            m->count = 0;
            m->abandoned = true;
        }
    });
    wakeWaiters();
}

// Its destructor runs when a thread ends, which also covers threads not started by startThread.
// The flag spares threads that never took a mutex the walk over the handle table.
struct MutexOwnerMark {
    bool owns = false;
    ~MutexOwnerMark() {
        if (owns)
            abandonMutexesOf(currentTid());
    }
};
thread_local MutexOwnerMark t_mutexOwner;

void markMutexOwner() { t_mutexOwner.owns = true; }

// Gives null both for a handle that is not found and for an object of a kind that cannot be waited
// on; waitForObjects reports either as ERROR_INVALID_HANDLE.
std::shared_ptr<WaitableObject> waitableOf(HANDLE h) {
    return std::dynamic_pointer_cast<WaitableObject>(handles().lookup(h));
}

bool isNamed(LPCSTR name) { return name && *name; }

// ---- the clock ----

uint64_t realMillis() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12345.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// While virtualOn is false the time is the real clock plus offset; while it is true the time is
// virtualNow, which stands still until advanceVirtualClock moves it.
struct Clock {
    std::mutex mutex;
    bool virtualOn = false;
    uint64_t virtualNow = 0;
    int64_t offset = 0;  // added to the real clock while it runs
    int nextListener = 1;
    // Shared pointers let advanceVirtualClock call the functions without the lock, even if one is
    // removed meanwhile.
    std::map<int, std::shared_ptr<std::function<void()>>> listeners;
};

Clock& theClock() {
    static auto* c = new Clock;
    return *c;
}

// ---- threads ----

thread_local DWORD t_exitCode = 0;

// Each kind stands for one signature of the start routine. The pointer travels as void* and must
// be cast back to its exact type before the call.
enum class StartKind { Win32, Crt, CrtEx };

// Created by startThread and owned by the new thread once pthread_create succeeds; ThreadFinish
// deletes it then. startThread deletes it only when no thread was created.
struct StartBlock {
    std::shared_ptr<ThreadObject> object;
    HANDLE handle = nullptr;
    StartKind kind = StartKind::Win32;
    void* start = nullptr;
    void* argument = nullptr;
    bool closeWhenDone = false;
};

// Runs when the thread's routine returns or the thread exits early (the
// forced unwind of pthread_exit runs it too).
struct ThreadFinish {
    StartBlock* block;
    ~ThreadFinish() {
        auto& obj = *block->object;
        DWORD tid = currentTid();
        // Mutexes are given up before the thread counts as finished, so whoever waits for the
        // thread and then for one of its mutexes finds it already released.
        abandonMutexesOf(tid);
        {
            // Exit code and finished flag change under one lock, so a waiter that sees the thread
            // finished also reads its final code.
            std::lock_guard lock(waitLock());
            obj.exitCode = t_exitCode;
            obj.finished = true;
        }
        wakeWaiters();
        if (block->closeWhenDone)
            handles().remove(block->handle, HandleKind::Thread);
        // Must come last: obj refers to an object that the block helps keep alive, and the handle
        // is read from the block just above.
        delete block;
    }
};

void* threadMain(void* p) {
    auto* block = static_cast<StartBlock*>(p);
    {
        // Publishes the id first, because startThread is blocked until it appears, even for a
        // suspended thread. Then the thread parks until ResumeThread brings suspendCount to 0; a
        // thread not created suspended passes straight through.
        std::unique_lock lock(waitLock());
        block->object->tid = currentTid();
        wakeWaiters();
        waitCondition().wait(lock, [&] { return block->object->suspendCount == 0; });
    }
    // Must exist before the routine runs, so that its destructor sees both a normal return and the
    // unwind of ExitThread.
    ThreadFinish finish{block};
    switch (block->kind) {
    case StartKind::Win32:
        // If the routine calls ExitThread, the unwind skips this assignment and the code stored
        // there remains.
        t_exitCode = reinterpret_cast<LPTHREAD_START_ROUTINE>(block->start)(block->argument);
        break;
    case StartKind::Crt:
        reinterpret_cast<void (*)(void*)>(block->start)(block->argument);
        t_exitCode = 0;
        break;
    case StartKind::CrtEx:
        t_exitCode = reinterpret_cast<unsigned(WINAPI*)(void*)>(block->start)(block->argument);
        break;
    }
    return nullptr;
}

// Starts a thread; answers its handle (null on failure, with the last error set).
HANDLE startThread(StartKind kind, void* start, void* argument, SIZE_T stackSize, bool suspended, bool closeWhenDone,
                   DWORD* tidOut) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto obj = std::make_shared<ThreadObject>();
    obj->suspendCount = suspended ? 1 : 0;
    // The handle is made before the thread because the block carries it for closeWhenDone. Each
    // later failure must therefore remove it again.
    HANDLE h = handles().insert(obj);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new StartBlock{obj, h, kind, start, argument, closeWhenDone};

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins these threads; their end is reported through ThreadObject, so the system can
    // reclaim them on its own.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attr, &defaultSize);
    // A request can only enlarge the stack. With a default of 8 MB, a request for 64 KB is ignored
    // and one for 16 MB is applied.
    if (stackSize > defaultSize)
        pthread_attr_setstacksize(&attr, stackSize);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, threadMain, block);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete block;
        handles().remove(h, HandleKind::Thread);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The thread id is known once the thread has started; callers may ask for it at once.
    std::unique_lock lock(waitLock());
    // Uses obj and not block, since a short thread may already have ended and deleted its block.
    // The shared pointer keeps the object alive here.
    waitCondition().wait(lock, [&] { return obj->tid != 0; });
    if (tidOut)
        *tidOut = obj->tid;
    return h;
}

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
// These values are compared directly rather than looked up in the handle table, as
// GetExitCodeThread and GetThreadId do for the thread.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

}  // namespace

// ---- waits ----

DWORD waitForObjects(DWORD count, const HANDLE* objects, bool waitAll, DWORD milliseconds,
                     const std::function<bool()>& extraReady) {
    // A count of 0 is accepted only with extraReady, as otherwise nothing could end the wait but
    // the timeout.
    if ((count == 0 && !extraReady) || count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !objects)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<WaitableObject>> list;
    list.reserve(count);
    // Handles are resolved once, before the wait. The shared pointers keep the objects alive even
    // if another thread closes a handle meanwhile.
    for (DWORD i = 0; i < count; ++i) {
        auto w = waitableOf(objects[i]);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // A duplicate would be tested once but taken twice: a semaphore with count 1 would pass
        // both tests and end at -1. When waiting for any object a duplicate does no harm, as only
        // one entry is taken.
        if (waitAll && std::find(list.begin(), list.end(), w) != list.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        list.push_back(std::move(w));
    }
    const DWORD tid = GetCurrentThreadId();
    // Fixed once, so wake-ups meant for other waiters do not extend the timeout. It follows the
    // steady clock and not the virtual one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);

    std::unique_lock lock(waitLock());
    for (;;) {
        if (waitAll && count > 0) {
            // Testing and taking happen under one hold of the lock, so either all objects are
            // taken or none is; a thread never sits on part of the set.
            bool all = std::all_of(list.begin(), list.end(), [&](auto& w) { return w->signaled(tid); });
            if (all) {
                bool abandoned = false;
                // The |= operator does not short-circuit, so every object is acquired even after
                // an abandoned one was found.
                for (auto& w : list)
                    abandoned |= w->acquire(tid);
                return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            }
        } else {
            // The lowest ready index wins and only that object is taken. If objects[2] is the
            // first ready one and was abandoned, the result is WAIT_ABANDONED_0 + 2.
            for (DWORD i = 0; i < count; ++i)
                if (list[i]->signaled(tid))
                    return (list[i]->acquire(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
        }
        // Runs with waitLock held, so it must not take that lock itself, and whoever changes what
        // it looks at has to call wakeWaiters. Objects go first; with two objects this answer is
        // WAIT_OBJECT_0 + 2.
        if (extraReady && extraReady())
            return WAIT_OBJECT_0 + count;
        // Tested after the objects, so a timeout of 0 still takes something that is ready now.
        if (milliseconds == 0)
            return WAIT_TIMEOUT;
        if (milliseconds == INFINITE) {
            waitCondition().wait(lock);
        } else if (waitCondition().wait_until(lock, deadline) == std::cv_status::timeout) {
            milliseconds = 0;  // look once more, then time out
        }
    }
}

// ---- clock interface ----

uint64_t clockMillis() {
    auto& c = theClock();
    std::lock_guard lock(c.mutex);
    if (c.virtualOn)
        return c.virtualNow;
    // Signed arithmetic, because offset is negative when the virtual clock fell behind the real
    // one.
    return static_cast<uint64_t>(static_cast<int64_t>(realMillis()) + c.offset);
}

void useVirtualClock(bool on) {
    auto& c = theClock();
    std::lock_guard lock(c.mutex);
    // Without this a repeated call to switch on would overwrite virtualNow with the real time and
    // lose the virtual position.
    if (on == c.virtualOn)
        return;
    if (on) {
        c.virtualNow = static_cast<uint64_t>(static_cast<int64_t>(realMillis()) + c.offset);
    } else {
        // Continue from where the virtual clock stands, so time never runs backwards.
        c.offset = static_cast<int64_t>(c.virtualNow) - static_cast<int64_t>(realMillis());
    }
    c.virtualOn = on;
}

bool virtualClockOn() {
    auto& c = theClock();
    std::lock_guard lock(c.mutex);
    return c.virtualOn;
}

void advanceVirtualClock(uint32_t ms) {
    auto& c = theClock();
    std::vector<std::shared_ptr<std::function<void()>>> toCall;
    {
        // The functions are copied under the lock and called after it is released, so a listener
        // may itself read the clock or add and remove listeners. One removed after the copy can
        // still be called once. They run in the order of their ids.
        std::lock_guard lock(c.mutex);
        if (c.virtualOn)
            c.virtualNow += ms;
        else
            c.offset += ms;
        for (auto& [id, fn] : c.listeners)
            toCall.push_back(fn);
    }
    for (auto& fn : toCall)
        (*fn)();
}

int addClockListener(std::function<void()> fn) {
    auto& c = theClock();
    std::lock_guard lock(c.mutex);
    // Ids start at 1, so 0 is never handed out.
    int id = c.nextListener++;
    c.listeners.emplace(id, std::make_shared<std::function<void()>>(std::move(fn)));
    return id;
}

void removeClockListener(int id) {
    auto& c = theClock();
    std::lock_guard lock(c.mutex);
    c.listeners.erase(id);
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

// ---- critical sections ----

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Mutex));
static_assert(alignof(pthread_mutex_t) <= 8);

// The pthread mutex lives inside the structure's own storage; the assertions above make sure that
// size and alignment fit.
static pthread_mutex_t* csMutex(LPCRITICAL_SECTION cs) { return reinterpret_cast<pthread_mutex_t*>(cs->Mutex); }

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    cs->RecursionCount = 0;
    cs->OwningThread = 0;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursive, so the owning thread can enter again; each entry needs its own
    // LeaveCriticalSection.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(csMutex(cs), &attr);
    pthread_mutexattr_destroy(&attr);
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
    if (!cs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InitializeCriticalSection(cs);
    return TRUE;
}

// Called with the mutex held, so only the owner writes. The stores are atomic because
// LeaveCriticalSection reads OwningThread before it knows whether it holds the section. Relaxed
// order is enough there, as a thread only compares the value with its own id.
static void csEntered(LPCRITICAL_SECTION cs) {
    __atomic_store_n(&cs->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    __atomic_store_n(&cs->RecursionCount, cs->RecursionCount + 1, __ATOMIC_RELAXED);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    pthread_mutex_lock(csMutex(cs));
    csEntered(cs);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs || pthread_mutex_trylock(csMutex(cs)) != 0)
        return FALSE;
    csEntered(cs);
    return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // Leaving a section this thread does not hold is a caller's fault; it is ignored.
    if (!cs || __atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) != GetCurrentThreadId() || cs->RecursionCount <= 0)
        return;
    LONG n = cs->RecursionCount - 1;
    __atomic_store_n(&cs->RecursionCount, n, __ATOMIC_RELAXED);
    // Cleared before the unlock: afterwards another thread may enter at once, and a late store
    // would wipe out its id.
    if (n == 0)
        __atomic_store_n(&cs->OwningThread, 0u, __ATOMIC_RELAXED);
    pthread_mutex_unlock(csMutex(cs));
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    // No thread may hold the section here, since destroying a locked pthread mutex is undefined.
    pthread_mutex_destroy(csMutex(cs));
    cs->RecursionCount = 0;
    cs->OwningThread = 0;
}

// ---- events, mutexes, semaphores ----

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (isNamed(name))
        return createNamedObject(name, HandleKind::Event, [&] {
            return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
        });
    HANDLE h = handles().insert(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
    // The last error is set on success too, so a caller checking for ERROR_ALREADY_EXISTS does not
    // see an old value.
    SetLastError(h ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

static BOOL setEventState(HANDLE h, bool state) {
    auto ev = handleObject<EventObject>(h, HandleKind::Event);
    if (!ev) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(waitLock());
        ev->state = state;
    }
    // Every waiter wakes, but for an auto-reset event the first to get the lock takes it and the
    // rest go back to sleep. A reset makes nothing ready, so it wakes nobody.
    if (state)
        wakeWaiters();
    return TRUE;
}

BOOL WINAPI SetEvent(HANDLE event) { return setEventState(event, true); }
BOOL WINAPI ResetEvent(HANDLE event) { return setEventState(event, false); }

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    if (isNamed(name)) {
        // An existing mutex is opened, not taken: the initial owner applies to a new one only.
        bool made = false;
        // The factory sets made only when it is called to build a new mutex, which is how the
        // lines below tell creating from opening.
        HANDLE h = createNamedObject(name, HandleKind::Mutex, [&] {
            made = true;
            return std::make_shared<MutexObject>();
        });
        if (h && made && initialOwner)
            WaitForSingleObject(h, 0);
        if (h)
            SetLastError(made ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
        return h;
    }
    auto m = std::make_shared<MutexObject>();
    // Taken before the handle exists, so no other thread can get in first.
    if (initialOwner) {
        std::lock_guard lock(waitLock());
        m->acquire(GetCurrentThreadId());
    }
    HANDLE h = handles().insert(m);
    SetLastError(h ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

BOOL WINAPI ReleaseMutex(HANDLE mutex) {
    auto m = handleObject<MutexObject>(mutex, HandleKind::Mutex);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(waitLock());
        if (m->owner != GetCurrentThreadId() || m->count <= 0) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // Only the outermost release frees the mutex; from count 2 the first call leaves it owned.
        if (--m->count == 0)
            m->owner = 0;
    }
    wakeWaiters();
    return TRUE;
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    if (isNamed(name)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE h = handles().insert(std::make_shared<SemaphoreObject>(initialCount, maximumCount));
    SetLastError(h ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
    auto s = handleObject<SemaphoreObject>(semaphore, HandleKind::Semaphore);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard lock(waitLock());
        // Written as a subtraction so that it cannot overflow. With max 10 and count 8, releasing
        // 3 exceeds the 2 left and is refused with nothing changed.
        if (releaseCount > s->max - s->count) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return FALSE;
        }
        if (previousCount)
            *previousCount = s->count;
        s->count += releaseCount;
    }
    wakeWaiters();
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object) {
    auto o = handles().lookup(object);
    if (o) {
        // The kind is looked up because remove asks for it. Kinds not listed here are refused as
        // invalid handles.
        switch (o->kind()) {
        case HandleKind::File:
        case HandleKind::FileMapping:
        case HandleKind::Event:
        case HandleKind::Mutex:
        case HandleKind::Semaphore:
        case HandleKind::Thread:
        case HandleKind::Process:
        case HandleKind::CompletionPort:
            // The object's destructor releases what it holds, once its last user lets go.
            if (handles().remove(object, o->kind()))
                return TRUE;
            break;
        default:
            break;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// ---- waits ----

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    return waitForObjects(count, objects, waitAll != FALSE, milliseconds, nullptr);
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

// ---- threads ----

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD flags, LPDWORD threadId) {
    return startThread(StartKind::Win32, reinterpret_cast<void*>(start), parameter, stackSize,
                       (flags & CREATE_SUSPENDED) != 0, false, threadId);
}

DWORD WINAPI ResumeThread(HANDLE thread) {
    auto t = handleObject<ThreadObject>(thread, HandleKind::Thread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    DWORD previous;
    {
        std::lock_guard lock(waitLock());
        previous = t->suspendCount;
        if (t->suspendCount > 0)
            --t->suspendCount;
    }
    // Only the step from 1 to 0 lets the thread start. For a thread created suspended the first
    // call returns 1 and the next returns 0.
    if (previous == 1)
        wakeWaiters();
    return previous;
}

void WINAPI ExitThread(DWORD exitCode) {
    // Stored first, because pthread_exit unwinds the stack and ThreadFinish reads the code on the
    // way.
    t_exitCode = exitCode;
    pthread_exit(nullptr);
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The pseudo handle means the caller itself, which is evidently still running.
    if (thread == kCurrentThread) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto t = handleObject<ThreadObject>(thread, HandleKind::Thread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(waitLock());
    *exitCode = t->exitCode;
    return TRUE;
}

DWORD WINAPI GetCurrentThreadId(void) { return lh::win32::currentTid(); }

DWORD WINAPI GetThreadId(HANDLE thread) {
    using namespace lh::win32;
    if (thread == GetCurrentThread())
        return currentTid();
    auto t = handleObject<ThreadObject>(thread, HandleKind::Thread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A thread just created sets its id as its first step.
    std::unique_lock lock(waitLock());
    waitCondition().wait(lock, [&] { return t->tid != 0 || t->finished; });
    return t->tid;
}
HANDLE WINAPI GetCurrentThread(void) { return kCurrentThread; }
DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
HANDLE WINAPI GetCurrentProcess(void) { return kCurrentProcess; }

uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument) {
    // The handle closes itself when the routine ends, so it may already be gone when the caller
    // receives it. Failure is -1 here, but 0 in _beginthreadex, whose handle the caller must
    // close.
    HANDLE h = startThread(StartKind::Crt, reinterpret_cast<void*>(start), argument, stackSize, false, true, nullptr);
    return h ? reinterpret_cast<uintptr_t>(h) : static_cast<uintptr_t>(-1);
}

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned(WINAPI* start)(void*), void* argument, unsigned flags,
                         unsigned* threadId) {
    DWORD tid = 0;
    HANDLE h = startThread(StartKind::CrtEx, reinterpret_cast<void*>(start), argument, stackSize,
                           (flags & CREATE_SUSPENDED) != 0, false, &tid);
    if (h && threadId)
        *threadId = tid;
    return reinterpret_cast<uintptr_t>(h);
}

void _endthread(void) { ExitThread(0); }
void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

// ---- time ----

void WINAPI Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // 2500 ms become 2 s and 500000000 ns, keeping the nanoseconds below one second as nanosleep
    // requires.
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the remaining time back into ts, so the
    // loop sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// The cut to 32 bits wraps to 0 after 2^32 ms, about 49.7 days; GetTickCount64 keeps the full
// value.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(clockMillis()); }
ULONGLONG WINAPI GetTickCount64(void) { return clockMillis(); }

// The performance counter runs in 100 ns ticks of the real monotonic clock.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 1 s and 250 ns give 10000002 ticks. The factor must agree with QueryPerformanceFrequency.
    count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100;
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    frequency->QuadPart = 10000000LL;
    return TRUE;
}

// ---- interlocked ----

LONG WINAPI InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG WINAPI InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    // Returns the value before the addition, unlike InterlockedIncrement: adding 3 to 5 returns 5
    // and leaves 8.
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    // On a mismatch the builtin writes the value it found into comparand; on a match comparand
    // already equals the old value. Returning it therefore gives the old value in both cases.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
void* WINAPI InterlockedExchangePointer(void* volatile* target, void* value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
void* WINAPI InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

}  // extern "C"
