/*
 * Exercises the Windows memory calls in three groups: global blocks behind handles, heaps with
 * their blocks, and page-wise virtual memory. The global tests follow a handle through locking,
 * resizing, discarding and freeing, and check that stale or foreign handles are turned away
 * without harm to live ones. The heap tests compare the two ways of refusing, a null answer and a
 * StructuredException. The virtual tests take a region from reserved to committed and back,
 * querying its state on the way. Tests free what they allocate, and the process heap is the one
 * object several of them share.
 */
#include "win32/memory.h"
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using lh::win32::StructuredException;

namespace {

// Stops at the first byte that is not zero; a length of 0 counts as all zero.
bool allZero(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

}  // namespace

TEST(Memory, GlobalBlocksFitIn32BitsAndZeroInit) {
    struct Case {
        UINT flags;
        SIZE_T size;
    } cases[] = {{GMEM_MOVEABLE | GMEM_ZEROINIT, 100}, {GPTR, 100}, {GHND, 3u << 20}, {GMEM_FIXED, 7}};
    for (const auto& c : cases) {
        HGLOBAL h = GlobalAlloc(c.flags, c.size);
        ASSERT_TRUE(h) << c.flags;
        // Programs written for 32 bits keep handles in 32-bit fields, so a higher value would lose
        // its upper half there.
        EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);
        EXPECT_EQ(GlobalSize(h), c.size);
        void* p = GlobalLock(h);
        ASSERT_TRUE(p);
        if (c.flags & GMEM_ZEROINIT) {
            EXPECT_TRUE(allZero(p, c.size));
        }
        // Writes to every byte the size promises, so a block that is too short has a chance to
        // show itself.
        std::memset(p, 0xAB, c.size);
        // The way back from pointer to handle must work for movable blocks too, where the two need
        // not be equal.
        EXPECT_EQ(GlobalHandle(p), h);
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

TEST(Memory, GlobalLockCountsNest) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_TRUE(h);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    void* a = GlobalLock(h);
    void* b = GlobalLock(h);
    EXPECT_EQ(a, b);
    // The count goes 0, 2, then 1 after the first unlock and 0 after the second; a third unlock
    // finds nothing to release.
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    // GlobalUnlock answers FALSE both for the last unlock and for an error, so the last error
    // decides. The odd value proves that the call itself wrote NO_ERROR.
    SetLastError(99);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "now unlocked";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    GlobalFree(h);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 16);
    GlobalLock(fixed);
    EXPECT_EQ(GlobalFlags(fixed) & GMEM_LOCKCOUNT, 0u) << "fixed blocks keep a lock count of 0";
    GlobalFree(fixed);
}

TEST(Memory, FreedAndForeignGlobalHandlesAreRefused) {
    HGLOBAL h = GlobalAlloc(GHND, 32);
    ASSERT_EQ(GlobalFree(h), nullptr);
    HGLOBAL reused = GlobalAlloc(GHND, 32);  // may take the same slot with a new generation
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);  // a live handle of another kind
    // Three kinds of bad handle: one already freed, a live one of another type, and a number that
    // was never handed out.
    for (HGLOBAL bad : {h, event, reinterpret_cast<HGLOBAL>(uintptr_t{0x12345670})}) {
        SetLastError(0);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalReAlloc(bad, 64, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(GlobalFree(bad), bad) << "a failed free answers the handle";
    }
    EXPECT_EQ(GlobalSize(reused), 32u) << "the live block is untouched";
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_TRUE(SetEvent(event)) << "the event survived the refused calls";
    CloseHandle(event);
    // The refusal must leave the block alive, or the GlobalFree after it would fail.
    EXPECT_FALSE(CloseHandle(reused)) << "CloseHandle does not free global memory";
    EXPECT_EQ(GlobalFree(reused), nullptr);
}

TEST(Memory, GlobalReAllocKeepsTheHandleAndContents) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    // The 8 bytes are seven letters and the terminating null, which fills the block exactly.
    std::memcpy(GlobalLock(h), "abcdefg", 8);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 1u << 20);
    // Locked afresh after the resize, because growing from 8 bytes to 1 MiB may move the contents
    // while the handle stays the same.
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_STREQ(p, "abcdefg");
    EXPECT_TRUE(allZero(p + 8, (1 << 20) - 8)) << "the grown part is zeroed";

    // Locked: it may shrink in place but not grow without GMEM_MOVEABLE.
    EXPECT_EQ(GlobalReAlloc(h, 4, 0), h);
    EXPECT_EQ(GlobalSize(h), 4u);
    // The refused calls must leave both the lock and the 4-byte block in place, as the next steps
    // go on with the same handle.
    EXPECT_EQ(GlobalReAlloc(h, 2 << 20, 0), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 0, 0), nullptr) << "a locked block is not discarded";
    GlobalUnlock(h);

    // Once unlocked, size 0 with GMEM_MOVEABLE discards the block: the memory goes but the handle
    // stays valid, and a later resize gives it memory again.
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalLock(h), nullptr) << "discarded";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
    EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
    EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_TRUE(allZero(GlobalLock(h), 10));
    GlobalUnlock(h);
    GlobalFree(h);

    // A movable block of 0 bytes starts out like a discarded one: there is a handle, but nothing
    // to lock.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    GlobalFree(empty);
}

