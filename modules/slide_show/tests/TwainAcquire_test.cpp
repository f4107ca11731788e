#include "slide_show/TwainAcquire.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TwainAcquire, IdentityRecords) {
    static_assert(sizeof(TW_IDENTITY) == 156);
    TwainDefaultIdentity(12345, nullptr);
    const TW_IDENTITY* id = TwainCurrentIdentity();
    EXPECT_EQ(id->Version.MajorNum, 1);
    EXPECT_EQ(id->Version.MinorNum, 703);
    EXPECT_EQ(id->Version.Language, 13);
    EXPECT_EQ(id->Version.Country, 1);
    EXPECT_EQ(id->ProtocolMajor, 1);
    EXPECT_EQ(id->ProtocolMinor, 7);
    EXPECT_EQ(TW_UINT32{id->SupportedGroups}, 3u);  // a copy: the field is packed
    EXPECT_STREQ(id->ProductName, "Lumenharbor");
    EXPECT_STREQ(id->Manufacturer, "Lumenharbor");

    // The application's own identity replaces it, copied whole.
    TW_IDENTITY own = {};
    own.Version.MinorNum = 42;
    std::memset(own.ProductName, 'p', sizeof own.ProductName - 1);
    TwainSetIdentity(&own, nullptr);
    EXPECT_EQ(std::memcmp(TwainCurrentIdentity(), &own, sizeof own), 0);
    EXPECT_EQ(std::strlen(TwainCurrentIdentity()->ProductName), 33u);
}

TEST(TwainAcquire, NoSourceAnywhere) {
    TwainDefaultIdentity(0, nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0x41000);
    char defaultSource[MAX_PATH] = "junk";
    EXPECT_EQ(ListTwainSources(block, 260, defaultSource), 0);
    EXPECT_STREQ(defaultSource, "");
    EXPECT_EQ(ListTwainSources(nullptr, 260, nullptr), 0);
    GlobalFree(block);

    EXPECT_EQ(TwainSelectSource(0), 0);
    EXPECT_EQ(TwainSelectSource(-1), 0);
    EXPECT_EQ(TwainAcquire(nullptr, nullptr, 0), -1);
    EXPECT_EQ(TwainAcquire(nullptr, "Scanner", 1), -1);
    EXPECT_EQ(TwainIsSourceOpen(), 0);
    MSG message = {};
    EXPECT_EQ(TwainProcessEvent(&message, nullptr), 0);
}

}  // namespace
