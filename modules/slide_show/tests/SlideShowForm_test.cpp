// The options dialog's list, its options record and the dialog loop.
#include "SlideShowTesting.h"

#include "slide_show/SlideShowForm.h"
#include "slide_show/SlotDialogs.h"

#include <cstring>
#include <deque>

using namespace slideshow_test;
using namespace slide_show;

namespace {

// Checks three separate parts: the effect list shown for the stored effect, the options record
// built from the dialog's controls, and the loop that moves between the options and disc screens.
// The fixture binds the resources before it takes the session, and tears both down in the reverse
// order. The list and record tests ask the session for effect names instead of spelling most of
// them out. The loop test needs neither session nor resources, because a callback supplies the
// answer of each screen.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        bindResources();
        session = SlideShowSession::Instance();
    }
    void TearDown() override {
        SlideShowSession::Destroy();
        ResLibrary::Unload();
    }
    SlideShowSession* session = nullptr;
};

TEST_F(FormTest, TheListLeavesOutThePlainCutAndShowsTheStoredEffect) {
    // The plain cut is entry 12 of the 35 names, so rows 0 to 11 keep their numbers and later ones
    // move up by one: entry 13 is row 12 and the last entry, 34, is row 33.
    const std::vector<std::string> entries = TransitionListEntries(*session);
    ASSERT_EQ(entries.size(), 34u);
    EXPECT_EQ(entries[0], "Random");
    EXPECT_EQ(entries[11], session->TransitionName(11));
    EXPECT_EQ(entries[12], session->TransitionName(13));
    EXPECT_EQ(entries[33], "Album Show");
    for (const std::string& entry : entries)
        EXPECT_NE(entry, session->TransitionName(kTransitionPlainCut));

    struct Case {
        std::string stored;
        int shown;
    };
    // A name with no row of its own falls back to row 0, Random. "ALBUM SHOW" still finds row 33,
    // so this lookup ignores case, unlike the session's TransitionEntry.
    for (const Case& c : {Case{session->TransitionName(kTransitionPlainCut), 0}, Case{"", 0}, Case{"No such", 0},
                          Case{session->TransitionName(11), 11}, Case{session->TransitionName(13), 12},
                          Case{"ALBUM SHOW", 33}})
        EXPECT_EQ(TransitionListSelection(*session, c.stored.c_str()), c.shown) << c.stored;
    EXPECT_EQ(TransitionListSelection(*session, nullptr), 0);
}

TEST_F(FormTest, TheRecordStartsFromZerosAndFollowsTheControls) {
    SlideShowFormState form;
    form.loop = true;
    form.music = true;
    form.transition = true;
    form.audioText = "C:\\m\\song.mp3";
    form.delayText = "12";
    form.effectText = "Iris";
    SlideShowOptions o = BuildSlideShowOptions(form, *session);
    EXPECT_EQ(o.loopAudio, 1);
    EXPECT_EQ(o.loopShow, 1);
    EXPECT_EQ(o.playAudio, 1);
    EXPECT_STREQ(o.audioFile, "C:\\m\\song.mp3");
    EXPECT_EQ(o.delaySeconds, 12);
    EXPECT_STREQ(o.effectName, "Iris");

    // No transition is the plain cut; an empty delay is 0; music needs a file and the tick.
    form.loop = false;
    form.transition = false;
    form.delayText.clear();
    form.audioText.clear();
    o = BuildSlideShowOptions(form, *session);
    // Still 1 with the loop tick cleared: the tick governs loopShow alone.
    EXPECT_EQ(o.loopAudio, 1);
    EXPECT_EQ(o.loopShow, 0);
    EXPECT_EQ(o.playAudio, 0);
    EXPECT_EQ(o.delaySeconds, 0);
    EXPECT_STREQ(o.effectName, session->TransitionName(kTransitionPlainCut));
    form.audioText = "C:\\m\\song.mp3";
    form.music = false;
    o = BuildSlideShowOptions(form, *session);
    EXPECT_EQ(o.playAudio, 0);
    // Clearing the music tick stops playback but keeps the file name in the record.
    EXPECT_STREQ(o.audioFile, "C:\\m\\song.mp3");

    // Over-long texts are cut to their fields.
    form.transition = true;
    form.effectText = std::string(100, 'e');
    form.audioText = std::string(400, 'a');
    o = BuildSlideShowOptions(form, *session);
    // The last byte of each field is kept for the ending NUL, so 100 characters become 63 and 400
    // become 259.
    EXPECT_EQ(std::strlen(o.effectName), 63u);
    EXPECT_EQ(std::strlen(o.audioFile), 259u);
}

TEST(SlideShowDialogLoop, WritingADiscReturnsToTheOptionsOnlyWhenItAsks) {
    struct Case {
        std::deque<int> answers;
        std::vector<std::string> screens;
        int result;
    };
    const std::string opt = kSlideShowScreen, burn = kBurnDiscScreen;
    // Answer 2 on the options screen opens the disc screen, and 2 there goes back to the options.
    // Other answers end the loop: {2, 2, 1} shows options, disc, options and returns 1, while {2,
    // 1} ends on the disc screen and returns 2.
    const Case cases[] = {
        {{0}, {opt}, 0},
        {{1}, {opt}, 1},
        {{2, 0}, {opt, burn}, 2},
        {{2, 1}, {opt, burn}, 2},
        {{2, 2, 1}, {opt, burn, opt}, 1},
        {{2, 2, 2, 2, 0}, {opt, burn, opt, burn, opt}, 0},
    };
    for (const Case& c : cases) {
        // A copy, because the answers are used up from the front; an empty queue at the end shows
        // that the loop asked as often as expected.
        std::deque<int> answers = c.answers;
        std::vector<std::string> screens;
        int result = RunSlideShowDialogs([&](const char* screen) {
            screens.push_back(screen);
            int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        EXPECT_EQ(screens, c.screens) << c.answers.size();
        EXPECT_EQ(result, c.result) << c.answers.size();
        EXPECT_TRUE(answers.empty());
    }
}

}  // namespace
