// The get-from combo's video entry: there while the capture library finds a
// device, and choosing it runs the capture dialog over the tree's window
// while the combo keeps showing the source in use.
#include "TreeFixture.h"

#include "tree/TreeCtrl.h"
#include "tree/TreeIds.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <cstdlib>

namespace tree_test {

namespace {

using namespace browser;
namespace hl = lh::win32::headless;

std::vector<std::string> comboEntries(HWND screen) {
    std::vector<std::string> out;
    const int n = TrlComboGetCount(screen, kTreeSourceCombo);
    for (int i = 0; i < n; ++i) {
        char text[MAX_PATH] = "";
        TrlComboGetItemText(screen, kTreeSourceCombo, i, text, MAX_PATH);
        out.push_back(text);
    }
    return out;
}

std::string shownText(HWND screen) {
    char text[MAX_PATH] = "";
    TrlGetComboText(screen, kTreeSourceCombo, text, MAX_PATH);
    return text;
}

// The capture dialogs run so far (template 3010), and their owners.
std::vector<HWND> captureDialogOwners() {
    std::vector<HWND> owners;
    for (const hl::PromptCall& c : hl::promptCalls())
        if (c.kind == hl::PromptKind::Dialog && c.text == "#3010")
            owners.push_back(c.owner);
    return owners;
}

class TreeVideoSourceTest : public TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        // The capture dialog is answered Cancel without being shown.
        hl::setAnswerHook([](const hl::PromptCall& c) { return c.kind == hl::PromptKind::Dialog ? IDCANCEL : IDOK; });
        hl::clearPromptCalls();
    }
    void TearDown() override {
        hl::setAnswerHook({});
        unsetenv("LH_VIDGRAB_SOURCE");
        TreeFixture::TearDown();
    }
};

}  // namespace

TEST_F(TreeVideoSourceTest, TheVideoEntryFollowsTheCaptureDevices) {
    UsePlugins({"TestAlbumSource"});
    unsetenv("LH_VIDGRAB_SOURCE");
    MakePanel();
    const std::string video = TreeString(kStrVideoSource);
    EXPECT_EQ(comboEntries(panel_->Window()), (std::vector<std::string>{"My Pictures", "Albums"}));

    // A camera found when the tree is built again: the entry comes last, once.
    setenv("LH_VIDGRAB_SOURCE", "synthetic", 1);
    Tree()->Tree()->FillTree();
    Tree()->Tree()->FillTree();
    EXPECT_EQ(comboEntries(panel_->Window()), (std::vector<std::string>{"My Pictures", "Albums", video}));

    // The camera gone: the entry goes with it.
    unsetenv("LH_VIDGRAB_SOURCE");
    Tree()->Tree()->FillTree();
    EXPECT_EQ(comboEntries(panel_->Window()), (std::vector<std::string>{"My Pictures", "Albums"}));
}

TEST_F(TreeVideoSourceTest, ChoosingTheVideoEntryRunsTheCaptureDialogOverTheTree) {
    UsePlugins({"TestAlbumSource"});
    setenv("LH_VIDGRAB_SOURCE", "synthetic", 1);
    MakePanel();
    const HWND screen = panel_->Window();
    const std::string video = TreeString(kStrVideoSource);

    // From the combo, as the skin reports a choice: first a source, then the video entry.
    auto choose = [&](const std::string& entry) {
        ASSERT_GE(TrlComboSelectString(screen, kTreeSourceCombo, entry.c_str()), 0) << entry;
        panel_->OnSkinNotify(screen, TRLN_COMBOCHANGED, reinterpret_cast<WPARAM>(kTreeSourceCombo), 0);
    };
    choose("Albums");
    EXPECT_TRUE(captureDialogOwners().empty());
    choose(video);
    // A dialog is owned by the top-level window of the tree it was asked over.
    EXPECT_EQ(captureDialogOwners(), std::vector<HWND>{GetAncestor(Tree()->GetHwnd(), GA_ROOT)});
    EXPECT_EQ(shownText(screen), "Albums");
    // Chosen again: the dialog runs again.
    choose(video);
    EXPECT_EQ(captureDialogOwners().size(), 2u);
    EXPECT_EQ(shownText(screen), "Albums");

    // By name, as the start wizard chooses it.
    panel_->OnBrowserMessage(screen, 2097, 0, reinterpret_cast<LPARAM>(video.c_str()));
    EXPECT_EQ(captureDialogOwners().size(), 3u);
    EXPECT_EQ(shownText(screen), "Albums");
}

}  // namespace tree_test
