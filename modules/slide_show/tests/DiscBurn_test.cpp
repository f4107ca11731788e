// The disc-writing run against a scripted disc library: the capacity and
// speed rules, the label's characters, and the run's copies and failures.
#include "SlideShowTesting.h"

#include "slide_show/DiscBurn.h"
#include "slide_show/DiscRecorder.h"

#include "win32/headless_input.h"

#include <fstream>

using namespace slideshow_test;
using namespace slide_show;
namespace hl = lh::win32::headless;

namespace {

// The upper fields are the answers the library gives; checks, burns, added and progress record
// what the run did. The default is a library that reports no capacity and no speeds but accepts
// each file and burn.
struct Script {
    uint64_t blocks = 0;
    int discType = 8, speedCount = 0, burnResult = 1, addResult = 1;
    std::vector<int> speeds;
    int checks = 0, burns = 0, added = 0;
    std::vector<int> progress;
};
// The library's functions capture nothing, so they reach the current test's answers through this
// pointer. It is only valid between SetUp and TearDown.
Script* g_script = nullptr;

// Entries not set here stay empty. CheckSession is one of them: with a session state of 1 the disc
// check goes on without asking it.
DiscLibrary scripted() {
    DiscLibrary d{};
    d.GetWriterCount = [](int* count) { *count = 1; };
    d.SetCurrentWriter = [](int) { return 1; };
    d.RefreshWriters = [] {};
    // Counts the call before answering, and as the disc check reads the drive status once, the
    // counter tells how many checks were made.
    d.GetDriveStatus = []() -> int { return ++g_script->checks, PADUS_DRIVE_READY; };
    d.GetDiscStatus = []() -> int { return PADUS_DISC_BLANK; };
    d.GetSessionState = [] { return 1; };
    d.GetCapacity = [] { return g_script->blocks; };
    d.GetDiscType = [] { return g_script->discType; };
    d.GetSpeedCount = [](int) { return g_script->speedCount; };
    // Copies the whole list without looking at the size passed in, so a test must keep speedCount
    // equal to the number of speeds.
    d.GetSpeedList = [](int* out, int) {
        for (size_t i = 0; i < g_script->speeds.size(); ++i)
            out[i] = g_script->speeds[i];
    };
    d.SelectSpeed = [](int, int) {};
    d.EndSession = [] {};
    d.CloseDevice = [](int) {};
    d.SetOverwriteFlag = [](const int*) {};
    d.SetText = [](const PadusTexts*) {};
    d.WaitReady = [] {};
    d.Cleanup = [] {};
    d.SetProgressCallback = [](PadusProgressCallback, void*) {};
    d.AddFile = [](const char*, const char*, const char*, int) { return ++g_script->added, g_script->addResult; };
    // Reports progress twice, synchronously, before it returns its result. That lets a test tell
    // what the run shows while writing from what it shows after the library has returned.
    d.BurnDisc = [](const char*, PadusProgressCallback callback, void* context) {
        ++g_script->burns;
        callback(50.0f, context);
        callback(100.0f, context);
        return g_script->burnResult;
    };
    return d;
}

class DiscBurnTest : public ::testing::Test {
protected:
    void SetUp() override {
        bindResources();
        g_script = &script;
        library = scripted();
        SetDiscLibraryForTesting(&library);
        root = sandbox() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root / "user");
        // The user folder is moved into the sandbox, so the staging files are written there. The
        // function captures the fixture, which is why TearDown has to clear it.
        SetExportEnvironmentForTesting({{}, {}, [this] { return windowsPath(root / "user"); }});
        std::ofstream(root / "a.jpg") << "photo";
        // A layout needs at least one photo; with an empty list the run would stop before it
        // reached the disc.
        SlideShowSession::Instance()->AddPhoto(windowsPath(root / "a.jpg").c_str());
        // Prompts are answered from the front of the queue, and with IDOK once it is empty. Each
        // text is kept, so a test can compare both the number and the order of the messages.
        hl::setAnswerHook([this](const hl::PromptCall& call) {
            messages.push_back(call.text);
            const int answer = answers.empty() ? IDOK : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
    }
    // The prompt hook, the environment and the library all refer to members of this fixture, so
    // they are unhooked before it is destroyed.
    void TearDown() override {
        hl::setAnswerHook({});
        SetExportEnvironmentForTesting({});
        SetDiscLibraryForTesting(nullptr);
        SlideShowSession::Destroy();
        ResLibrary::Unload();
        g_script = nullptr;
    }
    // Expected messages are read from the same resources the code uses, so a changed wording does
    // not break the tests. It works only after bindResources.
    static std::string text(int id) {
        char buffer[512] = "";
        ResLibrary::LoadString(id, buffer, sizeof buffer);
        return buffer;
    }
    // The host's callbacks capture this fixture, so the returned run must not outlive the test.
    DiscBurn burn() {
        BurnHost host;
        host.progress = [this](int p) { script.progress.push_back(p); };
        host.state = [this](int s) { states.push_back(s); };
        return DiscBurn(host);
    }
    Script script;
    DiscLibrary library{};
    fs::path root;
    std::vector<std::string> messages;
    std::vector<int> answers, states;
};

TEST_F(DiscBurnTest, CapacitySpeedsAndLabelCharacters) {
    EXPECT_EQ(DiscCapacityKb(), 665600u);  // none reported: 650 MB
    // At 2048 bytes a block, 512 blocks make a megabyte. 2295104 blocks are 4482 megabytes and 320
    // blocks over, and those last 640 KB are dropped.
    script.blocks = 2295104;               // 4482.625 MB: whole megabytes count
    EXPECT_EQ(DiscCapacityKb(), 4482u * 1024);

    // Disc type 3 offers the single entry even though the library counts two speeds. Type 8 falls
    // back to the same entry only when no speeds are reported.
    script.discType = 3;
    script.speedCount = 2;
    EXPECT_EQ(DiscSpeedEntries(), std::vector<std::string>{text(kStrSingleSpeed)});
    script.discType = 8;
    script.speedCount = 0;
    EXPECT_EQ(DiscSpeedEntries(), std::vector<std::string>{text(kStrSingleSpeed)});
    script.speedCount = 2;
    script.speeds = {4, 16};
    EXPECT_EQ(DiscSpeedEntries(), (std::vector<std::string>{"4 X", "16 X"}));

    // These are the nine characters Windows does not allow in a file name.
    for (char c : std::string("\\/:?\"<>|*"))
        EXPECT_EQ(DiscLabelAccepts(c), 0) << c;
    for (char c : std::string("aZ09 _-.()"))
        EXPECT_EQ(DiscLabelAccepts(c), 1) << c;
}

TEST_F(DiscBurnTest, ANeedEqualToTheCapacityFailsAtBurnTime) {
    DiscBurn run = burn();
    // The script reports no blocks, so the need is exactly the default 665600 KB. The need has to
    // be smaller than the capacity, and the refusal comes before any file is added.
    EXPECT_EQ(run.Run("Holiday", DiscCapacityKb()), kBurnStayOpen);
    EXPECT_EQ(messages, std::vector<std::string>{text(kStrDiscTooSmall)});
    EXPECT_EQ(script.burns, 0);
    EXPECT_EQ(script.added, 0);
}

TEST_F(DiscBurnTest, EachCopyHasItsOwnCheckAndNoEndsWithTwo) {
    // The question follows every copy: yes after the first starts the second, and no after the
    // second ends the run.
    answers = {IDYES, IDNO};
    DiscBurn run = burn();
    EXPECT_EQ(run.Run("Holiday", 1000), kBurnCloseDone);
    EXPECT_EQ(script.burns, 2);
    EXPECT_EQ(script.checks, 2);
    // The four progress values checked next belong to the first copy: the library's 50 and 100 are
    // shown as 49 and 99, then 100 comes when it has returned, then 0.
    EXPECT_EQ(messages, (std::vector<std::string>{text(kStrAnotherCopy), text(kStrAnotherCopy)}));
    // While writing the bar stops at 99 until the library returns.
    EXPECT_EQ(std::vector<int>(script.progress.begin(), script.progress.begin() + 4), (std::vector<int>{49, 99, 100, 0}));
    EXPECT_EQ(states.front(), kBurnPreparing);
    EXPECT_EQ(states.back(), kBurnIdle);
    EXPECT_FALSE(run.Staging().dat.empty());
}

TEST_F(DiscBurnTest, AFailedWriteOrLayoutSaysSo) {
    script.burnResult = 0;
    DiscBurn failed = burn();
    // A failed write ends the run with its one message; the question about another copy is not
    // asked.
    EXPECT_EQ(failed.Run("Holiday", 1000), kBurnCloseFailed);
    EXPECT_EQ(messages, std::vector<std::string>{text(kStrBurnFailed)});

    // A file the library refuses: no disc is written and the dialog stays.
    messages.clear();
    // Assigning a fresh Script resets the answers and counters in place, so g_script still points
    // at the right object.
    script = Script{};
    script.addResult = 0;
    DiscBurn refused = burn();
    EXPECT_EQ(refused.Run("Holiday", 1000), kBurnStayOpen);
    EXPECT_EQ(script.burns, 0);
    EXPECT_EQ(messages, std::vector<std::string>{text(kStrLayoutFailed)});
}

}  // namespace
