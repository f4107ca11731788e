// Scanning through the source manager with SANE's "test" backend: the source
// list, native, memory and file transfers against scanimage's output of the
// same device, the source's own window, and finding the manager by ordinal.
#include "Identity.h"
#include "SourceDialog.h"
#include "twain/twain.h"
#include "win32.h"
#include "win32/headless.h"

#include <dlfcn.h>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// SANE's test backend itself now and then leaks a block when a scan ends.
// Kept loaded, it can be named, and the leak checker leaves that block alone.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

// This runs during static initialisation, before any test opens a manager. RTLD_NODELETE keeps the
// library mapped through every later dlclose, so it still has a name when leaks are reported at
// exit.
[[maybe_unused]] const bool g_backendKept =
    dlopen(LH_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE) != nullptr;

// Vendor and model joined by one blank. With 22 characters it fits a product name field uncut, so
// the same text serves to list, open and recognise the source.
const char* const kTestName = "Noname frontend-tester";  // "vendor model"

// A picture as scanimage wrote it: rows from the top, packed without padding between them. The
// transfers pad their rows, so they are compared row by row and not as one block.
struct Pnm {
    int width = 0, height = 0;
    bool bitmap = false;  // P4: one bit a pixel, 1 black; else P6 red, green, blue
    std::vector<uint8_t> data;
    // One-bit rows fill up to a whole byte: a width of 98 takes 105 / 8 = 13 bytes, against 294
    // bytes in colour.
    size_t rowBytes() const { return bitmap ? size_t(width + 7) / 8 : size_t(width) * 3; }
};

// Reads scanimage's P6 or P4 output (its header carries comment lines).
Pnm readPnm(const std::string& path) {
    // A file that is missing or empty yields empty words, which atoi turns into 0. The caller
    // therefore has to check the width before it uses the picture.
    std::ifstream in(path, std::ios::binary);
    // Reads the next header word. A word that begins with # discards the rest of its line, and
    // reading goes on with the line after it.
    auto token = [&in] {
        std::string t;
        while (in >> t && t[0] == '#')
            std::getline(in, t);
        return t;
    };
    Pnm p;
    const std::string magic = token();
    p.bitmap = magic == "P4";
    p.width = std::atoi(token().c_str());
    p.height = std::atoi(token().c_str());
    // P4 has no such field; reading a word there would swallow pixel bytes.
    if (!p.bitmap)
        token();  // the largest value
    // Exactly one whitespace byte separates header and pixels. Skipping more would lose pixels
    // that happen to have the value of a blank or a line end.
    in.get();
    p.data.assign(std::istreambuf_iterator<char>(in), {});
    return p;
}

// The temporary stream closes at the end of the statement, so the text is written out before
// anything else reads the file. Earlier contents are replaced.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Copies the value out of the block, so that it outlives the handle, which the caller still has to
// free. T must be trivially copyable and no larger than the block.
template <class T>
T fromHandle(TW_HANDLE h) {
    T value;
    std::memcpy(&value, GlobalLock(h), sizeof value);
    GlobalUnlock(h);
    return value;
}

