// The paint tools: the brush library's user count and point mapping, the tip
// files, pixel colours, and on the canvas the strokes, fills, colour pick and
// the straight line, each one undo step.
#include "CanvasFixture.h"
#include "editing/BrushStrokeDriver.h"
#include "editing/CanvasIds.h"
#include "editing/LayerOps.h"
#include "editing/UndoManager.h"

#include "brush/Brush.h"
#include "dib/PackedDib.h"
#include "support/ModuleShell.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

using namespace canvastest;

// ---- shared values for the user count ----

std::map<long, long>& store() {
    // A function-local static lives for the whole run, so values one test leaves here are still
    // present for the next unless the fixture clears them.
    static std::map<long, long> s;
    return s;
}

// Stands in for the host's shared-value call. It answers object 25 with message 0x8000000E and
// ignores other requests by returning 0 without touching the map.
long storeShared(long object, unsigned long message, unsigned long subCode, long w, long l) {
    if (object != 25 || message != 0x8000000E)
        return 0;
    // Sub-code 0 is a read, where l holds the address that receives the value; any other sub-code
    // is a write, where l is the value itself. A key that was not written yet reads as 0, because
    // operator[] creates it, so a count starts at 0 without setup.
    if (subCode == 0)
        *reinterpret_cast<long*>(l) = store()[w];
    else
        store()[w] = l;
    return 0;
}

// Whether the brush library is started: outside a start every call answers 0.
bool brushStarted() { return SetOpacity(kBrushPaint, 255) == 1; }

// Routes shared-value requests to the map above for the length of one test. The map is emptied
// before the sender is installed, so counts start at zero, and the sender is removed afterwards so
// later tests no longer reach the map.
struct SharedStore : testing::Test {
    void SetUp() override {
        store().clear();
        SetSharedObjectSender(storeShared);
    }
    void TearDown() override { SetSharedObjectSender(nullptr); }
};

// The count runs 1, 2, 1, 0, and the library must follow its two edges: started on the step from 0
// to 1, stopped on the step from 1 to 0.
TEST_F(SharedStore, TheFirstDriverStartsTheLibraryAndTheLastStopsIt) {
    ASSERT_FALSE(brushStarted());
    // The drivers are on the heap so the test picks the order of destruction: the first one made
    // goes first, which shows that the count decides and not the driver that did the starting.
    auto* a = new BrushStrokeDriver(nullptr);
    EXPECT_TRUE(brushStarted());
    EXPECT_EQ(store()[kKeyBrushUsers], 1);
    auto* b = new BrushStrokeDriver(nullptr);
    EXPECT_EQ(store()[kKeyBrushUsers], 2);
    delete a;
    EXPECT_TRUE(brushStarted()) << "one user left";
    delete b;
    EXPECT_EQ(store()[kKeyBrushUsers], 0);
    EXPECT_FALSE(brushStarted());
}

// With a count of 1 already stored, the driver only moves it to 2 and back to 1. It never reaches
// 0, so the driver's destructor must leave the library running.
TEST_F(SharedStore, AnotherModulesStartIsShared) {
    // Another module's canvas already started the library and counted itself.
    InitializeBrushModule();
    store()[kKeyBrushUsers] = 1;
    {
        BrushStrokeDriver d(nullptr);
        EXPECT_EQ(store()[kKeyBrushUsers], 2);
    }
    EXPECT_EQ(store()[kKeyBrushUsers], 1);
    EXPECT_TRUE(brushStarted()) << "the other module's user keeps it running";
    // The driver left the library running, so the test stops it itself; otherwise the test above
    // would find it started if it ran afterwards.
    DeInitializeBrushModule();
}

