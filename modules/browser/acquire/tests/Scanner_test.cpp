// Scanners through SANE's "test" backend: the device list, a device chosen in
// the device panel acquiring in process, and what is written for each image.
#include "AcquireTestUtil.h"
#include "acquire/AcquireActions.h"
#include "acquire/AcquiredImage.h"
#include "acquire/CardScan.h"
#include "acquire/CompanionWatch.h"
#include "acquire/ScanAcquireCommand.h"
#include "support/ModuleShell.h"
#include "win32/headless_input.h"

#include <dlfcn.h>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

// SANE's test backend itself now and then leaks a block when a scan ends.
// Kept loaded, it can be named, and the leak checker leaves that block alone.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by its fixed name and matches the text after "leak:" against
    // the module, function and source names in each leak's allocation stack. The match by module
    // only works while that library is still mapped when the report is made.
    return "leak:libsane-test.so\n";
}

namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using namespace browser;
using acquire_test::sandbox;
using acquire_test::windowsPath;
using acquire_test::writeFile;

// Nothing reads the flag: its initializer is what counts. It runs before the first test, and
// RTLD_NODELETE keeps the library mapped even after SANE closes its own handle to it.
[[maybe_unused]] const bool g_backendKept =
    dlopen(LH_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE) != nullptr;

struct Decoded {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels;
};

// Decodes the whole file into rows packed without padding. A missing or empty file gives a Decoded
// of zeros, so the callers' checks on width and components fail instead of libjpeg being started
// on no data.
Decoded decodeJpeg(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    Decoded d;
    if (bytes.empty())
        return d;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    // libjpeg reads straight from this buffer and takes no copy, so bytes has to live until the
    // decompressor is destroyed.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output sizes are final only once jpeg_start_decompress has run, so the pixel buffer
    // cannot be sized any earlier.
    d.width = static_cast<int>(cinfo.output_width);
    d.height = static_cast<int>(cinfo.output_height);
    d.components = cinfo.output_components;
    d.pixels.resize(static_cast<size_t>(d.width) * d.height * d.components);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the
        // next row. With a width of 100 and 3 components, scanline 2 starts at byte 600.
        unsigned char* row = d.pixels.data() + size_t(cinfo.output_scanline) * d.width * d.components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return d;
}

// scanimage's P6 output of the same device.
Decoded readPnm(const fs::path& path) {
    // A file that does not start with P6 gives width 0, which the caller asserts against before it
    // compares any pixels.
    std::ifstream in(path, std::ios::binary);
    // Reads the next header word. A word starting with '#' opens a comment, so the rest of its
    // line is dropped and the next word is tried.
    auto token = [&in] {
        std::string t;
        while (in >> t && t[0] == '#')
            std::getline(in, t);
        return t;
    };
    Decoded d;
    if (token() != "P6")
        return d;
    d.width = std::atoi(token().c_str());
    d.height = std::atoi(token().c_str());
    // The maximum sample value is read past and not used; the reference is asked for with depth 8,
    // so each sample is one byte.
    token();
    // Exactly one whitespace byte parts the header from the samples. Skipping whitespace in
    // general would also swallow leading samples that happen to be 0x20 or 0x0A and shift every
    // pixel after them.
    in.get();
    d.components = 3;
    d.pixels.assign(std::istreambuf_iterator<char>(in), {});
    return d;
}

// The owner window writes each image as the main screen does.
struct Owner {
    // The window procedure is a plain callback without an object, so what it uses and records is
    // static. It therefore outlives a test, and SetUp has to reset it for the next one.
    static inline AcquireNaming naming;
    // Paths of the images OnAcquiredImage reported as written, in order of arrival.
    static inline std::vector<std::string> written;
    static inline int failures = 0;
    // Bits per pixel of each image that arrived as a bitmap. An image handed over as a file adds
    // no entry, which is how the tests tell the two kinds of transfer apart.
    static inline std::vector<int> depths;
    static inline std::vector<std::string> ended;  // each 1137's file, "" for none
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == kMsgScanImage) {
            if (wp) {
                // The header is read and the block unlocked before the same handle goes to
                // OnAcquiredImage below.
                auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(reinterpret_cast<HGLOBAL>(wp)));
                depths.push_back(h ? h->biBitCount : 0);
                GlobalUnlock(reinterpret_cast<HGLOBAL>(wp));
            }
            std::string path;
            if (OnAcquiredImage(reinterpret_cast<HGLOBAL>(wp), naming, &path, reinterpret_cast<HGLOBAL>(lp)))
                written.push_back(path);
            return 0;
        }
        if (m == kMsgScanFailed) {
            ++failures;
            return 0;
        }
        if (m == kMsgScanEnded) {
            // The text is copied into the vector here, so the tests can read it long after the
            // message has been answered.
            ended.push_back(lp ? reinterpret_cast<const char*>(lp) : "");
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
};

