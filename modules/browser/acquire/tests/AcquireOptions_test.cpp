// The acquire settings, the device grid, the companion program's command line
// and the address book loader.
#include "AcquireTestUtil.h"
#include "acquire/AcquireSettings.h"
#include "acquire/AddressBookLibrary.h"
#include "acquire/DeviceList.h"
#include "acquire/ScanAcquireCommand.h"
#include "support/Paths.h"
#include "util/BrowserFolders.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace fs = std::filesystem;
using namespace browser;
using acquire_test::sandbox;
using acquire_test::windowsPath;

struct Options : ::testing::Test {
    // A null key name deletes the whole section, so each test in this group starts without
    // settings left by another.
    void SetUp() override { WritePrivateProfileStringA("Share Module", nullptr, nullptr, GetIniFilePath()); }
};

// With the section gone each field has to come from its built-in default. The folder must also
// exist and end in a backslash, not merely match the expected text.
TEST_F(Options, DefaultsWithoutTheSection) {
    AcquireSettings s;
    ReadAcquireSettings(&s);
    char pictures[MAX_PATH];
    GetMyPicturesPath(pictures);
    EXPECT_EQ(std::string(s.FilePath), pictures);
    EXPECT_EQ(std::string(s.FilePath).back(), '\\');
    EXPECT_TRUE(PathIsDirectoryA(s.FilePath));
    EXPECT_STREQ(s.Extend, "JPEG");
    EXPECT_STREQ(s.Prefix, "");
    EXPECT_EQ(s.UseCustomName, 1);
    EXPECT_EQ(s.UseTodayDate, 1);
}

TEST_F(Options, StoredValuesAndTheirFallbacks) {
    const char* ini = GetIniFilePath();
    struct Case {
        const char* stored;
        const char* extend;  // as read
        // "tif" shows the difference between the two columns: reading keeps it, while the chooser
        // has no such entry and falls back to JPEG. "GIF" is already replaced on reading.
        const char* shown;   // what the chooser shows, and so what the next save writes
    } cases[] = {{"tif", "tif", "JPEG"}, {"PNG", "PNG", "PNG"}, {"GIF", "JPEG", "JPEG"}, {"", "JPEG", "JPEG"}};
    for (const Case& c : cases) {
        WritePrivateProfileStringA("Share Module", "Extend", c.stored, ini);
        AcquireSettings s;
        ReadAcquireSettings(&s);
        EXPECT_STREQ(s.Extend, c.extend) << c.stored;
        EXPECT_STREQ(ShownFormat(s.Extend), c.shown) << c.stored;
    }
    // A folder that has gone falls back to "My Pictures"; one that exists stays.
    fs::create_directories(sandbox() / "kept");
    struct Folder {
        std::string stored;
        bool kept;
    } folders[] = {{windowsPath(sandbox() / "gone") + "\\", false}, {windowsPath(sandbox() / "kept") + "\\", true}};
    for (const Folder& f : folders) {
        WritePrivateProfileStringA("Share Module", "FilePath", f.stored.c_str(), ini);
        AcquireSettings s;
        ReadAcquireSettings(&s);
        // Compares the outcome of the comparison with `kept`, so one loop checks both the folder
        // that stays and the one that is replaced.
        EXPECT_EQ(std::string(s.FilePath) == f.stored, f.kept) << f.stored;
    }
    // Round trip of what the panel saves.
    AcquireSettings s;
    lstrcpynA(s.Extend, ShownFormat("tif"), MAX_PATH);
    lstrcpynA(s.FilePath, folders[1].stored.c_str(), MAX_PATH);
    lstrcpynA(s.Prefix, "trip", MAX_PATH);
    s.UseCustomName = 0;
    s.UseTodayDate = 0;
    WriteAcquireSettings(s);
    char text[MAX_PATH];
    // Reads the file directly and not through ReadAcquireSettings, whose fallbacks could hide a
    // value that was never written.
    GetPrivateProfileStringA("Share Module", "Extend", "", text, MAX_PATH, ini);
    EXPECT_STREQ(text, "JPEG");
    GetPrivateProfileStringA("Share Module", "UseTodayDate", "", text, MAX_PATH, ini);
    EXPECT_STREQ(text, "0");
    AcquireSettings back;
    ReadAcquireSettings(&back);
    EXPECT_STREQ(back.Prefix, "trip");
    EXPECT_EQ(back.UseCustomName, 0);
}