// Plays the application's side of a TWAIN session. A test opens the manager and then the source,
// sets capabilities, enables the source, and pumps messages until a picture is ready. It then
// transfers the picture, ends the transfer, waits for the request to close, disables the source
// and closes both in reverse order. The helpers share app_, the caller's identity in each request,
// and source_, which the open call completes and later calls pass back.
class SaneScan : public ::testing::Test {
protected:
    // SANE reads its configuration folder once per process: the tests fill and
    // empty the sandbox's folder rather than pointing elsewhere.
    void SetUp() override {
        // The variable has to be set before the tests start, because a path cannot be made from a
        // null pointer. The folder it names is emptied after each test, so it must hold nothing
        // worth keeping.
        config_ = std::getenv("SANE_CONFIG_DIR");
        fs::create_directories(config_);
        writeFile(config_ / "dll.conf", "test\n");
        // A fixed test picture gives the same pixels on every scan, which the byte comparison with
        // scanimage needs.
        writeFile(config_ / "test.conf", "number_of_devices 1\ntest-picture \"Color pattern\"\n");
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "SaneScanParent";
        // The result is not checked: when several tests share a process, the name is already
        // registered from the second one on, and that class serves as well.
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "SaneScanParent", "Acquire", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                  nullptr, nullptr, nullptr, nullptr);
        std::strcpy(app_.ProductName, "Scan test");
        app_.ProtocolMajor = 1;
        app_.ProtocolMinor = 7;
        app_.SupportedGroups = DF_APP_GROUPS;
    }
    void TearDown() override {
        DestroyWindow(parent_);
        // Also removes the reference picture and the text file that tests put here, so that the
        // next test starts from what SetUp writes.
        for (const auto& entry : fs::directory_iterator(config_))
            fs::remove(entry.path());
    }

    // A null dest addresses the manager itself; &source_ addresses the open source.
    TW_UINT16 dsm(TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return DSM_Entry(&app_, dest, group, dat, msg, data);
    }
    // Asks why the last call failed, so it belongs directly after that call. Pass the source to
    // read its own condition, nothing to read the manager's.
    TW_UINT16 condition(TW_IDENTITY* dest = nullptr) {
        TW_STATUS s{};
        dsm(dest, DG_CONTROL, DAT_STATUS, MSG_GET, &s);
        return s.ConditionCode;
    }
    // The window handle is passed by address, as DAT_PARENT expects. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void openManager() { ASSERT_EQ(dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent_), TWRC_SUCCESS); }
    void closeManager() { EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_SUCCESS); }

    void openSource() {
        openManager();
        // Clears the Id left from an earlier round and leaves the SANE name in Version.Info empty,
        // so that the product name alone picks the source.
        std::memset(&source_, 0, sizeof source_);
        std::strcpy(source_.ProductName, kTestName);
        ASSERT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_), TWRC_SUCCESS);
    }
    void closeSource() {
        EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_SUCCESS);
        closeManager();
    }

    // Sets one capability value; the container belongs to the application and is freed here after
    // the call. A TWTY_FIX32 item is passed as a plain number: 50 puts 50 in the low 16 bits,
    // which on a little-endian machine are the Whole part, and 0 in Frac. A fractional or negative
    // value would need packing first.
    void setOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item) {
        TW_CAPABILITY c{cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
        *static_cast<TW_ONEVALUE*>(GlobalLock(c.hContainer)) = {type, item};
        GlobalUnlock(c.hContainer);
        EXPECT_EQ(dsm(&source_, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c), TWRC_SUCCESS) << cap;
        GlobalFree(c.hContainer);
    }
    // Leaves the choice of container to the source and then insists on a single value. The source
    // allocates the container, and the caller has to free it, which happens once the value is
    // copied.
    TW_UINT32 current(TW_UINT16 cap) {
        TW_CAPABILITY c{cap, TWON_DONTCARE16, nullptr};
        EXPECT_EQ(dsm(&source_, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &c), TWRC_SUCCESS);
        EXPECT_EQ(c.ConType, TWON_ONEVALUE);
        const auto v = fromHandle<TW_ONEVALUE>(c.hContainer);
        GlobalFree(c.hContainer);
        return v.Item;
    }
    std::vector<TW_UINT16> enumerated(TW_UINT16 cap) {
        TW_CAPABILITY c{cap, TWON_ENUMERATION, nullptr};
        EXPECT_EQ(dsm(&source_, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c), TWRC_SUCCESS);
        EXPECT_EQ(c.ConType, TWON_ENUMERATION);
        const auto* e = static_cast<const TW_ENUMERATION*>(GlobalLock(c.hContainer));
        EXPECT_EQ(e->ItemType, TWTY_UINT16);
        // NumItems counts items, not bytes. ItemList is a byte array, hence the copy of two bytes
        // for each item; that is right only for the 16-bit type checked before.
        std::vector<TW_UINT16> items(e->NumItems);
        std::memcpy(items.data(), e->ItemList, items.size() * 2);
        GlobalUnlock(c.hContainer);
        GlobalFree(c.hContainer);
        return items;
    }

    // Without the interface the scan begins by itself; with it the source's window waits for the
    // user. Capabilities have to be set before this call.
    void enable(bool showUI) {
        TW_USERINTERFACE ui{TW_BOOL(showUI), 0, parent_};
        ASSERT_EQ(dsm(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    }
    void disable() {
        // The 255 is neither TRUE nor FALSE; disabling is expected to succeed with it all the
        // same.
        TW_USERINTERFACE ui{255, 0, parent_};
        EXPECT_EQ(dsm(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    }

    // Passes the window's messages through the source, as the application's loop does,
    // until the source announces something.
    TW_UINT16 waitForEvent() {
        // The steady clock is unaffected by changes to the system time. The limit turns a scan
        // that never reports into a failed check instead of a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TW_EVENT event{&msg, MSG_NULL};
                // Each message is offered to the source first. TWRC_DSEVENT means the source has
                // dealt with it, so it must not be dispatched again. TWMessage may still be
                // MSG_NULL then, for input to the source's window that announces nothing.
                if (dsm(&source_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT) {
                    if (event.TWMessage != MSG_NULL)
                        return event.TWMessage;
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            // The queue is empty at this point; the pause keeps the loop from using a whole
            // processor while the scan runs.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Time ran out. Callers compare with the message they expect, so this fails their check.
        return MSG_NULL;
    }

    TW_UINT16 endTransfer() {
        // The count starts at 99, so a 0 returned from here was written by the source and is not a
        // leftover.
        TW_PENDINGXFERS p{99, 0};
        EXPECT_EQ(dsm(&source_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p), TWRC_SUCCESS);
        return p.Count;
    }

    // Scans the same device with a separate program and returns its picture as the reference. Both
    // read the same configuration folder. The paths stand in single quotes in the shell command,
    // so they must not contain one themselves.
    Pnm scanimage(const std::string& options) {
        const std::string out = (config_ / "reference.pnm").string();
        const std::string command = "SANE_CONFIG_DIR='" + config_.string() + "' scanimage -d test:0 --format=pnm " +
                                    options + " > '" + out + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return readPnm(out);
    }

    fs::path config_;
    HWND parent_ = nullptr;
    TW_IDENTITY app_{};
    TW_IDENTITY source_{};
};

}  // namespace

TEST_F(SaneScan, ListsTheDevicesUnderTheirCutNames) {
    // Replaces the single device from SetUp before the manager opens and looks for devices.
    writeFile(config_ / "test.conf", "number_of_devices 2\n");
    openManager();
    TW_IDENTITY id;
    // Filling with x leaves no zero bytes behind, so the text comparisons hold only if the manager
    // terminates each field itself.
    std::memset(&id, 'x', sizeof id);
    ASSERT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_SUCCESS);
    EXPECT_STREQ(id.ProductName, kTestName);
    EXPECT_STREQ(id.Manufacturer, "Noname");
    EXPECT_STREQ(id.ProductFamily, "virtual device");
    // Ids count from 1 in list order, which leaves 0 free to mean no source in the tests.
    EXPECT_EQ(id.Id, 1u);
    ASSERT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_SUCCESS);
    EXPECT_EQ(id.Id, 2u);
    EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_ENDOFLIST);
    // With nothing chosen by a user, the default is the first device, whatever the listing reached
    // before.
    ASSERT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
    EXPECT_EQ(id.Id, 1u);
    closeManager();
}

TEST_F(SaneScan, DevicesOfOneModelOpenByTheirSaneName) {
    writeFile(config_ / "test.conf", "number_of_devices 2\n");
    openManager();
    TW_IDENTITY listed[2];
    ASSERT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &listed[0]), TWRC_SUCCESS);
    ASSERT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &listed[1]), TWRC_SUCCESS);
    // Both devices have the same product name; the SANE name carried in Version.Info is what tells
    // them apart.
    EXPECT_STREQ(listed[0].Version.Info, "test:0");
    EXPECT_STREQ(listed[1].Version.Info, "test:1");
    // The SANE name is tried before the product name. The number in opened is the expected Id, and
    // one less is the index in listed: 2 stands for listed[1], which is test:1.
    struct Case {
        const char* product;
        const char* saneName;
        TW_UINT32 opened;  // 0: none
    } cases[] = {
        {kTestName, "test:1", 2},
        {kTestName, "test:0", 1},
        {"", "test:1", 2},
        // A SANE name no device has leaves the product name to decide.
        {kTestName, "test:9", 1},
        {"Other model", "test:9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saneName);
        TW_IDENTITY id{};
        std::strcpy(id.ProductName, c.product);
        std::strcpy(id.Version.Info, c.saneName);
        if (!c.opened) {
            EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id), TWRC_FAILURE);
            // Read before any other call, since a later one could replace the condition.
            EXPECT_EQ(condition(), TWCC_NODS);
            continue;
        }
        ASSERT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id), TWRC_SUCCESS);
        EXPECT_EQ(id.Id, c.opened);
        EXPECT_STREQ(id.Version.Info, listed[c.opened - 1].Version.Info);
        // Each round closes its source, so that the next starts with none open.
        EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &id), TWRC_SUCCESS);
    }
    closeManager();
}

