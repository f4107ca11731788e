#include "model/FolderWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace browser;

std::string windowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

fs::path sandbox() { return std::getenv("LH_SANDBOX"); }

// A new empty folder of the sandbox for one case: a file an earlier case left
// (or this case, run before in the process) would change rather than appear,
// and the layer matches names regardless of case, so another case's "Gone"
// would stand for a folder named "gone".
fs::path freshFolder(const std::string& stem) {
    std::string path = (sandbox() / (stem + "-XXXXXX")).string();
    EXPECT_NE(mkdtemp(path.data()), nullptr) << path;
    return path;
}

std::mutex g_mutex;
std::vector<std::string> g_reports;
std::atomic<int> g_slowCallback{0};
std::atomic<int> g_inCallback{0};

int record(const char* path) {
    g_inCallback = 1;
    if (g_slowCallback)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        std::lock_guard lock(g_mutex);
        g_reports.emplace_back(path ? path : "");
    }
    g_inCallback = 0;
    return 0;
}

std::vector<std::string> reports() {
    std::lock_guard lock(g_mutex);
    return g_reports;
}

void clearReports() {
    std::lock_guard lock(g_mutex);
    g_reports.clear();
}

// Waits until `count` reports arrived (or a while has passed) and answers them.
std::vector<std::string> awaitReports(size_t count, int ms = 3000) {
    for (int i = 0; i < ms / 10 && reports().size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return reports();
}

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

TEST(FolderWatcher, ReportsAddedRemovedAndRenamedButNotContent) {
    const fs::path own = freshFolder("reports");
    fs::path missing = own / "gone", folder = own / "watched";
    fs::create_directories(folder);
    std::ofstream(folder / "old.jpg") << "x";
    // The first path no longer exists: the second is watched.
    std::string list = windowsPath(missing) + '\0' + windowsPath(folder) + '\0' + '\0';
    WatchRequest request{list.data(), 0, kFilter, &record};
    FolderWatcher* watcher = GetFolderWatcher();
    ASSERT_TRUE(watcher);
    EXPECT_EQ(GetFolderWatcher(), watcher) << "one watcher per process";
    clearReports();
    ASSERT_EQ(watcher->Start(&request), 1);
    EXPECT_EQ(watcher->IsRunning(), 1);
    auto* port = static_cast<CompletionPortWatcher*>(watcher);
    char paths[MAX_PATH + 2] = {};
    WatchRequest copy{paths, 0, 0, nullptr};
    EXPECT_EQ(port->GetRequest(&copy), 0);
    EXPECT_EQ(std::string(paths), windowsPath(folder));
    EXPECT_EQ(copy.callback, &record);

    const std::string base = windowsPath(folder) + "\\";
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string expected;  // empty: nothing is reported
    };
    const Case cases[] = {
        {"created", [&] { std::ofstream(folder / "new.jpg") << "x"; }, base + "new.jpg"},
        {"content changed", [&] { std::ofstream(folder / "new.jpg", std::ios::app) << "more"; }, ""},
        {"attributes changed", [&] { fs::permissions(folder / "new.jpg", fs::perms::owner_read); }, ""},
        {"renamed", [&] { fs::rename(folder / "old.jpg", folder / "renamed.jpg"); }, base + "renamed.jpg"},
        {"removed", [&] { fs::remove(folder / "renamed.jpg"); }, base + "renamed.jpg"},
        {"long name", [&] { std::ofstream(folder / std::string(120, 'n')) << "x"; }, base + std::string(120, 'n')},
    };
    for (const Case& c : cases) {
        clearReports();
        c.change();
        // A report that comes ends the wait at once; a loaded machine may take long to give it.
        std::vector<std::string> got = awaitReports(1, c.expected.empty() ? 300 : 60000);
        if (c.expected.empty()) {
            EXPECT_TRUE(got.empty()) << c.what << ": " << (got.empty() ? "" : got[0]);
        } else {
            ASSERT_EQ(got.size(), 1u) << c.what;
            EXPECT_EQ(got[0], c.expected) << c.what;
        }
    }

    // A request with an empty path is refused and leaves the running watch alone.
    char empty[2] = {};
    WatchRequest refused{empty, 0, kFilter, &record};
    EXPECT_EQ(watcher->Start(&refused), 0);
    WatchRequest noCallback{list.data(), 0, kFilter, nullptr};
    EXPECT_EQ(watcher->Start(&noCallback), 0);
    EXPECT_EQ(watcher->IsRunning(), 1);
    clearReports();
    std::ofstream(folder / "still.jpg") << "x";
    EXPECT_EQ(awaitReports(1), (std::vector<std::string>{base + "still.jpg"}));

    watcher->Stop();
    EXPECT_EQ(watcher->IsRunning(), 0);
    EXPECT_EQ(port->GetRequest(&copy), -1);
    watcher->Stop();  // a second stop does nothing
}

