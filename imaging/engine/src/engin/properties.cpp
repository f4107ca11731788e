// Custom property lists of layers and pictures: a doubly linked list of
// records kept in order of use (a record read or replaced moves to the front).
#include "engine_p.h"

#include <algorithm>
#include <cstring>

namespace {

// Finds records by id, copies their data out or in, and relinks each record that is read or
// written at the head. PropListGet and PropListSet share find, unlink and pushFront, and both
// return the resulting head. The caller must store that head in place of its old one, since even a
// read changes the order.
QimProperty* find(QimProperty* head, int32_t id) {
    for (QimProperty* p = head; p; p = p->next)
        if (p->id == id)
            return p;
    return nullptr;
}

void unlink(QimProperty*& head, QimProperty* p) {
    if (p->prev)
        p->prev->next = p->next;
    else
        head = p->next;
    if (p->next)
        p->next->prev = p->prev;
    p->prev = p->next = nullptr;
}

void pushFront(QimProperty*& head, QimProperty* p) {
    p->prev = nullptr;
    p->next = head;
    if (head)
        head->prev = p;
    head = p;
}

}  // namespace

namespace qim {

// Null data or a zero size asks for the length only, yet still moves the record to the front.
// Otherwise the smaller size is copied: a 10-byte record read with *size 4 gives 4 bytes and
// leaves *size at 4.
QimProperty* PropListGet(QimProperty* head, int32_t id, void* data, int32_t* size) {
    QimProperty* p = find(head, id);
    if (!p) {
        *size = 0;
        return head;
    }
    if (data && *size > 0) {
        int32_t n = std::min(p->size, *size);
        std::memcpy(data, qimPropertyData(p), size_t(n));
        *size = n;
    } else {
        *size = p->size;
    }
    unlink(head, p);
    pushFront(head, p);
    return head;
}

// Null data deletes the record; a negative size counts as 0.
QimProperty* PropListSet(QimProperty* head, int32_t id, const void* data, int32_t* size) {
    QimProperty* p = find(head, id);
    const int32_t n = std::max(*size, 0);
    if (!data) {
        if (p) {
            unlink(head, p);
            qimHeapFree(nullptr, p);
        }
        return head;
    }
    const uint32_t bytes = checkedSize(sizeof(QimProperty) + uint64_t(n));
    if (p) {
        // Unlinked first: the record may move when it is resized.
        unlink(head, p);
        try {
            p = static_cast<QimProperty*>(qimHeapReAlloc(nullptr, p, bytes));
        } catch (...) {
            pushFront(head, p);
            throw;
        }
    } else {
        p = static_cast<QimProperty*>(qimHeapAlloc(nullptr, bytes));
        p->id = id;
    }
    p->size = n;
    std::memcpy(qimPropertyData(p), data, size_t(n));
    pushFront(head, p);
    return head;
}

int32_t PropListIds(QimProperty* head, int32_t* buffer, int32_t max) {
    int32_t n = 0;
    for (QimProperty* p = head; p; p = p->next) {
        // Without a buffer max is ignored and the whole list is counted; with one, five records
        // and max 3 give 3.
        if (buffer) {
            if (n >= max)
                break;
            buffer[n] = p->id;
        }
        ++n;
    }
    return n;
}

void PropListFree(QimProperty* head) {
    while (head) {
        QimProperty* next = head->next;
        qimHeapFree(nullptr, head);
        head = next;
    }
}

}  // namespace qim
