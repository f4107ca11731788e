/*
 * Exercises IArray, a growing array of untyped pointers with its own lock, and IArrayIter, whose
 * position follows insertions and removals in the array it walks. Small integers are stored as
 * pointers through V and read back through N, so no item is ever dereferenced or freed. Fill
 * builds an array, Items reads it by index and Walk through an iterator, and the tests compare the
 * results with plain vectors. IArrayProbe adds the capacity, which shows when the block grows and
 * shrinks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "director/IArray.h"

// Reads what the array's interface does not show: the size of its item block.
struct IArrayProbe {
    static long Capacity(const IArray& array) { return array.capacity_; }
};

namespace {

// V(0) is a null pointer, which is also what GetItemAt answers for an index outside the range.
void* V(intptr_t value) { return reinterpret_cast<void*>(value); }

intptr_t N(void* item) { return reinterpret_cast<intptr_t>(item); }

// Negative when the item is below the key, positive when above, 0 on a match. Comparing rather
// than subtracting avoids overflow and the loss of high bits where long is narrower than intptr_t.
long CompareValues(void* item, void* key) {
    intptr_t a = N(item), b = N(key);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Appends by inserting at the current count. A failed ASSERT leaves only this helper, not the test
// that called it.
void Fill(IArray& array, std::initializer_list<intptr_t> values) {
    for (intptr_t v : values)
        ASSERT_EQ(array.AddItemAt(array.GetCount(), V(v)), 1);
}

std::vector<intptr_t> Items(IArray& array) {
    std::vector<intptr_t> items;
    for (long i = 0; i < array.GetCount(); ++i)
        items.push_back(N(array.GetItemAt(i)));
    return items;
}

// Every item seen by a walk with a fresh iterator, forward or backward.
std::vector<intptr_t> Walk(IArray& array, bool backward = false) {
    std::vector<intptr_t> seen;
    IArrayIter iter(&array);
    void* item = nullptr;
    // A new iterator stands before the first item, so only the backward walk needs a reset.
    if (backward) {
        iter.ResetEnd();
        while (iter.Previous(&item))
            seen.push_back(N(item));
    } else {
        while (iter.Next(&item))
            seen.push_back(N(item));
    }
    return seen;
}

TEST(IArray, InsertAtEveryIndexAndRefuseOutsideTheRange) {
    struct Case {
        long index;
        int result;
        std::vector<intptr_t> after;
    };
    // Index 3 equals the count and appends, while 4 would leave a gap and is refused. With
    // 0x7FFFFFFF, a range check that added 1 would overflow a 32-bit long.
    const Case cases[] = {
        {0, 1, {9, 1, 2, 3}},  {1, 1, {1, 9, 2, 3}}, {3, 1, {1, 2, 3, 9}},
        {4, 0, {1, 2, 3}},     {-1, 0, {1, 2, 3}},   {0x7FFFFFFF, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        IArray array;
        Fill(array, {1, 2, 3});
        EXPECT_EQ(array.AddItemAt(c.index, V(9)), c.result);
        EXPECT_EQ(Items(array), c.after);
    }
}

TEST(IArray, RemoveGetAndSetStayInsideTheRange) {
    struct Case {
        long index;
        int valid;
        std::vector<intptr_t> afterRemove;
    };
    const Case cases[] = {
        {0, 1, {2, 3}}, {1, 1, {1, 3}}, {2, 1, {1, 2}}, {3, 0, {1, 2, 3}}, {-1, 0, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        IArray array;
        Fill(array, {1, 2, 3});
        EXPECT_EQ(array.IsIndexValid(c.index), c.valid);
        EXPECT_EQ(array.GetItemAt(c.index), c.valid ? V(c.index + 1) : nullptr);
        EXPECT_EQ(array.SetItemAt(c.index, V(7)), c.valid);
        // Puts back the value the line above replaced, since item i holds i + 1, so the removal
        // starts from 1, 2, 3 again.
        EXPECT_EQ(array.SetItemAt(c.index, V(c.index + 1)), c.valid);
        EXPECT_EQ(array.RemoveItemAt(c.index), c.valid);
        EXPECT_EQ(Items(array), c.afterRemove);
    }
    IArray empty;
    EXPECT_EQ(empty.GetItemAt(0), nullptr);
    EXPECT_EQ(empty.RemoveItemAt(0), 0);
    EXPECT_EQ(empty.SetItemAt(0, V(1)), 0);
}

TEST(IArray, BlockGrowsAndShrinksInStepsOfFour) {
    IArray array;
    // No slots are set aside before the first item comes.
    EXPECT_EQ(IArrayProbe::Capacity(array), 0);
    std::vector<long> grown;
    for (int i = 0; i < 13; ++i) {
        array.AddItemAt(i / 2, V(i));  // inserts in the middle move the tail across a new block too
        grown.push_back(IArrayProbe::Capacity(array));
    }
    // The block grows only when it is full: the 1st, 5th, 9th and 13th items take it to 4, 8, 12
    // and 16.
    EXPECT_EQ(grown, (std::vector<long>{4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 16}));

    // Shrinks only while more than 8 slots would stay free: at a count of 7 or less before removing.
    std::vector<long> shrunk;
    // With 8 items in 16 slots, 8 are free and the block stays. With 7, 9 are free and it drops to
    // 12. At 12 slots the same happens with 3 items, which gives 8.
    while (array.GetCount() > 0) {
        array.RemoveItemAt(array.GetCount() / 2);
        shrunk.push_back(IArrayProbe::Capacity(array));
    }
    EXPECT_EQ(shrunk, (std::vector<long>{16, 16, 16, 16, 16, 16, 12, 12, 12, 12, 8, 8, 8}));
    // The emptied array kept its 8 slots, and the new item goes into them without growth.
    EXPECT_EQ(array.AddItemAt(0, V(1)), 1);
    EXPECT_EQ(IArrayProbe::Capacity(array), 8);
}

TEST(IArray, FiveInsertsGiveEightSlotsThatNeverShrink) {
    IArray array;
    Fill(array, {1, 2, 3, 4, 5});
    EXPECT_EQ(IArrayProbe::Capacity(array), 8);
    // A block of 8 can never have more than 8 free slots, so even the last removal leaves it
    // alone.
    for (int i = 0; i < 5; ++i) {
        array.RemoveItemAt(0);
        EXPECT_EQ(IArrayProbe::Capacity(array), 8);
    }
}

TEST(IArray, ContentsSurviveEveryBlockChange) {
    // Insert at the front and the middle across growth steps, then remove
    // from the middle across shrink steps, against a plain vector.
    IArray array;
    std::vector<intptr_t> model;
    for (intptr_t i = 1; i <= 30; ++i) {
        long at = static_cast<long>((i * 7) % (model.size() + 1));
        ASSERT_EQ(array.AddItemAt(at, V(i)), 1);
        model.insert(model.begin() + at, i);
        // Comparing after each step, not just at the end, points to the insertion that lost or
        // moved an item.
        ASSERT_EQ(Items(array), model);
    }
    while (!model.empty()) {
        // A third of the way in: index 10 of 30 at first, and 0 once two items are left.
        long at = static_cast<long>(model.size() / 3);
        ASSERT_EQ(array.RemoveItemAt(at), 1);
        model.erase(model.begin() + at);
        ASSERT_EQ(Items(array), model);
    }
}

TEST(IArray, BSearchOnOneThreeFive) {
    struct Case {
        intptr_t key;
        int found;
        long position;
    };
    // On a miss the position is where the key would go to keep the order: 4 belongs before 5, at
    // index 2, and 9 after the last item, at 3, which is the count.
    const Case cases[] = {{3, 1, 1}, {4, 0, 2}, {0, 0, 0}, {9, 0, 3}, {1, 1, 0}, {5, 1, 2}, {2, 0, 1}};
    IArray array;
    Fill(array, {1, 3, 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // BSearch never gives -5 as a position, so an output that was not written shows up.
        long position = -5;
        EXPECT_EQ(array.BSearch(V(c.key), CompareValues, &position), c.found);
        EXPECT_EQ(position, c.position);
        // The position is optional, and leaving it out must not change the answer.
        EXPECT_EQ(array.BSearch(V(c.key), CompareValues, nullptr), c.found);
    }
}

TEST(IArray, BSearchGivesTheSortedInsertPositionForEverySize) {
    for (intptr_t size = 0; size <= 12; ++size) {
        IArray array;
        for (intptr_t i = 0; i < size; ++i)
            array.AddItemAt(i, V(2 * i + 1));  // odd values 1, 3, 5, ...
        for (intptr_t key = 0; key <= 2 * size + 1; ++key) {
            SCOPED_TRACE(testing::Message() << "size " << size << " key " << key);
            long position = -5;
            int found = array.BSearch(V(key), CompareValues, &position);
            // Odd keys are present only below 2 * size. The last key tried, 2 * size + 1, is odd
            // too but lies beyond the largest item, 2 * size - 1.
            EXPECT_EQ(found, key % 2 == 1 && key < 2 * size);
            // Item i holds 2 * i + 1, so halving gives the index of an odd key and the insert
            // position of an even one: 5 is item 2, and 4 would go in front of it, also at 2.
            EXPECT_EQ(position, key / 2);
        }
    }
}

TEST(IArray, SearchesWithoutComparatorOrItems) {
    IArray empty;
    IArray filled;
    Fill(filled, {4, 5});
    struct Case {
        IArray* array;
        bool binary;
        IArrayCompare compare;
        int found;
        long position;
    };
    // Without a comparator the binary search finds nothing and gives 0, even in a filled array.
    // The linear search then accepts the first item whatever it holds: key 5 is reported at index
    // 0, where 4 sits.
    const Case cases[] = {
        {&empty, true, CompareValues, 0, 0},  {&empty, true, nullptr, 0, 0},   {&filled, true, nullptr, 0, 0},
        {&empty, false, CompareValues, 0, 0}, {&empty, false, nullptr, 0, 0},  {&filled, false, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        long position = -5;
        int found = c.binary ? c.array->BSearch(V(5), c.compare, &position)
                             : c.array->LSearch(V(5), c.compare, &position);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(position, c.position);
    }
}

TEST(IArray, LSearchFindsTheFirstMatchOrGivesTheCount) {
    IArray array;
    Fill(array, {7, 3, 9, 3});
    struct Case {
        intptr_t key;
        int found;
        long position;
    };
    // The value 3 stands at indexes 1 and 3, and the lower one is given. A miss for 4 gives the
    // count, also 4, where an append would go.
    const Case cases[] = {{3, 1, 1}, {7, 1, 0}, {9, 1, 2}, {4, 0, 4}};
    for (const Case& c : cases) {
        long position = -5;
        EXPECT_EQ(array.LSearch(V(c.key), CompareValues, &position), c.found);
        EXPECT_EQ(position, c.position);
    }
}

TEST(IArrayIter, WalksForwardAndBackward) {
    IArray array;
    Fill(array, {1, 2, 3});
    EXPECT_EQ(Walk(array), (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(Walk(array, true), (std::vector<intptr_t>{3, 2, 1}));

    IArrayIter iter(&array);
    void* item = nullptr;
    EXPECT_EQ(iter.Previous(&item), 0);  // a new iterator stands before the first item
    EXPECT_EQ(iter.GetCurID(), -1);
    iter.ResetEnd();
    EXPECT_EQ(iter.GetCurID(), IArrayIter::kPastLast);
    ASSERT_EQ(iter.Previous(&item), 1);
    EXPECT_EQ(N(item), 3);
    // ResetTo(0) stands on the first item, so Next moves on and gives the second, 2.
    iter.ResetTo(0);
    ASSERT_EQ(iter.Next(&item), 1);
    EXPECT_EQ(N(item), 2);
    EXPECT_EQ(iter.Next(&item), 1);
    EXPECT_EQ(iter.Next(&item), 0);
    EXPECT_EQ(iter.Next(&item), 0);  // stays past the end
    // However often Next has failed, the iterator is just past the last item, so one step back
    // gives 3 again.
    ASSERT_EQ(iter.Previous(&item), 1);
    EXPECT_EQ(N(item), 3);
    iter.ResetTo(-40);
    ASSERT_EQ(iter.Next(&item), 1);  // a negative position restarts at the first item
    EXPECT_EQ(N(item), 1);
}

TEST(IArrayIter, NullOutArgumentChangesNothing) {
    IArray array;
    Fill(array, {1, 2});
    IArrayIter iter(&array);
    iter.ResetTo(0);
    // With nowhere to put the item, the call answers 0 and must not move: index 1 lies ahead, yet
    // the position stays 0.
    EXPECT_EQ(iter.Next(nullptr), 0);
    EXPECT_EQ(iter.Previous(nullptr), 0);
    EXPECT_EQ(iter.GetCurID(), 0);
}

TEST(IArrayIter, WalkRemovingTheCurrentItemVisitsEveryItemOnce) {
    IArray array;
    Fill(array, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    std::vector<intptr_t> seen;
    IArrayIter iter(&array);
    void* item = nullptr;
    while (iter.Next(&item)) {
        seen.push_back(N(item));
        // The item behind slides into the freed index, so the iterator has to fall back by one for
        // Next to reach it. Without that, the walk would see 1, 3, 5 and so on.
        ASSERT_EQ(array.RemoveItemAt(iter.GetCurID()), 1);
    }
    EXPECT_EQ(seen, (std::vector<intptr_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(array.GetCount(), 0);
}

TEST(IArrayIter, InsertionsAndRemovalsAroundTheCurrentItem) {
    // The iterator has just returned item 3 (index 2) of [1..5]; then one change; then the rest of the walk.
    struct Case {
        const char* what;
        bool insert;
        long index;
        std::vector<intptr_t> rest;
    };
    // An insertion at or before index 2 pushes item 3 up and the iterator goes with it, so the new
    // 9 lies behind and is not seen. An insertion after index 2 is still ahead and gets visited.
    const Case cases[] = {
        {"insert right after", true, 3, {9, 4, 5}},
        {"insert at the current index", true, 2, {4, 5}},
        {"insert before", true, 0, {4, 5}},
        {"insert at the end", true, 5, {4, 5, 9}},
        {"remove the current", false, 2, {4, 5}},
        {"remove before", false, 0, {4, 5}},
        {"remove the next", false, 3, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IArray array;
        Fill(array, {1, 2, 3, 4, 5});
        IArrayIter iter(&array);
        void* item = nullptr;
        for (int i = 0; i < 3; ++i)
            iter.Next(&item);
        ASSERT_EQ(N(item), 3);
        ASSERT_EQ(c.insert ? array.AddItemAt(c.index, V(9)) : array.RemoveItemAt(c.index), 1);
        std::vector<intptr_t> rest;
        while (iter.Next(&item))
            rest.push_back(N(item));
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(IArrayIter, EveryAttachedIteratorFollowsChanges) {
    IArray array;
    Fill(array, {1, 2, 3, 4});
    auto first = std::make_unique<IArrayIter>(&array);
    auto middle = std::make_unique<IArrayIter>(&array);
    auto last = std::make_unique<IArrayIter>(&array);
    first->ResetTo(1);
    middle->ResetTo(2);
    last->ResetTo(3);
    middle.reset();  // leaves from the middle of the array's list
    // Both remaining iterators are past index 0, so each moves up with its item: 1 becomes 2 and 3
    // becomes 4.
    array.AddItemAt(0, V(0));
    EXPECT_EQ(first->GetCurID(), 2);
    EXPECT_EQ(last->GetCurID(), 4);
    // Index 3 lies between the two positions, 2 and 4, so only the later iterator steps down.
    array.RemoveItemAt(3);
    EXPECT_EQ(first->GetCurID(), 2);
    EXPECT_EQ(last->GetCurID(), 3);
}

TEST(IArrayIter, DestroyedArrayDetachesItsIterators) {
    auto array = std::make_unique<IArray>();
    Fill(*array, {1, 2});
    auto walking = std::make_unique<IArrayIter>(array.get());
    // This one has not moved when the array goes, so a fresh iterator is covered as well as a
    // walking one.
    IArrayIter idle(array.get());
    void* item = nullptr;
    ASSERT_EQ(walking->Next(&item), 1);
    array.reset();
    // The value 77 is a marker: a detached iterator has to fail without writing to the output.
    item = V(77);
    EXPECT_EQ(walking->Next(&item), 0);
    EXPECT_EQ(walking->Previous(&item), 0);
    EXPECT_EQ(idle.Next(&item), 0);
    EXPECT_EQ(N(item), 77);
    walking.reset();  // a detached iterator's destructor touches nothing (ASan would tell)
}

TEST(IArrayIter, DetachedFromTheStart) {
    // An iterator made without an array acts like one whose array is gone.
    IArrayIter iter(nullptr);
    void* item = nullptr;
    EXPECT_EQ(iter.Next(&item), 0);
    EXPECT_EQ(iter.Previous(&item), 0);
}

TEST(IArray, LockIsReentrantForItsOwner) {
    IArray array;
    {
        // Two guards and a direct Lock nest on one thread, and searching and inserting must work
        // inside them. A lock that was not reentrant would hang at the second guard.
        StLockIArray outer(&array);
        StLockIArray inner(&array);
        array.Lock();
        long position = 0;
        // The miss gives position 0, which the insertion then uses. Holding the lock across both
        // calls keeps other threads from making that position stale.
        EXPECT_EQ(array.BSearch(V(4), CompareValues, &position), 0);
        EXPECT_EQ(array.AddItemAt(position, V(4)), 1);
        array.Unlock();
    }
    // A guard made for no array must come and go without touching a lock.
    StLockIArray none(nullptr);
    EXPECT_EQ(Items(array), (std::vector<intptr_t>{4}));
}

}  // namespace
