// The page undo history: bounded, swapped snapshots, groups dropped whole,
// and the pictures its snapshots own freed exactly once.
#include "orlo/OrloDLL.h"
#include "project_engine/UndoHistory.h"

#include <gtest/gtest.h>

namespace {

// A snapshot tagged by its x, owning a small picture.
UndoSnapshot step(int tag, int groupStep = 0, HGLOBAL* picture = nullptr) {
    UndoSnapshot s{};
    s.x = tag;
    s.groupStep = groupStep;
    // The picture passes to whoever holds the snapshot: the history after a push, else the caller,
    // who must release it. `picture` only keeps the handle so that a test can ask later whether it
    // was freed.
    HGLOBAL dib = OrloDibNew(2, 2, 24, 0, 0);
    s.sourcePicture = OrloFieldFromHandle(dib);
    if (picture)
        *picture = dib;
    return s;
}

// GlobalSize gives 0 for a handle that is no longer valid, so the memory itself is not touched.
bool isLive(HGLOBAL h) { return GlobalSize(h) != 0; }

// Tag of the step the next undo would return, or -1 when there is none. A peek only lends the
// snapshot: its picture still belongs to the history and must not be released here.
int tagAt(UndoHistory& h) {
    UndoSnapshot s{};
    return h.PeekUndo(&s) ? s.x : -1;
}

TEST(UndoHistory, StartsEmptyAndPushZeroesTheCallersSnapshot) {
    UndoHistory h;
    EXPECT_EQ(h.Position(), -1);
    EXPECT_EQ(h.Count(), 0);
    // With nothing stored, both ends are reached at once.
    EXPECT_TRUE(h.AtNewest() && h.AtOldest());
    // A null target is allowed and only asks whether there is a step.
    EXPECT_EQ(h.PeekUndo(nullptr), 0);
    UndoSnapshot s = step(7);
    h.Push(&s);
    EXPECT_EQ(s.sourcePicture, 0u) << "the history owns the picture now";
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(h.Position(), 0);
    EXPECT_EQ(h.Count(), 1);
    EXPECT_FALSE(h.AtOldest());
    EXPECT_EQ(tagAt(h), 7);
}

TEST(UndoHistory, AFullHistoryDropsExactlyTheOldestAction) {
    UndoHistory h;
    HGLOBAL first = nullptr;
    for (int i = 0; i < kUndoCapacity; ++i) {
        UndoSnapshot s = step(i, 0, i == 0 ? &first : nullptr);
        h.Push(&s);
    }
    EXPECT_EQ(h.Position(), 63);
    // Tags 0 to 63 fill positions 0 to 63; tag 64 pushes out tag 0, so count and position stay as
    // they were.
    UndoSnapshot s = step(64);
    h.Push(&s);
    EXPECT_EQ(h.Position(), 63);
    EXPECT_EQ(h.Count(), 64);
    EXPECT_FALSE(isLive(first)) << "the dropped snapshot's picture is freed";
    EXPECT_EQ(tagAt(h), 64);
    // Walk back to the oldest: it is the second action.
    UndoSnapshot out{}, current{};
    int last = -1;
    while (h.PeekUndo(&out)) {
        last = out.x;
        // An empty state is swapped in at each step, so the history is left with no picture from
        // this walk, and each `out` is released here.
        current = UndoSnapshot{};
        h.Undo(&out, &current);
        UndoHistory::ReleaseSnapshot(&out);
    }
    EXPECT_EQ(last, 1);
}

TEST(UndoHistory, AnOldestActionOfThreeStepsGoesWhole) {
    UndoHistory h;
    HGLOBAL pictures[3] = {};
    // Group steps 0, 1 and 2 make one action of three snapshots; with 61 single ones they fill the
    // 64 places.
    for (int g = 0; g < 3; ++g) {
        UndoSnapshot s = step(100 + g, g, &pictures[g]);
        h.Push(&s);
    }
    for (int i = 3; i < kUndoCapacity; ++i) {
        UndoSnapshot s = step(i);
        h.Push(&s);
    }
    UndoSnapshot s = step(999);
    h.Push(&s);
    // Dropping only one snapshot would leave an action that can be undone halfway. All three go
    // and one comes in: 64 - 3 + 1 = 62.
    EXPECT_EQ(h.Count(), 62);
    EXPECT_EQ(h.Position(), 61);
    for (HGLOBAL p : pictures)
        EXPECT_FALSE(isLive(p));
}

TEST(UndoHistory, UndoAndRedoSwapTheCurrentStateIn) {
    UndoHistory h;
    for (int i = 1; i <= 2; ++i) {
        UndoSnapshot s = step(i);
        h.Push(&s);
    }
    UndoSnapshot out{}, current = step(20);
    // Tag 2 comes out and 20 takes its place, so the entry that was undone now holds the state a
    // redo has to bring back.
    ASSERT_EQ(h.Undo(&out, &current), 1);
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(current.sourcePicture, 0u) << "the current state now belongs to the history";
    UndoHistory::ReleaseSnapshot(&out);
    EXPECT_EQ(tagAt(h), 1);
    UndoSnapshot peek{};
    ASSERT_EQ(h.PeekRedo(&peek), 1);
    EXPECT_EQ(peek.x, 20);
    current = step(2);
    // The same swap the other way: 20 comes out and 2 goes back in, as it was after the two
    // pushes.
    ASSERT_EQ(h.Redo(&out, &current), 1);
    EXPECT_EQ(out.x, 20);
    UndoHistory::ReleaseSnapshot(&out);
    // On the newest snapshot nothing is left to redo, though at-newest is not set yet.
    EXPECT_FALSE(h.AtNewest());
    EXPECT_EQ(h.PeekRedo(nullptr), 0);
    current = UndoSnapshot{};
    // Only this refused redo sets at-newest; the position it leaves behind is corrected by the
    // next peek.
    EXPECT_EQ(h.Redo(&out, &current), 0);
    EXPECT_TRUE(h.AtNewest());
    EXPECT_EQ(tagAt(h), 2) << "a position past the end is pulled back";
}

TEST(UndoHistory, UndoStopsAtTheOldestAndAPushStartsAfresh) {
    UndoHistory h;
    HGLOBAL redoPicture = nullptr;
    for (int i = 1; i <= 3; ++i) {
        UndoSnapshot s = step(i);
        h.Push(&s);
    }
    UndoSnapshot out{};
    for (int i = 0; i < 3; ++i) {
        // Each current state becomes a redo step. The first one takes the newest place, the
        // furthest from where the later push goes in.
        UndoSnapshot current = step(10 + i, 0, i == 0 ? &redoPicture : nullptr);
        ASSERT_EQ(h.Undo(&out, &current), 1);
        UndoHistory::ReleaseSnapshot(&out);
    }
    UndoSnapshot current{};
    EXPECT_EQ(h.Undo(&out, &current), 0);
    EXPECT_TRUE(h.AtOldest());
    EXPECT_EQ(h.Position(), -1);
    UndoSnapshot s = step(50);
    // Pushed at position -1, the new step becomes the only one: all three redo steps are
    // discarded, up to the furthest.
    h.Push(&s);
    EXPECT_EQ(h.Position(), 0);
    EXPECT_EQ(h.Count(), 1);
    EXPECT_FALSE(isLive(redoPicture)) << "the discarded redo steps are released";
    EXPECT_EQ(h.PeekRedo(nullptr), 0) << "redo right after a push";
    EXPECT_EQ(tagAt(h), 50);
}

TEST(UndoHistory, ClearAndDestructionReleaseEveryStoredSnapshot) {
    HGLOBAL a = nullptr, b = nullptr;
    {
        UndoHistory h;
        UndoSnapshot s = step(1, 0, &a);
        h.Push(&s);
        h.Clear();
        EXPECT_FALSE(isLive(a));
        EXPECT_EQ(h.Count(), 0);
        EXPECT_TRUE(h.AtOldest() && h.AtNewest());
        // The variable can be used again without a release because Push left it zeroed.
        s = step(2, 0, &b);
        h.Push(&s);
    }
    // The block has ended, so the destructor and not Clear has freed this one.
    EXPECT_FALSE(isLive(b));
}

TEST(UndoHistory, TheShortFormKeepsEverythingUpToTheZoom) {
    UndoHistory h(kUndoSnapshotShortSize);
    UndoSnapshot s = step(5);
    s.zoom = 1.5;
    s.kind = 8;
    h.Push(&s);
    UndoSnapshot out{};
    ASSERT_EQ(h.PeekUndo(&out), 1);
    EXPECT_EQ(out.x, 5);
    EXPECT_DOUBLE_EQ(out.zoom, 1.5);
    // `kind` lies behind the zoom and is not stored; the zeroed `out` shows 0 and not the 8 that
    // was pushed.
    EXPECT_EQ(out.kind, 0);
}

}  // namespace
