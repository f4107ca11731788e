/*
 * Keeps a block of pointers that grows and shrinks in small steps, together with a linked list of
 * the iterators now walking it. Changes to the items take the items lock first and the iterator
 * lock second, and then shift the iterators' positions before either lock is released. Iterators
 * read the block directly under the items lock, while joining or leaving the list takes only the
 * iterator lock. Both locks are released between two iterator steps, so a caller may change the
 * array during its own walk.
 */
#include "director/IArray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

IArray::IArray() : items_(nullptr), count_(0), capacity_(0), firstIter_(nullptr) {
    InitializeCriticalSection(&itemsLock_);
    InitializeCriticalSection(&iterLock_);
}

// Iterators may outlive the array. Each is detached here, after which its Next and Previous return
// 0 and its destructor no longer reaches for the array.
IArray::~IArray() {
    EnterCriticalSection(&iterLock_);
    while (IArrayIter* iter = firstIter_) {
        firstIter_ = iter->next_;
        iter->next_ = nullptr;
        iter->array_ = nullptr;
    }
    LeaveCriticalSection(&iterLock_);
    std::free(items_);
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    DeleteCriticalSection(&iterLock_);
    DeleteCriticalSection(&itemsLock_);
}

void IArray::Lock() { EnterCriticalSection(&itemsLock_); }

void IArray::Unlock() { LeaveCriticalSection(&itemsLock_); }

// Called with both locks held.
void IArray::MoveIters(long index, int32_t delta) {
    // An iterator at position 2 moves to 1 when item 2 is removed, so its Next lands on slot 2
    // again, where the following item now is. An insertion at or before the position moves it up,
    // so no item is returned twice. Position -1 lies below every valid index and stays, so a walk
    // not yet begun still starts at the first item.
    for (IArrayIter* iter = firstIter_; iter; iter = iter->next_) {
        if (iter->position_ >= index && iter->position_ != INT32_MAX)
            iter->position_ += delta;
    }
}

int IArray::AddItemAt(long index, void* item) {
    EnterCriticalSection(&itemsLock_);
    // An index equal to the count is valid here and appends; RemoveItemAt refuses it.
    if (index < 0 || index > count_) {
        LeaveCriticalSection(&itemsLock_);
        return 0;
    }
    EnterCriticalSection(&iterLock_);
    // A full block is replaced by a larger one, and the old one is freed only after the copy, so a
    // failed allocation leaves the array as it was.
    if (count_ >= capacity_) {
        int32_t capacity = capacity_ + kBlockStep;
        auto block = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<size_t>(capacity)));
        if (!block) {
            LeaveCriticalSection(&iterLock_);
            LeaveCriticalSection(&itemsLock_);
            return 0;
        }
        if (items_) {
            // Copies around the gap in one go. Inserting at index 1 into four items puts one
            // pointer in slot 0 and three in slots 2 to 4, leaving slot 1 for the new item.
            std::memcpy(block, items_, sizeof(void*) * static_cast<size_t>(index));
            std::memcpy(block + index + 1, items_ + index, sizeof(void*) * static_cast<size_t>(count_ - index));
        }
        std::free(items_);
        items_ = block;
        capacity_ = capacity;
    } else if (index < count_) {
        // The ranges overlap, so this must be memmove. An append with room to spare moves nothing.
        std::memmove(items_ + index + 1, items_ + index, sizeof(void*) * static_cast<size_t>(count_ - index));
    }
    items_[index] = item;
    ++count_;
    MoveIters(index, +1);
    LeaveCriticalSection(&iterLock_);
    LeaveCriticalSection(&itemsLock_);
    return 1;
}

int IArray::RemoveItemAt(long index) {
    EnterCriticalSection(&itemsLock_);
    if (index < 0 || index >= count_) {
        LeaveCriticalSection(&itemsLock_);
        return 0;
    }
    EnterCriticalSection(&iterLock_);
    size_t tail = static_cast<size_t>(count_ - index - 1);
    // With 12 slots, removing from 3 items shrinks the block to 8, while removing from 4 does not.
    // The distance from the growth point keeps alternating adds and removes from reallocating each
    // time. If the smaller block cannot be allocated, the item stays and the answer is 0.
    if (count_ < capacity_ - kShrinkSlack) {
        int32_t capacity = capacity_ - kBlockStep;
        auto block = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<size_t>(capacity)));
        if (!block) {
            LeaveCriticalSection(&iterLock_);
            LeaveCriticalSection(&itemsLock_);
            return 0;
        }
        std::memcpy(block, items_, sizeof(void*) * static_cast<size_t>(index));
        std::memcpy(block + index, items_ + index + 1, sizeof(void*) * tail);
        std::free(items_);
        items_ = block;
        capacity_ = capacity;
    } else {
        std::memmove(items_ + index, items_ + index + 1, sizeof(void*) * tail);
    }
    --count_;
    MoveIters(index, -1);
    LeaveCriticalSection(&iterLock_);
    LeaveCriticalSection(&itemsLock_);
    return 1;
}

void* IArray::GetItemAt(long index) {
    EnterCriticalSection(&itemsLock_);
    // A null result can mean a bad index or a stored null pointer.
    void* item = index >= 0 && index < count_ ? items_[index] : nullptr;
    LeaveCriticalSection(&itemsLock_);
    return item;
}