class Scanner : public ::testing::Test {
protected:
    void SetUp() override {
        // SANE_CONFIG_DIR must be set before the tests start, as its value goes straight into a
        // path. SANE looks for its configuration in the same folder.
        config_ = std::getenv("SANE_CONFIG_DIR");
        fs::create_directories(config_);
        // Naming only the test backend keeps real scanners attached to the machine out of the
        // device list, so the tests can count on exactly two devices.
        writeFile(config_ / "dll.conf", "test\n");
        writeFile(config_ / "test.conf", "number_of_devices 2\ntest-picture \"Color pattern\"\n");
        char library[MAX_PATH];
        GetModuleFileNameA(nullptr, library, MAX_PATH);
        std::string folder = library;
        // Puts LhRes.dll beside the running program. If the path had no backslash, rfind would
        // give npos, adding 1 would wrap to 0, and the bare file name would be left.
        folder = folder.substr(0, folder.rfind('\\') + 1) + "LhRes.dll";
        ResLibrary::Load(folder.c_str());
        WNDCLASSA wc{};
        wc.lpfnWndProc = Owner::proc;
        wc.lpszClassName = "AcquireOwner";
        // The class stays registered for the life of the process, so from the second test on this
        // call fails and the first registration goes on serving. That is why its result is not
        // checked.
        RegisterClassA(&wc);
        owner_ = CreateWindowExA(0, "AcquireOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
        target_ = sandbox() / "scans";
        // The scans folder must not exist when a test starts: the expected numbers begin at
        // Sample_0, and the refusal test checks that no folder was made.
        fs::remove_all(target_);
        Owner::naming = AcquireNaming{};
        lstrcpynA(Owner::naming.format, "JPEG", MAX_PATH);
        lstrcpynA(Owner::naming.folder, windowsPath(target_).c_str(), MAX_PATH);
        Owner::written.clear();
        Owner::depths.clear();
        Owner::ended.clear();
        Owner::failures = 0;
        headless::clearPromptCalls();
    }
    // Watching and the acquisition session both work with owner_, so they are ended before that
    // window is destroyed. The resource library goes after them, and the configuration folder is
    // emptied but kept.
    void TearDown() override {
        StopWatchingCompanions();
        CloseTwainAcquisition();
        DestroyWindow(owner_);
        ResLibrary::Unload();
        for (const auto& entry : fs::directory_iterator(config_))
            fs::remove(entry.path());
    }

    // The owner's loop: messages go to the open session first.
    void pumpUntil(const std::function<bool()>& done, int seconds = 20) {
        // Returns nothing about a timeout: the wait simply ends, and the caller's own checks show
        // whether the condition was met. The condition is tested between rounds, after the message
        // queue has been drained.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // A message the session has taken must not be dispatched a second time to its
                // window.
                if (TwainProcessMessage(&msg, msg.hwnd))
                    continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Chooses a device as the panel would, without the source's window and at 50 dpi. The result
    // only tells how the choice was taken; the pictures arrive later as messages, so callers pump
    // until the manager is closed. The index must be below devices.Count().
    DeviceChoice choose(DeviceList& devices, int index, int pixelType, int fileTransfer = 0) {
        DeviceChoiceContext context;
        context.fileTransfer = fileTransfer;
        context.owner = owner_;
        context.devices = &devices;
        // Owner::proc names the arriving pictures with the same record, so the folder checked at
        // the choice is also the one written to.
        context.naming = Owner::naming;
        context.scan.showUI = 0;
        context.scan.pixelType = pixelType;
        context.scan.resolution = 50;
        return OnDeviceChosen(context, devices.At(index)->name.c_str());
    }

    // The first test device, scanned without its window into "companion scans".
    static ScanAcquireRequest companionRequest(const char* prefix) {
        ScanAcquireRequest request;
        request.source = "Noname frontend-tester";
        request.format = "JPEG";
        // The folder ends in a backslash, so a test can append a file name to it directly. SetUp
        // clears only the scans folder, so each test that scans into this one uses its own prefix
        // and can expect the number 0.
        request.folder = windowsPath(sandbox() / "companion scans") + "\\";
        request.prefix = prefix;
        request.showUI = 0;
        return request;
    }

    // The program scans through SANE's test backend, whose reader thread is
    // stopped by the backend at the end of a frame and now and then leaves its
    // line buffer (about 28 KB) behind. The backend would be unloaded before
    // the leak report, leaving that block unnamed: the companion starts with
    // the backend preloaded, so that it stays mapped, and a suppression names
    // that block alone. Everything else the companion leaks is still reported.
    static PROCESS_INFORMATION startCompanion(const ScanAcquireRequest& request) {
        const fs::path program = LH_SCANACQUIRE;
        std::string line = BuildScanAcquireCommandLine((windowsPath(program.parent_path()) + "\\").c_str(), request);
        PROCESS_INFORMATION process{};
        // No command line could be formed. The zeroed result has a null hProcess, as a failed
        // start below does, and callers assert on it.
        if (line.empty())
            return process;
        const fs::path suppressions = sandbox() / "companion.supp";
        writeFile(suppressions, "leak:libsane-test.so\n");
        struct Setting {
            const char* name;
            std::string added;
            std::string saved;
            bool had = false;
        } settings[] = {
            {"LD_PRELOAD", LH_SANE_BACKEND_DIR "/libsane-test.so.1", {}, false},
            // The preloaded backend comes before the sanitizer's runtime in the list.
            {"ASAN_OPTIONS", "verify_asan_link_order=0", {}, false},
            {"LSAN_OPTIONS", "suppressions=" + suppressions.string(), {}, false},
        };
        for (auto& s : settings) {
            const char* value = std::getenv(s.name);
            // Unset and empty are kept apart, so the restore at the end can remove a variable that
            // was not there before.
            s.had = value != nullptr;
            s.saved = value ? value : "";
            // Libraries in LD_PRELOAD are parted by a space here, sanitizer options by a colon. An
            // ASAN_OPTIONS of "detect_leaks=1" becomes "detect_leaks=1:verify_asan_link_order=0",
            // so settings made outside stay in force.
            const char separator = std::string_view(s.name) == "LD_PRELOAD" ? ' ' : ':';
            setenv(s.name, (s.saved.empty() ? s.added : s.saved + separator + s.added).c_str(), 1);
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // CreateProcessA takes a writable command line, so it gets its own buffer with a
        // terminating zero.
        std::vector<char> command(line.begin(), line.end());
        command.push_back('\0');
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                            &startup, &process))
            process = PROCESS_INFORMATION{};
        // The child received its environment when it was created, so the test process can have its
        // own values back at once, whether or not the start succeeded.
        for (auto& s : settings) {
            if (s.had)
                setenv(s.name, s.saved.c_str(), 1);
            else
                unsetenv(s.name);
        }
        return process;
    }

    static DWORD exitCodeOf(const PROCESS_INFORMATION& process) {
        // Stays 99 when the program has not ended within 60 seconds, which differs from the codes
        // the tests expect, 0 and 3. Both handles are closed here, so the record must not be used
        // again.
        DWORD code = 99;
        if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    }

    fs::path config_, target_;
    HWND owner_ = nullptr;
};

}  // namespace

