// TempBlockStore parks large memory blocks (bitmaps of undo steps) back to back
// in a private temporary file, addressed by index 0..998.
//
// The file is created exclusively in the user's private temp folder and goes
// away when the store is destroyed. A block rewritten at an existing index
// must keep its size (later offsets depend on it); other sizes, and indices
// past the count, are refused with -1. A short read answers null.
//
// The history record chain is a singly linked list of small zero-filled
// records on the process heap.
#pragma once

#include "win32.h"

class TempBlockStore {
public:
    static constexpr int kMaxBlocks = 999;

    TempBlockStore();
    virtual ~TempBlockStore();
    TempBlockStore(const TempBlockStore&) = delete;
    TempBlockStore& operator=(const TempBlockStore&) = delete;

    int Write(HGLOBAL block, int index);
    HGLOBAL Read(int index);
    void Truncate(int start);
    int GetBlockOffset(int index) const;

    int Count() const { return count_; }
    bool IsValid() const { return file_ != INVALID_HANDLE_VALUE; }

private:
    int sizes_[1000] = {};
    int count_ = 0;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

// A history record. The engine's layer operations keep their values in `data`.
// Pointers are pointer-sized; `size` holds sizeof(HistoryRecord).
struct HistoryRecord {
    int size;
    int count;
    int kind;
    BYTE data[20];
    void* payload;  // a process-heap block owned by the record, or null
    HistoryRecord* next;
};

HistoryRecord* AllocHistoryRecord(int kind);
void HeapNodeListAppend(HistoryRecord* first, HistoryRecord* rec);
void FreeHistoryRecord(HistoryRecord* rec);
HistoryRecord* HeapNodeListTruncate(HistoryRecord* first);
HistoryRecord* HeapNodeListFree(HistoryRecord* first);
