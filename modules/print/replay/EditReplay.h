// The edits a user made to a photo in the enhance module, replayed on the
// same photo decoded afresh from its file (a print-matching decode loses
// them). The steps are the editing engine's print-matching records: crops,
// quarter turns and mirrors change a pending geometry that is applied to the
// bitmap before each red-eye step and at the end; red-eye steps fix a pupil
// at a point or paint a brush stroke with the brush library's red-eye tool.
//
// Only the steps in force are replayed (the head's count; the records after
// them are undone steps). The list is only read.
#pragma once

#include "win32.h"

#include "support/TempBlockStore.h"

namespace print {

class EditReplay {
public:
    // Takes the bitmap (a 24-bit packed DIB for the red-eye steps).
    EditReplay(HGLOBAL bitmap, const HistoryRecord* steps);
    virtual ~EditReplay();
    EditReplay(const EditReplay&) = delete;
    EditReplay& operator=(const EditReplay&) = delete;

    // The edited bitmap; the caller owns it. Intermediate bitmaps are freed
    // as they are replaced. Null when a crop or turn ran out of memory.
    HGLOBAL Apply();

private:
    void Reset();
    void Crop(const RECT& rect);
    void Relabel(const int (&p)[4]);
    bool ApplyGeometry();
    void Replace(HGLOBAL next);
    void FixRedEye(const HistoryRecord* step);
    void PaintStroke(const HistoryRecord* step);

    HGLOBAL bitmap_;
    const HistoryRecord* steps_;
    // Edge values by position (left x, top y, right x, bottom y of the
    // bitmap being replayed) and the role each edge plays in the edited
    // image (0 left, 1 top, 2 right, 3 bottom).
    LONG value_[4] = {};
    int label_[4] = {0, 1, 2, 3};
};

}  // namespace print
