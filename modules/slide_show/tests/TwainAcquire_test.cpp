// The acquisition context against the scripted source manager: listing,
// transfers and their assembly, the multi-scan modes, the close request, and
// values no real source would send.
#include "slide_show/TwainAcquire.h"

#include "TwainContext_p.h"
#include "twain_fuzz.h"
#include "corpus_replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using twain_fuzz::fake;
using twain_fuzz::FakeImage;

// What the receiver was sent: each DIB copied whole, each path read, then freed.
struct Received {
    // Tells kTwainMsgImage from kTwainMsgNoMemory, since both are recorded here in the same way.
    UINT message;
    std::vector<uint8_t> dib;  // empty: none
    std::string path;          // empty: no path block
    // True for a message sent with both parameters 0, which is how an image that could not be
    // transferred is reported.
    bool zero() const { return dib.empty() && path.empty(); }
};

// The members are static because a window procedure gets no object pointer, so they outlast a
// test: SetUp clears got and ended. enabledAtEnd is not cleared and means something only once
// ended has gone up in the same test.
struct Receiver {
    static inline std::vector<Received> got;
    static inline int ended = 0;
    static inline bool enabledAtEnd = false;
    // The tests read got straight after announce() without running a message loop, so these
    // messages have to be sent to the window, not posted.
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == kTwainMsgImage || m == kTwainMsgNoMemory) {
            Received r{m, {}, {}};
            if (auto dib = reinterpret_cast<HGLOBAL>(wp)) {
                const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
                // The whole block is copied, header, colour table and pixels, so the checks that
                // come later need no live handle.
                r.dib.assign(bytes, bytes + GlobalSize(dib));
                GlobalUnlock(dib);
                // The receiver owns both blocks it is sent, and this is where each is freed.
                GlobalFree(dib);
            }
            if (auto block = reinterpret_cast<HGLOBAL>(lp)) {
                EXPECT_EQ(GlobalSize(block), 260u);
                r.path = static_cast<const char*>(GlobalLock(block));
                GlobalUnlock(block);
                GlobalFree(block);
            }
            got.push_back(r);
            return 0;
        }
        if (m == kTwainMsgEnded) {
            ++ended;
            // Sampled while the message is being handled, so a test can tell that the window was
            // enabled before the end was announced, not after it.
            enabledAtEnd = IsWindowEnabled(w);
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
};

// Runs the acquisition context, which is global state, against the fake entry point. A test queues
// images with batch(), starts with TwainAcquire, lets the source speak through announce(), and
// then reads what Receiver collected and what fake() counted.
class TwainContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        twain_fuzz::resetFake();
        UseTwainEntry(&twain_fuzz::fakeEntry);
        // Identity, settings and options outlast a test, so each is put back here.
        // IdentityRecords, for one, leaves its own identity behind.
        SetTwainDefaultIdentity(0, nullptr);
        SetTwainScanSettings(TwainScanSettings{});
        SetTwainScanOptions(0, 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Receiver::proc;
        wc.lpszClassName = "TwainReceiver";
        // The class is never unregistered, so from the second test on this call fails and the
        // first registration goes on serving CreateWindowExA.
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "Receiver", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
        Receiver::got.clear();
        Receiver::ended = 0;
    }
    void TearDown() override {
        // Closing comes first, while the fake entry is still installed to take the closing calls
        // and the window that an acquisition disables still exists.
        CloseTwainAcquisition();
        UseTwainEntry(nullptr);
        DestroyWindow(window_);
    }
    // The source announces something, and the frame passes it on.
    int announce(TW_UINT16 what) {
        // The code travels in wParam under the fake's own message number. The result is that of
        // TwainProcessMessage: 1 when the source took the message. Transfers run inside this call,
        // so their results are there when it returns.
        MSG m{window_, twain_fuzz::fakeEventMessage(), what, 0, 0, {}};
        return TwainProcessMessage(&m, window_);
    }
    void batch(std::vector<FakeImage> images) {
        // Replaces the queue and rewinds it. This may also be done while the source is enabled, as
        // MultiScanModes does for its second batch.
        fake().batch = std::move(images);
        fake().current = 0;
    }
    // The DIB must not be empty, here and in bits(): callers assert that first.
    static const BITMAPINFOHEADER& header(const Received& r) {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(r.dib.data());
    }
    static const uint8_t* bits(const Received& r) {
        const auto& h = header(r);
        // Counts the colour table by biClrUsed alone, so a full table has to be written as 256 and
        // not as 0. With 256 entries the pixels start at 40 + 1024 = 1064.
        return r.dib.data() + h.biSize + h.biClrUsed * 4;
    }

    HWND window_ = nullptr;
};

