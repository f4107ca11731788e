// After each case, the recorder windows it left open are destroyed and its
// recorder hook dropped: when the cases share one process, a window left on the
// screen would otherwise be painted, hit and counted in the cases that follow.
#include "user_testing.h"

#include <gtest/gtest.h>

namespace {

class LeftRecorderWindows : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        usertest::Recorder::instance().handler = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), usertest::destroyLeftRecorder, 0);
        usertest::pump();
        usertest::Recorder::instance().clear();
    }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftRecorderWindows);
    return true;
}();

}  // namespace
