// Several threads inserting, removing and walking one array at once. Run
// under AddressSanitizer, these also catch stale blocks and torn moves.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "director/IArray.h"

namespace {

constexpr int kProducers = 4;
constexpr int kItemsPerProducer = 3000;
constexpr intptr_t kItemCount = kProducers * kItemsPerProducer;

void* V(intptr_t value) { return reinterpret_cast<void*>(value); }

// Items are 1 .. kItemCount; producer p inserts p*kItemsPerProducer+1 ...
void Produce(IArray& array, int producer) {
    std::minstd_rand random(static_cast<unsigned>(producer) + 1);
    for (int i = 0; i < kItemsPerProducer; ++i) {
        intptr_t value = static_cast<intptr_t>(producer) * kItemsPerProducer + i + 1;
        // Count and insertion as one step, since removers shrink the array meanwhile.
        array.Lock();
        long at = static_cast<long>(random() % static_cast<unsigned>(array.GetCount() + 1));
        int ok = array.AddItemAt(at, V(value));
        array.Unlock();
        ASSERT_EQ(ok, 1);
    }
}

// Walks forward and backward, checking that every item it is handed is one
// that was inserted.
void Read(IArray& array, const std::atomic<bool>& done, std::atomic<long>& bad) {
    IArrayIter iter(&array);
    void* item = nullptr;
    while (!done.load()) {
        iter.ResetBegin();
        for (int steps = 0; steps < 200 && iter.Next(&item); ++steps) {
            intptr_t v = reinterpret_cast<intptr_t>(item);
            if (v < 1 || v > kItemCount)
                ++bad;
        }
        iter.ResetEnd();
        for (int steps = 0; steps < 200 && iter.Previous(&item); ++steps) {
            intptr_t v = reinterpret_cast<intptr_t>(item);
            if (v < 1 || v > kItemCount)
                ++bad;
        }
    }
}

TEST(IArrayStress, OneWalkerRemovingAsItGoesSeesEveryItemOnce) {
    IArray array;
    std::vector<std::atomic<int>> seen(kItemCount + 1);
    std::atomic<int> producersLeft{kProducers};
    std::atomic<bool> readersDone{false};
    std::atomic<long> bad{0};

    // The only remover: it takes the current item out right after each Next,
    // while producers insert before and after its position. It holds the lock
    // across the step so that no insertion moves the item between the two.
    std::thread walker([&] {
        IArrayIter iter(&array);
        void* item = nullptr;
        for (;;) {
            bool last = producersLeft.load() == 0;
            iter.ResetBegin();
            for (;;) {
                StLockIArray lock(&array);
                if (!iter.Next(&item))
                    break;
                seen[reinterpret_cast<intptr_t>(item)]++;
                ASSERT_EQ(array.RemoveItemAt(iter.GetCurID()), 1);
            }
            if (last && array.GetCount() == 0)
                break;
        }
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back(Read, std::ref(array), std::cref(readersDone), std::ref(bad));
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            Produce(array, p);
            producersLeft--;
        });
    }
    for (auto& t : producers)
        t.join();
    walker.join();
    readersDone = true;
    for (auto& t : readers)
        t.join();

    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(array.GetCount(), 0);
    long missed = 0, twice = 0;
    for (intptr_t v = 1; v <= kItemCount; ++v) {
        missed += seen[v] == 0;
        twice += seen[v] > 1;
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(twice, 0);
}

TEST(IArrayStress, SeveralRemoversTakeEachItemOnce) {
    IArray array;
    std::vector<std::atomic<int>> taken(kItemCount + 1);
    std::atomic<int> producersLeft{kProducers};

    // Each remover holds the lock across Next and the removal, so no other
    // remover can take the same item between the two.
    auto remover = [&] {
        IArrayIter iter(&array);
        void* item = nullptr;
        for (;;) {
            bool last = producersLeft.load() == 0;
            iter.ResetBegin();
            for (;;) {
                StLockIArray lock(&array);
                if (!iter.Next(&item))
                    break;
                taken[reinterpret_cast<intptr_t>(item)]++;
                ASSERT_EQ(array.GetItemAt(iter.GetCurID()), item);
                ASSERT_EQ(array.RemoveItemAt(iter.GetCurID()), 1);
            }
            if (last && array.GetCount() == 0)
                break;
        }
    };
    std::vector<std::thread> threads;
    for (int r = 0; r < 3; ++r)
        threads.emplace_back(remover);
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            Produce(array, p);
            producersLeft--;
        });
    }
    for (auto& t : threads)
        t.join();

    EXPECT_EQ(array.GetCount(), 0);
    long wrong = 0;
    for (intptr_t v = 1; v <= kItemCount; ++v)
        wrong += taken[v] != 1;
    EXPECT_EQ(wrong, 0);
}

}  // namespace