// The scroll offset is added in window pixels before the zoom is applied. Level -2 means 1:3, so
// (10 + 5) * 3 = 45 and (3 + 7) * 3 = 30; level 2 means 3:1, so 15 / 3 = 5 and 10 / 3 = 3 after
// truncation. In the last case the packed -20 has to come back signed: (-20 + 5) * 2 = -30.
TEST_F(SharedStore, WindowPointsMapThroughZoomAndScroll) {
    HGLOBAL doc = testdoc::NewDocument(200, 100);
    testdoc::AddLayer(doc, 200, 100, 0, 0, "background");
    BrushStrokeDriver d(nullptr);
    d.SetScroll(5, 7);
    struct Case {
        int zoom, wx, wy, ix, iy;
    } cases[] = {{-2, 10, 3, 45, 30}, {2, 10, 3, 5, 3}, {0, 10, 3, 15, 10}, {-1, -20, 0, -30, 14}};
    for (const Case& c : cases) {
        testdoc::Doc(doc)->zoom = c.zoom;
        // The zoom is written before the document is handed over, so the result holds whether or
        // not the driver keeps its own copy of the level.
        d.SetDocument(doc);
        const POINT p = d.WindowToImage(MAKELPARAM(c.wx, c.wy));
        EXPECT_EQ(p.x, c.ix) << "zoom " << c.zoom;
        EXPECT_EQ(p.y, c.iy) << "zoom " << c.zoom;
    }
    // In a layer's own pixels: x from its left, the pixel's row from its
    // bottom. Image row 10 is the top row of a 20-row layer whose bottom is
    // 70 rows up a 100-row photo.
    testdoc::AddLayer(doc, 50, 20, 3, 70, "top");
    testdoc::Doc(doc)->activeLayer = 1;
    testdoc::Doc(doc)->zoom = 0;
    d.SetDocument(doc);
    // The window point is image point (15, 10) at 1:1. Less the layer's left of 3 that is x 12;
    // image row 10 is row 89 from the bottom of a 100-row photo, and 89 - 70 = 19.
    const POINT p = d.MapPoint(MAKELPARAM(10, 3));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 19);
    OrloImageDelete(doc);
}

// ---- tips ----

std::vector<BYTE> readFile(const std::string& path) {
    // Stays empty when the file cannot be opened, so callers check the size before they index into
    // the result.
    std::vector<BYTE> out;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return out;
    out.resize(GetFileSize(f, nullptr));
    DWORD got = 0;
    ReadFile(f, out.data(), DWORD(out.size()), &got, nullptr);
    CloseHandle(f);
    return out;
}

std::string tipFile() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends its result with a backslash, so the file name is appended directly.
    return std::string(folder) + kBrushTipFile;
}

// A size of 3 is a radius: the tip is 2 * 3 + 1 = 7 pixels wide with its centre at (3, 3).
TEST(BrushTips, AHardTipIsADiscWithItsAxisPoints) {
    HGLOBAL preview = WriteBrushTipFile(3, 0);
    ASSERT_TRUE(preview);
    DibView v(preview);
    ASSERT_EQ(v.width, 7);
    ASSERT_EQ(v.height, 7);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            // Squared distances avoid rounding. Point (0, 3) has 9 and belongs to the disc, while
            // its neighbour (0, 2) has 9 + 1 = 10 and does not, so each side of the square is
            // touched at one pixel only.
            const int d2 = (i - 3) * (i - 3) + (j - 3) * (j - 3);
            // The preview is inverted: the disc is white there.
            EXPECT_EQ(v.row(i)[j], d2 <= 9 ? 255 : 0) << i << "," << j;
        }
    GlobalFree(preview);
    // The file keeps the tip itself: black disc, "BR" and the size in the header.
    const std::vector<BYTE> file = readFile(tipFile());
    ASSERT_GE(file.size(), 14u);
    // Bytes 6 to 9 are the two reserved words of a BMP file header, which ordinary readers ignore,
    // so the tip can carry its own mark there and still be a valid picture.
    EXPECT_EQ(file[6], 'B');
    EXPECT_EQ(file[7], 'R');
    // The word is stored low byte first. 3 * 257 is 0x0303, the size repeated in both bytes.
    EXPECT_EQ(file[8] | file[9] << 8, 3 * 257);
}

