// The enhance option panels in the test host: the base's construction from
// its tables, its labels and the enabling rule, and the panels driven through
// the skin event table.
#include "EnhanceHost.h"

#include "AutoEnhancePanel.h"
#include "BrightnessContrastPanel.h"
#include "ColorAdjustPanel.h"
#include "CropOptionsPanel.h"
#include "EnhanceControlPanel.h"
#include "EnhanceIds.h"
#include "EnhanceOptionPanel.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"
#include "FocusPanel.h"
#include "ResizePanel.h"
#include "ScrollEdit.h"
#include "editing/LayerOps.h"
#include "editing/UndoManager.h"
#include "TestDocument.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <string>
#include <vector>

namespace shell_test {

namespace {

using enhance::EnhanceControlPanel;
using enhance::EnhanceOptionPanel;
using enhance::EnhanceScreen;

// Fixture for tests that need a photo in the canvas and an option panel on show. A test gives a
// document first, chooses a panel next and then fires events at it, because the panels judge their
// buttons and draw their previews from the canvas's current photo.
class EnhancePanels : public EnhanceHost {
protected:
    // Hands a hand-built document to the canvas as its only, current photo.
    void Give(HGLOBAL doc) {
        // The last check compares handles, not contents: the canvas must hold the very document
        // passed in, so a test can go on reading pixels through its own handle. An ASSERT only
        // leaves this helper, and the calling test runs on after a failure.
        EditDocument record;
        const std::string path = WindowsPath(testing::TempDir() + "epanels_given.bmp");
        lstrcpynA(record.path, path.c_str(), MAX_PATH);
        record.image = doc;
        ASSERT_EQ(Canvas()->AdoptDocuments(&record, 1), 1);
        Canvas()->SwitchDocument(0);
        ASSERT_EQ(Canvas()->CurrentImage(), doc);
    }
    // Builds the plainest photo, one bitmap layer that covers the whole document. The returned
    // handle serves for looking at the layer's bytes before and after an edit.
    HGLOBAL GivePhoto(int w, int h, COLORREF fill = RGB(120, 100, 80)) {
        HGLOBAL doc = testdoc::NewDocument(w, h);
        testdoc::AddLayer(doc, w, h, 0, 0, "base", ORLO_LAYER_BITMAP, fill);
        Give(doc);
        return doc;
    }
    // Chooses the option panel of an index and answers it as its class.
    template <class T>
    T* Choose(int index) {
        // Goes through the control panel's own selection, so whatever it does on leaving the old
        // panel happens here too. The cast gives null when the current panel is of another class,
        // which callers check before using it.
        Panel()->SelectOptionPanel(index);
        return dynamic_cast<T*>(Panel()->CurrentPanel());
    }
    // Fires the skin event row of (screen, control, code) as the library would.
    int Fire(const char* screen, const char* control, UINT code, LPARAM value = 0) {
        // Walks the table up to the row whose code is 0 and calls the first match, with names
        // compared regardless of case. Code 273 passes 0 as the first argument and the other codes
        // pass the control's name. The handler runs even when the control is disabled, which the
        // tests of the level's ends rely on.
        const TrlEventRow* rows = enhance::EventTableRows();
        for (int i = 0; rows[i].code; ++i)
            if (rows[i].code == code && lstrcmpiA(rows[i].screen, screen) == 0 && lstrcmpiA(rows[i].control, control) == 0)
                return rows[i].handler(code == 273 ? 0 : reinterpret_cast<WPARAM>(control), value);
        // A missing row is reported as a failure here because the 0 returned after it could also
        // be a handler's ordinary answer.
        ADD_FAILURE() << "no row " << screen << "." << control << " " << code;
        return 0;
    }
    // Without an undo manager the count is 0, so the type below is read only when the stack has an
    // entry; back() on an empty one would be undefined.
    size_t UndoSteps() { return Canvas()->Undo() ? Canvas()->Undo()->UndoStack().size() : 0; }
    int LastStepType() { return UndoSteps() ? Canvas()->Undo()->UndoStack().back()->type : -1; }
};

std::string resString(int id) {
    char text[1024] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// Measures with the same string and font helpers as the library, so an expected label width
// follows the font in use and is not a fixed pixel number.
int textWidth(const std::string& text, int font) {
    LOGFONTA lf{};
    ResLibrary::GetLogFont(&lf, font);
    int w = 0, h = 0;
    COrloExtention::GetStringSize(text.c_str(), &lf, &w, &h, -1);
    return w;
}

// The child's rectangle comes in screen coordinates, and a null source window tells
// MapWindowPoints so. The RECT is converted as two points, hence the count of 2.
RECT rectIn(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A panel of the brightness screen's controls, one of them missing from the skin.
constexpr enhance::PanelButtonSpec kButtons[] = {{"apply", 255, 10, 73, 1}, {"nosuchbutton", -1, 5, 56, 1}};
// The fourth number anchors the label on a size change: 5 holds it to the left and top, 9 to the
// left and bottom. The apply button's 10 above holds right and bottom. The resize test below
// expects these moves.
constexpr enhance::PanelLabelSpec kLabels[] = {{"optionname", 256, 1, 5, 0x00AD3838},
                                               {"brightness", 257, 0, 9, 0x006B615E}};
// The range is 0 to 100 and the start 37. That differs from the 50 which the real brightness
// panel's sliders return to, so a position of 37 can only have come from this row.
constexpr enhance::PanelSliderSpec kSliders[] = {{"scr_op_brightness", 6, 29, 0, 9, 0, 100, 37, 0, 0}};
constexpr enhance::PanelRectSpec kRects[] = {{"brighticon", 9}, {"zoompos1", 9}};
// Each number counts the rows of the array before it and is kept by hand. A row added to an array
// without raising its count would not be reached.
constexpr enhance::PanelTables kTables = {kButtons, 2, kLabels, 2, kSliders, 1, kRects, 2};

// The smallest panel that can be built from the tables above, without any tool behind it, so the
// tests that use it exercise the base class alone. The tables are constants of static storage and
// outlive each panel that points to them.
struct TablePanel : EnhanceOptionPanel {
    TablePanel() : EnhanceOptionPanel("ed_brightcontrast", &kTables) {}
    // Answers 0 for a label without a number and leaves the value untouched. For the brightness
    // label it answers 1 with the slider's position, which the base then shows after the caption,
    // as in "  37".
    int LabelValue(const enhance::PanelLabelSpec& row, int* value) const override {
        if (std::string(row.name) != "brightness")
            return 0;
        *value = SliderPos("scr_op_brightness");
        return 1;
    }
    using EnhanceOptionPanel::PixelsEditable;
};

}  // namespace

// Compares the built windows with two sources: sizes measured from the captions and positions
// taken from the skin. The panel is made as a child of the control panel's window, and the
// rectangles are read in the panel's own client coordinates.
TEST_F(EnhancePanels, TheTablesBuildMeasuredButtonsLabelsSlidersAndIcons) {
    TablePanel panel;
    ASSERT_NE(panel.CreateScreen(Panel()->GetHwnd(), 0, 0), nullptr);
    HWND screen = panel.GetHwnd();

    // The composite apply button takes the size measured from its caption, its right and bottom kept.
    const SIZE measured = TheSkinImageTable().MeasureButton(73, 0, 0);
    // A measured width of 0 would let the size checks below pass for a button that shows nothing.
    ASSERT_GT(measured.cx, 0);
    const RECT apply = rectIn(screen, TrlFindControl(screen, "apply"));
    EXPECT_EQ(apply.right - apply.left, measured.cx);
    EXPECT_EQ(apply.bottom - apply.top, measured.cy);
    RECT skin{};
    // The skin's rectangle gives the anchor and the measurement gives the size. With right and
    // bottom equal to the skin's, a caption wider than the skin's button makes it grow to the left
    // and upwards.
    TrlGetControlRect(screen, "apply", &skin);
    EXPECT_EQ(apply.right, skin.right);
    EXPECT_EQ(apply.bottom, skin.bottom);
    // A control the skin lacks leaves a null window: enabling it does nothing.
    ASSERT_NE(panel.Button("nosuchbutton"), nullptr);
    // The row still has its entry, so looking it up by name succeeds and only the window in it is
    // null. Code that uses the entry has to reckon with that.
    EXPECT_EQ(panel.Button("nosuchbutton")->window, nullptr);
    EXPECT_EQ(panel.IsControlEnabled("nosuchbutton"), 0);

    // The value label is wide enough for its text and four digits; the title wraps at its control.
    enhance::PanelLabel* value = panel.Label("brightness");
    ASSERT_NE(value, nullptr);
    RECT r = rectIn(screen, value->GetHwnd());
    // Four zeros reserve the room for the number, so the label need not change its width as the
    // slider runs from one digit to three.
    EXPECT_EQ(r.right - r.left, textWidth(resString(257) + "0000", 0));
    TrlGetControlRect(screen, "brightness", &skin);
    EXPECT_EQ(r.left, skin.left);
    EXPECT_EQ(r.top, skin.top);
    ASSERT_NE(panel.Label("optionname"), nullptr);

    // The slider takes its range and default.
    EXPECT_EQ(panel.SliderPos("scr_op_brightness"), 37);
    ASSERT_NE(panel.Icon("brighticon"), nullptr);
    EXPECT_NE(panel.Icon("zoompos1"), nullptr);
}

// Records the rectangles before the move and compares them afterwards by difference, so the test
// holds for whatever positions the skin gives. The buttons, labels, icons and slider parts are
// each looked at, since each kind is placed from its own table.
TEST_F(EnhancePanels, ASizeChangeReanchorsEveryControlByItsFlags) {
    TablePanel panel;
    ASSERT_NE(panel.CreateScreen(Panel()->GetHwnd(), 0, 0), nullptr);
    HWND screen = panel.GetHwnd();
    RECT c{};
    GetClientRect(screen, &c);
    const RECT apply = rectIn(screen, TrlFindControl(screen, "apply"));
    const RECT title = rectIn(screen, panel.Label("optionname")->GetHwnd());
    const RECT value = rectIn(screen, panel.Label("brightness")->GetHwnd());
    const RECT icon = rectIn(screen, panel.Icon("brighticon")->GetHwnd());
    RECT track{};
    // A slider is made of several parts; the track stands for the others here. Passing the panel's
    // window gives its rectangle in the same coordinates as the rest.
    panel.FindSlider("scr_op_brightness")->bar.GetPartRect(kPartTrack, &track, screen);

    // 30 pixels taller and 40 narrower.
    const RECT moved{0, 0, c.right - 40, c.bottom + 30};
    EXPECT_NE(panel.MoveTo(&moved, 0), 0);
    const RECT apply2 = rectIn(screen, TrlFindControl(screen, "apply"));
    // Right moves by -40 and bottom by +30 while the size stays: an edge at 200 would go to 160,
    // and the left edge with it.
    EXPECT_EQ(apply2.right, apply.right - 40) << "right and bottom";
    EXPECT_EQ(apply2.bottom, apply.bottom + 30);
    EXPECT_EQ(apply2.right - apply2.left, apply.right - apply.left);
    const RECT title2 = rectIn(screen, panel.Label("optionname")->GetHwnd());
    EXPECT_EQ(title2.left, title.left) << "left and top stay";
    EXPECT_EQ(title2.top, title.top);
    // The title keeps its left edge, so in a narrower panel its right edge could lie outside. The
    // smaller of the two values is expected: a label ending at 180 in a client 150 wide would end
    // at 150.
    EXPECT_EQ(title2.right, std::min(title.right, moved.right)) << "cut at the client's right edge";
    const RECT value2 = rectIn(screen, panel.Label("brightness")->GetHwnd());
    EXPECT_EQ(value2.left, value.left) << "left and bottom";
    EXPECT_EQ(value2.top, value.top + 30);
    EXPECT_LE(value2.right, moved.right) << "a label stops at the client's right edge";
    const RECT icon2 = rectIn(screen, panel.Icon("brighticon")->GetHwnd());
    EXPECT_EQ(icon2.top, icon.top + 30);
    RECT track2{};
    panel.FindSlider("scr_op_brightness")->bar.GetPartRect(kPartTrack, &track2, screen);
    EXPECT_EQ(track2.top, track.top + 30);
}

TEST_F(EnhancePanels, LabelsAreDrawnOnlyOverABackgroundAndShowTheSliderValue) {
    TablePanel panel;
    ASSERT_NE(panel.CreateScreen(Panel()->GetHwnd(), 0, 0), nullptr);
    enhance::PanelLabel* value = panel.Label("brightness");
    ASSERT_NE(value, nullptr);
    // Until the control panel hands over a background the label is drawn over the pane colour.
    ASSERT_NE(value->GetImage(), nullptr);

    RECT c{};
    GetClientRect(panel.GetHwnd(), &c);
    // Every channel of the background has the same value, 250, so a byte that differs in the
    // label's image must come from the text.
    HGLOBAL back = CreateFilledDib(c.right, c.bottom, RGB(250, 250, 250), 0);
    EXPECT_EQ(panel.SetBackground(back), nullptr);
    EXPECT_EQ(value->text, resString(257) + "  37");
    HGLOBAL drawn = value->GetImage();
    ASSERT_NE(drawn, nullptr);
    // The text's colour reached the crop; the background stays elsewhere.
    DibView v(drawn);
    ASSERT_TRUE(v.depth(24));
    bool inked = false;
    // Three bytes a pixel is why the depth is checked first. The loop stops at width * 3 and so
    // leaves out the padding at the end of a row, whose bytes need not be 250.
    for (int y = 0; y < v.height && !inked; ++y)
        for (int x = 0; x < v.width * 3 && !inked; ++x)
            inked = v.row(y)[x] != 250;
    EXPECT_TRUE(inked);
}


namespace {

// Copies the layer's whole pixel buffer, row padding included, so the result stays as it was while
// later previews write into the document. Two such copies compare equal only when no byte changed.
std::vector<BYTE> layerBytes(HGLOBAL doc, int index) {
    testdoc::Doc d(doc);
    DibView v(testdoc::Image(d.layer(index)));
    return std::vector<BYTE>(v.bits, v.bits + static_cast<size_t>(v.rowBytes) * v.height);
}

// The runner is installed as a plain function pointer and can't carry state of its own, so what it
// saw and what it shall answer lie in these globals. They live on between tests, and a test sets
// the ones it depends on.
int g_runnerCalls = 0;
int g_runnerLevel = 0;
SIZE g_runnerSource{};
int g_runnerAnswer = 0;
// Stands in for the modal dialog: it notes its arguments and returns the prepared answer at once,
// so no window waits for input. The casts fit because LONG and int are both 32 bits wide on
// Windows.
int recordingRunner(HWND, HGLOBAL source, int level) {
    ++g_runnerCalls;
    g_runnerLevel = level;
    g_runnerSource = {};
    OrloDibGetSize(source, reinterpret_cast<int*>(&g_runnerSource.cx), reinterpret_cast<int*>(&g_runnerSource.cy));
    return g_runnerAnswer;
}

}  // namespace

TEST_F(EnhancePanels, LightenAndDarkenStepTheLevelAndStopAtItsEndsReevaluatingBothButtons) {
    GivePhoto(40, 30);
    auto* panel = Choose<enhance::AutoEnhancePanel>(enhance::kPanelAutoEnhance);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Level(), 5);
    // Four presses take the level from 5 to 9, its upper end, where lighten must go off while
    // darken stays on.
    for (int i = 0; i < 4; ++i)
        Fire("ed_autoenhance", "lighten", 273);
    EXPECT_EQ(panel->Level(), 9);
    EXPECT_EQ(panel->LastPreview().code, enhance::kToolAutoLevel);
    EXPECT_EQ(panel->LastPreview().a, 9);
    EXPECT_EQ(panel->IsControlEnabled("lighten"), 0);
    EXPECT_EQ(panel->IsControlEnabled("darken"), 1);

    // Pressed once more (its button forced on): no change, no preview, both buttons judged again.
    EnableWindow(TrlFindControl(panel->GetHwnd(), "lighten"), TRUE);
    EnableWindow(TrlFindControl(panel->GetHwnd(), "darken"), FALSE);
    // Both buttons were just put into the wrong state, so the checks below can only pass if the
    // press judges them anew. The preview count is kept to show that a press at the end draws
    // nothing.
    const int previews = panel->PreviewCount();
    Fire("ed_autoenhance", "lighten", 273);
    EXPECT_EQ(panel->Level(), 9);
    EXPECT_EQ(panel->PreviewCount(), previews);
    EXPECT_EQ(panel->IsControlEnabled("lighten"), 0);
    EXPECT_EQ(panel->IsControlEnabled("darken"), 1);

    // Eight presses suffice to go from 9 to 1. The two further ones reach the handler although the
    // button is off by then, and the level must hold at 1.
    for (int i = 0; i < 10; ++i)
        Fire("ed_autoenhance", "darken", 273);
    EXPECT_EQ(panel->Level(), 1);
    EXPECT_EQ(panel->IsControlEnabled("darken"), 0);
    EXPECT_EQ(panel->IsControlEnabled("lighten"), 1);

    // Apply commits one auto-enhance step and goes back to the default.
    Fire("ed_autoenhance", "apply", 273);
    // The many previews left no undo steps behind: only Apply records, and it records one.
    EXPECT_EQ(UndoSteps(), 1u);
    EXPECT_EQ(LastStepType(), enhance::kToolAutoLevel);
    EXPECT_EQ(panel->Level(), 5);
    EXPECT_EQ(panel->Pending(), 0);
}

TEST_F(EnhancePanels, TheVariationsDialogSetsTheLevelOnlyWithAnAnswerFrom1To9) {
    HGLOBAL doc = GivePhoto(40, 30);
    auto* panel = Choose<enhance::AutoEnhancePanel>(enhance::kPanelAutoEnhance);
    ASSERT_NE(panel, nullptr);
    // Without a dialog installed the command does nothing.
    enhance::SetVariationsDialogRunner(nullptr);
    Fire("ed_autoenhance", "seevariation", 273);
    EXPECT_EQ(panel->PreviewCount(), 0);

    enhance::SetVariationsDialogRunner(&recordingRunner);
    g_runnerCalls = 0;
    // Taken before the first preview. Previews write into the document's own layer, so this copy
    // is the only reference for the untouched pixels later.
    const std::vector<BYTE> original = layerBytes(doc, 0);
    Fire("ed_autoenhance", "lighten", 273);
    const std::vector<BYTE> previewed = layerBytes(doc, 0);
    const int previews = panel->PreviewCount();
    // The three answers lie just outside 1 to 9 or are negative, and each counts as a cancel. The
    // level stays at 6, the 5 of the start plus one press of lighten.
    for (int answer : {0, 10, -1}) {
        g_runnerAnswer = answer;
        Fire("ed_autoenhance", "seevariation", 273);
        EXPECT_EQ(panel->Level(), 6) << answer;
    }
    EXPECT_EQ(g_runnerCalls, 3);
    EXPECT_EQ(g_runnerLevel, 6) << "the dialog starts at the current level";
    EXPECT_EQ(g_runnerSource.cx, 40);
    EXPECT_EQ(g_runnerSource.cy, 30);
    EXPECT_EQ(panel->PreviewCount(), previews) << "a cancelled dialog keeps the preview";
    EXPECT_EQ(layerBytes(doc, 0), previewed);

    // The level chosen with OK is applied as one step, which another tool
    // keeps and Undo takes back.
    g_runnerAnswer = 3;
    // An accepted answer needs no press of apply: the preview runs with 3, the step is recorded
    // and the level returns to 5 in the same command.
    Fire("ed_autoenhance", "seevariation", 273);
    EXPECT_EQ(panel->LastPreview().a, 3);
    EXPECT_EQ(UndoSteps(), 1u);
    EXPECT_EQ(LastStepType(), enhance::kToolAutoLevel);
    EXPECT_EQ(panel->Level(), 5);
    EXPECT_EQ(panel->Pending(), 0);
    const std::vector<BYTE> applied = layerBytes(doc, 0);
    EXPECT_NE(applied, original);
    EXPECT_NE(applied, previewed) << "level 3, not the lightened preview";
    // Changing the tool drops a preview that is still pending. Pixels that stay the same across
    // the change therefore prove that level 3 was really committed.
    Choose<enhance::CropOptionsPanel>(enhance::kPanelCrop);
    EXPECT_EQ(layerBytes(doc, 0), applied);
    Canvas()->OnCommand(enhance::kCmdUndo);
    EXPECT_EQ(layerBytes(doc, 0), original);
    // The runner is set for the module and not for the panel, so it would stay installed for the
    // tests that follow.
    enhance::SetVariationsDialogRunner(nullptr);
}

// A selection made or dropped, or another layer picked, changes nothing that
// is saved: the photo is not marked modified. A change of its pixels is.
TEST_F(EnhancePanels, OnlyStepsThatChangeThePhotoMarkItModified) {
    HGLOBAL doc = GivePhoto(40, 30);
    UndoManager* undo = Canvas()->Undo();
    ASSERT_NE(undo, nullptr);
    // Both pushes record steps of selection and layer state. Neither they nor the undo after them
    // may set the modified flag, which is checked only once all three have run.
    ASSERT_EQ(undo->PushSelectionState(&doc, Canvas()->Transforms(), 0), 1);
    ASSERT_EQ(undo->PushLayerIndex(0, kUndoActiveChanged), 1);
    undo->Undo(&doc, Canvas()->Transforms(), 1);  // a gesture rolled back
    EXPECT_EQ(Canvas()->CurrentDocument()->modified, 0);
    // The flag rises with the recording of the operation itself; no pixel is changed in this test.
    ASSERT_EQ(undo->PushOperation(&doc, Canvas()->Transforms(), enhance::kToolBrightnessContrast, 0, 0), 1);
    EXPECT_EQ(Canvas()->CurrentDocument()->modified, 1);
}

// The slider runs from 0 to 100 with 50 as its neutral middle, and the tool gets (position - 50) *
// 2: 51 gives 2, 0 gives -100 and 100 gives 100.
TEST_F(EnhancePanels, BrightnessAndContrastAtFiftyRecordNothingElseCommitAndSnapBack) {
    GivePhoto(40, 30);
    auto* panel = Choose<enhance::BrightnessContrastPanel>(enhance::kPanelBrightContrast);
    ASSERT_NE(panel, nullptr);
    Fire("ed_brightcontrast", "apply", 273);
    EXPECT_EQ(UndoSteps(), 0u);
    EXPECT_EQ(panel->Apply(), 0);

    // Goes in through the screen's notification entry instead of the event table, so that path to
    // the panel is covered as well.
    Main()->OnNotify(nullptr, 3075, "scr_op_brightness", 51);
    EXPECT_EQ(panel->LastPreview().code, enhance::kToolBrightnessContrast);
    EXPECT_EQ(panel->LastPreview().a, 2);
    EXPECT_EQ(panel->LastPreview().b, 0);
    Fire("ed_brightcontrast", "scr_op_contrast", 3075, 0);
    EXPECT_EQ(panel->LastPreview().b, -100);
    // A moving thumb (3074) only moves: no preview.
    const int previews = panel->PreviewCount();
    Fire("ed_brightcontrast", "scr_op_contrast", 3074, 80);
    EXPECT_EQ(panel->PreviewCount(), previews);
    EXPECT_EQ(panel->SliderPos("scr_op_contrast"), 80);

    // Both sliders belong to one operation and so leave one step. Back at 50 and 50, another Apply
    // would have nothing to record.
    Fire("ed_brightcontrast", "apply", 273);
    EXPECT_EQ(UndoSteps(), 1u);
    EXPECT_EQ(LastStepType(), enhance::kToolBrightnessContrast);
    EXPECT_EQ(panel->SliderPos("scr_op_brightness"), 50);
    EXPECT_EQ(panel->SliderPos("scr_op_contrast"), 50);
}

TEST_F(EnhancePanels, SliderValuesMapToTheCanvasRanges) {
    GivePhoto(20, 20);
    // Holds one slider event and the preview expected from it: the tool's code and its two values.
    // A tool with a single value has 0 in b.
    struct Case {
        int panel;
        const char* screen;
        const char* slider;
        int value;
        int code, a, b;
    };
    // The order of the rows matters. Choosing the panel that is already current keeps its sliders,
    // so the saturation row still finds hue 49 from the row before and expects -3 beside its own
    // -100. Hue covers 360 degrees in 100 steps: 49 is one step below the middle, -3.6, and the
    // fraction is dropped. Blur multiplies by 5 above zero, 20 giving 100, but takes -20 as it is.
    const Case cases[] = {
        {enhance::kPanelColorBalance, "ed_colorbalance", "scr_op_hue", 0, 7, -180, 0},
        {enhance::kPanelColorBalance, "ed_colorbalance", "scr_op_hue", 100, 7, 180, 0},
        {enhance::kPanelColorBalance, "ed_colorbalance", "scr_op_hue", 49, 7, -3, 0},
        {enhance::kPanelColorBalance, "ed_colorbalance", "scr_op_saturation", 0, 7, -3, -100},
        {enhance::kPanelFocus, "ed_focus", "scr_op_blur", 20, 8, 100, 0},
        {enhance::kPanelFocus, "ed_focus", "scr_op_blur", -20, 8, -20, 0},
        {enhance::kPanelFocus, "ed_focus", "scr_op_blur", 0, 8, 0, 0},
        {enhance::kPanelBrightContrast, "ed_brightcontrast", "scr_op_brightness", 100, 6, 100, 0},
    };
    for (const Case& c : cases) {
        auto* panel = Choose<EnhanceOptionPanel>(c.panel);
        ASSERT_NE(panel, nullptr);
        Fire(c.screen, c.slider, 3075, c.value);
        EXPECT_EQ(panel->LastPreview().code, c.code) << c.slider << " " << c.value;
        EXPECT_EQ(panel->LastPreview().a, c.a) << c.slider << " " << c.value;
        EXPECT_EQ(panel->LastPreview().b, c.b) << c.slider << " " << c.value;
    }
    // The value labels follow their slider; choosing the tool again resets it.
    auto* colour = Choose<enhance::ColorAdjustPanel>(enhance::kPanelColorBalance);
    EXPECT_EQ(colour->Label("hue")->text, resString(260) + "  50");
    Fire("ed_colorbalance", "scr_op_hue", 3075, 49);
    EXPECT_EQ(colour->Label("hue")->text, resString(260) + "  49");
    auto* focus = Choose<enhance::FocusPanel>(enhance::kPanelFocus);
    EXPECT_EQ(focus->Apply(), 0) << "at 0 there is nothing to apply";
}

TEST_F(EnhancePanels, ATextLayerOrAFloatingSelectionOverOneDisablesEveryControl) {
    // Pairs a panel's index with the names of the controls that must go off together.
    struct Panel {
        int index;
        std::vector<const char*> controls;
    };
    const Panel panels[] = {
        {enhance::kPanelAutoEnhance, {"seevariation", "apply", "lighten", "darken"}},
        {enhance::kPanelBrightContrast, {"apply", "scr_op_brightness", "scr_op_contrast"}},
        {enhance::kPanelColorBalance, {"apply", "b_huesaturation", "b_colortone", "scr_op_hue", "scr_op_saturation"}},
        {enhance::kPanelFocus, {"apply", "scr_op_blur"}},
    };
    // The first pass makes the text layer the active one. The second puts a floating layer in
    // front of it, so the rule has to look past the active layer to the one beneath.
    for (int floating = 0; floating < 2; ++floating) {
        HGLOBAL doc = testdoc::NewDocument(40, 30);
        if (floating)
            testdoc::AddLayer(doc, 10, 8, 5, 5, "float", ORLO_LAYER_FLOATING, RGB(1, 2, 3));
        testdoc::AddLayer(doc, 10, 8, 5, 5, "text", ORLO_LAYER_TEXT, RGB(10, 200, 10));
        testdoc::AddLayer(doc, 40, 30, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(120, 100, 80));
        testdoc::Doc(doc)->activeLayer = 0;
        Give(doc);
        for (const Panel& p : panels) {
            auto* panel = Choose<EnhanceOptionPanel>(p.index);
            ASSERT_NE(panel, nullptr);
            // Refresh judges the controls again; the count shows that it starts no preview over a
            // layer the tools can't work on.
            const int previews = panel->PreviewCount();
            panel->Refresh();
            for (const char* control : p.controls)
                EXPECT_EQ(panel->IsControlEnabled(control), 0) << p.index << " " << control << " floating " << floating;
            EXPECT_EQ(panel->PreviewCount(), previews) << p.index;
        }
    }
    // Over a bitmap layer the same controls are on.
    HGLOBAL doc = testdoc::NewDocument(40, 30);
    testdoc::AddLayer(doc, 40, 30, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(120, 100, 80));
    Give(doc);
    for (const Panel& p : panels) {
        auto* panel = Choose<EnhanceOptionPanel>(p.index);
        panel->Refresh();
        for (const char* control : p.controls)
            EXPECT_EQ(panel->IsControlEnabled(control), 1) << p.index << " " << control;
    }
}

TEST_F(EnhancePanels, SwitchingTheColourModeDropsTheRunningPreviewFirst) {
    // A strongly coloured fill is needed, since turning the hue of a grey photo would change no
    // pixel and the preview could not be seen.
    HGLOBAL doc = GivePhoto(30, 20, RGB(200, 60, 40));
    const std::vector<BYTE> original = layerBytes(doc, 0);
    auto* panel = Choose<enhance::ColorAdjustPanel>(enhance::kPanelColorBalance);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->IsChecked("b_huesaturation"), 1);
    Fire("ed_colorbalance", "scr_op_hue", 3075, 80);
    ASSERT_NE(layerBytes(doc, 0), original) << "the hue preview shows";

