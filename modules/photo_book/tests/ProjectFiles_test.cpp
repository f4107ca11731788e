// Opening and saving projects, the page menu's file commands, the save
// question and the file dialogs, with the photo book's resource library
// (its strings and dialog templates) bound as the module binds it.
#include "FolivraHost.h"
#include "LayoutFixture.h"
#include "PageFixture.h"
#include "ProjectFixture.h"

#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/SavePrompt.h"
#include "project_engine/TextLayer.h"
#include "support/ModuleShell.h"
#include "win32/commdlg.h"
#include "win32/headless_input.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using page_fixture::dibSizeOf;
using page_fixture::Locked;
using project_fixture::freshFolder;
using project_fixture::winPath;
using project_fixture::writePicture;
using Input = hl::CommonDialogAnswer::TemplateInput;

// Drives an edit window through its load, save and menu commands while hooks answer the message
// boxes and common dialogs, then checks return values, recorded prompts and the files on disk. The
// fixture supplies a view on a two-slot layout page written into a fresh folder. The project path,
// the modified mark and the last photo folder are shared module state, which the tests set before
// a command and read after it. A hook has to be in place before the command that raises its
// dialog, because the command returns only once it is answered. Near the end a dialog is typed
// into instead, and layer lookups run on a bare page.
std::string g_status;
// Takes the place of the shared object sender. Only message 1 to object 3 with a nonzero w is
// kept; w is then a text pointer, and the text is copied so that later checks do not depend on the
// sender's buffer.
long recordStatus(long object, unsigned long message, unsigned long, long w, long) {
    if (object == 3 && message == 1 && w)
        g_status = reinterpret_cast<const char*>(w);
    return 0;
}

// A zero field, as on a layer without text, gives an empty string. The buffer starts zeroed, so a
// call that writes nothing gives the same.
std::string textOf(uint32_t field) {
    char s[2601] = {};
    if (field)
        OrloTextGetString(OrloHandleFromField(field), s, sizeof s);
    return s;
}

// What a reopened page must give back, one line per layer.
std::string pageSignature(HGLOBAL page, const LayerInfoList* list) {
    // The line holds name, position, visibility, type, picture size and text. Picture contents are
    // not compared, only their size, so pixels need a check of their own.
    std::ostringstream out;
    Locked p(page);
    out << p->layerCount << " layers\n";
    for (int i = 0; i < p->layerCount; ++i) {
        const tagLAYER& l = p->layers[i];
        // The info list runs one ahead of the page: layer 0 belongs to node 1, layer 2 to node 3.
        const LayerInfoNode* n = list ? list->GetAt(i + 1) : nullptr;
        const SIZE s = dibSizeOf(l.image);
        out << l.name << " at " << l.x << "," << l.y << " visible " << l.visible << " type " << l.type << " size " << s.cx
            << "x" << s.cy << " text '" << textOf(l.text) << "'";
        // Zoom, rotation and mirroring live in the info list, not in the page, so they enter the
        // signature only when a list is passed and has the node.
        if (n)
            out << " zoom " << n->zoom << " rot " << n->rotation << " mirror " << n->mirrored;
        out << "\n";
    }
    return out.str();
}

struct ProjectFilesTest : folivra_test::FolivraHost {
    fs::path dir;
    std::string layout;
    ProjectEditWnd view;
    // The prompt hook reads this at the moment of each prompt, so assigning it in mid-test changes
    // the answers from then on.
    int messageAnswer = IDOK;

