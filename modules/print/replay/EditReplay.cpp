/*
 * Replays recorded edit steps on one bitmap, putting off the geometric ones. Crops, turns and
 * mirrors change only four edge values and the role each edge plays; ApplyGeometry later turns
 * them into at most one crop, one rotation and one mirror. That happens before each red-eye step,
 * which works on the pixels, and once more at the end. Every such pass starts the edge values
 * afresh from the new bitmap. Apply gives the bitmap away, so an object serves for one call.
 */
#include "EditReplay.h"

#include "DibReaders.h"
#include "PimStepLog.h"
#include "PrintBitmap.h"
#include "RedEyeBrushTool.h"
#include "RedEyeDetector.h"
#include "brush/Brush.h"
#include "editing/BrushStrokeDriver.h"
#include "editing/DibConvert.h"
#include "orlo/OrloDLL.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace print {

namespace {

// Reads the 32-bit word at `index` of the step's data. Copying the bytes avoids any demand on
// their alignment.
int Word(const HistoryRecord* step, int index) {
    int32_t v = 0;
    std::memcpy(&v, step->data + index * sizeof v, sizeof v);
    return v;
}

// The relabelling of a quarter turn right (90), left (-90) and a mirror.
constexpr int kTurnRight[4] = {1, 2, 3, 0};
// The index is the old role and the entry the new one: after a left turn the old left edge is the
// bottom (3) and the old top edge is the left (0).
constexpr int kTurnLeft[4] = {3, 0, 1, 2};
constexpr int kMirror[4] = {2, 1, 0, 3};

constexpr int kBmpFormat = 2;

// A tip file of its own in the private temp folder, deleted when done: two
// prints at once never share one.
class TipFile {
public:
    explicit TipFile(HGLOBAL tip) {
        char folder[MAX_PATH] = {};
        char name[MAX_PATH] = {};
        // With a unique number of 0 GetTempFileName creates an empty file to reserve the name, so
        // a failed save below has to delete it as well.
        if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "pim", 0, name))
            return;
        path_ = name;
        if (!OrloSaveFile(tip, path_.c_str(), kBmpFormat, nullptr)) {
            DeleteFileA(path_.c_str());
            path_.clear();
        }
    }
    ~TipFile() {
        if (!path_.empty())
            DeleteFileA(path_.c_str());
    }
    TipFile(const TipFile&) = delete;
    TipFile& operator=(const TipFile&) = delete;
    const char* path() const { return path_.empty() ? nullptr : path_.c_str(); }

private:
    std::string path_;
};

}  // namespace

EditReplay::EditReplay(HGLOBAL bitmap, const HistoryRecord* steps) : bitmap_(bitmap), steps_(steps) { Reset(); }

EditReplay::~EditReplay() = default;

void EditReplay::Reset() {
    int w = 0, h = 0;
    if (bitmap_)
        OrloDibGetSize(bitmap_, &w, &h);
    value_[0] = 0;
    value_[1] = 0;
    value_[2] = w;
    value_[3] = h;
    for (int i = 0; i < 4; ++i)
        label_[i] = i;
}

// `rect` is measured in the image as edited so far and is carried back to the bitmap's edges. Take
// a 400 x 300 bitmap turned right and a crop of 10, 20, 110, 220: the left role lies on the bottom
// edge at 300 and runs backwards, giving 290 and 190, while the top role runs from 0 to give 20
// and 220. The bitmap keeps x 20 to 220 and y 190 to 290.
void EditReplay::Crop(const RECT& rect) {
    // The labels stay a permutation of 0 to 3, so each role finds its own edge and the four
    // references never overlap.
    auto at = [&](int role) -> LONG& {
        for (int i = 0; i < 4; ++i)
            if (label_[i] == role)
                return value_[i];
        return value_[role];
    };
    LONG& left = at(0);
    LONG& top = at(1);
    LONG& right = at(2);
    LONG& bottom = at(3);
    const int64_t dx = right < left ? -1 : 1;
    const int64_t dy = bottom < top ? -1 : 1;
    auto clamp = [](int64_t v) { return LONG(std::clamp<int64_t>(v, -0x7FFFFFFF, 0x7FFFFFFF)); };
    // Right is computed before left, and bottom before top, because both of a pair are measured
    // from the old left or top. The 64-bit factors keep the sums from overflowing before the
    // clamp.
    right = clamp(left + rect.right * dx);
    left = clamp(left + rect.left * dx);
    bottom = clamp(top + rect.bottom * dy);
    top = clamp(top + rect.top * dy);
}

void EditReplay::Relabel(const int (&p)[4]) {
    // The edge in the role r plays the role p[r] afterwards.
    for (int& l : label_)
        l = p[l];
}

// Takes over `next` and frees the old bitmap unless it is the same handle. A null `next` leaves no
// bitmap, which ends the replay in Apply.
void EditReplay::Replace(HGLOBAL next) {
    if (bitmap_ && next != bitmap_)
        GlobalFree(bitmap_);
    bitmap_ = next;
}

