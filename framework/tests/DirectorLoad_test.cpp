// Loading module libraries: the test libraries' entries create and register
// what each test planned for them, and log their attach and detach.
#include <gtest/gtest.h>

#include <memory>

#include "TestObjects.h"
#include "director/IDirector.h"
#include "win32/module.h"

namespace {

using dirtest::Log;
using dirtest::Planned;
using dirtest::Plans;
using Entries = std::vector<std::string>;

constexpr Planned::Kind kMod = Planned::kModule;
constexpr Planned::Kind kObj = Planned::kSharedObj;

class DirectorLoad : public testing::Test {
protected:
    void SetUp() override {
        // The null main window keeps the work window out of these tests.
        director_ = std::make_unique<IDirector>(nullptr, nullptr);
        Log().clear();
    }
    std::unique_ptr<IDirector> director_;
};

TEST_F(DirectorLoad, LibraryThatRegistersSomethingIsKept) {
    // Each entry pairs a kind with a number: this library registers module 12 and shared object 4.
    Plans()["dirtest_a"] = {{kMod, 12}, {kObj, 4}};
    EXPECT_EQ(director_->LoadModule("dirtest_a.mll"), 1);
    EXPECT_EQ(Log(), (Entries{"attach dirtest_a"}));
    EXPECT_NE(director_->GetModule(12), nullptr);
    EXPECT_NE(director_->GetSharedObj(4), nullptr);
    EXPECT_NE(GetModuleHandleA("dirtest_a.mll"), nullptr);
}

TEST_F(DirectorLoad, LibraryThatRegistersNothingIsUnloaded) {
    // No plan exists for this library, so its entry registers nothing and the detach follows at
    // once.
    EXPECT_EQ(director_->LoadModule("dirtest_empty.mll"), 0);
    EXPECT_EQ(Log(), (Entries{"attach dirtest_empty", "detach dirtest_empty"}));
    EXPECT_EQ(GetModuleHandleA("dirtest_empty.mll"), nullptr);
}

TEST_F(DirectorLoad, MissingLibraryOrPathAnswersZero) {
    EXPECT_EQ(director_->LoadModule(nullptr), 0);
    EXPECT_EQ(director_->LoadModule("no_such_module.mll"), 0);
    EXPECT_EQ(director_->LoadModule(""), 0);
    // An empty log shows that none of the three calls attached a test library.
    EXPECT_EQ(Log(), Entries{});
}

TEST_F(DirectorLoad, SecondLoadOfTheSameLibraryFailsAndKeepsTheFirst) {
    Plans()["dirtest_a"] = {{kMod, 12}};
    ASSERT_EQ(director_->LoadModule("dirtest_a.mll"), 1);
    Module* first = director_->GetModule(12);
    // The log gains no second attach, so nothing new is registered and the call answers 0. That
    // failure must not take the first load's module or library with it.
    EXPECT_EQ(director_->LoadModule("dirtest_a.mll"), 0);
    EXPECT_EQ(Log(), (Entries{"attach dirtest_a"}));
    EXPECT_EQ(director_->GetModule(12), first);
    EXPECT_NE(GetModuleHandleA("dirtest_a.mll"), nullptr);
    // Module 12 sits at index 0, so an empty index 1 shows it was not listed twice.
    EXPECT_EQ(director_->GetModuleByIndex(1), nullptr);
}

TEST_F(DirectorLoad, RefusedObjectsAreDeletedByTheirLibrary) {
    // All three libraries want shared object 4, and the first one gets it. The second is kept for
    // module 2 alone, while the third finds both 4 and 10 taken and is unloaded.
    Plans()["dirtest_a"] = {{kObj, 4}, {kMod, 10}};
    Plans()["dirtest_b"] = {{kObj, 4}, {kMod, 2}};  // keeps its module
    Plans()["dirtest_c"] = {{kObj, 4}, {kMod, 10}};  // everything taken already
    ASSERT_EQ(director_->LoadModule("dirtest_a.mll"), 1);
    SharedObj* s4 = director_->GetSharedObj(4);
    Log().clear();
    EXPECT_EQ(director_->LoadModule("dirtest_b.mll"), 1);
    EXPECT_EQ(Log(), (Entries{"attach dirtest_b", "~S4(unreachable)"}));
    Log().clear();
    EXPECT_EQ(director_->LoadModule("dirtest_c.mll"), 0);
    // Both deletions have to come before the detach, because the destructors' code belongs to the
    // library.
    EXPECT_EQ(Log(), (Entries{"attach dirtest_c", "~S4(unreachable)", "~M10(unreachable)", "detach dirtest_c"}));
    EXPECT_EQ(director_->GetSharedObj(4), s4);
    EXPECT_NE(director_->GetModule(2), nullptr);
}

TEST_F(DirectorLoad, StartUpAndShutDownOrder) {
    // Numbers are mixed across the libraries so that the log can tell number order from load
    // order: S2 comes from the second library, yet hears FinishLoad before S7 from the first.
    Plans()["dirtest_a"] = {{kMod, 12}, {kObj, 7}};
    Plans()["dirtest_b"] = {{kObj, 2}, {kMod, 1}};
    Plans()["dirtest_c"] = {{kMod, 14}};
    ASSERT_EQ(director_->LoadModule("dirtest_a.mll"), 1);
    ASSERT_EQ(director_->LoadModule("dirtest_b.mll"), 1);
    director_->FinishLoad();
    ASSERT_EQ(director_->SwitchModule(director_->GetModule(12)), 1);
    // Libraries loaded after FinishLoad do not get it from the director.
    ASSERT_EQ(director_->LoadModule("dirtest_c.mll"), 1);
    EXPECT_EQ(Log(), (Entries{
                         "attach dirtest_a",
                         "attach dirtest_b",
                         "S2.FinishLoad",
                         "S7.FinishLoad",
                         "M1.FinishLoad",
                         "M12.FinishLoad",
                         "M12.AllowActivate(null)",
                         "S2.Interface(3,0,0,0) cur=M12",
                         "S2.SwitchModule(null,M12)",
                         "S7.SwitchModule(null,M12)",
                         "M12.ActivateSelf(null)",
                         "attach dirtest_c",
                     }));

    Log().clear();
    director_.reset();
    // Each module's deletion is followed by message 99 to shared object 2 with the module's
    // number, so the shared objects must outlive the modules. The libraries detach last, in load
    // order, since the destructors' code is needed until then.
    EXPECT_EQ(Log(), (Entries{
                         "~M1(unreachable)",
                         "S2.Interface(99,0,1,0)",
                         "~M12(unreachable)",
                         "S2.Interface(99,0,12,0)",
                         "~M14(unreachable)",
                         "S2.Interface(99,0,14,0)",
                         "~S2(unreachable)",
                         "~S7(unreachable)",
                         "detach dirtest_a",
                         "detach dirtest_b",
                         "detach dirtest_c",
                     }));
    EXPECT_EQ(GetModuleHandleA("dirtest_a.mll"), nullptr);
}

}  // namespace

