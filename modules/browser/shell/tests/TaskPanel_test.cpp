// The task panel of the main screen built from a control-panel file of the
// test's own, its sort option bar with the sort and find panels, and the
// find panel's form; screenshots of the panel and of a search result.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenParts.h"
#include "BrowserScreenSet.h"
#include "model/PhotoList.h"
#include "panels/FindPanel.h"
#include "panels/SortOptionBar.h"
#include "panels/SortPanel.h"
#include "panels/TaskPanel.h"
#include "slide_show/SlideShowSession.h"
#include "panels/ThumbTitlePanel.h"
#include "support/ModuleShell.h"
#include "trellui/TrelluiDriver.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"
#include "win32/commdlg.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

namespace shell_test {
namespace {

using namespace browser;
namespace headless = lh::win32::headless;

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

bool shown(HWND w) { return w && IsWindowVisible(w); }

const char* kTestPanel = R"(<?xml version="1.0"?>
<controlpanel canexpand="1">
  <Contents cbuf="Views" canexpand="1">
    <SubContent cbuf="Three" cstyle="radio" lParam1="3"/>
    <SubContent cbuf="Zero" cstyle="radio" lParam1="0"/>
    <SubContent cbuf="Two" cstyle="radio" lParam1="2"/>
  </Contents>
  <Content cbuf="First header" cstyle="check" canexpand="1">
    <SubContent cbuf="one" cstyle="normal"/>
  </Content>
  <Content cbuf="Second header" cstyle="check" canexpand="1">
    <SubContent cbuf="two" cstyle="normal"/>
    <SubContent cbuf="three" cstyle="normal"/>
    <SubContent cbuf="four" cstyle="normal"/>
  </Content>
  <Label cbuf="A label far longer than the panel is wide, so that the layers have to move to the left for it"/>
  <autohide>TESTAUTOHIDE</autohide>
</controlpanel>
)";

void writePhoto(const fs::path& file, unsigned char grey) {
    fs::path ppm = Sandbox() / "task.ppm";
    std::ofstream(ppm, std::ios::binary) << "P6\n64 48\n255\n" << std::string(64 * 48 * 3, char(grey));
    ASSERT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file.string() + "' '" + ppm.string() + "'").c_str()), 0);
}

class TaskPanelTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        SetPanelMaker(kScreenDoWhat, &MakeTaskPanel);
        SetPanelMaker(kScreenThumbTitle, &MakeThumbTitlePanel);
    }
    void TearDown() override {
        lh::trellui::setModalLoopHook({});
        headless::setCommonDialogHook({});
        TaskPanel::SetFileForTesting(nullptr);
        browser_testing::SetFoliosetLibraryPath(nullptr);
        SetPanelMaker(kScreenDoWhat, nullptr);
        SetPanelMaker(kScreenThumbTitle, nullptr);
        ShellFixture::TearDown();
    }
    // The panel from the test's file, or from the module's own with null.
    void Start(const char* xml) {
        if (xml) {
            fs::path file = Sandbox() / "testpanel.xml";
            std::ofstream(file) << xml;
            TaskPanel::SetFileForTesting(WindowsPath(file).c_str());
        }
        Activate();
        ASSERT_NE(Panel(), nullptr);
        ASSERT_TRUE(Panel()->IsOpen());
        Pump();
    }
    BrowserScreen* Main() { return static_cast<BrowserScreen*>(ScreenSet().GetScreen(0)); }
    TaskPanel* Panel() { return dynamic_cast<TaskPanel*>(Main()->ControlPanel(0)); }
    SortOptionBar* Bar() { return Panel()->Bar(); }
    HWND BarControl(const char* name) { return TrlFindControl(Bar()->Window(), name); }
    // A toggle of the bar clicked: the library flips it, then its command comes.
    void Toggle(const char* name, int command) {
        TrlSetCheck(Bar()->Window(), name, !TrlGetCheck(Bar()->Window(), name));
        Main()->OnCommand(command, 0, 0);
        Pump();
    }
    void ClickHeader(const char* name) {
        TrlSetCheck(Panel()->Window(), name, !TrlGetCheck(Panel()->Window(), name));
        Main()->OnSkinNotify(nullptr, TRLN_CHECKED, reinterpret_cast<WPARAM>(name), 0);
        Pump();
    }
    FindPanel* OpenFind() {
        if (!Bar()->Find() || !IsWindowVisible(Bar()->Find()->Window()))
            Toggle("b_find", 601);
        return Bar()->Find();
    }
};

