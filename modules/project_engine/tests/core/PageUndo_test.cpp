// Undo and redo of the page edit window's steps on a generated layout page:
// each step type changes the page, undo gives back the page as it was (layer
// by layer, with nodes and pixels), redo the changed one.
#include "LayoutFixture.h"
#include "PageFixture.h"
#include "ProjectFixture.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/TextLayer.h"
#include "win32/headless_input.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using page_fixture::dibSizeOf;
using page_fixture::Locked;
using page_fixture::pixelAt;
using project_fixture::freshFolder;
using project_fixture::winPath;
using project_fixture::writePicture;

// Runs each edit on a page held by a ProjectEditWnd and compares text signatures of that page
// taken before the edit, after it, after undo and after redo. Preparations are made without an
// undo record or as an action of their own, so a single Undo has to return exactly to the state
// just before the step. The later tests cover removal from a framed slot, text editing with accept
// and cancel, and one history per page. Layer indices start at 0 with the first caption, while the
// node of layer i is at i + 1 in the node list.
std::string textOf(uint32_t field) {
    char s[2601] = {};
    if (field)
        OrloTextGetString(OrloHandleFromField(field), s, sizeof s);
    return s;
}

// Layers: Caption-1 (a text layer "Hello"), Mask-1, My Photo-1, Caption-2,
// Mask-2, My Photo-2, background, on a 1000 x 800 page.
struct PageUndoTest : testing::Test {
    fs::path dir;
    std::string layout;
    ProjectEditWnd view;

    void SetUp() override {
        // Every prompt gets IDOK, so edits that ask run unattended; TearDown clears the hook
        // because it would otherwise outlive this fixture.
        headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
        dir = freshFolder("page_undo");
        layout = winPath(dir / "Layout.vlf");
        layout_fixture::LayoutPage page;
        page.width = 1000;
        page.height = 800;
        page.slots.push_back({RECT{100, 100, 700, 700}, true});
        page.slots.push_back({RECT{750, 100, 950, 300}, true});
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(layout.c_str(), page));
        openPage();
    }
    void TearDown() override { headless::setAnswerHook({}); }

    // The layout afresh, with an empty history.
    void openPage() {
        view.ClosePage(0);
        // Each case of the table reopens the page here, and old steps must be gone or an Undo
        // could reach into the case before.
        view.DropPageHistories(-1);
        ASSERT_EQ(view.LoadPage(layout.c_str(), 0), 1);
        view.View().zoom = 0.5;
        tagLAYER& caption = layer(0);
        // The generated caption becomes a real text layer: the text object, its string, the type
        // and the visibility are set first, because rendering works from them.
        caption.text = OrloFieldFromHandle(NewTextObject());
        OrloTextSetStringWithUndo(OrloHandleFromField(caption.text), "Hello", 0);
        caption.type = ORLO_LAYER_TEXT;
        caption.visible = 1;
        ASSERT_EQ(RenderTextLayer(&caption, 0), 1);
        // The node is cut off from its picture file, since the layer's content now comes from its
        // text.
        view.Layers()->GetAt(1)->sourcePath[0] = '\0';
    }

    std::string photo(const char* name, int w, int h, COLORREF colour = RGB(200, 40, 40)) {
        writePicture(dir / name, w, h, colour);
        return winPath(dir / name);
    }
    tagLAYER& layer(int i) { return Locked(view.Page())->layers[i]; }
    int count() { return Locked(view.Page())->layerCount; }

    // Everything undo must give back, one line per layer.
    std::string signature() {
        std::ostringstream out;
        Locked p(view.Page());
        out << "layers " << p->layerCount << " nodes " << view.Layers()->Count() << "\n";
        for (int i = 0; i < p->layerCount; ++i) {
            const tagLAYER& l = p->layers[i];
            const LayerInfoNode* n = view.Layers()->GetAt(i + 1);
            // Only the picture's size, its first pixel and its centre pixel are compared, so a
            // step has to change one of these or another listed field to count as a change.
            const SIZE s = dibSizeOf(l.image);
            out << l.name << " at " << l.x << "," << l.y << " visible " << l.visible << " type " << l.type << " size "
                << s.cx << "x" << s.cy;
            if (s.cx > 0)
                out << " pixels " << pixelAt(OrloHandleFromField(l.image), 0, 0) << "/"
                    << pixelAt(OrloHandleFromField(l.image), s.cx / 2, s.cy / 2);
            out << " text '" << textOf(l.text) << "'";
            if (n)
                out << " node " << n->sourcePath << " layer " << n->sourceLayer << " zoom " << n->zoom << " rot "
                    << n->rotation << " mirror " << n->mirrored;
            out << "\n";
        }
        return out.str();
    }
};

