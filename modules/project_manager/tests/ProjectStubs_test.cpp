// The whole project manager over recording project modules 12 ("Calendar"),
// 13 ("Folivra") and 16 ("KRV"), which it loads from the project-types folder
// beside this test program: leaving and coming back, the never-show start,
// hand-overs, the menu, the settings files, and the main screen with its
// folder panel, control panel and combo box.
#include "StubHost.h"

#include "win32/headless.h"
#include "win32/headless_input.h"

namespace project_stub_test {

// The cases drive the manager from outside and compare what it leaves behind. Input comes from ini
// files, shared values, window messages and module switches. Results are read from the calls the
// stubs recorded, the current type, the windows and the profile entries. All cases but the
// hand-over one use Enter, which also runs the posted work, since the default type becomes current
// only there. Coming back needs a real departure first, so cases switch to one of the plain
// modules 1, 2, 6 or 11 in between.
TEST_F(StubHost, TheFirstActivationLoadsEveryTypeLeavesPathAloneAndPreparesTheFolders) {
    // A known value is set before the modules load, so any change made while loading them shows in
    // the comparison below.
    SetEnvironmentVariableA("PATH", "/usr/bin:/bin");
    // ForPrint keeps its subfolders and loses its files on every activation.
    std::string forPrint = userFolder("Projects\\ForPrint\\");
    // The folder and the file form a pair: after activation the file must be gone and the folder
    // must still exist, so deleting the whole tree would fail too.
    CreateFolderChain((forPrint + "kept\\").c_str());
    writeFile(forPrint + "Project0.jpg", "page");
    Enter();
    char path[512] = "";
    GetEnvironmentVariableA("PATH", path, sizeof path);
    EXPECT_STREQ(path, "/usr/bin:/bin");
    SOBJProject* projects = project::TheModule()->Projects();
    ASSERT_NE(projects, nullptr);
    std::vector<long> order;
    for (ProjectModule* m : projects->Display())
        order.push_back(m->GetRegID());
    // This is the order of projectlist.xml as the fixture's SetUp writes it, not an order of
    // loading.
    EXPECT_EQ(order, (std::vector<long>{12, 13, 16}));
    EXPECT_EQ(GetFileAttributesA((forPrint + "Project0.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((forPrint + "kept").c_str()), INVALID_FILE_ATTRIBUTES);
    // The project modules' recent list and the wizard's are one file.
    char engines[MAX_PATH] = "";
    GetProjectsIniPath(engines);
    EXPECT_STREQ(project::ProjectsIniPath(), engines);
    // Four files must carry the mark although only three types are displayed, so writing it must
    // not depend on the list of displayed types.
    for (const char* file : {"Fv\\Folivra.ini", "Calendar\\Calendar.ini", "Vtx\\Cardsmith.ini", "KRV\\KRV.ini"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(profile("DEFAULT", "FromModule", userFolder(file)), "1");
    }
}

TEST_F(StubHost, NeverShowMakesTheDefaultTypeCurrentAndStartsItsWizardOnEveryActivation) {
    // SetUp left DefaultProj empty, so the name has to be in the file before Enter activates the
    // manager.
    WritePrivateProfileStringA("Wizard Panel", "DefaultProj", "Folivra", project::ProjectsIniPath());
    Enter();
    ASSERT_EQ(Current(), Stub(13));
    EXPECT_EQ(Stub(13)->Count("StartProjectWizard"), 1);
    // The manager has to be left first, because the second wizard start is tied to a new
    // activation. The stub's record is not cleared, so the count goes from 1 to 2.
    ASSERT_EQ(director_->SwitchModule(Other(1)), 1);
    Enter();
    EXPECT_EQ(Stub(13)->Count("StartProjectWizard"), 2) << "a current type's wizard starts again";
    EXPECT_EQ(profile("Wizard Panel", "DefaultProj", project::ProjectsIniPath()), "Folivra");
}

TEST_F(StubHost, LeavingRendersPagesOnlyForPrintAndShareAndNotWhileClosing) {
    Enter();
    FakeProjectModule* calendar = Stub(12);
    ASSERT_EQ(Current(), calendar);
    struct Case {
        long next;
        int closing;
        int renders;
    };
    // Modules 6 and 11 expect one rendering when the closing flag is 0 and none when it is 1.
    // Modules 1 and 2 expect none even without closing.
    for (Case c : {Case{6, 0, 1}, Case{11, 0, 1}, Case{1, 0, 0}, Case{2, 0, 0}, Case{6, 1, 0}, Case{11, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.next) + (c.closing ? " closing" : ""));
        // Shared value 6 carries the closing flag and must be set before the switch, as the
        // decision to render falls while leaving.
        InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE2, SVS_SET, 6, c.closing);
        // Dropping the earlier record leaves only the calls made by this one switch to be counted.
        calendar->calls.clear();
        ASSERT_EQ(director_->SwitchModule(Other(c.next)), 1);
        EXPECT_EQ(calendar->Count("ExportPagesForOutput"), c.renders);
        // The flag is put back before Enter, so that neither the return nor the next round runs as
        // if the program were closing.
        InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE2, SVS_SET, 6, 0);
        Enter();
    }
}

TEST_F(StubHost, ComingBackEmptiesRefillsOrKeepsTheHandedPhotos) {
    // The manager fills in a pointer to its items and their number. The strings are copied at
    // once, so the result doesn't depend on what later happens to the manager's list.
    auto handed = [&] {
        char** items = nullptr;
        int count = 0;
        SendProjectManager(PRJ_HANDEDPHOTOS, &items, &count);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back(items[i]);
        return out;
    };
    const std::vector<std::string> photos{"Z:\\p\\a.jpg", "Z:\\p\\b.jpg"};
    ASSERT_EQ(director_->SwitchModule(Other(1)), 1);
    // The last three of the five entries are the folder, the subfolder key and its value, which
    // leaves 5 - 3 = 2 photos.
    FillFileList({photos[0], photos[1], "Z:\\p", "IncludeSubFolder=", "0"});
    Enter();
    EXPECT_EQ(handed(), photos) << "from the browser: all but the last three entries";
    ASSERT_EQ(director_->SwitchModule(Other(2)), 1);
    Enter();
    EXPECT_EQ(handed(), photos) << "from enhance: kept";
    ASSERT_EQ(director_->SwitchModule(Other(6)), 1);
    Enter();
    EXPECT_TRUE(handed().empty()) << "from print: emptied";
}

TEST_F(StubHost, HandOversReachOnlyTheCurrentManagerAndWaitForTheDefaultProject) {
    // Right after the first activation no type is current yet: the photos wait.
    ASSERT_EQ(director_->SwitchModule(Manager()), 1);
    writeHandOver({"Z:\\in\\a.jpg", "Z:\\in\\b.jpg"});
    SendMessageA(main_, WM_COMMAND, 1011, 0);
    // The pump lets the default type become current, and only then are the two waiting photos
    // added to it.
    shell_test::Pump();
    ASSERT_EQ(Current(), Stub(12));
    EXPECT_EQ(Stub(12)->added, (std::vector<std::string>{"Z:\\in\\a.jpg", "Z:\\in\\b.jpg"}));

    // Nothing reaches a project while another module is current.
    ASSERT_EQ(director_->SwitchModule(Other(1)), 1);
    writeHandOver({"Z:\\in\\c.jpg"});
    SendMessageA(main_, WM_COMMAND, 1011, 0);
    // The count stays at the two photos from before, so c.jpg was not passed on.
    EXPECT_EQ(Stub(12)->added.size(), 2u);

    // A project handed over: its header's module 0 is the calendar.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string prj = std::string(temp) + "old.prj";
    // All 80 bytes start as zero and only the first four are overwritten, so the module number in
    // the header reads 0. The zero bytes reach the file because writeFile goes by the string's
    // size.
    std::string header(80, '\0');
    const uint32_t mark = 0x41504446u;
    std::memcpy(header.data(), &mark, 4);
    writeFile(prj, header);
    WritePrivateProfileStringA("TransferFile", "HasPRJ", "1", GetIniFilePath());
    WritePrivateProfileStringA("TransferFile", "SpecFile", prj.c_str(), GetIniFilePath());
    // Module 1 is still current here. Unlike the photos above, a handed-over project brings the
    // manager to the front and is opened in the calendar.
    EXPECT_EQ(InterfaceMOD(9, 0x80000010u, 0, 0, 0), 1);
    EXPECT_EQ(director_->GetCurModule(), Manager());
    EXPECT_EQ(Stub(12)->opened, prj);

    // No photos and no folder: the mini browser is shown an empty path.
    writeHandOver({});
    // The empty hand-over also removed the SpecFile entry and reset HasPRJ to 0, so the project
    // from the step above is not opened again.
    SendMessageA(main_, WM_COMMAND, 1011, 0);
    auto opened = mini_->CallsOf(24);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().text, "");
}

TEST_F(StubHost, TheAddPhotoPairAndTheCalendarGreyFollowTheCurrentType) {
    Enter();
    // The answer comes back through the pointer passed as a long. Here 2 means greyed, 1 ticked
    // and 0 neither; the initial -1 would show that nothing was written.
    auto state = [&](long item) {
        int value = -1;
        Manager()->Interface(IFM_MENU, 12, item, reinterpret_cast<long>(&value));
        return value;
    };
    ASSERT_EQ(Current(), Stub(12));
    EXPECT_EQ(state(13), 2) << "the calendar takes no added photos";
    EXPECT_EQ(state(14), 2);
    ASSERT_EQ(SendProjectManager(PRJ_MAKECURRENT, Stub(13)), 0);
    EXPECT_EQ(state(13), 0);
    char text[MAX_PATH] = "";
    // Choosing item 14 stores mode 0 and choosing item 15 stores mode 1, and the two states follow
    // as a pair: 1 and 0, then 0 and 1.
    Manager()->Interface(IFM_MENU, 9, 14, reinterpret_cast<long>(text));
    EXPECT_EQ(profile("AddPhotoMode", "Mode", project::ProjectsIniPath()), "0");
    EXPECT_EQ(state(14), 1);
    EXPECT_EQ(state(15), 0);
    Manager()->Interface(IFM_MENU, 9, 15, reinterpret_cast<long>(text));
    EXPECT_EQ(profile("AddPhotoMode", "Mode", project::ProjectsIniPath()), "1");
    EXPECT_EQ(state(14), 0);
    EXPECT_EQ(state(15), 1);
    auto ticks = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_MENU, 11);
    // Two choices were made and each sends two calls, one per item, which gives at least 4.
    ASSERT_GE(ticks.size(), 4u) << "each choice ticks one item and clears the other";
    EXPECT_EQ(ticks.back().w, 0) << "the last call clears item 14";
    // Both items turn grey for this type although mode 1 was just stored, so the type's answer
    // goes before the saved choice.
    ASSERT_EQ(SendProjectManager(PRJ_MAKECURRENT, Stub(16)), 0);
    EXPECT_EQ(state(14), 2);
    EXPECT_EQ(state(15), 2);
}

TEST_F(StubHost, TheFolderPanelDocksAutoHidesAndKeepsItsStateInValueTwo) {
    // Starting from zero gives the defaults checked below: docked, no auto-hide, and a width of
    // 150.
    SetSharedValue(2, 0);
    Enter();
    project::ProjectMainScreen* screen = Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Docked(), 1);
    EXPECT_EQ(screen->FolderAutoHide(), 0);
    EXPECT_EQ(screen->PanelWidth(), 150);
    // The frame starts 11 pixels after the panel's width: 150 + 11 = 161. The later positions keep
    // that distance, such as 170 + 11 = 181.
    EXPECT_EQ(FrameLeft(), 161);
    HWND frame = project::ProjectFrameWindow();

