/*
 * Stores memory blocks end to end in a temporary file that the system deletes on close, and keeps
 * linked history records on the process heap. Block positions are not stored but summed from a
 * table of sizes, which appending, reading and truncating share. The record list keeps its count
 * in the first record, and the list functions do nothing until a first allocation has fetched the
 * heap.
 */
#include "support/TempBlockStore.h"

#include <cstdio>

namespace {

int g_storeCounter = 0;
HANDLE g_processHeap = nullptr;

// Name attempts before giving up when "LHTemp<n>.tmp" already exists (another
// process of the suite uses the same private folder).
constexpr int kNameAttempts = 64;

}  // namespace

TempBlockStore::TempBlockStore() {
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH)
        return;
    for (int attempt = 0; attempt < kNameAttempts && file_ == INVALID_HANDLE_VALUE; ++attempt) {
        char path[MAX_PATH + 32];
        // The counter is shared by all stores in the process, so each attempt tries a new number.
        int length = std::snprintf(path, sizeof path, "%sLHTemp%d.tmp", folder, ++g_storeCounter);
        if (length >= MAX_PATH)
            return;
        // CREATE_NEW: an existing name (or a link planted there) is never opened.
        file_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Only a name clash is worth another attempt; any other error would likely repeat, so the
        // store stays without a file.
        if (file_ == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
}

TempBlockStore::~TempBlockStore() {
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

// With sizes 10, 20 and 30, index 2 starts at 30. An index equal to the count gives the end, where
// the next block is appended.
int TempBlockStore::GetBlockOffset(int index) const {
    if (index > count_ || index < 0)
        return 0;
    int offset = 0;
    for (int i = 0; i < index; ++i)
        offset += sizes_[i];
    return offset;
}

// Index -1 or the current count appends. An existing block can be replaced only by one of equal
// size, because the next block starts right behind it. Returns the index used, or -1 when refused.
int TempBlockStore::Write(HGLOBAL block, int index) {
    if (!IsValid() || index < -1 || index >= kMaxBlocks)
        return -1;
    bool append = index == -1 || index == count_;
    if (index == -1)
        index = count_;
    if (index > count_ || index >= kMaxBlocks)
        return -1;
    SIZE_T size = GlobalSize(block);
    if (size > 0x7FFFFFFF || (!append && SIZE_T(sizes_[index]) != size))
        return -1;
    // Summed in 64 bits so the check itself cannot overflow; offsets are kept as int.
    if (uint64_t(GetBlockOffset(index)) + size > 0x7FFFFFFF)
        return -1;
    void* bytes = GlobalLock(block);
    if (!bytes)
        return -1;
    SetFilePointer(file_, GetBlockOffset(index), nullptr, FILE_BEGIN);
    DWORD written = 0;
    WriteFile(file_, bytes, DWORD(size), &written, nullptr);
    GlobalUnlock(block);
    sizes_[index] = int(size);
    if (append)
        ++count_;
    return index;
}

// The caller owns the returned block. A short read frees it and gives null, so partial data is not
// handed out.
HGLOBAL TempBlockStore::Read(int index) {
    if (!IsValid() || index < 0 || index >= count_)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizes_[index]);
    if (!block)
        return nullptr;
    void* bytes = GlobalLock(block);
    DWORD read = 0;
    bool ok = bytes && SetFilePointer(file_, GetBlockOffset(index), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
              ReadFile(file_, bytes, DWORD(sizes_[index]), &read, nullptr) && read == DWORD(sizes_[index]);
    if (bytes)
        GlobalUnlock(block);
    if (!ok) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// Forgets the sizes but leaves the file's length alone; the next append overwrites from that
// point.
void TempBlockStore::Truncate(int start) {
    if (start < 0 || start >= count_)
        return;
    for (int i = start; i < count_; ++i)
        sizes_[i] = 0;
    count_ = start;
}

HistoryRecord* AllocHistoryRecord(int kind) {
    if (!g_processHeap)
        g_processHeap = GetProcessHeap();
    if (!g_processHeap)
        return nullptr;
    // Zeroed memory gives the new record a null next and payload, which the list walk and the
    // freeing code rely on.
    auto* rec = static_cast<HistoryRecord*>(HeapAlloc(g_processHeap, HEAP_ZERO_MEMORY, sizeof(HistoryRecord)));
    if (!rec)
        return nullptr;
    rec->size = sizeof(HistoryRecord);
    rec->kind = kind;
    return rec;
}

void HeapNodeListAppend(HistoryRecord* first, HistoryRecord* rec) {
    if (!g_processHeap || !first || !rec)
        return;
    HistoryRecord* last = first;
    while (last->next)
        last = last->next;
    last->next = rec;
    ++first->count;
}

void FreeHistoryRecord(HistoryRecord* rec) {
    if (!g_processHeap || !rec)
        return;
    if (rec->payload)
        HeapFree(g_processHeap, 0, rec->payload);
    HeapFree(g_processHeap, 0, rec);
}

namespace {

void freeFrom(HistoryRecord* rec) {
    while (rec) {
        // Read before the record is freed, since the link lies inside it.
        HistoryRecord* next = rec->next;
        FreeHistoryRecord(rec);
        rec = next;
    }
}

}  // namespace

HistoryRecord* HeapNodeListTruncate(HistoryRecord* first) {
    if (!g_processHeap || !first)
        return nullptr;
    if (first->count <= 0) {
        freeFrom(first);
        return nullptr;
    }
    HistoryRecord* last = first;
    // The first record's count says how many to keep: a count of 2 on a chain of four keeps two
    // and frees two. A count of zero or less frees the whole chain above.
    for (int kept = 1; kept < first->count && last->next; ++kept)
        last = last->next;
    freeFrom(last->next);
    last->next = nullptr;
    return nullptr;
}

HistoryRecord* HeapNodeListFree(HistoryRecord* first) {
    if (g_processHeap)
        freeFrom(first);
    return nullptr;
}