TEST_F(TaskPanelTest, RadiosHeadersAndTheLongestText) {
    Start(kTestPanel);
    TaskPanel* panel = Panel();
    HWND window = panel->Window();
    // The radios are made after the screen told the mode it starts in (2):
    // that one is checked, not the first one or the one of the default value 0.
    EXPECT_EQ(panel->SelectedValue(), 2);
    EXPECT_TRUE(TrlIsRadioChecked(window, "PANELBUTTON00_2"));
    EXPECT_FALSE(TrlIsRadioChecked(window, "PANELBUTTON00_1"));
    EXPECT_FALSE(TrlIsRadioChecked(window, "PANELBUTTON00_0"));
    panel->OnViewModeChanged(0, 0);
    EXPECT_TRUE(TrlIsRadioChecked(window, "PANELBUTTON00_1"));
    // A radio reported by the main screen's view mode is checked.
    panel->OnViewModeChanged(0, 2);
    EXPECT_TRUE(TrlIsRadioChecked(window, "PANELBUTTON00_2"));
    panel->EnableModeRadio(3, 0);
    EXPECT_FALSE(IsWindowEnabled(panel->ItemWindow("PANELBUTTON00_0")));

    // The longest text pulls the deeper layers left, but not past the panel's edge.
    EXPECT_EQ(panel->LayerOffsets(TaskPanel::kLayer1).left, 0);
    EXPECT_GT(panel->LayerOffsets(TaskPanel::kLayer2).left, 0);
    EXPECT_GE(panel->LayerOffsets(TaskPanel::kPreIcon).left, 0);

    // Closed headers show no children; the option bar sits under the last item.
    EXPECT_EQ(panel->ItemWindow("PANELBUTTON01_0"), nullptr);
    const int closedBottom = panel->ContentBottom();
    EXPECT_EQ(inParent(Bar()->Window()).top, closedBottom);

    ClickHeader("PANELBUTTON0_1");
    HWND one = panel->ItemWindow("PANELBUTTON01_0");
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(shown(one));
    const int firstOpen = panel->ContentBottom();
    EXPECT_GT(firstOpen, closedBottom);
    EXPECT_EQ(inParent(Bar()->Window()).top, firstOpen);

    // Opening the second closes the first and hides its child; the bar follows.
    ClickHeader("PANELBUTTON0_2");
    EXPECT_FALSE(TrlGetCheck(window, "PANELBUTTON0_1"));
    EXPECT_FALSE(shown(one));
    for (const char* child : {"PANELBUTTON02_0", "PANELBUTTON02_1", "PANELBUTTON02_2"})
        EXPECT_TRUE(shown(panel->ItemWindow(child))) << child;
    EXPECT_GT(panel->ContentBottom(), firstOpen);
    EXPECT_EQ(inParent(Bar()->Window()).top, panel->ContentBottom());
    // Closing it again brings the bar back up.
    ClickHeader("PANELBUTTON0_2");
    EXPECT_FALSE(shown(panel->ItemWindow("PANELBUTTON02_0")));
    EXPECT_EQ(panel->ContentBottom(), closedBottom);
    EXPECT_EQ(inParent(Bar()->Window()).top, closedBottom);

    // A push item's click changes nothing; the auto-hide box flips the panel's mode.
    panel->OnCommand(3, reinterpret_cast<WPARAM>("PANELBUTTON02_0"), 0);
    EXPECT_EQ(panel->ContentBottom(), closedBottom);
    ASSERT_NE(panel->AutoHideBox(), nullptr);
    panel->OnCommand(4, reinterpret_cast<WPARAM>("TESTAUTOHIDE"), 0);
    EXPECT_TRUE(panel->State() & kStateAutoHide);
    panel->OnCommand(4, reinterpret_cast<WPARAM>("TESTAUTOHIDE"), 0);
    EXPECT_FALSE(panel->State() & kStateAutoHide);
}

