/*
 * Message 1 with sub-code 1 copies the constructor's folder into the caller's buffer, passed as a
 * long with its size; the other calls tried are declined.
 */
#include "HostDataObj.h"

#include "director/Module.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(HostDataObj, CopiesTheDataFolderIntoTheSendersBuffer) {
    HostDataObj o("Z:\\opt\\lumenharbor");
    EXPECT_EQ(o.GetRegID(), 22);
    char buffer[260];
    // With no zero byte in the fill, the comparison below relies on the call writing the
    // terminator.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(o.Interface(1, 1, reinterpret_cast<long>(buffer), sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Z:\\opt\\lumenharbor");

    // A short buffer gets what fits, terminated.
    char small[6];
    // Six bytes take five characters and the terminator, and the cut still returns 0.
    EXPECT_EQ(o.Interface(1, 1, reinterpret_cast<long>(small), sizeof small), 0);
    EXPECT_STREQ(small, "Z:\\op");
}

TEST(HostDataObj, OtherMessagesAndMissingBuffersAreNotHandled) {
    HostDataObj o("Z:\\opt");
    char buffer[16] = "keep";
    EXPECT_EQ(o.Interface(1, 2, reinterpret_cast<long>(buffer), sizeof buffer), IFR_NOTHANDLED);
    EXPECT_EQ(o.Interface(2, 1, reinterpret_cast<long>(buffer), sizeof buffer), IFR_NOTHANDLED);
    EXPECT_EQ(o.Interface(1, 1, 0, 260), IFR_NOTHANDLED);
    EXPECT_EQ(o.Interface(1, 1, reinterpret_cast<long>(buffer), 0), IFR_NOTHANDLED);
    // A refused call leaves the buffer's old text untouched.
    EXPECT_STREQ(buffer, "keep");
}