int IArray::SetItemAt(long index, void* item) {
    EnterCriticalSection(&itemsLock_);
    int ok = index >= 0 && index < count_;
    if (ok)
        items_[index] = item;
    LeaveCriticalSection(&itemsLock_);
    return ok;
}

// Needs items sorted in the order that compare defines. An empty array or a null compare gives a
// miss at position 0. The position holds only until the next change, so a caller that acts on it
// should keep the array locked across both calls.
int IArray::BSearch(void* key, IArrayCompare compare, long* position) {
    EnterCriticalSection(&itemsLock_);
    int found = 0;
    long at = 0;
    if (compare && count_ > 0) {
        long first = 0;
        long n = count_;
        for (;;) {
            // For 10, 20, 30, 40 and key 25, the probes are 20, then 30. The range is then empty,
            // (0 - 1) / 2 truncates to 0, 30 is probed again and the search ends with position 2,
            // where 25 belongs.
            long offset = (n - 1) / 2;
            long probe = first + offset;
            long answer = compare(items_[probe], key);
            if (answer == 0) {
                found = 1;
                at = probe;
                break;
            }
            if (n <= 1) {
                at = answer < 0 ? probe + 1 : probe;
                break;
            }
            if (answer < 0) {
                first = probe + 1;
                n -= offset + 1;
            } else {
                // A two-item range shrinks to none here; the next probe then
                // lands on the item just compared and ends the search.
                n = offset;
            }
        }
    }
    LeaveCriticalSection(&itemsLock_);
    if (position)
        *position = at;
    return found;
}

// Works on unsorted items and finds the first match. A miss gives the count as position, which
// AddItemAt takes as an append. Without a compare function any first item counts as found.
int IArray::LSearch(void* key, IArrayCompare compare, long* position) {
    EnterCriticalSection(&itemsLock_);
    int found = 0;
    long at = 0;
    if (!compare) {
        found = count_ > 0;
    } else {
        at = count_;
        for (long i = 0; i < count_; ++i) {
            if (compare(items_[i], key) == 0) {
                found = 1;
                at = i;
                break;
            }
        }
    }
    LeaveCriticalSection(&itemsLock_);
    if (position)
        *position = at;
    return found;
}

void IArray::AddIter(IArrayIter* iter) {
    if (!iter)
        return;
    EnterCriticalSection(&iterLock_);
    iter->array_ = this;
    iter->next_ = firstIter_;
    firstIter_ = iter;
    LeaveCriticalSection(&iterLock_);
}

void IArray::RemoveIter(IArrayIter* iter) {
    if (!iter)
        return;
    EnterCriticalSection(&iterLock_);
    // Walks the links rather than the iterators, so removing the head needs no special case. An
    // iterator that is not in the list is left alone.
    for (IArrayIter** link = &firstIter_; *link; link = &(*link)->next_) {
        if (*link == iter) {
            *link = iter->next_;
            iter->next_ = nullptr;
            iter->array_ = nullptr;
            break;
        }
    }
    LeaveCriticalSection(&iterLock_);
}

IArrayIter::IArrayIter(IArray* array) : next_(nullptr), array_(nullptr), position_(kBeforeFirst) {
    if (array)
        array->AddIter(this);
}

IArrayIter::~IArrayIter() {
    if (array_)
        array_->RemoveIter(this);
}

int IArrayIter::Next(void** item) {
    IArray* array = array_;
    if (!item || !array)
        return 0;
    array->Lock();
    int ok = 0;
    if (position_ != INT32_MAX)  // ResetTo may leave it anywhere
        ++position_;
    // Lifts a position set far below the start to the first item: -5 steps to -4 and becomes 0.
    if (position_ < 0)
        position_ = 0;
    if (position_ < array->count_) {
        *item = array->items_[position_];
        ok = 1;
    }
    array->Unlock();
    return ok;
}

int IArrayIter::Previous(void** item) {
    IArray* array = array_;
    if (!item || !array)
        return 0;
    array->Lock();
    int ok = 0;
    // Pulls a position past the end, such as the one set by ResetEnd, back to the last item. In an
    // empty array that gives -1 and the call returns 0.
    if (position_ >= array->count_)
        position_ = array->count_ - 1;
    if (position_ >= 0) {
        *item = array->items_[position_];
        --position_;
        ok = 1;
    }
    array->Unlock();
    return ok;
}

// Stores the position unchecked; the next step brings it into range. After ResetTo(3), Next
// returns item 4 but Previous returns item 3.
void IArrayIter::ResetTo(long position) {
    IArray* array = array_;
    if (array)
        array->Lock();
    position_ = static_cast<int32_t>(position);
    if (array)
        array->Unlock();
}

long IArrayIter::GetCurID() {
    IArray* array = array_;
    if (array)
        array->Lock();
    long position = position_;
    if (array)
        array->Unlock();
    return position;
}

StLockIArray::StLockIArray(IArray* array) : array_(array) {
    if (array_)
        array_->Lock();
}

StLockIArray::~StLockIArray() {
    if (array_)
        array_->Unlock();
}
