// The browser module in a test host: registration, what it announces when
// loading finishes, its menu answers, the values it publishes and what it
// hands over when the user leaves it.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "BrowserUtilities.h"
#include "commons/SharedObjectIds.h"
#include "commons/StrVarRecord.h"
#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"

#include <cstdlib>
#include <fstream>

namespace shell_test {

namespace {

using namespace browser;

// Another module to leave the browser for.
class OtherModule : public Module {
public:
    // Any id other than the browser's 1 will do; two modules are needed so that the director can
    // switch between them.
    long GetRegID() override { return 2; }
};

// The answer comes back through a pointer passed as a long, which needs a long as wide as a
// pointer. Starting from -1 lets a caller tell a command that was left unanswered from the real
// states 0, 1 and 2.
long menuState(Module* module, int command) {
    long state = -1;
    module->Interface(IFM_MENU, kMenuState, command, reinterpret_cast<long>(&state));
    return state;
}

}  // namespace

using ModuleTest = ShellFixture;

// A second registration would show up at index 1 of the director's list, so that index staying
// empty proves that the repeated attach added nothing.
TEST_F(ModuleTest, TheLibraryRegistersModuleOneOnce) {
    Module* first = Browser();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRegID(), 1);
    // A second attach (the library loaded again) finds module 1 and makes nothing.
    BrowserAttach(GetModuleHandleA(nullptr));
    EXPECT_EQ(Browser(), first);
    EXPECT_EQ(director_->GetModuleByIndex(1), nullptr);
}

// FinishLoad does several jobs that are checked together: it clears the albums folder but keeps
// the folder itself, empties CurrentFile, announces the minimum size and adds the ten menu items.
TEST_F(ModuleTest, FinishLoadEmptiesTheAlbumsFolderWithoutFollowingLinks) {
    char albums[MAX_PATH] = "";
    ASSERT_TRUE(GetAlbumsTempFolder(albums));
    // The layer's own temp folder, in whatever case callers name it.
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    // No separator is added between the parts because GetTempPathA returns a path that already
    // ends in a backslash.
    EXPECT_EQ(std::string(albums), std::string(temp) + "Albums");

    fs::path outside = Sandbox() / "kept";
    fs::create_directories(outside);
    std::ofstream(outside / "photo.jpg") << "keep me";
    CreateDirectoryA(albums, nullptr);
    // The file system calls below need a host path, so the drive letter and colon are cut off and
    // the slashes turned: Z:\tmp\Albums becomes /tmp/Albums. This relies on the drive's root being
    // the host's root.
    std::string albumsHost = std::string(albums).substr(2);
    for (char& c : albumsHost)
        if (c == '\\')
            c = '/';
    // A folder within a folder, so deleting just the top level's files would not leave the albums
    // folder empty.
    fs::create_directories(fs::path(albumsHost) / "old" / "deeper");
    std::ofstream(fs::path(albumsHost) / "old" / "a.lnk") << "x";
    // The link leads out of the albums folder. Clearing must remove the link itself; if it went
    // through it, photo.jpg in the kept folder would be lost.
    fs::create_directory_symlink(outside, fs::path(albumsHost) / "link");
    WriteIni("USERDATA", "CurrentFile", "C:\\P\\a.jpg");

    Browser()->FinishLoad();

    EXPECT_TRUE(fs::is_directory(albumsHost));
    EXPECT_TRUE(fs::is_empty(albumsHost));
    EXPECT_TRUE(fs::exists(outside / "photo.jpg"));
    EXPECT_EQ(ReadIni("USERDATA", "CurrentFile"), "");

    ASSERT_EQ(Fake(SOBJID_MINSIZE)->minimumSizes.size(), 1u);
    EXPECT_EQ(Fake(SOBJID_MINSIZE)->minimumSizes[0], std::make_pair(640, 471));

    // Positions start again at 0 in each group of a menu: 6085 to 6087 take 0 to 2 in group 0 of
    // menu 5, and 6088 starts group 5 at 0. The order of the rows is the order in which the items
    // must be added.
    struct Expected {
        int command, menu, group, position;
    } expected[] = {{6085, 5, 0, 0},  {6086, 5, 0, 1},  {6087, 5, 0, 2},  {6088, 5, 5, 0},  {1503, 15, 0, 0},
                    {6089, 15, 1, 0}, {6090, 15, 1, 1}, {6091, 15, 1, 2}, {6092, 15, 1, 3}, {6093, 15, 1, 4}};
    const auto& items = Fake(SOBJID_MENUBAR)->menuItems;
    // This must stop the test on a mismatch, because the loop uses the item index to read the
    // table of ten expected rows.
    ASSERT_EQ(items.size(), 10u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].ownerModule, 1) << i;
        EXPECT_EQ(items[i].module, 1) << i;
        EXPECT_EQ(items[i].command, expected[i].command) << i;
        EXPECT_EQ(items[i].menu, expected[i].menu) << i;
        EXPECT_EQ(items[i].group, expected[i].group) << i;
        EXPECT_EQ(items[i].position, expected[i].position) << i;
    }
}