TEST_F(Scanner, BothTestDevicesAreListedOnceEach) {
    DeviceList devices;
    char drive[MAX_PATH];
    OnDeviceChange(&devices, 0, drive);
    // The second refresh finds the same devices again and must not add them twice.
    OnDeviceChange(&devices, 0, drive);
    ASSERT_EQ(devices.Count(), 2);
    EXPECT_EQ(devices.At(0)->kind, kDeviceTwain);
    EXPECT_EQ(devices.At(1)->kind, kDeviceTwain);
    EXPECT_NE(devices.At(0)->name, devices.At(1)->name);
    EXPECT_EQ(devices.At(0)->name, "Noname frontend-tester");
}

TEST_F(Scanner, TheSecondDeviceOfAModelOpensAsItself) {
    DeviceList devices;
    OnDeviceChange(&devices, 0, nullptr);
    ASSERT_EQ(devices.Count(), 2);
    EXPECT_EQ(devices.At(1)->name, "Noname frontend-tester (2)");
    // The shown name and the SANE name are kept apart: two scanners of one model get a number in
    // the shown name, while the device field tells which one to open.
    EXPECT_EQ(devices.At(0)->device, "test:0");
    EXPECT_EQ(devices.At(1)->device, "test:1");
    // Each entry opens its own device; the shown name alone matches no source.
    for (int index : {1, 0}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(choose(devices, index, TWPT_GRAY), kChoiceScan);
        pumpUntil([] { return !IsTwainManagerOpen(); });
    }
    EXPECT_EQ(Owner::written.size(), 2u);
    EXPECT_EQ(Owner::failures, 0);
}

