// The enhance module's scratch removal and variations dialogs in the test
// host: the preview panes' fitting, zoom steps and panning, the deferred
// filter, the dialogs run modally through the event table's commands, and
// what they leave on the photo.
#include "ShellHost.h"

#include "AutoEnhancePanel.h"
#include "AutoEnhanceVariationsDialog.h"
#include "EnhanceControlPanel.h"
#include "EnhanceDialogs.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"
#include "ScratchPreviewPane.h"
#include "ScratchRemovalDialog.h"
#include "TestDocument.h"
#include "editing/UndoManager.h"
#include "pixwork/Pixwork.h"
#include "support/ModuleShell.h"
#include "support/UserWnd.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <cstring>
#include <functional>
#include <vector>

namespace shell_test {

namespace {

using enhance::ScratchPreviewPair;
using enhance::ScratchPreviewPane;
using enhance::ZoomStep;

// ---- DIB pixels (24-bit, rows bottom-up; y here counts from the top) ----

struct Bits {
    // Locks the movable block for as long as this object lives. The handle stays with the caller,
    // and copying is deleted because a second destructor would unlock the same block once too
    // often.
    explicit Bits(HGLOBAL dib) : dib_(dib), head_(static_cast<BITMAPINFOHEADER*>(GlobalLock(dib))) {}
    ~Bits() { GlobalUnlock(dib_); }
    Bits(const Bits&) = delete;
    Bits& operator=(const Bits&) = delete;
    int width() const { return head_->biWidth; }
    int height() const { return head_->biHeight; }
    uint8_t* at(int x, int y) const {
        // Rows are padded to a multiple of 4 bytes: a 90 pixel row takes 270 bytes of colour and
        // (270 + 3) & ~3 = 272 bytes in memory.
        const int stride = (head_->biWidth * 3 + 3) & ~3;
        // The pixels start right behind the header, as a 24-bit image without a colour table has
        // them. The last row comes first, so y = 0 lands height - 1 strides in. There is no range
        // check, so callers stay within width() and height().
        return reinterpret_cast<uint8_t*>(head_) + head_->biSize + (head_->biHeight - 1 - y) * stride + x * 3;
    }
    COLORREF get(int x, int y) const {
        const uint8_t* p = at(x, y);
        // The bytes lie in the order blue, green, red, while RGB() takes red first.
        return RGB(p[2], p[1], p[0]);
    }
    void set(int x, int y, COLORREF c) const {
        uint8_t* p = at(x, y);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }

private:
    HGLOBAL dib_;
    BITMAPINFOHEADER* head_;
};

// Averages all three channels over all pixels, so a picture filled with kGrey gives 100. The
// picture must not be empty, or the division has a zero divisor.
double meanLevel(HGLOBAL dib) {
    Bits b(dib);
    double sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            sum += GetRValue(b.get(x, y)) + GetGValue(b.get(x, y)) + GetBValue(b.get(x, y));
    return sum / (3.0 * b.width() * b.height());
}

// A negative index stands for the document's active layer. The result is a handle and not a locked
// pointer, so callers lock it themselves, mostly through Bits.
HGLOBAL layerImage(HGLOBAL document, int index = -1) {
    testdoc::Doc d(document);
    return testdoc::Image(d.layer(index < 0 ? d->activeLayer : index));
}

constexpr COLORREF kRed = RGB(220, 40, 40);
constexpr COLORREF kBlue = RGB(40, 40, 220);
constexpr COLORREF kGrey = RGB(100, 100, 100);
// 80 levels lighter than kGrey in each channel. The filter tests depend on that gap: a threshold
// of 20 lies below it and removes the line, 100 lies above it and keeps it.
constexpr COLORREF kScratch = RGB(180, 180, 180);

// A one-layer photo painted by `paint` (x, y from the top-left).
HGLOBAL paintedPhoto(int w, int h, const std::function<COLORREF(int, int)>& paint) {
    HGLOBAL doc = testdoc::NewDocument(w, h);
    testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, kGrey);
    // Writes over the fill colour pixel by pixel. The lock is released when b goes out of scope at
    // the return; the caller then owns the document.
    Bits b(layerImage(doc));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.set(x, y, paint(x, y));
    return doc;
}
// Red left of blue.
HGLOBAL halves(int w, int h) {
    // The blue half starts at column w / 2: in a photo 2000 wide, column 999 is the last red one
    // and 1000 the first blue one.
    return paintedPhoto(w, h, [w](int x, int) { return x < w / 2 ? kRed : kBlue; });
}
// Grey with a light vertical scratch one pixel wide in the middle.
HGLOBAL scratched(int w, int h) {
    // The line sits at column w / 2, so tests look for it at x = 100 in a photo 200 wide, 150 in
    // one of 300 and 600 in one of 1200.
    return paintedPhoto(w, h, [w](int x, int) { return x == w / 2 ? kScratch : kGrey; });
}

// A global, because a timer callback without a window receives no user pointer. The stored body
// often captures a test's locals by reference, so TearDown clears it before another test can run
// it.
std::function<void()> g_inDialog;
void CALLBACK runInDialog(HWND, UINT, UINT_PTR id, DWORD) {
    // The timer would repeat, so it is stopped before the body runs. A body that dispatches
    // messages could otherwise be entered a second time.
    KillTimer(nullptr, id);
    if (g_inDialog)
        g_inDialog();
}

class EnhanceDialogs : public ShellHost {
protected:
    // The enhance frame is installed before the host starts, and the module is activated last.
    // When the assertion fails, the test framework skips the test body but still calls TearDown.
    void SetUp() override {
        ShellHost::SetUp();
        enhance::InstallEnhanceFrame();
        StartHost(enhance::kValues);
        ASSERT_EQ(Activate(), 1);
    }
    // Takes things down in reverse: the pane pair goes before the documents it shows, and both go
    // before the host with the module window. The static frame settings are reset last, so that
    // the next fixture does not inherit them.
    void TearDown() override {
        g_inDialog = nullptr;
        enhance::SetVariationsDialogRunner(nullptr);
        delete pair_;
        pair_ = nullptr;
        for (HGLOBAL d : documents_)
            OrloImageDelete(d);
        ShellHost::TearDown();
        ModuleFrame::SetScreenMaker(nullptr);
        create::FrameModuleId() = 10;
    }
    // Gives null when slot 0 is empty or holds another kind of screen, and Canvas() passes that
    // null on.
    enhance::EnhanceScreen* Main() { return dynamic_cast<enhance::EnhanceScreen*>(ModuleFrame::Screen(0)); }
    enhance::EnhancePhotoWnd* Canvas() { return Main() ? Main()->EnhanceCanvas() : nullptr; }

