/*
 * Keeps a list of edit steps as heap records, with small values in the record's data bytes and
 * red-eye points in a separate payload block. A step is created, filled with points or a
 * rectangle, and then handed to Append, after which the list owns it. The payload must come from
 * the process heap, because its capacity is read from the heap block's size.
 */
#include "PimStepLog.h"

#include "editing/DocumentOps.h"

#include <algorithm>
#include <cstring>

namespace enhance {

namespace {

constexpr int kPointGrowth = 20;

// Kinds 4 and 5 keep their point count in the first word of the record's data.
int Count(const HistoryRecord* step) {
    int32_t n = 0;
    std::memcpy(&n, step->data, sizeof n);
    return n;
}
void SetCount(HistoryRecord* step, int n) {
    int32_t value = n;
    std::memcpy(step->data, &value, sizeof value);
}

}  // namespace

HistoryRecord* PimStepLog::NewStep(int kind) { return AllocHistoryRecord(kind); }

int PimStepLog::PointCount(const HistoryRecord* step) {
    return step && (step->kind == kPimRedEyeAuto || step->kind == kPimRedEyeStroke) ? Count(step) : 0;
}

const PimPoint* PimStepLog::Points(const HistoryRecord* step) {
    return step ? static_cast<const PimPoint*>(step->payload) : nullptr;
}

int PimStepLog::PointCapacity(const HistoryRecord* step) {
    if (!step || !step->payload)
        return 0;
    return static_cast<int>(HeapSize(GetProcessHeap(), 0, step->payload) / sizeof(PimPoint));
}

bool PimStepLog::AddPoint(HistoryRecord* step, int x, int y) {
    if (!step)
        return false;
    HANDLE heap = GetProcessHeap();
    if (step->kind == kPimRedEyeAuto) {
        // This kind holds a single point. The new block is allocated before the old one is freed,
        // so a failure keeps the earlier point.
        auto* one = static_cast<PimPoint*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PimPoint)));
        if (!one)
            return false;
        if (step->payload)
            HeapFree(heap, 0, step->payload);
        *one = PimPoint{x, y};
        step->payload = one;
        SetCount(step, 1);
        return true;
    }
    if (step->kind != kPimRedEyeStroke)
        return false;
    int n = Count(step);
    if (!step->payload || n >= PointCapacity(step)) {
        // Grows by 20 points at a time: a full block of 20 becomes one of 40.
        SIZE_T bytes = static_cast<SIZE_T>(n + kPointGrowth) * sizeof(PimPoint);
        void* grown = step->payload ? HeapReAlloc(heap, HEAP_ZERO_MEMORY, step->payload, bytes)
                                    : HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes);
        if (!grown)
            return false;  // the points so far stay where they are
        step->payload = grown;
    }
    static_cast<PimPoint*>(step->payload)[n] = PimPoint{x, y};
    SetCount(step, n + 1);
    return true;
}

void PimStepLog::CompactPoints(HistoryRecord* step) {
    if (!step || step->kind != kPimRedEyeStroke || !step->payload)
        return;
    int n = Count(step);
    if (n <= 0)
        return;
    // If shrinking fails, the larger block simply stays in use. A later AddPoint finds the block
    // full and grows it again.
    if (void* exact = HeapReAlloc(GetProcessHeap(), 0, step->payload, static_cast<SIZE_T>(n) * sizeof(PimPoint)))
        step->payload = exact;
}

void PimStepLog::Append(HistoryRecord* step) {
    if (!step)
        return;
    // A reference to the list head itself, so assigning to it installs the first record.
    HistoryRecord*& list = PimSteps();
    if (!list || list->count < 1) {
        HeapNodeListFree(list);
        step->count = 1;
        list = step;
        return;
    }
    // The head record carries the count for the whole list; it is lowered to the records really
    // present before truncating and appending.
    list->count = std::min(list->count, PimStepRecords(list));
    HeapNodeListTruncate(list);
    HeapNodeListAppend(list, step);
}

void PimStepLog::AppendCrop(const RECT& rect) {
    if (!PimIntact())
        return;
    HistoryRecord* step = NewStep(kPimCrop);
    if (!step)
        return;
    std::memcpy(step->data, &rect, sizeof rect);
    Append(step);
}

RECT PimStepLog::CropRect(const HistoryRecord* step) {
    RECT rect{};
    // Other kinds keep different data in these bytes, so they yield an empty rectangle.
    if (step && step->kind == kPimCrop)
        std::memcpy(&rect, step->data, sizeof rect);
    return rect;
}

}  // namespace enhance
