// The text panel in the create module's test host: typed text becomes a text
// layer that one undo takes away, the size edit clamps what is typed, the
// face list is sorted and deduplicated, and picking a layer loads or resets
// the controls.
#include "ShellHost.h"

#include "CreateDialogs.h"
#include "CreateFrame.h"
#include "CreateValues.h"
#include "TestDocument.h"
#include "TextEffectDialog.h"
#include "TextPanel.h"
#include "editing/CanvasIds.h"
#include "editing/PhotoEditWnd.h"
#include "editing/text/TextEffects.h"
#include "orlo/OrloDLL.h"
#include "trellui/Trellui.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace shell_test {

namespace {

namespace input = lh::win32::headless;
using create::TextPanel;

// A timer callback gets no pointer of the caller's, so the code to run inside a dialog waits here.
// WhileDialogRuns fills it and TearDown empties it, so that no body outlives its test.
std::function<void()> g_inDialog;
void CALLBACK runInDialog(HWND, UINT, UINT_PTR id, DWORD) {
    // A Win32 timer repeats until it is killed. It goes before the body runs, because a body that
    // handles messages could otherwise be entered a second time.
    KillTimer(nullptr, id);
    if (g_inDialog)
        g_inDialog();
}

// Each test starts with a 160 x 120 photo open and the text panel selected. Tests act through
// module commands, control text or raw input, then compare three places that must agree: the
// controls, the shared text style and the text object in the document.
class TextPanelHost : public ShellHost {
protected:
    // A failed ASSERT here makes gtest skip the test body, so tests may use panel_ and the canvas
    // without checking them again. TearDown still runs in that case.
    void SetUp() override {
        ShellHost::SetUp();
        create::InstallCreateFrame();
        create::InstallCreateEffects();
        create::InstallTextPanel();
        StartHost(create::kValues);
        ASSERT_EQ(Activate(), 1);
        ModuleFrame::Open(Photo("text_photo.vlf", 160, 120).c_str(), 1);
        Pump();
        ASSERT_NE(Canvas()->CurrentImage(), nullptr);
        ASSERT_EQ(Main()->ControlPanel()->SelectPanel(4), 1);
        // The cast gives null for a panel of another type, so the check below also proves that
        // index 4 is the text panel.
        panel_ = dynamic_cast<TextPanel*>(Main()->ControlPanel()->CurrentPanel());
        ASSERT_NE(panel_, nullptr);
        Pump();
    }
    // The answer hook, the fill settings and the shadow state are shared by the whole process. A
    // hook can hold references to a test's locals, so it must go before those are used again, and
    // the settings go back to their defaults so that tests don't depend on their order.
    void TearDown() override {
        g_inDialog = nullptr;
        input::setAnswerHook({});
        ShellHost::TearDown();
        create::RegisterOptionPanel("cr_text", nullptr);
        GetTextFillSettings() = TextFillSettings{};
        ResetTextShadowState();
    }
    // Runs `body` once the next modal dialog's loop is running.
    void WhileDialogRuns(std::function<void()> body) {
        g_inDialog = std::move(body);
        // The timer belongs to no window and fires only when a message loop dispatches it. Call
        // this just before the blocking call that opens the dialog: that dialog's own loop then
        // runs the body.
        SetTimer(nullptr, 0, 1, runInDialog);
    }
    // Opens the text effect dialog from the panel; `body` runs inside it.
    int RunEffectDialog(std::function<void(create::TextEffectDialog&)> body) {
        // RunTextEffectDialog blocks until the dialog is answered, so `body` has to end by sending
        // command 6 (Apply, answer 1) or 7 (Cancel, answer 0).
        int answer = -1;
        WhileDialogRuns([&, body] {
            auto* dialog = dynamic_cast<create::TextEffectDialog*>(ModuleFrame::Screen(create::kTextEffectSlot));
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(ModuleFrame::ActiveSlot(), create::kTextEffectSlot);
            body(*dialog);
        });
        answer = create::RunTextEffectDialog(Screen());
        Pump();
        return answer;
    }
    int ActiveLayerType() { return State().activeType; }
    create::CreateScreen* Main() { return dynamic_cast<create::CreateScreen*>(ModuleFrame::Screen(0)); }
    PhotoEditWnd* Canvas() { return Main()->Canvas(); }
    // Saves a one-layer document as an image and returns its Windows path. The document is only
    // needed for the save and is deleted here. The check is an EXPECT because a gtest ASSERT can't
    // be used in a function that returns a value.
    std::string Photo(const char* name, int w, int h) {
        HGLOBAL doc = testdoc::NewDocument(w, h);
        testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(200, 120, 60));
        std::string windows = WindowsPath(testing::TempDir() + name);
        EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
        OrloImageDelete(doc);
        return windows;
    }
    HWND Screen() { return panel_->GetHwnd(); }
    // Plain copies, so a state taken before an action can be compared with one taken after it,
    // when the document has changed.
    struct Layers {
        int count, active, activeType;
    };
    // Needs a current image. The values are read while the handle is locked, and it is unlocked
    // again before returning, so no pointer into the document leaves this method.
    Layers State() {
        HGLOBAL image = Canvas()->CurrentImage();
        auto* doc = static_cast<LayeredImage*>(GlobalLock(image));
        Layers s{doc->layerCount, doc->activeLayer, doc->layers[doc->activeLayer].type};
        GlobalUnlock(image);
        return s;
    }
    // Types into the text box as a person would: the keys go to its edit.
    void Type(const char* text) {
        // The named control wraps a real edit window, and that inner window has to hold the focus
        // for the keys to reach it.
        HWND edit = TrlGetInnerWindow(Screen(), "TextWnd");
        ASSERT_NE(edit, nullptr);
        SetFocus(edit);
        for (const char* p = text; *p; ++p)
            input::typeChar(static_cast<unsigned char>(*p));
        Pump();
    }
    // The buffer starts empty, so a control that yields nothing reads as an empty string.
    std::string EditText(const char* name) {
        char text[512] = "";
        TrlGetEditText(Screen(), name, text, sizeof text);
        return text;
    }
    // A typed size as the combo's edit reports it.
    void TypeSize(const char* text) {
        // Setting the text is not enough for the panel to act on it, so the edit's notice is
        // handed to OnNotify directly.
        TrlSetEditText(Screen(), "cmb_size_edt", text);
        panel_->OnNotify(Screen(), 3084, "cmb_size_edt", 0);
    }

