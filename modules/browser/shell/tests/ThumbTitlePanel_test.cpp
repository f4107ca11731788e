// The title above the thumbnails in the main screen: its texts by mode, the
// search text after its title, and a height that follows the texts.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenParts.h"
#include "BrowserScreenSet.h"
#include "panels/ThumbTitlePanel.h"
#include "support/ModuleShell.h"
#include "util/ShellOps.h"
#include "views/PictureWnd.h"

namespace shell_test {
namespace {

using namespace browser;

std::string resString(int id) {
    char text[1024] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

RECT inParent(HWND w) {
    RECT r = {};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class ThumbTitleTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        SetPanelMaker(kScreenThumbTitle, &MakeThumbTitlePanel);
        Activate();
    }
    void TearDown() override {
        SetPanelMaker(kScreenThumbTitle, nullptr);
        ShellFixture::TearDown();
    }
    BrowserScreen* Main() { return static_cast<BrowserScreen*>(ScreenSet().GetScreen(0)); }
    ThumbTitlePanel* Title() { return dynamic_cast<ThumbTitlePanel*>(Main()->TitlePanel(0)); }
    int MoveInPlace() {
        RECT r = inParent(Title()->Window());
        return Title()->MoveIfChanged(&r, 0);
    }
};

TEST_F(ThumbTitleTest, TheModeChoosesTheTextsAndTheNextLayout) {
    ThumbTitlePanel* title = Title();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->IsOpen());
    EXPECT_EQ(title->Text(0), resString(76));
    EXPECT_EQ(title->Text(1), resString(77));
    ASSERT_NE(title->LabelWindow(0), nullptr);
    ASSERT_NE(title->LabelWindow(1), nullptr);

    EXPECT_EQ(title->SetTitleMode(0), 0);
    EXPECT_EQ(MoveInPlace(), 0);
    // A new mode changes both texts; the next layout answers 1 although nothing moved.
    EXPECT_EQ(title->SetTitleMode(2), 1);
    EXPECT_EQ(title->Text(0), resString(98));
    EXPECT_EQ(title->Text(1), resString(99));
    EXPECT_EQ(MoveInPlace(), 1);
    EXPECT_EQ(MoveInPlace(), 0);
    // The hint lies under the title, and the panel ends with the hint.
    RECT t = inParent(title->LabelWindow(0)->GetHwnd()), h = inParent(title->LabelWindow(1)->GetHwnd());
    EXPECT_GT(h.top, t.top);
    RECT client = {};
    GetClientRect(title->Window(), &client);
    EXPECT_EQ(client.bottom, h.bottom);
    EXPECT_EQ(title->SetTitleSuffix("Trip"), 0) << "only search results carry the search text";
}

TEST_F(ThumbTitleTest, SearchResultsShowTheirTextAndOnlyTheTitleLine) {
    ThumbTitlePanel* title = Title();
    ASSERT_NE(title, nullptr);
    const std::string head = resString(1555);
    // The search tells the main screen; the title follows.
    const char* text = "Holiday";
    SendMessageA(g_BrowserFrame, kMsgSearchShown, reinterpret_cast<WPARAM>(text), 0);
    Pump();
    EXPECT_EQ(title->Mode(), 3);
    EXPECT_EQ(title->Text(0), head + "Holiday");
    EXPECT_EQ(title->Text(1), "");
    EXPECT_EQ(MoveInPlace(), 1) << "search results are laid out every time";
    RECT panel = {}, line = inParent(title->LabelWindow(0)->GetHwnd());
    GetClientRect(title->Window(), &panel);
    EXPECT_EQ(panel.bottom, line.bottom);
    EXPECT_EQ(panel.right, line.right);

    EXPECT_EQ(title->SetTitleSuffix(""), 0);
    EXPECT_EQ(title->SetTitleSuffix(nullptr), 0);
    EXPECT_EQ(title->Text(0), head + "Holiday");
    // A long text is cut to a 259-byte title, never inside a character.
    const std::size_t room = 259 - head.size();
    std::string longText = std::string(room - 1, 'x') + "\xC3\xA9" + "yyy";
    EXPECT_EQ(title->SetTitleSuffix(longText.c_str()), 1);
    EXPECT_EQ(title->Text(0), head + std::string(room - 1, 'x'));
    std::string exact = std::string(room, 'z') + "tail";
    EXPECT_EQ(title->SetTitleSuffix(exact.c_str()), 1);
    EXPECT_EQ(title->Text(0).size(), 259u);
    // A folder made current again brings the photo texts back.
    EXPECT_EQ(title->SetTitleMode(0), 1);
    EXPECT_EQ(title->Text(0), resString(76));
}

}  // namespace
}  // namespace shell_test
