// Numbered batch copies and the import job.
#include "ShellFixture.h"

#include "BrowserScreenSet.h"
#include "ImportJob.h"
#include "NumberedCopy.h"
#include "ProgressProtocol.h"
#include "orlo/OrloDLL.h"
#include "panels/ProgressDialog.h"
#include "win32/headless_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

using namespace browser;

namespace shell_test {

namespace {

// A sorted set, so comparisons do not depend on the order in which the directory lists its files.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

// Emptied first, because the numbering depends on what the folder holds: a leftover Pic file would
// shift the expected names.
fs::path freshFolder(const std::string& name) {
    fs::path f = Sandbox() / name;
    fs::remove_all(f);
    fs::create_directories(f);
    return f;
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// call reads it.
void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// A progress screen that records the reports and signals its cancel event at one percentage.
class CancellingScreen : public ProgressDialogBase {
public:
    CancellingScreen() : ProgressDialogBase("bs_progressbar") {}
    // Signals from inside the report, so the cancel arrives at an exact point of the copy loop and
    // not by timing. A cancelAt of -1 matches no percentage.
    void SetPercent(int percent) override {
        reports.push_back(percent);
        if (percent == cancelAt && cancel)
            SetEvent(cancel);
    }
    std::vector<int> reports;
    int cancelAt = -1;
    HANDLE cancel = nullptr;
};
CancellingScreen* g_screen = nullptr;
// Makes a screen for index 8 alone and keeps a plain pointer for the test to read. The test does
// not delete it; it drops the pointer after ScreenSet().Clear().
SkinScreen* makeCancelling(int index, HWND) { return index == 8 ? (g_screen = new CancellingScreen) : nullptr; }

}  // namespace

TEST(NumberedCopy, NamesContinueAfterTheHighestPicNumber) {
    // The cases cover a plain continuation (012 gives 013 and 014), a name with no number after
    // "Pic" that does not count, 999 growing to four digits, a source without an extension, and a
    // dot in the folder name, which must not be taken for one.
    struct Case {
        std::vector<std::string> present, sources;
        std::set<std::string> added;
    } cases[] = {
        {{"Pic012.jpg"}, {"a.jpg", "b.tif"}, {"Pic013.jpg", "Pic014.tif"}},
        {{"Picture.jpg"}, {"a.jpg"}, {"Pic001.jpg"}},
        {{"Pic999.jpg"}, {"a.jpg"}, {"Pic1000.jpg"}},
        {{}, {"noext"}, {"Pic001"}},
        {{"Pic001.jpg", "Pic007.png"}, {"x.y\\c.gif"}, {"Pic008.gif"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        fs::path source = freshFolder("src" + std::to_string(n)), target = freshFolder("dst" + std::to_string(n));
        ++n;
        for (const std::string& p : c.present)
            write(target / p, "old " + p);
        CopyList list;
        for (std::string s : c.sources) {
            // The sandbox is on the host's file system, where "x.y\c.gif" would be one file name;
            // the slash makes x.y a real folder.
            std::replace(s.begin(), s.end(), '\\', '/');
            fs::create_directories((source / s).parent_path());
            write(source / s, "new " + s);
            list.sources.push_back(WindowsPath(source / s));
        }
        lstrcpynA(list.targetFolder, WindowsPath(target).c_str(), MAX_PATH);
        EXPECT_EQ(CopyPhotosToFolder(&list, 0), 1);
        // The files already there must remain beside the new ones, so they belong to the expected
        // set.
        std::set<std::string> expected = c.added;
        expected.insert(c.present.begin(), c.present.end());
        EXPECT_EQ(names(target), expected) << c.sources[0];
        EXPECT_EQ(list.copied, static_cast<int>(c.sources.size()));
        EXPECT_EQ(list.failed, 0);
    }
}

class NumberedCopyDialog : public ShellFixture {
protected:
    void TearDown() override {
        BrowserScreenSet::SetDialogMaker(8, nullptr);
        BrowserScreenSet::SetDialogMaker(10, nullptr);
        ShellFixture::TearDown();
    }
};

TEST_F(NumberedCopyDialog, AVanishedSourceAndAReadOnlyFolderAreCountedAndShownNothingIsOverwritten) {
    // Drops prompts recorded by earlier tests, since the counts below start from none.
    lh::win32::headless::clearPromptCalls();
    fs::path source = freshFolder("vsrc"), target = freshFolder("vdst");
    write(source / "a.jpg", "a");
    write(source / "c.jpg", "c");
    CopyList list;
    for (const char* name : {"a.jpg", "gone.jpg", "c.jpg"})
        list.sources.push_back(WindowsPath(source / name));
    lstrcpynA(list.targetFolder, WindowsPath(target).c_str(), MAX_PATH);
    // Returns 1 although a photo is missing: failures show in the counters and the message, while
    // 0 is what a cancelled copy returns.
    EXPECT_EQ(CopyPhotosToFolder(&list, 0), 1);
    // Each photo keeps start + its index: the vanished one leaves its number free.
    EXPECT_EQ(names(target), (std::set<std::string>{"Pic001.jpg", "Pic003.jpg"}));
    EXPECT_EQ(list.copied, 2);
    EXPECT_EQ(list.failed, 1);
    auto calls = lh::win32::headless::promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].text.find("2 of 3"), std::string::npos) << calls[0].text;

    // A copy never replaces a file, even one the numbering did not foresee.
    EXPECT_EQ(CopyOnePicture(WindowsPath(source / "c.jpg").c_str(), WindowsPath(target / "Pic001.jpg")), 0);
    // Still the text of a.jpg: the refused copy of c.jpg left the file as it was.
    std::ifstream kept(target / "Pic001.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "a");

    // A folder the copies cannot be written into (read-only; for root, who may write anywhere, a missing one).
    fs::path locked = freshFolder("locked");
    chmod(locked.c_str(), 0555);
    if (geteuid() == 0)
        fs::remove(locked);
    CopyList denied;
    denied.sources.push_back(WindowsPath(source / "a.jpg"));
    lstrcpynA(denied.targetFolder, WindowsPath(locked).c_str(), MAX_PATH);
    EXPECT_EQ(CopyPhotosToFolder(&denied, 0), 1);
    EXPECT_EQ(denied.failed, 1);
    EXPECT_EQ(denied.copied, 0);
    if (fs::exists(locked)) {
        // Write permission comes back first, so that freshFolder can clear whatever the folder
        // holds on a later run.
        chmod(locked.c_str(), 0755);
        EXPECT_TRUE(fs::is_empty(locked));
    }
    // One message for each of the two copies that had failures.
    EXPECT_EQ(lh::win32::headless::promptCalls().size(), 2u);
    lh::win32::headless::clearPromptCalls();
}

TEST(NumberedCopy, CancelAfterTheSecondOfFiveKeepsTwoCopiesAndFillsTheBar) {
    fs::path source = freshFolder("csrc"), target = freshFolder("cdst");
    CopyList list;
    for (int i = 0; i < 5; ++i) {
        write(source / ("p" + std::to_string(i) + ".jpg"), "x");
        list.sources.push_back(WindowsPath(source / ("p" + std::to_string(i) + ".jpg")));
    }
    lstrcpynA(list.targetFolder, WindowsPath(target).c_str(), MAX_PATH);
    BrowserScreenSet::SetScreenFactory(&makeCancelling);
    ScreenSet().OpenScreen(8, nullptr);
    ScreenSet().SetActive(8);
    ASSERT_NE(g_screen, nullptr);
    // Auto-reset and not yet signalled: the screen sets it at 20 %, and the copy finds it after
    // finishing the photo it had begun.
    HANDLE cancel = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_screen->cancel = cancel;
    g_screen->cancelAt = 20;  // reported before the second photo is copied
    SetProgressCancelEvent(cancel);
    EXPECT_EQ(CopyPhotosNumbered(&list), 0);
    EXPECT_EQ(names(target), (std::set<std::string>{"Pic001.jpg", "Pic002.jpg"}));
    // With five photos each is worth 20 %: 0 before the first, 20 before the second, then straight
    // to 100 on the cancel.
    EXPECT_EQ(g_screen->reports, (std::vector<int>{0, 20, 100}));
    // The event is detached before it is closed, and the screen that holds the handle is cleared
    // first as well.
    SetProgressCancelEvent(nullptr);
    ScreenSet().Clear();
    BrowserScreenSet::SetScreenFactory(nullptr);
    CloseHandle(cancel);
    g_screen = nullptr;

    CopyList empty;
    lstrcpynA(empty.targetFolder, WindowsPath(target).c_str(), MAX_PATH);
    // An empty list counts as done and not as cancelled.
    EXPECT_EQ(CopyPhotosNumbered(&empty), 1);
}

TEST_F(NumberedCopyDialog, TheCopyRunsOnTheWorkerUnderTheProgressDialog) {
    RegisterAlbumDialogs();
    Activate();
    fs::path source = freshFolder("asrc"), target = freshFolder("adst");
    CopyList list;
    for (int i = 0; i < 3; ++i) {
        write(source / ("p" + std::to_string(i) + ".tif"), "x");
        list.sources.push_back(WindowsPath(source / ("p" + std::to_string(i) + ".tif")));
    }
    lstrcpynA(list.targetFolder, WindowsPath(target).c_str(), MAX_PATH);
    EXPECT_EQ(CopyPhotosToFolder(&list, 1), 1);
    EXPECT_EQ(names(target), (std::set<std::string>{"Pic001.tif", "Pic002.tif", "Pic003.tif"}));
    // The call returns after the work is finished: the files are there, the progress screen is
    // gone and the main screen is active again.
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
    EXPECT_EQ(ScreenSet().GetScreen(8), nullptr);
}

namespace {
std::vector<Album*> g_closed;
// Notes the pointer without following it, which lets the tests use made-up album addresses.
void recordClose(Album* album) { g_closed.push_back(album); }

// The item goes straight into ImportJob::Add, and the tests do not delete it themselves.
ImportItem* itemOf(Album* album, int checked, HGLOBAL picture = nullptr) {
    ImportItemRecord record;
    record.album = album;
    record.checked = checked;
    record.picture = picture;
    return new ImportItem(record);
}

HGLOBAL picture(int w, int h) {
    // Rows are padded to whole 4-byte units: a width of 1 needs 3 bytes and takes 4, a width of
    // 400 takes exactly 1200. A 24-bit picture has no colour table, so the pixels follow the
    // 40-byte header directly.
    const int stride = ((w * 24 + 31) / 32) * 4;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + static_cast<SIZE_T>(stride) * h);
    auto* hdr = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    *hdr = BITMAPINFOHEADER{40, w, h, 1, 24, 0, static_cast<DWORD>(stride * h), 0, 0, 0, 0};
    GlobalUnlock(dib);
    return dib;
}
}  // namespace

TEST(ImportJob, AnAlbumClosesOnceWhenItsLastNeighbouringItemGoes) {
    browser_testing::SetImportAlbumCloser(&recordClose);
    g_closed.clear();
    Album* album = reinterpret_cast<Album*>(0x1000);
    {
        ImportJob job;
        for (int i = 0; i < 3; ++i)
            job.Add(itemOf(album, 1));
        // Takes the middle item, then the last, then the first. As long as one item of the album
        // remains, nothing may be closed.
        EXPECT_EQ(job.RemoveAt(1), 1);
        EXPECT_TRUE(g_closed.empty());
        EXPECT_EQ(job.RemoveAt(1), 1);
        EXPECT_TRUE(g_closed.empty());
        EXPECT_EQ(job.RemoveAt(0), 1);
        EXPECT_EQ(g_closed, std::vector<Album*>{album});
        // An index past the end is refused with 0, and GetAt gives null for it.
        EXPECT_EQ(job.RemoveAt(0), 0);
        EXPECT_EQ(job.GetAt(0), nullptr);
    }
    // Deleting a job closes what its items still hold, each album once.
    g_closed.clear();
    Album* other = reinterpret_cast<Album*>(0x2000);
    {
        ImportJob job;
        job.Add(itemOf(album, 1));
        job.Add(itemOf(album, 0));
        job.Add(itemOf(other, 0));
        // Removes the second and third items. The first still holds `album`, so just `other` is
        // closed here; `album` follows when the job goes out of scope.
        job.RemoveUnchecked();
        EXPECT_EQ(job.Count(), 1);
        EXPECT_EQ(g_closed, std::vector<Album*>{other});
    }
    EXPECT_EQ(g_closed, (std::vector<Album*>{other, album}));
    browser_testing::SetImportAlbumCloser(nullptr);
}

TEST(ImportJob, CountsAndTheCurrentIndex) {
    ImportJob empty;
    EXPECT_EQ(empty.CountChecked(), 0);
    EXPECT_EQ(empty.AnyChecked(), 0);
    EXPECT_EQ(empty.Add(nullptr), 0);
    ImportJob job;
    // A checked add makes the new item the current one, so the index goes 0, 0, 2 over these three
    // adds.
    job.Add("a", 1);
    EXPECT_EQ(job.currentIndex, 0);
    job.Add("b", 0);
    EXPECT_EQ(job.currentIndex, 0) << "an unchecked add keeps the current index";
    job.Add("c", 1);
    EXPECT_EQ(job.currentIndex, 2);
    EXPECT_EQ(job.CountChecked(), 2);
    job.SetAllChecked(0);
    EXPECT_EQ(job.AnyChecked(), 0);
    job.Clear();
    // With no items left there is no current one.
    EXPECT_EQ(job.currentIndex, -1);
}

TEST(ImportJob, ThumbnailsFitTheJobsSizeAndAnExactPictureIsTakenOver) {
    // The longer side becomes 160 and the other follows: 400x300 is scaled by 0.4 to 160x120. For
    // 1000x1 the height would be 0.16, and it is held at 1 so that the thumbnail is not empty.
    struct Case {
        int w, h, tw, th;
    } cases[] = {{400, 300, 160, 120}, {300, 400, 120, 160}, {1000, 1, 160, 1}};
    ImportJob job;
    job.thumbWidth = job.thumbHeight = 160;
    for (const Case& c : cases) {
        job.Add(itemOf(nullptr, 1, picture(c.w, c.h)));
        ImportItem* item = job.GetAt(job.Count() - 1);
        ASSERT_EQ(item->MakeThumbnail(), 1);
        int w = 0, h = 0;
        OrloDibGetSize(item->thumbnail, &w, &h);
        EXPECT_EQ(w, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.th) << c.w << "x" << c.h;
        // The full picture is given up once its thumbnail exists.
        EXPECT_EQ(item->picture, nullptr);
    }
    HGLOBAL exact = picture(160, 160);
    job.Add(itemOf(nullptr, 1, exact));
    ImportItem* item = job.GetAt(job.Count() - 1);
    EXPECT_EQ(item->MakeThumbnail(), 1);
    EXPECT_EQ(item->thumbnail, exact) << "taken over without resampling";
    EXPECT_EQ(item->MakeThumbnail(), 1) << "without a picture: a thumbnail exists";
    job.Add(itemOf(nullptr, 1));
    // Neither a picture nor a thumbnail: there is nothing to make one from, so the call fails.
    EXPECT_EQ(job.GetAt(job.Count() - 1)->MakeThumbnail(), 0);
}

}  // namespace shell_test
