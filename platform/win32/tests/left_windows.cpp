// After each case, the top-level windows it left open are destroyed and its
// recorder hook dropped: when the cases share one process, a window left on the
// screen would otherwise be painted, hit, stacked and counted in the cases that
// follow. Only windows whose class belongs to this program or the layer go;
// a class of a library a case loaded may point into code already unloaded.
#include "user_testing.h"

#include <gtest/gtest.h>

namespace {

BOOL CALLBACK destroyOwnWindow(HWND hwnd, LPARAM) {
    const auto module = reinterpret_cast<HMODULE>(GetClassLongPtrA(hwnd, GCLP_HMODULE));
    if (!module || module == GetModuleHandleA(nullptr))
        DestroyWindow(hwnd);
    return TRUE;
}

class LeftWindows : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        usertest::Recorder::instance().handler = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), destroyOwnWindow, 0);
        usertest::pump();
        usertest::Recorder::instance().clear();
    }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftWindows);
    return true;
}();

}  // namespace
