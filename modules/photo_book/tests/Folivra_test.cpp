// The photo-book module object in the test host: its registration, the
// messages its Interface answers, its menu states and save question, and the
// frame the first ShowWorkspace makes.
#include "FolivraHost.h"

#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"
#include "support/SkinScreen.h"
#include "win32/headless_input.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace folivra_test {

namespace hl = lh::win32::headless;

namespace {

// The workspace screen the module makes: it records the frame's screen
// messages with their first parameter.
std::vector<std::pair<UINT, WPARAM>> g_screenMessages;

// The log is a global because the module creates and holds the screen itself, so a test has no
// pointer to ask. A test that counts messages must clear the log first, since entries outlive the
// screen.
class RecordingWorkspace : public SkinDialog {
public:
    explicit RecordingWorkspace(const char* name) : SkinDialog(name) {}
    int OnMessage(HWND, UINT message, WPARAM w, LPARAM) override {
        // Every message is answered with 1 and none is passed on to SkinDialog, so the log shows
        // what was sent without any default handling mixed in.
        g_screenMessages.emplace_back(message, w);
        return 1;
    }
};

// Has the plain function form that SetWorkspaceMaker takes. The object comes from a bare new, so
// the caller that asked for the screen takes charge of it.
SkinDialog* makeRecordingWorkspace(const char* name) { return new RecordingWorkspace(name); }

// The filter runs from WM_QUIT to WM_QUIT, and PM_NOREMOVE leaves a posted quit where it is. A
// test can therefore ask several times and later checks still see it.
bool quitPosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

}  // namespace

// The order is proved through the manager's record, which notes at the moment of the message
// whether the director already knew the module. Looking at both objects afterwards could not tell
// which was told first.
TEST_F(FolivraHost, RegistersWithTheProjectManagerFirstThenTheDirectorOnce) {
    Attach();
    ASSERT_NE(Module(), nullptr);
    EXPECT_EQ(folivra::ResourcesComplete(), 1);
    EXPECT_FLOAT_EQ(ResLibrary::DragPhotoFontRatio(), 1.5f);
    EXPECT_STREQ(ResLibrary::UIFontName(), "MS Sans Serif");
    EXPECT_EQ(director_->GetModule(folivra::kModuleId), Module());
    ASSERT_EQ(manager_->seen.size(), 1u);
    EXPECT_EQ(manager_->seen[0].subCode, PRJ_REGISTER);
    // The pointer is turned into a ProjectModule first, because a base part may lie at another
    // address than the whole object. Passing it as a long needs a build whose pointers fit in 32
    // bits.
    EXPECT_EQ(manager_->seen[0].w, reinterpret_cast<long>(static_cast<ProjectModule*>(Module())));
    EXPECT_FALSE(manager_->seen[0].moduleRegistered) << "object 24 hears of the module before the director";

    // A second load of the library makes no second module.
    folivra::FolivraModule* first = Module();
    // Attaching again has to be a no-op: the same pointer comes back, and the manager's count
    // staying at 1 shows that no second registration went out.
    folivra::FolivraAttach(GetModuleHandleA(nullptr));
    EXPECT_EQ(Module(), first);
    EXPECT_EQ(manager_->seen.size(), 1u);
}

TEST_F(FolivraHost, FinishLoadAnnouncesTheDoWhatEntryAndTheLeastSize) {
    Attach();
    Module()->FinishLoad();
    auto minimum = SpyOn(SOBJID_MINSIZE).CallsOf(1, 0);
    ASSERT_EQ(minimum.size(), 1u);
    EXPECT_EQ(minimum[0].values, (std::vector<int32_t>{640, 471}));
    EXPECT_STREQ(Module()->GetProjectTypeName(), "Folivra");
}

