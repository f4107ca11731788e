// The disc check against a scripted disc library: which calls it makes, in
// which order, and which message it shows.
#include "SlideShowTesting.h"

#include "slide_show/DiscRecorder.h"

#include "win32/headless_input.h"

#include <string>
#include <vector>

using namespace slideshow_test;
using namespace slide_show;
namespace hl = lh::win32::headless;

namespace {

// What the scripted library answers and what it was asked.
struct Script {
    // The defaults describe one ready writer with a blank disc that passes the check, so a test
    // needs to change only what it is about.
    int writers = 1, drive = PADUS_DRIVE_READY, disc = PADUS_DISC_BLANK, session = 1, check = 1;
    std::vector<std::string> calls;
    std::vector<int> flags;
    std::vector<int> speeds;
};
// The library's functions capture nothing and find the test's answers here. SetUp points it at the
// fixture's Script and TearDown clears it.
Script* g_script = nullptr;

void log(const char* call) { g_script->calls.emplace_back(call); }

DiscLibrary scripted() {
    DiscLibrary d{};
    // In these functions the comma operator logs the call first and then yields the answer, so the
    // list shows the calls in the order they were made.
    d.GetWriterCount = [](int* count) { log("count"), *count = g_script->writers; };
    d.SetCurrentWriter = [](int) { return log("writer"), 1; };
    d.RefreshWriters = [] { log("refresh"); };
    d.GetDriveStatus = [] { return log("drive"), g_script->drive; };
    d.GetDiscStatus = [] { return log("disc"), g_script->disc; };
    d.CheckSession = [] { return log("checksession"), g_script->check; };
    d.GetSessionState = [] { return log("session"), g_script->session; };
    d.SelectSpeed = [](int index, int) { log("speed"), g_script->speeds.push_back(index); };
    d.EndSession = [] { log("end"); };
    d.CloseDevice = [](int) { log("close"); };
    // The value is read during the call and stored, so the pointer need not stay valid for the
    // later comparison.
    d.SetOverwriteFlag = [](const int* flag) { log("flag"), g_script->flags.push_back(*flag); };
    d.SetText = [](const PadusTexts*) { log("text"); };
    d.WaitReady = [] { log("wait"); };
    return d;
}

class DiscCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        bindResources();
        g_script = &script;
        library = scripted();
        SetDiscLibraryForTesting(&library);
        hl::clearPromptCalls();
        // Messages go into the same list as the library calls. That is what lets a test check
        // whether a message came before or after a given call.
        hl::setAnswerHook([this](const hl::PromptCall& call) {
            script.calls.push_back("message " + call.text);
            return answer;
        });
        recorder = DiscRecorder::GetInstance();
        ASSERT_NE(recorder, nullptr);
    }
    void TearDown() override {
        hl::setAnswerHook({});
        SetDiscLibraryForTesting(nullptr);
        g_script = nullptr;
        ResLibrary::Unload();
    }
    // Adds the same "message " prefix as the prompt hook, so the result can be compared directly
    // with an entry in the call list.
    static std::string text(int id) {
        char buffer[512] = "";
        ResLibrary::LoadString(id, buffer, sizeof buffer);
        return "message " + std::string(buffer);
    }
    using Calls = std::vector<std::string>;
    Script script;
    DiscLibrary library{};
    DiscRecorder* recorder = nullptr;
    int answer = IDOK;
};

TEST_F(DiscCheckTest, NoWriterSaysSoAndAsksNothingElse) {
    script.writers = 0;
    EXPECT_EQ(recorder->CheckDisc(nullptr, 1, 1), 0);
    // The count alone decides here: with no writer the drive is never touched, and there is no
    // refresh after the message either.
    EXPECT_EQ(script.calls, (Calls{"count", text(kStrNoWriter)}));
}

TEST_F(DiscCheckTest, ABlankOrAppendableDiscIsTakenWithTheChosenSpeed) {
    // PrepareWrite sends the disc's text first and then goes through the same steps as CheckDisc.
    EXPECT_EQ(recorder->PrepareWrite(1, 1, nullptr), 1);
    EXPECT_EQ(script.calls, (Calls{"text", "count", "wait", "drive", "disc", "flag", "session", "speed", "close"}));
    EXPECT_EQ(script.flags, std::vector<int>{0});
    EXPECT_EQ(script.speeds, std::vector<int>{-1});

    // Replaces the answers and empties the recorded calls in place, so g_script stays valid.
    script = Script{};
    script.disc = PADUS_DISC_APPENDABLE;
    EXPECT_EQ(recorder->CheckDisc(nullptr, 1, 1), 1);
    // An appendable disc differs from a blank one by a single extra step, the refresh straight
    // after its status is read.
    EXPECT_EQ(script.calls, (Calls{"count", "wait", "drive", "disc", "refresh", "flag", "session", "speed", "close"}));
}