TEST_F(TwainContextTest, IdentityRecords) {
    const TW_IDENTITY* id = TwainCurrentIdentity();
    EXPECT_EQ(id->Version.MajorNum, 1);
    EXPECT_EQ(id->Version.MinorNum, 703);
    EXPECT_EQ(id->Version.Language, 13);
    EXPECT_EQ(id->Version.Country, 1);
    EXPECT_EQ(id->ProtocolMajor, 1);
    EXPECT_EQ(id->ProtocolMinor, 7);
    EXPECT_EQ(TW_UINT32{id->SupportedGroups}, 3u);  // a copy: the field is packed
    EXPECT_STREQ(id->ProductName, "Lumenharbor 5");
    EXPECT_STREQ(id->Version.Info, "Lumenharbor 5");

    TW_IDENTITY own{};
    own.Version.MinorNum = 42;
    // The last byte stays zero from the initialiser, so the name is as long as the field allows
    // and still terminated.
    std::memset(own.ProductName, 'p', sizeof own.ProductName - 1);
    SetTwainIdentity(&own, nullptr);
    // Comparing the whole record shows that an identity set by the caller is taken over unchanged,
    // not merged with the default one.
    EXPECT_EQ(std::memcmp(TwainCurrentIdentity(), &own, sizeof own), 0);
}

TEST_F(TwainContextTest, ListingStopsAtTheEndOfTheBlock) {
    // More sources than the 1,024 slots below, so the listing has to stop because of the block and
    // not because the sources ran out.
    fake().sources = 2000;
    constexpr SIZE_T kSlots = 1024, kStride = 260;
    // A block of exactly 1,024 names: a name past it would be caught as an overrun.
    HGLOBAL block = GlobalAlloc(GHND, kSlots * kStride);
    char defaultName[MAX_PATH] = "junk";
    EXPECT_EQ(ListTwainSources(block, int(kStride), defaultName, kSlots * kStride), 1024);
    const char* names = static_cast<const char*>(GlobalLock(block));
    EXPECT_STREQ(names, "Fake Source 0");
    EXPECT_STREQ(names + 1023 * kStride, "Fake Source 1023");
    GlobalUnlock(block);
    EXPECT_STREQ(defaultName, "Fake Source 0");
    // A smaller size given than the block has is kept to.
    EXPECT_EQ(ListTwainSources(block, int(kStride), nullptr, 3 * kStride + 10), 3);
    GlobalFree(block);
    EXPECT_FALSE(fake().managerOpen);
    EXPECT_EQ(IsTwainManagerOpen(), 0);

    // Positions count from zero, so 1999 is the last of the 2,000 sources and 2000 is the first
    // one refused.
    EXPECT_EQ(SelectTwainSource(1999), 1);
    EXPECT_EQ(SelectTwainSource(2000), 0);
    EXPECT_EQ(SelectTwainSource(-1), 0);
    EXPECT_FALSE(fake().managerOpen);
}

TEST_F(TwainContextTest, NoManagerOrNoSource) {
    fake().sources = 0;
    HGLOBAL block = GlobalAlloc(GHND, 260 * 4);
    char defaultName[MAX_PATH] = "junk";
    EXPECT_EQ(ListTwainSources(block, 260, defaultName), 0);
    // Without a source the default name is emptied, so a caller does not go on with what its
    // buffer held before.
    EXPECT_STREQ(defaultName, "");
    GlobalFree(block);
    // A failed start gives -1, where a successful one gives 1. It must leave the manager closed
    // and the window enabled, because no end message will follow to put that right.
    EXPECT_EQ(TwainAcquire(window_, "Scanner", 1), -1);
    EXPECT_EQ(IsTwainManagerOpen(), 0);
    MSG message{};
    EXPECT_EQ(TwainProcessMessage(&message, window_), 0);
    EXPECT_TRUE(IsWindowEnabled(window_));
}