TEST_F(Scanner, LineArtIsWrittenAsGreyUnderFreeSampleNames) {
    DeviceList devices;
    OnDeviceChange(&devices, 0, nullptr);
    ASSERT_GE(devices.Count(), 1);
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_EQ(choose(devices, 0, TWPT_BW), kChoiceScan);
        // The session must be closed before the next device is chosen; the second scan then finds
        // Sample_0 taken and goes on to Sample_1.
        pumpUntil([] { return !IsTwainManagerOpen(); });
    }
    ASSERT_EQ(Owner::written.size(), 2u);
    // The pictures arrive with one bit per pixel, and the decoded file below has a single grey
    // component.
    EXPECT_EQ(Owner::depths, (std::vector<int>{1, 1}));
    EXPECT_EQ(Owner::written[0], windowsPath(target_) + "\\Sample_0.JPEG");
    EXPECT_EQ(Owner::written[1], windowsPath(target_) + "\\Sample_1.JPEG");
    // Each acquisition's end names the file it wrote, not the one before.
    EXPECT_EQ(Owner::ended, Owner::written);
    Decoded grey = decodeJpeg(target_ / "Sample_0.JPEG");
    EXPECT_EQ(grey.components, 1);
    EXPECT_GT(grey.width, 0);
    EXPECT_EQ(Owner::failures, 0);
}

TEST_F(Scanner, ColourPatternMatchesScanimage) {
    // Kept in the configuration folder so that TearDown removes it with the rest.
    const fs::path reference = config_ / "reference.pnm";
    const std::string command = "SANE_CONFIG_DIR='" + config_.string() +
                                "' scanimage -d test:0 --format=pnm --mode Color --depth 8 --resolution 50 > '" +
                                reference.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Decoded ref = readPnm(reference);
    ASSERT_GT(ref.width, 0);

    DeviceList devices;
    OnDeviceChange(&devices, 0, nullptr);
    ASSERT_EQ(choose(devices, 0, TWPT_RGB), kChoiceScan);
    pumpUntil([] { return !IsTwainManagerOpen(); });
    ASSERT_EQ(Owner::written.size(), 1u);
    EXPECT_EQ(Owner::depths, (std::vector<int>{24}));
    Decoded got = decodeJpeg(target_ / "Sample_0.JPEG");
    ASSERT_EQ(got.width, ref.width);
    ASSERT_EQ(got.height, ref.height);
    ASSERT_EQ(got.components, 3);
    // JPEG keeps each 8 x 8 block's average colour while it blurs the
    // pattern's one-pixel lines (and halves colour detail): blocks are compared.
    int worst = 0;
    // Only whole blocks are compared. For a width of 100 the last block starts at 88, because 96 +
    // 8 is past the edge, so the final four columns are left out.
    for (int by = 0; by + 8 <= ref.height; by += 8)
        for (int bx = 0; bx + 8 <= ref.width; bx += 8)
            for (int c = 0; c < 3; ++c) {
                int a = 0, b = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) {
                        // Both pictures have the same size and three components by now, so one
                        // index serves both. For a width of 100, y 2, x 5 and channel 1 it is (200
                        // + 5) * 3 + 1 = 616.
                        size_t i = (size_t(y) * ref.width + x) * 3 + c;
                        a += ref.pixels[i];
                        b += got.pixels[i];
                    }
                // The difference of two sums over 64 pixels, divided by 64, is the difference of
                // the averages, rounded down. A difference of 831 gives 12 and passes, 832 gives
                // 13 and fails.
                worst = std::max(worst, std::abs(a - b) / 64);
            }
    EXPECT_LE(worst, 12);
    // Its top-left corner is the pattern's grey frame, in the right channels.
    EXPECT_NEAR(got.pixels[0], ref.pixels[0], 4);
}