    // Tone 0 leaves the pixels as they are, so equality with the original shows that the hue
    // preview was taken back before the tone preview was drawn.
    Fire("ed_colorbalance", "b_colortone", 3114);
    EXPECT_EQ(panel->CurrentMode(), enhance::ColorAdjustPanel::kColorTone);
    EXPECT_EQ(panel->LastPreview().code, enhance::kToolColorTone);
    EXPECT_EQ(panel->LastPreview().a, 0);
    EXPECT_EQ(layerBytes(doc, 0), original) << "tone 0 over the unedited photo, not over the hue preview";
    // The controls of both modes exist all the time and are only shown or hidden, so visibility is
    // what tells the modes apart.
    EXPECT_TRUE(IsWindowVisible(panel->FindSlider("scr_colortone")->bar.GetPart(kPartTrack)));
    EXPECT_FALSE(IsWindowVisible(panel->FindSlider("scr_op_hue")->bar.GetPart(kPartTrack)));
    EXPECT_FALSE(IsWindowVisible(panel->Label("hue")->GetHwnd()));

    // The hue slider kept its 80 while hidden, and returning to its mode previews that value again
    // without a further slider event.
    Fire("ed_colorbalance", "b_huesaturation", 3114);
    EXPECT_EQ(panel->LastPreview().code, enhance::kToolHueSaturation);
    EXPECT_EQ(panel->LastPreview().a, enhance::ColorAdjustPanel::HueDegrees(80));
}


namespace {

using enhance::ResizePanel;

std::string textOf(HWND edit) {
    char text[64] = "";
    GetWindowTextA(edit, text, sizeof text);
    return text;
}

}  // namespace

// Drives the panel through its edit windows as a user would. The unit index is 0 for pixels and 1
// for per cent, and the panel opens in pixels with the proportions kept.
class ResizePanelTest : public EnhancePanels {
protected:
    // Uses EXPECT because an ASSERT can't stand in a function that returns a value. A second call
    // gives a new photo to the canvas and may return the same panel object.
    ResizePanel* Open(int w, int h) {
        GivePhoto(w, h);
        ResizePanel* panel = Choose<ResizePanel>(enhance::kPanelResize);
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    // Types the text into the field: its EN_CHANGE travels through the module window.
    void Type(ResizePanel* panel, ResizePanel::Field f, const char* text) {
        // The tests read the other field straight afterwards, so they depend on the change being
        // handled before this call returns.
        SetWindowTextA(panel->FieldWindow(f), text);
    }
    std::string Width(ResizePanel* p) { return textOf(p->FieldWindow(ResizePanel::kWidth)); }
    std::string Height(ResizePanel* p) { return textOf(p->FieldWindow(ResizePanel::kHeight)); }
    // The control's state is set first and the event fired after it, so the handler finds the new
    // state whether it reads the control or the value passed.
    void SetChecked(ResizePanel* panel, int on) {
        TrlSetCheck(panel->GetHwnd(), "keepratio", on);
        Fire("ed_resize", "keepratio", 3104, on);
    }
    void ChooseUnit(ResizePanel* panel, int unit) {
        TrlComboSetItemSelected(panel->GetHwnd(), "resize_cmb", unit, 1);
        Fire("ed_resize", "resize_cmb", 3124, unit);
    }
};

// The photo is 4 to 3. A height of 7000 gives 7000 * 800 / 600 = 9333.3, shown as 9333. A width
// cut to 9999 gives 9999 * 600 / 800 = 7499.25, shown as 7499.
TEST_F(ResizePanelTest, KeptProportionsFollowTheEditedFieldInPixels) {
    ResizePanel* panel = Open(800, 600);
    ASSERT_NE(panel->FieldWindow(ResizePanel::kWidth), nullptr);
    EXPECT_EQ(Width(panel), "800");
    EXPECT_EQ(Height(panel), "600");
    EXPECT_EQ(panel->IsChecked("keepratio"), 1);
    Type(panel, ResizePanel::kWidth, "400");
    EXPECT_EQ(Height(panel), "300");
    Type(panel, ResizePanel::kHeight, "7000");
    EXPECT_EQ(Width(panel), "9333");
    // Past the limit the field is replaced by it, its text selected, and the other side follows.
    Type(panel, ResizePanel::kWidth, "12000");
    EXPECT_EQ(Width(panel), "9999");
    EXPECT_EQ(Height(panel), "7499");
    // The start values are wrong on purpose, so a message that fills in nothing can't pass. 0 to 4
    // covers all of "9999", the end being exclusive.
    DWORD from = 1, to = 0;
    SendMessageA(panel->FieldWindow(ResizePanel::kWidth), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                 reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 4u);
}

TEST_F(ResizePanelTest, NumbersBeyondIntCountAsAboveTheLimit) {
    struct Case {
        const char* text;
        int value;
    };
    // The parser holds at the ends of int instead of wrapping, takes empty text as 0 and stops at
    // the first character that is no digit. The smallest int is written as a subtraction because
    // 2147483648 by itself does not fit an int.
    const Case cases[] = {{"", 0},          {"0", 0},
                          {"9999", 9999},   {"2147483647", 2147483647},
                          {"2147483648", 2147483647}, {"99999999999", 2147483647},
                          {"-5", -5},       {"-99999999999", -2147483647 - 1},
                          {"12ab", 12}};
    for (const Case& c : cases)
        EXPECT_EQ(enhance::ParseFieldNumber(c.text), c.value) << c.text;

    ResizePanel* panel = Open(800, 600);
    // Ten nines wrap a 32-bit int when read naively; here they are too many pixels.
    Type(panel, ResizePanel::kWidth, "9999999999");
    EXPECT_EQ(Width(panel), "9999");
    EXPECT_EQ(Height(panel), "7499");
    ChooseUnit(panel, 1);
    // Cut to 32 bits this number would be 1, a valid percentage. Height alone would allow 9999 *
    // 100 / 600 = 1666, but with kept proportions the width's smaller limit, 1249, holds for both.
    Type(panel, ResizePanel::kHeight, "4294967297");
    EXPECT_EQ(Height(panel), "1249") << "the percentage limit of 800 pixels";
}

TEST_F(ResizePanelTest, PerCentFieldsStopAtTheirLimitsAndConvertRoundedBothWays) {
    ResizePanel* panel = Open(4000, 3000);
    ChooseUnit(panel, 1);
    EXPECT_EQ(panel->CurrentUnit(), ResizePanel::kPercent);
    // The limit is the largest whole percentage that stays within 9999 pixels: 999900 / 4000 =
    // 249.9 gives 249, and 999900 / 3000 = 333.3 gives 333.
    EXPECT_EQ(panel->PercentLimit(ResizePanel::kWidth), 249);
    EXPECT_EQ(panel->PercentLimit(ResizePanel::kHeight), 333);
    Type(panel, ResizePanel::kWidth, "300");
    EXPECT_EQ(Width(panel), "249");
    EXPECT_EQ(Height(panel), "249");
    // 300 is allowed for the height by itself, but the width would follow to 300 and pass its 249,
    // so both sides come down.
    Type(panel, ResizePanel::kHeight, "300");
    EXPECT_EQ(Width(panel), "249") << "both become the width's limit";
    EXPECT_EQ(Height(panel), "249");

    ResizePanel* small = Open(800, 600);
    ASSERT_EQ(small, panel) << "the panel is kept and re-reads the photo";
    ChooseUnit(panel, 0);
    // 401 and 301 agree with each other after rounding, so typing the height leaves the width
    // alone: 301 * 800 / 600 = 401.3.
    Type(panel, ResizePanel::kWidth, "401");
    Type(panel, ResizePanel::kHeight, "301");
    EXPECT_EQ(Width(panel), "401");
    // 401 of 800 is 50.1 per cent and becomes 50, which is 400 pixels on the way back. Changing
    // the unit to and fro can thus lose a pixel.
    ChooseUnit(panel, 1);
    EXPECT_EQ(Width(panel), "50");
    EXPECT_EQ(Height(panel), "50");
    ChooseUnit(panel, 0);
    EXPECT_EQ(Width(panel), "400");
    EXPECT_EQ(Height(panel), "300");
}

TEST_F(ResizePanelTest, WithoutKeepingProportionsEachFieldStandsAlone) {
    ResizePanel* panel = Open(800, 600);
    SetChecked(panel, 0);
    Type(panel, ResizePanel::kWidth, "100");
    EXPECT_EQ(Height(panel), "600");
    Type(panel, ResizePanel::kHeight, "50");
    EXPECT_EQ(Width(panel), "100");
    // 100 of 800 is 12.5 and rounds up to 13; 50 of 600 is 8.3 and becomes 8.
    ChooseUnit(panel, 1);
    EXPECT_EQ(Width(panel), "13");
    EXPECT_EQ(Height(panel), "8");
    // Turning the option on brings the height into proportion with the width.
    ChooseUnit(panel, 0);
    // The width is 13 per cent of 800, which is 104. It leads when the option is turned on, so the
    // height becomes 104 * 600 / 800 = 78 and its own value is dropped.
    SetChecked(panel, 1);
    EXPECT_EQ(Width(panel), "104");
    EXPECT_EQ(Height(panel), "78");
}

// The largest pixel sizes round up past the per-cent limits (Apply would
// refuse them): the unit change stops each side at its limit.
TEST_F(ResizePanelTest, AUnitChangeKeepsBothSidesWithinTheirLimits) {
    ResizePanel* panel = Open(800, 600);
    SetChecked(panel, 0);
    Type(panel, ResizePanel::kWidth, "9999");
    Type(panel, ResizePanel::kHeight, "9999");
    // 9999 of 800 is 1249.9 per cent and would round to 1250, or 10000 pixels; 9999 of 600 is
    // 1666.5 and would round to 1667, or 10002. Back in pixels, 1249 * 8 is 9992 and 1666 * 6 is
    // 9996.
    ChooseUnit(panel, 1);
    EXPECT_EQ(Width(panel), "1249");
    EXPECT_EQ(Height(panel), "1666");
    // Back in pixels both are within 9,999 again.
    ChooseUnit(panel, 0);
    EXPECT_EQ(Width(panel), "9992");
    EXPECT_EQ(Height(panel), "9996");
}

// A size the photo cannot take in memory is refused with the module's
// message, before anything changes.
TEST_F(ResizePanelTest, AResizeBeyondTheMemoryIsRefusedWithTheMessage) {
    ResizePanel* panel = Open(800, 600);
    ASSERT_NE(panel, nullptr);
    namespace hl = lh::win32::headless;
    // Forgets the prompts of earlier tests, so the message found below comes from this resize. The
    // hook answers OK at once, and setting an empty one afterwards removes it again.
    hl::clearPromptCalls();
    hl::setAnswerHook([](const hl::PromptCall&) { return IDOK; });
    // Asks the canvas directly, as the panel's fields stop at 9999. The size means 900 million
    // pixels, about 2.7 billion bytes at three bytes each.
    EXPECT_EQ(Canvas()->ResizeImage(30000, 30000), 0);
    hl::setAnswerHook({});
    int w = 0, h = 0;
    // The height comes before the width in this call's arguments.
    QueryImageSize(Canvas()->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(UndoSteps(), 0u);
    bool told = false;
    for (const hl::PromptCall& c : hl::promptCalls())
        told |= c.kind == hl::PromptKind::MessageBox && c.text == resString(53);
    EXPECT_TRUE(told) << "Not enough memories!";
}

TEST_F(ResizePanelTest, ApplyResizesThePhotoOrBeepsForAnEmptySide) {
    ResizePanel* panel = Open(800, 600);
    // Empty text counts as 0, and a side of 0 can't be applied: the call answers 0 and no step is
    // recorded.
    Type(panel, ResizePanel::kWidth, "");
    EXPECT_EQ(panel->Apply(), 0);
    EXPECT_EQ(UndoSteps(), 0u);
    Type(panel, ResizePanel::kWidth, "200");
    Fire("ed_resize", "apply", 273);
    int w = 0, h = 0;
    QueryImageSize(Canvas()->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    EXPECT_EQ(UndoSteps(), 1u);
    // In per cent the fields are read as parts of the photo's size.
    ChooseUnit(panel, 1);
    // The percentage refers to the photo as it is now, 200 by 150 after the first resize, so 50
    // gives 100 by 75 and not half of the 800 it was opened with.
    Type(panel, ResizePanel::kWidth, "50");
    Fire("ed_resize", "apply", 273);
    QueryImageSize(Canvas()->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 75);
}


// The edit's rectangle is 20 pixels high. A font height of 11 fits into it and 60 does not; the
// negative values are the usual way to ask for a character height.
TEST_F(EnhancePanels, AFontTallerThanTheEditIsRefusedAndTheOldOneStays) {
    enhance::ScrollEdit box;
    const RECT r{10, 10, 110, 30};
    ASSERT_NE(box.Create(WS_CHILD | WS_VISIBLE, &r, 33, Main()->GetHwnd(), 77), nullptr);
    EXPECT_EQ(GetDlgCtrlID(box.Edit()), 77) << "the control keeps its own id";
    LOGFONTA small{};
    small.lfHeight = -11;
    ASSERT_EQ(box.Host()->Edit()->SetLogFont(small), 1);
    // The handle is kept for comparison. After the refusal both the host's record and the window
    // itself must still have it, so the old font must not be replaced before the new one is known
    // to fit.
    HFONT kept = box.Host()->Edit()->Font();
    LOGFONTA tall{};
    tall.lfHeight = -60;
    EXPECT_EQ(box.Host()->Edit()->SetLogFont(tall), 0);
    EXPECT_EQ(box.Host()->Edit()->Font(), kept);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(box.Edit(), WM_GETFONT, 0, 0)), kept);
}

TEST_F(EnhancePanels, TheScrollBarShowsOnlyWhileTheTextNeedsItAndNarrowsTheText) {
    enhance::ScrollEdit box;
    const RECT r{20, 20, 180, 80};
    ASSERT_NE(box.CreateScrolling(WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, &r, 33, Main()->GetHwnd(), 5,
                                  "scr_v"),
              nullptr);
    ASSERT_NE(box.Bar(), nullptr);
    // Measures the edit window itself and not its host, since the edit is what gives up room to
    // the scroll bar.
    auto editWidth = [&] {
        RECT e{};
        GetWindowRect(box.Edit(), &e);
        return e.right - e.left;
    };
    SetWindowTextA(box.Edit(), "fits");
    // Moving to the unchanged rectangle makes the control lay itself out for the new text; the
    // test does so after each change of text, before it looks at the bar.
    box.MoveTo(&r, 0);
    EXPECT_EQ(box.BarShown(), 0);
    // The inner rectangle: the host less the frame part's margins (1, 1, 2, 2).
    EXPECT_EQ(editWidth(), 160 - 1 - 2);
    EXPECT_EQ(box.SyncScroll(), 0);

    // Thirty lines can't fit into a host 60 pixels high, so the bar has to appear.
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    SetWindowTextA(box.Edit(), lines.c_str());
    EXPECT_NE(box.MoveTo(&r, 0), 0) << "the bar's range changed";
    EXPECT_EQ(box.BarShown(), 1);
    EXPECT_EQ(editWidth(), 160 - 1 - 2 - box.Bar()->GetThickness());
    // With a thickness of 0 the width check above would hold even if the text had not been
    // narrowed.
    EXPECT_GT(box.Bar()->GetThickness(), 0);
    EXPECT_EQ(box.SyncScroll(), 1);
}

TEST_F(EnhancePanels, TheHostColoursTheEditOnlyOnceAColourWasGiven) {
    enhance::ScrollEdit box;
    const RECT r{10, 10, 110, 30};
    ASSERT_NE(box.Create(WS_CHILD | WS_VISIBLE, &r, 33, Main()->GetHwnd(), 1), nullptr);
    // One device context is used for both messages, so the colours read from it show what each
    // message did to it.
    HDC dc = GetDC(box.Edit());
    const COLORREF before = GetBkColor(dc);
    // Sends by hand what an edit sends its parent before it paints. The answer is the background
    // brush; 0 means that none was given.
    EXPECT_EQ(SendMessageA(box.Host()->GetHwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(box.Edit())),
              0);
    EXPECT_EQ(GetBkColor(dc), before) << "the system colours stay";
    box.Host()->SetBackColour(RGB(1, 2, 3));
    box.Host()->SetTextColour(RGB(200, 0, 0));
    // Now the host must answer with a brush and also set both colours in the context passed to it,
    // since the text is drawn with those and not with the brush.
    EXPECT_NE(SendMessageA(box.Host()->GetHwnd(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(box.Edit())),
              0);
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(dc), RGB(200, 0, 0));
    ReleaseDC(box.Edit(), dc);
}

}  // namespace shell_test