TEST_F(TwainContextTest, MemoryTransferOfRgbIsDeliveredBottomUpAsBgr) {
    // Five pixels of 3 bytes are 15 bytes, padded to 16 a row, so the three rows make the 48 bytes
    // expected in biSizeImage.
    FakeImage image = twain_fuzz::patternImage(5, 3, 24, TWPT_RGB);
    image.preferred = 16;  // one 16-byte row a strip
    const std::vector<uint8_t> sent = image.pixels;
    batch({image});
    SetTwainScanOptions(1, 0);
    // This only enables the source and disables the window. The mechanism is already agreed on at
    // this point, but no image moves until the source announces MSG_XFERREADY.
    ASSERT_EQ(TwainAcquire(window_, "Fake Source 0", 0), 1);
    EXPECT_EQ(fake().mechanism, TWSX_MEMORY);
    EXPECT_FALSE(IsWindowEnabled(window_));
    EXPECT_EQ(announce(MSG_XFERREADY), 1);
    ASSERT_EQ(Receiver::got.size(), 1u);
    const Received& r = Receiver::got[0];
    ASSERT_FALSE(r.dib.empty());
    const auto& h = header(r);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biSizeImage, 48u);
    // 100 dots per inch divided by 0.0254 metres is 3937.007, cut to a whole number.
    EXPECT_EQ(h.biXPelsPerMeter, 3937);  // 100 dpi
    const uint8_t* px = bits(r);
    // Row y lands in row 2 - y and channel c in 2 - c. The red byte of pixel 1 in the top row,
    // sent at 3, is expected at 2 * 16 + 3 + 2 = 37.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(px[size_t(2 - y) * 16 + x * 3 + (2 - c)], sent[size_t(y) * 16 + x * 3 + c])
                    << x << "," << y << " channel " << c;
    // Mode 0: the batch closed everything, and the window is usable again.
    EXPECT_EQ(IsTwainManagerOpen(), 0);
    EXPECT_FALSE(fake().managerOpen);
    EXPECT_EQ(Receiver::ended, 1);
    EXPECT_TRUE(Receiver::enabledAtEnd);
}

TEST_F(TwainContextTest, ColourTablesByPixelType) {
    struct Case {
        const char* what;
        TW_INT16 pixelType;
        int bits;
        TW_UINT16 flavor;
        bool palette;
        // RGBQUAD starts with blue, so a source colour of red 10, green 20, blue 30 is written
        // here as {30, 20, 10, 0}.
        std::vector<RGBQUAD> want;  // the first entries
        DWORD entries;
    } cases[] = {
        {"line art, chocolate: black first", TWPT_BW, 1, TWPF_CHOCOLATE, false, {{0, 0, 0, 0}, {255, 255, 255, 0}}, 2},
        {"line art, vanilla: white first", TWPT_BW, 1, TWPF_VANILLA, false, {{255, 255, 255, 0}, {0, 0, 0, 0}}, 2},
        {"grey: a ramp", TWPT_GRAY, 8, 0, false, {{0, 0, 0, 0}, {1, 1, 1, 0}}, 256},
        {"palette: the source's, channels red, green, blue", 3, 8, 0, true, {{30, 20, 10, 0}, {3, 2, 1, 0}}, 3},
        {"palette refused: a grey ramp", 3, 8, 0, false, {{0, 0, 0, 0}, {1, 1, 1, 0}}, 256},
    };
    SetTwainScanOptions(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        twain_fuzz::resetFake();
        FakeImage image = twain_fuzz::patternImage(9, 2, c.bits, c.pixelType);
        image.flavor = c.flavor;
        // The three colours are filled in for each case, and this flag alone decides whether the
        // source hands them over. When it does not, a 256-entry grey ramp has to stand in.
        image.hasPalette = c.palette;
        image.palette.NumColors = 3;
        image.palette.Colors[0] = {0, 10, 20, 30};
        image.palette.Colors[1] = {1, 1, 2, 3};
        batch({image});
        Receiver::got.clear();
        ASSERT_EQ(TwainAcquire(window_, "Fake Source 0", 0), 1);
        announce(MSG_XFERREADY);
        ASSERT_EQ(Receiver::got.size(), 1u);
        const Received& r = Receiver::got[0];
        ASSERT_FALSE(r.dib.empty());
        EXPECT_EQ(header(r).biClrUsed, c.entries);
        const auto* table = reinterpret_cast<const RGBQUAD*>(r.dib.data() + sizeof(BITMAPINFOHEADER));
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(std::memcmp(&table[i], &c.want[i], sizeof(RGBQUAD)), 0) << i;
        // The pixels follow the table, rows reversed.
        const size_t row = (size_t(9) * c.bits + 31) / 32 * 4;
        // Of two rows, the first in the bitmap must be the second one sent, at offset row. Nine
        // pixels take 4 bytes a row at 1 bit and 12 bytes at 8 bits, padding included.
        EXPECT_EQ(std::memcmp(bits(r), image.pixels.data() + row, row), 0);
    }
}

