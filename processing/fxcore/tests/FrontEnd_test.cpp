/*
 * Checks the path from slider values to a finished effect. Sliders are mapped through a table and
 * packed into a block of five ints, or a ready block is used instead, and the dispatcher then
 * picks the routine by the code's low byte. A null handle is the one sign of refusal, so many
 * cases only test for it. The rest cover rules shared by the effects: inputs stay intact, each
 * thread has its own random state, and calls may overlap.
 */
#include "Engine_p.h"
#include "FxDibs.h"

#include "fxcore/fxcore.h"
#include "processing/DibKind.h"

#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <thread>

using namespace fxtest;
namespace headless = lh::win32::headless;

// The table is its own reference here: each row must return its stored values exactly at 0, 50 and
// 100, the points where its two straight lines start, meet and end.
TEST(FxSliders, EveryRowMapsItsEndsAndMiddle) {
    for (const fx::SliderRow& row : fx::kSliderTable) {
        SCOPED_TRACE(testing::Message() << "code " << row.code << " sub-code " << row.subCode);
        EXPECT_EQ(fx::MapSlider(row.code, row.subCode, 50), row.at50);
        EXPECT_EQ(fx::MapSlider(row.code, row.subCode, 0), row.at0);
        EXPECT_EQ(fx::MapSlider(row.code, row.subCode, 100), row.at100);
    }
}

// Truncation applies to the offset from the middle value, not to the sum. For code 9 at slider 25
// the offset 25 * (1 - 20) / 50 = -9.5 becomes -9, giving 20 - 9 = 11, whereas truncating the sum
// 10.5 would give 10. At slider -50 the offset is 100 * (1 - 20) / 50 = -38, giving -18.
TEST(FxSliders, MappingTruncatesTowardZeroAndExtrapolates) {
    struct Case {
        int code, sub, slider, want;
    } cases[] = {
        {9, 0, 25, 11},     // 20 + 25 * (1 - 20) / 50, 10.5 truncated
        {89, 0, 1, 1},      // 30 - 29.4 truncated
        {3, 2, 75, -50},    // saturation row, falling
        {9, 0, 150, 60},    // beyond 100 along the upper line
        {9, 0, -50, -18},   // below 0 along the lower line
        {82, 0, 50, 0},     // no row for sub-code 0
        {42, 0, 50, 0},     // no row at all
    };
    // A code and sub-code pair without a table row maps to 0 rather than reporting an error.
    for (const Case& c : cases)
        EXPECT_EQ(fx::MapSlider(c.code, c.sub, c.slider), c.want) << c.code << "/" << c.sub << " at " << c.slider;
}

TEST(FxSliders, PackingFillsEachCodesBlock) {
    struct Case {
        int code, sub;
        std::vector<int> sliders;
        int want[5];
    } cases[] = {
        {1, 0, {100}, {235, 900, 20, 20, 4}},
        {1, 0, {0}, {255, 1000, 0, 0, 0}},
        {2, 0, {100, 0}, {1, 127, -128, 0, 0}},
        {3, 0, {0, 100}, {-180, -100, 0, 0, 0}},
        {4, 0, {0, 100, 50}, {1, -200, 200, 0, 0}},
        {9, 0, {50}, {20, 2, 0, 0, 0}},
        {10, 0, {0}, {3, 80, 0, 0, 0}},
        {15, 0, {100}, {1, 1, 225, 0, 0}},
        {82, 2, {50}, {2, 50, 0, 0, 0}},
        {87, 0, {50}, {20, 0xFFFFFF, 0, 0, 0}},
        {89, 0, {100}, {25, 25, 0, 0, 0}},
        {90, 3, {100}, {3, 5, 6, 0xFFFFFF, 0}},
        {91, 0, {50}, {20, 4, 0, 0, 0}},
        {95, 0, {50}, {4, 20, 0, 0, 0}},
        {98, 0, {50}, {25, 30, 0xFFFFFF, 0, 0}},
    };
    for (const Case& c : cases) {
        // Filling with -1 first shows that packing writes all five entries, including zeros in
        // those the code does not use.
        int block[5] = {-1, -1, -1, -1, -1};
        fx::PackParams(c.code, c.sub, c.sliders.data(), int(c.sliders.size()), block);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(block[i], c.want[i]) << "code " << c.code << " p" << i;
    }
}

