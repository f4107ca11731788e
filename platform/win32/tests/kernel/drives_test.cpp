// Removable volumes from a mount table of the test's own: drive letters, drive
// types, volume information and the WM_DEVICECHANGE broadcast to every
// top-level window, each on its own thread.
#include "win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Plays the part of a mount table and checks what the drive calls and the windows make of it. The
// fixture points LH_MOUNTINFO and LH_MEDIA_DIRS at a folder per test, and writeTable swaps in a
// new table while the tests run. Windows of class DeviceWatcher run deviceProc, which appends each
// WM_DEVICECHANGE to the shared g_seen under g_mutex. A test then pumps its own thread with
// pumpUntil until enough notices came in, and reads them back per window with seenBy.
struct Seen {
    HWND window;
    WPARAM event;
    DWORD type, mask;
};

// Guards g_seen: windows on two threads append to it through the same procedure.
std::mutex g_mutex;
// Notices of all windows in order of arrival. It is not emptied between steps, so counts add up
// over a test.
std::vector<Seen> g_seen;

LRESULT CALLBACK deviceProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DEVICECHANGE) {
        // The header is the common start of the broadcast structures. lParam may be 0, and the
        // volume mask may be read only once the type says it is a volume.
        auto* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(lp);
        DWORD mask = hdr && hdr->dbch_devicetype == DBT_DEVTYP_VOLUME
                         ? reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lp)->dbcv_unitmask
                         : 0;
        std::lock_guard lock(g_mutex);
        // 0xFFFFFFFF marks a notice that came without a header; a mask of 0 means it named no
        // volume.
        g_seen.push_back({h, wp, hdr ? hdr->dbch_devicetype : 0xFFFFFFFFu, mask});
        return TRUE;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

// Returns a copy made under the lock, so the caller can index it while another thread still
// appends.
std::vector<Seen> seenBy(HWND h) {
    std::lock_guard lock(g_mutex);
    std::vector<Seen> out;
    for (auto& s : g_seen)
        if (s.window == h)
            out.push_back(s);
    return out;
}

