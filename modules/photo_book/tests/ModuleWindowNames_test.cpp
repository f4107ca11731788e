/*
 * Checks that LoadModuleWindowNames fills both buffers with the same resource text, and that it
 * empties them while no resource library is set.
 */
#include "photo_book/ModuleWindowNames.h"

#include "support/ModuleShell.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleWindowNames, BothAreString51) {
    char className[MAX_PATH] = "junk";
    char title[MAX_PATH] = "junk";
    LoadModuleWindowNames(className, title);
    EXPECT_STREQ(className, "");  // no resource library yet
    EXPECT_STREQ(title, "");

    ResLibrary::SetInstance(GetModuleHandleA(nullptr));
    LoadModuleWindowNames(className, title);
    EXPECT_STREQ(className, "Photo Book");
    EXPECT_STREQ(title, "Photo Book");
    // A null buffer is allowed and skipped; the call just has to return.
    LoadModuleWindowNames(nullptr, title);
    ResLibrary::SetInstance(nullptr);
}

}  // namespace