    void SetUp() override {
        FolivraHost::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // asked for here before going on.
        ASSERT_FALSE(HasFatalFailure());
        Attach();
        ASSERT_EQ(folivra::ResourcesComplete(), 1);
        hl::clearPromptCalls();
        hl::clearCommonDialogCalls();
        // The lambda holds this, so TearDown has to clear it before the fixture is destroyed.
        hl::setAnswerHook([this](const hl::PromptCall&) { return messageAnswer; });
        dir = freshFolder("project_files");
        layout = winPath(dir / "Layout.vlf");
        layout_fixture::LayoutPage page;
        page.width = 1000;
        page.height = 800;
        // The rectangle gives edges, not a size: 100 to 700 is a slot 600 wide and 600 high, which
        // the repair test later finds as "100,100,600,600".
        page.slots.push_back({RECT{100, 100, 700, 700}, true});
        page.slots.push_back({RECT{750, 100, 950, 300}, true});
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(layout.c_str(), page));
        ASSERT_EQ(view.LoadPage(layout.c_str(), 0), 1);
        SetWorkspaceEditWnd(&view);
        // Path, mark and working pages outlive a single view. Clearing them makes each test start
        // as an untitled, unmodified project without pages left over from the test before.
        SetCurrentProjectPath("");
        SetProjectModified(0);
        DeleteWorkProjects(-1);
    }
    void TearDown() override {
        // The view is a member and dies after TearDown, so the workspace must let go of its
        // pointer first.
        SetWorkspaceEditWnd(nullptr);
        hl::setAnswerHook({});
        hl::setCommonDialogHook({});
        SetCurrentProjectPath("");
        SetProjectModified(0);
        FolivraHost::TearDown();
    }

    std::string photo(const char* name, int w, int h, COLORREF colour = RGB(200, 40, 40)) {
        writePicture(dir / name, w, h, colour);
        return winPath(dir / name);
    }
    // The answer is captured by value and given to each dialog until the hook is replaced, so one
    // call can cover several dialogs.
    void answerDialog(hl::CommonDialogAnswer a) {
        hl::setCommonDialogHook([a](const hl::CommonDialogCall&) { return a; });
    }
    // The image types double as filter indices, so a constant such as kImageBmp can be passed
    // straight in as the filter.
    static hl::CommonDialogAnswer ok(std::string path, DWORD filter = 0, std::vector<Input> input = {}) {
        hl::CommonDialogAnswer a{hl::CommonDialogAnswer::Action::Ok, {std::move(path)}, filter};
        a.templateInput = std::move(input);
        return a;
    }
    // A control that is missing from the template reads the same as a hidden one: both give false.
    bool shown(const hl::CommonDialogCall& call, int id) {
        for (const auto& c : call.templateControls)
            if (c.id == id)
                return c.visible;
        return false;
    }
    std::vector<std::string> promptTexts() {
        std::vector<std::string> out;
        for (const auto& p : hl::promptCalls())
            out.push_back(p.text);
        return out;
    }
    // A text layer at the top of the view's page.
    void addText(ProjectEditWnd& v, const char* text, int x, int y) {
        tagLAYER l{};
        l.text = OrloFieldFromHandle(NewTextObject());
        OrloTextSetStringWithUndo(OrloHandleFromField(l.text), text, 0);
        l.type = ORLO_LAYER_TEXT;
        l.visible = 1;
        l.opacity = 100;
        std::snprintf(l.name, sizeof l.name, "Text");
        // A failed assertion in this helper ends the helper, not the test that called it, so the
        // test goes on without the text layer.
        ASSERT_EQ(RenderTextLayer(&l, 0), 1);
        l.x = x;
        l.y = y;
        ASSERT_GE(v.InsertLayer(l, 0, 0), 0);
    }
};

// The signatures are taken before saving and compared after reopening, so the expectation comes
// from the pages in memory and not from fixed text.
TEST_F(ProjectFilesTest, AThreePageBookComesBackLayerByLayer) {
    // Page 0 is shown; pages 1 and 2 live in their working files.
    const std::string a = photo("a.bmp", 1200, 900), b = photo("b.bmp", 400, 300, RGB(10, 120, 30));
    ASSERT_EQ(view.PlacePhoto(a.c_str(), 2, 1, 0, -1), 1);
    // RotateSlotPhoto takes only an angle and works on the current layer, so the slot is selected
    // first.
    view.SetCurrentLayer(2);
    ASSERT_EQ(view.RotateSlotPhoto(30), 1);
    addText(view, "Trip 2026", 40, 700);
    // Taken after the last edit of this page. The rotation by 30 is in it because the info list is
    // passed along.
    std::vector<std::string> expected{pageSignature(view.Page(), view.Layers())};
    for (int i = 1; i <= 2; ++i) {
        // A second window edits the page, which leaves the page shown in the fixture's view
        // untouched while the other pages are made.
        ProjectEditWnd other;
        ASSERT_EQ(other.LoadPage(layout.c_str(), 0), 1);
        ASSERT_EQ(other.PlacePhoto(b.c_str(), 5, 1, 0, -1), 1);
        addText(other, i == 1 ? "day one" : "day two", 10 * i, 20 * i);
        // The temporary lock lasts until the end of this statement, so the page is unlocked again
        // before it is saved. The cleared flag must come back from the file like the rest.
        Locked(other.Page())->layers[4].visible = 0;  // a hidden mask
        char work[MAX_PATH];
        GetWorkProjectPath(work, i);
        ASSERT_EQ(other.SaveProject(work, 13, 1), 1);
        expected.push_back(pageSignature(other.Page(), other.Layers()));
    }
    // The view holds just its own page, so the count has to be set before the save for pages 1 and
    // 2 to go into the file.
    view.SetPageCount(3);
    const std::string trip = winPath(dir / "Trip.prj");
    ASSERT_EQ(view.SaveProject(trip.c_str(), 13, 0), 1);
    ASSERT_EQ(GetProjectPageCount(trip.c_str()), 3);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ProjectEditWnd reopened;
        // Pages in a project file count from 1 while the working files count from 0: n = 2 opens
        // what was saved as working page 1, whose signature is expected[1].
        ASSERT_EQ(reopened.OpenProjectPage(trip.c_str(), n, 0), 1);
        EXPECT_EQ(pageSignature(reopened.Page(), reopened.Layers()), expected[std::size_t(n - 1)]);
    }
}