// A state of 2 marks a command that has nothing to work on, 1 the view mode in use and 0 a command
// that is available. The states follow the current data: one added selection turns
// kCmdFileInformation from 2 to 0.
TEST_F(ModuleTest, MenuStatesTitlesAndCaptions) {
    // Before the frame exists the states are left alone.
    EXPECT_EQ(menuState(Browser(), kCmdViewFullScreen), -1);
    Settings().viewMode = 1;
    Settings().openLastFolderAtFirstPaint = 0;  // the start opens no folder
    Activate();
    ASSERT_NE(Browser()->Frame(), nullptr);
    struct Case {
        int command;
        long state;
    } cases[] = {
        {kCmdViewFullScreen, 2},  // the photo list is empty
        {kCmdViewPhoto, 1},       // view mode 1
        {kCmdViewBig, 0},
        {kCmdViewDetails, 0},
        {kCmdFileInformation, 2},  // nothing selected
        {kCmdSaveAsAlbum, 2},      // no current folder
        {kCmdFromAlbum, 2},        // no album plug-in
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuState(Browser(), c.command), c.state) << c.command;
    AddSelection("C:\\P\\a.jpg");
    EXPECT_EQ(menuState(Browser(), kCmdFileInformation), 0);

    char text[MAX_PATH] = "";
    // Titles are asked for by menu number, here 15, while the captions below are asked for by
    // command. All three answers are written into the same buffer, each replacing the one before.
    EXPECT_EQ(Browser()->Interface(IFM_MENU, kMenuTitle, 15, reinterpret_cast<long>(text)), 0);
    EXPECT_STREQ(text, "&View");
    Browser()->Interface(IFM_MENU, kMenuCaption, kCmdToggleTree, reinterpret_cast<long>(text));
    EXPECT_STREQ(text, "Hide Folder Tree");
    Browser()->Interface(IFM_MENU, kMenuCaption, kCmdViewBig, reinterpret_cast<long>(text));
    EXPECT_STREQ(text, "&Large Thumbnails");
}

