// The shared values (25), through their messages.
#include <gtest/gtest.h>

#include <memory>

#include "CommonsTestSupport.h"

namespace {

using commons_test::DistLibrary;
using commons_test::Send;

// Checks a store of long values under 32-bit keys, reached only by sending get and set messages to
// its shared object. Each test loads the Commons library into a new director, and the Get and Set
// helpers expect every call to answer 0. The tests cover unset keys, replacement, many keys in
// mixed order, refused sub-codes and values wider than the keys.
class SharedValues : public testing::Test {
protected:
    void SetUp() override {
        director_ = std::make_unique<IDirector>(nullptr, nullptr);
        ASSERT_EQ(director_->LoadModule(DistLibrary("Commons.mll").c_str()), 1);
    }
    static long Get(long key, unsigned int message = IFM_SHAREDVALUE) {
        // Starts at -1, so a get that wrote nothing would not pass for the 0 of an unset key.
        long slot = -1;
        EXPECT_EQ(Send(SOBJID_PTRSHAREOBJ, message, SVS_GET, key, reinterpret_cast<long>(&slot)), 0);
        return slot;
    }
    static void Set(long key, long value, unsigned int message = IFM_SHAREDVALUE) {
        EXPECT_EQ(Send(SOBJID_PTRSHAREOBJ, message, SVS_SET, key, value), 0);
    }
    std::unique_ptr<IDirector> director_;
};

TEST_F(SharedValues, KeyNeverSetReadsZero) {
    EXPECT_EQ(Get(5), 0);
    EXPECT_EQ(Get(-7), 0);
}

TEST_F(SharedValues, SetReplacesTheValueOfItsKey) {
    Set(5, 2);
    Set(5, 10);
    EXPECT_EQ(Get(5), 10);
    // A stored 0 reads the same as a key that was never set.
    Set(5, 0);
    EXPECT_EQ(Get(5), 0);
}

TEST_F(SharedValues, KeysInAnyOrderStayFindable) {
    // Each get searches the sorted entries; an entry out of order would be missed.
    const long keys[] = {9, 0, 4, -3, 2147483647, -2147483647 - 1, 7, 1, 8, 3, 6, 2, 5, 100, 50, 75};
    for (long key : keys)
        Set(key, key * 3 + 1);
    for (long key : keys)
        EXPECT_EQ(Get(key), key * 3 + 1) << key;
    // Never set, but lies between the stored 9 and 50, so the search must not settle for a
    // neighbour.
    EXPECT_EQ(Get(10), 0);
}

TEST_F(SharedValues, MessageNumberIsNotExaminedButTheSubCodeIs) {
    Set(6, 1, IFM_SHAREDVALUE2);
    EXPECT_EQ(Get(6, IFM_SHAREDVALUE), 1);
    Set(2, 0x30003, 12345);
    EXPECT_EQ(Get(2, 0), 0x30003);
    // Sub-code 2 is neither get nor set; it is refused and must leave the value of key 2 as it
    // was.
    EXPECT_EQ(Send(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, 2, 2, 99), IFR_NOTHANDLED);
    EXPECT_EQ(Get(2), 0x30003);
    EXPECT_EQ(Send(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, 2, 0), 0);  // no slot: nothing stored
}

TEST_F(SharedValues, PointerValuesComeBackWhole) {
    static char projectName[] = "Holiday";
    // Callers share pointers this way, so the value must keep its full width even though keys are
    // cut to 32 bits.
    Set(7, reinterpret_cast<long>(projectName));
    EXPECT_EQ(reinterpret_cast<char*>(Get(7)), projectName);
}

TEST_F(SharedValues, KeysAreThirtyTwoBit) {
    Set(0x100000004L, 44);  // the same key as 4
    EXPECT_EQ(Get(4), 44);
}

}  // namespace
