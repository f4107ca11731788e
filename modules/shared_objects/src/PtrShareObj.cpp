/*
 * Keeps a sorted array of heap-allocated key and value pairs, found by binary search. Requests
 * arrive at InterfaceSelf, which cuts the key to 32 bits and passes it to Get or Set; both hold
 * the array's lock over the search and the access. Set inserts at the position the search leaves,
 * which keeps the order later searches need.
 */
#include "PtrShareObj.h"

#include <new>

#include "commons/SharedObjectIds.h"

namespace {

long compareKey(void* item, void* key) {
    // Compares instead of subtracting, since a difference such as INT32_MIN - 1 would overflow.
    int32_t a = static_cast<const SOBJPtrShareOBj::Entry*>(item)->key;
    auto b = static_cast<int32_t>(reinterpret_cast<intptr_t>(key));
    return a < b ? -1 : (a > b ? 1 : 0);
}

void* asKey(int32_t key) { return reinterpret_cast<void*>(static_cast<intptr_t>(key)); }

}  // namespace

SOBJPtrShareOBj::~SOBJPtrShareOBj() {
    StLockIArray lock(&entries_);
    // Runs from the end so that a removal shifts no entry still to be visited.
    for (long i = entries_.GetCount() - 1; i >= 0; --i) {
        delete static_cast<Entry*>(entries_.GetItemAt(i));
        entries_.RemoveItemAt(i);
    }
}

long SOBJPtrShareOBj::GetRegID() { return SOBJID_PTRSHAREOBJ; }

long SOBJPtrShareOBj::InterfaceSelf(unsigned int, unsigned int subCode, long param1, long param2) {
    // Keys are 32-bit: the upper half of w is not part of the key.
    auto key = static_cast<int32_t>(param1);
    switch (subCode) {
    case SVS_GET:
        Get(key, reinterpret_cast<long*>(param2));
        return 0;
    case SVS_SET:
        Set(key, param2);
        return 0;
    default:
        return IFR_NOTHANDLED;
    }
}

void SOBJPtrShareOBj::Get(int32_t key, long* slot) {
    if (!slot)
        return;
    // A key that was not set reads as 0, the same answer as a stored 0.
    StLockIArray lock(&entries_);
    long position = 0;
    *slot = entries_.BSearch(asKey(key), compareKey, &position)
                ? static_cast<Entry*>(entries_.GetItemAt(position))->value
                : 0;
}

void SOBJPtrShareOBj::Set(int32_t key, long value) {
    StLockIArray lock(&entries_);
    long position = 0;
    if (entries_.BSearch(asKey(key), compareKey, &position)) {
        static_cast<Entry*>(entries_.GetItemAt(position))->value = value;
        return;
    }
    // Out of memory stores nothing; the sender still hears 0.
    auto entry = new (std::nothrow) Entry{key, value};
    if (entry && !entries_.AddItemAt(position, entry))
        delete entry;
}
