// Folder change notifications on real folders of the sandbox: change-notification
// handles, and ReadDirectoryChangesW through a completion port as a folder
// watcher uses it (records, renames, filters, subtrees, overflow, shutdown).
#include "win32/changenotify.h"
#include "win32/file.h"
#include "win32/iocp.h"
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One decoded record. The name holds just the UTF-16 units the record counts, and equality lets
// whole lists be compared with the expected ones.
struct Change {
    DWORD action;
    std::u16string name;
    bool operator==(const Change& o) const { return action == o.action && name == o.name; }
};

// Walks a buffer of FILE_NOTIFY_INFORMATION records, checking their alignment and bounds.
std::vector<Change> parse(const unsigned char* buffer, DWORD bytes) {
    std::vector<Change> out;
    DWORD at = 0;
    // A completion without bytes gives an empty list. Otherwise the value stays the same
    // throughout, and the loop ends at the record whose next offset is 0.
    while (bytes) {
        EXPECT_EQ(at % 4, 0u);
        EXPECT_LE(at + 12, bytes);
        DWORD next, action, length;
        std::memcpy(&next, buffer + at, 4);
        std::memcpy(&action, buffer + at + 4, 4);
        std::memcpy(&length, buffer + at + 8, 4);
        EXPECT_EQ(length % 2, 0u);
        EXPECT_LE(at + 12 + length, bytes);
        // The length counts bytes, not characters: "a.jpg" has length 10 and gives 5 units.
        std::u16string name(length / 2, u'\0');
        std::memcpy(name.data(), buffer + at + 12, length);
        out.push_back({action, name});
        if (!next)
            break;
        // The offset counts from the start of this record and may include padding. A three-letter
        // name ends at 12 + 6 = 18, so the next record can start at 20 at the earliest.
        EXPECT_GE(next, 12 + length);
        at += next;
    }
    return out;
}