TEST(BrushTips, SoftAndSlantedTipsAndTheSizeWords) {
    // The softest tip (strength 20): 20 at the centre, fading outwards.
    HGLOBAL soft = WriteBrushTipFile(20, 3990);
    ASSERT_TRUE(soft);
    {
        // The inner scope ends the view before the block under it is freed.
        DibView v(soft);
        EXPECT_EQ(v.width, 41);
        // The preview is inverted, so 20 here means 235 in the tip itself. The corner works the
        // same way: 254.999 truncates to 254, and 255 - 254 leaves 1.
        EXPECT_EQ(v.row(20)[20], 20);
        EXPECT_EQ(v.row(0)[0], 1) << "254.999 in the corner, truncated";
        EXPECT_GT(v.row(20)[20], v.row(20)[30]);
    }
    GlobalFree(soft);
    std::vector<BYTE> file = readFile(tipFile());
    ASSERT_GE(file.size(), 14u);
    // 0x1414 is 20 * 257, the size 20 in both bytes as for the hard tip.
    EXPECT_EQ(file[8] | file[9] << 8, 0x1414);

    HGLOBAL line = WriteSlantedTipFile(10, 0, 30);
    ASSERT_TRUE(line);
    {
        DibView v(line);
        // The width follows the formula given further down: at angle 0 the first term vanishes and
        // only the length of 30 remains.
        EXPECT_EQ(v.width, 30);
        // Two neighbouring pixels, one set and one clear, pin the edge of the mark to an exact
        // column.
        EXPECT_EQ(v.row(4)[4], 255);
        EXPECT_EQ(v.row(4)[5], 0);
    }
    GlobalFree(line);
    HGLOBAL slanted = WriteSlantedTipFile(10, 50, 30);
    ASSERT_TRUE(slanted);
    EXPECT_EQ(DibView(slanted).width, 37);  // trunc(10 * 0.7071 + 30)
    GlobalFree(slanted);
}

// A refused file must return 0 and keep its bytes. Three refusals are tried: content without the
// BM signature, a path with no file, and a stated size that differs from the real one.
TEST(BrushTips, HeaderWordsAreOnlyWrittenIntoABmpOfItsStatedSize) {
    const std::string path = TempPath("notbmp.bin");
    const std::string text = "plain text, not a picture";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(f, text.data(), DWORD(text.size()), &put, nullptr);
    CloseHandle(f);
    // 0x5242 is written low byte first, so it would appear in the file as 'B' then 'R', the mark
    // the tip files carry.
    EXPECT_EQ(BmfhSetUserData(path.c_str(), 0x5242, 1), 0);
    EXPECT_EQ(readFile(path), std::vector<BYTE>(text.begin(), text.end()));
    EXPECT_EQ(BmfhSetUserData(TempPath("missing.bmp").c_str(), 0x5242, 1), 0);
    // A BMP cut short says a larger size than it has.
    std::vector<BYTE> bmp = {'B', 'M', 100, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0};
    // CREATE_ALWAYS empties the 25-byte text file first, so the file holds exactly these 16 bytes.
    // Its signature is right but the size field at offset 2 says 100, which leaves the size as the
    // reason to refuse.
    f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    WriteFile(f, bmp.data(), DWORD(bmp.size()), &put, nullptr);
    CloseHandle(f);
    EXPECT_EQ(BmfhSetUserData(path.c_str(), 0x5242, 1), 0);
    EXPECT_EQ(readFile(path), bmp);
}

// ---- pixel colours ----

TEST(PixelColour, ReadsStoredRowsAndClampsToTheBitmap) {
    HGLOBAL grey = OrloDibNew(4, 3, 8, 72, RGB(0, 0, 0));
    ASSERT_TRUE(grey);
    {
        // Row 0 of the view is the first stored row, which is the bottom of the picture, so the
        // top row of this 3-row bitmap is row 2.
        DibView v(grey);
        v.row(0)[0] = 10;   // bottom-left
        v.row(2)[3] = 200;  // top-right
    }
    struct Case {
        int x, y;
        int grey;
    } cases[] = {{0, 0, 10}, {-5, -1, 10}, {3, 2, 200}, {9, 9, 200}, {3, 3, 200}, {1, 1, 0}};
    // Coordinates outside the bitmap move to the nearest edge pixel, each axis on its own: (-5,
    // -1) reads (0, 0) and (9, 9) reads (3, 2). (3, 3) is only one row too high and must still
    // read row 2.
    for (const Case& c : cases) {
        const COLORREF got = GetPixelColour(grey, c.x, c.y);
        EXPECT_EQ(got, RGB(c.grey, c.grey, c.grey)) << c.x << "," << c.y;
    }
    GlobalFree(grey);

    HGLOBAL colour = OrloDibNew(2, 2, 24, 72, RGB(1, 2, 3));
    ASSERT_TRUE(colour);
    // The three channels differ, so a mix-up of red and blue, which a 24-bit DIB stores blue
    // first, would show.
    EXPECT_EQ(GetPixelColour(colour, 1, 1), RGB(1, 2, 3));
    GlobalFree(colour);
}

