// IArray: a growable, thread-safe array of untyped pointers; IArrayIter: an
// iterator that stays valid while items are inserted or removed under it;
// StLockIArray: a scope guard holding an array's items lock.
//
// The array never owns what its items point to. Results written int are 1 for
// success and 0 for failure; indexes and counts are 32-bit values passed as long.
// Every live iterator is registered with its array, and insertions and
// removals at or before an iterator's position move that position, so the
// current item may be removed during a forward walk.
#pragma once

#include <cstdint>

#include "director/Export.h"
#include "win32/sync.h"

class IArrayIter;

// Compares an item with a key: negative when the item sorts before the key,
// 0 when it matches, positive when it sorts after. Runs with the items lock held.
typedef long (*IArrayCompare)(void* item, void* key);

class DIRECTOR_API IArray {
public:
    IArray();
    ~IArray();
    IArray(const IArray&) = delete;
    IArray& operator=(const IArray&) = delete;

    int AddItemAt(long index, void* item);
    int RemoveItemAt(long index);
    void* GetItemAt(long index);
    int SetItemAt(long index, void* item);

    // On a miss the position is where AddItemAt keeps a sorted array sorted.
    int BSearch(void* key, IArrayCompare compare, long* position);
    int LSearch(void* key, IArrayCompare compare, long* position);

    // Neither takes the lock.
    long GetCount() const { return count_; }
    int IsIndexValid(long index) const { return index >= 0 && index < count_ ? 1 : 0; }

    // The items lock is re-entrant: holding it makes several calls one step.
    void Lock();
    void Unlock();

    // Growth and shrink step of the item block, in slots.
    static constexpr int32_t kBlockStep = 4;
    // Shrinking happens only while more than this many slots would stay free.
    static constexpr int32_t kShrinkSlack = 8;

private:
    friend class IArrayIter;
    void AddIter(IArrayIter* iter);
    void RemoveIter(IArrayIter* iter);
    void MoveIters(long index, int32_t delta);

    void** items_;
    int32_t count_;
    int32_t capacity_;
    CRITICAL_SECTION itemsLock_;
    CRITICAL_SECTION iterLock_;
    IArrayIter* firstIter_;

    // Read by tests that check the block steps.
    friend struct IArrayProbe;
};

class DIRECTOR_API IArrayIter {
public:
    static constexpr int32_t kBeforeFirst = -1;
    static constexpr int32_t kPastLast = 0x3FFFFFFF;

    explicit IArrayIter(IArray* array);
    ~IArrayIter();
    IArrayIter(const IArrayIter&) = delete;
    IArrayIter& operator=(const IArrayIter&) = delete;

    // Steps forward, then returns the item there; 0 past the last item.
    int Next(void** item);
    // Returns the item at the position, then steps back; 0 before the first.
    int Previous(void** item);

    // Positions are guarded by the array's items lock, like the items.
    void ResetBegin() { ResetTo(kBeforeFirst); }
    void ResetEnd() { ResetTo(kPastLast); }
    void ResetTo(long position);
    long GetCurID();

private:
    friend class IArray;

    IArrayIter* next_;
    IArray* array_;
    int32_t position_;
};

// Holds an array's items lock for its lifetime; a null array does nothing.
class DIRECTOR_API StLockIArray {
public:
    explicit StLockIArray(IArray* array);
    ~StLockIArray();
    StLockIArray(const StLockIArray&) = delete;
    StLockIArray& operator=(const StLockIArray&) = delete;

private:
    IArray* array_;
};
