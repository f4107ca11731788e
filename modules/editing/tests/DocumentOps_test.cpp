// Whole-document turns and mirrors, print-matching steps, text-object copies
// and the clipboard.
#include "TestDocument.h"
#include "editing/DocumentOps.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace testdoc;

// Copies the whole pixel block, row padding included, in the order it lies in memory. A handle
// that DibView rejects gives an empty vector.
std::vector<BYTE> pixels(HGLOBAL dib) {
    DibView view(dib);
    if (!view)
        return {};
    // The cast comes before the multiplication so that the product is formed in size_t and not in
    // int.
    return std::vector<BYTE>(view.bits, view.bits + static_cast<size_t>(view.rowBytes) * view.height);
}

// Marks pixel (x, y), counted from the top-left, of a 24-bit DIB.
void mark(HGLOBAL dib, int x, int y, COLORREF colour) {
    DibView view(dib);
    BYTE* p = view.rowFromTop(y) + x * 3;
    p[0] = GetBValue(colour);
    p[1] = GetGValue(colour);
    p[2] = GetRValue(colour);
}

// Reads the pixel that mark writes. The bytes lie blue, green, red, so they are swapped back for
// RGB, and the step of three bytes holds for 24-bit DIBs only.
COLORREF at(HGLOBAL dib, int x, int y) {
    DibView view(dib);
    const BYTE* p = view.rowFromTop(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// The step list, the intact flag and the recording switch outlive a single test, so they are reset
// on both sides of each one.
struct DocumentOpsTest : testing::Test {
    void SetUp() override {
        PimIntact() = 0;
        FreePimSteps(PimSteps());
        // Cleared after the free, or the next FreePimSteps would be handed a dangling pointer.
        PimSteps() = nullptr;
    }
    void TearDown() override {
        for (HGLOBAL d : docs)
            OrloImageDelete(d);
        FreePimSteps(PimSteps());
        PimSteps() = nullptr;
        PimIntact() = 0;
        // The print-matching test ends with recording switched off; without this, later tests
        // would record no steps.
        SetPimStepRecording(true);
    }
    // The fixture keeps the handle and deletes it in TearDown, so tests must not delete the
    // document themselves.
    HGLOBAL Make(int w, int h) {
        docs.push_back(NewDocument(w, h));
        return docs.back();
    }
    std::vector<HGLOBAL> docs;
};

TEST_F(DocumentOpsTest, AQuarterTurnRightMovesLayersAndTheirPixels) {
    HGLOBAL doc = Make(300, 200);
    AddLayer(doc, 100, 50, 10, 20, "photo");
    mark(Image(Doc(doc).layer(0)), 0, 0, RGB(255, 0, 0));
    ASSERT_EQ(RotateFlipDocument(doc, kTurnRight), 1);
    Doc d(doc);
    EXPECT_EQ(d->width, 200);
    EXPECT_EQ(d->height, 300);
    // Layer positions count from the bottom-left corner. The 100 x 50 layer at (10, 20) keeps its
    // old y as the new x, 20, and its new y is 300 - 10 - 100 = 190.
    EXPECT_EQ(d.layer(0).x, 20);
    EXPECT_EQ(d.layer(0).y, 190);
    DibView image(Image(d.layer(0)));
    ASSERT_EQ(image.width, 50);
    ASSERT_EQ(image.height, 100);
    EXPECT_EQ(at(Image(d.layer(0)), 49, 0), RGB(255, 0, 0));  // top-left went top-right
    DibView mask(Mask(d.layer(0)));
    EXPECT_EQ(mask.width, 50);
}

TEST_F(DocumentOpsTest, EveryTurnIsUndoneByItsInverse) {
    // The two quarter turns undo each other. The half turn and the four codes with a mirror are
    // each their own inverse, since a reflection applied twice changes nothing.
    struct Case {
        int code, inverse;
    } cases[] = {{kTurnRight, kTurnLeft}, {kTurnLeft, kTurnRight}, {kTurnHalf, kTurnHalf}, {kMirror, kMirror},
                 {kTurnRightMirror, kTurnRightMirror}, {kTurnHalfMirror, kTurnHalfMirror},
                 {kTurnLeftMirror, kTurnLeftMirror}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        HGLOBAL doc = Make(70, 40);
        // Odd sizes bring row padding into play: 21 pixels take 63 bytes padded to 64, and after a
        // quarter turn 9 pixels take 27 padded to 28.
        AddLayer(doc, 21, 9, 5, 7, "a");
        AddLayer(doc, 70, 40, 0, 0, "background");
        mark(Image(Doc(doc).layer(0)), 3, 1, RGB(1, 2, 3));
        std::vector<BYTE> before = pixels(Image(Doc(doc).layer(0)));
        ASSERT_EQ(RotateFlipDocument(doc, c.code), 1);
        {
            // This view ends with the block, before the document is turned again; the later checks
            // open a new one.
            Doc d(doc);
            // The layer stays inside the document wherever it went.
            DibView image(Image(d.layer(0)));
            EXPECT_GE(d.layer(0).x, 0);
            EXPECT_GE(d.layer(0).y, 0);
            EXPECT_LE(d.layer(0).x + image.width, d->width);
            EXPECT_LE(d.layer(0).y + image.height, d->height);
            // A layer as large as the document fits only at (0, 0), also when a quarter turn makes
            // both 40 x 70.
            EXPECT_EQ(d.layer(1).x, 0);
            EXPECT_EQ(d.layer(1).y, 0);
        }
        ASSERT_EQ(RotateFlipDocument(doc, c.inverse), 1);
        Doc d(doc);
        EXPECT_EQ(d->width, 70);
        EXPECT_EQ(d.layer(0).x, 5);
        EXPECT_EQ(d.layer(0).y, 7);
        EXPECT_EQ(pixels(Image(d.layer(0))), before);
    }
    // Codes outside the table and a null document return 0, where a completed turn returns 1.
    EXPECT_EQ(RotateFlipDocument(Make(4, 4), 0), 0);
    EXPECT_EQ(RotateFlipDocument(Make(4, 4), 8), 0);
    EXPECT_EQ(RotateFlipDocument(nullptr, 1), 0);
}

TEST_F(DocumentOpsTest, PrintMatchingStepsAreRecordedOnlyWhileTheDataHold) {
    HGLOBAL doc = Make(30, 20);
    AddLayer(doc, 30, 20, 0, 0, "photo");
    RotateFlipDocument(doc, kTurnRight);
    EXPECT_EQ(PimSteps(), nullptr);

    PimIntact() = 1;
    RotateFlipDocument(doc, kTurnRight);
    RotateFlipDocument(doc, kTurnLeft);
    RotateFlipDocument(doc, kMirror);
    ASSERT_NE(PimSteps(), nullptr);
    // PimStepRecords gives the length of the list, while count in the first record says how many
    // of those steps are in force. They differ once steps are undone.
    EXPECT_EQ(PimStepRecords(PimSteps()), 3);
    EXPECT_EQ(PimSteps()->count, 3);
    EXPECT_EQ(PimSteps()->size, static_cast<int>(sizeof(PimStep)));
    EXPECT_EQ(PimStepAngle(PimSteps()), 90);
    EXPECT_EQ(PimStepAngle(PimSteps()->next), -90);
    EXPECT_EQ(PimSteps()->next->next->kind, kPimMirror);

    // Two steps undone: the next one replaces them.
    PimSteps()->count = 1;
    RotateFlipDocument(doc, kTurnHalf);
    // Of three records one was in force, so the other two are dropped and the half turn is added:
    // 1 + 1 = 2.
    EXPECT_EQ(PimStepRecords(PimSteps()), 2);
    EXPECT_EQ(PimSteps()->count, 2);
    // A count above the records (damaged) is held to them.
    PimSteps()->count = 9;
    RotateFlipDocument(doc, kTurnHalf);
    // The 9 is cut to the two records present, and the new step makes three.
    EXPECT_EQ(PimStepRecords(PimSteps()), 3);
    EXPECT_EQ(PimSteps()->count, 3);
    // All undone: a fresh list.
    PimSteps()->count = 0;
    RotateFlipDocument(doc, kMirror);
    EXPECT_EQ(PimStepRecords(PimSteps()), 1);
    EXPECT_EQ(PimSteps()->count, 1);
    // Turns made by the undo history record nothing.
    SetPimStepRecording(false);
    RotateFlipDocument(doc, kMirror);
    EXPECT_EQ(PimStepRecords(PimSteps()), 1);
}

TEST_F(DocumentOpsTest, TextLayersGetTurnedCopiesOfTheirTextObjects) {
    HGLOBAL doc = Make(40, 40);
    AddLayer(doc, 10, 10, 0, 0, "words", ORLO_LAYER_LIVETEXT);
    HGLOBAL text = OrloTextNew(0, 0, "Hello", 24, nullptr, RGB(1, 2, 3));
    Doc(doc).layer(0).text = OrloFieldFromHandle(text);
    HGLOBAL copy = DuplicateTextObject(text);
    ASSERT_NE(copy, nullptr);
    char string[16] = "";
    OrloTextGetString(copy, string, sizeof string);
    EXPECT_STREQ(string, "Hello");
    OrloTextSetStringWithUndo(text, "Changed", 0);
    OrloTextGetString(copy, string, sizeof string);
    EXPECT_STREQ(string, "Hello");  // its own string block
    OrloTextDelete(copy);

    ASSERT_EQ(RotateFlipDocument(doc, kTurnRight), 1);
    // Read back from the layer, because the turn puts a turned copy in this field and the old
    // handle may no longer be the layer's.
    HGLOBAL turned = OrloHandleFromField(Doc(doc).layer(0).text);
    ASSERT_NE(turned, nullptr);
    OrloTextGetString(turned, string, sizeof string);
    EXPECT_STREQ(string, "Changed");
    auto* object = static_cast<OrloTextObject*>(GlobalLock(turned));
    EXPECT_NEAR(object->transform[0], 0.0, 1e-6);  // a quarter turn
    // The sine term of a quarter turn is 1 or -1; fabs leaves the sign, and so the direction,
    // unchecked.
    EXPECT_NEAR(std::fabs(object->transform[1]), 1.0, 1e-6);
    GlobalUnlock(turned);
}

TEST_F(DocumentOpsTest, TheClipboardCarriesOnlySoundDibs) {
    HGLOBAL dib = OrloDibNew(5, 4, 24, 2835, RGB(9, 8, 7));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard is shared with the whole desktop, so leftovers from other programs must go
    // before the empty case is checked. EmptyClipboard needs the clipboard open.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(CanPasteDib(), 0);
    EXPECT_EQ(PasteDibFromClipboard(nullptr), nullptr);

    CopyDibToClipboard(nullptr, dib);
    EXPECT_EQ(CanPasteDib(), 1);
    HGLOBAL pasted = PasteDibFromClipboard(nullptr);
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, dib);
    // The source is still readable after the copy and is freed at the end, so it stays with the
    // caller, and the pasted block is a separate one to free.
    EXPECT_EQ(pixels(pasted), pixels(dib));
    GlobalFree(pasted);

    // A header that claims more rows than the block holds pastes nothing.
    HGLOBAL lying = OrloDibDuplicate(dib);
    // Five 24-bit pixels take 16 bytes a row, so the block holds 4 x 16 = 64 pixel bytes while the
    // header now claims 80000.
    static_cast<BITMAPINFOHEADER*>(GlobalLock(lying))->biHeight = 5000;
    GlobalUnlock(lying);
    CopyDibToClipboard(nullptr, lying);
    EXPECT_EQ(PasteDibFromClipboard(nullptr), nullptr);
    GlobalFree(lying);
    GlobalFree(dib);
}

}  // namespace
