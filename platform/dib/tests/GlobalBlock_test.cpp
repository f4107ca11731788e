/*
 * Tests the block copy: its size and contents, the source's lock count afterwards, and the refusal
 * of handles that name no block.
 */
#include "dib/GlobalBlock.h"

#include "win32/dialog.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstring>

namespace headless = lh::win32::headless;

TEST(DuplicateGlobalBlock, CopiesTheWholeBlockWithTenSpareBytes) {
    HGLOBAL src = GlobalAlloc(GMEM_MOVEABLE, 7);
    ASSERT_TRUE(src);
    std::memcpy(GlobalLock(src), "abcdefg", 7);
    GlobalUnlock(src);
    HGLOBAL copy = DuplicateGlobalBlock(src);
    ASSERT_TRUE(copy);
    // 7 source bytes and 10 spare ones.
    ASSERT_EQ(GlobalSize(copy), 17u);
    const char* bytes = static_cast<const char*>(GlobalLock(copy));
    EXPECT_EQ(std::memcmp(bytes, "abcdefg", 7), 0);
    for (int i = 7; i < 17; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    GlobalUnlock(copy);
    // The source is left as it was, unlocked.
    EXPECT_EQ(GlobalFlags(src) & GMEM_LOCKCOUNT, 0u);
    GlobalFree(copy);
    GlobalFree(src);
}

TEST(DuplicateGlobalBlock, RefusesNullAndStaleHandlesSilently) {
    // Forgets prompts recorded earlier, so the check for an empty list at the end speaks for this
    // test alone.
    headless::clearPromptCalls();
    EXPECT_EQ(DuplicateGlobalBlock(nullptr), nullptr);
    HGLOBAL gone = GlobalAlloc(GMEM_MOVEABLE, 4);
    GlobalFree(gone);
    // The handle is not null but its block is freed, so this exercises the GMEM_INVALID_HANDLE
    // test.
    EXPECT_EQ(DuplicateGlobalBlock(gone), nullptr);
    EXPECT_TRUE(headless::promptCalls().empty());
}