TEST(DatePrefix, MonthThenDayInTwoDigits) {
    struct Case {
        WORD month, day;
        const char* text;
    } cases[] = {{7, 5, "07_05"}, {11, 12, "11_12"}, {1, 31, "01_31"}, {10, 9, "10_09"}};
    // Month and day differ in each case, so swapping them would show. 10 and 9 pad the day only,
    // giving "10_09".
    for (const Case& c : cases) {
        SYSTEMTIME day{};
        day.wYear = 2026;
        day.wMonth = c.month;
        day.wDay = c.day;
        char text[16];
        FormatTodayDate(text, &day);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(DeviceGrid, ColumnsRowsAndCells) {
    RECT client{0, 0, 380, 500};
    int rows = 0, columns = 0, visible = 0;
    // Four devices in three columns need two rows, rounded up. Rows stand 160 apart, so 500 pixels
    // hold three whole ones (480) and not a fourth (640).
    DeviceGridSize(&rows, &columns, &visible, 4, client, kDeviceRowHeight);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(visible, 3);
    RECT first, fourth;
    DeviceCellRect(0, client, &first, 0, 60, kDeviceCellWidth, kDeviceCellHeight, columns);
    // Index 3 is the first cell of the second row: same left edge as index 0, one row step lower.
    DeviceCellRect(3, client, &fourth, 0, 60, kDeviceCellWidth, kDeviceCellHeight, columns);
    EXPECT_EQ(first.left, 10);
    EXPECT_EQ(first.top, 68);
    EXPECT_EQ(fourth.left, 10);
    EXPECT_EQ(fourth.top - first.top, 160);
    EXPECT_EQ(fourth.right - fourth.left, 81);

    // Seven rows of three in a 500-pixel panel scroll over 0 .. 4; rows that fit do not scroll.
    DeviceGridSize(&rows, &columns, &visible, 21, client, kDeviceRowHeight);
    EXPECT_EQ(rows, 7);
    // Seven rows less the three visible ones leave 4 as the last scroll position; three rows in a
    // view of three leave 0.
    EXPECT_EQ(DeviceScrollMax(rows, visible), 4);
    EXPECT_EQ(DeviceScrollMax(3, 3), 0);
    // Scrolled to row 1, the first row's cells lie above the grid.
    RECT above;
    // Scrolling subtracts whole rows from the index: 0 - 3 = -3 is the row before the first, and
    // 68 - 160 puts its top at -92, above the grid's start at 60.
    DeviceCellRect(0 - 1 * columns, client, &above, 0, 60, kDeviceCellWidth, kDeviceCellHeight, columns);
    EXPECT_LT(above.top, 60);
    // A panel narrower than one cell still has a column.
    DeviceGridSize(&rows, &columns, &visible, 2, RECT{0, 0, 50, 40}, kDeviceRowHeight);
    EXPECT_EQ(columns, 1);
    // No whole row fits into 40 pixels, so 0 is a valid answer that callers must expect.
    EXPECT_EQ(visible, 0);
}

TEST(DeviceGrid, ListAndLabels) {
    DeviceList devices;
    EXPECT_EQ(devices.AddDevice("Scanner", kDeviceTwain), 1);
    // An exact repeat is refused with 0, but names differing in case count as two devices. That
    // leaves three entries, with the drive at index 2 in the order of adding.
    EXPECT_EQ(devices.AddDevice("Scanner", kDeviceTwain), 0);
    EXPECT_EQ(devices.AddDevice("scanner", kDeviceTwain), 1);
    EXPECT_EQ(devices.AddDevice("G:\\DCIM", kDeviceDrive), 1);
    EXPECT_EQ(devices.Count(), 3);
    EXPECT_EQ(devices.IndexOfDevice("G:\\DCIM"), 2);
    EXPECT_EQ(devices.IndexOfDevice("H:\\DCIM"), -1);
    EXPECT_EQ(devices.FindDevice("nothing"), nullptr);
    EXPECT_EQ(DriveDeviceLabel("Removable Disk", "G:\\DCIM"), "Removable Disk (G:) ");
    devices.ClearDevices();
    EXPECT_EQ(devices.Count(), 0);
}

TEST(CompanionCommand, FieldsCannotShiftEachOther) {
    // The name is matched with its case and not only at the start: "My CanoScan 5" counts, "epson
    // perfection" does not.
    EXPECT_TRUE(NeedsCompanionAcquire("EPSON Perfection"));
    EXPECT_TRUE(NeedsCompanionAcquire("My CanoScan 5"));
    EXPECT_FALSE(NeedsCompanionAcquire("epson perfection"));
    EXPECT_FALSE(NeedsCompanionAcquire("Noname frontend-tester"));

    ScanAcquireRequest r;
    // Holds what could split or join fields: spaces, a pipe, quotes and a final backslash, which
    // would escape the closing quote if it were not doubled.
    r.source = "EPSON a|b \"c\" d\\";
    r.fileTransfer = 1;
    r.format = "JPEG";
    r.folder = "C:\\My Scans\\";
    // The empty prefix must survive as a field of its own; dropped, the following "1" for the
    // window would be read as the prefix.
    r.prefix = "";
    r.multiScan = 1;
    std::string line = BuildScanAcquireCommandLine("C:\\Program Files\\Lumen\\", r);
    ASSERT_FALSE(line.empty());
    std::vector<std::string> fields = SplitCommandLine(line.c_str());
    // The program's path and nine arguments make ten fields, the count that the companion's main
    // requires.
    std::vector<std::string> expected = {"C:\\Program Files\\Lumen\\ScanAcquire.exe", r.source, "1", "JPEG",
                                         r.folder, "", "1", "0", "0", "1"};
    EXPECT_EQ(fields, expected);

    // A line that would grow too long is given up as an empty string, not cut, since a cut line
    // would lose its last fields.
    r.folder = "C:\\" + std::string(200, 'f');
    EXPECT_EQ(BuildScanAcquireCommandLine("C:\\Program Files\\Lumen\\", r), "");
}

TEST(AddressBook, OnlyAnAbsolutePathFromItsKeyIsLoaded) {
    const char* key = "Software\\Microsoft\\WAB\\DLLPath";
    {
        AddressBookLibrary none;
        EXPECT_EQ(none.Module(), nullptr);
    }
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    char own[MAX_PATH];
    GetModuleFileNameA(nullptr, own, MAX_PATH);
    struct Case {
        std::string value;
        // "LhRes.dll" does exist beside the test program, as the end of this test shows, so its
        // refusal here proves that a bare name is turned down and not just missing.
        bool loaded;
    } cases[] = {{"", false}, {"WAB32.dll", false}, {"LhRes.dll", false}, {"Z:\\nowhere\\WAB32.dll", false}};
    for (const Case& c : cases) {
        // The null name writes the key's default value; the size includes the terminating zero, as
        // REG_SZ asks.
        RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value.c_str()),
                       static_cast<DWORD>(c.value.size() + 1));
        AddressBookLibrary book;
        EXPECT_EQ(book.Module() != nullptr, c.loaded) << c.value;
        EXPECT_EQ(book.OpenEntry(), nullptr);
    }
    // A library at an absolute path is loaded and kept until the object goes.
    std::string res = own;
    // Keeps the test program's folder with its last backslash and puts the library's name after
    // it, which makes the path absolute.
    res = res.substr(0, res.rfind('\\') + 1) + "LhRes.dll";
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(res.c_str()), static_cast<DWORD>(res.size() + 1));
    {
        AddressBookLibrary book;
        EXPECT_NE(book.Module(), nullptr);
        EXPECT_EQ(book.OpenEntry(), nullptr);  // no "WABOpen" in it
    }
    RegCloseKey(k);
    // Removes the key again, so the next run's first check meets no path left over from this one.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}

}  // namespace
