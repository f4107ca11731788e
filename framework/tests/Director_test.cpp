// The director with a main window: lookups, FinishLoad, switching, the work
// window and destruction, observed through test objects that log each call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "TestObjects.h"
#include "director/IDirector.h"
#include "win32/user.h"

namespace {

using dirtest::Log;
using dirtest::ModuleAnswers;
using dirtest::Record;
using dirtest::TestModule;
using dirtest::TestSharedObj;
using Entries = std::vector<std::string>;

// Logs the notice that ends a switch among the calls of the test objects, so its place in the
// order can be checked. The message still goes on to the default procedure.
LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MODULE_SWITCHED)
        Record("main.0x8B0(" + std::to_string(wParam) + "," + std::to_string(lParam) + ")");
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A borderless main window, so that its client area is its whole size.
HWND CreateMainWindow(int width, int height) {
    // A class name can be registered once per process, but each test makes a new window, so
    // success is remembered here. A failed registration is tried again on the next call.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "DIRTEST_MAIN";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "DIRTEST_MAIN", "main", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

// The work window's rectangle in the main window's client coordinates.
RECT PlacedAt(HWND work, HWND main) {
    RECT r = {};
    GetWindowRect(work, &r);
    // GetWindowRect answers in screen coordinates. A null source window stands for the screen, and
    // the count of 2 treats the RECT as its two corner points.
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A fixture with an 800 by 600 main window and one director on it. Objects made by the helpers
// belong to the director once registered and are deleted with it, unless they unregister first.
class Director : public testing::Test {
protected:
    void SetUp() override {
        // The answers an earlier case of the same process gave its modules go.
        ModuleAnswers().clear();
        main_ = CreateMainWindow(800, 600);
        ASSERT_NE(main_, nullptr);
        director_ = std::make_unique<IDirector>(main_, nullptr);
    }
    void TearDown() override {
        // The director goes first, because its work window is a child of the main window and would
        // be destroyed along with it.
        director_.reset();
        if (main_)
            DestroyWindow(main_);
    }

    // Register works through g_IDirector, so the module reaches director_ only while that is the
    // process-wide director.
    TestModule* AddModule(long id) {
        auto module = new TestModule(id);
        EXPECT_EQ(module->Register(), 1);
        return module;
    }
    // With unregisterOnSwitch set, the object leaves the director during its first SwitchModule
    // call, and the test must then delete it.
    TestSharedObj* AddSharedObj(long id, bool unregisterOnSwitch = false) {
        auto object = new TestSharedObj(id, unregisterOnSwitch);
        EXPECT_EQ(object->Register(), 1);
        return object;
    }

    HWND main_ = nullptr;
    std::unique_ptr<IDirector> director_;
};

TEST(DirectorBasics, TheFirstDirectorIsTheProcessWideOne) {
    // Holds only if the tests run before this one destroyed their directors.
    ASSERT_EQ(g_IDirector, nullptr);
    auto first = std::make_unique<IDirector>(nullptr, reinterpret_cast<HINSTANCE>(0x1234));
    EXPECT_EQ(g_IDirector, first.get());
    // A later director neither takes over the pointer nor clears it on leaving. It becomes null
    // when the first one goes.
    auto second = std::make_unique<IDirector>(nullptr, nullptr);
    EXPECT_EQ(g_IDirector, first.get());
    second.reset();
    EXPECT_EQ(g_IDirector, first.get());
    EXPECT_EQ(first->GetInstance(), reinterpret_cast<HINSTANCE>(0x1234));
    EXPECT_EQ(first->GetMainWnd(), nullptr);
    EXPECT_EQ(first->GetWorkWnd(), nullptr);
    EXPECT_EQ(first->GetCurModule(), nullptr);
    first.reset();
    EXPECT_EQ(g_IDirector, nullptr);
}

TEST(DirectorBasics, HandlesSitInInterfaceOrderAfterTheRegistry) {
    // Modules compiled against the header read these members in place.
    IDirector director(reinterpret_cast<HWND>(0), reinterpret_cast<HINSTANCE>(0x5678));
    const char* base = reinterpret_cast<const char*>(&director);
    // Both start at 1, so a null copied from the object can be told from a variable that was left
    // untouched.
    HWND main = reinterpret_cast<HWND>(1), work = reinterpret_cast<HWND>(1);
    HINSTANCE instance = nullptr;
    // Offsets count in pointer-sized slots. With 8-byte pointers the main window sits at byte 16,
    // the work window at 24 and the instance at 32, for 40 bytes in all.
    std::memcpy(&main, base + 2 * sizeof(void*), sizeof main);
    std::memcpy(&work, base + 3 * sizeof(void*), sizeof work);
    std::memcpy(&instance, base + 4 * sizeof(void*), sizeof instance);
    EXPECT_EQ(main, nullptr);
    EXPECT_EQ(work, nullptr);
    EXPECT_EQ(instance, reinterpret_cast<HINSTANCE>(0x5678));
    // A new data member would fail this check even if it were placed after the handles.
    EXPECT_EQ(sizeof(IDirector), 5 * sizeof(void*));
}

TEST_F(Director, ModulesAreKeptInNumberOrder) {
    Module* m9 = AddModule(9);
    Module* m1 = AddModule(1);
    Module* m6 = AddModule(6);
    struct Case {
        long index;
        Module* module;
    };
    // The index is a place in number order, not a module number: index 1 gives module 6. The
    // values just outside the range, 3 and -1, give null.
    const Case cases[] = {{0, m1}, {1, m6}, {2, m9}, {3, nullptr}, {-1, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(director_->GetModuleByIndex(c.index), c.module) << c.index;
    EXPECT_EQ(director_->GetModule(6), m6);
    EXPECT_EQ(director_->GetModule(5), nullptr);
    // Modules and shared objects are numbered separately, so module 6 is not found as a shared
    // object.
    EXPECT_EQ(director_->GetSharedObj(6), nullptr);
}

TEST_F(Director, FinishLoadReachesSharedObjectsThenModulesByNumber) {
    // Kinds and numbers are mixed, so neither registration order nor one common number order (M1,
    // S2, S7, M12) would produce the expected log.
    AddModule(12);
    AddSharedObj(7);
    AddModule(1);
    AddSharedObj(2);
    Log().clear();
    director_->FinishLoad();
    EXPECT_EQ(Log(), (Entries{"S2.FinishLoad", "S7.FinishLoad", "M1.FinishLoad", "M12.FinishLoad"}));
}

TEST_F(Director, FullSwitchRunsEveryStepInOrder) {
    // Shared objects 2 and 4 have extra parts in a switch. Object 2 gets message 3 before the
    // SwitchModule round, when the new module is already current, and object 4 gets the button key
    // after the round. Object 9 shows what the others hear.
    AddSharedObj(4);
    AddSharedObj(2);
    AddSharedObj(9);
    Module* m12 = AddModule(12);
    Module* m10 = AddModule(10);
    Log().clear();

    EXPECT_EQ(director_->SwitchModule(m12), 1);
    EXPECT_EQ(Log(), (Entries{
                         "M12.AllowActivate(null)",
                         "S2.Interface(3,0,0,0) cur=M12",
                         "S2.SwitchModule(null,M12)",
                         "S4.SwitchModule(null,M12)",
                         "S9.SwitchModule(null,M12)",
                         "S4.Interface(0x80000003,0x21,{7,12,6},2)",
                         "M12.ActivateSelf(null)",
                         "main.0x8B0(0,0)",
                     }));
    EXPECT_EQ(director_->GetCurModule(), m12);

    // The second switch has a module to leave. Both modules are asked before either is told
    // anything, the leaving one first, so a refusal needs nothing undone.
    Log().clear();
    ModuleAnswers()[10].allowActivate = 5;  // whatever nonzero AllowActivate answers comes back
    EXPECT_EQ(director_->SwitchModule(m10), 5);
    EXPECT_EQ(Log(), (Entries{
                         "M12.AllowDeactivate(M10)",
                         "M10.AllowActivate(M12)",
                         "M12.DeactivateSelf(M10)",
                         "S2.Interface(3,0,0,0) cur=M10",
                         "S2.SwitchModule(M12,M10)",
                         "S4.SwitchModule(M12,M10)",
                         "S9.SwitchModule(M12,M10)",
                         "S4.Interface(0x80000003,0x21,{7,10,2},2)",
                         "M10.ActivateSelf(M12)",
                         "main.0x8B0(0,0)",
                     }));
}

TEST_F(Director, ButtonKeyTakesThePlaceInTheCommandBarOrder) {
    AddSharedObj(4);
    struct Case {
        long id;
        const char* key;
    };
    // The key's middle number is the module and the last its place, counted from 0, in the order
    // 1, 2, 10, 9, 6, 11, 12. Module 13 is not in that order and gets 6, the same as module 12.
    const Case cases[] = {{1, "{7,1,0}"}, {2, "{7,2,1}"},  {10, "{7,10,2}"}, {9, "{7,9,3}"},
                          {6, "{7,6,4}"}, {11, "{7,11,5}"}, {12, "{7,12,6}"}, {13, "{7,13,6}"}};
    for (const Case& c : cases) {
        Module* module = AddModule(c.id);
        Log().clear();
        ASSERT_EQ(director_->SwitchModule(module), 1);
        // The button message is third from the end, with ActivateSelf and the main window's notice
        // after it. Counting from the end suits the first switch too, which has fewer entries in
        // front.
        EXPECT_EQ(Log().at(Log().size() - 3), std::string("S4.Interface(0x80000003,0x21,") + c.key + ",2)");
    }
}

TEST_F(Director, SwitchToNoModuleStopsAfterTheSharedObjects) {
    AddSharedObj(2);
    AddSharedObj(4);
    Module* m1 = AddModule(1);
    // With no module to come, the switch answers what AllowDeactivate gave, here 3. A switch to a
    // module gives AllowActivate's answer instead.
    ModuleAnswers()[1].allowDeactivate = 3;
    ASSERT_EQ(director_->SwitchModule(m1), 1);
    Log().clear();
    EXPECT_EQ(director_->SwitchModule(nullptr), 3);
    // The steps that need a new module drop out: AllowActivate, the button key to S4, ActivateSelf
    // and the main window's notice.
    EXPECT_EQ(Log(), (Entries{
                         "M1.AllowDeactivate(null)",
                         "M1.DeactivateSelf(null)",
                         "S2.Interface(3,0,0,0) cur=null",
                         "S2.SwitchModule(M1,null)",
                         "S4.SwitchModule(M1,null)",
                     }));
    EXPECT_EQ(director_->GetCurModule(), nullptr);
}

TEST_F(Director, RefusedSwitchesChangeNothingAndCallOnlyTheAskedModules) {
    struct Case {
        const char* what;
        long current;  // 0: none
        long next;     // 0: null
        int allowDeactivate;
        int allowActivate;
        Entries calls;
    };
    // The first two rows ask nobody, since nothing would change. In the others the calls end with
    // the module that refuses, so the next module is not asked once the current one has said no.
    const Case cases[] = {
        {"no module to no module", 0, 0, 1, 1, {}},
        {"to the current module", 1, 1, 1, 1, {}},
        {"current refuses to go", 1, 2, 0, 1, {"M1.AllowDeactivate(M2)"}},
        {"current refuses to go to none", 1, 0, 0, 1, {"M1.AllowDeactivate(null)"}},
        {"next refuses to come", 1, 2, 1, 0, {"M1.AllowDeactivate(M2)", "M2.AllowActivate(M1)"}},
        {"first module refuses to come", 0, 2, 1, 0, {"M2.AllowActivate(null)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning without this reset would build the new director while the old one still held
        // g_IDirector, and the helpers would not register with the new one.
        director_.reset();
        ModuleAnswers().clear();
        director_ = std::make_unique<IDirector>(main_, nullptr);
        AddSharedObj(2);
        AddSharedObj(4);
        AddModule(1);
        AddModule(2);
        Module* current = c.current ? director_->GetModule(c.current) : nullptr;
        if (current) {
            ASSERT_EQ(director_->SwitchModule(current), 1);
        }
        // The braces give allowActivate, then allowDeactivate. Module 1 is the one that leaves and
        // module 2 the one that comes, so each gets the answer under test and 1 for the other.
        ModuleAnswers()[1] = {1, c.allowDeactivate};
        ModuleAnswers()[2] = {c.allowActivate, 1};
        Log().clear();
        EXPECT_EQ(director_->SwitchModule(c.next ? director_->GetModule(c.next) : nullptr), 0);
        EXPECT_EQ(Log(), c.calls);
        EXPECT_EQ(director_->GetCurModule(), current);
    }
}

TEST_F(Director, SharedObjectMayUnregisterWhileHearingASwitch) {
    AddSharedObj(1);
    // Object 3 leaves while the director is going through the shared objects. Object 5 shows that
    // the walk neither skips the next one nor stops early.
    TestSharedObj* leaving = AddSharedObj(3, true);
    AddSharedObj(5);
    Module* m1 = AddModule(1);
    Module* m2 = AddModule(2);
    Log().clear();
    ASSERT_EQ(director_->SwitchModule(m1), 1);
    EXPECT_EQ(Log(), (Entries{"M1.AllowActivate(null)", "S1.SwitchModule(null,M1)", "S3.SwitchModule(null,M1)",
                              "S3.Unregister=1", "S5.SwitchModule(null,M1)", "M1.ActivateSelf(null)",
                              "main.0x8B0(0,0)"}));
    Log().clear();
    ASSERT_EQ(director_->SwitchModule(m2), 1);
    EXPECT_EQ(Log(), (Entries{"M1.AllowDeactivate(M2)", "M2.AllowActivate(M1)", "M1.DeactivateSelf(M2)",
                              "S1.SwitchModule(M1,M2)", "S5.SwitchModule(M1,M2)", "M2.ActivateSelf(M1)",
                              "main.0x8B0(0,0)"}));
    // Unregistering took the object away from the director, which no longer deletes it.
    delete leaving;
}

TEST_F(Director, DestructionDeletesModulesThenSharedObjectsByNumber) {
    AddSharedObj(7);
    AddSharedObj(2);
    AddModule(12);
    AddModule(1);
    // Module 12 is made current so that a DeactivateSelf sent during destruction would show in the
    // log.
    ASSERT_EQ(director_->SwitchModule(director_->GetModule(12)), 1);
    Log().clear();
    director_.reset();
    // No DeactivateSelf; while the modules go, the shared objects still answer.
    EXPECT_EQ(Log(), (Entries{"~M1(unreachable)", "S2.Interface(99,0,1,0)", "~M12(unreachable)",
                              "S2.Interface(99,0,12,0)", "~S2(unreachable)", "~S7(unreachable)"}));
    EXPECT_EQ(g_IDirector, nullptr);
}

TEST_F(Director, WorkWindowIsAVisibleChildOfTheMainWindow) {
    HWND work = director_->GetWorkWnd();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(GetParent(work), main_);
    char name[64] = {};
    GetClassNameA(work, name, sizeof name);
    EXPECT_STREQ(name, "LH5TRY_WORKWND");
    EXPECT_TRUE(IsWindowVisible(work));
    DWORD style = static_cast<DWORD>(GetWindowLongA(work, GWL_STYLE));
    DWORD wanted = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Masking lets the window carry further style bits without failing the test.
    EXPECT_EQ(style & wanted, wanted);
    // Placed at construction with no margins.
    RECT placed = PlacedAt(work, main_);
    // Even with zero margins a gap of 6 stays at the left and right, so a width of 800 gives 6 to
    // 794. Top and bottom have no gap.
    EXPECT_EQ(placed.left, 6);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right, 794);
    EXPECT_EQ(placed.bottom, 600);

    // A second director in the same process makes its own work window of the same class.
    IDirector second(main_, nullptr);
    // A window class that is already registered must not leave the second director without a
    // window.
    ASSERT_NE(second.GetWorkWnd(), nullptr);
    EXPECT_NE(second.GetWorkWnd(), work);
}

TEST_F(Director, WorkWindowIsPlacedInsideTheMargins) {
    // Shared object 8 is told of each placement; the last two values of its entry are the width
    // and height.
    AddSharedObj(8);
    struct Case {
        int width, height;
        RECT margins;
        RECT placed;  // left, top, right, bottom in the main window's client area
        const char* told;
    };
    // The sides add 6 to the margins: 10 + 6 = 16 on the left and 800 - 30 - 6 = 764 on the right,
    // so 748 wide. A size never drops below 0: width 52 gives exactly 16 on the right, and 51
    // would give 15 but is held at 16. A height of 50 leaves 50 - 40 = 10, which is held at the
    // top, 20.
    const Case cases[] = {
        {800, 600, {10, 20, 30, 40}, {16, 20, 764, 560}, "S8.Interface(1,6,748,540)"},
        {800, 600, {0, 0, 0, 0}, {6, 0, 794, 600}, "S8.Interface(1,6,788,600)"},
        {52, 600, {10, 20, 30, 40}, {16, 20, 16, 560}, "S8.Interface(1,6,0,540)"},
        {51, 600, {10, 20, 30, 40}, {16, 20, 16, 560}, "S8.Interface(1,6,0,540)"},
        {800, 50, {10, 20, 30, 40}, {16, 20, 764, 20}, "S8.Interface(1,6,748,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        MoveWindow(main_, 0, 0, c.width, c.height, TRUE);
        RECT margins = c.margins;
        // Cleared after the resize, so the single expected entry has to come from SetWorkWndBnd.
        Log().clear();
        director_->SetWorkWndBnd(&margins);
        EXPECT_EQ(Log(), (Entries{c.told}));
        RECT placed = PlacedAt(director_->GetWorkWnd(), main_);
        EXPECT_EQ(placed.left, c.placed.left);
        EXPECT_EQ(placed.top, c.placed.top);
        EXPECT_EQ(placed.right, c.placed.right);
        EXPECT_EQ(placed.bottom, c.placed.bottom);
    }
}

TEST_F(Director, StoredMarginsServeLaterPlacements) {
    AddSharedObj(8);
    RECT margins = {10, 20, 30, 40};
    director_->SetWorkWndBnd(&margins);
    RECT stored = {};
    director_->GetWorkWndBnd(&stored);
    EXPECT_EQ(std::memcmp(&stored, &margins, sizeof margins), 0);
    // A null target has to be accepted; returning at all is the check.
    director_->GetWorkWndBnd(nullptr);

    MoveWindow(main_, 0, 0, 400, 300, TRUE);
    Log().clear();
    // Null keeps the stored margins and places the window again for the new size: 400 - 30 - 6 =
    // 364 on the right, less 16 gives 348 wide, and 300 - 20 - 40 gives 240 high.
    director_->SetWorkWndBnd(nullptr);
    EXPECT_EQ(Log(), (Entries{"S8.Interface(1,6,348,240)"}));
    RECT placed = PlacedAt(director_->GetWorkWnd(), main_);
    EXPECT_EQ(placed.left, 16);
    EXPECT_EQ(placed.right, 364);
}

TEST(DirectorBasics, WithoutMainWindowThereIsNoWorkWindow) {
    IDirector director(nullptr, nullptr);
    TestSharedObj* s8 = new TestSharedObj(8);
    ASSERT_EQ(s8->Register(), 1);
    RECT margins = {1, 2, 3, 4};
    // With no window to measure, shared object 8 is still told, with a size of 0 by 0, and the
    // margins are still stored.
    Log().clear();
    director.SetWorkWndBnd(&margins);
    EXPECT_EQ(Log(), (Entries{"S8.Interface(1,6,0,0)"}));
    RECT stored = {};
    director.GetWorkWndBnd(&stored);
    EXPECT_EQ(stored.bottom, 4);
    EXPECT_EQ(director.GetWorkWnd(), nullptr);
}

}  // namespace
