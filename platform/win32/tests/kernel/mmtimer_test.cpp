/*
 * Drives the multimedia timers with a virtual clock that moves only when a test advances it, so
 * that firing does not depend on real time. A callback need not have run when the advance returns;
 * the tests therefore poll atomic counters for what should happen, and pause briefly before
 * checking that nothing more did. The last test uses no timer and checks simulated key presses.
 */
#include "win32.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lh::win32;

namespace {

// Waits (real time) until the condition holds; false after two seconds.
template <typename F>
bool eventually(F condition) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2); std::chrono::steady_clock::now() < end;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A last look after the deadline catches a condition that came true during the final sleep.
    return condition();
}

std::atomic<int> g_fired{0};
std::atomic<UINT> g_killed{0};

void CALLBACK count(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    // The user value is a weight: the one-shot adds 1 and the periodic timer 10, so 11 means both
    // fired once and 21 that only the periodic one fired again.
    g_fired.fetch_add(static_cast<int>(user));
}

void CALLBACK killSelf(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    g_fired.fetch_add(1);
    // The id is published only if the kill succeeded from inside the callback.
    if (timeKillEvent(id) == TIMERR_NOERROR)
        g_killed = id;
}

struct VirtualClock {
    VirtualClock() { useVirtualClock(true); }
    // Returns to the real clock even when a failed ASSERT leaves the test early.
    ~VirtualClock() { useVirtualClock(false); }
};

}  // namespace

TEST(MmTimer, FiresOnTheLayersClockOnceOrPeriodically) {
    VirtualClock clock;
    g_fired = 0;
    UINT once = timeSetEvent(100, 0, count, 1, TIME_ONESHOT);
    UINT periodic = timeSetEvent(100, 0, count, 10, TIME_PERIODIC);
    ASSERT_NE(once, 0u);
    ASSERT_NE(periodic, once);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(g_fired, 0) << "real time passing does not move the virtual clock";
    advanceVirtualClock(100);
    EXPECT_TRUE(eventually([] { return g_fired == 11; }));
    advanceVirtualClock(100);
    EXPECT_TRUE(eventually([] { return g_fired == 21; }));
    EXPECT_EQ(timeKillEvent(once), static_cast<MMRESULT>(MMSYSERR_INVALPARAM)) << "a one-shot timer is gone once fired";
    EXPECT_EQ(timeKillEvent(periodic), static_cast<MMRESULT>(TIMERR_NOERROR));
    advanceVirtualClock(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_fired, 21);
    EXPECT_EQ(timeSetEvent(0, 0, count, 1, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 1, TIME_ONESHOT), 0u);
}

TEST(MmTimer, APeriodicTimerMayKillItselfFromItsCallback) {
    VirtualClock clock;
    g_fired = 0;
    g_killed = 0;
    UINT id = timeSetEvent(40, 0, killSelf, 0, TIME_PERIODIC);
    advanceVirtualClock(40);
    EXPECT_TRUE(eventually([&] { return g_killed == id; }));
    advanceVirtualClock(400);
    // 400 ms would be ten more periods; the pause gives a wrong callback time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_fired, 1);
}

TEST(MmTimer, KeybdEventChangesTheLayersKeyState) {
    // Key state is shared by the whole process, so it is cleared before and after.
    headless::resetInputState();
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    keybd_event(VK_SHIFT, 0, 0, 0);
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    headless::resetInputState();
}