    // Borrowed from the control panel in SetUp and not deleted here.
    TextPanel* panel_ = nullptr;
};

TEST_F(TextPanelHost, TypingMakesATextLayerThatOneUndoTakesAway) {
    HWND effect = TrlFindControl(Screen(), "TextEffect");
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(IsWindowEnabled(effect)) << "nothing typed yet";
    const Layers before = State();

    Type("Hi");
    const Layers typed = State();
    // Two keys but one new layer: the first letter creates it and the second changes it. That is
    // also why a single undo below is enough to remove "Hi".
    EXPECT_EQ(typed.count, before.count + 1);
    EXPECT_EQ(typed.active, 0) << "the new layer is on top";
    EXPECT_EQ(typed.activeType, ORLO_LAYER_TEXT);
    HGLOBAL text = GetActiveTextObject(Canvas()->CurrentImage());
    ASSERT_NE(text, nullptr);
    char string[16] = "";
    OrloTextGetString(text, string, sizeof string);
    EXPECT_STREQ(string, "Hi") << "typing again changes the same layer";
    EXPECT_TRUE(IsWindowEnabled(effect));

    Canvas()->OnCommand(canvas_ids::kCmdUndo);
    Pump();
    EXPECT_EQ(State().count, before.count);
    EXPECT_EQ(GetActiveTextObject(Canvas()->CurrentImage()), nullptr);
}