TEST(FxSliders, ValuesNotPassedCountAsTheMiddleSlider) {
    // The create module passes one value to codes that read two or three.
    int one = 100;
    int block[5];
    // Code 2 reads two sliders but gets one. The second counts as slider 50, which maps to 0, so
    // block[2] is 0 and not -128 as for slider 0.
    fx::PackParams(2, 0, &one, 1, block);
    EXPECT_EQ(block[1], 127);
    EXPECT_EQ(block[2], 0);
    fx::PackParams(3, 0, &one, 1, block);
    EXPECT_EQ(block[0], 180);
    EXPECT_EQ(block[1], 0);
    fx::PackParams(4, 0, &one, 1, block);
    EXPECT_EQ(block[1], 200);
    EXPECT_EQ(block[2], 0);
    EXPECT_EQ(block[3], 0);
    // With a count of 0 the pointer is not read, so null is allowed. Code 9 then gets its middle
    // value, 20.
    fx::PackParams(9, 0, nullptr, 0, block);
    EXPECT_EQ(block[0], 20);

    // So a one-value call reads nothing past its value.
    Dib photo = rgb24(5, 4, [](int x, int y) { return rgb(40 * x, 50 * y, 120); });
    int values[1] = {80};
    Dib out(static_cast<HGLOBAL>(DoEnhanceAndEffect(photo.get(), 3, values, 1, nullptr)));
    ASSERT_TRUE(out);
    // The explicit 0 is what the absent second slider must pack to, so both calls should run with
    // equal parameters.
    Dib same = run(photo, 3, {fx::MapSlider(3, 1, 80), 0});
    EXPECT_EQ(pixels(out), pixels(same));
}

TEST(FxDispatch, CodesWithoutRoutineOrParametersGiveNull) {
    Dib photo = solid24(4, 4, rgb(10, 20, 30));
    for (int code : {0, 5, 8, 11, 13, 18, 50, 80, 99, 101, 255})
        EXPECT_FALSE(runSliders(photo, code, {50})) << code;
    EXPECT_EQ(DoEE(photo.get(), 7, nullptr), nullptr);
    // The temporary vector lives until the end of the full expression, so its pointer stays valid
    // during the call.
    EXPECT_EQ(DoEE(nullptr, 7, std::vector<int>(5).data()), nullptr);
    EXPECT_EQ(DoEnhanceAndEffect(nullptr, 7, nullptr, 0, nullptr), nullptr);
    // Hue 0 and saturation 0 is no change: null, by the routine.
    EXPECT_FALSE(runSliders(photo, 3, {50, 50}));
    // Motion-blur length 0.
    EXPECT_FALSE(runSliders(photo, 91, {0}));
    // The code's upper byte is the sub-code, not part of the code.
    EXPECT_TRUE(runSliders(photo, 7 | (5 << 8), {50}));
}

TEST(FxDispatch, AReadyBlockIsPassedOnAsItStands) {
    Dib photo = rgb24(9, 9, [](int x, int y) { return rgb(25 * x, 20 * y, 7 * x * y % 256); });
    int block[5] = {1, 2, 6, 0xFFFFFF, 0};
    // Each call gets its own array, so a change that the front end makes to the caller's block
    // shows up in the comparison below.
    int copy[5] = {1, 2, 6, 0xFFFFFF, 0};
    // The code carries sub-code 3 while the block says style 1. With a ready block the block must
    // win.
    Dib viaBlock(static_cast<HGLOBAL>(DoEnhanceAndEffect(photo.get(), 90 | (3 << 8), nullptr, 0, block)));
    Dib direct(static_cast<HGLOBAL>(DoEE(photo.get(), 90, copy)));
    ASSERT_TRUE(viaBlock);
    EXPECT_EQ(pixels(viaBlock), pixels(direct));
    EXPECT_EQ(std::vector<int>(block, block + 5), std::vector<int>(copy, copy + 5));
    // Style 1 keeps the border band; the sub-code's style 3 would set it to 128.
    EXPECT_EQ(View(viaBlock).rgb(0, 0), View(photo).rgb(0, 0));
}