TEST(Memory, OversizedRequestsFail) {
    SetLastError(0);
    // 1 << 40 is 1 TiB, far beyond the 32-bit range that global handles have to fit in.
    EXPECT_EQ(GlobalAlloc(GHND, SIZE_T(1) << 40), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, SIZE_T(1) << 40), nullptr);
    EXPECT_THROW(HeapAlloc(GetProcessHeap(), HEAP_GENERATE_EXCEPTIONS, SIZE_T(1) << 40), StructuredException);
}

TEST(Memory, HeapBlocksSizesAndZeroing) {
    HANDLE heap = GetProcessHeap();
    ASSERT_TRUE(heap);
    EXPECT_EQ(GetProcessHeap(), heap);
    auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
    ASSERT_TRUE(p);
    EXPECT_TRUE(allZero(p, 64));
    EXPECT_EQ(HeapSize(heap, 0, p), 64u);
    std::memset(p, 7, 64);
    p = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 4096));
    ASSERT_TRUE(p);
    // Byte 63 is the last of the old block, so the contents were carried over; the 4032 bytes
    // after it are new and must be zero.
    EXPECT_EQ(p[63], 7);
    EXPECT_TRUE(allZero(p + 64, 4096 - 64));
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 16), p) << "shrinking stays in place";
    EXPECT_EQ(HeapSize(heap, 0, p), 16u);
    EXPECT_TRUE(HeapValidate(heap, 0, p));
    EXPECT_TRUE(HeapFree(heap, 0, p));
    // No HeapAlloc may come between the first free and these checks, since it could hand out the
    // same address again and make it valid.
    EXPECT_FALSE(HeapFree(heap, 0, p)) << "double free is refused";
    EXPECT_FALSE(HeapValidate(heap, 0, p));
    // Failure is reported as the largest SIZE_T, because 0 would be a possible block size.
    EXPECT_EQ(HeapSize(heap, 0, p), static_cast<SIZE_T>(-1));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    EXPECT_FALSE(HeapDestroy(heap)) << "the process heap stays";
}

TEST(Memory, HeapRefusalsRaiseOrAnswerNull) {
    HANDLE capped = HeapCreate(0, 0, 1000);
    HANDLE raising = HeapCreate(HEAP_GENERATE_EXCEPTIONS, 0, 1000);
    ASSERT_TRUE(capped && raising);
    void* a = HeapAlloc(capped, 0, 600);
    ASSERT_TRUE(a);
    // The maximum covers all blocks of the heap together: 600 fits into 1000, but a second 600
    // would make 1200.
    EXPECT_EQ(HeapAlloc(capped, 0, 600), nullptr) << "past the maximum";
    EXPECT_EQ(HeapReAlloc(capped, 0, a, 1200), nullptr);
    EXPECT_EQ(HeapSize(capped, 0, a), 600u) << "a failed resize keeps the block";

    try {
        // The flag on a single call makes it raise, even on a heap that was created to answer
        // null.
        HeapAlloc(capped, HEAP_GENERATE_EXCEPTIONS, 600);
        ADD_FAILURE() << "no exception";
    } catch (const StructuredException& e) {
        EXPECT_EQ(e.code(), 0xC0000017u);
    }
    void* b = HeapAlloc(raising, 0, 900);
    ASSERT_TRUE(b);
    // 900 and 200 make 1100, past the 1000 allowed; the flag given to HeapCreate holds for each
    // later call, though this one passes 0.
    EXPECT_THROW(HeapAlloc(raising, 0, 200), StructuredException) << "heap created to raise";
    EXPECT_THROW(HeapReAlloc(raising, 0, b, 2000), StructuredException);
    // With no heap to take a setting from, the flag of the call alone decides between raising and
    // null.
    EXPECT_THROW(HeapAlloc(nullptr, HEAP_GENERATE_EXCEPTIONS, 8), StructuredException);
    EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);

    ASSERT_TRUE(HeapFree(capped, 0, a));
    EXPECT_TRUE(HeapAlloc(capped, 0, 600)) << "freed room is reusable";
    EXPECT_TRUE(HeapDestroy(capped)) << "frees its remaining blocks";
    EXPECT_TRUE(HeapDestroy(raising));
    EXPECT_FALSE(HeapDestroy(raising));
    // The heap's raising flag died with it, so the stale handle gets a plain null and no
    // exception.
    EXPECT_EQ(HeapAlloc(raising, 0, 8), nullptr) << "destroyed heap";
}

TEST(Memory, HeapIsSafeAcrossThreads) {
    HANDLE heap = GetProcessHeap();
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([heap] {
            std::vector<void*> blocks;
            // Sizes run from 16 to 515 bytes, and each thread frees only its own blocks while the
            // others are still allocating.
            for (int i = 0; i < 500; ++i)
                blocks.push_back(HeapAlloc(heap, 0, 16 + i));
            for (void* p : blocks)
                EXPECT_TRUE(HeapFree(heap, 0, p));
        });
    for (auto& t : threads)
        t.join();
}

