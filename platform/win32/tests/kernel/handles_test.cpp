/*
 * Checks the handle table, structured exceptions and the per-thread last error. The table tests
 * insert shared objects, get HANDLE values back, and pass those to lookup and remove, with or
 * without an expected kind. Repeated calls to handles() reach the same table, so a test that
 * leaves handles behind leaves them for later tests too.
 */
#include "handles_p.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace lh::win32;

namespace {

// The kind defaults to Event, so asking for File below is always a mismatch.
struct Thing : HandleObject {
    explicit Thing(HandleKind k = HandleKind::Event) : HandleObject(k) {}
};

}  // namespace

TEST(HandleTable, HandlesFitIn32BitsAndAreNeverNull) {
    std::set<uintptr_t> seen;
    for (int i = 0; i < 1000; ++i) {
        HANDLE h = handles().insert(std::make_shared<Thing>());
        auto v = reinterpret_cast<uintptr_t>(h);
        ASSERT_NE(v, 0u);
        ASSERT_LE(v, 0xFFFFFFFFu);
        // Values are multiples of 4, which rules out 1, 2 and 0xFFFFFFFF from the junk list below.
        ASSERT_EQ(v & 3, 0u);
        ASSERT_TRUE(seen.insert(v).second);
    }
    for (auto v : seen)
        ASSERT_TRUE(handles().remove(reinterpret_cast<HANDLE>(v), HandleKind::Event));
}

TEST(HandleTable, StaleAndForeignHandlesAreRefused) {
    HANDLE h = handles().insert(std::make_shared<Thing>());
    ASSERT_TRUE(handles().lookup(h, HandleKind::Event));
    EXPECT_FALSE(handles().lookup(h, HandleKind::File)) << "wrong kind";
    EXPECT_FALSE(handles().remove(h, HandleKind::File));
    ASSERT_TRUE(handles().remove(h, HandleKind::Event));
    EXPECT_FALSE(handles().lookup(h)) << "freed";
    EXPECT_FALSE(handles().remove(h, HandleKind::Event)) << "second close";

    // A slot reused later carries a new generation: the old handle stays dead.
    std::vector<HANDLE> again;
    // One slot was just freed; 64 inserts give the table ample chance to hand it out again.
    for (int i = 0; i < 64; ++i)
        again.push_back(handles().insert(std::make_shared<Thing>()));
    for (HANDLE n : again) {
        EXPECT_NE(n, h);
        handles().remove(n);
    }
    EXPECT_FALSE(handles().lookup(h));

    // 0x100000000 has a zero low half, so it catches a lookup that drops the upper 32 bits.
    const uintptr_t junk[] = {0, 1, 2, 0xFFFFFFFF, 0x100000000ull, reinterpret_cast<uintptr_t>(&again)};
    for (auto v : junk)
        EXPECT_FALSE(handles().lookup(reinterpret_cast<HANDLE>(v))) << v;
}

TEST(HandleTable, LookedUpObjectOutlivesClose) {
    auto thing = std::make_shared<Thing>();
    std::weak_ptr<Thing> watch = thing;
    // The move leaves the table as sole owner, so after remove only held keeps the object alive.
    HANDLE h = handles().insert(std::move(thing));
    auto held = handles().lookup(h);
    handles().remove(h);
    EXPECT_FALSE(watch.expired());
    held.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(StructuredExceptions, RaiseCarriesCodeAndArguments) {
    const ULONG_PTR args[] = {7, 9};
    try {
        RaiseException(0xE0000042u, EXCEPTION_NONCONTINUABLE, 2, args);
        FAIL() << "no throw";
    } catch (const StructuredException& e) {
        EXPECT_EQ(e.code(), 0xE0000042u);
        EXPECT_EQ(e.flags(), static_cast<DWORD>(EXCEPTION_NONCONTINUABLE));
        EXPECT_EQ(e.argCount(), 2u);
        EXPECT_EQ(e.arg(1), 9u);
        // An index past argCount reads as 0.
        EXPECT_EQ(e.arg(5), 0u);
    }
}

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    std::thread([] {
        EXPECT_EQ(GetLastError(), 0u);
        SetLastError(ERROR_FILE_NOT_FOUND);
    }).join();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
