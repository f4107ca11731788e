// The undo history of one page: up to 64 fixed-size snapshots in one block,
// swapped rather than copied. Undo hands the stored snapshot to the editor and
// keeps the editor's snapshot of the current state in its place, so redo can
// put it back. A user action of several steps is a group (its steps numbered
// 0, 1, 2, ...); a full history drops its oldest group whole.
//
// Ownership: a snapshot owns its text object and its two pictures. A pushed
// snapshot belongs to the history (the caller's copy is zeroed); one taken out
// by Undo or Redo belongs to the caller, and the current-state snapshot handed
// in belongs to the history.
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// One recorded step. Handles are 32-bit fields; platform handles fit them.
struct UndoSnapshot {
    int32_t groupStep;          // 0: steps recorded before this one in its group
    int32_t type;               // 4: the editor's step type
    int32_t layerIndex;         // 8: -1 for a step on the whole page
    char sourcePath[260];       // 12
    char secondText[260];       // 272
    char layerName[256];        // 532
    int32_t reserved788;        // 788
    uint32_t textObject;        // 792: owned copy of the layer's text object
    int32_t sourceLayer;        // 796
    uint32_t sourcePicture;     // 800: owned copy, for steps of photos without a file
    uint32_t sourceMask;        // 804: owned copy, likewise
    int32_t x;                  // 808
    int32_t y;                  // 812
    int32_t rotation;           // 816: or, for a page turn, the angle that undoes it
    int32_t mirrored;           // 820
    int32_t visible;            // 824
    int32_t reserved828;        // 828
    double zoom;                // 832
    int32_t kind;               // 840: the layer's type (not kept in the short form)
    int32_t reserved844;        // 844
};
static_assert(sizeof(UndoSnapshot) == 848);
static_assert(offsetof(UndoSnapshot, type) == 4 && offsetof(UndoSnapshot, layerIndex) == 8);
static_assert(offsetof(UndoSnapshot, sourcePath) == 12 && offsetof(UndoSnapshot, secondText) == 272);
static_assert(offsetof(UndoSnapshot, layerName) == 532 && offsetof(UndoSnapshot, textObject) == 792);
static_assert(offsetof(UndoSnapshot, sourceLayer) == 796 && offsetof(UndoSnapshot, sourcePicture) == 800);
static_assert(offsetof(UndoSnapshot, sourceMask) == 804 && offsetof(UndoSnapshot, x) == 808);
static_assert(offsetof(UndoSnapshot, y) == 812 && offsetof(UndoSnapshot, rotation) == 816);
static_assert(offsetof(UndoSnapshot, mirrored) == 820 && offsetof(UndoSnapshot, visible) == 824);
static_assert(offsetof(UndoSnapshot, zoom) == 832 && offsetof(UndoSnapshot, kind) == 840);

// Bytes a snapshot takes in a history: the full form, and the short form of
// the calendar, which ends after the zoom.
inline constexpr int kUndoSnapshotSize = 848;
inline constexpr int kUndoSnapshotShortSize = 840;
inline constexpr int kUndoCapacity = 64;

class UndoHistory {
public:
    // `snapshotSize` is kUndoSnapshotSize or kUndoSnapshotShortSize.
    explicit UndoHistory(int snapshotSize = kUndoSnapshotSize);
    virtual ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Drops the redo part, makes room when full (DropOldestGroup) and stores
    // the snapshot, which is zeroed on return.
    void Push(UndoSnapshot* snapshot);
    // 0 at oldest. Else `out` gets the stored snapshot and `current` takes its
    // place (and is zeroed); the position moves back. 1.
    int Undo(UndoSnapshot* out, UndoSnapshot* current);
    // 0 at newest or past the end; else as Undo, one place forward. 1.
    int Redo(UndoSnapshot* out, UndoSnapshot* current);
    // The snapshot Undo (Redo) would take, copied into `out` when given; 0 when none.
    int PeekUndo(UndoSnapshot* out);
    int PeekRedo(UndoSnapshot* out);
    // Releases the snapshots after the position; 0 when there were none.
    int TruncateRedo();
    // Releases the oldest snapshot and every further step of its group.
    void DropOldestGroup();
    void Clear();
    // Frees the snapshot's text object and pictures and clears its handles.
    static void ReleaseSnapshot(UndoSnapshot* snapshot);

    int Position() const { return position_; }
    int Count() const { return count_; }
    bool AtNewest() const { return atNewest_; }
    bool AtOldest() const { return atOldest_; }
    int Capacity() const { return capacity_; }
    int SnapshotSize() const { return size_; }

private:
    UndoSnapshot* slot(int i) const;
    void load(int i, UndoSnapshot* out) const;
    void store(int i, UndoSnapshot* in);

    std::unique_ptr<unsigned char[]> block_;
    int position_ = -1;
    int count_ = 0;
    bool atNewest_ = true;
    bool atOldest_ = true;
    int capacity_ = kUndoCapacity;
    int size_;
};
