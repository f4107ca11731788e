// The project manager in the shell's test host: SOBJProject's protocol with
// recording project modules, and the module's activation with the photo book
// loaded from the project-types folder.
#include "FakeProjectModule.h"
#include "ProjectTypeFuzz.h"
#include "corpus_replay.h"
#include "ProjectManagerModule.h"
#include "SOBJProject.h"
#include "ShellHost.h"

#include "commons/SharedObjectIds.h"
#include "project_engine/ProjectFolders.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"
#include "trellui/TrelluiDriver.h"
#include "win32/headless_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace project_test {

using project_engine_test::FakeProjectModule;
using project_engine_test::PlainModule;

namespace {

using project::SOBJProject;

// Subcodes that take a number instead of an address get it cast to a pointer by the caller, as
// with the index in PRJ_DISPLAYENTRY.
long send(unsigned subCode, const void* w = nullptr, const void* l = nullptr) {
    return SendProjectManager(subCode, w, l);
}

bool quitPosted() {
    MSG msg;
    // PM_NOREMOVE leaves a WM_QUIT in the queue, so asking does not change what a later message
    // loop sees.
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// A project file's first 80 bytes: the mark and the type at offset 40.
std::string writeProjectFile(const char* name, int32_t type, bool marked = true) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + name;
    unsigned char header[80] = {};
    // The unmarked variant differs in the first four bytes alone, so a refusal can be put down to
    // the mark and not to the length or the type.
    uint32_t mark = marked ? 0x41504446u : 0x12345678u;
    std::memcpy(header, &mark, 4);
    std::memcpy(header + 40, &type, 4);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    WriteFile(file, header, sizeof header, &wrote, nullptr);
    CloseHandle(file);
    return path;
}

}  // namespace

// Runs each case in the shell's test host with the project library attached. Cases either build
// SOBJProject and recording modules by hand through MakeProjects and AddFake, or go through a real
// activation with director_->SwitchModule.
class ProjectHost : public shell_test::ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        // A fatal assertion in ShellHost::SetUp returns from that function only, so the failure is
        // asked for here before anything is attached to a half-made host.
        ASSERT_FALSE(HasFatalFailure());
        project::ProjectAttach(GetModuleHandleA(nullptr));
        attachedProject_ = true;
        ASSERT_NE(project::TheModule(), nullptr);
        // These cases are about hosting the photo book, not the wizard, which
        // would wait for a user on every activation.
        WritePrivateProfileStringA("Wizard Panel", "NeverShow", "1", project::ProjectsIniPath());
        // Nor the photo book's own wizard, which opens when it becomes current.
        lh::trellui::setModalLoopHook([](HWND, const char* name) {
            if (std::strcmp(name, "folivra_wizarddlg") == 0)
                TrlEndDialog(name);
        });
    }
    void TearDown() override {
        lh::trellui::setModalLoopHook(nullptr);
        ShellHost::TearDown();
        // gtest runs TearDown even when SetUp stopped early; the flag keeps ProjectDetach from
        // running without its ProjectAttach.
        if (attachedProject_)
            project::ProjectDetach();
    }
    // SOBJProject made and registered as the first activation does, without
    // loading the project-types folder.
    SOBJProject* MakeProjects() {
        auto* projects = new SOBJProject;
        EXPECT_EQ(projects->Register(), 1);
        return projects;
    }
    // A recording project module announced to object 24 and registered with the director.
    FakeProjectModule* AddFake(long id, const char* name) {
        auto* fake = new FakeProjectModule(id, name);
        // A refused module is deleted here and the caller gets null. An accepted one is reachable
        // through the director by its number, which is how Forget finds it.
        if (fake->RegisterProject() != 1) {
            delete fake;
            return nullptr;
        }
        return fake;
    }
    void WriteList(SOBJProject* projects, const char* xml) {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        std::string path = std::string(folder) + "projectlist.xml";
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD wrote = 0;
        WriteFile(file, xml, DWORD(std::strlen(xml)), &wrote, nullptr);
        CloseHandle(file);
        // FinishLoad reads the file, so a case has to call WriteList before it. CREATE_ALWAYS
        // replaces the list an earlier case wrote under the same name.
        projects->SetListFile(path);
    }
    // Takes the fake modules 12 and 13 and the object away again, for the next case.
    void Forget(SOBJProject* projects) {
        // The numbers have to be free again, since the next round of a loop adds modules 12 and 13
        // anew and a taken number is refused. Each module is unregistered before it is deleted.
        for (long id : {12L, 13L})
            if (::Module* m = director_->GetModule(id)) {
                m->Unregister();
                delete m;
            }
        projects->Unregister();
        delete projects;
    }
    bool attachedProject_ = false;
};

