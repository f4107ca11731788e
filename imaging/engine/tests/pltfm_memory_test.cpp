// Errors, page memory, the heap and byte order.
#include "qim/qimpltfm.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture and must declare their
// own locals. A result of 0 means that nothing was raised.
uint32_t codeOf(void (*fn)()) {
    try {
        fn();
    } catch (const lh::win32::StructuredException& e) {
        return e.code();
    }
    return 0;
}

}  // namespace

TEST(QimThrow, RaisesTheCodeAndAGuardKeepsIt) {
    EXPECT_EQ(codeOf([] { qimThrow(QERR_READ); }), QERR_READ);
    EXPECT_EQ(codeOf([] {
                  try {
                      qimThrow(QERR_READ);
                  } catch (const lh::win32::StructuredException& e) {
                      // Raises anew from inside the handler; codeOf must see the same code from
                      // this second exception.
                      qimThrow(e.code());
                  }
              }),
              QERR_READ);
}

TEST(QimMem, PagesZeroFillAndSize) {
    qimMemFree(nullptr);
    EXPECT_EQ(qimMemSize(nullptr), 0u);
    int local = 0;
    EXPECT_EQ(qimMemSize(&local), 0u);  // not a buffer of ours

    // 5000 bytes round up to two pages of 4096, which gives 8192. The loop reads them all, so the
    // rounded tail must be zero too.
    auto* p = static_cast<uint8_t*>(qimMemAlloc(5000));
    EXPECT_EQ(qimMemSize(p), 8192u);
    for (uint32_t i = 0; i < 8192; ++i)
        ASSERT_EQ(p[i], 0);
    // A nonzero fill makes copied bytes distinct from fresh zero bytes in the checks on q and r.
    std::memset(p, 0x5A, 8192);

    auto* q = static_cast<uint8_t*>(qimMemReAlloc(p, 100));  // smaller: copies 100 bytes only
    EXPECT_NE(q, p);
    EXPECT_EQ(qimMemSize(q), 4096u);
    EXPECT_EQ(q[99], 0x5A);
    EXPECT_EQ(q[100], 0);
    // Growing keeps the old contents: byte 99 is still the fill, and byte 4095 is still zero from
    // q.
    auto* r = static_cast<uint8_t*>(qimMemReAlloc(q, 10000));
    EXPECT_EQ(r[4095], 0);
    EXPECT_EQ(r[99], 0x5A);
    qimMemFree(r);
}

TEST(QimMem, ReAllocOfAnUnknownAddressRaisesNoMemory) {
    EXPECT_EQ(codeOf([] {
                  int local = 0;
                  qimMemReAlloc(&local, 16);
              }),
              QERR_NOMEMORY);
}

TEST(QimMem, CopyHandlesOverlapBothWays) {
    char buf[16];
    // Eleven bytes include the terminating zero that EXPECT_STREQ needs.
    std::memcpy(buf, "0123456789", 11);
    // The target starts inside the source. A plain copy from low to high would reread its own
    // output and give "0101010189".
    qimMemCopy(buf + 2, buf, 6);
    EXPECT_STREQ(buf, "0101234589");
    std::memcpy(buf, "0123456789", 11);
    EXPECT_EQ(qimMemCopy(buf, buf + 3, 5), buf);
    EXPECT_STREQ(buf, "3456756789");
    qimMemZero(buf, 3);
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(buf[3], '6');
}

TEST(QimHeap, HandlesAreAddresses) {
    EXPECT_EQ(qimHeapFree(nullptr, nullptr), 0);
    QHANDLE h = qimHeapAlloc(nullptr, 24);
    // The handle is the address of the block, which is why memset below can write through h
    // directly.
    EXPECT_EQ(qimHeapLock(nullptr, h), h);
    EXPECT_EQ(qimHeapSize(nullptr, h), 24u);
    std::memset(h, 7, 24);
    qimHeapUnlock(nullptr, h);
    // The block may move, so h must be replaced by the result. Byte 23, the last one filled with
    // 7, shows that the contents came along.
    h = qimHeapReAlloc(nullptr, h, 4000);
    EXPECT_EQ(qimHeapSize(nullptr, h), 4000u);
    EXPECT_EQ(static_cast<uint8_t*>(h)[23], 7);
    EXPECT_EQ(qimHeapSection(nullptr, h), 0);
    EXPECT_EQ(qimHeapRegisterNotify(nullptr, h), 0);
    EXPECT_NE(qimHeapFree(nullptr, h), 0);
}

TEST(QimEndian, Conversions) {
    // Only the low 16 bits are compared; the upper half of the result is left open.
    EXPECT_EQ(qimEndianBig16toInt(0x1234) & 0xFFFF, 0x3412u);
    EXPECT_EQ(qimEndianConvert16(0x1234) & 0xFFFF, 0x3412u);
    EXPECT_EQ(qimEndianBig32toInt(0x12345678), 0x78563412u);
    EXPECT_EQ(qimEndianConvert32(0x12345678), 0x78563412u);
    // The upper half of the argument is dropped and the low half keeps its order.
    EXPECT_EQ(qimEndianLit16toInt(0xABCD1234), 0x1234u);
    EXPECT_EQ(qimEndianLit32toInt(0xABCD1234), 0xABCD1234u);
    uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(MacRepackValueS(b), b);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 1);
    // The bytes are now 2, 1, 3, 4 after the swap of the first pair; reversing all four gives 4,
    // 3, 1, 2.
    MacRepackValueL(b);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[3], 2);
}