TEST_F(TextPanelHost, StyleControlsReachTheTextLayer) {
    Type("Abc");
    // The alignment commands are consecutive, and left plus 2 is right, as the flag check below
    // confirms.
    ModuleFrame::SendCommand(0, create::kCmdTextAlignLeft + 2, 0, 0);
    TrlSetCheck(Screen(), "border", 1);
    ModuleFrame::SendCommand(0, create::kCmdTextBold, 0, 0);
    TypeSize("48");
    HGLOBAL text = GetActiveTextObject(Canvas()->CurrentImage());
    ASSERT_NE(text, nullptr);
    LOGFONTA font{};
    OrloTextGetFont(text, &font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(OrloTextGetPointSize(text), 48);
    auto* object = static_cast<OrloTextObject*>(GlobalLock(text));
    // The alignment shares its flags word with other bits, so it is masked out before comparing.
    EXPECT_EQ(object->flags & kOrloTextAlignMask, kOrloTextAlignRight);
    GlobalUnlock(text);

    // Leaving the layer resets the panel; picking it again shows its style.
    ModuleFrame::SendCommand(0, create::kCmdTextNew, 0, 0);
    Pump();
    EXPECT_EQ(EditText("TextWnd"), "");
    panel_->LoadFromActiveLayer();
    EXPECT_EQ(TrlGetCheck(Screen(), "border"), 0);
    EXPECT_EQ(TrlIsRadioChecked(Screen(), "aligh_Left"), 1);
    EXPECT_FALSE(IsWindowEnabled(TrlFindControl(Screen(), "TextEffect")));
    {
        HGLOBAL image = Canvas()->CurrentImage();
        auto* doc = static_cast<LayeredImage*>(GlobalLock(image));
        // The active layer is switched directly in the document, which tells the panel nothing.
        // That is why LoadFromActiveLayer is called by hand afterwards.
        doc->activeLayer = 0;
        GlobalUnlock(image);
    }
    panel_->LoadFromActiveLayer();
    EXPECT_EQ(EditText("TextWnd"), "Abc");
    EXPECT_EQ(TrlGetCheck(Screen(), "border"), 1);
    EXPECT_EQ(TrlIsRadioChecked(Screen(), "aligh_Right"), 1);
    EXPECT_EQ(EditText("cmb_size_edt"), "48");
    EXPECT_EQ(GetTextStyle().bold, 1);
}

TEST_F(TextPanelHost, TypedSizesAreClampedInTheEdit) {
    struct Case {
        const char* typed;
        // What the edit must show afterwards. Sizes run from 1 to 999, and an empty edit counts as
        // too small, so it becomes 1 just like "0".
        const char* shown;
    } cases[] = {{"0", "1"}, {"", "1"}, {"1500", "999"}, {"72", "72"}};
    for (const Case& c : cases) {
        TypeSize(c.typed);
        EXPECT_EQ(EditText("cmb_size_edt"), c.shown) << c.typed;
        // The style must hold the clamped number too: typing "1500" leaves 999 in both the edit
        // and the style.
        EXPECT_EQ(GetTextStyle().pointSize, std::atoi(c.shown)) << c.typed;
    }
    HWND edit = TrlGetInnerWindow(Screen(), "cmb_size");
    ASSERT_NE(edit, nullptr);
    // ES_NUMBER only filters typed keys. Text set by the program gets past it, so the clamping
    // above is still needed.
    EXPECT_NE(GetWindowLongA(edit, GWL_STYLE) & ES_NUMBER, 0) << "only digits can be typed";
}

TEST_F(TextPanelHost, ALongTypedFaceNameIsCutOnAWholeCharacter) {
    Type("Abc");
    // 130 two-byte characters: the font's 32-byte face field takes 15 of them.
    std::string face;
    for (int i = 0; i < 130; ++i)
        face += "\xC3\xA9";
    TrlSetEditText(Screen(), "cmb_font_edt", face.c_str());
    panel_->OnNotify(Screen(), 3084, "cmb_font_edt", 0);
    const std::string built = GetTextStyle().font.lfFaceName;
    // The field holds 31 bytes and a terminator. Fifteen characters take 30 bytes, and the 31st
    // would be half of the next one, so the cut falls at 30.
    EXPECT_EQ(built, face.substr(0, 30));
    HGLOBAL text = GetActiveTextObject(Canvas()->CurrentImage());
    ASSERT_NE(text, nullptr);
    LOGFONTA font{};
    OrloTextGetFont(text, &font);
    EXPECT_EQ(std::string(font.lfFaceName), face.substr(0, 30)) << "the layer got the cut name";
}

TEST(TextPanelFaces, SortedWithoutRepeatsAndArialPreferred) {
    const std::vector<std::string> faces =
        create::SortedFaceList({"Verdana", "Arial", "DejaVu Sans", "Arial", "arial", "Zapf"});
    // Byte order is case-sensitive: the second "Arial" is dropped, but "arial" counts as another
    // name and sorts after "Zapf", since lower-case letters follow upper-case ones.
    EXPECT_EQ(faces, (std::vector<std::string>{"Arial", "DejaVu Sans", "Verdana", "Zapf", "arial"}));
    EXPECT_EQ(create::DefaultFaceIndex(faces), 0);
    const std::vector<std::string> without = create::SortedFaceList({"Zapf", "Courier", "Bitstream"});
    EXPECT_EQ(create::DefaultFaceIndex(without), 0);
    EXPECT_EQ(without.front(), "Bitstream") << "the first face in byte order";

    // Names are kept in 31 bytes; at most a thousand are taken.
    const std::string longName(40, 'x');
    EXPECT_EQ(create::SortedFaceList({longName}).front(), std::string(31, 'x'));
    std::vector<std::string> many;
    for (int i = 0; i < 1200; ++i)
        many.push_back("F" + std::to_string(i));
    // The 1200 names all differ, so it is the limit and not the removal of repeats that brings
    // them down to 1000.
    EXPECT_EQ(create::SortedFaceList(many).size(), 1000u);
}

TEST_F(TextPanelHost, TheFontComboStartsOnArialWhenInstalled) {
    const auto& faces = panel_->Faces();
    ASSERT_FALSE(faces.empty());
    // The expected index is worked out from the panel's own list, because the installed fonts
    // differ between machines.
    const int arial = create::DefaultFaceIndex(faces);
    char selected[64] = "";
    EXPECT_EQ(TrlComboGetSelection(Screen(), "cmb_font", selected, sizeof selected), arial);
    EXPECT_EQ(selected, faces[arial]);
    EXPECT_STREQ(GetTextStyle().faceName, faces[arial].c_str());
}

TEST_F(TextPanelHost, CancelPutsTheFillBackAndApplyFillsAndShadowsTheLayer) {
    Type("Fx");
    ASSERT_EQ(ActiveLayerType(), ORLO_LAYER_TEXT);
    TextFillSettings& fill = GetTextFillSettings();
    // `fill` refers to the live settings while `before` is a copy, so the checks after Cancel
    // compare the current values with the old ones.
    const TextFillSettings before = fill;

    // Gradient chosen, colours exchanged, then Cancel: all as before.
    int answer = RunEffectDialog([&before](create::TextEffectDialog& dialog) {
        EXPECT_EQ(dialog.TabIndex(), 0) << "the fill tab first";
        EXPECT_STREQ(dialog.Title(), "Text Effects");
        ModuleFrame::SendCommand(create::kTextEffectSlot, create::kCmdFillGradient, 0, 0);
        auto* tab = dynamic_cast<create::TextFillPanel*>(dialog.Tab(0));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->SubPanelIndex(), 0);
        ModuleFrame::SendCommand(create::kTextEffectSlot, create::kCmdExchange, 0, 0);
        auto* gradient = dynamic_cast<create::GradientFillPanel*>(tab->SubPanel(0));
        ASSERT_NE(gradient, nullptr);
        EXPECT_EQ(gradient->First(), before.second);
        // The dialog writes to the shared settings while it is still open, so Cancel has to
        // restore them rather than just drop its own values.
        EXPECT_EQ(GetTextFillSettings().kind, kTextFillGradient);
        ModuleFrame::SendCommand(create::kTextEffectSlot, 7, 0, 0);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    EXPECT_EQ(fill.kind, before.kind);
    EXPECT_EQ(fill.first, before.first);
    EXPECT_EQ(fill.second, before.second);
    EXPECT_EQ(ActiveLayerType(), ORLO_LAYER_TEXT);

    // Gradient down and a shadow from the shadow tab, then Apply.
    answer = RunEffectDialog([this](create::TextEffectDialog& dialog) {
        auto* tab = dynamic_cast<create::TextFillPanel*>(dialog.Tab(0));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->SubPanelIndex(), -1) << "the fill was put back to none";
        ModuleFrame::SendCommand(create::kTextEffectSlot, create::kCmdFillGradient, 0, 0);
        ModuleFrame::SendCommand(create::kTextEffectSlot, create::kCmdDirectRight + 1, 0, 0);
        ModuleFrame::SendCommand(create::kTextEffectSlot, 1001, 0, 0);
        EXPECT_EQ(dialog.TabIndex(), 1);
        const int y = GetTextShadowState().head.shadowY;
        ModuleFrame::SendCommand(create::kTextEffectSlot, create::kCmdShadowUp, 0, 0);
        // With the shadow off, a nudge must leave the offset alone.
        EXPECT_EQ(GetTextShadowState().head.shadowY, y) << "nudges wait for the shadow";
        ModuleFrame::SendCommand(create::kTextEffectSlot, create::kCmdShadowToggle, 0, 0);
        EXPECT_EQ(IsShadowOn(), 1);
        // The slider's notice reaches the tab through the frame.
        ModuleFrame::OnSkinNotify(ModuleWindow(), 3075, reinterpret_cast<WPARAM>("scr_blur"), 6);
        EXPECT_EQ(GetTextShadowState().head.shadowSoftness, 6);
        // The shadow square is dragged down and to the right in the preview.
        auto* shadowTab = dynamic_cast<create::TextShadowPanel*>(dialog.Tab(1));
        ASSERT_NE(shadowTab, nullptr);
        HWND preview = shadowTab->Preview()->GetHwnd();
        // A copy from before the drag. The live square moves with the mouse, and the checks below
        // measure from this one.
        const RECT square = GetTextShadowState().shadowSquare;
        const int x0 = (square.left + square.right) / 2, y0 = (square.top + square.bottom) / 2;
        SendMessageA(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
        SendMessageA(preview, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + 6, y0 + 9));
        SendMessageA(preview, WM_LBUTTONUP, 0, MAKELPARAM(x0 + 6, y0 + 9));
        EXPECT_EQ(GetTextShadowState().shadowSquare.left, square.left + 6);
        // Thirty preview pixels stand for 24 units of offset, with zero at top 30. A square
        // starting at 30 and dragged down 9 gives 9 * 24 / 30 = 7 in whole numbers. Dividing first
        // would give 0.
        EXPECT_EQ(GetTextShadowState().head.shadowY, (square.top + 9 - 30) * 24 / 30);
        std::filesystem::create_directories(LH_SCREENSHOT_DIR);
        // Paints the dialog and its children at once, so the picture doesn't depend on paint
        // messages still waiting.
        RedrawWindow(dialog.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_TRUE(input::writeScreenPng(LH_SCREENSHOT_DIR "/create_text_effect.png"));
        ModuleFrame::SendCommand(create::kTextEffectSlot, 6, 0, 0);
    });
    EXPECT_EQ(answer, 1);
    // Apply changes the layer's type from text to live text, yet GetActiveTextObject still finds
    // its text object.
    EXPECT_EQ(ActiveLayerType(), ORLO_LAYER_LIVETEXT);
    HGLOBAL text = GetActiveTextObject(Canvas()->CurrentImage());
    int on = 0, blur = 0;
    OrloTextGetShadow(text, nullptr, &blur, nullptr, nullptr, nullptr, nullptr, &on);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(blur, 6);
    int dy = 0;
    OrloTextGetShadow(text, nullptr, nullptr, nullptr, nullptr, &dy, nullptr, nullptr);
    // The vertical offset has the opposite sign in the text object: 7 in the shadow state arrives
    // as -7.
    EXPECT_EQ(dy, -GetTextShadowState().head.shadowY) << "handed over turned";
    RedrawWindow(Canvas()->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(input::writeScreenPng(LH_SCREENSHOT_DIR "/create_text.png"));

    // One undo takes the whole Apply back.
    Canvas()->OnCommand(canvas_ids::kCmdUndo);
    Pump();
    EXPECT_EQ(ActiveLayerType(), ORLO_LAYER_TEXT);
}

TEST_F(TextPanelHost, ApplyWithoutATextLayerEndsWithOneAndChangesNothing) {
    const Layers before = State();
    // A fill is chosen beforehand, so Apply has something to put on a layer and only the missing
    // text layer stops it.
    GetTextFillSettings().kind = kTextFillGradient;
    const int answer = RunEffectDialog([](create::TextEffectDialog&) {
        ModuleFrame::SendCommand(create::kTextEffectSlot, 6, 0, 0);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(State().count, before.count);
    EXPECT_EQ(State().activeType, before.activeType);
    // An Apply that changes nothing must not leave an undo step behind either.
    EXPECT_EQ(Canvas()->GetUndoCount(), 0);
}

TEST_F(TextPanelHost, AnUnrenderableSizeIsRefusedAndTheOldSizeComesBack) {
    std::vector<input::PromptCall> asked;
    // Answers the message box with OK so the test doesn't wait for a person, and records each call
    // for the checks below.
    input::setAnswerHook([&](const input::PromptCall& call) {
        asked.push_back(call);
        return IDOK;
    });
    Type("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    // The text must still be drawable at the starting size, so that the one prompt counted below
    // comes from the size change.
    ASSERT_TRUE(asked.empty());
    const int size = GetTextStyle().pointSize;
    // 999 is within the range the edit accepts, so the refusal comes from drawing the text and not
    // from the clamping.
    TypeSize("999");
    ASSERT_EQ(asked.size(), 1u) << "the text is too wide to draw";
    EXPECT_EQ(asked[0].text, "The text could not be drawn.");
    EXPECT_NE(asked[0].flags & MB_ICONSTOP, 0u);
    EXPECT_EQ(GetTextStyle().pointSize, size);
    EXPECT_EQ(OrloTextGetPointSize(GetActiveTextObject(Canvas()->CurrentImage())), size);
    EXPECT_EQ(EditText("cmb_size_edt"), std::to_string(size));
}

TEST(TextureAlbum, TheScrollRangeShowsTheLastRow) {
    const struct {
        // Three textures make a row and three rows are in view, so the range is the number of rows
        // less 3, but not below 0. For 13 textures that is 5 rows and a range of 2, while 9 or
        // fewer need no scrolling.
        int count, range;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {11, 1}, {12, 1}, {13, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(create::TextureScrollRange(c.count), c.range) << c.count;
    const std::string path = create::TexturePathOf("Texture\\Weave.bmp");
    EXPECT_NE(path.find("\\Contents\\Create\\Texture\\Weave.bmp"), std::string::npos) << path;
    // The name passed in already starts with its folder, which must not be added a second time.
    EXPECT_EQ(path.find("Texture\\Texture"), std::string::npos);
}

}  // namespace

}  // namespace shell_test