TEST_F(FolivraHost, InterfaceAnswersTheCommandBarMenuAndRelayout) {
    Attach();
    ProjectModule* module = Module();
    // The preset text makes a write visible: a changed buffer was filled by the module, and an
    // unchanged one was left alone whatever the answer says.
    char buffer[MAX_PATH] = "untouched";
    // The answer and the buffer are independent here. A caller that skips the buffer on
    // kNotHandled would lose the caption.
    EXPECT_EQ(module->Interface(IFM_CMDBAR, 15, 0, reinterpret_cast<long>(buffer)), kNotHandled);
    EXPECT_STREQ(buffer, "Folivra") << "the caption is written though the answer is not handled";
    EXPECT_EQ(module->Interface(IFM_CMDBAR, 9, 0, 0), 0);

    std::strcpy(buffer, "untouched");
    EXPECT_EQ(module->Interface(IFM_MENU, 10, 4, reinterpret_cast<long>(buffer)), kNotHandled);
    EXPECT_STREQ(buffer, "untouched") << "items outside 0..3 are not the module's";
    EXPECT_EQ(module->Interface(IFM_MENU, 10, 0, reinterpret_cast<long>(buffer)), 0);
    EXPECT_STREQ(buffer, "Hide Mini Browser");

    // Executing the mini-browser item hands the panel state to the mini browser.
    mini_->calls.clear();
    EXPECT_EQ(module->Interface(IFM_MENU, 9, 1, 0), 0);
    auto handed = mini_->CallsOf(7);
    ASSERT_EQ(handed.size(), 1u);
    // The mini browser gets the address of the module's own state, not a copy, so both sides look
    // at the same object.
    EXPECT_EQ(handed[0].w, reinterpret_cast<long>(folivra::MiniBrowserPanelState()));

    // Relayout reaches the bars in order 1, 2, 3, 4.
    std::vector<long> order;
    // All four spies write into the one vector, which turns calls to four separate objects into a
    // single sequence. The unique_ptrs own the spies while the shared objects hold bare pointers
    // to them.
    std::vector<std::unique_ptr<OrderSpy>> spies;
    for (long id : {SOBJID_MENUBAR, SOBJID_TITLEBAR, SOBJID_STATUSBAR, SOBJID_COMMANDBAR}) {
        spies.push_back(std::make_unique<OrderSpy>(&order));
        director_->GetSharedObj(id)->SetDelegate(spies.back().get());
    }
    EXPECT_EQ(module->Interface(IFM_RELAYOUT, 0, 0, 0), 1);
    // The fixture's own spies must be put back before the local ones are destroyed at the end of
    // the test, or the shared objects would keep dangling delegates. The check before this is an
    // EXPECT, which does not return, so the restore still runs when it fails.
    for (long id : {SOBJID_MENUBAR, SOBJID_TITLEBAR, SOBJID_STATUSBAR, SOBJID_COMMANDBAR})
        director_->GetSharedObj(id)->SetDelegate(&spies_[id]);
    EXPECT_EQ(order, (std::vector<long>{1, 2, 3, 4}));

    // Sub-code 7 is not passed on to the default that would show the workspace.
    EXPECT_EQ(module->Interface(IFM_PROJECT, PRJ_SHOWWORKSPACE, 0, 0), kNotHandled);
    EXPECT_EQ(folivra::FrameWindow(), nullptr);
}

// Each row sets path and modified mark before asking. Save depends on both: with a path and no
// changes it is greyed, with a path and changes it is enabled, and with an empty path it is
// enabled even when unmodified.
TEST_F(FolivraHost, CommandStatesGreyOnlyWhatCannotRun) {
    Attach();
    ProjectModule* module = Module();
    struct Case {
        const char* path;
        int modified;
        int item;
        int state;
    };
    const Case cases[] = {
        {"", 0, kItemSaveAsProject, kCommandEnabled},
        {"", 0, kItemAddText, kCommandEnabled},
        {"", 0, kItemPreview, kCommandEnabled},
        {"Z:\\books\\a.prj", 0, kItemSave, kCommandGreyed},
        {"Z:\\books\\a.prj", 1, kItemSave, kCommandEnabled},
        {"", 0, kItemSave, kCommandEnabled},
        {"", 0, kItemBringForward, kCommandGreyed},  // no page document
        {"", 0, kItemSendBack, kCommandGreyed},
        {"", 0, kItemUndo, kCommandEnabled},  // no tool bar to ask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << " path '" << c.path << "' modified " << c.modified);
        folivra::SetProjectPath(c.path);
        module->SetModified(c.modified);
        // Set anew for each row, so a call that answers 1 without storing anything cannot pass on
        // the state the row before left behind.
        int state = -1;
        EXPECT_EQ(module->GetCommandState(c.item, &state), 1);
        EXPECT_EQ(state, c.state);
    }
    // Without a workspace every command answers 0 and the photos -1.
    EXPECT_EQ(module->CmdSave(), 0);
    EXPECT_EQ(module->CmdUndo(), 0);
    EXPECT_EQ(module->GetProjectPhotos(nullptr), -1);
    char buffer[MAX_PATH] = "untouched";
    EXPECT_EQ(module->GetLastPhotoPath(buffer), 0);
    EXPECT_STREQ(buffer, "untouched");
    // Unlike the commands above, 1 here does not mean that something was done. A caller reads it
    // as leave to go on, so an empty project must not answer 0.
    EXPECT_EQ(module->ExportPagesForOutput(), 1) << "nothing to render lets the switch go on";
}

