// The acquisition context over "TWAIN_32.DLL" and SANE's "test" backend (two
// devices): the listing, native, memory and file transfers against
// scanimage's output of the same device, and the source's own window.
#include "slide_show/TwainAcquire.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// SANE's test backend itself now and then leaks a block when a scan ends.
// Kept loaded, it can be named, and the leak checker leaves that block alone.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its fixed name, hence the C linkage and default
    // visibility. The pattern is matched against the module names in a leak's call stack, which
    // works only while the library is still mapped when leaks are reported.
    return "leak:libsane-test.so\n";
}

namespace {

namespace fs = std::filesystem;

// RTLD_NODELETE keeps the library mapped even after SANE closes its own handle. The flag exists to
// run the call before main, and no test reads it.
[[maybe_unused]] const bool g_backendKept =
    dlopen(LH_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE) != nullptr;

// Both test devices carry this same product name, so a test that must tell them apart has to use
// their position or Version.Info.
constexpr const char* kTestName = "Noname frontend-tester";
constexpr const char* kSourceDialogClass = "LhTwainSourceDialog";

struct Pnm {
    int width = 0, height = 0;
    bool bitmap = false;  // P4: one bit a pixel, 1 black; else P6 red, green, blue
    // P6 rows are packed at width * 3 bytes without padding, unlike the rows of a DIB.
    std::vector<uint8_t> data;
};

Pnm readPnm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    auto token = [&in] {
        std::string t;
        // A word that starts with # is dropped with the rest of its line, and the next word is
        // tried. At the end of the file the result is empty, which atoi turns into 0.
        while (in >> t && t[0] == '#')
            std::getline(in, t);
        return t;
    };
    Pnm p;
    p.bitmap = token() == "P4";
    p.width = std::atoi(token().c_str());
    p.height = std::atoi(token().c_str());
    // P6 has a maximum value after the height and P4 has none, so reading one there would eat
    // pixel data.
    if (!p.bitmap)
        token();
    // Exactly one whitespace byte parts the header from the pixels. Skipping more would lose
    // pixels whose value happens to be that of a space or newline.
    in.get();
    p.data.assign(std::istreambuf_iterator<char>(in), {});
    return p;
}

struct Image {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours;
    std::vector<uint8_t> bits;
    // Bytes in a row, padded to a multiple of four: 5 pixels of 24 bits give (120 + 31) / 32 * 4 =
    // 16.
    size_t row() const { return (size_t(header.biWidth) * header.biBitCount + 31) / 32 * 4; }
};

struct Receiver {
    static inline std::vector<Image> images;
    static inline std::vector<std::string> files;
    static inline int failures = 0, ended = 0;
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == kTwainMsgImage) {
            if (auto dib = reinterpret_cast<HGLOBAL>(wp)) {
                const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
                Image im;
                im.header = *h;
                const auto* table = reinterpret_cast<const RGBQUAD*>(h + 1);
                im.colours.assign(table, table + h->biClrUsed);
                const auto* px = reinterpret_cast<const uint8_t*>(table + h->biClrUsed);
                // Copies rows times height and not the whole block, so two images can be compared
                // with == whatever slack their blocks have. The height must be positive, that is,
                // bottom-up.
                im.bits.assign(px, px + im.row() * size_t(h->biHeight));
                GlobalUnlock(dib);
                GlobalFree(dib);
                images.push_back(im);
            } else if (auto block = reinterpret_cast<HGLOBAL>(lp)) {
                files.push_back(static_cast<const char*>(GlobalLock(block)));
                GlobalUnlock(block);
                GlobalFree(block);
            } else {
                // Neither a DIB nor a path came with the message, so the transfer failed.
                ++failures;
            }
            return 0;
        }
        if (m == kTwainMsgEnded) {
            ++ended;
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
};