TEST(SourceNames, AreCutToTheirFieldsAndTerminated) {
    // A TW_STR32 has 34 bytes: 33 of text and a terminator. The joined name of the fourth device
    // has 39 bytes and keeps 33, ending after Name. In the last case 31 letters and a blank make
    // 32 bytes, and the two-byte character would need the terminator's place.
    struct Case {
        lhtwain::DeviceInfo device;
        std::string name;
    } cases[] = {
        {{"a:0", "Vendor", "Model", "flatbed"}, "Vendor Model"},
        {{"a:1", "", "Model", "flatbed"}, "Model"},
        {{"a:2", "Vendor", "", "flatbed"}, "Vendor"},
        {{"a:3", "Manufacturer", "Very Long Model Name 12345", ""}, "Manufacturer Very Long Model Name"},
        // 32 bytes, then a two-byte character that would end past the field: left out whole.
        {{"a:4", std::string(31, 'v'), "\xC3\xA9", ""}, std::string(31, 'v') + " "},
    };
    for (const Case& c : cases) {
        TW_STR32 field;
        std::memset(field, 'x', sizeof field);
        lhtwain::copyField(field, lhtwain::productName(c.device));
        EXPECT_STREQ(field, c.name.c_str());
        // The last byte has to be zero for short names as well; with the x filling, this shows
        // that it was written.
        EXPECT_EQ(field[33], '\0');
    }
}