TEST(FolderWatcher, SubtreeAndDriveRoot) {
    fs::path c = freshFolder("drive-c");
    fs::create_directories(c / "sub");
    setenv("LH_DRIVES", ("C=" + c.string()).c_str(), 1);
    char drive[] = "C:\0";
    WatchRequest request{drive, 1, kFilter, &record};
    FolderWatcher* watcher = GetFolderWatcher();
    clearReports();
    ASSERT_EQ(watcher->Start(&request), 1) << "a drive is watched at its root";
    std::ofstream(c / "sub" / "deep.jpg") << "x";
    EXPECT_EQ(awaitReports(1), (std::vector<std::string>{"C:\\sub\\deep.jpg"}));
    // A folder made after the start is followed too.
    clearReports();
    fs::create_directories(c / "later");
    awaitReports(1);
    clearReports();
    std::ofstream(c / "later" / "x.jpg") << "x";
    EXPECT_EQ(awaitReports(1), (std::vector<std::string>{"C:\\later\\x.jpg"}));
    watcher->Stop();
    unsetenv("LH_DRIVES");
}

TEST(FolderWatcher, StopWhileTheCallbackRuns) {
    fs::path folder = freshFolder("slow");
    std::string path = windowsPath(folder);
    path.push_back('\0');
    WatchRequest request{path.data(), 0, kFilter, &record};
    FolderWatcher* watcher = GetFolderWatcher();
    clearReports();
    g_slowCallback = 1;
    ASSERT_EQ(watcher->Start(&request), 1);
    std::ofstream(folder / "a.jpg") << "x";
    for (int i = 0; i < 300 && !g_inCallback; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(g_inCallback.load(), 1);
    watcher->Stop();  // waits for the callback to return, then ends the thread
    EXPECT_EQ(g_inCallback.load(), 0);
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(watcher->IsRunning(), 0);
    g_slowCallback = 0;
    // Started again after a stop.
    ASSERT_EQ(watcher->Start(&request), 1);
    watcher->Stop();
}

}  // namespace

// Each stop closes the folder while a read is outstanding; the read's abort
// arrives later from the layer and must not land in the next watch's entry
// (the sanitizer build sees a write into a released one). Every next watch
// reports its own changes.
TEST(FolderWatcher, AStopWaitsForTheAbortedReadBeforeTheNextWatch) {
    fs::path a = freshFolder("cycle-a"), b = freshFolder("cycle-b");
    std::string listA = windowsPath(a) + '\0' + '\0', listB = windowsPath(b) + '\0' + '\0';
    WatchRequest first{listA.data(), 0, kFilter, &record}, second{listB.data(), 0, kFilter, &record};
    FolderWatcher* watcher = GetFolderWatcher();
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(watcher->Start(&first), 1) << round;
        watcher->Stop();
        ASSERT_EQ(watcher->Start(&second), 1) << round;
        clearReports();
        const std::string name = "n" + std::to_string(round) + ".jpg";
        std::ofstream(b / name) << "x";
        std::vector<std::string> got = awaitReports(1);
        ASSERT_FALSE(got.empty()) << round;
        EXPECT_EQ(got[0], windowsPath(b) + "\\" + name) << round;
        watcher->Stop();
    }
}