// The scanner's transfer files in the temp folder.
std::vector<std::string> transferFiles() {
    char temp[MAX_PATH];
    // The path comes back with a trailing backslash, so the pattern can be appended as it is.
    // Every file matching it is listed, whoever made it.
    GetTempPathA(MAX_PATH, temp);
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((std::string(temp) + "TMP*.JPG").c_str(), &entry);
    // No match at all is reported through the handle, and the list is empty.
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do
        found.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

// A JPEG starts with FF D8, and FF E1 next marks an APP1 segment, the one Exif uses. libjpeg's own
// files normally start with a JFIF segment, FF E0, so APP1 here shows that the scanner's file was
// kept and not encoded anew. A file shorter than four bytes leaves zeros and gives false.
bool hasExifBlock(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[4] = {};
    in.read(reinterpret_cast<char*>(head), 4);
    return head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && head[3] == 0xE1;
}

TEST_F(Scanner, FileTransfersAreSavedIntoTheTargetAsTheScannerWroteThem) {
    DeviceList devices;
    OnDeviceChange(&devices, 0, nullptr);
    ASSERT_GE(devices.Count(), 1);
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_EQ(choose(devices, 0, TWPT_GRAY, 1), kChoiceScan);
        pumpUntil([] { return !IsTwainManagerOpen(); });
    }
    EXPECT_EQ(Owner::written, (std::vector<std::string>{windowsPath(target_) + "\\Sample_0.JPEG",
                                                        windowsPath(target_) + "\\Sample_1.JPEG"}));
    EXPECT_TRUE(Owner::depths.empty()) << "a picture came as a bitmap";
    EXPECT_EQ(Owner::ended, Owner::written);
    EXPECT_TRUE(hasExifBlock(target_ / "Sample_0.JPEG"));
    EXPECT_EQ(decodeJpeg(target_ / "Sample_1.JPEG").components, 1);
    // Each transfer file was taken in, none stays behind.
    EXPECT_EQ(transferFiles(), std::vector<std::string>{});

    // The companion program asks for file transfer the same way.
    ScanAcquireRequest request = companionRequest("by file");
    request.fileTransfer = 1;
    PROCESS_INFORMATION process = startCompanion(request);
    ASSERT_TRUE(process.hProcess);
    EXPECT_EQ(exitCodeOf(process), 0u);
    EXPECT_TRUE(hasExifBlock(sandbox() / "companion scans" / "by file_0.JPEG"));
    EXPECT_EQ(transferFiles(), std::vector<std::string>{});
}

TEST_F(Scanner, AnUnwritableTargetIsRefusedWithItsMessage) {
    // A folder that cannot be made: a file stands where its parent should be.
    writeFile(sandbox() / "plainfile", "x");
    std::vector<std::string> texts;
    // Answers each message box with OK, so no prompt waits for a user, and keeps its text. The
    // hook refers to the local texts, so it is taken out again before the test ends.
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        texts.push_back(call.text);
        return IDOK;
    });
    DeviceList devices;
    OnDeviceChange(&devices, 0, nullptr);
    struct Case {
        std::string folder;
    } cases[] = {{windowsPath(sandbox() / "plainfile") + "\\scans"}, {"C"}, {windowsPath(target_) + "\\" + std::string(240, 'x')}};
    for (const Case& c : cases) {
        texts.clear();
        lstrcpynA(Owner::naming.folder, c.folder.c_str(), MAX_PATH);
        EXPECT_EQ(choose(devices, 0, TWPT_BW), kChoiceRefused) << c.folder;
        char format[1024];
        ResLibrary::LoadString(7011, format, sizeof format);
        char expected[1400];
        // The expected text is built from the record's folder and not from the case's, because
        // lstrcpynA cuts a path to MAX_PATH - 1 characters and the message shows what the record
        // holds.
        std::snprintf(expected, sizeof expected, format, Owner::naming.folder);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], expected);
    }
    EXPECT_FALSE(IsTwainManagerOpen());
    headless::setAnswerHook({});
    // The third case lies below target_, so this also shows that a refusal leaves no parent folder
    // behind.
    EXPECT_FALSE(fs::exists(target_));
}

