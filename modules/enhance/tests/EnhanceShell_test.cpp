// Where the enhance module's shell differs from the create module's: its
// values, its own command-bar button, its menu, its settings and its build
// of the support code.
#include "ShellHost.h"

#include "EnhanceIds.h"
#include "EnhanceValues.h"
#include "commons/SharedObjectIds.h"
#include "support/SkinTables.h"
#include "support/SupportVariant.h"
#include "support/UiSettings.h"
#include "win32/commdlg.h"

#include <cstdlib>
#include <fstream>

namespace shell_test {

namespace {

constexpr long kId = enhance::kEnhanceModuleId;

// Starts the shared host with the enhance module's values before each test. Activation is left to
// the tests, because some of them check what happens before it.
class EnhanceShell : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        StartHost(enhance::kValues);
    }
    // The module gets the address of start and may overwrite it. Getting the start value back
    // therefore means the module left the state alone, which is why the default is 7, a value that
    // differs from the 2 it is expected to write.
    int32_t State(long item, int32_t start = 7) {
        Module()->Interface(IFM_MENU, 12, item, reinterpret_cast<long>(&start));
        return start;
    }
    // A request that does not answer 0 becomes a marker text, so a refused item fails with a
    // readable difference and not with an empty string. Sub-code 10 asks for an item's caption,
    // while the menu headings below are asked for with 14.
    std::string Caption(long item, unsigned sub = 10) {
        char text[MAX_PATH] = "";
        return Module()->Interface(IFM_MENU, sub, item, reinterpret_cast<long>(text)) == 0 ? text : "(not handled)";
    }
};

}  // namespace

TEST_F(EnhanceShell, AnnouncesTwentyOneItemsAndItsMinimumSize) {
    auto items = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_MENU, 0);
    // This has to stop the test on a wrong count, since the lines below index up to item 20. In
    // each record checked, the third value equals the item's position.
    ASSERT_EQ(items.size(), 21u);
    EXPECT_EQ(items[6].values, (std::vector<int32_t>{int32_t(kId), int32_t(kId), 6, 10, 0, 3}));
    EXPECT_EQ(items[15].values, (std::vector<int32_t>{int32_t(kId), int32_t(kId), 15, 15, 0, 0}));
    EXPECT_EQ(items[20].values, (std::vector<int32_t>{int32_t(kId), int32_t(kId), 20, 15, 1, 4}));
    // Counts the matching calls and not all calls: other sizes may be announced, but 800 by 471
    // has to be told exactly once.
    int told = 0;
    for (const Call& c : SpyOn(SOBJID_MINSIZE).CallsOf(1, 0))
        told += c.values == std::vector<int32_t>{800, 471};
    EXPECT_EQ(told, 1);
}

TEST_F(EnhanceShell, ActivationPressesItsOwnButtonEvenWhenTheDirectorDid) {
    ASSERT_EQ(Activate(), 1);
    int presses = 0;
    for (const Call& c : SpyOn(SOBJID_COMMANDBAR).CallsOf(IFM_CMDBAR, 33))
        presses += c.values == std::vector<int32_t>{7, 2, 1} && c.l == 2;
    EXPECT_EQ(presses, 2) << "the director's press and the module's own";
    ASSERT_TRUE(ModuleFrame::HasMainScreen());
    EXPECT_STREQ(ModuleFrame::Screen(0)->GetName(), "ed_screenedit");
    EXPECT_EQ(SharedValue(kKeyCommandOwner), kId);
    EXPECT_EQ(SharedValue(kKeyGdiplusUsers), 0) << "the enhance module leaves GDI+ alone";
}

TEST_F(EnhanceShell, EveryPictureOfItsSkinTablesIsInItsArchive) {
    ASSERT_EQ(Activate(), 1);
    const SkinModuleTables* tables = GetSkinModuleTables();
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->imageCount, 73);
    EXPECT_EQ(tables->buttonPartCount, 45);
    // Goes through every state of every image, for example states 0 to 3 for an image with four.
    // Each must be found in the image table, and a miss names both picture and state.
    for (int id = 0; id < tables->imageCount; ++id)
        for (int s = 0; s < tables->images[id].stateCount; ++s)
            EXPECT_NE(TheSkinImageTable().Find(id, s), nullptr) << tables->images[id].name << " state " << s;
    for (int e = 0; e < tables->stateCount; ++e)
        EXPECT_NE(TheSkinStateTable().Find(e, 0), nullptr) << tables->states[e].name;
    // A composite button is built from its parts and caption; its states are its parts.
    EXPECT_NE(TheSkinImageTable().Find(73, 0), nullptr);
    // Image ids run from 0 to 72, so 73 is the first id past the plain images and belongs to a
    // composite button.
    EXPECT_EQ(TheSkinImageTable().GetStateCount(73), 4);
    EXPECT_EQ(TheSkinImageTable().GetStateCount(79), 0) << "no alias to its icon";
    EXPECT_EQ(TheSkinImageTable().GetStateCount(23), 4);
}