class TwainSane : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable must be set before the tests start, and it must name a directory kept for
        // them alone: SetUp writes into it and TearDown removes its entries.
        config_ = std::getenv("SANE_CONFIG_DIR");
        fs::create_directories(config_);
        std::ofstream(config_ / "dll.conf") << "test\n";
        // A colour pattern differs from place to place, so reversed rows or swapped channels would
        // show in a comparison.
        std::ofstream(config_ / "test.conf") << "number_of_devices 2\ntest-picture \"Color pattern\"\n";
        WNDCLASSA wc{};
        wc.lpfnWndProc = Receiver::proc;
        wc.lpszClassName = "TwainSaneReceiver";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "Browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                  nullptr, nullptr, nullptr, nullptr);
        SetTwainDefaultIdentity(0, window_);
        SetTwainScanOptions(0, 0);
        Receiver::images.clear();
        Receiver::files.clear();
        Receiver::failures = Receiver::ended = 0;
    }
    void TearDown() override {
        CloseTwainAcquisition();
        DestroyWindow(window_);
        for (const auto& entry : fs::directory_iterator(config_))
            fs::remove(entry.path());
    }

    // The frame's loop: every message goes to the source first while the manager is open.
    void pumpUntil(const std::function<bool()>& done) {
        // The wait also ends after 30 seconds, and nothing reports that. The caller has to check
        // afterwards that what it waited for did happen.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // Asked again for each message, because handling one may close the manager. A
                // message the source took must not be dispatched a second time.
                if (IsTwainManagerOpen() && TwainProcessMessage(&msg, window_))
                    continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // One scan without the source's window; the acquisition ends after it.
    void acquire(int pixelType, int memory, int file) {
        TwainScanSettings settings;
        // Without its window the source starts scanning by itself, so no click has to be
        // simulated.
        settings.showUI = 0;
        settings.pixelType = pixelType;
        settings.resolution = 50;
        SetTwainScanSettings(settings);
        SetTwainScanOptions(memory, 0);
        // Taken before the start, so an end message that arrives while TwainAcquire is still
        // running counts too.
        const int ended = Receiver::ended;
        ASSERT_EQ(TwainAcquire(window_, kTestName, file), 1);
        pumpUntil([&] { return Receiver::ended > ended; });
        // Also catches a wait that timed out, since the manager would then still be open.
        ASSERT_EQ(IsTwainManagerOpen(), 0);
    }

    Pnm scanimage(const std::string& options) {
        // The output goes into the configuration directory, so TearDown clears it away with the
        // rest.
        const fs::path out = config_ / "reference.pnm";
        const std::string command = "SANE_CONFIG_DIR='" + config_.string() + "' scanimage -d test:0 --format=pnm " +
                                    options + " > '" + out.string() + "' 2>/dev/null";
        // If the command fails, the redirected file is normally left empty and reads as width 0,
        // so a caller has to check the width before it compares pixels.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return readPnm(out);
    }

    fs::path config_;
    HWND window_ = nullptr;
};

TEST_F(TwainSane, BothDevicesAreListedWithTheDefault) {
    HGLOBAL block = GlobalAlloc(GHND, 1024 * 260);
    char defaultName[MAX_PATH] = "";
    ASSERT_EQ(ListTwainSources(block, 260, defaultName, 1024 * 260), 2);
    const char* names = static_cast<const char*>(GlobalLock(block));
    EXPECT_STREQ(names, kTestName);
    EXPECT_STREQ(names + 260, kTestName);
    GlobalUnlock(block);
    GlobalFree(block);
    EXPECT_STREQ(defaultName, kTestName);
    EXPECT_EQ(IsTwainManagerOpen(), 0);
    // Each position selects its own device.
    TW_IDENTITY ids[4];
    ASSERT_EQ(ListTwainSourceIdentities(ids, 4), 2);
    // The names are equal, so the device string in Version.Info is what shows that the two
    // positions lead to different devices.
    EXPECT_STREQ(ids[0].Version.Info, "test:0");
    EXPECT_STREQ(ids[1].Version.Info, "test:1");
    EXPECT_EQ(SelectTwainSource(1), 1);
    EXPECT_EQ(SelectTwainSource(2), 0);
}

