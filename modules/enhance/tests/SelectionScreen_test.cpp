// The enhance module's main screen with the selection tools chosen in its
// control panel: the selection panel's tool, soft-edge field and buttons, and
// an ellipse dragged on a photo with its ants (written to
// screenshots/enhance_selection_host.png).
#include "ShellHost.h"

#include "EnhanceControlPanel.h"
#include "EnhanceIds.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"
#include "SelectionPanel.h"
#include "SelectionTools.h"
#include "TestDocument.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <filesystem>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;
using enhance::EnhanceScreen;

constexpr const char* kSelectGroup = "PANELBUTTON00_1";

// Runs the whole module screen, so a command on the panel reaches the canvas through the program's
// own wiring. Tests call Activate first, since Main() has no screen to return before that.
class EnhanceSelectionScreen : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        enhance::InstallEnhanceFrame();
        StartHost(enhance::kValues);
    }
    void TearDown() override {
        headless::setAnswerHook({});
        ShellHost::TearDown();
        ModuleFrame::SetScreenMaker(nullptr);
        create::FrameModuleId() = 10;
    }
    EnhanceScreen* Main() { return dynamic_cast<EnhanceScreen*>(ModuleFrame::Screen(0)); }
    // Sends the screen the notification of its tool group, as a press on that button would, and
    // returns the panel that appears. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    enhance::SelectionPanel* ChooseSelection() {
        Main()->OnNotify(nullptr, 3114, kSelectGroup, 0);
        EXPECT_EQ(Main()->EnhancePanel()->CurrentIndex(), enhance::kPanelSelect);
        return dynamic_cast<enhance::SelectionPanel*>(Main()->EnhancePanel()->CurrentPanel());
    }
    void Give(HGLOBAL doc) {
        enhance::EnhancePhotoWnd* canvas = Main()->EnhanceCanvas();
        EditDocument record;
        lstrcpynA(record.path, WindowsPath(testing::TempDir() + "landscape.vlf").c_str(), MAX_PATH);
        record.image = doc;
        // The document passes to the canvas here, so the tests do not free it.
        ASSERT_EQ(canvas->AdoptDocuments(&record, 1), 1);
        canvas->SwitchDocument(0);
        // At actual size one image pixel is one display pixel, so distances dragged on the window
        // are distances in the photo.
        canvas->ShowActualSize(1);
    }
};

std::string text(HWND edit) {
    char buffer[32] = "";
    GetWindowTextA(edit, buffer, sizeof buffer);
    return buffer;
}

// An empty field passes too, with start, end and length all 0.
bool allSelected(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start == 0 && end == DWORD(GetWindowTextLengthA(edit));
}

// A photo of sky over a field with a dark post in the middle.
HGLOBAL landscape(int w, int h) {
    HGLOBAL doc = testdoc::NewDocument(w, h);
    testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(120, 170, 230));
    testdoc::Doc d(doc);
    DibView v(testdoc::Image(d.layer(0)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = v.rowFromTop(y) + 3 * x;
            if (y > h / 2) {
                // Green rises from 140 at the left towards 200 at the right, so the field is not
                // one flat colour. Bytes are in the order blue, green, red.
                p[0] = 40, p[1] = BYTE(140 + (x * 60) / w), p[2] = 60;
            }
            // Drawn after the field so that it covers it. In a photo 480 wide the post takes the
            // columns less than 24 from the middle, 217 to 263, below the top quarter.
            if (std::abs(x - w / 2) < w / 20 && y > h / 4) {
                p[0] = 30, p[1] = 40, p[2] = 70;
            }
        }
    return doc;
}

}  // namespace

TEST_F(EnhanceSelectionScreen, AnEllipseShowsItsAntsOverThePhotoBesideTheSelectionPanel) {
    ASSERT_EQ(Activate(), 1);
    enhance::EnhancePhotoWnd* canvas = Main()->EnhanceCanvas();
    ASSERT_NE(canvas, nullptr);
    Give(landscape(480, 320));
    enhance::SelectionPanel* panel = ChooseSelection();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(canvas->CurrentTool(), enhance::kToolSelection);
    // The program hands the control panel its piece of the screen's background.
    RECT pane{};
    GetClientRect(Main()->EnhancePanel()->GetHwnd(), &pane);
    // SetBackground hands back the bitmap it replaces, and the caller has to free that one. The
    // new bitmap is as large as the panel's client area.
    if (HGLOBAL old = Main()->EnhancePanel()->SetBackground(CreateFilledDib(pane.right, pane.bottom, RGB(236, 241, 244), 0)))
        GlobalFree(old);
    panel->OnCommand(205, 0, 0);  // "sel_round"
    EXPECT_EQ(canvas->Selection().CurrentToolIndex(), 1);
    Pump();

    HWND w = canvas->TrackerWindow();
    // Injected mouse input is in screen coordinates, so each point is converted from the client
    // area of the tracker window, where the gesture takes place.
    auto screen = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(w, &p);
        return p;
    };
    const POINT a = screen(150, 90), b = screen(330, 230);
    headless::mouseDown(a.x, a.y);
    // Six equal steps end exactly on the release point, so the shape seen during the drag is the
    // one that is stored.
    for (int i = 1; i <= 6; ++i)
        headless::mouseMove(a.x + (b.x - a.x) * i / 6, a.y + (b.y - a.y) * i / 6);
    headless::mouseUp(b.x, b.y);
    Pump();
    const enhance::PriorSelection sel = enhance::ReadSelection(canvas->CurrentImage());
    ASSERT_NE(sel.mask, nullptr);
    EXPECT_EQ(sel.kind, enhance::kSelectionEllipse);
    EXPECT_TRUE(enhance::PointInSelection(canvas->CurrentImage(), 240, 160));
    // The ellipse fills the dragged rectangle from (150, 90) to (330, 230), centred on (240, 160).
    // This point is two pixels in from the corner, inside the rectangle but well outside the
    // curve.
    EXPECT_FALSE(enhance::PointInSelection(canvas->CurrentImage(), 152, 92)) << "outside the curve";

    // Paints at once, so the pixel read below comes from a current picture.
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    // The ants lie on the ellipse's widest row at its left end.
    HDC dc = GetDC(w);
    // The widest row is halfway between 90 and 230, which is 160, and the curve touches column 150
    // there.
    POINT left{150, 160};
    canvas->ImageToClient(&left, 1);
    const COLORREF ant = GetPixel(dc, left.x, left.y);
    ReleaseDC(w, dc);
    // The dashes move with time, so the point may be in a black or a white one. The photo's own
    // colour would mean that no outline was drawn.
    EXPECT_TRUE(ant == RGB(0, 0, 0) || ant == RGB(255, 255, 255)) << std::hex << ant;

    // No Reset is called in between, so the button can only have been enabled by the change of
    // selection.
    EXPECT_EQ(panel->IsControlEnabled("deselect"), 1) << "the canvas told the panel";
    const std::string dir = LH_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(headless::writeWindowPng(ModuleWindow(), (dir + "/enhance_selection_host.png").c_str()));
}

