/*
 * Exercises the block store and the linked history records against a real temp file and the real
 * heap. Blocks go in as global memory handles, and each read hands back a handle that the test
 * compares byte for byte and frees. The store tests build on count and offset: appending moves
 * both on, truncating moves them back, and a refused write must leave earlier blocks as they were.
 * The last test drives the record chain, whose length is held in the head's count field.
 */
#include "support/TempBlockStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

HGLOBAL blockOf(std::size_t size, char fill) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memset(GlobalLock(h), fill, size);
    GlobalUnlock(h);
    return h;
}

// Takes over the handle and frees it, so a Read result must not be used after this call. The
// string length comes from GlobalSize, so comparing with the written text checks the block's size
// too.
std::string contents(HGLOBAL h) {
    std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return s;
}

// Frees the source handle after Write, whether or not it was accepted, so a later Read can't be
// relying on it. The default index -1 appends.
int writeBlock(TempBlockStore& store, std::size_t size, char fill, int index = -1) {
    HGLOBAL h = blockOf(size, fill);
    int r = store.Write(h, index);
    GlobalFree(h);
    return r;
}

}  // namespace

TEST(TempBlockStore, BlocksLieBackToBackAndReadBack) {
    TempBlockStore store;
    ASSERT_TRUE(store.IsValid());
    EXPECT_EQ(writeBlock(store, 100, 'a'), 0);
    EXPECT_EQ(writeBlock(store, 200, 'b'), 1);
    EXPECT_EQ(writeBlock(store, 50, 'c'), 2);
    // An offset is the sum of the sizes before it: 0, 100, 100 + 200 = 300.
    EXPECT_EQ(store.GetBlockOffset(0), 0);
    EXPECT_EQ(store.GetBlockOffset(1), 100);
    EXPECT_EQ(store.GetBlockOffset(2), 300);
    EXPECT_EQ(contents(store.Read(1)), std::string(200, 'b'));
    EXPECT_EQ(store.Read(3), nullptr) << "index equal to the count";

    // Rewriting an index with the same size replaces it in place.
    EXPECT_EQ(writeBlock(store, 200, 'B', 1), 1);
    EXPECT_EQ(contents(store.Read(1)), std::string(200, 'B'));
    EXPECT_EQ(contents(store.Read(2)), std::string(50, 'c'));

    // Keeps block 0 alone, so the next append starts at offset 100, over the old second block, and
    // reads back as 30 bytes rather than 200.
    store.Truncate(1);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(writeBlock(store, 30, 'd'), 1);
    EXPECT_EQ(store.GetBlockOffset(1), 100);
    EXPECT_EQ(contents(store.Read(1)), std::string(30, 'd'));
}

TEST(TempBlockStore, RefusesWritesThatWouldCorruptOtherBlocks) {
    TempBlockStore store;
    writeBlock(store, 100, 'a');
    writeBlock(store, 100, 'b');
    const struct {
        const char* what;
        std::size_t size;
        int index;
    } cases[] = {
        {"index 999", 10, 999},
        {"index past the count", 10, 5},
        {"negative index", 10, -2},
        {"larger block at an existing index", 150, 0},
        {"smaller block at an existing index", 50, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeBlock(store, c.size, 'x', c.index), -1) << c.what;
    EXPECT_EQ(contents(store.Read(0)), std::string(100, 'a'));
    EXPECT_EQ(contents(store.Read(1)), std::string(100, 'b'));
}

TEST(TempBlockStore, FileIsPrivateAndGone) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    {
        // Two stores live at once with different data, which would show if they shared a file. The
        // scope ends both before the folder is searched.
        TempBlockStore a, b;
        ASSERT_TRUE(a.IsValid());
        ASSERT_TRUE(b.IsValid());
        writeBlock(a, 10, 'a');
        writeBlock(b, 10, 'b');
        EXPECT_EQ(contents(a.Read(0)), std::string(10, 'a'));
        EXPECT_EQ(contents(b.Read(0)), std::string(10, 'b'));
    }
    // Nothing named LHTemp*.tmp is left in the temp folder.
    WIN32_FIND_DATAA found;
    std::string pattern = std::string(folder) + "LHTemp*.tmp";
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
}

TEST(HistoryRecords, ChainAppendTruncateFree) {
    HistoryRecord* first = AllocHistoryRecord(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size, int(sizeof(HistoryRecord)));
    EXPECT_EQ(first->kind, 7);
    first->count = 1;
    for (int i = 0; i < 4; ++i) {
        HistoryRecord* r = AllocHistoryRecord(i);
        r->payload = HeapAlloc(GetProcessHeap(), 0, 64);
        HeapNodeListAppend(first, r);
    }
    EXPECT_EQ(first->count, 5);
    // The count in the head decides where the chain is cut: with 2, the head and one successor
    // survive out of five.
    first->count = 2;  // steps beyond the second were undone
    EXPECT_EQ(HeapNodeListTruncate(first), nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    EXPECT_EQ(HeapNodeListFree(first), nullptr);

    HistoryRecord* lone = AllocHistoryRecord(1);
    lone->count = 0;
    HeapNodeListAppend(lone, AllocHistoryRecord(2));
    // Appending raised the count, so it is set to 0 again. Truncating at 0 frees the head as well,
    // so lone is dangling afterwards and no HeapNodeListFree follows.
    lone->count = 0;
    EXPECT_EQ(HeapNodeListTruncate(lone), nullptr);  // frees the whole chain (ASan checks)
}