TEST_F(TaskPanelTest, TheSlideShowCommandRunsTheOptionsAndDiscDialogsInTurn) {
    Start(kTestPanel);
    std::vector<std::string> ran;
    std::vector<int> answers = {2, 2, 0};
    lh::trellui::setModalLoopHook([&](HWND, const char* screen) {
        ran.emplace_back(screen);
        const int answer = answers[ran.size() - 1];
        TrlEndDialogWith(screen, answer);
    });
    Main()->OnCommand(616, 0, 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"bs_slideshowdlg", "bs_write", "bs_slideshowdlg"}));
    // The export copies only the photos the browser shows.
    SlideShowSession* session = SlideShowSession::Instance();
    EXPECT_EQ(session->IsSupportedPhoto("C:\\a.jpg"), 1);
    EXPECT_EQ(session->IsSupportedPhoto("C:\\a.txt"), 0);
}

TEST_F(TaskPanelTest, TheSortPanelShowsWhatTheListReports) {
    Start(kTestPanel);
    FindPanel* find = OpenFind();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(shown(find->Window()));
    // The list reports name order reversed; "b_sort" while the find panel is open.
    SendMessageA(g_BrowserFrame, kMsgSortState, 2, 1);
    Toggle("b_sort", 600);
    SortPanel* sort = Bar()->Sort();
    ASSERT_NE(sort, nullptr);
    EXPECT_FALSE(TrlGetCheck(Bar()->Window(), "b_find"));
    EXPECT_FALSE(shown(find->Window()));
    EXPECT_TRUE(shown(sort->Window()));
    EXPECT_EQ(sort->GetSortKey(), 2);
    EXPECT_TRUE(TrlGetCheck(sort->Window(), "c_reverse"));
    // The bar grew to hold the panel.
    EXPECT_GE(inParent(Bar()->Window()).bottom, inParent(Bar()->Window()).top + inParent(sort->Window()).bottom);

    // A search began: no key, no reverse order, in the panel and in the bar.
    SendMessageA(g_BrowserFrame, kMsgSortState, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(sort->GetSortKey(), -1);
    EXPECT_FALSE(TrlGetCheck(sort->Window(), "c_reverse"));
    EXPECT_EQ(Bar()->SortKey(), -1);
    int32_t asked = 7;
    SendMessageA(g_BrowserFrame, kMsgGetSortKey, 0, reinterpret_cast<LPARAM>(&asked));
    EXPECT_EQ(asked, -1);

    struct Case {
        int key, reverse, keyAfter, reverseAfter;
    };
    // From key 1 reversed: reverse -1 clears the radios only; key 4 clears both.
    const Case cases[] = {{1, 1, 1, 1}, {0, -1, -1, 1}, {3, 1, 3, 1}, {4, 0, -1, 0}, {-1, 1, -1, 1}};
    for (const Case& c : cases) {
        sort->SetSortState(c.key, c.reverse);
        EXPECT_EQ(sort->GetSortKey(), c.keyAfter) << c.key << "," << c.reverse;
        EXPECT_EQ(TrlGetCheck(sort->Window(), "c_reverse"), c.reverseAfter) << c.key << "," << c.reverse;
    }
    // The panel's clicks set the bar's key and flip its order.
    Main()->OnCommand(603, 0, 0);
    EXPECT_EQ(Bar()->SortKey(), 1);
    const int before = Bar()->Reverse();
    Main()->OnCommand(606, 0, 0);
    EXPECT_EQ(Bar()->Reverse(), !before);

    // Disabling "b_sort" hides its panel; disabling "b_find" leaves the find panel open.
    Bar()->EnableToggle(0, 0);
    EXPECT_FALSE(shown(sort->Window()));
    EXPECT_FALSE(TrlGetCheck(Bar()->Window(), "b_sort"));
    EXPECT_FALSE(IsWindowEnabled(BarControl("b_sort")));
    Bar()->EnableToggle(0, 1);
    OpenFind();
    Bar()->EnableToggle(1, 0);
    EXPECT_TRUE(shown(find->Window()));
    EXPECT_FALSE(IsWindowEnabled(BarControl("b_find")));
}

// Each panel the bar is asked to show is already inside the bar when it
// shows: a panel drawn below the bar's old bottom would take no click there,
// the task panel behind it would (a click on the look-in arrow lost).
namespace {
HWND g_barWindow = nullptr;
std::vector<std::pair<RECT, RECT>> g_shownPanels;  // the panel's and the bar's rectangles, on the screen
LRESULT CALLBACK recordPanelShown(int code, WPARAM wParam, LPARAM lParam) {
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && cwp->message == WM_SHOWWINDOW && cwp->wParam && g_barWindow &&
        GetParent(cwp->hwnd) == g_barWindow) {
        RECT panel = {}, bar = {};
        GetWindowRect(cwp->hwnd, &panel);
        GetWindowRect(g_barWindow, &bar);
        g_shownPanels.emplace_back(panel, bar);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

TEST_F(TaskPanelTest, APanelShowsOnlyOnceTheBarHoldsIt) {
    Start(kTestPanel);
    g_barWindow = Bar()->Window();
    g_shownPanels.clear();
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, &recordPanelShown, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    // The find panel made and shown, the sort panel in its place, then the find panel again.
    ASSERT_NE(OpenFind(), nullptr);
    Toggle("b_sort", 600);
    Toggle("b_find", 601);
    UnhookWindowsHookEx(hook);
    g_barWindow = nullptr;
    ASSERT_GE(g_shownPanels.size(), 3u);
    for (const auto& [panel, bar] : g_shownPanels) {
        EXPECT_GE(panel.top, bar.top);
        EXPECT_LE(panel.bottom, bar.bottom) << "the panel stood below the bar's bottom when it showed";
    }
}

TEST_F(TaskPanelTest, TheFindPanelsFormMakesTheRequest) {
    Start(kTestPanel);
    FindPanel* find = OpenFind();
    ASSERT_NE(find, nullptr);
    HWND window = find->Window(), button = TrlFindControl(window, "b_find");
    char text[MAX_PATH] = "";
    GetWindowTextA(find->SearchEditWindow(), text, MAX_PATH);
    EXPECT_STREQ(text, "*");
    // "*" with both options clear: the find button stays disabled until an option is on.
    Main()->OnCommand(610, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(button));
    TrlSetCheck(window, "c_searchname", 1);
    Main()->OnCommand(609, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(button));
    TrlSetComboText(window, "cmb_lookin", "  | |");
    Main()->OnCommand(610, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(button));

    // The album name takes no slash, colon or full stop, typed or pasted.
    HWND album = find->AlbumEditWindow();
    ASSERT_NE(album, nullptr);
    for (char c : std::string("a/.b:c"))
        SendMessageA(album, WM_CHAR, static_cast<unsigned char>(c), 0);
    GetWindowTextA(album, text, MAX_PATH);
    EXPECT_STREQ(text, "abc");
    SetWindowTextA(album, "a/b:c");
    Main()->OnCommand(610, 0, 0);
    GetWindowTextA(album, text, MAX_PATH);
    EXPECT_STREQ(text, "abc");
    // 2114: the name trimmed; blanks answer empty, no buffer answers 0.
    SetWindowTextA(album, "  Trip  ");
    char name[8] = "x";
    EXPECT_EQ(SendMessageA(g_BrowserFrame, kMsgAlbumName, reinterpret_cast<WPARAM>(name), sizeof name), 1);
    EXPECT_STREQ(name, "Trip");
    SetWindowTextA(album, "   ");
    EXPECT_EQ(SendMessageA(g_BrowserFrame, kMsgAlbumName, reinterpret_cast<WPARAM>(name), sizeof name), 1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(find->OnBrowserMessage(nullptr, kMsgAlbumName, 0, 8), 0);
    // "b_savealbum" saves the list under the name, and only with a name.
    static std::vector<std::string> saved;
    saved.clear();
    SetSearchAlbumSaver([](PhotoList*, const char* album) {
        saved.emplace_back(album);
        return 1;
    });
    Main()->OnCommand(615, 0, 0);
    SetWindowTextA(album, " Trip ");
    Main()->OnCommand(615, 0, 0);
    SetSearchAlbumSaver(nullptr);
    EXPECT_EQ(saved, (std::vector<std::string>{"Trip"}));

    // Two folders typed with a bar make roots each ended by one.
    TrlSetComboText(window, "cmb_lookin", " A|B ");
    Main()->OnCommand(612, 0, 0);
    EXPECT_EQ(find->Roots(), "A|B");
    SearchRequest request = {};
    ASSERT_EQ(Panel()->GetSearchRequest(&request), 1);
    EXPECT_STREQ(request.roots, "A|B|");
    EXPECT_STREQ(request.text, "*");
    EXPECT_EQ(request.matchNames, 1);
    EXPECT_EQ(request.matchDescriptions, 0);
    EXPECT_EQ(find->LastFindPath(), "A|B");

    // A long path shows as "..." and its tail; the roots keep it whole.
    std::string longPath = "Z:\\" + std::string(40, 'a') + "\\" + std::string(40, 'b') + "\\tail";
    TrlSetComboText(window, "cmb_lookin", longPath.c_str());
    Main()->OnCommand(612, 0, 0);
    EXPECT_EQ(find->Roots(), longPath);
    char combo[MAX_PATH] = "";
    TrlGetComboText(window, "cmb_lookin", combo, MAX_PATH);
    std::string seen = combo;
    ASSERT_GT(seen.size(), 3u);
    EXPECT_EQ(seen.substr(0, 3), "...");
    EXPECT_EQ(longPath.substr(longPath.size() - (seen.size() - 3)), seen.substr(3));

    // After a search in an album folder the list's last item reads the albums node.
    char temp[MAX_PATH] = "";
    ASSERT_TRUE(GetAlbumsTempFolder(temp));
    TrlSetComboText(window, "cmb_lookin", (std::string(temp) + "\\Trip").c_str());
    Main()->OnCommand(612, 0, 0);
    ASSERT_EQ(Panel()->GetSearchRequest(&request), 1);
    Main()->OnSkinNotify(nullptr, 3128, reinterpret_cast<WPARAM>("cmb_lookin_lst"), 0);
    const int count = TrlComboGetCount(window, "cmb_lookin");
    ASSERT_GT(count, 2);
    char last[MAX_PATH] = "";
    TrlComboGetItemText(window, "cmb_lookin", count - 1, last, MAX_PATH);
    EXPECT_EQ(std::string(last), resString(88));
}

TEST_F(TaskPanelTest, BrowsingPicksAFolderAndTheLastPlaceIsKept) {
    Start(kTestPanel);
    FindPanel* find = OpenFind();
    ASSERT_NE(find, nullptr);
    fs::path picked = Sandbox() / "Picked";
    fs::create_directories(picked);
    std::vector<headless::CommonDialogCall> calls;
    headless::setCommonDialogHook([&](const headless::CommonDialogCall& call) {
        calls.push_back(call);
        headless::CommonDialogAnswer answer;
        answer.action = headless::CommonDialogAnswer::Action::Ok;
        answer.paths = {WindowsPath(picked)};
        return answer;
    });
    TrlSetComboText(find->Window(), "cmb_lookin", resString(1554).c_str());
    Main()->OnCommand(612, 0, 0);
    ASSERT_EQ(calls.size(), 1u);
    // Folders only: the dialog must let a folder through.
    EXPECT_EQ(calls[0].flags, static_cast<DWORD>(BIF_RETURNONLYFSDIRS));
    EXPECT_EQ(find->Roots(), WindowsPath(picked) + "\\");
    EXPECT_EQ(LookInPreviousChoice(), WindowsPath(picked) + "\\");
    // Cancelled: the previous choice stays in the combo.
    headless::setCommonDialogHook([](const headless::CommonDialogCall&) {
        headless::CommonDialogAnswer answer;
        answer.action = headless::CommonDialogAnswer::Action::Cancel;
        return answer;
    });
    TrlSetComboText(find->Window(), "cmb_lookin", resString(1554).c_str());
    Main()->OnCommand(612, 0, 0);
    EXPECT_EQ(find->Roots(), WindowsPath(picked) + "\\");

    // A place saved that went away falls back to "My Pictures"; a node name is kept.
    const fs::path gone = Sandbox() / "FindPlaceGone";
    fs::remove_all(gone);
    struct Case {
        std::string saved, expected;
    };
    const Case cases[] = {{WindowsPath(gone), resString(91)},
                          {resString(88), resString(88)},
                          {WindowsPath(picked), WindowsPath(picked)},
                          {"", resString(91)}};
    for (const Case& c : cases) {
        WriteIni("USER", "LAST_FIND_PATH", c.saved.c_str());
        FindPanel panel;
        EXPECT_EQ(panel.LastFindPath(), c.expected) << c.saved;
    }
    SearchRequest request = {};
    ASSERT_EQ(Panel()->GetSearchRequest(&request), 1);
    // The panel goes with the main screen and writes the place it searched.
    ScreenSet().Clear();
    EXPECT_EQ(ReadIni("USER", "LAST_FIND_PATH"), WindowsPath(picked) + "\\");
}

// The whole main window as the program shows it, after the screen handed out
// its backgrounds again.
void shoot(HWND main, const char* file) {
    SendMessageA(g_BrowserFrame, kMsgRefresh, 1, 0);
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    Pump();
    fs::create_directories(LH_SCREENSHOT_DIR);
    const fs::path shot = fs::path(LH_SCREENSHOT_DIR) / file;
    fs::remove(shot);
    EXPECT_TRUE(headless::writeWindowPng(main, shot.c_str()));
    EXPECT_GT(fs::file_size(shot), 0u);
}

TEST_F(TaskPanelTest, ScreenshotOfThePanelWithAnOpenHeaderAndTheSortPanel) {
    Start(nullptr);
    TaskPanel* panel = Panel();
    // The module's own file: five view-mode radios, 1 to 5, and two headers.
    int radios = 0;
    for (ControlPanelItem* item = panel->Tree()->NextItem(nullptr, 1); item; item = panel->Tree()->NextItem(item, 1))
        if ((item->style & ControlPanelItem::kKindMask) == 2) {
            EXPECT_EQ(item->lParam1, ++radios);
        }
    EXPECT_EQ(radios, 5);
    EXPECT_STREQ(panel->Tree()->AutoHide(), "PANELAUTOHIDE");
    // A view-mode radio chosen switches the screen to its value; the screen's switch checks the radio.
    const char* big = "PANELBUTTON00_1";
    TrlCheckRadio(panel->Window(), big);
    Main()->OnSkinNotify(nullptr, TRLN_RADIO, reinterpret_cast<WPARAM>(big), 0);
    Pump();
    EXPECT_EQ(panel->SelectedValue(), 2);
    EXPECT_EQ(Main()->ViewMode(), 2);
    Main()->SetViewMode(2, 3);
    EXPECT_TRUE(TrlIsRadioChecked(panel->Window(), "PANELBUTTON00_2"));
    ClickHeader("PANELBUTTON0_1");
    EXPECT_TRUE(shown(panel->ItemWindow("PANELBUTTON01_0")));
    Toggle("b_sort", 600);
    ASSERT_NE(Bar()->Sort(), nullptr);
    EXPECT_TRUE(shown(Bar()->Sort()->Window()));
    shoot(main_, "browser_task_panel_host.png");
}

TEST_F(TaskPanelTest, ScreenshotOfASearchResultWithItsTitleAndAlbumName) {
    fs::path folder = Sandbox() / "SearchShot";
    fs::create_directories(folder);
    writePhoto(folder / "holiday1.jpg", 0x40);
    writePhoto(folder / "holiday2.jpg", 0x80);
    writePhoto(folder / "garden.jpg", 0xC0);
    // The album library of the product answers where albums are kept.
    fs::path dist = fs::canonical(fs::path(LH_SCREENSHOT_DIR).parent_path() / "tests" / "LhRes.dll").parent_path();
    browser_testing::SetFoliosetLibraryPath(WindowsPath(dist / "Folioset.DLL").c_str());
    Start(nullptr);
    FindPanel* find = OpenFind();
    ASSERT_NE(find, nullptr);
    SetWindowTextA(find->SearchEditWindow(), "holiday");
    TrlSetCheck(find->Window(), "c_searchname", 1);
    Main()->OnCommand(609, 0, 0);
    TrlSetComboText(find->Window(), "cmb_lookin", WindowsPath(folder).c_str());
    Main()->OnCommand(612, 0, 0);
    ASSERT_TRUE(IsWindowEnabled(TrlFindControl(find->Window(), "b_find")));
    Main()->OnCommand(607, 0, 0);
    PhotoList* list = Main()->List();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 1000 && list->IsSearching(); ++i) {
        Pump();
        Sleep(5);
    }
    Pump();
    EXPECT_EQ(list->GetCount(), 2);
    // The options were off while the search ran and are on again.
    EXPECT_TRUE(IsWindowEnabled(TrlFindControl(find->Window(), "c_searchname")));
    auto* title = dynamic_cast<ThumbTitlePanel*>(Main()->TitlePanel(0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(0), resString(1555) + "holiday");
    char name[MAX_PATH] = "";
    GetWindowTextA(find->AlbumEditWindow(), name, MAX_PATH);
    EXPECT_EQ(std::string(name).substr(0, 7), "holiday");
    EXPECT_TRUE(shown(TrlFindControl(find->Window(), "b_savealbum")));
    shoot(main_, "browser_search_host.png");
}

// A panel moved away and back looks as it did when it was new: it draws its
// items itself, whatever background the screen hands it after the move.
TEST_F(TaskPanelTest, APanelMovedAndBackLooksAsNew) {
    Start(nullptr);
    HWND panel = Panel()->Window();
    RECT client = {};
    GetClientRect(Main()->Window(), &client);
    auto capture = [&] {
        RedrawWindow(Main()->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        RECT r = {};
        GetWindowRect(panel, &r);
        std::vector<COLORREF> pixels;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.push_back(headless::screenPixel(x, y));
        return pixels;
    };
    const std::vector<COLORREF> fresh = capture();
    ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgRelayout, 1, MAKELPARAM(client.right - 150, client.bottom - 100));
    Pump();
    ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgRelayout, 1, MAKELPARAM(client.right, client.bottom));
    Pump();
    const std::vector<COLORREF> back = capture();
    ASSERT_EQ(back.size(), fresh.size());
    RECT r = {};
    GetWindowRect(panel, &r);
    const int width = r.right - r.left;
    int differ = 0, first = -1;
    for (std::size_t i = 0; i < back.size(); ++i)
        if (back[i] != fresh[i]) {
            ++differ;
            if (first < 0)
                first = static_cast<int>(i);
        }
    EXPECT_EQ(differ, 0) << "first at " << (first % width) << "," << (first / width);
}

// The hover timer over a closed header opens it, as a click would; over
// anything else it only stops.
TEST_F(TaskPanelTest, TheHoverTimerOverAHeaderOpensIt) {
    Start(kTestPanel);
    TaskPanel* panel = Panel();
    HWND header = panel->ItemWindow("PANELBUTTON0_1");
    ASSERT_NE(header, nullptr);
    RECT r = {};
    GetWindowRect(Panel()->ItemWindow("PANELBUTTON00_0"), &r);
    headless::mouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(panel->Window(), WM_TIMER, 1004, 0);
    Pump();
    EXPECT_EQ(panel->ItemWindow("PANELBUTTON01_0"), nullptr) << "a radio is no header";
    GetWindowRect(header, &r);
    headless::mouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(panel->Window(), WM_TIMER, 1004, 0);
    Pump();
    EXPECT_TRUE(TrlGetCheck(panel->Window(), "PANELBUTTON0_1"));
    EXPECT_TRUE(shown(panel->ItemWindow("PANELBUTTON01_0")));
}

}  // namespace
}  // namespace shell_test