// Pumps this thread's messages until `count` notices reached the window.
bool pumpUntil(HWND h, std::size_t count, int ms = 5000) {
    // The steady clock keeps the time limit right when the wall clock is changed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        MSG m;
        // The null window takes messages for this thread's windows only, so pumpUntil must run on
        // the thread that created `h`. Messages sent from other threads are delivered inside this
        // call too.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        // At least `count`, since one round of pumping can bring in several notices.
        if (seenBy(h).size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct DrivesTest : ::testing::Test {
    // An empty mainTable means LH_MOUNTINFO was not set, and TearDown then unsets it.
    std::string root, table, mainTable;
    void SetUp() override {
        // The test main's empty table, put back afterwards.
        if (const char* t = std::getenv("LH_MOUNTINFO"))
            mainTable = t;
        root = std::string(std::getenv("LH_SANDBOX")) + "/drives-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root + "/media");
        table = root + "/mountinfo";
        // Written before the variable names it, so the table exists from the first look.
        writeTable({});
        setenv("LH_MOUNTINFO", table.c_str(), 1);
        setenv("LH_MEDIA_DIRS", (root + "/media").c_str(), 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = deviceProc;
        wc.lpszClassName = "DeviceWatcher";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        if (mainTable.empty())
            unsetenv("LH_MOUNTINFO");
        else
            setenv("LH_MOUNTINFO", mainTable.c_str(), 1);
        unsetenv("LH_MEDIA_DIRS");
        unsetenv("LH_DRIVES");
    }
    // Lines after the root file system; each {mount point, file system, device numbers}.
    void writeTable(const std::vector<std::vector<std::string>>& mounts) const {
        // The table is written beside the real one and renamed over it, so a reader finds the old
        // or the new table whole. The inner block closes the stream before the rename.
        std::string tmp = table + ".new";
        {
            std::ofstream out(tmp);
            out << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
            int id = 40;
            for (auto& m : mounts) {
                std::string point;
                // Spaces separate the fields of a line, so one in a path is written as \040: "CARD
                // 1" becomes "CARD\0401".
                for (char c : m[0])
                    point += c == ' ' ? std::string("\\040") : std::string(1, c);
                out << id++ << " 22 " << m[2] << " / " << point << " rw,nosuid,nodev shared:5 - " << m[1]
                    << " /dev/none rw\n";
            }
        }
        fs::rename(tmp, table);
    }
    // Makes only the folder; it becomes a drive once writeTable lists it as a mount point.
    std::string card(const std::string& name) const {
        std::string p = root + "/media/" + name;
        fs::create_directories(p);
        return p;
    }
    static std::string driveList() {
        char buf[256] = {};
        DWORD n = GetLogicalDriveStringsA(sizeof buf, buf);
        std::string out;
        for (DWORD i = 0; i < n; ++i)
            out += buf[i] ? buf[i] : ' ';
        return out;
    }
};

TEST_F(DrivesTest, CardArrivesAsDAndGoesAgain) {
    EXPECT_EQ(driveList(), "Z:\\ ");
    HWND main = CreateWindowExA(0, "DeviceWatcher", "main", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(main, nullptr);

    // A window whose thread does not answer for a while holds up nobody else.
    HWND stuck = nullptr;
    // Manual reset: once set it stays set, whenever the thread comes to wait.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> stuckDone{false};
    std::thread other([&] {
        stuck = CreateWindowExA(0, "DeviceWatcher", "stuck", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
        WaitForSingleObject(release, INFINITE);
        stuckDone = pumpUntil(stuck, 2);
        DestroyWindow(stuck);
    });
    // The window must exist before the table changes, or the arrival would be broadcast without
    // it.
    while (!stuck)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    std::string point = card("CARD 1");
    std::ofstream(point + "/DSC0001.JPG") << "jpeg";
    writeTable({{point, "vfat", "8:17"}});
    // Must be an ASSERT: seen[0] below needs an entry.
    ASSERT_TRUE(pumpUntil(main, 1));
    auto seen = seenBy(main);
    EXPECT_EQ(seen[0].event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(seen[0].type, DBT_DEVTYP_VOLUME);
    // Bit 0 is A:, so D: is bit 3, 1 << 3 = 8.
    EXPECT_EQ(seen[0].mask, 0x8u);

    EXPECT_EQ(driveList(), "D:\\ Z:\\ ");
    EXPECT_EQ(GetDriveTypeA("D:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
    EXPECT_NE(GetLogicalDrives() & 0x8u, 0u);
    EXPECT_NE(GetFileAttributesA("D:\\DSC0001.JPG"), INVALID_FILE_ATTRIBUTES);
    char label[32] = {}, fsName[16] = {};
    DWORD serial = 0, longest = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationA("D:\\", label, sizeof label, &serial, &longest, &flags, fsName, sizeof fsName));
    EXPECT_STREQ(label, "CARD 1");
    EXPECT_STREQ(fsName, "FAT32");
    EXPECT_EQ(longest, 255u);
    // "CARD 1" needs 7 bytes with its terminator.
    char tiny[3];
    EXPECT_FALSE(GetVolumeInformationA("D:\\", tiny, sizeof tiny, nullptr, nullptr, nullptr, nullptr, 0));

    writeTable({});
    // Two, because the arrival still counts.
    ASSERT_TRUE(pumpUntil(main, 2));
    seen = seenBy(main);
    EXPECT_EQ(seen[1].event, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(seen[1].mask, 0x8u);
    EXPECT_EQ(GetDriveTypeA("D:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(driveList(), "Z:\\ ");

    // The stuck window gets both, in order, once its thread answers again.
    EXPECT_TRUE(seenBy(stuck).empty());
    // Before the join: the thread waits without a time limit, so joining first would hang.
    SetEvent(release);
    other.join();
    EXPECT_TRUE(stuckDone);
    auto late = seenBy(stuck);
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(late[1].event, DBT_DEVICEREMOVECOMPLETE);
    CloseHandle(release);
    DestroyWindow(main);
}

TEST_F(DrivesTest, LettersKindsAndWhatIsNoRemovableVolume) {
    fs::create_directories(root + "/fixed");
    setenv("LH_DRIVES", ("D=" + root + "/fixed").c_str(), 1);
    std::string a = card("usb"), b = card("disc");
    fs::create_directories(root + "/data");
    // D: is taken by LH_DRIVES, so the stick gets E: and the disc F:. The ext4 mount outside the
    // media folder gets no letter.
    writeTable({{a, "vfat", "8:17"}, {root + "/data", "ext4", "0:77"}, {b, "iso9660", "11:0"}});
    EXPECT_EQ(driveList(), "D:\\ E:\\ F:\\ Z:\\ ");
    EXPECT_EQ(GetDriveTypeA("D:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("E:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
    EXPECT_EQ(GetDriveTypeA("F:\\"), static_cast<UINT>(DRIVE_CDROM));
    char fsName[16] = {};
    ASSERT_TRUE(GetVolumeInformationA("F:\\", nullptr, 0, nullptr, nullptr, nullptr, fsName, sizeof fsName));
    EXPECT_STREQ(fsName, "CDFS");

    // A volume keeps its letter while another goes; the next one takes the first free letter.
    std::string c = card("later");
    // The stick's E: comes free and goes to the new card, while the disc stays F:.
    writeTable({{b, "iso9660", "11:0"}, {c, "vfat", "8:33"}});
    EXPECT_EQ(driveList(), "D:\\ E:\\ F:\\ Z:\\ ");
    EXPECT_EQ(GetDriveTypeA("F:\\"), static_cast<UINT>(DRIVE_CDROM));
    EXPECT_EQ(GetDriveTypeA("E:\\"), static_cast<UINT>(DRIVE_REMOVABLE));

    // Damaged lines are passed over.
    {
        std::ofstream out(table);
        // Only the last line is whole, so one card is left, at E:.
        out << "garbage\n22 1 8:1 / / rw - ext4\n\n41 22 8:17 / " << a << " rw - vfat /dev/sdb1 rw\n";
    }
    EXPECT_EQ(driveList(), "D:\\ E:\\ Z:\\ ");
    // The root needs its trailing backslash here; "E:" alone is refused as a name.
    EXPECT_FALSE(GetVolumeInformationA("E:", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

}  // namespace