TEST_F(Scanner, TheCompanionProgramWritesWhatItAcquires) {
    ScanAcquireRequest request = companionRequest("scan one");
    PROCESS_INFORMATION process = startCompanion(request);
    ASSERT_TRUE(process.hProcess);
    EXPECT_EQ(exitCodeOf(process), 0u);
    Decoded written = decodeJpeg(sandbox() / "companion scans" / "scan one_0.JPEG");
    EXPECT_GT(written.width, 0);

    // A source it cannot open ends the program with its own code and no file.
    request.source = "No such scanner";
    request.prefix = "none";
    process = startCompanion(request);
    ASSERT_TRUE(process.hProcess);
    // The program's code for a source that does not open; 0 stands for a finished scan.
    EXPECT_EQ(exitCodeOf(process), 3u);
    EXPECT_FALSE(fs::exists(sandbox() / "companion scans" / "none_0.JPEG"));
}

TEST_F(Scanner, TheCompanionsEndReachesTheOwnerWithItsLastFile) {
    ScanAcquireRequest request = companionRequest("watched");
    PROCESS_INFORMATION process = startCompanion(request);
    ASSERT_TRUE(process.hProcess);
    // The report's path is derived from the process id, so it is taken while the process record is
    // at hand and checked for removal after the end message has come.
    const std::string report = CompanionReportPath(process.dwProcessId);
    CloseHandle(process.hThread);
    // From here on the test leaves the process handle to the watcher and closes only the thread
    // handle itself.
    WatchCompanion(owner_, process.hProcess);
    // A failure ends the wait as well, so a scan that goes wrong shows in the checks below without
    // using up the 60 seconds.
    pumpUntil([] { return !Owner::ended.empty() || Owner::failures; }, 60);
    EXPECT_EQ(Owner::ended, std::vector<std::string>{request.folder + "watched_0.JPEG"});
    EXPECT_EQ(Owner::failures, 0);
    EXPECT_EQ(PollCompanions(), 0);
    // The program's report is read once and removed.
    EXPECT_EQ(GetFileAttributesA(report.c_str()), INVALID_FILE_ATTRIBUTES);

    // A source that does not open is a failure, not an end with nothing.
    Owner::ended.clear();
    request.source = "No such scanner";
    process = startCompanion(request);
    ASSERT_TRUE(process.hProcess);
    CloseHandle(process.hThread);
    WatchCompanion(owner_, process.hProcess);
    pumpUntil([] { return !Owner::ended.empty() || Owner::failures; }, 60);
    EXPECT_EQ(Owner::failures, 1);
    EXPECT_TRUE(Owner::ended.empty());
}

TEST_F(Scanner, ACommandTooLongForTheScanningProgramNamesTheDeviceAndLeavesNoFolder) {
    DeviceList devices;
    // A name the scanning program is asked for, so long that its command cannot be formed.
    const std::string name = "EPSON " + std::string(230, 'x');
    // The name is 6 + 230 = 236 characters long. The device is put into the list by hand, since
    // OnDeviceChosen is given a name and no scanner is needed for a command that is never run.
    ASSERT_EQ(devices.AddDevice(name.c_str(), kDeviceTwain), 1);
    const fs::path made = sandbox() / "long scans";
    DeviceChoiceContext context;
    context.owner = owner_;
    context.devices = &devices;
    lstrcpynA(context.naming.format, "JPEG", MAX_PATH);
    lstrcpynA(context.naming.folder, windowsPath(made).c_str(), MAX_PATH);
    lstrcpynA(context.naming.prefix, "p", MAX_PATH);
    headless::clearPromptCalls();
    EXPECT_EQ(OnDeviceChosen(context, name.c_str()), kChoiceTooLong);
    EXPECT_FALSE(fs::exists(made)) << "the folder made for the scan stays";
    std::vector<std::string> told;
    // The headless layer records other kinds of prompt too, so only message boxes are counted.
    for (const auto& call : headless::promptCalls())
        if (call.kind == headless::PromptKind::MessageBox)
            told.push_back(call.text);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(name), std::string::npos) << told[0];
}