TEST(FxDispatch, UnsoundBitmapsGiveNull) {
    struct Case {
        const char* what;
        std::function<void(BITMAPINFOHEADER&)> spoil;
    } cases[] = {
        {"header size 12", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"header size 108", [](BITMAPINFOHEADER& h) { h.biSize = 108; }},
        {"width 0", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"height -4 (top-down)", [](BITMAPINFOHEADER& h) { h.biHeight = -4; }},
        {"16 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 16; }},
        {"32 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 32; }},
        {"17 colours in 4 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 4, h.biClrUsed = 17; }},
        {"3 colours in 1 bit", [](BITMAPINFOHEADER& h) { h.biBitCount = 1, h.biClrUsed = 3; }},
        {"rows past the block", [](BITMAPINFOHEADER& h) { h.biHeight = 40; }},
        {"table past the block", [](BITMAPINFOHEADER& h) { h.biClrUsed = 256; }},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
    };
    for (const Case& c : cases) {
        // The starting image takes 40 + 64 + 32 = 136 bytes. A height of 40 would need 424 and a
        // table of 256 colours more than 1024, so both reach well past the block.
        Dib d = make(8, 4, 8, 16);
        {
            // The inner scope unlocks the block before the effects receive the handle.
            View v(d);
            c.spoil(*v.hd);
        }
        for (int code : {1, 2, 7, 9, 85, 100})
            EXPECT_FALSE(runSliders(d, code, {30})) << c.what << ", code " << code;
    }
}

TEST(FxDispatch, NoEffectChangesItsInput) {
    std::mt19937 rng(7);
    for (int kind : {24, 8, 9, 4, 1}) {
        Dib in = random(7, 5, kind, rng);
        // The snapshot holds header, table and padded rows, so a change to any of them is noticed,
        // not just one to the pixels.
        std::vector<BYTE> before = image(in.get());
        for (int code = 1; code <= 100; ++code)
            for (int s : {0, 50, 100}) {
                // Code 82 has no slider row for sub-code 0, so it runs with 1, and 90 runs with 3.
                // Three values are passed because some codes read that many.
                Dib out = runSliders(in, code | ((code == 82 ? 1 : code == 90 ? 3 : 0) << 8), {s, s, s});
                // Null is accepted, since many effects refuse some of these kinds. Code 100 is
                // left out of the format check but still must not alter its input.
                if (out && code != 100) {
                    View v(out);
                    EXPECT_EQ(v.hd->biBitCount, View(in).hd->biBitCount) << code;
                    EXPECT_EQ(v.hd->biWidth, 7);
                }
            }
        EXPECT_EQ(image(in.get()), before) << "kind " << kind;
    }
}

TEST(FxDispatch, OutputsCarryTenSpareBytes) {
    Dib in = gray8(5, 3, [](int x, int y) { return x * 40 + y; });
    Dib out = runSliders(in, 7, {50});
    ASSERT_TRUE(out);
    // Five pixels of 8 bits pad to 8 bytes a row, so the size is 40 + 1024 + 24 + 10 = 1098.
    EXPECT_EQ(GlobalSize(out.get()), 40u + 1024u + 8u * 3u + 10u);
}

TEST(FxDibKind, ClassifiesByDepthAndTable) {
    Dib g = gray8(2, 2, [](int, int) { return 0; });
    Dib t = solid24(2, 2, 0);
    Dib p8 = make(2, 2, 8, 256);  // all entries black: not gray
    Dib short8 = make(2, 2, 8, 255);
    Dib p4 = make(2, 2, 4, 16);
    Dib m = make(2, 2, 1, 2);
    Dib hc = make(2, 2, 16, 0);
    EXPECT_EQ(GetDibKind(g.get()), kDibKindGray);
    EXPECT_EQ(GetDibKind(t.get()), kDibKindTrueColor);
    EXPECT_EQ(GetDibKind(p8.get()), kDibKindPalette8);
    EXPECT_EQ(GetDibKind(short8.get()), kDibKindPalette8);
    EXPECT_EQ(GetDibKind(p4.get()), kDibKindPalette4);
    EXPECT_EQ(GetDibKind(m.get()), kDibKindMono);
    EXPECT_EQ(GetDibKind(hc.get()), kDibKindNone);
    EXPECT_EQ(GetDibKind(nullptr), kDibKindNone);
    // One table entry that is off the gray ramp is enough to turn a gray image into a palette
    // image.
    View(g).table[200].rgbGreen = 1;
    EXPECT_EQ(GetDibKind(g.get()), kDibKindPalette8);
}

TEST(FxGenerator, EveryNewThreadStartsFromTheSameState) {
    Dib photo = rgb24(16, 8, [](int x, int y) { return rgb(8 * x, 16 * y, 100); });
    auto firstRun = [&](std::vector<BYTE>* out) {
        Dib r = runSliders(photo, 14, {50});
        *out = pixels(r);
    };
    std::vector<BYTE> a, b;
    // The threads run one after the other, each with a fresh generator, so equal results show that
    // no state carries over between threads.
    std::thread(firstRun, &a).join();
    std::thread(firstRun, &b).join();
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    std::vector<BYTE> first, second;
    // Two runs on one thread share its generator: the first matches a fresh thread, the second
    // continues the sequence and must differ.
    std::thread([&] {
        firstRun(&first);
        firstRun(&second);
    }).join();
    EXPECT_EQ(first, a);
    EXPECT_NE(second, first);
}

TEST(FxConcurrency, LevelsRunsOnManyThreadsAtOnce) {
    std::mt19937 rng(3);
    Dib photo = random(64, 48, 24, rng);
    std::vector<std::vector<BYTE>> serial;
    for (int t = 0; t < 8; ++t)
        serial.push_back(pixels(run(photo, 4, {1, 25 * t - 100, 40 - 10 * t, 60 - 15 * t})));
    // Sized before the threads start, so each writes only its own element and the outer vector
    // never reallocates under them.
    std::vector<std::vector<BYTE>> parallel(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Repeating the run makes overlap between threads likely. Only the last result is kept
            // for the comparison.
            for (int i = 0; i < 20; ++i)
                parallel[t] = pixels(run(photo, 4, {1, 25 * t - 100, 40 - 10 * t, 60 - 15 * t}));
        });
    // All threads must be joined before their results are read.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(parallel[t], serial[t]) << t;
}

TEST(FxMemory, TheShortageBoxIsSafeOnAWorkerThread) {
    // Prompts recorded by earlier tests would otherwise be counted below.
    headless::clearPromptCalls();
    bool empty = true;
    // A request of 2^40 bytes is meant to fail, which leaves the output empty and raises the
    // message on this thread.
    std::thread([&] { empty = !fx::Output::ofSize(SIZE_T(1) << 40); }).join();
    EXPECT_TRUE(empty);
    auto calls = headless::promptCalls();
    // This must be an ASSERT, because the lines below index the first call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "There is not enough memory.");
    EXPECT_EQ(calls[0].caption, "System message");
    EXPECT_EQ(calls[0].owner, nullptr);
    // The low four bits hold the button set, so icon and modality flags are free to vary.
    EXPECT_EQ(calls[0].flags & 0xF, static_cast<UINT>(MB_OK));
}