// Gives each case a folder of its own, named after the case. LH_SANDBOX must be set in the
// environment. The folder is emptied at the start rather than the end, so its contents can still
// be looked at after a run.
struct ChangeTest : ::testing::Test {
    std::string root;
    void SetUp() override {
        root = std::string(std::getenv("LH_SANDBOX")) + "/watch-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // Turns a path below the root into the form the Win32 calls take, on drive Z: with
    // backslashes.
    std::string win(const std::string& rel = "") const {
        std::string p = "Z:" + root + (rel.empty() ? "" : "/" + rel);
        for (auto& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }
    void put(const std::string& rel, const std::string& text = "x") const {
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // return. An existing file is truncated and rewritten, which changes its contents but not
        // its name.
        std::ofstream(root + "/" + rel, std::ios::binary) << text;
    }
};

TEST_F(ChangeTest, NotificationHandleSignalsNameChangesOnly) {
    put("old.jpg");
    HANDLE h = FindFirstChangeNotificationA(win().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // old.jpg was there before the handle was made and must not count as a change.
    EXPECT_EQ(WaitForSingleObject(h, 100), WAIT_TIMEOUT);

    put("new.jpg");
    ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "stays signalled until re-armed";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(FindNextChangeNotification(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);

    put("old.jpg", "new contents");  // a content change is not a name change
    EXPECT_EQ(WaitForSingleObject(h, 300), WAIT_TIMEOUT);
    fs::rename(root + "/old.jpg", root + "/renamed.jpg");
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);

    // A change between the satisfied wait and the re-arm signals again at once.
    put("another.jpg");
    // The handle is still signalled from the rename, so a wait could not tell whether the new file
    // has been noticed; the pause gives it time to be.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(FindNextChangeNotification(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);

    EXPECT_TRUE(FindCloseChangeNotification(h));
    EXPECT_FALSE(FindNextChangeNotification(h));
    EXPECT_FALSE(FindCloseChangeNotification(h));
}

TEST_F(ChangeTest, NotificationFollowsSubfoldersOnlyWhenAsked) {
    fs::create_directories(root + "/sub/deeper");
    HANDLE flat = FindFirstChangeNotificationA(win().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    HANDLE tree = FindFirstChangeNotificationA(win().c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(flat, INVALID_HANDLE_VALUE);
    ASSERT_NE(tree, INVALID_HANDLE_VALUE);
    put("sub/deeper/a.jpg");
    // The tree handle is waited on first. Once it has signalled, the change is known to have been
    // delivered, and the silence of the flat handle means more than mere delay.
    EXPECT_EQ(WaitForSingleObject(tree, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(flat, 300), WAIT_TIMEOUT);
    // A folder made after the start is followed too.
    FindNextChangeNotification(tree);
    fs::create_directories(root + "/later");
    // Leaves time for the new folder to be followed before a file appears in it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    put("later/b.jpg");
    EXPECT_EQ(WaitForSingleObject(tree, 5000), WAIT_OBJECT_0);
    FindCloseChangeNotification(flat);
    FindCloseChangeNotification(tree);
}

TEST_F(ChangeTest, NotificationRefusesWhatItCannotWatch) {
    put("file.txt");
    // The first two cases fail on the path, the last two on the filter, though the folder itself
    // could be watched.
    struct Case {
        std::string path;
        DWORD filter;
        DWORD error;
    } cases[] = {
        {win("missing"), FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_FILE_NOT_FOUND},
        {win("file.txt"), FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_DIRECTORY},
        {win(), 0, ERROR_INVALID_PARAMETER},
        {win(), 0x80000000u, ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        EXPECT_EQ(FindFirstChangeNotificationA(c.path.c_str(), FALSE, c.filter), INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.path;
    }
}

// A folder opened for watching, associated with a port, with one read outstanding.
struct PortWatch {
    HANDLE dir = INVALID_HANDLE_VALUE, port = nullptr;
    // The records need a 4-byte aligned buffer. Buffer and `ov` are written while a read is
    // outstanding, so the object must stay where it is.
    alignas(4) unsigned char buffer[4096];
    OVERLAPPED ov{};
    DWORD filter;
    BOOL subtree;
    // Not zero, so that a posted packet with key 0 can be told from a completion of the folder.
    ULONG_PTR key = 0x1234;

    // The size is what the reads are told and may be smaller than the buffer, to force an
    // overflow, but never larger than its 4096 bytes.
    PortWatch(const std::string& path, DWORD filter, BOOL subtree = FALSE, DWORD size = 4096)
        : filter(filter), subtree(subtree), size(size) {
        // Opening a folder takes FILE_FLAG_BACKUP_SEMANTICS, and FILE_FLAG_OVERLAPPED lets its
        // reads complete through the port.
        dir = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        EXPECT_NE(dir, INVALID_HANDLE_VALUE);
        port = CreateIoCompletionPort(dir, nullptr, key, 0);
        EXPECT_NE(port, nullptr);
        arm();
    }
    // Closing the folder cancels a waiting read, which completes through the port
    // later, writing into `ov`: the watch lives until that completion has come.
    ~PortWatch() {
        // Read before the folder is closed, since closing changes it. If no read is pending, no
        // completion will come and the loop below must not wait for one.
        const bool reading = __atomic_load_n(&ov.Internal, __ATOMIC_ACQUIRE) == STATUS_PENDING;
        if (dir != INVALID_HANDLE_VALUE)
            CloseHandle(dir);
        for (bool done = !reading; !done;) {
            DWORD bytes = 0;
            ULONG_PTR k = 0;
            LPOVERLAPPED got = nullptr;
            const BOOL ok = GetQueuedCompletionStatus(port, &bytes, &k, &got, 120000);
            // A cancelled read returns FALSE but still hands back `ov`, which counts as done.
            // FALSE without an OVERLAPPED means that nothing was dequeued, as on a timeout, and
            // ends the wait too.
            done = got == &ov || (!ok && !got);
        }
        CloseHandle(port);
    }
    void arm() {
        // Cleared so that records of an earlier read cannot pass for new ones.
        std::memset(buffer, 0, sizeof buffer);
        DWORD unused = 0;
        EXPECT_TRUE(ReadDirectoryChangesW(dir, buffer, size, subtree, filter, &unused, &ov, nullptr));
    }
    // The next completion's records (nullopt on a timeout); re-arms the read.
    std::optional<std::vector<Change>> next(DWORD ms = 5000) {
        DWORD bytes = 0;
        ULONG_PTR k = 0;
        LPOVERLAPPED got = nullptr;
        // After a timeout the read is still outstanding, so a later call can pick up its
        // completion without arming again.
        if (!GetQueuedCompletionStatus(port, &bytes, &k, &got, ms))
            return std::nullopt;
        EXPECT_EQ(k, key);
        EXPECT_EQ(got, &ov);
        // The records must be copied out before arm(), which wipes the buffer.
        auto changes = parse(buffer, bytes);
        arm();
        return changes;
    }
    // Every change until the folder is quiet for a while.
    std::vector<Change> drain() {
        std::vector<Change> all;
        // Changes may be spread over several completions; joining them makes the result
        // independent of how they were split. 400 ms without a completion counts as quiet.
        while (auto c = next(400))
            all.insert(all.end(), c->begin(), c->end());
        return all;
    }
    DWORD size;
};

TEST_F(ChangeTest, RecordsNameTheChangesRelativeToTheFolder) {
    PortWatch w(win(), FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    using V = std::vector<Change>;
    put("a.jpg");
    EXPECT_EQ(w.drain(), (V{{FILE_ACTION_ADDED, u"a.jpg"}, {FILE_ACTION_MODIFIED, u"a.jpg"}}));

    fs::rename(root + "/a.jpg", root + "/b.jpg");
    EXPECT_EQ(w.drain(), (V{{FILE_ACTION_RENAMED_OLD_NAME, u"a.jpg"}, {FILE_ACTION_RENAMED_NEW_NAME, u"b.jpg"}}));

    put("b.jpg", "changed");
    auto modified = w.drain();
    ASSERT_FALSE(modified.empty());
    // The number of records is left open, as truncating and writing may be reported separately.
    for (auto& c : modified)
        EXPECT_EQ(c, (Change{FILE_ACTION_MODIFIED, u"b.jpg"}));

    fs::remove(root + "/b.jpg");
    EXPECT_EQ(w.drain(), (V{{FILE_ACTION_REMOVED, u"b.jpg"}}));

    // Names in UTF-16: an accent, a character outside the basic plane (odd byte counts in UTF-8).
    fs::create_directories(root + "/\xC3\xA9t\xC3\xA9");
    // Five bytes in UTF-8 become three UTF-16 units here: the x and a surrogate pair.
    fs::create_directories(root + "/x\xF0\x9F\x98\x80");
    EXPECT_EQ(w.drain(), (V{{FILE_ACTION_ADDED, u"\u00E9t\u00E9"}, {FILE_ACTION_ADDED, u"x\U0001F600"}}));
}

TEST_F(ChangeTest, ContentChangesAreNotNameChanges) {
    put("a.jpg");
    PortWatch w(win(), FILE_NOTIFY_CHANGE_FILE_NAME);
    put("a.jpg", "new contents");
    fs::permissions(root + "/a.jpg", fs::perms::owner_read);
    EXPECT_FALSE(w.next(400));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(ChangeTest, SeveralRecordsInOneBuffer) {
    // Opened without FILE_FLAG_OVERLAPPED, so the reads below block and return their byte count
    // directly.
    HANDLE dir = CreateFileA(win().c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(dir, INVALID_HANDLE_VALUE);
    alignas(4) unsigned char buffer[4096];
    DWORD bytes = 0;
    // A synchronous read blocks until the first changes; the gathering starts with it.
    std::thread maker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        put("one");
    });
    ASSERT_TRUE(ReadDirectoryChangesW(dir, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, &bytes, nullptr,
                                      nullptr));
    maker.join();
    EXPECT_EQ(parse(buffer, bytes).front(), (Change{FILE_ACTION_ADDED, u"one"}));
    // Made while no read is waiting: the folder handle must keep them and deliver them together,
    // in order. The records take 18, 22 and 22 bytes, so the first two need padding before the
    // next one.
    for (const char* name : {"two", "three", "four4"})
        put(name);
    // Without the pause the read could return with only some of the three.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(ReadDirectoryChangesW(dir, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, &bytes, nullptr,
                                      nullptr));
    EXPECT_EQ(parse(buffer, bytes), (std::vector<Change>{{FILE_ACTION_ADDED, u"two"},
                                                         {FILE_ACTION_ADDED, u"three"},
                                                         {FILE_ACTION_ADDED, u"four4"}}));
    CloseHandle(dir);
}

TEST_F(ChangeTest, SubtreeNamesCarryTheirFolder) {
    fs::create_directories(root + "/sub");
    PortWatch w(win(), FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, TRUE);
    put("sub/a.jpg");
    auto c = w.next();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->front(), (Change{FILE_ACTION_ADDED, u"sub\\a.jpg"}));
    fs::create_directories(root + "/new");
    c = w.next();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->front(), (Change{FILE_ACTION_ADDED, u"new"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    put("new/b.jpg");
    c = w.next();
    ASSERT_TRUE(c);
    // The last record is checked, since others may come before it in the same completion.
    EXPECT_EQ(c->back(), (Change{FILE_ACTION_ADDED, u"new\\b.jpg"}));
    // A renamed folder's files are named under its new name.
    fs::rename(root + "/new", root + "/newer");
    // Takes the rename's own completion out of the way, so that the next one belongs to c.jpg.
    c = w.next();
    ASSERT_TRUE(c);
    put("newer/c.jpg");
    c = w.next();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->back(), (Change{FILE_ACTION_ADDED, u"newer\\c.jpg"}));
}

TEST_F(ChangeTest, ManyFilesAreAllReportedOrOverflow) {
    PortWatch w(win(), FILE_NOTIFY_CHANGE_FILE_NAME);
    // Too many for one buffer: a record takes at least 12 + 20 = 32 bytes, so 4096 bytes hold at
    // most 128. The changes must arrive over several reads or end in an overflow.
    constexpr int kFiles = 500;
    for (int i = 0; i < kFiles; ++i)
        put("photo" + std::to_string(i) + ".jpg");
    std::set<std::u16string> seen;
    bool overflow = false;
    // Each wait lasts until the whole case's limit, so a loaded machine that delivers the
    // changes late still has them counted; only a change that never comes fails the case.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!overflow && seen.size() < kFiles) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        DWORD bytes = 0;
        ULONG_PTR k = 0;
        LPOVERLAPPED got = nullptr;
        if (!GetQueuedCompletionStatus(w.port, &bytes, &k, &got, static_cast<DWORD>(left.count())))
            break;
        // No bytes means that more changed than the buffer could carry. The single names are lost,
        // so counting them any further would be pointless.
        if (bytes == 0) {
            overflow = true;  // the folder must be listed again
            EXPECT_EQ(w.ov.Internal, STATUS_NOTIFY_ENUM_DIR);
        }
        for (auto& c : parse(w.buffer, bytes)) {
            EXPECT_EQ(c.action, FILE_ACTION_ADDED);
            seen.insert(c.name);
        }
        w.arm();
    }
    EXPECT_TRUE(overflow || seen.size() == kFiles) << seen.size() << " of " << kFiles;
}

TEST_F(ChangeTest, OverflowCompletesWithNoBytes) {
    // A small buffer: the changes gathered between reads do not fit.
    PortWatch w(win(), FILE_NOTIFY_CHANGE_FILE_NAME, FALSE, 64);
    // Uses up the read armed by the constructor: 12 + 14 = 26 bytes fit into 64. Until the next
    // arm() no read is outstanding and the changes pile up; of the records that follow, at 24
    // bytes or more, a third no longer fits.
    put("trigger");
    DWORD bytes = 1;
    ULONG_PTR k = 0;
    LPOVERLAPPED got = nullptr;
    ASSERT_TRUE(GetQueuedCompletionStatus(w.port, &bytes, &k, &got, 5000));
    for (int i = 0; i < 20; ++i)
        put("name-" + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w.arm();
    ASSERT_TRUE(GetQueuedCompletionStatus(w.port, &bytes, &k, &got, 5000));
    EXPECT_EQ(bytes, 0u);
    // Starts at a value other than 0 so that the check shows it was written. An overflow counts as
    // a success with nothing transferred, not as an error.
    DWORD transferred = 7;
    EXPECT_TRUE(GetOverlappedResult(w.dir, &w.ov, &transferred, FALSE));
    EXPECT_EQ(transferred, 0u);
}

TEST_F(ChangeTest, KeyZeroEndsTheWatcherLoopAndClosingCancels) {
    PortWatch w(win(), FILE_NOTIFY_CHANGE_FILE_NAME);
    DWORD bytes = 0;
    ULONG_PTR k = 1;
    // Set beforehand to show that a timeout resets it to null, which is how a caller knows that
    // nothing was dequeued.
    LPOVERLAPPED got = &w.ov;
    EXPECT_FALSE(GetQueuedCompletionStatus(w.port, &bytes, &k, &got, 50));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(got, nullptr);

    std::atomic<int> reported{0};
    std::thread loop([&] {
        while (true) {
            DWORD b = 0;
            ULONG_PTR key = 0;
            LPOVERLAPPED o = nullptr;
            GetQueuedCompletionStatus(w.port, &b, &key, &o, INFINITE);
            // Only the key decides: 0 comes from the packet posted below, while the folder's
            // completions carry 0x1234. Each of those is counted and the read armed again, so one
            // is still outstanding when the loop ends.
            if (key == 0)
                return;
            ++reported;
            w.arm();
        }
    });
    put("seen.jpg");
    // The closing packet is posted only once a change has been counted, or it could end the loop
    // first.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         reported == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(PostQueuedCompletionStatus(w.port, 0, 0, nullptr));
    loop.join();
    EXPECT_GE(reported, 1);

    // Closing the folder cancels the outstanding read through the port.
    ASSERT_TRUE(CloseHandle(w.dir));
    // Keeps the destructor from closing the handle a second time.
    w.dir = INVALID_HANDLE_VALUE;
    // FALSE together with an OVERLAPPED is a dequeued completion of a failed read, unlike the
    // timeout above, which left the pointer null.
    EXPECT_FALSE(GetQueuedCompletionStatus(w.port, &bytes, &k, &got, 5000));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(got, &w.ov);

    // Closing the port wakes a thread that waits on it.
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
    std::atomic<pid_t> waiterId{0};
    std::thread waiter([&] {
        DWORD b;
        ULONG_PTR kk;
        LPOVERLAPPED o;
        // Published just before the wait; 0 means that the thread has not come this far.
        waiterId = static_cast<pid_t>(syscall(SYS_gettid));
        EXPECT_FALSE(GetQueuedCompletionStatus(port, &b, &kk, &o, INFINITE));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ABANDONED_WAIT_0));
    });
    // The port is closed once the waiter sleeps in its wait (a port closed
    // before the wait begins is refused as a bad handle instead).
    auto asleep = [&] {
        if (waiterId == 0)
            return false;
        std::ifstream stat("/proc/self/task/" + std::to_string(waiterId.load()) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The thread's name stands in parentheses and may itself contain some, so the last one is
        // searched for. The state letter follows after a space, and S means sleeping.
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
    };
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         !asleep() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CloseHandle(port);
    waiter.join();
}

TEST_F(ChangeTest, ReadsRefuseWhatIsNoWatchableFolder) {
    put("file.txt");
    HANDLE file = CreateFileA(win("file.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    alignas(4) unsigned char buffer[256];
    DWORD bytes = 0;
    OVERLAPPED ov{};
    EXPECT_FALSE(ReadDirectoryChangesW(file, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, &bytes, &ov,
                                       nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    CloseHandle(file);
    HANDLE dir = CreateFileA(win().c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    // Captures nothing, so it converts to the function pointer a completion routine needs.
    auto routine = [](DWORD, DWORD, LPOVERLAPPED) {};
    EXPECT_FALSE(ReadDirectoryChangesW(dir, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, &bytes, &ov,
                                       routine));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // One byte off alignment, while 64 bytes from there still lie well inside the buffer, so only
    // the alignment can be at fault.
    EXPECT_FALSE(ReadDirectoryChangesW(dir, buffer + 1, 64, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, &bytes, &ov, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(dir);
}

}  // namespace