TEST_F(FolivraHost, TheSaveQuestionAsksOnlyForAModifiedProject) {
    Attach();
    ProjectModule* module = Module();
    hl::clearPromptCalls();
    int answer = IDCANCEL;
    // The hook captures the answer by reference, so assigning to the variable changes the reply to
    // later prompts without a new hook. It has to be removed before the variable goes out of
    // scope.
    hl::setAnswerHook([&](const hl::PromptCall&) { return answer; });
    module->SetModified(0);
    EXPECT_EQ(module->QuerySaveChanges(), 1);
    EXPECT_TRUE(hl::promptCalls().empty()) << "no prompt for an unmodified project";

    folivra::SetProjectPath("Z:\\books\\Summer.prj");
    module->SetModified(1);
    EXPECT_EQ(module->QuerySaveChanges(), 0) << "cancel";
    ASSERT_EQ(hl::promptCalls().size(), 1u);
    // The prompt shows the file name without its folder: "Z:\\books\\Summer.prj" becomes
    // "Summer.prj".
    EXPECT_EQ(hl::promptCalls()[0].text, "The project: Summer.prj has been modified. Save it?");
    EXPECT_EQ(hl::promptCalls()[0].caption, "Lumenharbor");
    EXPECT_EQ(folivra::IsModified(), 1) << "a cancelled question keeps the mark";
    EXPECT_TRUE(IsWindowEnabled(main_)) << "the owner is enabled again";

    // Yes alone does not let the caller go on. The return value follows the outcome of the save,
    // so changes are not dropped when it fails.
    answer = IDYES;
    EXPECT_EQ(module->QuerySaveChanges(), 0) << "a save that cannot be made keeps the project";
    EXPECT_EQ(folivra::IsModified(), 1);

    // No gives up the project: the mark and the path are both cleared, so asking again would find
    // an unmodified project.
    answer = IDNO;
    EXPECT_EQ(module->QuerySaveChanges(), 1);
    EXPECT_EQ(folivra::IsModified(), 0);
    EXPECT_STREQ(folivra::ProjectPath(), "");
    hl::setAnswerHook({});
}

TEST_F(FolivraHost, TheFirstShowWorkspaceMakesTheFrameAndLaterOnesResizeIt) {
    Attach();
    // The maker has to be in place before the first ShowWorkspace, since that call creates the
    // screen and later ones reuse it.
    folivra::SetWorkspaceMaker(&makeRecordingWorkspace);
    g_screenMessages.clear();
    ProjectModule* module = Module();
    // The time is printed for information and not checked, so a slow machine does not fail the
    // test.
    auto start = std::chrono::steady_clock::now();
    module->ShowWorkspace();
    auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first ShowWorkspace: %.1f ms\n", took);

    auto pressed = SpyOn(SOBJID_COMMANDBAR).CallsOf(IFM_CMDBAR, 33);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].values, (std::vector<int32_t>{7, 13, 3}));
    EXPECT_EQ(pressed[0].l, 2);

    HWND frame = folivra::FrameWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(module->FrameWindow(), frame);
    EXPECT_EQ(GetParent(frame), host_) << "the frame lives in the project manager's window";
    EXPECT_TRUE(IsWindowVisible(frame));
    char className[MAX_PATH] = "";
    GetClassNameA(frame, className, MAX_PATH);
    EXPECT_STREQ(className, "Lumenharbor");
    RECT work, placed;
    GetClientRect(director_->GetWorkWnd(), &work);
    // This rectangle is in screen coordinates while the work area is in client coordinates
    // starting at 0,0. Only width and height can be compared, hence the subtractions.
    GetWindowRect(frame, &placed);
    EXPECT_EQ(placed.right - placed.left, work.right) << "the workspace keeps nothing free on the right yet";
    EXPECT_EQ(placed.bottom - placed.top, work.bottom);
    HWND workspace = TrlFindScreen(folivra::kWorkspaceScreen);
    ASSERT_NE(workspace, nullptr) << "the skin is loaded and the workspace screen made";
    EXPECT_EQ(GetParent(workspace), frame);
    RECT screenRect;
    GetClientRect(workspace, &screenRect);
    EXPECT_EQ(screenRect.right, work.right) << "the workspace screen fills the frame";
    EXPECT_EQ(screenRect.bottom, work.bottom);
    EXPECT_EQ(SharedValue(kKeyCommandOwner), kProjectManagerModuleId);

    // The free width was asked (with a pointer to it), then the frame refreshed.
    ASSERT_EQ(g_screenMessages.size(), 2u);
    EXPECT_EQ(g_screenMessages[0].first, 2097u);
    // The parameter is an address that differs from run to run, so the test asks just that it is
    // not null.
    EXPECT_NE(g_screenMessages[0].second, 0u);
    EXPECT_EQ(g_screenMessages[1], (std::pair<UINT, WPARAM>{2054, 1}));

    // Hidden and shown again: the same frame, sized and refreshed again.
    g_screenMessages.clear();
    // Hiding keeps the window alive, which is why the handle taken at the first show can be
    // compared again after the second.
    EXPECT_EQ(module->HideWorkspace(), 1);
    EXPECT_FALSE(IsWindowVisible(frame));
    module->ShowWorkspace();
    EXPECT_EQ(folivra::FrameWindow(), frame) << "one frame for the module's life";
    EXPECT_TRUE(IsWindowVisible(frame));
    ASSERT_EQ(g_screenMessages.size(), 2u);
    EXPECT_EQ(g_screenMessages[1], (std::pair<UINT, WPARAM>{2054, 1}));
    EXPECT_EQ(SpyOn(SOBJID_COMMANDBAR).CallsOf(IFM_CMDBAR, 33).size(), 2u) << "pressed on every show";
}