TEST_F(ProjectHost, ATakenNumberIsRefusedByObject24AndTheDirector) {
    MakeProjects();
    FakeProjectModule* book = AddFake(13, "Folivra");
    ASSERT_NE(book, nullptr);
    // Held by a unique_ptr because neither object 24 nor the director accepts it, so the test has
    // to delete it.
    auto second = std::make_unique<FakeProjectModule>(13, "Other");
    EXPECT_EQ(send(PRJ_REGISTER, second.get()), 1);
    EXPECT_EQ(second->Register(), 0);
    EXPECT_EQ(send(PRJ_REGISTER, nullptr), 1);
    // The second module never got in, yet its number 13 finds the registered book and removes that
    // one. The next call finds no 13 and returns 1.
    EXPECT_EQ(send(PRJ_UNREGISTER, second.get()), 0) << "removal goes by the module's number";
    EXPECT_EQ(send(PRJ_UNREGISTER, second.get()), 1);
}

TEST_F(ProjectHost, TheDisplayOrderFollowsTheListFileOrElseRegistration) {
    struct Case {
        const char* name;
        const char* xml;
        std::vector<long> order;
    };
    // The first case skips the Active element and keeps 13 before 12. The second keeps the
    // duplicate, and one usable entry is enough to leave out module 13. In the last two no entry
    // results, so the registration order 12, 13 applies.
    const Case cases[] = {
        {"listed", "<ProjectList><Project>13</Project><Active>12</Active><Project>12</Project></ProjectList>",
         {13, 12}},
        {"listed twice", "<ProjectList><Project>12</Project><Project>12</Project></ProjectList>", {12, 12}},
        {"nothing registered listed", "<ProjectList><Project>15</Project><Project>9</Project></ProjectList>",
         {12, 13}},
        {"malformed", "<ProjectList><Project>13", {12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SOBJProject* projects = MakeProjects();
        // Registration order is 12 then 13, the reverse of the first list, so that case cannot
        // pass by falling back.
        AddFake(12, "Calendar");
        AddFake(13, "Folivra");
        WriteList(projects, c.xml);
        projects->FinishLoad();
        std::vector<long> order;
        for (ProjectModule* m : projects->Display())
            order.push_back(m->GetRegID());
        EXPECT_EQ(order, c.order);
        int count = -1;
        EXPECT_EQ(send(PRJ_DISPLAYCOUNT, &count), 0);
        EXPECT_EQ(count, int(c.order.size()));
        // Starts as a value that is not null, so the check below shows that the call itself wrote
        // the null.
        ProjectModule* entry = reinterpret_cast<ProjectModule*>(1);
        // With count entries the valid indexes end at count - 1, which makes count the first one
        // past the end.
        EXPECT_EQ(send(PRJ_DISPLAYENTRY, reinterpret_cast<const void*>(intptr_t(count)), &entry), 1);
        EXPECT_EQ(entry, nullptr) << "an index past the end writes null";
        Forget(projects);
    }
}

TEST_F(ProjectHost, DefaultProjChoosesTheFirstCurrentTypeAndAnUninstalledOneTheFirstEntry) {
    struct Case {
        const char* stored;
        long current;
    };
    // "folivra" matches in spite of its small letter, since the comparison ignores case.
    // "Cardsmith" names no added module and the empty string none at all, so both end at the first
    // entry, 12.
    for (Case c : {Case{"folivra", 13}, Case{"Cardsmith", 12}, Case{"", 12}}) {
        SCOPED_TRACE(c.stored);
        SOBJProject* projects = MakeProjects();
        FakeProjectModule* calendar = AddFake(12, "Calendar");
        FakeProjectModule* book = AddFake(13, "Folivra");
        // No list file is set, so the display order is the registration order and Calendar is the
        // first entry.
        projects->FinishLoad();
        WritePrivateProfileStringA("Wizard Panel", "DefaultProj", c.stored, project::ProjectsIniPath());
        EXPECT_EQ(projects->SelectDefaultProject(), 1);
        ASSERT_NE(projects->Current(), nullptr);
        EXPECT_EQ(projects->Current()->GetRegID(), c.current);
        FakeProjectModule* chosen = c.current == 12 ? calendar : book;
        // Compares the whole record, so an extra call or another order fails too. HideWorkspace
        // comes first even though the module was not shown before.
        EXPECT_EQ(chosen->calls, (std::vector<std::string>{"HideWorkspace", "ShowWorkspace", "StartProjectWizard"}));
        EXPECT_EQ(projects->SelectDefaultProject(), 0) << "a current type stays";
        Forget(projects);
    }
}

TEST_F(ProjectHost, MakingAModuleCurrentHidesTheOldShowsTheNewAndRemembersIt) {
    MakeProjects();
    FakeProjectModule* calendar = AddFake(12, "Calendar");
    FakeProjectModule* book = AddFake(13, "Folivra");
    // Nothing is current yet, so this hides no module; the HideWorkspace in calendar's record
    // comes from the next switch.
    EXPECT_EQ(send(PRJ_MAKECURRENT, calendar), 0);
    EXPECT_EQ(send(PRJ_MAKECURRENT, book), 0);
    EXPECT_EQ(calendar->calls, (std::vector<std::string>{"ShowWorkspace", "HideWorkspace"}));
    EXPECT_EQ(book->calls, (std::vector<std::string>{"ShowWorkspace"}));
    char stored[MAX_PATH] = "";
    GetPrivateProfileStringA("Wizard Panel", "DefaultProj", "", stored, MAX_PATH, project::ProjectsIniPath());
    EXPECT_STREQ(stored, "Folivra");
    ProjectModule* current = nullptr;
    EXPECT_EQ(send(PRJ_GETCURRENT, &current), 0);
    EXPECT_EQ(current, book);
    // Emptied so that the check after the repeated request sees only what that request caused.
    book->calls.clear();
    EXPECT_EQ(send(PRJ_MAKECURRENT, book), 1) << "the current module is not shown again";
    EXPECT_TRUE(book->calls.empty());
    // The parent window goes both ways; a null out pointer is refused.
    HWND parent = reinterpret_cast<HWND>(main_);
    // The first argument chooses the direction: null, which is 0, stores the window and 1 reads it
    // back. The 2 further down is neither and comes back as not handled.
    EXPECT_EQ(send(PRJ_PARENTWINDOW, nullptr, parent), 0);
    HWND asked = nullptr;
    EXPECT_EQ(send(PRJ_PARENTWINDOW, reinterpret_cast<const void*>(1), &asked), 0);
    EXPECT_EQ(asked, parent);
    EXPECT_EQ(send(PRJ_PARENTWINDOW, reinterpret_cast<const void*>(1), nullptr), 1);
    EXPECT_EQ(send(PRJ_PARENTWINDOW, reinterpret_cast<const void*>(2), &asked), kNotHandled);
}

TEST_F(ProjectHost, AProjectFileOnTheClipboardOpensWithTheModuleItsHeaderNames) {
    MakeProjects();
    FakeProjectModule* calendar = AddFake(12, "Calendar");
    FakeProjectModule* book = AddFake(13, "Folivra");
    lh::win32::headless::clearPromptCalls();
    // Answers message boxes at once with IDOK, as the two refused files bring one up and no user
    // is there to close it.
    lh::win32::headless::setAnswerHook([](const lh::win32::headless::PromptCall&) { return IDOK; });
    struct Case {
        const char* file;
        int32_t type;
        bool marked;
        FakeProjectModule* opens;
    };
    // Type 14 lies within 12 to 17 but has no module, and the unmarked file reads as type 0, below
    // the range. Both therefore end in the message box, by different routes.
    const Case cases[] = {
        {"old.prj", 0, true, calendar},  // a stored 0 is the calendar
        {"book.prj", 13, true, book},
        {"cards.prj", 14, true, nullptr},  // not installed
        {"plain.prj", 13, false, nullptr},  // no project mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = writeProjectFile(c.file, c.type, c.marked);
        ASSERT_NE(SetClipboardPath(path.c_str()), nullptr);
        // Both records are emptied in each round, so a path left from the previous file cannot
        // satisfy the check.
        for (FakeProjectModule* m : {calendar, book})
            m->opened.clear();
        size_t prompts = lh::win32::headless::promptCalls().size();
        // The call writes this only on success, so it has to start at 0 for the refused files to
        // be told apart.
        int handed = 0;
        EXPECT_EQ(send(PRJ_OPENCLIPBOARD, &handed), c.opens ? 0 : 1);
        EXPECT_EQ(handed, c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(c.opens->opened, path);
            ProjectModule* current = nullptr;
            send(PRJ_GETCURRENT, &current);
            EXPECT_EQ(current, c.opens);
        } else {
            // Exactly one more box than before, so neither a silent refusal nor a second message
            // passes.
            ASSERT_EQ(lh::win32::headless::promptCalls().size(), prompts + 1);
            EXPECT_EQ(lh::win32::headless::promptCalls().back().caption, "Lumenharbor");
        }
    }
    // A file that is not there shows nothing.
    SetClipboardPath("Z:\\no\\such\\file.prj");
    size_t prompts = lh::win32::headless::promptCalls().size();
    // The flag's address may be null; the missing file is noticed before the header is read, which
    // is why no box appears.
    EXPECT_EQ(send(PRJ_OPENCLIPBOARD, nullptr), 1);
    EXPECT_EQ(lh::win32::headless::promptCalls().size(), prompts);
    lh::win32::headless::setAnswerHook({});
}

TEST_F(ProjectHost, LeavingAsksTheProjectAndRendersOnlyForPrintAndShare) {
    director_->FinishLoad();
    auto* print = new PlainModule(6);
    auto* browser = new PlainModule(1);
    ASSERT_EQ(print->Register(), 1);
    ASSERT_EQ(browser->Register(), 1);
    ASSERT_EQ(director_->SwitchModule(project::TheModule()), 1);
    // Lets the selection posted at the end of the activation run now, so the default type is
    // settled before the test makes its own module current.
    shell_test::Pump();
    SOBJProject* projects = project::TheModule()->Projects();
    ASSERT_NE(projects, nullptr);
    // Added after the display list was built. That does not matter here, because PRJ_MAKECURRENT
    // takes the module's address and does not consult the list.
    FakeProjectModule* calendar = AddFake(12, "Calendar");
    ASSERT_NE(calendar, nullptr);
    ASSERT_EQ(send(PRJ_MAKECURRENT, calendar), 0);

    calendar->calls.clear();
    calendar->saveAnswer = 0;
    // The save question comes before the rendering: a cancelled question stops the switch with no
    // export counted, while the next attempt gets one step further and fails at the export.
    EXPECT_EQ(director_->SwitchModule(print), 0) << "the user cancelled the save question";
    EXPECT_EQ(calendar->Count("ExportPagesForOutput"), 0);

    calendar->saveAnswer = 1;
    calendar->exportAnswer = 0;
    EXPECT_EQ(director_->SwitchModule(print), 0) << "pages that cannot be rendered keep the project manager";
    EXPECT_EQ(calendar->Count("ExportPagesForOutput"), 1);

    calendar->exportAnswer = 1;
    calendar->modified = 1;
    calendar->calls.clear();
    EXPECT_EQ(director_->SwitchModule(print), 1);
    // The order matters: the pages are rendered while the document is still open, and the modified
    // mark is cleared before it is closed.
    EXPECT_EQ(calendar->calls, (std::vector<std::string>{"QuerySaveChanges", "ExportPagesForOutput", "SetModified 0",
                                                         "CloseDocument"}));
    EXPECT_FALSE(IsWindowVisible(project::ProjectFrameWindow()));

    // To the browser nothing is rendered; a busy module is never left.
    ASSERT_EQ(director_->SwitchModule(project::TheModule()), 1);
    calendar->calls.clear();
    // The refused attempt and the successful one both run after the record was emptied, so the
    // final count of 0 covers them together.
    calendar->busy = 1;
    EXPECT_EQ(director_->SwitchModule(browser), 0);
    calendar->busy = 0;
    EXPECT_EQ(director_->SwitchModule(browser), 1);
    EXPECT_EQ(calendar->Count("ExportPagesForOutput"), 0);
}

TEST_F(ProjectHost, PhotosFromTheBrowserAreHandedOverAndTransferFileReachesTheCurrentModule) {
    director_->FinishLoad();
    auto* browser = new PlainModule(1);
    auto* share = new PlainModule(11);
    ASSERT_EQ(browser->Register(), 1);
    ASSERT_EQ(share->Register(), 1);
    ASSERT_EQ(director_->SwitchModule(browser), 1);
    // Two photo paths come first, then the folder and an option with its value. The count of 2
    // below shows that the last three entries are not taken for photos.
    FillFileList({"Z:\\pics\\a.jpg", "Z:\\pics\\b.jpg", "Z:\\pics", "IncludeSubFolder=", "0"});
    ASSERT_EQ(director_->SwitchModule(project::TheModule()), 1);
    shell_test::Pump();
    char** items = nullptr;
    int count = 0;
    EXPECT_EQ(send(PRJ_HANDEDPHOTOS, &items, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(items[0], "Z:\\pics\\a.jpg");
    EXPECT_STREQ(items[1], "Z:\\pics\\b.jpg");
    int fromBrowser = 0;
    EXPECT_EQ(send(PRJ_HANDEDFLAG, &fromBrowser), 0);
    EXPECT_EQ(fromBrowser, 1);
    auto folder = mini_->CallsOf(5);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back().text, "Z:\\pics") << "the folder goes to the mini browser";

    FakeProjectModule* calendar = AddFake(12, "Calendar");
    ASSERT_EQ(send(PRJ_MAKECURRENT, calendar), 0);
    WritePrivateProfileStringA("TransferFile", "HasPRJ", "0", GetIniFilePath());
    // The second is a shortcut to a photo: its target is handed over.
    const char* sandbox = std::getenv("LH_SANDBOX");
    // The shortcut has to point at a real file, so the photo is created in the folder this
    // variable names; without it the case stops here.
    ASSERT_NE(sandbox, nullptr);
    std::filesystem::path photo = std::filesystem::path(sandbox) / "handed" / "d.jpg";
    std::filesystem::create_directories(photo.parent_path());
    std::ofstream(photo) << "jpeg";
    // A symbolic link with the ending .lnk plays the shortcut. The call throws if the link exists
    // already, so the sandbox has to start without it.
    std::filesystem::create_symlink(photo, photo.parent_path() / "d shortcut.lnk");
    WritePrivateProfileStringA("TransferFile", "TotalNum", "2", GetIniFilePath());
    WritePrivateProfileStringA("TransferFile", "0", "Z:\\pics\\c.jpg", GetIniFilePath());
    WritePrivateProfileStringA("TransferFile", "1",
                               shell_test::WindowsPath((photo.parent_path() / "d shortcut.lnk").string()).c_str(),
                               GetIniFilePath());
    // SendMessageA returns after the command was handled, so the module's record can be read
    // straight away without pumping messages.
    SendMessageA(main_, WM_COMMAND, 1011, 0);
    EXPECT_EQ(calendar->added, (std::vector<std::string>{"Z:\\pics\\c.jpg", shell_test::WindowsPath(photo.string())}));

    // Back from share the list is emptied.
    ASSERT_EQ(director_->SwitchModule(share), 1);
    ASSERT_EQ(director_->SwitchModule(project::TheModule()), 1);
    // count still holds 2 from the first request, so the 0 that follows must have been written by
    // this call.
    EXPECT_EQ(send(PRJ_HANDEDPHOTOS, &items, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(ProjectHost, TheFirstActivationLoadsThePhotoBookAndMakesItCurrentAfterwards) {
    director_->FinishLoad();
    ASSERT_EQ(director_->SwitchModule(project::TheModule()), 1);
    SOBJProject* projects = project::TheModule()->Projects();
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(director_->GetSharedObj(SOBJID_PROJECT), projects);
    ASSERT_NE(director_->GetModule(kPhotoBookModuleId), nullptr) << "loaded from the project-types folder";
    ASSERT_EQ(projects->Registered().size(), 1u);
    // The selection is posted to the frame and not made inside the activation. Current() is
    // therefore null until Pump has delivered that message.
    EXPECT_EQ(projects->Current(), nullptr) << "the default type is chosen once the activation returned";
    shell_test::Pump();
    ASSERT_NE(projects->Current(), nullptr);
    EXPECT_EQ(projects->Current()->GetRegID(), kPhotoBookModuleId);
    HWND workspace = TrlFindScreen("folivra_screenproject");
    ASSERT_NE(workspace, nullptr);
    // The chain of parents is workspace, the photo book's own frame, then the main screen. The
    // size checks below compare both inner windows with the director's work window.
    HWND bookFrame = GetParent(workspace);
    EXPECT_EQ(GetParent(bookFrame), project::MainScreenWindow()) << "the photo book lives in the main screen";
    EXPECT_TRUE(IsWindowVisible(bookFrame));
    RECT work, book, screen;
    GetClientRect(director_->GetWorkWnd(), &work);
    GetClientRect(bookFrame, &book);
    GetClientRect(workspace, &screen);
    EXPECT_EQ(book.right, work.right) << "the workspace covers the work area";
    EXPECT_EQ(book.bottom, work.bottom);
    EXPECT_EQ(screen.right, work.right);
    // The control panel shows over the workspace at the right; the type
    // combo lies hidden in it and lists the photo book.
    HWND panel = TrlFindScreen("proj_dowhat");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(IsWindowVisible(panel));
    RECT panelRect, frameRect;
    GetWindowRect(panel, &panelRect);
    GetWindowRect(project::ProjectFrameWindow(), &frameRect);
    POINT middle{(panelRect.left + panelRect.right) / 2, (panelRect.top + panelRect.bottom) / 2};
    // Asks which window is on top at the panel's centre. The answer may be a control inside the
    // panel, so its children count as well.
    HWND under = WindowFromPoint(middle);
    EXPECT_TRUE(under == panel || IsChild(panel, under)) << "the control panel shows over the workspace";
    EXPECT_LE(panelRect.right, frameRect.right);
    // Together with the line above, the panel's right edge must lie less than 20 pixels inside the
    // frame's and not beyond it.
    EXPECT_GT(panelRect.right, frameRect.right - 20) << "the panel keeps to the right edge";
    HWND combo = TrlFindScreen("proj_combobox");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(GetParent(combo), panel);
    EXPECT_FALSE(IsWindowVisible(combo));
    // Index 0 means the first entry of the combo; the type name is listed with two spaces before
    // it.
    EXPECT_EQ(TrlComboFindString(combo, "SelectPrj", "  Folivra"), 0);
    EXPECT_EQ(SharedValue(kKeyGdiplusUsers), 1) << "GDI+ is counted once";

    // The menu's item 3 asks the photo book; 13 greys only for the calendar.
    int state = -1;
    EXPECT_EQ(project::TheModule()->Interface(IFM_MENU, 12, 13, reinterpret_cast<long>(&state)), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(project::TheModule()->Interface(IFM_MENU, 12, 10, reinterpret_cast<long>(&state)), 0);
    EXPECT_EQ(state, 2) << "nothing to bring forward without a page";
}

TEST_F(ProjectHost, ClosingTheFrameEndsThatWindowOnly) {
    director_->FinishLoad();
    ASSERT_EQ(director_->SwitchModule(project::TheModule()), 1);
    shell_test::Pump();
    HWND frame = project::ProjectFrameWindow();
    ASSERT_NE(frame, nullptr);
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    // The test host's message loop serves more than this frame, so closing the frame must not post
    // WM_QUIT.
    EXPECT_FALSE(quitPosted()) << "the host's message loop goes on";
    // The activation test finds this count at 1 while the frame exists; closing the frame has to
    // bring it back down.
    EXPECT_EQ(SharedValue(kKeyGdiplusUsers), 0) << "the frame's GDI+ use ends with it";
}

// The photo book's library goes with its host and is loaded again by the
// next one: the classes of its windows go with it, since their procedures
// would point into the unloaded code, and the next load makes them anew.
TEST_F(ProjectHost, ThePhotoBookLoadedAgainAfterItsLibraryWentShowsItsWorkspace) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round) {
            // Ends the first host by hand and SetUp below starts another. gtest's own SetUp and
            // TearDown cover the start of round 0 and the end of round 1, so the calls stay
            // paired.
            TearDown();
            WNDCLASSA left = {};
            // Looked up between the two hosts, when the class must be gone; a class left over
            // would let the second round open windows with the old procedure.
            EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "PROJECTEDITWND", &left));
            SetUp();
        }
        director_->FinishLoad();
        ASSERT_EQ(director_->SwitchModule(project::TheModule()), 1);
        shell_test::Pump();
        HWND workspace = TrlFindScreen("folivra_screenproject");
        ASSERT_NE(workspace, nullptr);
        EXPECT_TRUE(IsWindowVisible(GetParent(workspace)));
    }
}

// Needs no host, since reading the header touches nothing but the file. The replay first runs the
// corpus through the fuzz function, then the named seeds are checked for their exact result.
TEST(ProjectTypeCorpus, EverySeedReplaysAndNamesItsType) {
    lh::testing::replayCorpus(PM_CORPUS_DIR, "types", project_fuzz::fuzzProjectType);
    struct Case {
        const char* seed;
        long type;
    };
    // The expected 0 stands for a header that is refused. The reader does not limit the type to 12
    // to 17; OpenFromClipboard does that afterwards.
    for (Case c : {Case{"calendar_zero.prj", 12}, Case{"photo_book.prj", 13}, Case{"krv.prj", 16},
                   Case{"unmarked.prj", 0}, Case{"short.prj", 0}, Case{"empty.prj", 0}, Case{"long.prj", 12}}) {
        SCOPED_TRACE(c.seed);
        std::string host = std::string(PM_CORPUS_DIR) + "/types/" + c.seed;
        // The corpus folder is a path of the host system, and ReadProjectTypeId opens its file
        // with CreateFileA, so the path is converted first.
        EXPECT_EQ(project::ReadProjectTypeId(shell_test::WindowsPath(host).c_str()), c.type);
    }
}

}  // namespace project_test