TEST_F(EnhanceSelectionScreen, TheSoftEdgeFieldIsHeldTo0To100AndFollowsTheSlider) {
    ASSERT_EQ(Activate(), 1);
    Give(landscape(120, 80));
    enhance::SelectionPanel* panel = ChooseSelection();
    ASSERT_NE(panel, nullptr);
    HWND field = panel->Field();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(text(field), "0") << "Reset shows 0";
    struct Case {
        const char* typed;
        const char* shown;
        int value;
    } cases[] = {{"150", "100", 100}, {"", "0", 0}, {"42", "42", 42}, {"007", "7", 7}, {"99999999999", "100", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetWindowTextA(field, c.typed);
        panel->OnEditChange(field);
        EXPECT_EQ(text(field), c.shown);
        EXPECT_EQ(panel->SoftEdge(), c.value) << "the slider took it";
        EXPECT_EQ(enhance::SelectionShared().softEdge, c.value) << "and the canvas's tools";
        // A text that was already right is left alone, so the caret does not jump while the user
        // types. Only a replaced one is selected, ready to be typed over.
        if (std::string(c.typed) != c.shown) {
            EXPECT_TRUE(allSelected(field)) << "the corrected text is selected";
        }
    }
    // The opposite direction: the slider moves and the field follows. The value must reach the
    // shared tool settings this way as well.
    panel->OnControlNotify(3075, "scr_op_softedge", 30);
    EXPECT_EQ(text(field), "30");
    EXPECT_TRUE(allSelected(field));
    EXPECT_EQ(enhance::SelectionShared().softEdge, 30);
    panel->Reset(0, 0);
    EXPECT_EQ(panel->SoftEdge(), 0);
    EXPECT_EQ(text(field), "0");
}

TEST_F(EnhanceSelectionScreen, InverseAndDeselectAreOnOnlyWhileThereIsASelection) {
    ASSERT_EQ(Activate(), 1);
    enhance::SelectionPanel* panel = ChooseSelection();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->IsControlEnabled("selectall"), 0) << "no photo: everything off";
    Give(landscape(120, 80));
    // The buttons are refreshed by Reset, so it is called again now that there is a photo.
    panel->Reset(0, 0);
    EXPECT_EQ(panel->IsControlEnabled("selectall"), 1);
    // Commands 209, 210 and 211 are select all, inverse and deselect. Deselecting with nothing
    // selected must leave the two dependent buttons off.
    panel->OnCommand(211, 0, 0);  // deselect with nothing selected
    EXPECT_EQ(panel->IsControlEnabled("selectinvert"), 0);
    EXPECT_EQ(panel->IsControlEnabled("deselect"), 0);
    panel->OnCommand(209, 0, 0);
    EXPECT_EQ(panel->IsControlEnabled("selectinvert"), 1);
    EXPECT_EQ(panel->IsControlEnabled("deselect"), 1);
    panel->OnCommand(210, 0, 0);  // the inverse of everything: nothing
    EXPECT_EQ(panel->IsControlEnabled("deselect"), 0);
    // Delete on the screen takes the selected pixels, not the layer.
    panel->OnCommand(209, 0, 0);
    // The focus is on the canvas when the key arrives, and the message goes through the screen's
    // handler, so this covers the route of the key as well as the deletion.
    SetFocus(Main()->EnhanceCanvas()->GetHwnd());
    Main()->OnMessage(ModuleWindow(), WM_KEYDOWN, VK_DELETE, 0);
    {
        testdoc::Doc d(Main()->EnhanceCanvas()->CurrentImage());
        EXPECT_EQ(d->layerCount, 1);
        DibView mask(testdoc::Mask(d.layer(0)));
        // The layer is still there and its mask is 0 at a point that was selected: the pixels
        // became transparent instead of being removed with their layer.
        EXPECT_EQ(mask.rowFromTop(10)[10], 0);
    }
    EXPECT_EQ(panel->IsControlEnabled("deselect"), 0) << "the selection went with its pixels";
    panel->OnCommand(208, 0, 0);
    EXPECT_EQ(panel->ToolIndex(), 4);
    EXPECT_EQ(Main()->EnhanceCanvas()->Selection().CurrentToolIndex(), 4);
}

}  // namespace shell_test