// ---- the line's pieces ----

TEST(LineClip, EndsMoveOntoTheBorders) {
    struct Case {
        POINT a, b;
        int inside;
        POINT ca, cb;
    } cases[] = {
        {{-10, 5}, {50, 5}, 1, {0, 5}, {20, 5}},     // horizontal: clamped
        {{5, -3}, {5, 40}, 1, {5, 0}, {5, 10}},      // vertical: clamped
        {{-10, 0}, {30, 10}, 1, {0, 2}, {20, 7}},    // across left and right
        {{-10, -10}, {-1, -5}, 0, {-10, -10}, {-1, -5}},  // wholly outside
        {{2, 2}, {8, 6}, 1, {2, 2}, {8, 6}},         // wholly inside
    };
    // The borders 20 and 10 count as reachable. In the sloping case y rises 1 for every 4 in x: at
    // x = 0 it is 10 / 4 = 2.5, truncated to 2, and at x = 20 it is 30 / 4 = 7.5, truncated to 7.
    // A line wholly outside returns 0 and its points stay as they were.
    for (const Case& c : cases) {
        // The function moves the points in place, so it gets copies and the table keeps its input.
        POINT a = c.a, b = c.b;
        EXPECT_EQ(ClipLineToRect(&a, &b, 0, 0, 20, 10), c.inside);
        EXPECT_EQ(a.x, c.ca.x);
        EXPECT_EQ(a.y, c.ca.y);
        EXPECT_EQ(b.x, c.cb.x);
        EXPECT_EQ(b.y, c.cb.y);
    }
}

// Equal channels make the value a grey, so in an 8-bit bitmap the pixel byte can be compared with
// the value directly.
HGLOBAL greyDib(int w, int h, int value) { return OrloDibNew(w, h, 8, 72, RGB(value, value, value)); }

// The mask holds the opacity of each image pixel. The blend weighs the stroke's share v against
// what is left of the old pixel, u, and divides by their sum a, so colour laid on an empty pixel
// keeps its full strength.
TEST(LineBlend, CoverageBlendsAtExactPixels) {
    HGLOBAL image = OrloDibNew(3, 1, 24, 72, RGB(0, 0, 0));
    HGLOBAL mask = greyDib(3, 1, 0);
    HGLOBAL coverage = greyDib(2, 1, 255);
    {
        DibView m(mask), c(coverage);
        m.row(0)[1] = 255;
        m.row(0)[2] = 255;
        c.row(0)[1] = 0;  // no coverage over the third pixel
    }
    // Opacity is not a parameter of the blend; it is read from the shared line settings, so it has
    // to be set before the call.
    LineSettings().opacity = 128;
    BlendColorThroughMask(image, mask, coverage, RGB(255, 0, 0), 0, 0, 0);
    {
        DibView i(image), m(mask);
        // Transparent pixel: the stroke alone, mask 128.
        EXPECT_EQ(m.row(0)[0], 128);
        // Pixels are three bytes, blue first, so bytes 2 and 5 are the red of the first and second
        // pixel. On the empty pixel u is 0 and a is 128, so red is 255 * 128 / 128 = 255.
        EXPECT_EQ(i.row(0)[2], 255);
        // Opaque pixel without coverage: unchanged.
        EXPECT_EQ(m.row(0)[1], 255);
        EXPECT_EQ(i.row(0)[5], 0);
    }
    // Over an opaque black pixel: v = 128, u = 127, a = 255.
    HGLOBAL cov2 = greyDib(1, 1, 255);
    // The offset of 1 lays the one-pixel coverage over the second pixel.
    BlendColorThroughMask(image, mask, cov2, RGB(255, 0, 0), 1, 0, 1);
    {
        DibView i(image), m(mask);
        // Red is (255 * 128 + 0 * 127) / 255 = 128. Since a stays at 255, the mask keeps its full
        // value.
        EXPECT_EQ(i.row(0)[5], 128);
        EXPECT_EQ(i.row(0)[3], 0);
        EXPECT_EQ(m.row(0)[1], 255) << "kept";
    }
    // The line settings outlive this test, so the opacity is put back for the tests that follow.
    LineSettings().opacity = 255;
    for (HGLOBAL h : {image, mask, coverage, cov2})
        GlobalFree(h);
}

