#include "support/ScriptRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Dispatches thread messages until `done` holds or about five seconds pass.
template <typename Done>
bool pumpUntil(Done done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        Sleep(5);
    }
    return done();
}

TEST(ScriptRun, VariableIsNullUnlessItHasText) {
    unsetenv("LH_TEST_SCRIPT_RUN");
    EXPECT_EQ(ScriptVariable("LH_TEST_SCRIPT_RUN"), nullptr);
    setenv("LH_TEST_SCRIPT_RUN", "", 1);
    EXPECT_EQ(ScriptVariable("LH_TEST_SCRIPT_RUN"), nullptr);
    setenv("LH_TEST_SCRIPT_RUN", "clipart", 1);
    ASSERT_NE(ScriptVariable("LH_TEST_SCRIPT_RUN"), nullptr);
    EXPECT_STREQ(ScriptVariable("LH_TEST_SCRIPT_RUN"), "clipart");
    unsetenv("LH_TEST_SCRIPT_RUN");
}

// Waits running side by side each act once, in the order they become
// ready, and an action may start a wait of its own.
TEST(ScriptRun, WaitsActOnceEachWhenReady) {
    std::vector<std::string> log;
    int polls = 0;
    bool second = false;
    RunWhenReady([&] { return ++polls >= 3; },
                 [&] {
                     log.push_back("first");
                     second = true;
                     RunWhenReady([] { return true; }, [&] { log.push_back("nested"); });
                 });
    RunWhenReady([&] { return second; }, [&] { log.push_back("second"); },
                 [&] { log.push_back("gave up"); });
    ASSERT_TRUE(pumpUntil([&] { return log.size() >= 3; }));
    // A few more poll periods: nothing acts twice, nothing polls on.
    const DWORD until = GetTickCount() + 4 * kScriptPollMs;
    pumpUntil([&] { return GetTickCount() >= until; });
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "first");
    EXPECT_EQ(std::count(log.begin(), log.end(), "second"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "nested"), 1);
    EXPECT_EQ(polls, 3);
}

}  // namespace