TEST_F(TwainContextTest, HostileImagesAreRefused) {
    struct Case {
        const char* what;
        FakeImage image;
    };
    // The claimed size is changed after the pattern is built, so the fake still holds one pixel
    // while its image info promises far more.
    FakeImage oversize = twain_fuzz::patternImage(1, 1, 24, TWPT_RGB);
    oversize.info.ImageWidth = 32768;
    oversize.info.ImageLength = 32768;  // 3 GB of pixels
    FakeImage wraps = twain_fuzz::patternImage(1, 1, 24, TWPT_RGB);
    // In 32 bits, 0x7FFFFFFF * 24 + 31 comes to 7, which rounds down to a row of 0 bytes. The size
    // has to be worked out in a wider type for the image to be refused.
    wraps.info.ImageWidth = 0x7FFFFFFF;  // wraps in 32 bits to a small size
    wraps.info.ImageLength = 2;
    FakeImage negative = twain_fuzz::patternImage(1, 1, 8, TWPT_GRAY);
    negative.info.ImageLength = -4;
    FakeImage overflowing = twain_fuzz::patternImage(4, 4, 8, TWPT_GRAY);
    // The image needs 16 bytes, which two strips of 8 fill. The third then claims 4,096 bytes
    // against a buffer of 8, so the count a source reports must be checked before it is used for
    // copying.
    overflowing.preferred = 8;
    overflowing.strips = {8, 8, 4096};  // the last strip says it wrote past the buffer
    FakeImage stalled = twain_fuzz::patternImage(4, 4, 8, TWPT_GRAY);
    stalled.strips = {0, 0, 0, 0, 0};
    // The source keeps reporting success with no data and never says that it is done, so the
    // transfer loop needs a stop of its own. The bound on memoryCalls below checks for it.
    stalled.lastCode = TWRC_SUCCESS;
    FakeImage failed = twain_fuzz::patternImage(4, 4, 8, TWPT_GRAY);
    // Only 4 of the 16 bytes arrive before the failure, and such a partly filled image must not be
    // delivered.
    failed.strips = {4};
    failed.lastCode = TWRC_FAILURE;
    FakeImage noSetup = twain_fuzz::patternImage(4, 4, 8, TWPT_GRAY);
    noSetup.preferred = 0;
    Case cases[] = {{"larger than any bitmap", oversize}, {"a width that wraps", wraps},
                    {"a negative length", negative},     {"a strip past the buffer", overflowing},
                    {"strips that bring nothing", stalled}, {"the source fails", failed},
                    {"no buffer size", noSetup}};
    SetTwainScanOptions(1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        twain_fuzz::resetFake();
        // The good image after the bad one still arrives: a failed image does not end the batch.
        batch({c.image, twain_fuzz::patternImage(2, 2, 8, TWPT_GRAY)});
        Receiver::got.clear();
        ASSERT_EQ(TwainAcquire(window_, "Fake Source 0", 0), 1);
        announce(MSG_XFERREADY);
        ASSERT_EQ(Receiver::got.size(), 2u);
        // Even the oversize image is reported as a failed image, not as kTwainMsgNoMemory.
        EXPECT_EQ(Receiver::got[0].message, kTwainMsgImage);
        EXPECT_TRUE(Receiver::got[0].zero());
        EXPECT_FALSE(Receiver::got[1].dib.empty());
        // The refused image needs its end-of-transfer call as well as the good one, or the source
        // would not move on to the next.
        EXPECT_EQ(fake().endTransfers, 2);
        // The limit covers both images together.
        EXPECT_LE(fake().memoryCalls, 6);
        EXPECT_EQ(IsTwainManagerOpen(), 0);
    }
}

