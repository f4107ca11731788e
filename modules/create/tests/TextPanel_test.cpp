// The text panel in the create module's test host: typed text becomes a text
// layer that one undo takes away, the size edit clamps what is typed, the
// face list is sorted and deduplicated, and picking a layer loads or resets
// the controls.
#include "ShellHost.h"

#include "CreateDialogs.h"
#include "CreateFrame.h"
#include "CreateValues.h"
#include "TestDocument.h"
#include "TextPanel.h"
#include "editing/CanvasIds.h"
#include "editing/PhotoEditWnd.h"
#include "editing/text/TextLayers.h"
#include "orlo/OrloDLL.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"

#include <string>
#include <vector>

namespace shell_test {

namespace {

namespace input = lh::win32::headless;
using create::TextPanel;

class TextPanelHost : public ShellHost {
protected:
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
        panel_ = dynamic_cast<TextPanel*>(Main()->ControlPanel()->CurrentPanel());
        ASSERT_NE(panel_, nullptr);
        Pump();
    }
    void TearDown() override {
        ShellHost::TearDown();
        create::RegisterOptionPanel("cr_text", nullptr);
    }
    create::CreateScreen* Main() { return dynamic_cast<create::CreateScreen*>(ModuleFrame::Screen(0)); }
    PhotoEditWnd* Canvas() { return Main()->Canvas(); }
    std::string Photo(const char* name, int w, int h) {
        HGLOBAL doc = testdoc::NewDocument(w, h);
        testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(200, 120, 60));
        std::string windows = WindowsPath(testing::TempDir() + name);
        EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
        OrloImageDelete(doc);
        return windows;
    }
    HWND Screen() { return panel_->GetHwnd(); }
    struct Layers {
        int count, active, activeType;
    };
    Layers State() {
        HGLOBAL image = Canvas()->CurrentImage();
        auto* doc = static_cast<LayeredImage*>(GlobalLock(image));
        Layers s{doc->layerCount, doc->activeLayer, doc->layers[doc->activeLayer].type};
        GlobalUnlock(image);
        return s;
    }
    // Types into the text box as a person would: the keys go to its edit.
    void Type(const char* text) {
        HWND edit = TrlGetInnerWindow(Screen(), "TextWnd");
        ASSERT_NE(edit, nullptr);
        SetFocus(edit);
        for (const char* p = text; *p; ++p)
            input::typeChar(static_cast<unsigned char>(*p));
        Pump();
    }
    std::string EditText(const char* name) {
        char text[512] = "";
        TrlGetEditText(Screen(), name, text, sizeof text);
        return text;
    }
    // A typed size as the combo's edit reports it.
    void TypeSize(const char* text) {
        TrlSetEditText(Screen(), "cmb_size_edt", text);
        panel_->OnNotify(Screen(), 3084, "cmb_size_edt", 0);
    }

    TextPanel* panel_ = nullptr;
};

TEST_F(TextPanelHost, TypingMakesATextLayerThatOneUndoTakesAway) {
    HWND effect = TrlFindControl(Screen(), "TextEffect");
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(IsWindowEnabled(effect)) << "nothing typed yet";
    const Layers before = State();

    Type("Hi");
    const Layers typed = State();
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
        const char* shown;
    } cases[] = {{"0", "1"}, {"", "1"}, {"1500", "999"}, {"72", "72"}};
    for (const Case& c : cases) {
        TypeSize(c.typed);
        EXPECT_EQ(EditText("cmb_size_edt"), c.shown) << c.typed;
        EXPECT_EQ(GetTextStyle().pointSize, std::atoi(c.shown)) << c.typed;
    }
    HWND edit = TrlGetInnerWindow(Screen(), "cmb_size");
    ASSERT_NE(edit, nullptr);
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
    EXPECT_EQ(create::SortedFaceList(many).size(), 1000u);
}

TEST_F(TextPanelHost, TheFontComboStartsOnArialWhenInstalled) {
    const auto& faces = panel_->Faces();
    ASSERT_FALSE(faces.empty());
    const int arial = create::DefaultFaceIndex(faces);
    char selected[64] = "";
    EXPECT_EQ(TrlComboGetSelection(Screen(), "cmb_font", selected, sizeof selected), arial);
    EXPECT_EQ(selected, faces[arial]);
    EXPECT_STREQ(GetTextStyle().faceName, faces[arial].c_str());
}

}  // namespace

}  // namespace shell_test