TEST_F(ProjectFilesTest, OpeningRepairsALoneMaskAndRefusesADamagedFile) {
    // The photo slot under Mask-1 lost: the layout's sample goes back in.
    RemoveImageLayer(view.Page(), 2);
    // The page and its info list are separate, so the slot is taken out of both: layer 2 in the
    // page is node 3 in the list. Removing just one would shift the pairs above it.
    view.Layers()->SetCurrent(3);
    view.Layers()->RemoveCurrentNode();
    const std::string lost = winPath(dir / "Lost.prj");
    ASSERT_EQ(view.SaveProject(lost.c_str(), 13, 1), 1);
    ProjectEditWnd reopened;
    ASSERT_EQ(reopened.OpenProjectPage(lost.c_str(), 1, 0), 1);
    Locked p(reopened.Page());
    ASSERT_EQ(p->layerCount, 7);
    const tagLAYER& slot = p->layers[2];
    // The split name carries the slot's base name in field 0, its kind in field 3 and its
    // rectangle in field 4 as left, top, width and height.
    const LayerNameFields f = SplitLayerName(slot.name);
    EXPECT_EQ(f[0], "My Photo-1");
    EXPECT_EQ(f[3], kSlotKindNoDelete);
    EXPECT_EQ(f[4], "100,100,600,600");
    EXPECT_EQ(slot.visible, 1);
    EXPECT_EQ(dibSizeOf(slot.image).cx, 600);
    // The point lies in the middle of the 600 by 600 picture. Grey there shows the layout's
    // sample, and IsSlotEmpty below confirms that such a picture does not count as a placed photo.
    EXPECT_EQ(page_fixture::pixelAt(OrloHandleFromField(slot.image), 300, 300), RGB(160, 160, 160));
    EXPECT_STREQ(reopened.Layers()->GetAt(3)->sourcePath, layout.c_str());
    EXPECT_TRUE(IsSlotEmpty(reopened.Page(), reopened.Layers(), 2));

    // A cut-off project is not half loaded: the page shown stays.
    const auto bytes = project_fixture::readBytes(dir / "Lost.prj");
    // Half the bytes keep the start of the file intact, so the damage shows only when reading goes
    // past the cut.
    project_fixture::writeBytes(dir / "Cut.prj", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    // An unchanged handle shows that the refused file never replaced the page, even for a moment
    // that ended in an equal copy.
    const HGLOBAL before = reopened.Page();
    EXPECT_EQ(reopened.OpenProjectPage(winPath(dir / "Cut.prj").c_str(), 1, 0), 0);
    EXPECT_EQ(reopened.Page(), before);
    EXPECT_EQ(reopened.LastMessage(), 1622);
    // Checked with a fatal assertion because back() on an empty list is undefined.
    ASSERT_FALSE(hl::promptCalls().empty());
    EXPECT_EQ(hl::promptCalls().back().text,
              "The project file " + winPath(dir / "Cut.prj") + " is damaged and cannot be opened.");
}

TEST_F(ProjectFilesTest, SaveAsksForAPathNamesTheProjectAndListsItAsRecent) {
    // Has to be installed before ShowProjectTitle, whose text arrives through this sender.
    SetSharedObjectSender(recordStatus);
    ShowProjectTitle();
    EXPECT_EQ(g_status, "Folivra - Untitled");
    SetProjectModified(1);
    answerDialog({hl::CommonDialogAnswer::Action::Cancel, {}, 0});
    view.OnFileCommand(40002);
    EXPECT_EQ(GetProjectModified(), 1) << "a cancelled dialog keeps the mark";
    EXPECT_FALSE(fs::exists(dir / "Trip.prj"));

    // The name is typed without an extension, so one answer shows both results: the file gets
    // ".prj", while the companion folder keeps the bare name.
    answerDialog(ok(winPath(dir / "Trip")));
    view.OnFileCommand(40002);
    EXPECT_TRUE(fs::exists(dir / "Trip.prj"));
    EXPECT_TRUE(fs::is_directory(dir / "Trip")) << "the companion folder holds the thumbnails";
    EXPECT_EQ(GetProjectModified(), 0);
    EXPECT_STREQ(GetCurrentProjectPath(), winPath(dir / "Trip.prj").c_str());
    EXPECT_EQ(g_status, "Folivra - Trip");
    // The recent entry is read from the ini file itself, so this checks what a later session would
    // find and not a list in memory.
    char ini[MAX_PATH], recent[MAX_PATH] = {};
    GetProjectsIniPath(ini);
    GetPrivateProfileStringA("Recent Project", "File0", "", recent, MAX_PATH, ini);
    EXPECT_STREQ(recent, winPath(dir / "Trip.prj").c_str());

    // With a path, Save asks nothing; Save as project always asks.
    hl::clearCommonDialogCalls();
    view.OnFileCommand(40002);
    EXPECT_TRUE(hl::commonDialogCalls().empty());
    answerDialog({hl::CommonDialogAnswer::Action::Cancel, {}, 0});
    view.OnFileCommand(40003);
    // The calls were cleared before the plain Save, which added none, so the single dialog belongs
    // to command 40003.
    EXPECT_EQ(hl::commonDialogCalls().size(), 1u);
    // The sender is shared by the whole process, so the recorder must not stay behind for later
    // tests. The checks above are all non-fatal, so this line is reached even when one fails.
    UseDirectorForSharedObjects();
}

TEST_F(ProjectFilesTest, AFailedWriteKeepsTheWorkAndPicturesNeverTouchTheMark) {
    // A folder that cannot take the file (it is gone, as a read-only one refuses it).
    const fs::path locked = dir / "gone";
    // Mark and path are both set by hand, so the save goes straight to the question and then to
    // the file, without a dialog.
    SetProjectModified(1);
    SetCurrentProjectPath(winPath(locked / "Book.prj").c_str());
    // Yes answers the save question, and the same value then dismisses the failure message.
    messageAnswer = IDYES;
    EXPECT_EQ(QuerySaveProject(nullptr), kSaveCancelled) << "the caller must not throw the work away";
    EXPECT_EQ(GetProjectModified(), 1);
    EXPECT_STREQ(GetCurrentProjectPath(), winPath(locked / "Book.prj").c_str());
    const auto texts = promptTexts();
    // The order matters: the question comes first, the failure second. Two prompts also show that
    // the write is not tried again with another question.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "The project: Book.prj has been modified. Save it?");
    EXPECT_EQ(texts[1], "Failed to save file.");

    // After No the result is kSaveHandled, so the caller may go on. The mark stays at 1, unlike
    // after a successful save, which sets it to 0.
    messageAnswer = IDNO;
    EXPECT_EQ(QuerySaveProject(nullptr), kSaveHandled);
    EXPECT_EQ(GetProjectModified(), 1) << "No leaves the mark to the caller";

    // An untitled project whose dialog is cancelled answers as a Cancel does.
    SetCurrentProjectPath("");
    messageAnswer = IDYES;
    answerDialog({hl::CommonDialogAnswer::Action::Cancel, {}, 0});
    // Earlier prompts are dropped so that front() is the question about the untitled project.
    hl::clearPromptCalls();
    EXPECT_EQ(QuerySaveProject(nullptr), kSaveCancelled);
    EXPECT_EQ(promptTexts().front(), "The project: Untitled is newly created.  Save it?");

    // Pictures: written or not, the mark stays.
    answerDialog(ok(winPath(dir / "page.bmp"), kImageBmp));
    view.OnFileCommand(40004);
    EXPECT_TRUE(fs::exists(dir / "page.bmp"));
    EXPECT_EQ(GetProjectModified(), 1);
    // A folder in the file's place: replacing it is confirmed, the write fails.
    fs::create_directories(dir / "taken.bmp");
    // messageAnswer is still IDYES here, so the question about replacing is accepted and the write
    // itself is what fails.
    hl::clearPromptCalls();
    answerDialog(ok(winPath(dir / "taken.bmp"), kImageBmp));
    view.OnFileCommand(40004);
    ASSERT_FALSE(promptTexts().empty());
    EXPECT_EQ(promptTexts().back(), "Failed to save file.");
    EXPECT_EQ(GetProjectModified(), 1);
}

// The dialog gives one name and each page adds its number to it: "Out.bmp" becomes "Out_0.bmp",
// "Out_1.bmp" and "Out_2.bmp". Page 0 comes from the view, pages 1 and 2 from the working files
// made here.
TEST_F(ProjectFilesTest, SavingEveryPageAsksBeforeReplacing) {
    for (int i = 1; i <= 2; ++i) {
        ProjectEditWnd other;
        ASSERT_EQ(other.LoadPage(layout.c_str(), 0), 1);
        char work[MAX_PATH];
        GetWorkProjectPath(work, i);
        ASSERT_EQ(other.SaveProject(work, 13, 1), 1);
    }
    view.SetPageCount(3);
    // Just "Out_1.bmp" exists beforehand, so the question comes at page 1. Cancel stops there and
    // keeps page 0, No leaves the old file but still writes page 2, and Yes writes all three.
    struct Case {
        int answer;
        bool page0, page1Replaced, page2;
    } cases[] = {{IDCANCEL, true, false, false}, {IDNO, true, false, true}, {IDYES, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Pictures from the previous case would satisfy the checks, so they go first; removing a
        // file that is not there is no error.
        for (int i = 0; i < 3; ++i)
            fs::remove(dir / ("Out_" + std::to_string(i) + ".bmp"));
        // The stream is a temporary and closes at the end of the statement. It leaves 3 bytes, so
        // a size above 3 below means the file was replaced.
        std::ofstream(dir / "Out_1.bmp") << "old";
        messageAnswer = c.answer;
        hl::clearPromptCalls();
        answerDialog(ok(winPath(dir / "Out.bmp"), kImageBmp));
        view.OnFileCommand(40005);
        ASSERT_EQ(hl::promptCalls().size(), 1u);
        EXPECT_EQ(hl::promptCalls()[0].text, "The file: " + winPath(dir / "Out_1.bmp") + " is existed. Replace it?");
        EXPECT_EQ(fs::exists(dir / "Out_0.bmp"), c.page0);
        EXPECT_EQ(fs::file_size(dir / "Out_1.bmp") > 3, c.page1Replaced);
        EXPECT_EQ(fs::exists(dir / "Out_2.bmp"), c.page2);
    }

    // A target that would not fit a path is refused before anything is written.
    // The base path takes 258 bytes; "_2" would make 260.
    const fs::path deep = dir / std::string(150, 'd');
    fs::create_directories(deep);
    const std::string folder = winPath(deep) + "\\";
    // The file name fills what folder and extension leave: 258 minus the folder's length minus 4
    // for ".bmp". The base path still fits MAX_PATH, which counts the terminating zero; the
    // numbered names do not.
    const std::string base = folder + std::string(258 - folder.size() - 4, 'n') + ".bmp";
    ASSERT_EQ(base.size(), 258u);
    hl::clearPromptCalls();
    answerDialog(ok(base, kImageBmp));
    view.OnFileCommand(40005);
    // A single message is expected, so the length is checked before any question about replacing.
    EXPECT_EQ(promptTexts(), std::vector<std::string>{"Invalid file name."});
    EXPECT_TRUE(fs::is_empty(deep));
}

TEST_F(ProjectFilesTest, TheProjectSaveDialogAcceptsOnlyProjectNamesThatFit) {
    const fs::path folder = dir / "books";
    fs::create_directories(folder);
    // A folder part of 60 characters and a path of 200: 200 + 60 + 10 > 260.
    std::string sixty = winPath(dir / "f");
    // Padding with 'f' brings the folder path to exactly 60 characters. The test folder's own path
    // has to be short enough to leave room for it.
    sixty += std::string(60 - sixty.size(), 'f');
    fs::create_directories(dir / fs::path(sixty.substr(sixty.rfind('\\') + 1)));
    // The name takes 200 - 60 - 5 = 135 characters; the 5 are the backslash and ".prj", so 60 + 1
    // + 135 + 4 gives 200.
    const std::string longName = sixty + "\\" + std::string(200 - sixty.size() - 5, 'n') + ".prj";
    ASSERT_EQ(longName.size(), 200u);
    // An empty result stands for a refusal. A name without an extension gains ".prj", one with
    // another extension is refused instead of being extended, and the last is shorter than
    // MAX_PATH but still too long for the dialog's rule.
    struct Case {
        std::string typed, result;
    } cases[] = {
        {winPath(folder / "Book.prj"), winPath(folder / "Book.prj")},
        {winPath(folder / "Book"), winPath(folder / "Book.prj")},
        {winPath(folder / "Book.png"), ""},
        {longName, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        hl::clearPromptCalls();
        answerDialog(ok(c.typed));
        // Starts as "x" so that an empty path after a refusal shows the function cleared the
        // buffer.
        char path[MAX_PATH] = "x";
        EXPECT_EQ(BrowseSaveProject(nullptr, path), c.result.empty() ? 0 : 1);
        EXPECT_EQ(path, c.result);
        EXPECT_EQ(promptTexts(), c.result.empty() ? std::vector<std::string>{"Invalid file name."}
                                                  : std::vector<std::string>{});
        const auto call = hl::commonDialogCalls().back();
        EXPECT_FALSE(call.flags & OFN_FILEMUSTEXIST) << "a save dialog never needs an existing file";
        EXPECT_TRUE(call.flags & OFN_PATHMUSTEXIST);
        EXPECT_TRUE(call.flags & OFN_OVERWRITEPROMPT);
    }
}

TEST_F(ProjectFilesTest, TheImageDialogShowsTheOptionsOfItsType) {
    // Compression and quality exclude each other here: TGA shows the box, JPG the slider with its
    // label, and BMP neither.
    struct Case {
        int type;
        bool compress, quality;
    } cases[] = {{kImageJpg, false, true}, {kImageTga, true, false}, {kImageBmp, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The name has no extension, so the one in the result has to come from the chosen filter.
        answerDialog(ok(winPath(dir / "page"), DWORD(c.type)));
        char path[MAX_PATH];
        ASSERT_EQ(BrowseSaveImage(nullptr, path, 0), 1);
        EXPECT_EQ(std::string(path), winPath(dir / ("page." + std::string(GetDefaultExtension(c.type)))));
        const auto call = hl::commonDialogCalls().back();
        EXPECT_EQ(shown(call, kControlCompress), c.compress);
        EXPECT_EQ(shown(call, kControlQuality), c.quality);
        EXPECT_EQ(shown(call, kControlQualityLabel), c.quality);
        EXPECT_EQ(GetLastImageFormat(), c.type);
        // The chosen type is where the next dialog starts.
        answerDialog({hl::CommonDialogAnswer::Action::Cancel, {}, 0});
        // A cancelled dialog is enough to see where it would have started, since its opening
        // filter index is recorded with the call.
        EXPECT_EQ(BrowseSaveImage(nullptr, path, 0), 0);
        EXPECT_EQ(hl::commonDialogCalls().back().filterIndex, DWORD(c.type));
    }

    // TGA's box and JPG's quality are remembered from OK.
    answerDialog(ok(winPath(dir / "page"), kImageTga, {{Input::Kind::Check, kControlCompress, 1}}));
    char path[MAX_PATH];
    ASSERT_EQ(BrowseSaveImage(nullptr, path, 0), 1);
    EXPECT_EQ(GetDialogCompress(), 1);
    EXPECT_EQ(GetImageSaveOptions().compress, 1);
    hl::CommonDialogAnswer jpeg = ok(winPath(dir / "page"), kImageJpg, {{Input::Kind::Scroll, kControlQuality, 30}});
    const fs::path shots = fs::path(LH_SCREENSHOT_DIR);
    // The folder must exist before the dialog is answered, as the screenshot is taken during the
    // call.
    fs::create_directories(shots);
    jpeg.screenshot = (shots / "save_image_dialog.png").string();
    answerDialog(jpeg);
    ASSERT_EQ(BrowseSaveImage(nullptr, path, 0), 1);
    EXPECT_EQ(GetDialogQuality(), 30);
    EXPECT_TRUE(fs::exists(shots / "save_image_dialog.png"));

    // A layered file is written at quality 90 whatever the dialog says; the dialog keeps its 30.
    ASSERT_EQ(SaveImageFile(winPath(dir / "page.vlf").c_str(), view.Page()), 0);
    EXPECT_TRUE(fs::exists(dir / "page.vlf"));
    EXPECT_EQ(GetImageSaveOptions().quality, 30);
    // This answer moves no slider, so the label can read 30 only if the value was kept from the
    // earlier OK and survived writing the layered file.
    answerDialog(ok(winPath(dir / "again"), kImageJpg));
    ASSERT_EQ(BrowseSaveImage(nullptr, path, 0), 1);
    const auto again = hl::commonDialogCalls().back();
    for (const auto& k : again.templateControls) {
        if (k.id == kControlQualityLabel) {
            EXPECT_EQ(k.text, "&Quality: 30");
        }
    }
    // A name without a usable extension is refused.
    hl::clearPromptCalls();
    answerDialog(ok(winPath(dir / "page.j"), kImageJpg));
    EXPECT_EQ(BrowseSaveImage(nullptr, path, 0), 0);
    EXPECT_EQ(promptTexts(), std::vector<std::string>{"Invalid file name."});
}

TEST_F(ProjectFilesTest, TheOpenDialogPreviewsAProjectAndTheLastFolderIsKept) {
    const fs::path books = dir / "shelf";
    fs::create_directories(books);
    const std::string prj = winPath(books / "Book.prj");
    ASSERT_EQ(view.SaveProject(prj.c_str(), 13, 1), 1);
    hl::CommonDialogAnswer open = ok(prj);
    const fs::path shot = fs::path(LH_SCREENSHOT_DIR) / "open_dialog_preview.png";
    fs::create_directories(shot.parent_path());
    open.screenshot = shot.string();
    answerDialog(open);
    char path[MAX_PATH];
    ASSERT_EQ(BrowseOpenProject(nullptr, path), 1);
    EXPECT_EQ(std::string(path), prj);
    // The folder is kept with a trailing backslash, while the dialogs further down receive it
    // without one.
    EXPECT_EQ(std::string(GetLastPhotoFolder()), winPath(books) + "\\");
    // The preview shows in the template's area below the standard controls.
    HGLOBAL picture = OrloOpenFileAsImage(winPath(shot).c_str(), 0, nullptr);
    ASSERT_NE(picture, nullptr);
    // Flattening onto white gives a plain picture that pixelAt can read. It is a separate handle,
    // so the loaded one is deleted first and this one is freed after sampling.
    HGLOBAL flat = OrloImageFlatten(picture, RGB(255, 255, 255));
    OrloImageDelete(picture);
    ASSERT_NE(flat, nullptr);
    const SIZE s = dibSizeOf(OrloFieldFromHandle(flat));
    ASSERT_GT(s.cy, 430);
    std::set<COLORREF> colours;
    // One row is sampled, 40 above the bottom edge, at every third column. A blank area would give
    // one or two colours there, so more than two means picture content.
    for (int x = 0; x < s.cx; x += 3)
        colours.insert(page_fixture::pixelAt(flat, x, s.cy - 40));
    GlobalFree(flat);
    EXPECT_GT(colours.size(), 2u) << "the preview is drawn";

    // The folder opens the save dialogs and goes to "Projects.ini".
    answerDialog({hl::CommonDialogAnswer::Action::Cancel, {}, 0});
    // The result is ignored: the dialog is cancelled, and only the folder it was opened with
    // matters.
    BrowseSaveProject(nullptr, path);
    EXPECT_EQ(hl::commonDialogCalls().back().initialFolder, winPath(books));
    BrowseSaveImage(nullptr, path, 0);
    EXPECT_EQ(hl::commonDialogCalls().back().initialFolder, winPath(books));
    SaveLastPhotoPath();
    char ini[MAX_PATH], kept[MAX_PATH] = {};
    GetProjectsIniPath(ini);
    GetPrivateProfileStringA("Project", "LastPhotoPath", "", kept, MAX_PATH, ini);
    EXPECT_EQ(std::string(kept), winPath(books) + "\\");
    // Emptied first, so the value that comes back can only have been read from the ini file.
    SetLastPhotoFolder("");
    LoadLastPhotoPath();
    EXPECT_EQ(std::string(GetLastPhotoFolder()), winPath(books) + "\\");
}

// Runs the steps once the dialog's own loop runs (a thread timer fires only
// there, after the dialog has the focus), so the keys reach it.
std::function<void()> g_keys;
void CALLBACK typeKeys(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer keeps firing until it is killed, so it goes first; otherwise keys that take longer
    // than one period could be started twice.
    KillTimer(nullptr, id);
    // Moved out and cleared before running, so steps that set new keys for another dialog would
    // not have them wiped afterwards.
    auto keys = std::move(g_keys);
    g_keys = nullptr;
    if (keys)
        keys();
}
void whenShown(std::function<void()> keys) {
    // The steps are stored before the timer starts. Without a window the timer gets a new id from
    // the system, which typeKeys receives and kills.
    g_keys = std::move(keys);
    SetTimer(nullptr, 0, 1, typeKeys);
}
void typeText(const std::string& text) {
    // The cast keeps characters above 127 from turning into negative values when char is signed.
    for (char c : text)
        hl::typeChar(static_cast<unsigned char>(c));
}

TEST_F(ProjectFilesTest, TheShownDialogsTakeTypedNames) {
    // The typed names carry no folder, so this one decides where "Trip.prj" is written and later
    // found.
    SetLastPhotoFolder(winPath(dir).c_str());
    SetProjectModified(1);
    // Without a hook the dialog runs its own message loop. The keys are therefore queued before
    // each call, which does not return until Enter is handled.
    hl::setCommonDialogHook({});
    whenShown([] {
        typeText("Trip");
        hl::keyPress(VK_RETURN);
    });
    view.OnFileCommand(40003);
    EXPECT_TRUE(fs::is_regular_file(dir / "Trip.prj"));
    EXPECT_TRUE(fs::is_directory(dir / "Trip"));
    EXPECT_EQ(GetProjectModified(), 0);

    // The open dialog with its template and hook, run for real.
    whenShown([] {
        typeText("Trip.prj");
        hl::keyPress(VK_RETURN);
    });
    char path[MAX_PATH];
    ASSERT_EQ(BrowseOpenProject(nullptr, path), 1);
    EXPECT_EQ(std::string(path), winPath(dir / "Trip.prj"));
}

TEST(LayerLookups, NamesSplitAndReservedLayersAreFound) {
    // Layers are numbered in the order they are added: the caption is 0, the month 1 and the
    // background 2.
    HGLOBAL page = page_fixture::makePage(10, 10);
    page_fixture::addLayer(page, "Caption-1//3//font12pt//Type_NoDel//0,0,4,4", 4, 4);
    page_fixture::addLayer(page, "mOnTh//x", 4, 4);
    page_fixture::addLayer(page, "BACKGROUND", 10, 10);
    {
        Locked p(page);
        char base[kLayerNameSize], third[kLayerNameSize];
        // Fields are separated by "//". The third of the caption, "font12pt", comes back as
        // "font12", without its unit.
        ASSERT_EQ(GetLayerNameParts(p.image, 0, base, third), 1);
        EXPECT_STREQ(base, "Caption-1");
        EXPECT_STREQ(third, "font12");
        // Index 3 is one past the last of three layers; it and a null picture give 0 instead of a
        // name.
        EXPECT_EQ(GetLayerNameParts(p.image, 3, base, third), 0);
        EXPECT_EQ(GetLayerNameParts(nullptr, 0, base, third), 0);
    }
    EXPECT_EQ(FindBackgroundLayer(page), 2);
    EXPECT_EQ(IsReservedLayer(page, 0), 0);
    // The odd capitals show that reserved names match without regard to case, and that only the
    // part before "//" counts.
    EXPECT_EQ(IsReservedLayer(page, 1), 1);
    EXPECT_EQ(IsReservedLayer(page, 2), 1);
    EXPECT_EQ(FindBackgroundLayer(nullptr), -1);
    OrloImageDelete(page);
}

}  // namespace