// The browser is never activated here. A title request then returns 0 and leaves the text empty,
// so the return value alone does not tell whether anything was written. IFM_TAKEOVER is answered 1
// and makes the browser current.
TEST_F(ModuleTest, NothingButTakeOverIsAnsweredWhileAnotherModuleIsCurrent) {
    char text[MAX_PATH] = "";
    EXPECT_EQ(Browser()->Interface(IFM_MENU, kMenuTitle, 15, reinterpret_cast<long>(text)), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(Browser()->Interface(IFM_TAKEOVER, 0, 0, 0), 1);
    EXPECT_EQ(director_->GetCurModule(), Browser());
}

// The length is reported whether or not the text fits, so a caller can ask with no buffer first
// and then provide length + 1 bytes. The folder has 15 characters: a buffer of 15 stays untouched,
// and MAX_PATH receives the text.
TEST_F(ModuleTest, PublishedValuesTellTheLengthAndCopyOnlyWhatFits) {
    browser_testing::SetFoliosetLibraryPath(FAKE_FOLIOSET_PATH);
    // Seven names separated by bars, which is where the number 7 and the text "7 " of the first
    // row come from.
    setenv("FAKE_FOLIOSET_ALBUMS", "a|b|c|d|e|f|g", 1);
    // The loader is made anew so that it works with the library path and album names set just
    // above instead of what an earlier loader found.
    DestroyFoliosetLoader();
    CreateFoliosetLoader();
    Activate();
    WriteIni("USER", "CURRENTFOLDER", "C:\\Photos\\Trip\\");
    WriteIni("USERDATA", "LastFile", "");
    struct Case {
        long code;
        int bufferSize;
        bool withBuffer;
        long answer;
        const char* text;  // what the buffer holds afterwards
        int length;
        int number;
    } cases[] = {
        {1, 16, true, 0, "7 ", 2, 7},
        {4, MAX_PATH, true, 0, "C:\\Photos\\Trip\\", 15, 0},
        {4, 15, true, 0, "untouched", 15, 0},  // the text fits, its zero does not
        {4, 0, false, 0, "", 15, 0},
        {8, MAX_PATH, true, 1, "", 0, 0},  // an empty text answers 1
    };
    for (const Case& c : cases) {
        char buffer[MAX_PATH] = "untouched";
        // Length and number start at -1, a value no row expects, so a field the browser failed to
        // fill in is noticed.
        STRVAR_DataRecord record = {0, c.withBuffer ? buffer : nullptr, -1, -1, c.bufferSize};
        EXPECT_EQ(Browser()->Interface(IFM_STRVAR, kStrVarModuleData, c.code, reinterpret_cast<long>(&record)),
                  c.answer)
            << c.code;
        EXPECT_EQ(record.length, c.length) << c.code;
        EXPECT_EQ(record.number, c.number) << c.code;
        if (c.withBuffer) {
            EXPECT_STREQ(buffer, c.text) << c.code << " " << c.bufferSize;
        }
    }
    // A record whose first field is 1 instead of 0 is not answered, although code 1 was answered
    // in the first row.
    STRVAR_DataRecord other = {1, nullptr, -1, -1, 0};
    EXPECT_EQ(Browser()->Interface(IFM_STRVAR, kStrVarModuleData, 1, reinterpret_cast<long>(&other)), IFR_NOTHANDLED);
    // The environment variable and the library path outlive this test, so both are taken back for
    // the tests that run after it in the same process.
    unsetenv("FAKE_FOLIOSET_ALBUMS");
    browser_testing::SetFoliosetLibraryPath(nullptr);
}

// The file list holds the photos in selection order, then the folder without its closing
// backslash, then the subfolder key and its value as two entries. The selected-file list holds the
// photos alone, so with no photos it is empty while the file list still has three entries.
TEST_F(ModuleTest, LeavingHandsTheSelectionAndTheCurrentFolderOver) {
    auto* other = new OtherModule;
    ASSERT_EQ(other->Register(), 1);
    WriteIni("USER", "CURRENTFOLDER", "C:\\P\\");
    struct Case {
        int photos;
        std::vector<std::string> expected;
    } cases[] = {
        {3, {"C:\\P\\p0.jpg", "C:\\P\\p1.jpg", "C:\\P\\p2.jpg", "C:\\P", "IncludeSubFolder=", "0"}},
        {0, {"C:\\P", "IncludeSubFolder=", "0"}},
    };
    for (const Case& c : cases) {
        Activate();
        // Coming back restores the selection from the selected-file list, so without this the
        // second round would start with the three photos of the first.
        ClearSelection();
        for (int i = 0; i < c.photos; ++i)
            AddSelection(("C:\\P\\p" + std::to_string(i) + ".jpg").c_str());
        director_->SwitchModule(other);
        EXPECT_EQ(Fake(SOBJID_FILELIST)->entries, c.expected) << c.photos;
        EXPECT_EQ(Fake(SOBJID_SELECTEDFILE)->entries.size(), static_cast<size_t>(c.photos));
    }
}

// The selection runs from p0 to p9 and the limit is 4, so p9 to p6 remain, with the photo selected
// last at index 0.
TEST_F(ModuleTest, LeavingWithTenPhotosKeepsTheLastFourAsRecentPhotos) {
    auto* other = new OtherModule;
    ASSERT_EQ(other->Register(), 1);
    Settings().maxRecentPhoto = 4;
    // Recent photos go away by being marked and then removed, so entry 0 is marked and removed
    // until none is left. Entries already there could otherwise be mistaken for those added on
    // leaving.
    while (Settings().RecentPhotoCount() > 0) {
        Settings().MarkRecentPhoto(0);
        Settings().RemoveMarkedRecentPhotos();
    }
    Activate();
    for (int i = 0; i < 10; ++i)
        AddSelection(("C:\\P\\p" + std::to_string(i) + ".jpg").c_str());
    director_->SwitchModule(other);
    ASSERT_EQ(Settings().RecentPhotoCount(), 4);
    const char* expected[] = {"C:\\P\\p9.jpg", "C:\\P\\p8.jpg", "C:\\P\\p7.jpg", "C:\\P\\p6.jpg"};
    for (int i = 0; i < 4; ++i) {
        char path[MAX_PATH];
        ASSERT_TRUE(Settings().GetRecentPhoto(i, path));
        EXPECT_STREQ(path, expected[i]);
    }
}

// The three receivers treat a shortcut differently. The file list gets its target, while the
// selected-file list and the recent photos keep the path of the shortcut. The broken one is passed
// on unchanged to both lists but left out of the recent photos.
TEST_F(ModuleTest, ShortcutsAreHandedOverAsTheirTargetsAndBrokenOnesAsTheyAre) {
    auto* other = new OtherModule;
    ASSERT_EQ(other->Register(), 1);
    fs::path folder = Sandbox() / "links";
    fs::create_directories(folder);
    std::ofstream(folder / "beach.jpg") << "jpeg";
    std::string target = WindowsPath(folder / "beach.jpg");
    std::string link = WindowsPath(folder / "beach.lnk");
    std::string broken = WindowsPath(folder / "broken.lnk");
    ASSERT_TRUE(WriteShortcut(target, link));
    // The file exists but its content is no shortcut, so resolving it fails for that reason and
    // not because the file is missing.
    std::ofstream(folder / "broken.lnk") << "not a link";
    WriteIni("USER", "CURRENTFOLDER", WindowsPath(folder).c_str());
    Settings().maxRecentPhoto = 4;
    while (Settings().RecentPhotoCount() > 0) {
        Settings().MarkRecentPhoto(0);
        Settings().RemoveMarkedRecentPhotos();
    }
    Activate();
    AddSelection(link.c_str());
    AddSelection(broken.c_str());
    director_->SwitchModule(other);
    EXPECT_EQ(Fake(SOBJID_FILELIST)->entries,
              std::vector<std::string>({target, broken, WindowsPath(folder), "IncludeSubFolder=", "0"}));
    // The selection keeps the paths as they are; a shortcut that leads nowhere is no recent photo.
    EXPECT_EQ(Fake(SOBJID_SELECTEDFILE)->entries, std::vector<std::string>({link, broken}));
    ASSERT_EQ(Settings().RecentPhotoCount(), 1);
    char recent[MAX_PATH];
    Settings().GetRecentPhoto(0, recent);
    EXPECT_EQ(std::string(recent), link);
}

TEST_F(ModuleTest, ReturningRestoresTheSelectionFromTheSelectedFiles) {
    auto* other = new OtherModule;
    ASSERT_EQ(other->Register(), 1);
    Settings().showWizard = 0;
    Activate();
    director_->SwitchModule(other);
    // Set after the switch, because leaving writes the browser's own selection into this list and
    // would replace the two paths.
    Fake(SOBJID_SELECTEDFILE)->entries = {"C:\\Q\\x.jpg", "C:\\Q\\y.jpg"};
    Activate();
    ASSERT_EQ(SelectionCount(), 2);
    EXPECT_STREQ(SelectionPath(1), "C:\\Q\\y.jpg");
}

// The two ini values start out different, so the copy can be seen. Ending the host, and not a
// switch to another module, is what makes the browser leave here.
TEST_F(ModuleTest, LeavingCopiesTheCurrentFileToTheLastFile) {
    WriteIni("USERDATA", "CurrentFile", "C:\\P\\now.jpg");
    WriteIni("USERDATA", "LastFile", "C:\\P\\before.jpg");
    Activate();
    EndHost();
    EXPECT_EQ(ReadIni("USERDATA", "LastFile"), "C:\\P\\now.jpg");
}

}  // namespace shell_test