    SendMessageA(frame, project::kFrameAutoHide, 1, 0);
    EXPECT_EQ(FrameLeft(), 0) << "the project area starts at the work window's edge";
    int left = -1;
    SendMessageA(frame, project::kFrameLeftOffset, WPARAM(&left), 0);
    EXPECT_EQ(left, 0);
    SendMessageA(frame, project::kFrameTogglePanel, 2, 0);
    EXPECT_EQ(screen->Docked(), 1) << "showing or hiding is ignored while auto-hide is on";
    SendMessageA(frame, project::kFrameAutoHide, 0, 0);
    EXPECT_EQ(FrameLeft(), 161);

    // A value of 3 hides the panel and 1 shows it again at its former width, since the frame
    // returns to 161.
    SendMessageA(frame, project::kFrameTogglePanel, 3, 0);
    EXPECT_EQ(screen->Docked(), 0);
    EXPECT_EQ(FrameLeft(), 0);
    SendMessageA(frame, project::kFrameTogglePanel, 1, 0);
    EXPECT_EQ(FrameLeft(), 161);

    // The separator moves the frame within its range; the panel takes the width.
    SendMessageA(screen->GetHwnd(), kMsgSplitterMoved, 0, 20);
    EXPECT_EQ(FrameLeft(), 181);
    EXPECT_EQ(screen->PanelWidth(), 170);
    // A move by 200 from 181 would give 381, but the frame stops at 199, so the width is 199 - 11
    // = 188.
    SendMessageA(screen->GetHwnd(), kMsgSplitterMoved, 0, 200);
    EXPECT_EQ(FrameLeft(), 199);