TEST(Memory, VirtualReserveCommitDecommitRelease) {
    const SIZE_T size = 5 * 4096;
    auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_TRUE(base);
    // Windows hands out regions on 64 KiB boundaries, not merely on page boundaries.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 65536, 0u);
    MEMORY_BASIC_INFORMATION mbi{};
    ASSERT_EQ(VirtualQuery(base, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.State, MEM_RESERVE);
    // A region extends as far as the state stays the same, here over all five reserved pages.
    EXPECT_EQ(mbi.RegionSize, size);

    // Commit pages 1 and 2 (the range is rounded out to whole pages).
    auto* page1 = static_cast<unsigned char*>(VirtualAlloc(base + 4096 + 10, 4096, MEM_COMMIT, PAGE_READWRITE));
    // The request covers offsets 4106 to 8202, which widens to 4096 up to 12288. The answer is the
    // start of the first page, not the address asked for.
    ASSERT_EQ(page1, base + 4096);
    EXPECT_TRUE(allZero(page1, 2 * 4096));
    page1[0] = 1;
    ASSERT_EQ(VirtualQuery(base + 4096 + 5, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.BaseAddress, base + 4096);
    EXPECT_EQ(mbi.AllocationBase, base);
    EXPECT_EQ(mbi.State, MEM_COMMIT);
    EXPECT_EQ(mbi.Protect, PAGE_READWRITE);
    // Queried from inside page 1, the region ends where page 3 is still only reserved.
    EXPECT_EQ(mbi.RegionSize, 2 * 4096u);
    EXPECT_FALSE(IsBadWritePtr(page1, 2 * 4096));
    EXPECT_TRUE(IsBadWritePtr(base, 1)) << "reserved, not committed";

    EXPECT_EQ(VirtualAlloc(page1, 4096, MEM_COMMIT, PAGE_READWRITE), page1);
    EXPECT_EQ(page1[0], 1) << "committing again keeps the contents";

    DWORD old = 0;
    EXPECT_TRUE(VirtualProtect(page1, 4096, PAGE_READONLY, &old));
    EXPECT_EQ(old, PAGE_READWRITE);
    EXPECT_TRUE(IsBadWritePtr(page1, 1));
    EXPECT_FALSE(IsBadReadPtr(page1, 1));
    EXPECT_FALSE(VirtualProtect(base, 4096, PAGE_READONLY, &old)) << "not committed";
    EXPECT_TRUE(VirtualProtect(page1, 4096, PAGE_READWRITE, &old));

    EXPECT_TRUE(VirtualFree(page1, 4096, MEM_DECOMMIT));
    // Decommitting gives up the memory but keeps the reservation, so the same address can be
    // committed again.
    ASSERT_EQ(VirtualAlloc(page1, 4096, MEM_COMMIT, PAGE_READWRITE), page1);
    EXPECT_EQ(page1[0], 0) << "recommitted after decommit reads zero";

    // The refused releases must leave the region whole, since the correct one after them still has
    // to succeed.
    EXPECT_FALSE(VirtualFree(page1, 0, MEM_RELEASE)) << "release needs the base";
    EXPECT_FALSE(VirtualFree(base, size, MEM_RELEASE)) << "release needs size 0";
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
    // A query works on a free address as well and reports it as free instead of failing.
    ASSERT_EQ(VirtualQuery(base, &mbi, sizeof mbi), sizeof mbi);
    EXPECT_EQ(mbi.State, MEM_FREE);
}

TEST(Memory, VirtualBadRequestsFail) {
    int local = 0;
    struct Case {
        const char* what;
        void* address;
        SIZE_T size;
        DWORD type;
        DWORD protect;
    } cases[] = {
        {"size 0", nullptr, 0, MEM_COMMIT, PAGE_READWRITE},
        {"no type", nullptr, 4096, 0, PAGE_READWRITE},
        {"bad protection", nullptr, 4096, MEM_COMMIT, 0x12345},
        {"commit outside a reservation", &local, 4, MEM_COMMIT, PAGE_READWRITE},
    };
    // The last row points at a stack variable, an address VirtualAlloc never reserved.
    for (const auto& c : cases)
        EXPECT_EQ(VirtualAlloc(c.address, c.size, c.type, c.protect), nullptr) << c.what;
    void* p = VirtualAlloc(nullptr, 100, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_TRUE(p);
    // 100 bytes are rounded up to a page, so writing 4096 stays inside the region.
    std::memset(p, 1, 4096);  // whole page usable
    // The two ways of freeing exclude each other; the refused call leaves the region for the next
    // line to release.
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE | MEM_DECOMMIT));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualQuery(p, nullptr, 0), 0u);
    EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
    EXPECT_FALSE(IsBadWritePtr(&local, sizeof local));
}