// ---- on the canvas ----

std::vector<uint8_t> bytesOf(HGLOBAL block) {
    // Copies the whole block, header and pixels, so two snapshots can be compared byte for byte. A
    // null block gives an empty vector.
    std::vector<uint8_t> out(block ? GlobalSize(block) : 0);
    if (void* p = block ? GlobalLock(block) : nullptr) {
        std::memcpy(out.data(), p, out.size());
        GlobalUnlock(block);
    }
    return out;
}

// Drives the tools as a user would, by mouse messages to the canvas window, and reads the results
// from the document. Tests give positions in image pixels with y from the top; the helpers turn
// them into window points and stored rows.
struct PaintCanvas : CanvasTest {
    HWND wnd() const { return canvas->GetHwnd(); }
    HGLOBAL activeImage() const {
        // The layer's image is looked up at each call, so a tool that puts a new block in the
        // layer does not leave the tests with a stale handle.
        testdoc::Doc d(canvas->CurrentImage());
        return testdoc::Image(d.layer(d->activeLayer));
    }
    std::vector<uint8_t> activeBytes() const { return bytesOf(activeImage()); }
    // The colour of image pixel (x, y) (y from the top) of the active layer.
    COLORREF at(int x, int y) const {
        HGLOBAL img = activeImage();
        // Stored rows run from the bottom, so y is flipped: in a 40-row image y = 0 reads row 39.
        // The position is in the layer's own pixels, which match the photo's only for a layer at
        // its top-left.
        return GetPixelColour(img, x, DibView(img).height - 1 - y);
    }
    LPARAM window(int x, int y) const {
        POINT p{x, y};
        // The canvas does the conversion with its current zoom and scroll, so the tests do not
        // depend on the level a photo opens at.
        canvas->ImageToClient(&p, 1);
        return MAKELPARAM(p.x, p.y);
    }
    // SendMessageA returns after the window has handled the message, so a test can look at the
    // result on the next line.
    void press(int x, int y, WPARAM keys = MK_LBUTTON) { SendMessageA(wnd(), WM_LBUTTONDOWN, keys, window(x, y)); }
    void move(int x, int y, WPARAM keys = MK_LBUTTON) { SendMessageA(wnd(), WM_MOUSEMOVE, keys, window(x, y)); }
    void release(int x, int y) { SendMessageA(wnd(), WM_LBUTTONUP, 0, window(x, y)); }
    void setType(int type) {
        testdoc::Doc d(canvas->CurrentImage());
        d.layer(d->activeLayer).type = type;
    }
    size_t steps() const { return canvas->Undo()->UndoStack().size(); }
    void undo() {
        HGLOBAL image = canvas->CurrentImage();
        // Undo takes the image handle by address, so it gets a local variable; the checks
        // afterwards look the image up again through the canvas.
        canvas->Undo()->Undo(&image, canvas->Transforms(), 0);
    }
};

TEST_F(PaintCanvas, AStrokePaintsAndUndoesAsOneStepOfItsTool) {
    Open(TempPath("paint.vlf"), 60, 40);
    const std::vector<uint8_t> before = activeBytes();
    const size_t base = steps();
    const COLORREF blue = RGB(0, 0, 255);
    canvas->SetTool(288, &blue, 255);
    press(10, 20);
    move(30, 20);
    move(40, 20, 0);  // no button: nothing painted
    // The release is back at x = 30, so the move without a button is the only message that could
    // have painted near x = 40.
    release(30, 20);
    EXPECT_EQ(at(20, 20), blue);
    EXPECT_NE(at(40, 20), blue) << "a move without the left button paints nothing";
    ASSERT_EQ(steps(), base + 1);
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, 288);
    // The copy kept from before the edit is gone once the step is recorded.
    EXPECT_EQ(canvas->PreEditImage(), nullptr);
    undo();
    EXPECT_EQ(activeBytes(), before);
}