// A director that runs out of memory when it records a loaded library.
class DirectorWithoutMemory : public IDirector {
public:
    DirectorWithoutMemory() : IDirector(nullptr, nullptr) {}

protected:
    // Answering 0 makes LoadModule take its failure path without any real shortage of memory.
    int KeepLibrary(HINSTANCE) override { return 0; }
};

TEST(DirectorLoadWithoutMemory, LibraryThatCannotBeRecordedIsUnloadedWithItsObjects) {
    // This test does not use the fixture, because objects register through g_IDirector and a
    // second director would not be put there.
    auto director = std::make_unique<DirectorWithoutMemory>();
    Log().clear();
    // Although S4 is planned first, M10 is deleted first: the cleanup after a failed load also
    // takes modules before shared objects.
    Plans()["dirtest_a"] = {{kObj, 4}, {kMod, 10}};
    EXPECT_EQ(director->LoadModule("dirtest_a.mll"), 0);
    // Its objects go while their code is still there; then the library is unloaded.
    EXPECT_EQ(Log(), (Entries{"attach dirtest_a", "~M10(unreachable)", "~S4(unreachable)", "detach dirtest_a"}));
    EXPECT_EQ(director->GetSharedObj(4), nullptr);
    EXPECT_EQ(director->GetModule(10), nullptr);
    EXPECT_EQ(GetModuleHandleA("dirtest_a.mll"), nullptr);
}
