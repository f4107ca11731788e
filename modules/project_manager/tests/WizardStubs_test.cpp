// The project wizard over the recording project modules: the recent-project
// strip, the type buttons, Close, the never-show box and the window outline.
#include "StubHost.h"

#include "ProjectWizard.h"
#include "StubProjectModule.h"
#include "TemplateGrid.h"
#include "creators/CreatorPrograms.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/ModuleFolders.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectFile.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "trellui/TrelluiDriver.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace project_stub_test {

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;

// Turns an absolute Unix path into the Windows form the project code takes: drive Z: stands for
// the root and each slash is turned, so "/tmp/recent/p0.prj" becomes "Z:\tmp\recent\p0.prj".
std::string winPath(const fs::path& p) {
    std::string s = "Z:" + p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

// Empties the folder before handing it out, so files left by an earlier run can't count in a case.
// LH_SANDBOX must be set, because its value goes straight into the path.
fs::path freshFolder(const char* name) {
    fs::path dir = fs::path(std::getenv("LH_SANDBOX")) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A project file whose preview is one colour; its Windows path.
std::string writeProject(const fs::path& folder, const std::string& name, COLORREF colour) {
    const std::string path = winPath(folder / (name + ".prj"));
    // The 13 ties the file to module 13: the double-click case relies on it when it expects the
    // project to open in Stub(13).
    ProjectFileWriter w(path.c_str(), 13, true, false);
    HGLOBAL picture = CreateFilledDib(40, 30, colour, 0);
    // The picture stays this function's to free, after it has been added. The result of Close is
    // checked too, so a case doesn't go on unnoticed with a half-written project.
    EXPECT_GT(w.AddThumbnail(picture, 1, 1), -1);
    GlobalFree(picture);
    EXPECT_EQ(w.Close(), 1) << path;
    return path;
}

// A 24-bit picture's pixel, rows counted from the top.
COLORREF pixelOf(HGLOBAL dib, int x, int y) {
    DibView view(dib);
    // A picture of another depth or a point outside it gives CLR_INVALID. Its high byte is set,
    // which no RGB() value has, so a bad read can't match an expected colour.
    if (!view.depth(24) || x < 0 || y < 0 || x >= view.width || y >= view.height)
        return CLR_INVALID;
    // A 24-bit DIB stores each pixel as blue, green, red, hence the step of three bytes and the
    // reversed indexes.
    const BYTE* p = view.rowFromTop(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// Clicks the middle of the named control in screen coordinates, then pumps messages so that the
// control's handler has run on return. A missing control ends only this helper, not the case that
// called it.
void click(HWND dialog, const char* control) {
    HWND window = TrlFindControl(dialog, control);
    ASSERT_NE(window, nullptr) << control;
    RECT r{};
    GetWindowRect(window, &r);
    hl::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    shell_test::Pump();
}

// A creator program that writes its arguments, one a line, to "<itself>.args".
fs::path writeRecorder(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    const fs::path script = folder / name;
    // The list is built in "<itself>.args.tmp" and renamed at the end, so argumentsOf, which waits
    // for the final name, can't read half of it. The ": >" creates the file even without
    // arguments, so an empty list still arrives as an empty file.
    std::ofstream(script) << "#!/bin/sh\nout=\"$0.args\"\n: > \"$out.tmp\"\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                             "mv \"$out.tmp\" \"$out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    // An old result under the same name would be taken for the next launch's answer.
    fs::remove(script.string() + ".args");
    return script;
}

// The arguments the recorder received, once it has written them.
std::vector<std::string> argumentsOf(const fs::path& script) {
    const fs::path file = script.string() + ".args";
    // The program runs as a separate process, so its result is polled for, up to 30 seconds. When
    // the time runs out the file can't be opened and the list comes back empty, just as for a
    // program started without arguments.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !fs::exists(file) && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Removing the result lets the same script be launched again in one case: the next call waits
    // for the new file instead of reading the old one.
    fs::remove(file);
    return lines;
}

// HKLM "SOFTWARE\Brelvix\<key>" with an "AppName" of `path` (none when empty).
// The program keys a case made, deepest last, so that they go again after it.
std::vector<std::string>& registeredPrograms() {
    static std::vector<std::string> keys;
    return keys;
}

void registerProgram(const std::string& key, const std::string& path) {
    // Records each parent key before the key itself: "Cardsmith\5.0" adds "...\Cardsmith" and then
    // "...\Cardsmith\5.0". A parent registered earlier is listed twice, which does no harm because
    // TearDown ignores the result of each delete.
    for (std::size_t end = key.find('\\'); end != std::string::npos; end = key.find('\\', end + 1))
        registeredPrograms().push_back("SOFTWARE\\Brelvix\\" + key.substr(0, end));
    registeredPrograms().push_back("SOFTWARE\\Brelvix\\" + key);
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Brelvix\\" + key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // An empty path leaves the key without an "AppName", as for a product whose path stands only
    // in a subkey. The size counts the closing zero, which REG_SZ data includes.
    if (!path.empty())
        RegSetValueExA(handle, "AppName", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD(path.size() + 1));
    RegCloseKey(handle);
}

}  // namespace

// Fixture for the wizard cases. Each starts from known settings, because the ini file and the
// registry keep what an earlier case wrote, and withWizard lets a case act while the modal wizard
// is open.
class WizardHost : public StubHost {
protected:
    void SetUp() override {
        StubHost::SetUp();
        // A case that sets NeverShow to 1 leaves it in the settings file, and the wizard would
        // then stay away in the cases after it.
        WritePrivateProfileStringA("Wizard Panel", "NeverShow", "0", project::ProjectsIniPath());
        // No recent projects but the case's own: the list of an earlier case stays in the settings file.
        WritePrivateProfileStringA("Recent Project", nullptr, nullptr, project::ProjectsIniPath());
        // apps=1 gives the tall wizard; the cases for the short one write apps=0 over it.
        useSettings("[WIZARD]\napps=1\n");
    }
    void TearDown() override {
        // A hook may hold references to a case's local variables, as in the never-show case, which
        // doesn't clear its own. It has to go before another dialog can call it.
        lh::trellui::setModalLoopHook({});
        StubHost::TearDown();
        // The registry outlives the case: a program it registered would be
        // listed in the cases after it.
        auto& keys = registeredPrograms();
        // Backwards, so that subkeys go before their parents: RegDeleteKey refuses a key that
        // still has subkeys.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key->c_str());
        keys.clear();
    }
    // The module's defaults from a file of this case.
    void useSettings(const std::string& text) {
        settings_ = fs::path(std::getenv("LH_SANDBOX")) / "Project.set";
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the module is given the path. A second call in a case replaces the whole file, so
        // no setting of the first one remains.
        std::ofstream(settings_) << text;
        project::SetProjectSetPath(winPath(settings_).c_str());
    }
    // Runs `start` (which shows the wizard) with `drive` acting inside the
    // wizard's loop; the drive must end the wizard.
    void withWizard(const std::function<void()>& start, const std::function<void(HWND)>& drive) {
        // Counts the wizard's loops, so that a start that shows no wizard, or shows it twice,
        // fails the case even when the drive's own checks passed or didn't run.
        int runs = 0;
        lh::trellui::setModalLoopHook([&](HWND dialog, const char* name) {
            // The hook is called for other modal dialogs too. strcmp gives 0 on a match, so this
            // returns when the name is neither the tall nor the short wizard's.
            if (std::strcmp(name, project::kWizardScreen) && std::strcmp(name, project::kWizardMiniScreen))
                return;
            ++runs;
            drive(dialog);
            // A failed ASSERT inside the drive leaves only the drive, with the wizard still open.
            // Ending it here lets start() return, so the case fails instead of hanging.
            if (project::WizardDialog())
                TrlEndDialog(name);
        });
        start();
        // The hook refers to this call's variables and must not outlive it.
        lh::trellui::setModalLoopHook({});
        EXPECT_EQ(runs, 1) << "the wizard showed once";
    }
    fs::path settings_;
};

TEST_F(WizardHost, TheRecentStripStepsOneFileAtATimeAndForgetsDeletedFiles) {
    const fs::path dir = freshFolder("recent");
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(writeProject(dir, "p" + std::to_string(i), RGB(20 * i, 100, 200)));
    for (int i = 0; i < 8; ++i)
        WritePrivateProfileStringA("Recent Project", ("File" + std::to_string(i)).c_str(), files[size_t(i)].c_str(),
                                   project::ProjectsIniPath());
    // Deleted after it was listed, so the settings name eight files of which seven exist.
    fs::remove(dir / "p3.prj");
    std::vector<int> firstRows;
    std::string shown;
    withWizard([&] { Enter(); },
               [&](HWND dialog) {
                   project::TemplateGrid* grid = project::WizardRecentGrid();
                   ASSERT_NE(grid, nullptr);
                   ASSERT_EQ(grid->Count(), 7);
                   EXPECT_NE(grid->Entry(0).picture, nullptr) << "visible cells have their preview";
                   EXPECT_EQ(grid->Entry(6).picture, nullptr) << "hidden ones wait";
                   // Seven entries leave room for one step: the first Right moves the first row to
                   // 1 and the next two stay there, the first Left goes back to 0 and the second
                   // stays.
                   for (const char* press : {"Right", "Right", "Right", "Left", "Left"}) {
                       click(dialog, press);
                       firstRows.push_back(grid->FirstRow());
                   }
                   // Asks through the first cell's id which entry it shows, so the check covers
                   // the link between cell and entry as well as the row number.
                   shown = grid->Entry(grid->EntryOfCell(project::kRecentBaseId)).path;
                   click(dialog, "Close");
               });
    EXPECT_EQ(firstRows, (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_EQ(shown, files[0]);
    // The deleted file's key is emptied, not removed, and the later ones keep their numbers: File3
    // reads as "" rather than the default "?", and File4 still names p4.
    EXPECT_EQ(profile("Recent Project", "File3", project::ProjectsIniPath(), "?"), "");
    EXPECT_EQ(profile("Recent Project", "File4", project::ProjectsIniPath()), files[4]);
}

TEST_F(WizardHost, CloseReturnsWhileNothingWasStartedAndTypeButtonsStartTheirType) {
    // A null key removes the whole section, not a single value.
    WritePrivateProfileStringA("Recent Project", nullptr, nullptr, project::ProjectsIniPath());
    // Starts from another module, so that Close has somewhere to go back to.
    ASSERT_EQ(director_->SwitchModule(Other(1)), 1);
    // The first activation: no type current, Close goes back; no recent strip entries.
    withWizard([&] { ASSERT_EQ(director_->SwitchModule(Manager()), 1); },
               [&](HWND dialog) {
                   ASSERT_NE(project::WizardRecentGrid(), nullptr);
                   EXPECT_EQ(project::WizardRecentGrid()->Count(), 0);
                   EXPECT_TRUE(IsWindowEnabled(TrlFindControl(dialog, "NoShow")));
                   click(dialog, "Close");
               });
    EXPECT_EQ(director_->GetCurModule(), Other(1));

    // A type button makes its type current and starts its wizard, asking nothing.
    withWizard([&] { ASSERT_EQ(director_->SwitchModule(Manager()), 1); },
               [&](HWND dialog) { click(dialog, "Folivra"); });
    shell_test::Pump();
    EXPECT_EQ(director_->GetCurModule(), Manager());
    ASSERT_EQ(Current(), Stub(13));
    EXPECT_EQ(Stub(13)->Count("StartProjectWizard"), 1);
    // No project was current before the button, so there was nothing to ask about. The control
    // panel's case expects one question where a type is already current.
    EXPECT_EQ(Stub(13)->Count("QuerySaveChanges"), 0);

    // With the project started (FromModule 0) Close stays; with FromModule 1 it goes back.
    for (int started : {1, 0}) {
        SCOPED_TRACE(started);
        ASSERT_EQ(director_->SwitchModule(Other(1)), 1);
        withWizard([&] { ASSERT_EQ(director_->SwitchModule(Manager()), 1); },
                   [&](HWND dialog) {
                       // Written while the wizard is open, after the activation and before Close
                       // reads the state. The second pass writes nothing, so it also shows that
                       // the 0 left by the first pass doesn't carry over into a new activation.
                       if (started)
                           WritePrivateProfileStringA("DEFAULT", "FromModule", "0",
                                                      userFolder("Fv\\Folivra.ini").c_str());
                       click(dialog, "Close");
                   });
        EXPECT_EQ(director_->GetCurModule(), started ? Manager() : Other(1));
    }
}

TEST_F(WizardHost, TheControlPanelsWizardAsksToSaveFirstAndOffersNoNeverShow) {
    // Lets Enter reach the manager without a wizard, so that the only wizards here are those
    // ReopenWizard shows.
    WritePrivateProfileStringA("Wizard Panel", "NeverShow", "1", project::ProjectsIniPath());
    Enter();
    ASSERT_EQ(Current(), Stub(12));
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        // The refusal comes first because it leaves module 12 current for the second pass; after a
        // yes, 13 would be current. The calls are cleared so that each pass counts its own
        // question.
        Stub(12)->saveAnswer = answer;
        Stub(12)->calls.clear();
        withWizard([] { project::ReopenWizard(); },
                   [&](HWND dialog) {
                       EXPECT_FALSE(IsWindowEnabled(TrlFindControl(dialog, "NoShow")));
                       click(dialog, "Folivra");
                   });
        EXPECT_EQ(Stub(12)->Count("QuerySaveChanges"), 1);
        EXPECT_EQ(Current(), answer ? Stub(13) : Stub(12));
    }
    // Closing it with nothing started stays in the project manager.
    withWizard([] { project::ReopenWizard(); }, [&](HWND dialog) { click(dialog, "Close"); });
    EXPECT_EQ(director_->GetCurModule(), Manager());
}

TEST_F(WizardHost, NeverShowIsWrittenByItsBoxAndTheNextActivationShowsNoWizard) {
    withWizard([&] { Enter(); },
               [&](HWND dialog) {
                   click(dialog, "NoShow");
                   // Read while the wizard is still open: the click itself writes the setting, not
                   // the closing.
                   EXPECT_EQ(profile("Wizard Panel", "NeverShow", project::ProjectsIniPath()), "1");
                   click(dialog, "Close");
               });
    ASSERT_EQ(director_->SwitchModule(Other(1)), 1);
    int shown = 0;
    // Counts a dialog of any name and ends it at once, so a wizard that does show fails the check
    // below instead of blocking the case.
    lh::trellui::setModalLoopHook([&](HWND, const char* name) {
        ++shown;
        TrlEndDialog(name);
    });
    Enter();
    EXPECT_EQ(shown, 0);
}

TEST_F(WizardHost, TheOutlineCutsTheCornersInStepsForBothSizes) {
    // The top-left corner; the other three mirror it.
    const POINT corner[13] = {{10, 1}, {10, 2}, {7, 2}, {7, 3}, {5, 3}, {5, 4}, {4, 4},
                              {4, 5},  {3, 5},  {3, 7}, {2, 7}, {2, 10}, {1, 10}};
    struct Case {
        const char* settings;
        int bottom;
    };
    // The short wizard is 72 pixels lower, 344 against 416, with the same width and the same
    // corner steps.
    for (Case c : {Case{"[WIZARD]\napps=1\n", 416}, Case{"[WIZARD]\napps=0\n", 344}}) {
        SCOPED_TRACE(c.bottom);
        useSettings(c.settings);
        std::vector<POINT> expected;
        // The four loops walk the outline in one direction: top-left down, bottom-left down,
        // bottom-right up, top-right up. Every second one runs backwards so that neighbouring
        // corners join. With bottom 416, (1, 10) is followed by (1, 407), and (10, 416) by (412,
        // 416).
        for (int i = 0; i < 13; ++i)
            expected.push_back(corner[i]);
        for (int i = 12; i >= 0; --i)
            expected.push_back(POINT{corner[i].x, c.bottom + 1 - corner[i].y});
        for (int i = 0; i < 13; ++i)
            expected.push_back(POINT{422 - corner[i].x, c.bottom + 1 - corner[i].y});
        for (int i = 12; i >= 0; --i)
            expected.push_back(POINT{422 - corner[i].x, corner[i].y});
        ASSERT_EQ(expected.size(), 52u);
        // The last loop fills places 39 to 51 from i = 12 down to 0, so place 40 is i = 11: 422 -
        // 2 = 420.
        EXPECT_EQ(expected[40].x, 420);  // the top-right corner as written: (420, 10) ... (412, 1)
        EXPECT_EQ(expected[51].x, 412);
        bool same = false;
        HRGN want = CreatePolygonRgn(expected.data(), int(expected.size()), WINDING);
        // Enter shows the wizard by activating the manager. When the manager is already the
        // current module, the wizard has to be reopened instead.
        withWizard(director_->GetCurModule() == Manager() ? std::function<void()>([] { project::ReopenWizard(); })
                                                          : std::function<void()>([&] { Enter(); }),
                   [&](HWND dialog) {
                       // GetWindowRgn copies into a region that must exist already, so an empty
                       // one is made first; the copy is the case's to delete.
                       HRGN got = CreateRectRgn(0, 0, 0, 0);
                       ASSERT_NE(GetWindowRgn(dialog, got), ERROR);
                       // EqualRgn compares the covered area, so the point order or starting corner
                       // the wizard uses for its polygon doesn't matter. The result is kept
                       // outside the drive, so both regions are released before it is checked.
                       same = EqualRgn(got, want);
                       DeleteObject(got);
                       click(dialog, "Close");
                   });
        DeleteObject(want);
        EXPECT_TRUE(same);
    }
}

TEST_F(WizardHost, TheShortWizardOffersTheFurtherTypesAndNoCreatorStrip) {
    useSettings("[WIZARD]\napps=0\n");
    bool written = false;
    withWizard([&] { Enter(); },
               [&](HWND dialog) {
                   EXPECT_EQ(project::WizardCreatorGrid(), nullptr);
                   EXPECT_TRUE(IsWindowEnabled(TrlFindControl(dialog, "KRV")));
                   EXPECT_FALSE(IsWindowEnabled(TrlFindControl(dialog, "ZPT")));
                   // Lets outstanding paints finish before the screen is saved.
                   shell_test::Pump();
                   std::filesystem::create_directories(LH_SCREENSHOT_DIR);
                   written = lh::win32::headless::writeScreenPng(LH_SCREENSHOT_DIR "/project_wizard_mini.png");
                   click(dialog, "KRV");
               });
    EXPECT_TRUE(written);
    EXPECT_EQ(Current(), Stub(16));
}

TEST_F(WizardHost, TypeSettingsFilesFollowTheTypeNames) {
    struct Case {
        long id;
        const char* type;
        const char* file;
    };
    // The type name is matched whole and without regard to case: "CALENDAR" finds the calendar's
    // file, "Cardsmiths" finds none. Module 16 gets its file although its type is only "Other",
    // which gives module 17 nothing.
    for (Case c : {Case{12, "Calendar", "Calendar\\Calendar.ini"}, Case{12, "CALENDAR", "Calendar\\Calendar.ini"},
                   Case{13, "Folivra", "Fv\\Folivra.ini"}, Case{14, "Card", "Vtx\\Cardsmith.ini"},
                   Case{14, "Cardsmith", "Vtx\\Cardsmith.ini"}, Case{14, "Cardsmiths", ""}, Case{16, "Other", "KRV\\KRV.ini"},
                   Case{17, "Other", ""}}) {
        SCOPED_TRACE(c.type);
        FakeProjectModule module(c.id, c.type);
        // A type without a file must give an empty string, not the bare user folder that
        // userFolder would make of an empty name.
        EXPECT_EQ(project::TypeSettingsFile(&module), c.file[0] ? userFolder(c.file) : std::string());
    }
}

TEST_F(WizardHost, ProjectCellsPaintTheirBackgroundFrameAndSelection) {
    const fs::path dir = freshFolder("cells");
    const std::string file = writeProject(dir, "only", RGB(255, 0, 0));
    WritePrivateProfileStringA("Recent Project", "File0", file.c_str(), project::ProjectsIniPath());
    struct Pixel {
        int x, y;
        COLORREF colour;
    };
    std::vector<std::pair<std::string, std::vector<Pixel>>> seen;
    withWizard([&] { Enter(); },
               [&](HWND dialog) {
                   project::TemplateGrid* grid = project::WizardRecentGrid();
                   ASSERT_NE(grid, nullptr);
                   ASSERT_EQ(grid->Count(), 1);
                   for (int select : {0, 1}) {
                       // -1 clears the selection and 0 selects the only entry.
                       grid->Select(select ? 0 : -1);
                       for (int cell : {0, 1}) {
                           RECT r{};
                           GetClientRect(grid->Cell(cell)->Window(), &r);
                           // The cell is painted into a picture of its own size, so the pixels
                           // don't depend on what the screen shows. The picture belongs to the
                           // case and is freed once its four samples are taken.
                           HGLOBAL dib = project::PaintCellToDib(grid->Cell(cell), r.right, r.bottom);
                           auto at = [&](int x, int y) { return pixelOf(dib, x, y); };
                           seen.push_back({std::to_string(select) + std::to_string(cell),
                                           {{0, 0, at(0, 0)}, {1, 1, at(1, 1)}, {3, 3, at(3, 3)},
                                            {int(r.right) / 2, int(r.bottom) / 2, at(r.right / 2, r.bottom / 2)}}});
                           GlobalFree(dib);
                       }
                   }
                   click(dialog, "Close");
               });
    // The order is select, then cell: 0 is the project unselected, 1 the empty cell, 2 the project
    // selected, 3 the empty cell beside it. The checks below index into this, so a wrong count
    // stops the case here.
    ASSERT_EQ(seen.size(), 4u);
    const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0);
    // Unselected: a white frame; selected: the selection frame; the preview in the middle.
    EXPECT_EQ(seen[0].second[0].colour, white);
    EXPECT_EQ(seen[0].second[3].colour, red);
    EXPECT_EQ(seen[2].second[0].colour, project::kCellSelected);
    // The point (1, 1) has the selection colour as well, so the selection frame is at least two
    // pixels wide.
    EXPECT_EQ(seen[2].second[1].colour, project::kCellSelected);
    // An empty cell: the project background inside its white frame.
    EXPECT_EQ(seen[1].second[0].colour, white);
    EXPECT_EQ(seen[1].second[3].colour, project::kCellProject);
    EXPECT_EQ(seen[3].second[0].colour, white) << "only the entry's cell shows the selection";
}

TEST_F(WizardHost, DoubleClickingARecentProjectOpensItInItsModule) {
    const fs::path dir = freshFolder("open");
    const std::string file = writeProject(dir, "book", RGB(0, 128, 0));
    WritePrivateProfileStringA("Recent Project", "File0", file.c_str(), project::ProjectsIniPath());
    withWizard([&] { Enter(); },
               [&](HWND) {
                   project::TemplateGrid* grid = project::WizardRecentGrid();
                   ASSERT_NE(grid, nullptr);
                   RECT r{};
                   GetWindowRect(grid->Cell(0)->Window(), &r);
                   const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
                   // Two clicks in a row at one point make the double click. The point is worked
                   // out beforehand, since the first click may already change the window.
                   hl::click(x, y);
                   hl::click(x, y);
                   shell_test::Pump();
               });
    shell_test::Pump();
    EXPECT_EQ(project::WizardDialog(), nullptr) << "the wizard closed";
    ASSERT_EQ(Current(), Stub(13));
    EXPECT_EQ(Stub(13)->opened, file);
}

TEST_F(WizardHost, ProgramsAreFoundThroughSubkeysUnderTheDefaultOrTheSetProductName) {
    const fs::path dir = freshFolder("find");
    const fs::path card = writeRecorder(dir, "card.sh");
    // The product key itself has no path, only its "5.0" subkey, so finding the card program takes
    // a search below the product's key.
    registerProgram("Cardsmith", "");
    registerProgram("Cardsmith\\5.0", winPath(card));
    // The product's own key names a file that doesn't exist and its subkey one that does, so the
    // search has to go on after a miss.
    registerProgram("Montagist", winPath(dir / "gone.sh"));
    registerProgram("Montagist\\Again", winPath(card));
    useSettings("[WIZARD]\napps=1\n");
    EXPECT_EQ(project::FindCreator(project::Creator::GreetingCard), 1) << "without [VTX]: the default product name";
    EXPECT_EQ(std::string(project::CreatorPath(project::Creator::GreetingCard)), winPath(card));
    EXPECT_EQ(project::FindCreator(project::Creator::Collage), 1) << "a deleted file is passed over";
    // No key "Elsewhere" is registered. The card program is still there under its default name, so
    // the 0 shows that a set name replaces the default instead of adding to it.
    useSettings("[VTX]\nRegName=Elsewhere\n");
    EXPECT_EQ(project::FindCreator(project::Creator::GreetingCard), 0);
}

TEST_F(WizardHost, TheListLeavesOutDeletedFilesTheSuitesOwnProgramsAndTheGreetingCard) {
    const fs::path dir = freshFolder("list");
    const fs::path a = writeRecorder(dir, "a.sh"), c = writeRecorder(dir / "deep", "c.sh"),
                   card = writeRecorder(dir, "card.sh");
    char host[MAX_PATH] = "";
    ASSERT_TRUE(GetProgramDir(host));
    // A program in the suite's own folder. The process id in the name keeps test runs going at the
    // same time off each other's file.
    const std::string own = std::string(host) + "own" + std::to_string(getpid()) + ".sh";
    HANDLE file = CreateFileA(own.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    registerProgram("A", winPath(a));
    registerProgram("B", winPath(dir / "gone.sh"));
    registerProgram("Suite", own);
    registerProgram("Cardsmith", winPath(card));
    registerProgram("C\\Deep", winPath(c));
    const std::vector<std::string> listed = project::ListCreatorPrograms();
    // Deleted before the checks, so the file doesn't stay in the program folder when one of them
    // fails.
    DeleteFileA(own.c_str());
    // Of five registered programs two remain: "gone.sh" doesn't exist, one lies in the suite's
    // folder and one is the greeting card. Compared as sets, because the order of the list isn't
    // part of the rule.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), (std::set<std::string>{winPath(a), winPath(c)}));
    EXPECT_EQ(project::ListCreatorPrograms(1).size(), 1u);
}

TEST_F(WizardHost, PhotosArriveAsSingleArgumentsUpToTheBound) {
    const fs::path program = writeRecorder(freshFolder("args"), "record.sh");
    // Names that break a carelessly joined command line: spaces split an argument, an inner quote
    // ends one, a last backslash would escape the closing quote, and leading dashes look like an
    // option.
    const std::vector<std::string> odd{"Z:\\my photos\\a b.jpg", "Z:\\q\"uote\\c.jpg", "Z:\\end\\", "--flag"};
    ASSERT_EQ(project::LaunchCreatorProgram(winPath(program).c_str(), odd), 1);
    EXPECT_EQ(argumentsOf(program), odd);
    std::vector<std::string> many;
    for (int i = 0; i < project::kMaxCreatorPhotos + 10; ++i)
        many.push_back("Z:\\p\\" + std::to_string(i) + ".jpg");
    ASSERT_EQ(project::LaunchCreatorProgram(winPath(program).c_str(), many), 1);
    // Ten photos more than the bound were given: the first kMaxCreatorPhotos arrive in order, the
    // rest are dropped, and the launch still counts as a success.
    EXPECT_EQ(argumentsOf(program), std::vector<std::string>(many.begin(), many.begin() + project::kMaxCreatorPhotos));
    EXPECT_EQ(project::LaunchCreatorProgram(winPath(program.parent_path() / "none.sh").c_str(), odd), 0);
}

TEST_F(WizardHost, TheGreetingCardProgramGetsTheProjectsPhotosUnlessItRunsAlready) {
    const fs::path program = writeRecorder(freshFolder("card"), "card.sh");
    registerProgram("Cardsmith", winPath(program));
    // window1 and class1 name the window by which a running greeting card program is recognised;
    // the window made further down has just this title and class.
    useSettings("[WIZARD]\napps=1\n[VTX]\nwindow1=Card Window\nclass1=CardClass\n");
    WritePrivateProfileStringA("Wizard Panel", "NeverShow", "1", project::ProjectsIniPath());
    Enter();
    ASSERT_EQ(Current(), Stub(12));
    static_cast<project_stub::StubProjectModule*>(Stub(12))->photos = {"Z:\\p\\one.jpg", "Z:\\p\\two.jpg"};
    ASSERT_EQ(project::FindCreator(project::Creator::GreetingCard), 1);
    ASSERT_EQ(project::StartCreator(project::Creator::GreetingCard), 1);
    EXPECT_EQ(argumentsOf(program), (std::vector<std::string>{"Z:\\p\\one.jpg", "Z:\\p\\two.jpg"}));
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CardClass";
    RegisterClassA(&wc);
    HWND running = CreateWindowExA(0, "CardClass", "Card Window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(project::StartCreator(project::Creator::GreetingCard), 1);
    // An empty list means a start without arguments or no start at all. In the second case
    // argumentsOf waits out its 30 seconds first.
    EXPECT_TRUE(argumentsOf(program).empty()) << "a running instance gets no photos";
    // The window goes first, because a class can't be unregistered while a window of it exists.
    DestroyWindow(running);
    UnregisterClassA("CardClass", nullptr);
}

TEST_F(WizardHost, TheGreetingCardButtonFollowsItsModuleOrItsProgram) {
    const fs::path program = writeRecorder(freshFolder("button"), "card.sh");
    registerProgram("Cardsmith", winPath(program));
    // Without module 14, shown: the button starts the program with the photos the browser handed over.
    useSettings("[WIZARD]\napps=1\n[VTX]\nshowWZIcon=1\n");
    ASSERT_EQ(director_->SwitchModule(Other(1)), 1);
    // The browser's list mixes a photo, a folder and a setting with its value. Only the photo may
    // reach the program, as the check after the wizard shows.
    FillFileList({"Z:\\in\\a.jpg", "Z:\\in", "IncludeSubFolder=", "0"});
    withWizard([&] { ASSERT_EQ(director_->SwitchModule(Manager()), 1); },
               [&](HWND dialog) {
                   EXPECT_TRUE(IsWindowEnabled(TrlFindControl(dialog, "Cardsmith")));
                   click(dialog, "Cardsmith");
               });
    EXPECT_EQ(argumentsOf(program), (std::vector<std::string>{"Z:\\in\\a.jpg"}));
    // Not shown: the photo-book button takes the greeting card's place.
    useSettings("[WIZARD]\napps=1\n[VTX]\nshowWZIcon=0\n");
    // Leaves the manager again, so that the next switch is a new activation and shows the wizard
    // with the new settings.
    ASSERT_EQ(director_->SwitchModule(Other(1)), 1);
    withWizard([&] { ASSERT_EQ(director_->SwitchModule(Manager()), 1); },
               [&](HWND dialog) {
                   HWND card = TrlFindControl(dialog, "Cardsmith");
                   EXPECT_FALSE(IsWindowVisible(card));
                   RECT c{}, b{};
                   GetWindowRect(card, &c);
                   GetWindowRect(TrlFindControl(dialog, "Folivra"), &b);
                   // A hidden window keeps its rectangle, so the exchange of places can be read
                   // from the positions even though the card button isn't visible.
                   EXPECT_EQ(c.left, b.left);
                   EXPECT_EQ(c.top, b.top);
                   click(dialog, "Close");
               });
}

class GreetingCardHost : public WizardHost {
protected:
    void SetUp() override {
        // Set on both sides of the base SetUp, so the value holds while the host is set up and
        // again when the case starts, whatever the base leaves in the variable.
        setenv("PM_STUBS_ABSENT", "", 1);
        WizardHost::SetUp();
        setenv("PM_STUBS_ABSENT", "", 1);
    }
};

TEST_F(GreetingCardHost, WithItsModuleTheGreetingCardButtonOpensItEvenWhenTheProgramIsHidden) {
    // The same setting hides the button when module 14 is absent; here the module's presence
    // outweighs it.
    useSettings("[WIZARD]\napps=1\n[VTX]\nshowWZIcon=0\n");
    withWizard([&] { Enter(); },
               [&](HWND dialog) {
                   EXPECT_TRUE(IsWindowVisible(TrlFindControl(dialog, "Cardsmith")));
                   EXPECT_TRUE(IsWindowEnabled(TrlFindControl(dialog, "Cardsmith")));
                   click(dialog, "Cardsmith");
               });
    // Checked first because the call count below is read through this pointer.
    ASSERT_NE(Stub(14), nullptr);
    EXPECT_EQ(Current(), Stub(14));
    EXPECT_EQ(Stub(14)->Count("StartProjectWizard"), 1);
}

}  // namespace project_stub_test