TEST_F(TwainContextTest, MultiScanModes) {
    struct Case {
        int mode;
        // Only mode 1 keeps the source open once the batch is through. While it is open, no end
        // message may have been sent.
        bool openAfterBatch;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        twain_fuzz::resetFake();
        batch({twain_fuzz::patternImage(1, 1, 24, TWPT_RGB), twain_fuzz::patternImage(1, 1, 24, TWPT_RGB)});
        SetTwainScanOptions(0, c.mode);
        Receiver::got.clear();
        Receiver::ended = 0;
        ASSERT_EQ(TwainAcquire(window_, "Fake Source 0", 0), 1);
        EXPECT_EQ(fake().mechanism, TWSX_NATIVE);
        announce(MSG_XFERREADY);
        EXPECT_EQ(Receiver::got.size(), 2u);
        for (const Received& r : Receiver::got)
            EXPECT_FALSE(r.dib.empty());
        EXPECT_EQ(IsTwainManagerOpen() != 0, c.openAfterBatch);
        EXPECT_EQ(Receiver::ended, c.openAfterBatch ? 0 : 1);
        // A second batch reaches the browser only while the source stays enabled.
        batch({twain_fuzz::patternImage(1, 1, 24, TWPT_RGB)});
        announce(MSG_XFERREADY);
        EXPECT_EQ(Receiver::got.size(), c.openAfterBatch ? 3u : 2u);
        // In mode 1 the source is still open here, and it must be closed before the next case
        // resets the fake.
        CloseTwainAcquisition();
    }
}

TEST_F(TwainContextTest, CloseRequestClosesAllAndEnablesTheWindow) {
    // An empty batch stands for a user who closes the source's window without scanning.
    batch({});
    ASSERT_EQ(TwainAcquire(window_, "Fake Source 0", 0), 1);
    EXPECT_EQ(fake().shownUI, 1);
    EXPECT_FALSE(IsWindowEnabled(window_));
    // Messages that are not the source's pass on untouched.
    MSG other{window_, WM_TIMER, 0, 0, 0, {}};
    // A result of 0 tells the frame to translate and dispatch the message itself.
    EXPECT_EQ(TwainProcessMessage(&other, window_), 0);
    EXPECT_EQ(IsTwainManagerOpen(), 1);
    EXPECT_EQ(announce(MSG_CLOSEDSREQ), 1);
    EXPECT_EQ(IsTwainManagerOpen(), 0);
    EXPECT_FALSE(fake().managerOpen || fake().sourceOpen || fake().enabled);
    EXPECT_TRUE(IsWindowEnabled(window_));
    EXPECT_EQ(Receiver::ended, 1);
    EXPECT_TRUE(Receiver::got.empty());
}