    // A pane pair of w x h panes over the module window, showing `document`.
    ScratchPreviewPair* Pair(HGLOBAL document, int w, int h) {
        // The fixture takes over the document here and deletes it in TearDown. A second call
        // replaces the pair, but the earlier document stays alive until then.
        documents_.push_back(document);
        delete pair_;
        pair_ = new ScratchPreviewPair();
        // The panes stand side by side with a gap of 10: for w = 200 the left one spans 0 to 200
        // and the right one 210 to 410.
        const RECT left{0, 0, w, h}, right{w + 10, 0, 2 * w + 10, h};
        EXPECT_EQ(pair_->Create(ModuleWindow(), left, right), 1);
        pair_->SetSource(document);
        return pair_;
    }
    // A photo opened on the canvas from a file written from `document`.
    void OpenPhoto(const char* name, HGLOBAL document) {
        const std::string path = WindowsPath(testing::TempDir() + "edialogs_" + name);
        ASSERT_NE(OrloSaveFileAsImage(document, path.c_str(), 0, nullptr), 0) << path;
        // The file now holds the picture, so the caller's document is used up here. From then on
        // tests must reach the photo through Canvas()->CurrentImage().
        OrloImageDelete(document);
        ModuleFrame::Open(path.c_str(), 1);
        Pump();
        ASSERT_NE(Canvas(), nullptr);
        ASSERT_NE(Canvas()->CurrentImage(), nullptr);
    }
    // Runs `body` once the next modal dialog's loop is running.
    void WhileDialogRuns(std::function<void()> body) {
        // Must be called before the statement that opens the dialog, since that statement does not
        // return until the dialog has ended. The timer belongs to the thread and fires from
        // whichever message loop runs next, so nothing should pump messages in between.
        g_inDialog = std::move(body);
        SetTimer(nullptr, 0, 1, runInDialog);
    }
    // Runs the event-table rows of a control as the skin library does on a click.
    void Fire(const char* screen, const char* control, UINT code) {
        for (int i = 0; i < enhance::kValues.eventRows; ++i) {
            const TrlEventRow& row = enhance::kValues.events[i];
            // All rows that match are run, not just the first. Names are compared with case, and a
            // control without a matching row does nothing.
            if (row.code == code && lstrcmpA(row.screen, screen) == 0 && lstrcmpA(row.control, control) == 0)
                row.handler(0, 0);
        }
    }
    void Notice(UINT code, const char* name, LPARAM l) {
        ModuleFrame::OnSkinNotify(ModuleWindow(), code, reinterpret_cast<WPARAM>(name), l);
    }
    // The scratch dialog as the control panel opens it from its entry.
    void RunScratchDialog(std::function<void(enhance::ScratchRemovalDialog*)> body) {
        // Set from inside the modal loop. Capturing it by reference works because OnNotify below
        // returns after the loop has ended, while this function is still active.
        bool ran = false;
        WhileDialogRuns([&] {
            auto* dialog = dynamic_cast<enhance::ScratchRemovalDialog*>(ModuleFrame::Screen(enhance::kScratchSlot));
            ran = dialog != nullptr;
            if (dialog) {
                EXPECT_EQ(ModuleFrame::ActiveSlot(), enhance::kScratchSlot);
                body(dialog);
            }
            // The body is not expected to end the dialog itself. Without this command the modal
            // loop would go on and OnNotify would never return.
            if (ModuleFrame::Screen(enhance::kScratchSlot))
                ModuleFrame::SendCommand(enhance::kScratchSlot, 7, 0, 0);
        });
        ASSERT_NE(Main()->EnhancePanel(), nullptr);
        // This panel notification opens the dialog modally and blocks; the checks after it see the
        // state once the dialog has closed.
        Main()->EnhancePanel()->OnNotify(nullptr, 3116, "PANELBUTTON002_2", 0);
        EXPECT_TRUE(ran) << "the dialog ran";
        EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
        EXPECT_TRUE(PanesGone()) << "ending the dialog frees the panes and their views";
    }

