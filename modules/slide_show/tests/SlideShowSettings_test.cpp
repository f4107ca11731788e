/*
 * Checks the voice recording's temp path, the Escape key's state, and the settings object that
 * repeated calls share until its caller deletes it.
 */
#include "slide_show/SlideShowSettings.h"

#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SlideShowServices, VoiceRecordingFileInTheTempFolder) {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    char path[MAX_PATH];
    ASSERT_EQ(GetVoiceTempPath(path, 1), 1);
    // GetTempPathA ends its result with a backslash, so the file name follows without a separator.
    EXPECT_EQ(std::string(path), std::string(temp) + "LH5audio.tmp");
    ASSERT_EQ(GetVoiceTempPath(path, 0), 1);
    EXPECT_EQ(std::string(path), std::string(temp) + "LH5audio.wav");
    EXPECT_EQ(GetVoiceTempPath(nullptr, 0), 0);
}

TEST(SlideShowServices, EscapeWhileItIsDown) {
    lh::win32::headless::resetInputState();
    EXPECT_EQ(IsEscapeDown(), 0);
    lh::win32::headless::keyDown(VK_ESCAPE);
    EXPECT_EQ(IsEscapeDown(), 1);
    lh::win32::headless::keyUp(VK_ESCAPE);
    EXPECT_EQ(IsEscapeDown(), 0);
}

TEST(SlideShowServices, OneSettingsObjectReleasedByItsOwner) {
    SlideShowSettings* settings = GetSlideShowSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(GetSlideShowSettings(), settings);
    EXPECT_STREQ(settings->Text(0), "");  // no resource library bound
    EXPECT_STREQ(settings->Text(99), "");
    settings->Photos().push_back("C:\\a.jpg");
    SlideShowSettings::Release(settings);
    // Release empties the list but leaves the object allocated, so this read is valid and the
    // delete below is still needed.
    EXPECT_TRUE(settings->Photos().empty());
    SlideShowSettings::Release(nullptr);
    delete settings;
    SlideShowSettings* next = GetSlideShowSettings();
    // Only non-null is checked, since the allocator may reuse the deleted object's address.
    ASSERT_NE(next, nullptr);
    delete next;
}

}  // namespace