    ASSERT_EQ(director_->SwitchModule(Other(1)), 1);
    EXPECT_EQ(SharedValue(2), 1 | 188L << 16) << "docked, no auto-hide, the width";
    // The low bits hold docked (1) and auto-hide (2), and the upper word holds the width. The
    // shift binds tighter than the or, so this is 120 * 65536 + 3. It must be set after leaving,
    // because leaving writes the value itself.
    SetSharedValue(2, 2 | 1 | 120L << 16);
    Enter();
    EXPECT_EQ(screen->FolderAutoHide(), 1);
    EXPECT_EQ(screen->PanelWidth(), 120);
}

// The pointer rests on the separator at the end of a drag: the hovered bar
// keeps the panel edge's colour, at its first place and after a move.
TEST_F(StubHost, TheHoveredSeparatorKeepsItsColour) {
    SetSharedValue(2, 0);
    Enter();
    project::ProjectMainScreen* screen = Screen();
    ASSERT_NE(screen, nullptr);
    SplitterWnd* separator = screen->Separator();
    ASSERT_NE(separator, nullptr);
    const COLORREF strip = RGB(0xB4, 0xC3, 0xDC);
    // The first round tests the bar where it was created; the second moves it by 30 before
    // looking.
    for (int distance : {0, 30}) {
        if (distance)
            SendMessageA(screen->GetHwnd(), kMsgSplitterMoved, 0, distance);
        RECT bar{};
        GetWindowRect(separator->GetHwnd(), &bar);
        const POINT middle{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
        lh::win32::headless::mouseMove(middle.x, middle.y);
        shell_test::Pump();
        // The hover state is asserted before the colour, otherwise a pointer that missed the bar
        // would let the colour check pass for the wrong reason.
        ASSERT_TRUE(separator->IsHot()) << distance;
        EXPECT_EQ(lh::win32::headless::screenPixel(middle.x, middle.y), strip) << distance;
        // The pointer leaves the bar, so the next round enters it afresh.
        lh::win32::headless::mouseMove(bar.right + 40, middle.y);
        shell_test::Pump();
    }
    // The simulated pointer is shared by the whole process and would otherwise carry over into
    // later cases.
    lh::win32::headless::resetInputState();
}

TEST_F(StubHost, TheControlPanelNamesTheTypesAutoHidesAndCollapsesBeforeASwitch) {
    Enter();
    project::ProjectControlPanel* panel = Screen()->Panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->Tree(), nullptr);
    std::vector<std::string> subContent;
    std::string content;
    for (ControlPanelItem* item = panel->Tree()->NextItem(nullptr, 1); item; item = panel->Tree()->NextItem(item, 1)) {
        if (std::strcmp(item->tag, "Content") == 0)
            content = item->text;
        if (std::strcmp(item->tag, "SubContent") == 0)
            subContent.push_back(item->text);
    }
    EXPECT_EQ(content, "Calendar");
    EXPECT_EQ(subContent, (std::vector<std::string>{"Calendar", "Folivra", "KRV"}));

    HWND window = panel->GetHwnd();
    ASSERT_TRUE(IsWindowVisible(window));
    // The event goes straight to the panel, so both the panel's own flag and the drawn check mark
    // must follow from it.
    panel->Event(project::kEventCheckBox, panel->AutoHideName(), 1);
    EXPECT_EQ(panel->AutoHide(), 1);
    EXPECT_EQ(TrlGetCheck(window, panel->AutoHideName()), 1);
    auto told = Stub(12)->calls;
    // A click on the third type's item while the panel auto-hides: collapsed first.
    ControlPanelItem* krv = nullptr;
    // The search has to run before the switch: the Content heading still reads "Calendar" now, but
    // takes the name "KRV" afterwards and would match as well.
    for (ControlPanelItem* item = panel->Tree()->NextItem(nullptr, 1); item; item = panel->Tree()->NextItem(item, 1))
        if (std::strcmp(item->text, "KRV") == 0)
            krv = item;
    ASSERT_NE(krv, nullptr);
    // The item's name is passed as a pointer. SendMessageA returns only after the command is
    // handled, so the results can be checked without a pump.
    SendMessageA(project::ProjectFrameWindow(), WM_COMMAND, reinterpret_cast<WPARAM>(krv->name), 0);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(IsWindowVisible(Screen()->RightTab()->GetHwnd()));
    EXPECT_EQ(Current(), Stub(16));
    EXPECT_STREQ(krv->parent->text, "KRV");

    // The pointer in the strip at the right edge brings the panel back.
    RECT screen{};
    GetWindowRect(Screen()->GetHwnd(), &screen);
    SetCursorPos(screen.right - 3, (screen.top + screen.bottom) / 2);
    // The check is called directly, so the case need not wait for anything to trigger it.
    Screen()->WatchPointer();
    EXPECT_TRUE(IsWindowVisible(window));
    SetCursorPos(screen.left + 40, (screen.top + screen.bottom) / 2);
    Screen()->WatchPointer();
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(StubHost, TheComboListsTheTypesAndAChoiceAsksTheOpenProjectFirst) {
    Enter();
    project::ProjectControlPanel* panel = Screen()->Panel();
    HWND combo = TrlFindScreen("proj_combobox");
    ASSERT_NE(combo, nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < TrlComboGetCount(combo, "SelectPrj"); ++i) {
        char text[MAX_PATH] = "";
        TrlComboGetItemText(combo, "SelectPrj", i, text, MAX_PATH);
        items.push_back(text);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"    Calendar", "  Folivra", "KRV"}));
    // Half of what the widest text leaves of the combo screen, less two.
    HDC dc = GetDC(combo);
    HFONT font = CreateFontIndirectA(&Screen()->Font());
    HGDIOBJ old = SelectObject(dc, font);
    SIZE widest{};
    // The length 12 counts the four leading spaces and the eight letters. The text is measured in
    // the screen's own font, as another font would give another width.
    GetTextExtentPoint32A(dc, "    Calendar", 12, &widest);
    // The old font goes back into the device context before the new one is deleted, since a font
    // must not be deleted while selected.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(combo, dc);
    RECT whole{};
    GetClientRect(combo, &whole);
    // With a client width of 200 and a text 80 wide, this would be (200 - 80) / 2 - 2 = 58.
    EXPECT_EQ(panel->DropWidth(), (whole.right - widest.cx) / 2 - 2);

    // The control panel's button drops the list with the current type marked.
    panel->DropDownList();
    HWND list = TrlGetComboListWindow(combo, "SelectPrj");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(TrlComboGetSelection(combo, "SelectPrj", nullptr, 0), 0);
    // The point lies far outside the list, and 30000 still fits a signed 16-bit coordinate, so it
    // doesn't turn negative.
    SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(30000, 30000));
    EXPECT_FALSE(IsWindowVisible(combo)) << "the box hides with its list";
    // A choice asks the open project first.
    Stub(12)->saveAnswer = 0;
    project::ChooseProjectType(2);
    EXPECT_EQ(Current(), Stub(12)) << "the open project asked to stay";
    EXPECT_EQ(Stub(12)->Count("QuerySaveChanges"), 1);
    Stub(12)->saveAnswer = 1;
    project::ChooseProjectType(2);
    EXPECT_EQ(Current(), Stub(16));
    // One start in all shows that the refused choice did not start the wizard.
    EXPECT_EQ(Stub(16)->Count("StartProjectWizard"), 1);

    SendMessageA(project::ProjectFrameWindow(), WM_KEYDOWN, VK_F1, 0);
    auto help = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_HELP, 0);
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help.back().w, 982);
}

}  // namespace project_stub_test