bool EditReplay::ApplyGeometry() {
    if (!bitmap_)
        return false;
    int w = 0, h = 0;
    OrloDibGetSize(bitmap_, &w, &h);
    // Turns and mirrors can leave an edge pair reversed, hence the min and max. An empty rectangle
    // is not cut, and the image stays whole.
    RECT crop = {std::clamp<LONG>(std::min(value_[0], value_[2]), 0, w),
                 std::clamp<LONG>(std::min(value_[1], value_[3]), 0, h),
                 std::clamp<LONG>(std::max(value_[0], value_[2]), 0, w),
                 std::clamp<LONG>(std::max(value_[1], value_[3]), 0, h)};
    // The crop precedes the rotation because the edge values are positions in the unturned bitmap.
    if ((crop.left != 0 || crop.top != 0 || crop.right != w || crop.bottom != h) && crop.right > crop.left &&
        crop.bottom > crop.top)
        Replace(enhance::CropDibTopDown(bitmap_, crop));
    int top = 0;
    while (top < 4 && label_[top] != 1)
        ++top;
    // `top` is the position of the edge that now plays the top. Position 1 gives 0 degrees,
    // position 0 gives 90, position 3 gives 180 and position 2 gives 270.
    const int turn = ((5 - top) % 4) * 90;
    if (bitmap_ && turn != 0)
        Replace(RotateBitmap(bitmap_, turn, nullptr));
    int left = 0;
    while (left < 4 && label_[left] != 0)
        ++left;
    // Going round the positions, top follows left unless the image is mirrored. A mirror followed
    // by a right turn gives the labels 3, 2, 1, 0: the turn is 270, and position 0 after the left
    // edge holds 3, so a mirror follows.
    if (bitmap_ && label_[(left + 1) % 4] != 1)
        Replace(MirrorDib(bitmap_));
    // The bitmap now contains the pending edits; without the reset the next pass would apply them
    // again.
    Reset();
    return bitmap_ != nullptr;
}

// Uses the step's first point alone; with no point, or nothing detected there, Fix is not called.
void EditReplay::FixRedEye(const HistoryRecord* step) {
    if (enhance::PimStepLog::PointCount(step) < 1 || !enhance::PimStepLog::Points(step))
        return;
    const enhance::PimPoint at = enhance::PimStepLog::Points(step)[0];
    enhance::RedEyeDetector detector;
    if (detector.Detect(at.x, at.y, bitmap_))
        detector.Fix();
}

void EditReplay::PaintStroke(const HistoryRecord* step) {
    const int count = enhance::PimStepLog::PointCount(step);
    const enhance::PimPoint* points = enhance::PimStepLog::Points(step);
    // Never read more points than the record's storage holds.
    const int n = std::min(count, enhance::PimStepLog::PointCapacity(step));
    if (n < 1 || !points)
        return;
    HGLOBAL tip = enhance::MakeRedEyeTip(Word(step, 1));
    if (!tip)
        return;
    // The driver counts the brush library's users in the shared values and
    // starts and stops the library with the first and last one.
    BrushStrokeDriver users(nullptr);
    // The file has to exist while the brush is in use, so it lives until the function returns. The
    // memory tip is no longer needed once saved and is freed before the checks that may return
    // early.
    TipFile file(tip);
    GlobalFree(tip);
    if (!file.path() || !LoadBrush(enhance::kRedEyeBrushKind, file.path()))
        return;
    tagStrokeInfo info{};
    info.image = bitmap_;
    if (!BindBrush(enhance::kRedEyeBrushKind, &info))
        return;
    SetOpacity(enhance::kRedEyeBrushKind, 255);
    // First point 1, the ones between 0, the last -1; a one-point stroke
    // starts and ends at its point.
    ProcessBrushTool(POINT{points[0].x, points[0].y}, 1);
    // With four points the loop sends points 1 and 2; with one or two it does not run.
    for (int i = 1; i + 1 < n; ++i)
        ProcessBrushTool(POINT{points[i].x, points[i].y}, 0);
    ProcessBrushTool(POINT{points[n - 1].x, points[n - 1].y}, -1);
}

HGLOBAL EditReplay::Apply() {
    int inForce = steps_ ? steps_->count : 0;
    // Stops when the steps in force are used up, the list ends or a failed geometry pass has lost
    // the bitmap.
    for (const HistoryRecord* step = steps_; step && inForce > 0 && bitmap_; step = step->next, --inForce) {
        switch (step->kind) {
        case enhance::kPimCrop: Crop(enhance::PimStepLog::CropRect(step)); break;
        case enhance::kPimTurnStep: {
            const int angle = Word(step, 0);
            if (angle == 90)
                Relabel(kTurnRight);
            else if (angle == -90)
                Relabel(kTurnLeft);
            break;
        }
        case enhance::kPimMirrorStep: Relabel(kMirror); break;
        case enhance::kPimRedEyeAuto:
            if (ApplyGeometry())
                FixRedEye(step);
            break;
        case enhance::kPimRedEyeStroke:
            if (ApplyGeometry())
                PaintStroke(step);
            break;
        default: break;
        }
    }
    // Applies the crops, turns and mirrors recorded after the last red-eye step; with none pending
    // the bitmap is unchanged.
    ApplyGeometry();
    HGLOBAL result = bitmap_;
    bitmap_ = nullptr;
    return result;
}

}  // namespace print