TEST_F(PaintCanvas, TextLayersRefuseBrushesFillsAndLines) {
    Open(TempPath("paint.vlf"), 40, 30);
    setType(ORLO_LAYER_TEXT);
    const std::vector<uint8_t> before = activeBytes();
    const COLORREF red = RGB(255, 0, 0);
    for (int tool : {288, 289, 291}) {
        // The list of box texts is shared by the whole run, so it is emptied for each tool before
        // counting.
        BoxTexts().clear();
        canvas->SetTool(tool, &red, 255);
        press(10, 10);
        move(20, 10);
        release(20, 10);
        // Press, move and release together bring up one box, so the refusal is told once per
        // stroke and not once per mouse message.
        EXPECT_EQ(BoxTexts().size(), 1u) << tool;
    }
    EXPECT_EQ(activeBytes(), before);
    setType(ORLO_LAYER_BITMAP);
}

TEST_F(PaintCanvas, CloneNeedsASourceFirst) {
    Open(TempPath("paint.vlf"), 40, 30);
    // The clone source is kept outside the canvas and may survive from an earlier test, so it is
    // dropped at the start and again at the end.
    ForgetCloneSource();
    const size_t base = steps();
    canvas->SetTool(297, nullptr, 255);
    BoxTexts().clear();
    press(10, 10);
    release(10, 10);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Take a source first: click with Shift held down.");
    EXPECT_EQ(steps(), base) << "nothing painted, no step";
    // A press with Shift only takes the source: it paints nothing, so the undo stack does not
    // grow.
    press(5, 5, MK_LBUTTON | MK_SHIFT);
    release(5, 5);
    EXPECT_TRUE(HasCloneSource());
    EXPECT_EQ(steps(), base);
    ForgetCloneSource();
}

TEST_F(PaintCanvas, ToolsPastTheTableDoNothingAndTool302OnlyCaptures) {
    Open(TempPath("paint.vlf"), 40, 30);
    const std::vector<uint8_t> before = activeBytes();
    for (int tool : {302, 303, 310, 320}) {
        canvas->SetTool(tool, nullptr, 0);
        press(10, 10);
        // Both sides are truth values: the window must hold the capture for tool 302 and must not
        // hold it for the others.
        EXPECT_EQ(GetCapture() == wnd(), tool == 302) << tool;
        release(10, 10);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    EXPECT_EQ(activeBytes(), before);
}

TEST_F(PaintCanvas, FillAndPickerWorkOnTheLayersAsTheyShow) {
    Open(TempPath("paint.vlf"), 40, 30);
    // A blue 10 x 10 layer on top at the top-left; the background stays active.
    HGLOBAL blue = OrloDibNew(10, 10, 24, 72, RGB(0, 0, 255));
    ASSERT_EQ(InsertLayer(canvas->CurrentImage(), blue, nullptr, 0), kInsertDone);
    // The new layer went in at index 0, on top, and pushed the background to index 1.
    SetActive(1);
    const COLORREF green = RGB(0, 255, 0);
    canvas->SetTool(289, &green, 255);
    // Counted after the layer was inserted, so only a step made by the fill can change the number.
    const size_t base = steps();
    // The point lies outside the 10 x 10 layer, so nothing covers the active background there.
    press(30, 20);
    release(30, 20);
    EXPECT_EQ(at(30, 20), green);
    EXPECT_EQ(at(0, 29), green) << "the whole even background";
    ASSERT_EQ(steps(), base + 1);
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, 289);

    // The picker reads the flattened photo and keeps the active layer.
    canvas->SetTool(298, nullptr, 0);
    Notices().clear();
    press(5, 5);
    release(5, 5);
    EXPECT_EQ(canvas->FillColour(), RGB(0, 0, 255));
    EXPECT_EQ(Active(), 1);
    // The canvas may send other notices as well, so the loop looks for one match and ignores their
    // number and order.
    bool told = false;
    for (const Notice& n : Notices())
        told = told || n.message == canvas_ids::kMsgColourPicked;
    EXPECT_TRUE(told);
    press(5, 0);  // the top row
    release(5, 0);
    EXPECT_EQ(canvas->FillColour(), RGB(0, 0, 255));

    // Any other tool selects the layer on top instead of painting.
    canvas->SetTool(289, &green, 255);
    press(5, 5);
    release(5, 5);
    EXPECT_EQ(Active(), 0);
    // Index 0 is active now, so this reads the blue layer's own pixel; the click changed the
    // selection and left the colour alone.
    EXPECT_EQ(at(5, 5), RGB(0, 0, 255));
}