TEST_F(PageUndoTest, EveryStepTypeUndoesAndRedoes) {
    struct Case {
        const char* name;
        std::function<void()> setUp;  // made before the step, without undo or as an earlier action
        std::function<void()> step;
    };
    const std::string clip = photo("clip.bmp", 40, 30, RGB(0, 90, 200));
    const std::string clip2 = photo("clip2.bmp", 50, 20, RGB(30, 200, 30));
    const std::string picture = photo("photo.bmp", 1200, 900);
    const Case cases[] = {
        {"insert clip art from a file", nullptr, [&] { view.InsertFileLayer(-1, clip.c_str(), 0, 1, 0); }},
        {"insert a layer without a file", nullptr,
         [&] { view.InsertLayer(page_fixture::makeLayer("Stamp", 30, 30, 12, 14, RGB(9, 9, 9)), 0, 1); }},
        {"remove a picture layer", [&] { view.InsertFileLayer(-1, clip.c_str(), 0, 0, 0); },
         [&] {
             // RemoveCurrent works on the selected layer, and the clip was inserted at index 0.
             view.SetCurrentLayer(0);
             view.RemoveCurrent();
         }},
        {"remove a picture layer without a file",
         [&] { view.InsertLayer(page_fixture::makeLayer("Stamp", 30, 30, 12, 14, RGB(9, 9, 9)), 0, 0); },
         [&] {
             view.SetCurrentLayer(0);
             view.RemoveCurrent();
         }},
        {"remove a text caption", nullptr,
         [&] {
             view.SetCurrentLayer(0);
             view.RemoveCurrent();
         }},
        {"replace a photo from a file", nullptr,
         [&] {
             view.BeginUndoGroup();
             view.PlacePhoto(picture.c_str(), 2, 1, 1, -1);
         }},
        {"replace a rotated sample", [&] {
             // The rotation is an undoable action of its own, made before the signature is taken;
             // undoing the replacement must stop at the rotated sample.
             view.SetCurrentLayer(2);
             view.BeginUndoGroup();
             view.RotateSlotPhoto(90);
         },
         [&] {
             view.BeginUndoGroup();
             view.PlacePhoto(picture.c_str(), 2, 1, 1, -1);
         }},
        {"replace a photo from memory",
         [&] {
             view.FitPhotoToSlot(OrloDibNew(300, 300, 24, 0, RGB(1, 2, 3)), OrloDibNew(300, 300, 8, 0, 0xFFFFFF), 2, 1);
             // Without a path the photo exists only in the page's memory, so undo cannot fetch it
             // from a file again.
             view.Layers()->GetAt(3)->sourcePath[0] = '\0';
             view.Layers()->GetAt(3)->sourceLayer = 0;
         },
         [&] {
             view.BeginUndoGroup();
             // The old picture is recorded and committed before FitPhotoToSlot replaces it;
             // afterwards its pixels, RGB(1, 2, 3), would no longer be in the page to save.
             view.RecordStep(2, kStepReplacedMemory);
             view.CommitStep();
             view.FitPhotoToSlot(OrloDibNew(200, 400, 24, 0, RGB(7, 8, 9)), OrloDibNew(200, 400, 8, 0, 0xFFFFFF), 2,
                                 1);
         }},
        {"bring clip art forward", [&] { view.InsertFileLayer(-1, clip.c_str(), 3, 0, 0); },
         [&] {
             // The clip went in at index 3, behind the first photo at 2, so one step forward makes
             // it cross that layer.
             view.BeginUndoGroup();
             view.BringForward(3, 1);
         }},
        {"send clip art back",
         [&] {
             // Both clips go in at index 0, so clip2 ends at 0 and clip at 1; their sizes, 50 x 20
             // and 40 x 30, make the swap visible in the signature.
             view.InsertFileLayer(-1, clip.c_str(), 0, 0, 0);
             view.InsertFileLayer(-1, clip2.c_str(), 0, 0, 0);
         },
         [&] {
             view.BeginUndoGroup();
             view.SendBack(0, 1);
         }},
        {"turn a placed photo", [&] { view.PlacePhoto(picture.c_str(), 2, 1, 0, -1); },
         [&] {
             view.SetCurrentLayer(2);
             view.BeginUndoGroup();
             view.RotateSlotPhoto(30);
         }},
        {"nudge run", [&] { view.InsertFileLayer(-1, clip.c_str(), 0, 0, 0); },
         [&] {
             view.SetCurrentLayer(0);
             // Three nudges before EndNudgeRun form one action. The upward run is undone inside
             // the step, so the loop's Undo must take back all three moves to the right at once,
             // and its Redo must bring back only those.
             for (int i = 0; i < 3; ++i)
                 view.NudgeLayer(VK_RIGHT);
             view.EndNudgeRun();
             view.NudgeLayer(VK_UP);  // a second run is its own action
             view.EndNudgeRun();
             view.Undo();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPage();
        if (c.setUp)
            c.setUp();
        // Taken after setUp, so the undo is measured against the prepared page and not the freshly
        // opened one.
        const std::string before = signature();
        c.step();
        const std::string after = signature();
        ASSERT_NE(before, after) << "the step changed nothing";
        ASSERT_EQ(view.Undo(), 1);
        EXPECT_EQ(signature(), before);
        ASSERT_EQ(view.Redo(), 1);
        EXPECT_EQ(signature(), after);
        // A second undo shows that redo put the step back into the history as an undoable one.
        ASSERT_EQ(view.Undo(), 1);
        EXPECT_EQ(signature(), before);
    }
}

TEST_F(PageUndoTest, AResetOfAFramedPhotoUndoesAsOneAction) {
    const std::string picture = photo("photo.bmp", 800, 800);
    ASSERT_EQ(view.PlacePhoto(picture.c_str(), 2, 1, 0, -1), 1);
    const std::string placed = signature();
    view.SetCurrentLayer(2);
    ASSERT_EQ(view.RemoveCurrent(), 1);
    EXPECT_TRUE(IsSlotEmpty(view.Page(), view.Layers(), 2));
    ASSERT_EQ(view.Undo(), 1);
    EXPECT_EQ(signature(), placed);
    EXPECT_EQ(view.Undo(), 0) << "the placement was recorded without undo";
}

TEST_F(PageUndoTest, AnEditEndingEmptyRemovesTheTextAndUndoBringsItBack) {
    const std::string before = signature();
    view.SetCurrentLayer(0);
    view.BeginTextEdit(0);
    // A lone line break counts as no text, so accepting the edit removes the caption and the page
    // drops from 7 layers to 6.
    OrloTextSetStringWithUndo(OrloHandleFromField(layer(0).text), "\r\n", 0);
    view.EndTextEdit(0);
    EXPECT_EQ(count(), 6);
    EXPECT_STRNE(layer(0).name, "Caption-1");
    ASSERT_EQ(view.Undo(), 1);
    EXPECT_EQ(signature(), before);
    EXPECT_EQ(textOf(layer(0).text), "Hello");
}

TEST_F(PageUndoTest, ANewTextIsOneStepAndACancelLeavesNothing) {
    const std::string before = signature();
    // BeginTextEdit(1) adds a new text layer at index 0, 7 layers becoming 8, while 0 edits the
    // current one; EndTextEdit(1) cancels and 0 accepts.
    view.BeginTextEdit(1);
    ASSERT_EQ(count(), 8);
    EXPECT_EQ(layer(0).type, ORLO_LAYER_TEXT);
    view.EndTextEdit(1);
    EXPECT_EQ(signature(), before);
    EXPECT_EQ(view.Undo(), 0) << "a cancelled new text is no step";

    view.BeginTextEdit(1);
    OrloTextSetStringWithUndo(OrloHandleFromField(layer(0).text), "Trip 2026", 0);
    ASSERT_EQ(RenderTextLayer(&layer(0), 0), 1);
    view.EndTextEdit(0);
    const std::string written = signature();
    ASSERT_EQ(view.Undo(), 1);
    EXPECT_EQ(signature(), before);
    ASSERT_EQ(view.Redo(), 1);
    EXPECT_EQ(textOf(layer(0).text), "Trip 2026");
    EXPECT_EQ(count(), 8);

    // An existing text edited and cancelled gets its text back.
    view.SetCurrentLayer(0);
    view.BeginTextEdit(0);
    OrloTextSetStringWithUndo(OrloHandleFromField(layer(0).text), "changed", 0);
    view.EndTextEdit(1);
    EXPECT_EQ(textOf(layer(0).text), "Trip 2026");
    (void)written;
}

TEST_F(PageUndoTest, EachPageKeepsItsOwnHistory) {
    const std::string clip = photo("clip.bmp", 40, 30);
    view.InsertFileLayer(-1, clip.c_str(), 0, 1, 0);
    view.AddPageHistory();
    view.SetCurrentPageIndex(1);
    EXPECT_EQ(view.Undo(), 0) << "the new page has nothing to undo";
    // The clip's step moves from history 0 to 1, where the current index already stands, so the
    // Undo that failed before now succeeds; page 0 is left with the empty one.
    view.MovePageHistory(0, 1);
    EXPECT_EQ(view.Undo(), 1) << "page 0's history moved with its page";
    view.SetCurrentPageIndex(0);
    EXPECT_EQ(view.Undo(), 0);
    view.DropPageHistories(-1);
    EXPECT_EQ(view.CurrentPageIndex(), 0);
    EXPECT_EQ(view.History()->Count(), 0);
}

}  // namespace