TEST_F(SaneScan, AMissingOrEmptiedConfigurationListsNoSource) {
    // Both rounds run in one process, and the second writes the file that the first removed.
    // Opening the manager succeeds in both; only the list of sources is empty.
    for (const char* how : {"missing", "emptied"}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "missing")
            fs::remove(config_ / "dll.conf");
        else
            writeFile(config_ / "dll.conf", "");
        openManager();
        TW_IDENTITY id{};
        EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_ENDOFLIST);
        EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_FAILURE);
        // A name that would open with the usual configuration is refused here because its device
        // is not listed.
        std::strcpy(id.ProductName, kTestName);
        EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id), TWRC_FAILURE);
        EXPECT_EQ(condition(), TWCC_NODS);
        closeManager();
    }
}

TEST_F(SaneScan, NativeAndMemoryTransfersEqualScanimage) {
    struct Case {
        const char* name;
        TW_INT16 pixelType;
        const char* options;
    } cases[] = {
        {"colour", TWPT_RGB, "--mode Color --depth 8 --resolution 50"},
        {"line art", TWPT_BW, "--mode Gray --depth 1 --resolution 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One reference serves both transfer mechanisms. A failed scan that leaves an empty file
        // shows up as width 0 and stops the test at the next check.
        const Pnm ref = scanimage(c.options);
        ASSERT_GT(ref.width, 0);
        ASSERT_EQ(ref.bitmap, c.pixelType == TWPT_BW);
        for (TW_UINT16 mech : {TWSX_NATIVE, TWSX_MEMORY}) {
            SCOPED_TRACE(mech);
            openSource();
            setOne(ICAP_PIXELTYPE, TWTY_UINT16, TW_UINT16(c.pixelType));
            // Only the horizontal resolution is set. The height compared below also depends on the
            // vertical one, which is left to the source.
            setOne(ICAP_XRESOLUTION, TWTY_FIX32, 50);
            setOne(ICAP_XFERMECH, TWTY_UINT16, mech);
            // Vanilla means that 0 is white, which agrees with P4, where 1 is black. Chocolate
            // means that 0 is the darkest value, as in P6.
            EXPECT_EQ(current(ICAP_PIXELFLAVOR), c.pixelType == TWPT_BW ? TWPF_VANILLA : TWPF_CHOCOLATE);
            enable(false);
            ASSERT_EQ(waitForEvent(), MSG_XFERREADY);

            TW_IMAGEINFO info{};
            ASSERT_EQ(dsm(&source_, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
            ASSERT_EQ(info.ImageWidth, ref.width);
            ASSERT_EQ(info.ImageLength, ref.height);
            EXPECT_EQ(info.XResolution.Whole, 50);
            EXPECT_EQ(info.BitsPerPixel, c.pixelType == TWPT_BW ? 1 : 24);
            EXPECT_EQ(info.PixelType, c.pixelType);
            const size_t refRow = ref.rowBytes();
            // Rows are padded to a multiple of four bytes. A width of 98 in colour gives (2352 +
            // 31) / 32 * 4 = 296 bytes, of which 294 are pixels; in line art it gives 16 bytes, of
            // which 13 are used.
            const size_t stride = (size_t(ref.width) * size_t(info.BitsPerPixel) + 31) / 32 * 4;

            if (mech == TWSX_NATIVE) {
                TW_HANDLE dib = nullptr;
                // The whole picture comes in one block, so the first call already reports the end.
                // The application owns the handle from then on and frees it below.
                ASSERT_EQ(dsm(&source_, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
                const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
                EXPECT_EQ(h->biHeight, ref.height);
                EXPECT_EQ(h->biXPelsPerMeter, 1968);  // 50 dpi, truncated
                const auto* palette = reinterpret_cast<const RGBQUAD*>(h + 1);
                // The pixels follow the palette, so biClrUsed has to be exact: two entries for
                // line art, none for 24-bit colour.
                const auto* bits = reinterpret_cast<const uint8_t*>(palette + h->biClrUsed);
                if (c.pixelType == TWPT_BW) {
                    EXPECT_EQ(palette[0].rgbRed, 255);  // the data's 0 is white
                    EXPECT_EQ(palette[1].rgbRed, 0);
                }
                int mismatches = 0;
                for (int y = 0; y < ref.height; ++y) {
                    const uint8_t* row = bits + size_t(ref.height - 1 - y) * stride;  // bottom-up
                    const uint8_t* want = ref.data.data() + size_t(y) * refRow;
                    for (size_t i = 0; i < refRow; ++i) {
                        // Maps a red, green, blue position to its place in a blue, green, red row.
                        // For the second pixel, i = 3, 4, 5 gives 5, 4, 3.
                        const size_t from = c.pixelType == TWPT_BW ? i : (i / 3) * 3 + 2 - i % 3;  // BGR
                        // Differences are counted, so a wrong picture gives one failure and not
                        // one for each byte. The padding after refRow is not compared.
                        mismatches += row[from] != want[i];
                    }
                }
                EXPECT_EQ(mismatches, 0);
                GlobalUnlock(dib);
                GlobalFree(dib);
            } else {
                TW_SETUPMEMXFER setup{};
                ASSERT_EQ(dsm(&source_, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
                // A small buffer, so that the picture takes several strips.
                std::vector<uint8_t> buffer(stride * 7);
                std::vector<uint8_t> all;
                TW_UINT16 rc = TWRC_SUCCESS;
                // TWRC_SUCCESS means that more strips follow, TWRC_XFERDONE that this was the
                // last. With seven rows to a buffer, a picture of 20 rows would come as 7, 7 and
                // 6, starting at rows 0, 7 and 14.
                while (rc == TWRC_SUCCESS) {
                    TW_IMAGEMEMXFER x{};
                    // The flags say that the memory is the application's own and is given as a
                    // plain pointer, not as a handle.
                    x.Memory = {TWMF_APPOWNS | TWMF_POINTER, TW_UINT32(buffer.size()), buffer.data()};
                    rc = dsm(&source_, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x);
                    ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE);
                    EXPECT_EQ(TW_UINT32{x.BytesPerRow}, stride);
                    EXPECT_EQ(TW_UINT32{x.YOffset}, all.size() / stride);
                    // Only the bytes reported as written are taken: the last strip may be shorter,
                    // and the buffer's end would still hold rows of the one before.
                    all.insert(all.end(), buffer.begin(), buffer.begin() + x.BytesWritten);
                }
                ASSERT_EQ(all.size(), stride * size_t(ref.height));
                int mismatches = 0;
                for (int y = 0; y < ref.height; ++y)  // top row first, red, green, blue
                    mismatches += std::memcmp(all.data() + size_t(y) * stride, ref.data.data() + size_t(y) * refRow,
                                              refRow) != 0;
                EXPECT_EQ(mismatches, 0);
            }
            EXPECT_EQ(endTransfer(), 0);
            EXPECT_EQ(waitForEvent(), MSG_CLOSEDSREQ);  // without an interface one picture ends the session
            disable();
            closeSource();
        }
    }
}

TEST_F(SaneScan, FileTransferWritesAnExifJpeg) {
    openSource();
    const auto mechanisms = enumerated(ICAP_XFERMECH);
    EXPECT_NE(std::find(mechanisms.begin(), mechanisms.end(), TWSX_FILE), mechanisms.end());
    EXPECT_EQ(enumerated(ICAP_IMAGEFILEFORMAT), std::vector<TW_UINT16>{TWFF_EXIF});
    EXPECT_EQ(current(ICAP_UNITS), TWUN_INCHES);
    setOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE);
    setOne(ICAP_XRESOLUTION, TWTY_FIX32, 40);
    const fs::path file = fs::path(std::getenv("LH_SANDBOX")) / "TMP0000.JPG";
    // Writes the path as a Windows one on drive Z, so /tmp/a.jpg becomes Z:\tmp\a.jpg. The source
    // has to map it back, since the test later opens the file under its own path.
    std::string windowsPath = "Z:" + file.string();
    for (char& ch : windowsPath)
        if (ch == '/')
            ch = '\\';
    TW_SETUPFILEXFER setup{};
    std::strcpy(setup.FileName, windowsPath.c_str());
    setup.Format = TWFF_EXIF;
    setup.VRefNum = -1;
    ASSERT_EQ(dsm(&source_, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
    setup.Format = 2;  // anything but Exif is refused
    // The refused request must leave the accepted one in force, because the transfer below still
    // writes to that file.
    EXPECT_EQ(dsm(&source_, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_FAILURE);
    enable(false);
    ASSERT_EQ(waitForEvent(), MSG_XFERREADY);
    TW_IMAGEINFO info{};
    ASSERT_EQ(dsm(&source_, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    EXPECT_EQ(info.XResolution.Whole, 40);
    // The call takes no data: the destination was settled by DAT_SETUPFILEXFER.
    ASSERT_EQ(dsm(&source_, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
    EXPECT_EQ(endTransfer(), 0);
    EXPECT_EQ(waitForEvent(), MSG_CLOSEDSREQ);
    disable();
    closeSource();

    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 20u);
    // The JPEG start marker followed by an APP1 marker. Bytes 4 and 5 hold the segment's length,
    // which is why the Exif signature is looked for at 6.
    EXPECT_EQ(bytes.substr(0, 4), "\xFF\xD8\xFF\xE1");
    // The explicit length keeps the two zero bytes; without it the string would end after four
    // letters.
    EXPECT_EQ(bytes.substr(6, 6), std::string("Exif\0\0", 6));
    // Reads the tag with a separate program, so the Exif data is not judged by the code that wrote
    // it. The maker has to be the device's vendor.
    const std::string make = "exiv2 -q -g Exif.Image.Make -Pv '" + file.string() + "' > '" +
                             (config_ / "make.txt").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ifstream made(config_ / "make.txt");
    std::string value;
    std::getline(made, value);
    EXPECT_EQ(value, "Noname");

    // The picture decodes at the scanned size.
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // Must be set before the decompressor is created, which already reports errors through it. The
    // standard handler ends the process on a fatal error, so a broken file stops the whole test
    // program.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(cinfo.image_width, JDIMENSION(info.ImageWidth));
    EXPECT_EQ(cinfo.image_height, JDIMENSION(info.ImageLength));
    EXPECT_EQ(cinfo.num_components, 3);
    jpeg_destroy_decompress(&cinfo);
}

TEST_F(SaneScan, TheSourceWindowScansAndItsCancelAsksToClose) {
    openSource();
    enable(true);
    // The window is looked up by class alone, so its title can be checked separately.
    const HWND dialog = FindWindowA(lhtwain::kSourceDialogClass, nullptr);
    ASSERT_TRUE(dialog);
    char title[64];
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, kTestName);
    EXPECT_TRUE(IsDlgButtonChecked(dialog, lhtwain::kIdColour));
    // A simulated click runs the button's own handling, as a user's click would, and does not
    // merely set its state.
    SendDlgItemMessageA(dialog, lhtwain::kIdLineArt, BM_CLICK, 0, 0);
    SetDlgItemInt(dialog, lhtwain::kIdResolution, 30, FALSE);
    // Paints what the two changes left outdated, so that the screenshot shows them.
    UpdateWindow(dialog);
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(dialog, LH_SCREENSHOT_DIR "/twain_source_dialog.png"));

    // Posted and not sent, so that it waits in the queue until waitForEvent hands it to the
    // source.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(waitForEvent(), MSG_XFERREADY);
    TW_IMAGEINFO info{};
    ASSERT_EQ(dsm(&source_, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    // The choice made in the window, not the capabilities' defaults, decides the scan.
    EXPECT_EQ(info.PixelType, TWPT_BW);
    EXPECT_EQ(info.XResolution.Whole, 30);
    // The picture is given up without being fetched. The source stays enabled with its window
    // open, which the refusals below rely on.
    EXPECT_EQ(endTransfer(), 0);

    // Capabilities are set only before the source is enabled.
    TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, nullptr};
    EXPECT_EQ(dsm(&source_, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_FAILURE);
    // The source is asked, not the manager, because the source refused the call.
    EXPECT_EQ(condition(&source_), TWCC_SEQERROR);
    // Closing an enabled source is refused, and so is closing the manager under it.
    EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_), TWRC_FAILURE);
    EXPECT_EQ(dsm(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_), TWRC_FAILURE);

    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(waitForEvent(), MSG_CLOSEDSREQ);
    disable();
    EXPECT_FALSE(IsWindow(dialog));
    closeSource();
}

TEST(TwainLibrary, IsFoundInTheWindowsFolderWithItsEntryAsOrdinalOne) {
    char folder[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(folder, sizeof folder), 0u);
    const std::string path = std::string(folder) + "\\TWAIN_32.DLL";
    // Looks for the file under its full path first; the load below uses the bare name and so
    // depends on the search order.
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
    HMODULE lib = LoadLibraryA("TWAIN_32.DLL");
    ASSERT_TRUE(lib);
    char loaded[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(lib, loaded, sizeof loaded), 0u);
    // An ordinal travels in the name argument as a small number in place of a pointer. The type is
    // taken from the declaration, so the call cannot drift from it.
    auto entry = reinterpret_cast<decltype(&DSM_Entry)>(GetProcAddress(lib, MAKEINTRESOURCEA(1)));
    ASSERT_TRUE(entry);
    EXPECT_EQ(reinterpret_cast<void*>(entry), reinterpret_cast<void*>(GetProcAddress(lib, "DSM_Entry")));
    // The test program links a manager too. Different addresses show that the loaded library
    // brings its own, with which the calls below open and close a session.
    EXPECT_NE(reinterpret_cast<void*>(entry), reinterpret_cast<void*>(&DSM_Entry));  // the library's own manager
    TW_IDENTITY app{};
    HWND parent = nullptr;
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
    FreeLibrary(lib);
}