// Each case gives a drive status, a disc status and whether the disc is to be written, followed by
// the calls expected after the three that all cases share.
TEST_F(DiscCheckTest, EachRefusalShowsItsMessageThenLooksForWritersAgain) {
    struct Case {
        int drive, disc, forWriting;
        Calls tail;  // after "count", "wait", "drive"
    };
    // Disc status 10 ends the session before the message when writing. Drive status 5 ends it once
    // more after the refresh, also only when writing. The last four rows never read the disc
    // status, so their 0 has no effect. An unlisted disc status gives a different message by
    // drive: 99 with drive 5 is unknown, 42 with drive 6 counts as full.
    const Case cases[] = {
        {5, 10, 1, {"disc", "end", text(kStrDiscNotReady), "refresh", "end"}},
        {6, 10, 1, {"disc", "end", text(kStrDiscNotReady), "refresh"}},
        {5, 10, 0, {"disc", text(kStrDiscNotReady), "refresh"}},
        {5, 11, 1, {"disc", text(kStrDiscFull), "refresh", "end"}},
        {5, 0, 0, {"disc", text(kStrDiscEmptyUnusable), "refresh"}},
        {5, 3, 0, {"disc", text(kStrDiscUnsuitable), "refresh"}},
        {5, 99, 0, {"disc", text(kStrDiscUnknown), "refresh"}},
        {6, 12, 1, {"disc", text(kStrDriveBusy), "refresh"}},
        {6, 11, 1, {"disc", text(kStrDiscFull), "refresh"}},
        {6, 42, 1, {"disc", text(kStrDiscFull), "refresh"}},
        {6, 0, 1, {"disc", text(kStrDiscEmptyUnusable), "refresh"}},
        {2, 0, 1, {text(kStrDiscNotReady), "refresh"}},
        {4, 0, 1, {text(kStrNoDisc), "refresh"}},
        {7, 0, 1, {text(kStrDriveBusy), "refresh"}},
        {9, 0, 1, {text(kStrDriveUnknown), "refresh"}},
    };
    for (const Case& c : cases) {
        // Without this reset the calls of the previous case would still be in the list.
        script = Script{};
        script.drive = c.drive;
        script.disc = c.disc;
        EXPECT_EQ(recorder->CheckDisc(nullptr, 1, c.forWriting), 0);
        Calls expected{"count", "wait", "drive"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(script.calls, expected) << c.drive << "/" << c.disc << "/" << c.forWriting;
    }
}

TEST_F(DiscCheckTest, AUsedDiscIsWrittenOnlyAfterYes) {
    // A session state of 0 marks a disc that is already used; that is what leads to the session
    // check and the question.
    script.session = 0;
    answer = IDNO;
    EXPECT_EQ(recorder->CheckDisc(nullptr, 1, 1), 0);
    // After a no the session is ended and the writers are looked up again; no speed is selected.
    EXPECT_EQ(script.calls, (Calls{"count", "wait", "drive", "disc", "flag", "session", "checksession",
                                   text(kStrOverwriteQuestion), "end", "refresh"}));

    script = Script{};
    script.session = 0;
    answer = IDYES;
    EXPECT_EQ(recorder->CheckDisc(nullptr, 1, 1), 1);
    // The overwrite flag is first cleared and set to 1 only after the yes, so a refusal leaves it
    // at 0.
    EXPECT_EQ(script.flags, (std::vector<int>{0, 1}));

    // A disc whose session cannot take more is refused outright.
    script = Script{};
    script.session = 0;
    // With the session check failing, the question never appears, and the session is ended before
    // the message is shown.
    script.check = 0;
    EXPECT_EQ(recorder->CheckDisc(nullptr, 1, 1), 0);
    EXPECT_EQ(script.calls, (Calls{"count", "wait", "drive", "disc", "flag", "session", "checksession", "end",
                                   text(kStrSessionRefused), "refresh"}));
    // Without asking the used disc is taken.
    script = Script{};
    script.session = 0;
    // The second argument turns the question off. The flag still goes from 0 to 1, as it does
    // after a yes.
    EXPECT_EQ(recorder->CheckDisc(nullptr, 0, 1), 1);
    EXPECT_EQ(script.flags, (std::vector<int>{0, 1}));
}

TEST_F(DiscCheckTest, SelectingAWriterIsRemembered) {
    EXPECT_EQ(recorder->SelectWriter(3), 1);
    EXPECT_EQ(recorder->WriterIndex(), 3u);
    // One call to the library is enough; the index is then kept by the recorder and read back
    // without asking again.
    EXPECT_EQ(script.calls, Calls{"writer"});
}

}  // namespace