namespace shell_test {

// The ids are the ones the library has to offer. A missing entry, menu, cursor, text, font or
// dialog control is reported with its own name or number, so one failure does not hide the rest.
TEST_F(ModuleTest, TheResourceLibraryHasWhatTheBrowserAsksFor) {
    EXPECT_EQ(ResLibrary::VerifyExports(), 1);
    for (int i = 0; i < ResLibrary::kEntryCount; ++i)
        EXPECT_NE(ResLibrary::Entry(i), nullptr) << ResLibrary::kEntryNames[i];
    for (int menu : {205, 206}) {
        HMENU loaded = ResLibrary::LoadMenu(menu);
        ASSERT_NE(loaded, nullptr) << menu;
        EXPECT_NE(GetSubMenu(loaded, 0), nullptr) << menu;
        // A menu loaded from resources and not attached to a window belongs to the caller and has
        // to be destroyed by it.
        DestroyMenu(loaded);
    }
    for (int cursor : {1, 2, 5, 6, 7})
        EXPECT_NE(ResLibrary::LoadCursor(cursor), nullptr) << cursor;
    EXPECT_NE(ResLibrary::LoadIcon(50), nullptr);
    struct Text {
        int id;
        const char* text;
    } texts[] = {{6094, "&View"}, {1503, "Hide %s"}, {56, "%.2f KB"}, {7010, "%d bytes"}};
    for (const Text& t : texts) {
        // The buffer starts empty, so a text that fails to load shows up as a mismatch and not as
        // leftovers of the previous one.
        char buffer[MAX_PATH] = "";
        ResLibrary::LoadString(t.id, buffer, MAX_PATH);
        EXPECT_STREQ(buffer, t.text) << t.id;
    }
    // Every font the browser asks for is there, the first one as the skin's default.
    for (int font = 0; font <= 3; ++font) {
        LOGFONTA lf = {};
        EXPECT_EQ(ResLibrary::GetLogFont(&lf, font), 1) << font;
        EXPECT_STREQ(lf.lfFaceName, "Arial") << font;
        // A negative lfHeight asks Windows for a character height; a positive one would be taken
        // as the height of the whole cell and give smaller letters.
        EXPECT_LT(lf.lfHeight, 0) << font;
    }
    // The file information dialog with the fields its procedure fills.
    HWND dialog = CreateDialogParamA(ResLibrary::Instance(), MAKEINTRESOURCEA(1001), nullptr,
                                     [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog, nullptr);
    // The dialog was created with a procedure that handles nothing, so what is found here comes
    // from the template alone.
    for (int control : {1101, 1102, 1103, 1104, 1105, 1106, IDOK, IDCANCEL})
        EXPECT_NE(GetDlgItem(dialog, control), nullptr) << control;
    DestroyWindow(dialog);
}

}  // namespace shell_test
