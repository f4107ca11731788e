/*
 * Keeps undo and redo states as fixed-size snapshots in one block, with position_ at the next one
 * to undo. Undo and Redo swap the caller's current state with the stored one, so one slot serves
 * both directions. Handles move along with the bytes, and the history frees those it still holds.
 */
#include "project_engine/UndoHistory.h"

#include "orlo/OrloDLL.h"
#include "project_engine/TextLayer.h"

#include <cstring>

UndoHistory::UndoHistory(int snapshotSize)
    : block_(new unsigned char[std::size_t(kUndoCapacity) * std::size_t(snapshotSize)]()),
      size_(snapshotSize == kUndoSnapshotShortSize ? kUndoSnapshotShortSize : kUndoSnapshotSize) {}

UndoHistory::~UndoHistory() {
    for (int i = 0; i < count_; ++i)
        ReleaseSnapshot(slot(i));
}

UndoSnapshot* UndoHistory::slot(int i) const {
    // A short snapshot still has every field the release touches (they lie below 840).
    return reinterpret_cast<UndoSnapshot*>(block_.get() + std::size_t(i) * std::size_t(size_));
}

void UndoHistory::load(int i, UndoSnapshot* out) const {
    // Zeroed first, so the tail that a short snapshot lacks reads as zero.
    std::memset(out, 0, sizeof *out);
    std::memcpy(out, slot(i), std::size_t(size_));
}

void UndoHistory::store(int i, UndoSnapshot* in) {
    std::memcpy(slot(i), in, std::size_t(size_));
    // Clearing the source leaves the slot as sole holder of the handles, so they are not freed
    // twice.
    std::memset(in, 0, sizeof *in);
}

void UndoHistory::ReleaseSnapshot(UndoSnapshot* s) {
    if (!s)
        return;
    FreeTextObject(OrloHandleFromField(s->textObject));
    if (s->sourcePicture)
        GlobalFree(OrloHandleFromField(s->sourcePicture));
    if (s->sourceMask)
        GlobalFree(OrloHandleFromField(s->sourceMask));
    s->textObject = s->sourcePicture = s->sourceMask = 0;
}

void UndoHistory::Push(UndoSnapshot* snapshot) {
    TruncateRedo();
    ++position_;
    if (position_ >= capacity_)
        DropOldestGroup();
    store(position_, snapshot);
    count_ = position_ + 1;
    atOldest_ = false;
    atNewest_ = true;
}

// Afterwards the slot holds the state to redo. After three pushes, Undo swaps slot 2 and moves
// position_ to 1; Redo returns to slot 2.
int UndoHistory::Undo(UndoSnapshot* out, UndoSnapshot* current) {
    if (atOldest_ || count_ == 0)
        return 0;
    atNewest_ = false;
    if (position_ >= count_)
        position_ = count_ - 1;
    load(position_, out);
    store(position_, current);
    if (--position_ < 0)
        atOldest_ = true;
    return 1;
}

int UndoHistory::Redo(UndoSnapshot* out, UndoSnapshot* current) {
    if (atNewest_)
        return 0;
    atOldest_ = false;
    position_ = position_ < 0 ? 0 : position_ + 1;
    if (position_ >= count_) {
        position_ = count_;
        atNewest_ = true;
        return 0;
    }
    load(position_, out);
    store(position_, current);
    return 1;
}

// The copy shares its handles with the slot, so the caller must not release them.
int UndoHistory::PeekUndo(UndoSnapshot* out) {
    if (atOldest_ || count_ == 0)
        return 0;
    if (position_ >= count_)
        position_ = count_ - 1;
    if (out)
        load(position_, out);
    return 1;
}

int UndoHistory::PeekRedo(UndoSnapshot* out) {
    if (atNewest_ || position_ + 1 >= count_)
        return 0;
    if (out)
        load(position_ + 1, out);
    return 1;
}

int UndoHistory::TruncateRedo() {
    const int first = position_ + 1;
    if (first >= count_)
        return 0;
    for (int i = first; i < count_; ++i) {
        ReleaseSnapshot(slot(i));
        std::memset(slot(i), 0, std::size_t(size_));
    }
    count_ = first;
    return 1;
}

// Frees slot 0 and moves the rest down until a snapshot with groupStep 0 or less comes first, so
// no group loses just its beginning.
void UndoHistory::DropOldestGroup() {
    int used = count_ > 0 ? count_ : capacity_;
    int dropped = 0;
    do {
        ReleaseSnapshot(slot(0));
        std::memmove(slot(0), slot(1), std::size_t(used - 1) * std::size_t(size_));
        std::memset(slot(used - 1), 0, std::size_t(size_));
        --used;
        ++dropped;
    } while (used > 0 && slot(0)->groupStep > 0);
    count_ = used;
    // The first free slot, where Push stores next.
    position_ = capacity_ - dropped;
}

void UndoHistory::Clear() {
    for (int i = 0; i < count_; ++i)
        ReleaseSnapshot(slot(i));
    std::memset(block_.get(), 0, std::size_t(capacity_) * std::size_t(size_));
    position_ = -1;
    count_ = 0;
    // Both flags set make Undo and Redo refuse until the next Push.
    atNewest_ = atOldest_ = true;
}