TEST_F(TwainContextTest, FileTransfersNumberOnAndFallBack) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    auto name = [&](unsigned n) {
        char file[MAX_PATH];
        // No separator is added because GetTempPathA ends its result with a backslash. Number 7
        // gives TMP0007.JPG.
        std::snprintf(file, sizeof file, "%sTMP%04u.JPG", temp, n);
        return std::string(file);
    };
    // A file of an earlier run under the next number is skipped, never written over.
    const unsigned first = TwainFileCounter();
    HANDLE old = CreateFileA(name(first + 1).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    WriteFile(old, "old", 3, &done, nullptr);
    CloseHandle(old);

    batch({twain_fuzz::patternImage(1, 1, 24, TWPT_RGB), twain_fuzz::patternImage(1, 1, 24, TWPT_RGB)});
    ASSERT_EQ(TwainAcquire(window_, "Fake Source 0", 1), 1);
    EXPECT_EQ(fake().mechanism, TWSX_FILE);
    announce(MSG_XFERREADY);
    // Numbers go on across acquisitions.
    batch({twain_fuzz::patternImage(1, 1, 24, TWPT_RGB)});
    ASSERT_EQ(TwainAcquire(window_, "Fake Source 0", 1), 1);
    announce(MSG_XFERREADY);
    // The list is not cleared between the two acquisitions, so it holds two images of the first
    // and one of the second.
    ASSERT_EQ(Receiver::got.size(), 3u);
    EXPECT_EQ(Receiver::got[0].path, name(first));
    // With first at 5, the old file holds 6 and the three images get 5, 7 and 8.
    EXPECT_EQ(Receiver::got[1].path, name(first + 2));
    EXPECT_EQ(Receiver::got[2].path, name(first + 3));
    for (const Received& r : Receiver::got) {
        EXPECT_TRUE(r.dib.empty());
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExA(r.path.c_str(), GetFileExInfoStandard, &data)) << r.path;
        EXPECT_EQ(data.nFileSizeLow, 4u);
        DeleteFileA(r.path.c_str());
    }
    HANDLE kept = CreateFileA(name(first + 1).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);
    char text[8] = "";
    ReadFile(kept, text, sizeof text, &done, nullptr);
    CloseHandle(kept);
    EXPECT_EQ(std::string(text, done), "old");
    DeleteFileA(name(first + 1).c_str());

    // A failed file transfer leaves no file behind and sends 0, 0.
    Receiver::got.clear();
    FakeImage failing = twain_fuzz::patternImage(1, 1, 24, TWPT_RGB);
    failing.fileCode = TWRC_FAILURE;
    batch({failing});
    // Read before the acquisition, this is the number the failing transfer would use for its file.
    const unsigned before = TwainFileCounter();
    ASSERT_EQ(TwainAcquire(window_, "Fake Source 0", 1), 1);
    announce(MSG_XFERREADY);
    ASSERT_EQ(Receiver::got.size(), 1u);
    EXPECT_TRUE(Receiver::got[0].zero());
    EXPECT_EQ(GetFileAttributesA(name(before).c_str()), INVALID_FILE_ATTRIBUTES);

    // Without file transfer or Exif among the source's choices, memory or native transfer is used.
    struct Case {
        // The first case lacks file transfer although Exif is offered. The second offers file
        // transfer but no Exif format. Either gap rules files out, and memoryScan then decides
        // between memory and native.
        std::vector<TW_UINT16> mechanisms, formats;
        int memoryScan;
        TW_UINT16 used;
    } cases[] = {{{TWSX_NATIVE, TWSX_MEMORY}, {TWFF_EXIF}, 1, TWSX_MEMORY},
                 {{TWSX_NATIVE, TWSX_FILE}, {2}, 0, TWSX_NATIVE}};
    for (const Case& c : cases) {
        twain_fuzz::resetFake();
        fake().mechanisms = c.mechanisms;
        fake().fileFormats = c.formats;
        batch({twain_fuzz::patternImage(1, 1, 24, TWPT_RGB)});
        SetTwainScanOptions(c.memoryScan, 0);
        Receiver::got.clear();
        ASSERT_EQ(TwainAcquire(window_, "Fake Source 0", 1), 1);
        EXPECT_EQ(fake().mechanism, c.used);
        announce(MSG_XFERREADY);
        ASSERT_EQ(Receiver::got.size(), 1u);
        EXPECT_FALSE(Receiver::got[0].dib.empty());
        EXPECT_TRUE(fake().filesWritten.empty());
    }
}

TEST(TwainFuzzCorpus, SeedsReplayClean) {
    // Runs the fuzz target over the stored inputs. This is a plain TEST, so the fixture's window
    // and fake entry are not set up for it.
    lh::testing::replayCorpus(TWAIN_FUZZ_DIR, "corpus", twain_fuzz::fuzzMemoryTransfer);
}

}  // namespace