// Fill seeds and brush dabs land on the clicked pixel itself, not the row
// above it: a one-pixel stripe fills alone, the top row can be filled, and a
// size-1 tip is centred on the click.
TEST_F(PaintCanvas, FillsAndDabsLandOnTheClickedPixel) {
    Open(TempPath("paint.vlf"), 40, 30);
    // Sampled before the stripes are drawn, because row 0 becomes one of them.
    const COLORREF photo = at(0, 0);
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    {
        DibView v(activeImage());
        for (int y : {0, 10})
            for (int x = 0; x < v.width; ++x) {
                BYTE* p = v.row(v.height - 1 - y) + x * 3;
                p[0] = 0, p[1] = 0, p[2] = 255;
            }
    }
    ASSERT_EQ(at(5, 10), red);
    canvas->SetTool(289, &green, 255);
    // Each stripe is one row high, so a seed one row off would fill the surrounding photo instead.
    // Both ends, x = 0 and x = 39, must turn green while the rows next to the stripe keep the
    // photo's colour.
    for (int row : {10, 0}) {
        SCOPED_TRACE(row);
        const size_t base = steps();
        press(5, row);
        release(5, row);
        EXPECT_EQ(steps(), base + 1);
        EXPECT_EQ(at(0, row), green);
        EXPECT_EQ(at(39, row), green);
        EXPECT_EQ(at(5, row + 1), photo);
        // The top row has no row above it to compare.
        if (row > 0) {
            EXPECT_EQ(at(5, row - 1), photo);
        }
    }

    // Only the tip file is wanted, so the returned preview is freed at once. The file is written
    // before the brush is selected, so the stroke finds the new tip.
    GlobalFree(WriteBrushTipFile(1, 0));
    canvas->SetTool(288, &blue, 255);
    // A press and release without a move lays a single dab. With radius 1 the tip is 3 x 3: the
    // centre and its four direct neighbours lie within a squared distance of 1, the corners have 2
    // and stay unpainted.
    press(20, 20);
    release(20, 20);
    struct Case {
        int x, y;
        bool painted;
    } cases[] = {{20, 20, true},  {20, 19, true},  {20, 21, true},  {19, 20, true}, {21, 20, true},
                 {20, 18, false}, {20, 22, false}, {19, 19, false}, {21, 21, false}};
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y) == blue, c.painted) << c.x << "," << c.y;
}

TEST_F(PaintCanvas, RubberBandPenFollowsTheZoom) {
    Open(TempPath("paint.vlf"), 40, 30);
    LineSettings().width = 1;
    canvas->SetTool(291, nullptr, 0);
    // The pen is the line width scaled by the zoom but at least 1: at level 3 (4:1) it is 1 * 4 =
    // 4, at level -3 (1:4) a quarter pixel becomes 1.
    for (auto [zoom, pen] : {std::pair{-3, 1}, std::pair{3, 4}}) {
        canvas->UpdateLayout(3, zoom, 0);
        ASSERT_EQ(canvas->Zoom(), zoom);
        canvas->DrawRubberLine(0, 0, 5, 5, 1, 0);
        EXPECT_EQ(canvas->LastRubberBand().width, pen) << zoom;
        EXPECT_EQ(canvas->LastRubberBand().colour, RGB(0x7F, 0x7F, 0x7F));
        canvas->DrawRubberLine(0, 0, 0, 0, 0, 1);
    }
}