TEST_F(TwainSane, NativeAndMemoryTransfersEqualScanimage) {
    const Pnm ref = scanimage("--mode Color --depth 8 --resolution 50");
    ASSERT_GT(ref.width, 0);
    acquire(TWPT_RGB, 0, 0);
    acquire(TWPT_RGB, 1, 0);
    ASSERT_EQ(Receiver::images.size(), 2u);
    EXPECT_EQ(Receiver::failures, 0);
    const Image& native = Receiver::images[0];
    const Image& memory = Receiver::images[1];
    // The sizes are asserted first because the loops below index both buffers by them. The
    // reference is packed, while the bitmap's rows are padded to row() bytes.
    ASSERT_EQ(native.header.biWidth, ref.width);
    ASSERT_EQ(native.header.biHeight, ref.height);
    ASSERT_EQ(native.header.biBitCount, 24);
    // Bottom-up, blue, green, red: the exact pixels of the device.
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(native.bits[size_t(ref.height - 1 - y) * native.row() + x * 3 + (2 - c)],
                          ref.data[(size_t(y) * ref.width + x) * 3 + c])
                    << x << "," << y;
    // The memory transfer arrives top row first as red, green, blue, and is delivered as the native one.
    ASSERT_EQ(memory.header.biWidth, ref.width);
    ASSERT_EQ(memory.header.biHeight, ref.height);
    // Compares the padding at the end of each row as well as the pixels.
    EXPECT_EQ(memory.bits, native.bits);
    // 50 / 0.0254 is 1968.5, and the fraction is cut off.
    EXPECT_EQ(memory.header.biXPelsPerMeter, 1968);  // 50 dots per inch
}

TEST_F(TwainSane, LineArtByMemoryHasWhiteAsColourZero) {
    // Memory transfer runs first here, so the order of the images is the reverse of the test
    // above.
    acquire(TWPT_BW, 1, 0);
    acquire(TWPT_BW, 0, 0);
    ASSERT_EQ(Receiver::images.size(), 2u);
    const Image& memory = Receiver::images[0];
    const Image& native = Receiver::images[1];
    ASSERT_EQ(memory.header.biBitCount, 1);
    ASSERT_EQ(memory.colours.size(), 2u);
    // With white as colour 0, a set bit means black.
    EXPECT_EQ(memory.colours[0].rgbRed, 255);
    EXPECT_EQ(memory.colours[0].rgbGreen, 255);
    EXPECT_EQ(memory.colours[1].rgbBlue, 0);
    EXPECT_EQ(memory.bits, native.bits);
}

TEST_F(TwainSane, FileTransfersAreNumberedInTheTempFolder) {
    acquire(TWPT_GRAY, 0, 1);
    acquire(TWPT_GRAY, 0, 1);
    ASSERT_EQ(Receiver::files.size(), 2u);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    for (const std::string& file : Receiver::files) {
        // A search that may match only at position 0 tests whether the path starts with the temp
        // folder.
        EXPECT_EQ(file.rfind(temp, 0), 0u) << file;
        // A JPEG with its Exif block.
        HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << file;
        unsigned char head[4] = {};
        DWORD done = 0;
        ReadFile(h, head, 4, &done, nullptr);
        CloseHandle(h);
        // FF D8 opens a JPEG. The marker after it ends in E1, the application segment that carries
        // Exif, where a plain JFIF file would have E0.
        EXPECT_EQ(head[0], 0xFF);
        EXPECT_EQ(head[1], 0xD8);
        EXPECT_EQ(head[3], 0xE1);
        // A file left behind would hold its number, and a later run that skipped it would no
        // longer get two numbers in a row.
        DeleteFileA(file.c_str());
    }
    // The second acquisition goes on from the first one's number.
    const auto number = [](const std::string& f) { return std::atoi(f.substr(f.size() - 8, 4).c_str()); };
    // In TMP0007.JPG the last eight characters begin with the four digits, and the three letters
    // before them start eleven from the end.
    EXPECT_EQ(number(Receiver::files[1]), number(Receiver::files[0]) + 1);
    EXPECT_EQ(Receiver::files[0].substr(Receiver::files[0].size() - 11, 3), "TMP");
}

TEST_F(TwainSane, CancellingTheSourceWindowClosesEverythingAndEnablesTheWindow) {
    // The default settings show the source's window. They are set here because acquire() turns the
    // window off and SetUp does not restore that.
    SetTwainScanSettings(TwainScanSettings{});
    ASSERT_EQ(TwainAcquire(window_, kTestName, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(window_));
    HWND dialog = FindWindowA(kSourceDialogClass, nullptr);
    ASSERT_TRUE(dialog);
    // Posted, not sent, so the cancel comes out of the queue in pumpUntil and is offered to
    // TwainProcessMessage first, as a real click's messages would be.
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    pumpUntil([] { return Receiver::ended > 0; });
    EXPECT_EQ(IsTwainManagerOpen(), 0);
    EXPECT_TRUE(IsWindowEnabled(window_));
    // The source's window must be destroyed, not merely hidden.
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(Receiver::images.empty());
}

}  // namespace
