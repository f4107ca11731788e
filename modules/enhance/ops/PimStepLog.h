// The print-matching step list of the current photo (the support library's
// history records, kept by the editing engine): crops, turns and mirrors,
// and the red-eye steps with their points, appended while the photo's
// print-matching data still describe it.
#pragma once

#include "support/TempBlockStore.h"
#include "win32.h"

namespace enhance {

enum PimStepKind : int {
    kPimCrop = 1,
    kPimTurnStep = 2,
    kPimMirrorStep = 3,
    kPimRedEyeAuto = 4,
    kPimRedEyeStroke = 5,
};

struct PimPoint {
    int32_t x;
    int32_t y;
};

class PimStepLog {
public:
    // A zeroed record of the kind, or null when the heap gives none.
    static HistoryRecord* NewStep(int kind);
    // Kind 4 keeps one point; kind 5 appends, its storage growing by 20
    // points at a time. A failed growth keeps the points stored so far (and
    // answers false).
    static bool AddPoint(HistoryRecord* step, int x, int y);
    // Shrinks a kind-5 record's storage to its points.
    static void CompactPoints(HistoryRecord* step);
    static int PointCount(const HistoryRecord* step);
    static const PimPoint* Points(const HistoryRecord* step);
    // Points the storage has room for.
    static int PointCapacity(const HistoryRecord* step);

    // Appends a step to the current photo's list: the undone steps beyond
    // the head's count are dropped first. The list takes the record.
    static void Append(HistoryRecord* step);
    // A crop step with its rectangle, appended while the data are intact.
    static void AppendCrop(const RECT& rect);
    static RECT CropRect(const HistoryRecord* step);
};

}  // namespace enhance