TEST_F(EnhanceShell, MenuCaptionsAndStatesComeFromEnhanceRes) {
    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(Caption(10, 14), "&Edit");
    EXPECT_EQ(Caption(15, 14), "&View");
    EXPECT_EQ(Caption(0), "Open");
    EXPECT_EQ(Caption(11), "Mirror");
    EXPECT_EQ(Caption(20), "Full Screen");
    // The caption names the action the click would take, so it is the opposite of the current
    // state: shown gives Hide, not shown gives Show.
    mini_->shown = 1;
    EXPECT_EQ(Caption(15), "Hide Mini Browser");
    mini_->shown = 0;
    EXPECT_EQ(Caption(15), "Show Mini Browser");
    // Item 15 stays as it is unless the mini browser auto-hides.
    mini_->autoHide = 0;
    // Two different start values are needed here. With 7 alone, a module that writes 7 would look
    // the same as one that writes nothing.
    EXPECT_EQ(State(15), 7);
    EXPECT_EQ(State(15, 0), 0);
    mini_->autoHide = 1;
    EXPECT_EQ(State(15), 2);
    for (long item = 16; item <= 20; ++item)
        EXPECT_EQ(State(item), 2);
    EXPECT_EQ(State(0), 7);
}

TEST_F(EnhanceShell, TheOpenItemRunsTheOpenDialogWithTheFiltersNoGifChooses) {
    namespace headless = lh::win32::headless;
    ASSERT_EQ(Activate(), 1);
    std::string photo = std::string(std::getenv("LH_SANDBOX")) + "/photo.jpg";
    // One byte is enough, as the checks follow the path and not the picture's content.
    std::ofstream(photo) << "x";
    std::string chosen = WindowsPath(photo);
    // Calls recorded earlier would shift the indices used below, where call 0 is the first open
    // and call 1 the second.
    headless::clearCommonDialogCalls();
    // The hook holds chosen by reference, so it has to be removed before this test's locals go
    // away. That happens right after the second open.
    headless::setCommonDialogHook([&](const headless::CommonDialogCall&) {
        headless::CommonDialogAnswer answer;
        answer.action = headless::CommonDialogAnswer::Action::Ok;
        answer.paths = {chosen};
        return answer;
    });
    // Patterns match without regard to case, as the file dialog reads them.
    auto hasGif = [](const headless::CommonDialogCall& call) {
        for (const auto& [name, patterns] : call.filters)
            if (patterns.find("gif") != std::string::npos || patterns.find("GIF") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_EQ(Module()->Interface(IFM_MENU, 9, 0, 0), 0);
    ASSERT_NE(TheUiSettings(), nullptr);
    // The first open ran with the default of 1 and must offer no GIF pattern. Clearing the setting
    // between the two opens, with no restart, must change the filters of the second.
    TheUiSettings()->noGif = 0;
    EXPECT_EQ(Module()->Interface(IFM_MENU, 9, 0, 0), 0);
    headless::setCommonDialogHook({});
    auto calls = headless::commonDialogCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].filters.front().first, "All Image Files");
    EXPECT_FALSE(hasGif(calls[0]));
    EXPECT_TRUE(hasGif(calls[1]));
    // Masking leaves other dialog flags free to change while still demanding that both of these
    // are set.
    EXPECT_EQ(calls[0].flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY), DWORD(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
    ASSERT_EQ(ModuleFrame::OpenedPaths().size(), 2u);
    EXPECT_EQ(ModuleFrame::OpenedPaths()[0].path, chosen);
    EXPECT_EQ(ModuleFrame::OpenedPaths()[0].last, 1);
}

TEST_F(EnhanceShell, SkinChangesAndReleasedItemsAnswerOne) {
    EXPECT_EQ(Module()->Interface(IFM_SKINCHANGE, 0, 0, 0), 1);
    // The hold is used up by its first release: item 9 is answered with 1 once, and the same
    // message sent again counts as not handled.
    HoldHandOverItem(9, [](long) {});
    EXPECT_EQ(Module()->Interface(IFM_SHAREDVALUE, 9, 0, 0), 1);
    EXPECT_EQ(Module()->Interface(IFM_SHAREDVALUE, 9, 0, 0), IFR_NOTHANDLED);
}

TEST_F(EnhanceShell, ItsSettingsAndItsBuildOfTheSupportCodeLastFromLoadToUnload) {
    ASSERT_NE(TheUiSettings(), nullptr);
    EXPECT_EQ(TheUiSettings()->noGif, 1) << "the default";
    EXPECT_EQ(GetSupportVariant().fullButtonStates, 1);
    EXPECT_EQ(GetSupportVariant().panelReadsContent, 1);
    EXPECT_EQ(GetSupportVariant().thumbBorderDivisor, 100);
    EXPECT_EQ(GetSupportVariant().thumbBorderAdd, 1);
    EXPECT_EQ(GetSupportVariant().stateCountFromIcon, 0);
    EXPECT_EQ(GetSupportVariant().splitterDeadZone, 3);
    EXPECT_EQ(GetSupportVariant().hintTextId, 358);
    EXPECT_EQ(GetSupportVariant().hintRegionPart, 7);
    // The host ends (its windows, then the director), then the library goes.
    DestroyWindow(main_);
    // The fixture's own record is cleared together with each part that ends, so it keeps no handle
    // to a destroyed window and no longer counts the library as attached.
    main_ = nullptr;
    Pump();
    director_.reset();
    AppShellDetach();
    attached_ = false;
    // The settings exist only while the library is attached, so a pointer from TheUiSettings must
    // not be kept across the detach. The support code falls back to its default variant at the
    // same point.
    EXPECT_EQ(TheUiSettings(), nullptr);
    EXPECT_EQ(GetSupportVariant().fullButtonStates, kDefaultSupportVariant.fullButtonStates);
}

}  // namespace shell_test
