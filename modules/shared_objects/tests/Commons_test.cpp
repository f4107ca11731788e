// Start-up of the shared-objects module as the director loads it.
#include <gtest/gtest.h>

#include <memory>

#include "CommonsTestSupport.h"
#include "director/IDirector.h"
#include "win32/module.h"

namespace {

using commons_test::DistLibrary;
using commons_test::Send;

// Loads Commons.mll into a new director for each test and checks which numbers get an object and
// who answers under them. Numbered plays an object the host registered earlier: it replies 4242 to
// whatever reaches InterfaceSelf, so a reply shows which object answered. Where a number is to be
// taken, it must be registered before LoadModule. A taken file-list number costs the module that
// one object, while a taken menu-bar number makes the whole load fail.
class Numbered : public SharedObj {
public:
    explicit Numbered(long id) : id_(id) {}
    long GetRegID() override { return id_; }

protected:
    long InterfaceSelf(unsigned int, unsigned int, long, long) override { return 4242; }

private:
    long id_;
};

// The first test checks this list in both directions, so it must match exactly what the module
// registers.
const long kCommonsNumbers[] = {1, 2, 3, 4, 5, 7, 15, 17, 18, 19, 21, 25, 26};

bool IsCommonsNumber(long id) {
    for (long n : kCommonsNumbers) {
        if (n == id)
            return true;
    }
    return false;
}

class Commons : public testing::Test {
protected:
    void SetUp() override { director_ = std::make_unique<IDirector>(nullptr, nullptr); }
    std::unique_ptr<IDirector> director_;
};

TEST_F(Commons, RegistersExactlyItsThirteenObjects) {
    ASSERT_EQ(director_->LoadModule(DistLibrary("Commons.mll").c_str()), 1);
    // The range runs past both ends of the list, so a surplus object at a negative number, at zero
    // or in a gap is noticed too.
    for (long id = -2; id <= 40; ++id) {
        SharedObj* object = director_->GetSharedObj(id);
        if (IsCommonsNumber(id)) {
            ASSERT_NE(object, nullptr) << id;
            EXPECT_EQ(object->GetRegID(), id);
        } else {
            EXPECT_EQ(object, nullptr) << id;
        }
    }
    EXPECT_EQ(director_->GetModuleByIndex(0), nullptr);  // it brings no module
    // Numbers other parts send to, with no object behind them.
    EXPECT_EQ(Send(SOBJID_PREFERENCE, IFM_BUTTONLIST, 0, 0, 0), IFR_NOTHANDLED);
    EXPECT_EQ(Send(SOBJID_DOWHAT, IFM_DOWHAT, 1, 0, 0), IFR_NOTHANDLED);
    EXPECT_EQ(Send(SOBJID_PROGRESSBAR, 1, 0, 0, 0), IFR_NOTHANDLED);
    director_->FinishLoad();
}

TEST_F(Commons, HostObjectUnderANumberStaysTheOneThatAnswers) {
    auto host16 = new Numbered(SOBJID_DOWHAT);
    ASSERT_EQ(host16->Register(), 1);
    ASSERT_EQ(director_->LoadModule(DistLibrary("Commons.mll").c_str()), 1);
    // The module has no object of its own for this number, so the host's keeps answering after the
    // load.
    EXPECT_EQ(Send(SOBJID_DOWHAT, IFM_DOWHAT, 1, 0, 0), 4242);
}

TEST_F(Commons, RefusedObjectIsDroppedAndTheOthersStay) {
    auto early = new Numbered(SOBJID_FILELIST);
    ASSERT_EQ(early->Register(), 1);
    ASSERT_EQ(director_->LoadModule(DistLibrary("Commons.mll").c_str()), 1);
    // Compares pointers: the earlier object must still be the registered one, not merely some
    // object with that number.
    EXPECT_EQ(director_->GetSharedObj(SOBJID_FILELIST), early);
    EXPECT_EQ(Send(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0), 4242);
    EXPECT_NE(director_->GetSharedObj(SOBJID_SELECTEDFILE), nullptr);
    EXPECT_NE(director_->GetSharedObj(SOBJID_SHAREFUN), nullptr);
}

TEST_F(Commons, SecondCopyCreatesNothingAndIsUnloaded) {
    auto menuBar = new Numbered(SOBJID_MENUBAR);
    ASSERT_EQ(menuBar->Register(), 1);
    EXPECT_EQ(director_->LoadModule(DistLibrary("Commons.mll").c_str()), 0);
    // A null handle shows that the library has left the process, not just that its objects are
    // absent.
    EXPECT_EQ(GetModuleHandleA("Commons.mll"), nullptr);
    for (long id : kCommonsNumbers) {
        if (id != SOBJID_MENUBAR) {
            EXPECT_EQ(director_->GetSharedObj(id), nullptr) << id;
        }
    }
    EXPECT_EQ(director_->GetSharedObj(SOBJID_MENUBAR), menuBar);
}

TEST_F(Commons, LoadingTheModuleAgainAnswersZero) {
    ASSERT_EQ(director_->LoadModule(DistLibrary("Commons.mll").c_str()), 1);
    SharedObj* fileList = director_->GetSharedObj(SOBJID_FILELIST);
    // The same answer 0 as for a refused copy, but here the first load must survive: the file list
    // keeps its address and the library stays in the process.
    EXPECT_EQ(director_->LoadModule(DistLibrary("Commons.mll").c_str()), 0);
    EXPECT_EQ(director_->GetSharedObj(SOBJID_FILELIST), fileList);
    EXPECT_NE(GetModuleHandleA("Commons.mll"), nullptr);
}

}  // namespace