    // The frame keeps an ended dialog's object until the next one opens.
    bool PanesGone() {
        auto* dialog = dynamic_cast<enhance::ScratchRemovalDialog*>(ModuleFrame::Screen(enhance::kScratchSlot));
        // No screen in the slot, or one of another type, also counts as gone.
        return !dialog || !dialog->Pair();
    }

    ScratchPreviewPair* pair_ = nullptr;
    std::vector<HGLOBAL> documents_;
};

// Collects the steps after `from` up to and including `to`, so equal ends give an empty list. The
// limit of 40 stops the loop when a wrong step would never hit `to`, and the comparison then fails
// instead of hanging.
std::vector<int> walk(int from, ZoomStep direction, int to) {
    std::vector<int> steps;
    for (int z = from; z != to && steps.size() < 40;)
        steps.push_back(z = enhance::NextZoomStep(z, direction));
    return steps;
}

}  // namespace

TEST(ScratchZoomSteps, InOutAndRoundingFollowTheStepTable) {
    // From 10 upwards the steps are 100 divided by 9, 8, 7 and so on in whole numbers: 100 / 9 =
    // 11, 100 / 8 = 12, 100 / 7 = 14, down to 100 / 2 = 50. Below 10 they go by ones.
    EXPECT_EQ(walk(10, ZoomStep::In, 100), (std::vector<int>{11, 12, 14, 16, 20, 25, 33, 50, 100}));
    EXPECT_EQ(walk(100, ZoomStep::Out, 1),
              (std::vector<int>{50, 33, 25, 20, 16, 14, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(walk(1, ZoomStep::In, 8), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    struct Case {
        int zoom;
        ZoomStep direction;
        int next;
    };
    // Covers the cases outside the two walks. Above 100 the steps are whole hundreds, so 250 goes
    // in to 300. Rounding goes down to the nearest step, so 30 gives 25 and 250 gives 200, and 1
    // is the floor in both directions that could leave it.
    for (const Case& c : {Case{100, ZoomStep::In, 200}, Case{250, ZoomStep::In, 300}, Case{300, ZoomStep::Out, 200},
                          Case{1, ZoomStep::Out, 1}, Case{30, ZoomStep::Round, 25}, Case{10, ZoomStep::Round, 10},
                          Case{15, ZoomStep::Round, 14}, Case{100, ZoomStep::Round, 100},
                          Case{250, ZoomStep::Round, 200}, Case{1, ZoomStep::Round, 1}})
        EXPECT_EQ(enhance::NextZoomStep(c.zoom, c.direction), c.next) << c.zoom << " " << int(c.direction);
    // Above 50 the next step in is 100 (the table's formula would divide by 0).
    for (int z = 34; z < 100; ++z)
        EXPECT_EQ(enhance::NextZoomStep(z, ZoomStep::In), 100) << z;
}

TEST_F(EnhanceDialogs, APhotoSmallerThanThePaneFitsAt100AndDoesNotZoomIn) {
    ScratchPreviewPair* pair = Pair(halves(120, 80), 200, 150);
    // The panes' class carries the module's pane cursor.
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(GetModuleInstance(), enhance::kPreviewClass, &wc));
    EXPECT_NE(wc.hCursor, nullptr);
    EXPECT_EQ(wc.hCursor, ResLibrary::LoadCursor(enhance::kPreviewCursor));
    for (ScratchPreviewPane* pane : {pair->First(), pair->Second()}) {
        EXPECT_EQ(pane->GetZoom(), 100);
        EXPECT_EQ(pane->MinZoom(), 100);
    }
    // NextZoomStep would give 200 from 100, so the limit at 100 has to come from the panes.
    // Stepping out is held by the minimum, which is 100 here too.
    pair->Zoom(ZoomStep::In);
    pair->Zoom(ZoomStep::Out);
    EXPECT_EQ(pair->GetZoom(), 100);
    const enhance::ImageSpan v = pair->First()->Visible();
    EXPECT_EQ((std::vector<int>{v.x, v.y, v.width, v.height}), (std::vector<int>{0, 0, 120, 80}));
    // The view is the pane's size with the photo at its own size in the middle.
    testdoc::Doc view(pair->First()->View());
    EXPECT_EQ(view->width, 200);
    EXPECT_EQ(view->height, 150);
    EXPECT_EQ(view->layerCount, 1);
    EXPECT_EQ(view->selectionMask, 0u);
    // Centred: (200 - 120) / 2 = 40 across and (150 - 80) / 2 = 35 down.
    EXPECT_EQ(view.layer(0).x, 40);
    EXPECT_EQ(view.layer(0).y, 35);
    Bits image(testdoc::Image(view.layer(0)));
    EXPECT_EQ(image.width(), 120);
    EXPECT_EQ(image.height(), 80);
    EXPECT_EQ(image.get(0, 0), kRed);
    EXPECT_EQ(image.get(119, 79), kBlue);
}

TEST_F(EnhanceDialogs, ALargePhotoFitsWholeAndZoomsThroughTheStepsInBothPanes) {
    ScratchPreviewPair* pair = Pair(halves(2000, 1500), 200, 150);
    // Both directions need the same scale: 200 / 2000 and 150 / 1500 are each 10 percent.
    EXPECT_EQ(pair->GetZoom(), 10);
    EXPECT_EQ(pair->First()->MinZoom(), 10);
    EXPECT_EQ(pair->First()->Visible().width, 2000);
    EXPECT_EQ(pair->First()->Visible().height, 1500);
    std::vector<int> in;
    for (int i = 0; i < 10; ++i) {
        pair->Zoom(ZoomStep::In);
        in.push_back(pair->GetZoom());
        EXPECT_EQ(pair->Second()->GetZoom(), pair->GetZoom());
    }
    // Nine steps lead from 10 to 100, and the tenth shows that zooming in stops there.
    EXPECT_EQ(in, (std::vector<int>{11, 12, 14, 16, 20, 25, 33, 50, 100, 100}));
    // At 100 the pane shows its own size of the photo's middle, pixel for pixel.
    const enhance::ImageSpan v = pair->First()->Visible();
    // The middle part starts at (2000 - 200) / 2 = 900 and (1500 - 150) / 2 = 675.
    EXPECT_EQ((std::vector<int>{v.x, v.y, v.width, v.height}), (std::vector<int>{900, 675, 200, 150}));
    {
        testdoc::Doc view(pair->Second()->View());
        Bits image(testdoc::Image(view.layer(0)));
        EXPECT_EQ(image.width(), 200);
        // The view starts at photo column 900, so its column 99 is photo column 999, the last red
        // one, and the next is the first blue one.
        EXPECT_EQ(image.get(99, 10), kRed);
        EXPECT_EQ(image.get(100, 10), kBlue);
    }
    // Nine steps would be enough to return to 10; the other three push against the lower limit.
    for (int i = 0; i < 12; ++i)
        pair->Zoom(ZoomStep::Out);
    EXPECT_EQ(pair->GetZoom(), 10) << "never below the fit";

    // A pane small enough for the fit to be 1 zooms out from 100 step by step to 1.
    pair = Pair(halves(2000, 1500), 20, 15);
    EXPECT_EQ(pair->GetZoom(), 1);
    while (pair->GetZoom() < 100)
        pair->Zoom(ZoomStep::In);
    std::vector<int> out;
    // Eighteen steps reach 1, and the nineteenth must stay there.
    for (int i = 0; i < 19; ++i) {
        pair->Zoom(ZoomStep::Out);
        out.push_back(pair->GetZoom());
    }
    EXPECT_EQ(out, (std::vector<int>{50, 33, 25, 20, 16, 14, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1}));
}

TEST_F(EnhanceDialogs, DraggingPansBothPanesWhichStopAtTheImageEdge) {
    ScratchPreviewPair* pair = Pair(halves(2000, 1500), 200, 150);
    while (pair->GetZoom() < 100)
        pair->Zoom(ZoomStep::In);
    // Returns just the corner of the visible part, after checking that position and size agree in
    // both panes. Every call therefore also tests that the panes move together.
    auto spans = [&] {
        const enhance::ImageSpan a = pair->First()->Visible(), b = pair->Second()->Visible();
        EXPECT_EQ((std::vector<int>{a.x, a.y, a.width, a.height}), (std::vector<int>{b.x, b.y, b.width, b.height}))
            << "both panes show the same part";
        return std::vector<int>{a.x, a.y};
    };
    ASSERT_EQ(spans(), (std::vector<int>{900, 675}));
    // The photo follows the pointer: right and down shows more of the left and the top.
    HWND first = pair->First()->Window();
    SendMessageA(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 70));
    SendMessageA(first, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(130, 90));
    SendMessageA(first, WM_LBUTTONUP, 0, MAKELPARAM(130, 90));
    // The button is up by now, so this move must not pan any further.
    SendMessageA(first, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    // The drag is 30 right and 20 down. The span's x falls by 30 to 870 while its y rises by 20 to
    // 695, so the two axes run with opposite signs, as they do in the Pan calls below.
    EXPECT_EQ(spans(), (std::vector<int>{870, 695}));
    EXPECT_EQ(pair->Second()->IsDirty(), 1) << "the filter waits for the timer";
    // The timer message arrives only if messages are pumped, so the loop pumps and sleeps in turn.
    // The unsigned tick difference stays right when the counter wraps, and after 3 seconds the
    // loop gives up.
    const DWORD start = GetTickCount();
    while (pair->Second()->IsDirty() && GetTickCount() - start < 3000) {
        Pump();
        Sleep(20);
    }
    EXPECT_EQ(pair->Second()->IsDirty(), 0) << "filtered on the pane's one-second timer";

    // Far more than the photo allows: both coordinates would turn negative and are held at 0.
    pair->Pan(5000, -5000);
    EXPECT_EQ(spans(), (std::vector<int>{0, 0}));
    HGLOBAL view = pair->First()->View();
    pair->Pan(40, -40);
    EXPECT_EQ(spans(), (std::vector<int>{0, 0}));
    EXPECT_EQ(pair->First()->View(), view) << "no move, no new view";
    pair->Pan(-5000, 5000);
    // The far limit is the photo's size less the visible part: 2000 - 200 = 1800 and 1500 - 150 =
    // 1350.
    EXPECT_EQ(spans(), (std::vector<int>{1800, 1350}));
    for (ScratchPreviewPane* pane : {pair->First(), pair->Second()}) {
        testdoc::Doc doc(pane->View());
        Bits image(testdoc::Image(doc.layer(0)));
        EXPECT_EQ(image.get(0, 0), kBlue) << "the right edge of the photo";
    }
}

TEST_F(EnhanceDialogs, NewParametersFilterOnlyTheSecondPaneFromAnUnfilteredCopy) {
    // The pane has the photo's size, so the zoom is 100 and view pixels match photo pixels. The
    // scratch is then at column 100, where lineIn reads it.
    ScratchPreviewPair* pair = Pair(scratched(200, 150), 200, 150);
    auto lineIn = [](ScratchPreviewPane* pane) {
        testdoc::Doc doc(pane->View());
        // The temporary Bits lives until the end of this statement, so the block is still locked
        // while get() reads from it.
        return Bits(testdoc::Image(doc.layer(0))).get(100, 75);
    };
    // No messages are pumped between this call and the check, so new parameters have to filter at
    // once, unlike panning, which waits for the timer.
    pair->SetParameters(0, 3);
    EXPECT_EQ(lineIn(pair->First()), kScratch);
    EXPECT_EQ(lineIn(pair->Second()), kGrey) << "threshold 0 takes out the scratch";
    // Paints both panes so that neither has an update region left. What GetUpdateRect reports in
    // the loop then comes from SetParameters alone.
    UpdateWindow(pair->First()->Window());
    UpdateWindow(pair->Second()->Window());
    HGLOBAL leftView = pair->First()->View();
    // A threshold above the scratch's contrast keeps it; going back down does
    // not work on an already filtered view.
    for (auto [threshold, line] : {std::pair{100, kScratch}, std::pair{20, kGrey}, std::pair{100, kScratch}}) {
        pair->SetParameters(threshold, 3);
        EXPECT_EQ(lineIn(pair->Second()), line) << threshold;
        EXPECT_EQ(pair->First()->View(), leftView);
        EXPECT_EQ(lineIn(pair->First()), kScratch);
        RECT r{};
        EXPECT_FALSE(GetUpdateRect(pair->First()->Window(), &r, FALSE)) << "the left pane is not redrawn";
        EXPECT_TRUE(GetUpdateRect(pair->Second()->Window(), &r, FALSE));
        // Clears the right pane's update region again, or the next round would pass on this
        // round's leftover.
        UpdateWindow(pair->Second()->Window());
    }
}

TEST_F(EnhanceDialogs, TheScratchDialogZoomsShowsItsValuesAndOkFiltersThePhotoAsOneStep) {
    OpenPhoto("scratch.bmp", scratched(1200, 900));
    UndoManager* undo = Canvas()->Undo();
    ASSERT_NE(undo, nullptr);
    const size_t steps = undo->UndoStack().size();
    // Starts as true, the failing value, so the test cannot pass if the dialog body never runs.
    bool leftRedrawn = true;
    std::vector<std::string> percents;
    WhileDialogRuns([&] {
        auto* dialog = dynamic_cast<enhance::ScratchRemovalDialog*>(ModuleFrame::Screen(enhance::kScratchSlot));
        ASSERT_NE(dialog, nullptr);
        using D = enhance::ScratchRemovalDialog;
        EXPECT_STREQ(dialog->LabelText(D::kTitle), "Scratch Removal");
        EXPECT_STREQ(dialog->LabelText(D::kOriginal), "Original");
        EXPECT_STREQ(dialog->LabelText(D::kPreview), "Preview");
        EXPECT_STREQ(dialog->LabelText(D::kThresholdValue), "0");
        EXPECT_STREQ(dialog->LabelText(D::kRadiusValue), "3");
        percents.push_back(dialog->LabelText(D::kPercent));
        // Two steps in and three out: 25, 33, 50, 33, 25 and again 25, because the last one meets
        // the fit.
        for (const char* control : {"b_zoomin", "b_zoomin", "b_zoomout", "b_zoomout", "b_zoomout"}) {
            Fire(enhance::kScratchScreen, control, 273);
            percents.push_back(dialog->LabelText(D::kPercent));
        }
        // The threshold slider: its value shows, only the right pane is redrawn.
        UpdateWindow(dialog->GetHwnd());
        // UpdateWindow paints the dialog's own window, while this call also covers its children.
        // The panes then have nothing pending when the slider moves.
        RedrawWindow(dialog->GetHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        // The position is set and also passed with the notice, so the dialog gets 20 whichever of
        // the two it reads.
        TrlSetScrollPos(dialog->GetHwnd(), "scr_threshold", 20);
        Notice(3075, "scr_threshold", 20);
        EXPECT_STREQ(dialog->LabelText(D::kThresholdValue), "20");
        EXPECT_EQ(dialog->Threshold(), 20);
        RECT r{};
        leftRedrawn = GetUpdateRect(dialog->Pair()->First()->Window(), &r, FALSE);
        EXPECT_TRUE(GetUpdateRect(dialog->Pair()->Second()->Window(), &r, FALSE));
        // Command 6 is ok. It ends the modal loop, so the OnNotify call below can return.
        ModuleFrame::SendCommand(enhance::kScratchSlot, 6, 0, 0);
    });
    Main()->EnhancePanel()->OnNotify(nullptr, 3116, "PANELBUTTON002_2", 0);
    EXPECT_EQ(percents, (std::vector<std::string>{"25%", "33%", "50%", "33%", "25%", "25%"}));
    EXPECT_FALSE(leftRedrawn);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    EXPECT_TRUE(PanesGone());
    // The zooming and the slider change leave no steps of their own; ok adds a single one.
    ASSERT_EQ(undo->UndoStack().size(), steps + 1);
    EXPECT_EQ(undo->UndoStack().back()->type, enhance::kToolScratch);
    EXPECT_EQ(Bits(layerImage(Canvas()->CurrentImage())).get(600, 450), kGrey) << "the scratch is gone";
    EXPECT_EQ(Main()->EnhancePanel()->CurrentIndex(), enhance::kPanelAutoEnhance) << "back to the default tool";
}

TEST_F(EnhanceDialogs, CloseAndCancelLeaveThePhotoAndTheHistoryAlone) {
    OpenPhoto("scratch_cancel.bmp", scratched(300, 200));
    const size_t steps = Canvas()->Undo()->UndoStack().size();
    // Both ways of leaving without ok are tried on the same photo, so whatever the first left
    // behind would also show in the second.
    for (int command : {2, 7}) {
        WhileDialogRuns([&] {
            Notice(3075, "scr_threshold", 0);
            ModuleFrame::SendCommand(enhance::kScratchSlot, command, 0, 0);
        });
        Main()->EnhancePanel()->OnNotify(nullptr, 3116, "PANELBUTTON002_2", 0);
        EXPECT_EQ(ModuleFrame::ActiveSlot(), 0) << command;
        EXPECT_EQ(Canvas()->Undo()->UndoStack().size(), steps) << command;
        EXPECT_EQ(Bits(layerImage(Canvas()->CurrentImage())).get(150, 100), kScratch) << command;
        // A copy still held here would mean that an edit was begun and neither applied nor
        // dropped.
        EXPECT_EQ(Canvas()->HasPreEditCopy(), 0);
    }
    // Each opening starts again from threshold 0 and radius 3.
    RunScratchDialog([](enhance::ScratchRemovalDialog* dialog) {
        EXPECT_EQ(dialog->Threshold(), 0);
        EXPECT_EQ(dialog->Radius(), 3);
    });
}

TEST_F(EnhanceDialogs, OkOnATextLayerIsRefusedWithItsMessageAndChangesNothing) {
    OpenPhoto("scratch_text.bmp", scratched(300, 200));
    HGLOBAL doc = Canvas()->CurrentImage();
    {
        testdoc::Doc d(doc);
        // Changes the type alone; the layer keeps its bitmap, so the pixel check after the refusal
        // still has something to compare.
        d.layer(d->activeLayer).type = ORLO_LAYER_TEXT;
    }
    const size_t steps = Canvas()->Undo()->UndoStack().size();
    // Drops prompts recorded earlier, so that a match found below belongs to this run. The hook
    // answers the message box, which nobody could close here.
    lh::win32::headless::clearPromptCalls();
    lh::win32::headless::setAnswerHook([](const lh::win32::headless::PromptCall&) { return IDOK; });
    WhileDialogRuns([] { ModuleFrame::SendCommand(enhance::kScratchSlot, 6, 0, 0); });
    Main()->EnhancePanel()->OnNotify(nullptr, 3116, "PANELBUTTON002_2", 0);
    lh::win32::headless::setAnswerHook({});
    bool told = false;
    for (const auto& call : lh::win32::headless::promptCalls())
        told = told || call.text == "The operation could not apply to the object.";
    EXPECT_TRUE(told);
    EXPECT_EQ(Canvas()->Undo()->UndoStack().size(), steps);
    EXPECT_EQ(Bits(layerImage(doc)).get(150, 100), kScratch) << "the layer got its image back";
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    testdoc::Doc d(doc);
    // The photo stays open until TearDown, so the layer gets its real type back first.
    d.layer(d->activeLayer).type = ORLO_LAYER_BITMAP;
}

TEST(VariationsFit, APhotoKeepsItsProportionsInTheCell) {
    struct Case {
        int w, h, cw, ch, fw, fh;
    };
    // The tighter side sets the scale: 3000 x 500 is limited by its width and gives 500 * 90 /
    // 3000 = 15. Small photos are enlarged, 40 x 30 to 80 x 60, and a side that would round to 0
    // is kept at 1.
    for (const Case& c : {Case{3000, 500, 90, 60, 90, 15}, Case{500, 3000, 90, 60, 10, 60}, Case{900, 600, 90, 60, 90, 60},
                          Case{1, 5000, 90, 60, 1, 60}, Case{9000, 1, 90, 60, 90, 1}, Case{40, 30, 90, 60, 80, 60}}) {
        const SIZE s = enhance::AutoEnhanceVariationsDialog::FitToCell(c.w, c.h, c.cw, c.ch);
        EXPECT_EQ(s.cx, c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(s.cy, c.fh) << c.w << "x" << c.h;
    }
}

TEST_F(EnhanceDialogs, TheVariationsShowNineLevelsWithTheCurrentOneChosen) {
    HGLOBAL source = OrloDibNew(3000, 500, 24, 72, RGB(120, 110, 100));
    {
        // A ramp, so that the levels differ.
        Bits b(source);
        for (int x = 0; x < 3000; ++x)
            for (int y = 0; y < 500; y += 50)
                b.set(x, y, RGB(x * 200 / 3000 + 20, 90, 60));
    }
    // The starting values differ from the expected ones, so a body that did not run shows up as a
    // failure.
    int count = -1;
    SIZE thumb{};
    int current = -1;
    double darkest = 0, lightest = 0;
    WhileDialogRuns([&] {
        auto* dialog = dynamic_cast<enhance::AutoEnhanceVariationsDialog*>(ModuleFrame::Screen(enhance::kVariationsSlot));
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->Title(), "Auto Enhance Options");
        count = dialog->Grid()->GetCount();
        thumb = dialog->ThumbSize();
        current = dialog->Grid()->GetCurrent();
        darkest = meanLevel(dialog->Grid()->GetItems()->GetAt(0)->GetThumbnail());
        lightest = meanLevel(dialog->Grid()->GetItems()->GetAt(8)->GetThumbnail());
        ModuleFrame::SendCommand(enhance::kVariationsSlot, 6, 0, 0);
    });
    // Cells count from 0 and levels from 1, so level 5 is cell 4. Ok turns the chosen cell back
    // into its level.
    EXPECT_EQ(enhance::RunVariationsDialog(nullptr, source, 5), 5) << "ok keeps the current level";
    EXPECT_EQ(count, 9);
    EXPECT_EQ(thumb.cx, 90);
    EXPECT_EQ(thumb.cy, 15);
    EXPECT_EQ(current, 4) << "the middle cell";
    // The margin of 10 makes sure that the first and last cells differ clearly and not just by
    // rounding.
    EXPECT_LT(darkest + 10, lightest);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    EXPECT_EQ(enhance::VariationsSource(), nullptr);

    // Close and cancel answer 0; activating a cell answers its level.
    for (int command : {2, 7}) {
        WhileDialogRuns([command] { ModuleFrame::SendCommand(enhance::kVariationsSlot, command, 0, 0); });
        EXPECT_EQ(enhance::RunVariationsDialog(nullptr, source, 3), 0) << command;
    }
    WhileDialogRuns([] {
        auto* dialog = dynamic_cast<enhance::AutoEnhanceVariationsDialog*>(ModuleFrame::Screen(enhance::kVariationsSlot));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Grid()->GetCurrent(), 2);
        ThumbCell* cell = dialog->Grid()->GetCells()->GetAt(7);
        ASSERT_NE(cell, nullptr);
        // The double-click ends the dialog by itself, so this body sends no closing command. Cell
        // 7 stands for level 8, which the call below returns.
        SendMessageA(dialog->Grid()->GetHwnd(), kMsgCellDoubleClick, 0, reinterpret_cast<LPARAM>(cell->GetHwnd()));
    });
    EXPECT_EQ(enhance::RunVariationsDialog(nullptr, source, 3), 8);
    // The dialog leaves the source with its caller, which has used it for four runs and frees it
    // here.
    GlobalFree(source);

    // Without a source the grid stays empty and ok answers 0.
    WhileDialogRuns([&] {
        auto* dialog = dynamic_cast<enhance::AutoEnhanceVariationsDialog*>(ModuleFrame::Screen(enhance::kVariationsSlot));
        count = dialog ? dialog->Grid()->GetCount() : -1;
        ModuleFrame::SendCommand(enhance::kVariationsSlot, 6, 0, 0);
    });
    // The starting level of 5 is not handed back: with no cells there is nothing to choose, and
    // the answer is the same 0 as for cancel.
    EXPECT_EQ(enhance::RunVariationsDialog(nullptr, nullptr, 5), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(EnhanceDialogs, TheAutoEnhancePanelsSeeVariationRunsTheDialogAndTakesItsLevel) {
    // Without this the panel's button has no dialog to run. TearDown clears the variations runner
    // again.
    enhance::InstallEnhanceDialogs();
    OpenPhoto("variations.bmp", halves(300, 200));
    ASSERT_EQ(Main()->EnhancePanel()->SelectOptionPanel(enhance::kPanelAutoEnhance), 1);
    auto* panel = dynamic_cast<enhance::AutoEnhancePanel*>(Main()->EnhancePanel()->CurrentPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->Level(), 5);
    // The dialog opens at the panel's level; the third cell double-clicked is level 3.
    int opened = -1;
    WhileDialogRuns([&] {
        auto* dialog = dynamic_cast<enhance::AutoEnhanceVariationsDialog*>(ModuleFrame::Screen(enhance::kVariationsSlot));
        ASSERT_NE(dialog, nullptr);
        // Turns the cell index into a level, so that it compares directly with the panel's 5.
        opened = dialog->Grid()->GetCurrent() + 1;
        EXPECT_EQ(dialog->ThumbSize().cx, 90);
        EXPECT_EQ(dialog->ThumbSize().cy, 60);
        ThumbCell* cell = dialog->Grid()->GetCells()->GetAt(2);
        ASSERT_NE(cell, nullptr);
        SendMessageA(dialog->Grid()->GetHwnd(), kMsgCellDoubleClick, 0, reinterpret_cast<LPARAM>(cell->GetHwnd()));
    });
    // Blocks until the double-click has ended the dialog, so the panel has taken over the level
    // when the next line runs.
    Fire("ed_autoenhance", "seevariation", 273);
    EXPECT_EQ(opened, 5);
    EXPECT_EQ(panel->LastPreview().a, 3);
    EXPECT_EQ(panel->Pending(), 0);
    EXPECT_EQ(Canvas()->HasPreEditCopy(), 0) << "level 3 is applied to the photo";
    // The bottom row comes first in memory, so these are the first 3 * 300 = 900 colour bytes. One
    // row is enough, as all rows of this photo were painted alike.
    const std::vector<uint8_t> previewed = [&] {
        Bits b(layerImage(Canvas()->CurrentImage()));
        return std::vector<uint8_t>(b.at(0, b.height() - 1), b.at(0, b.height() - 1) + 3 * b.width());
    }();

    // Cancel keeps the level and the photo.
    WhileDialogRuns([this] { Fire(enhance::kVariationsScreen, "cancel", 273); });
    Fire("ed_autoenhance", "seevariation", 273);
    // Level() gives 5 although level 3 was applied above; the applied level was seen in
    // LastPreview().a instead.
    EXPECT_EQ(panel->Level(), 5);
    Bits b(layerImage(Canvas()->CurrentImage()));
    EXPECT_EQ(std::vector<uint8_t>(b.at(0, b.height() - 1), b.at(0, b.height() - 1) + 3 * b.width()), previewed);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
}

}  // namespace shell_test