TEST_F(FolivraHost, ClosingTheFrameEndsThatWindowOnly) {
    Attach();
    Module()->ShowWorkspace();
    HWND frame = folivra::FrameWindow();
    ASSERT_NE(frame, nullptr);
    // SendMessageA returns after the window has handled the message, so the handle can be tested
    // at once without pumping.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(folivra::FrameWindow(), nullptr);
    EXPECT_EQ(Module()->FrameWindow(), nullptr);
    // The module lives in a host that has its own message loop. A quit posted when the frame is
    // destroyed would end the whole program along with it.
    EXPECT_FALSE(quitPosted()) << "the host's message loop goes on";
    // The next ShowWorkspace makes the frame again.
    Module()->ShowWorkspace();
    EXPECT_NE(folivra::FrameWindow(), nullptr);
    EXPECT_FALSE(quitPosted());
}

// The module without its whole resource library: missing, or with the seven
// entries of the other modules but not the photo book's own.
struct ResourceCase {
    const char* name;
    std::string path;
    // Tells whether the library still supplies texts. When false, the project type name must come
    // back as an empty string.
    bool texts;
};

// GoogleTest finds this function through the namespace of ResourceCase, so it has to stay beside
// the struct. Failure output then shows the case name instead of raw bytes.
void PrintTo(const ResourceCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one FolivraHost already has.
class FolivraWithoutResources : public FolivraHost, public testing::WithParamInterface<ResourceCase> {};

TEST_P(FolivraWithoutResources, RegistersAndShowsWithoutCallingAMissingEntry) {
    Attach(GetParam().path.c_str());
    ASSERT_NE(Module(), nullptr);
    EXPECT_EQ(folivra::ResourcesComplete(), 0);
    EXPECT_EQ(director_->GetModule(folivra::kModuleId), Module());
    // With the whole library this ratio is 1.5, as the registration test expects, so 1 shows that
    // the default was used.
    EXPECT_FLOAT_EQ(ResLibrary::DragPhotoFontRatio(), 1.0f) << "a caller without the entry uses 1";
    if (!GetParam().texts) {
        EXPECT_STREQ(Module()->GetProjectTypeName(), "");
    }
    Module()->ShowWorkspace();
    HWND frame = folivra::FrameWindow();
    ASSERT_NE(frame, nullptr) << "the module still shows";
    EXPECT_TRUE(IsWindow(frame));
    // Runs the messages still waiting in the queue. A WM_CLOSE that was posted rather than sent
    // would take effect here, which is why the frame is tested before and after.
    shell_test::Pump();
    EXPECT_TRUE(IsWindow(frame)) << "no WM_CLOSE reached the frame made after the binding";
    EXPECT_FALSE(quitPosted());
}

// The last argument turns the case name into part of the test name. GoogleTest accepts letters,
// digits and underscores there, and the names must differ from each other.
INSTANTIATE_TEST_SUITE_P(
    MissingOrIncomplete, FolivraWithoutResources,
    testing::Values(ResourceCase{"Missing", "Z:\\no\\such\\folder\\BookRes.dll", false},
                    ResourceCase{"SevenEntries", shell_test::WindowsPath(FAKE_RES_DIR "/FakeResFull.dll"), true}),
    [](const testing::TestParamInfo<ResourceCase>& info) { return std::string(info.param.name); });

}  // namespace folivra_test