TEST_F(PaintCanvas, ALineIsBlendedAndUndoesAsOneStep) {
    Open(TempPath("paint.vlf"), 60, 40);
    // At level 0 one window pixel is one image pixel, so the line's ends are not rounded on the
    // way through the window.
    canvas->UpdateLayout(3, 0, 0);
    LineSettings() = {RGB(255, 0, 0), 4, 255};
    canvas->SetTool(291, nullptr, 0);
    const std::vector<uint8_t> before = activeBytes();
    const size_t base = steps();
    press(10, 20);
    move(30, 20);
    release(50, 20);
    EXPECT_EQ(at(30, 20), RGB(255, 0, 0));
    EXPECT_EQ(at(30, 30), RGB(200, 100, 50)) << "away from the line";
    ASSERT_EQ(steps(), base + 1);
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, 291);
    undo();
    EXPECT_EQ(activeBytes(), before);
    // The line settings are shared, so they go back to their defaults for later tests.
    LineSettings() = {};
}

TEST_F(PaintCanvas, ALineMaskCoversTheStrokeAndNothingElse) {
    Open(TempPath("paint.vlf"), 60, 40);
    RECT box{};
    HGLOBAL hard = canvas->RenderLineMask(canvas->GetHwnd(), 5, 10, 25, 10, 3, 0, &box);
    ASSERT_TRUE(hard);
    {
        DibView v(hard);
        EXPECT_EQ(v.bitCount, 8);
        EXPECT_EQ(box.bottom - box.top, v.height);
        EXPECT_EQ(box.right - box.left, v.width);
        // The wide pen: rows 9..11 along the line.
        EXPECT_LE(box.top, 9);
        // The box's bottom is exclusive: row 11 is the last one of the pen, so the bottom is at
        // least 12.
        EXPECT_GE(box.bottom, 12);
        // The mask covers only the box, so image positions are made relative to its top-left
        // corner first.
        EXPECT_EQ(v.rowFromTop(10 - box.top)[15 - box.left], 255);
    }
    GlobalFree(hard);
    HGLOBAL smooth = canvas->RenderLineMask(canvas->GetHwnd(), 5, 10, 25, 10, 3, 1, &box);
    ASSERT_TRUE(smooth);
    // The length of 25 - 5 = 20 plus the pen width of 3 plus 1 gives 24; across the line the
    // length adds nothing, which leaves 3 + 1 = 4 rows.
    EXPECT_EQ(DibView(smooth).width, 20 + 3 + 1);
    EXPECT_EQ(DibView(smooth).height, 3 + 1);
    GlobalFree(smooth);
    // A pen of width 0 yields no mask, so there is nothing to free.
    EXPECT_EQ(canvas->RenderLineMask(canvas->GetHwnd(), 5, 10, 25, 10, 0, 1, &box), nullptr);
}

}  // namespace

namespace {

// A wide solid pen on a monochrome bitmap ends in half discs.
TEST_F(PaintCanvas, AWideLineHasRoundEnds) {
    Open(TempPath("paint.vlf"), 60, 40);
    RECT box{};
    HGLOBAL mask = canvas->RenderLineMask(canvas->GetHwnd(), 20, 20, 30, 20, 5, 0, &box);
    ASSERT_TRUE(mask);
    DibView v(mask);
    auto set = [&](int x, int y) {
        // A point outside the box counts as not set, so a check may lie beyond the mask without
        // reading past its rows.
        if (x < box.left || y < box.top || x >= box.right || y >= box.bottom)
            return false;
        return v.rowFromTop(y - box.top)[x - box.left] == 255;
    };
    // The mask drawn as text, shown only when a check fails, so the real shape of the ends can be
    // seen.
    std::string picture;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x)
            picture += set(x, y) ? '#' : '.';
        picture += '\n';
    }
    // With width 5 the line reaches 2 pixels past its middle in each direction: to x = 18 and x =
    // 32 along it, and over rows 18 to 22 across it. The corners (18, 18) and (32, 22) would be
    // set if the ends were square.
    EXPECT_TRUE(set(18, 20)) << picture;
    EXPECT_TRUE(set(32, 20)) << picture;
    EXPECT_TRUE(set(25, 18)) << picture;
    EXPECT_TRUE(set(25, 22)) << picture;
    EXPECT_FALSE(set(18, 18)) << picture;
    EXPECT_FALSE(set(32, 22)) << picture;
    EXPECT_FALSE(set(25, 23)) << picture;
    GlobalFree(mask);
}

}  // namespace
