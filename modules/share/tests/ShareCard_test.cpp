// The memory-card writer on a test card "E:" (a removable drive of the drive
// table): the folder chosen for the photos, the 4:3 canvas, and the files
// the worker writes.
#include "ShareTestHost.h"

#include "CardWriter.h"
#include "DcfFuzz.h"
#include "corpus_replay.h"
#include "ShareCardPanel.h"
#include "ShareIds.h"
#include "TestDocument.h"
#include "exif/ExifFile.h"
#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace shell_test {

namespace {

namespace fs = std::filesystem;

// A card folder on the host with a "DCIM" folder, mapped to "E:".
class TestCard : public ::testing::Test {
protected:
    // The folder carries the name of the running test, so two tests do not share a card, and what
    // an aborted run left behind is removed first.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(::testing::TempDir()) / (std::string("card_") + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "DCIM");
        // An entry of LH_DRIVES gives the letter, the host folder and the kind of drive. The code
        // under test then sees "E:\DCIM" where the test itself works on root_ / "DCIM".
        setenv("LH_DRIVES", ("E=" + root_.string() + ":removable").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("LH_DRIVES");
        fs::remove_all(root_);
    }
    void Folder(const std::string& name) { fs::create_directories(root_ / "DCIM" / name); }
    // Makes the folder as well, so a case can list a file alone. One byte is content enough,
    // because the folder choice is tested on names.
    void File(const std::string& folder, const std::string& name) {
        Folder(folder);
        std::ofstream(root_ / "DCIM" / folder / name) << "x";
    }
    bool Exists(const std::string& relative) { return fs::exists(root_ / "DCIM" / relative); }

    fs::path root_;
};

// The same folder as the module names it, while Exists and File take the path relative to DCIM on
// the host.
std::string cardFolder(const std::string& name) { return "E:\\DCIM\\" + name; }

// Each case gives the tree on the card, the number of photos to store, and the expected folder
// with the highest file number already in it. The count matters where numbers run out: after
// P1009998.JPG three photos would need 9999 to 10001, so a new folder is opened, and it is 105
// because 104ABCDE is the highest on the card. A number counts only as the last four digits of an
// eight-character name, so IMG_0150.JPG gives 150 and P10100071.JPG gives nothing.
TEST_F(TestCard, TheFolderChoiceFollowsTheCameraFoldersOnTheCard) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> tree;  // folder, file ("" none)
        int count;
        std::string folder;  // "" no target
        int last;
    } cases[] = {
        {"an empty DCIM gets the first folder of ours", {}, 2, "100__BRX", 0},
        {"a preferred folder takes the photos after its highest file", {{"101_PANA", "P1010007.JPG"}}, 3, "101_PANA", 7},
        {"without a preferred folder the other one takes them",
         {{"102CANON", "IMG_0003.JPG"}, {"102CANON", "IMG_0150.JPG"}}, 3, "102CANON", 150},
        {"the highest-numbered other folder, not the last listed", {{"105ABCDE", ""}, {"103ABCDE", ""}}, 1, "105ABCDE", 0},
        {"the preferred folder of the higher number", {{"120_PANA", ""}, {"130CDPFP", ""}}, 1, "130CDPFP", 0},
        {"a full preferred folder opens the next number of ours",
         {{"100_PANA", "P1009998.JPG"}, {"104ABCDE", ""}}, 3, "105__BRX", 0},
        {"a preferred folder below 100 is left for a new folder", {{"050_PANA", ""}}, 1, "100__BRX", 0},
        {"suffixes match exactly", {{"101_pana", "P1010009.JPG"}}, 1, "101_pana", 9},
        {"names of other shapes are not camera folders or files",
         {{"10A_PANA", ""}, {"12_PANA", ""}, {"1234_PANA", ""}, {"DCIMTEMP", ""}, {"101_PANA", "P10100071.JPG"},
          {"101_PANA", "P101ABCD.JPG"}},
         1, "101_PANA", 0},
        {"a preferred folder at 999 leaves no target", {{"999_PANA", ""}}, 1, "", 0},
        {"another folder at 999 leaves no target", {{"999ABCDE", ""}}, 1, "", 0},
        {"no number is left after 999 for a full folder", {{"998_PANA", "P9989999.JPG"}, {"999ABCDE", ""}}, 1, "", 0},
    };
    for (const Case& c : cases) {
        // The fixture is taken down and set up again for each case, so that folders of the case
        // before do not influence the choice. The framework's own SetUp and TearDown still enclose
        // the loop.
        TearDown();
        SetUp();
        for (const auto& [folder, file] : c.tree) {
            if (file.empty())
                Folder(folder);
            else
                File(folder, file);
        }
        const share::DcfTarget target = share::ChooseDcfFolder('E', c.count);
        EXPECT_EQ(target.folder, c.folder.empty() ? "" : cardFolder(c.folder)) << c.what;
        EXPECT_EQ(target.lastNumber, c.last) << c.what;
        // The choice also creates the folder. For 100__BRX and 105__BRX no line of the tree made
        // it, so its presence here comes from ChooseDcfFolder.
        if (!c.folder.empty()) {
            EXPECT_TRUE(Exists(c.folder)) << c.what;
        }
    }
}

TEST(DcfFuzzCorpus, EveryCardTreeSeedReplaysCleanly) {
    lh::testing::replayCorpus(SHARE_CORPUS_DIR, "dcf", share_fuzz::fuzzDcfTree);
    // This test has no fixture to restore the drive table, so the variable is cleared by hand for
    // the tests that follow.
    unsetenv("LH_DRIVES");
}

// File numbers have four digits, and a number outside that range gives an empty name instead of a
// longer one. Each expected canvas is the smallest 4k by 3k that holds the photo without scaling
// it: 30x40 needs 3k of at least 40, so k is 14 and the canvas 56x42. In the same way 1200x1600
// gives k = 534 and 2136x1602, two rows more than the photo has.
TEST(DcfNames, NumbersAndCanvasSizes) {
    EXPECT_EQ(share::FormatDcfName(1), "IMGA0001");
    EXPECT_EQ(share::FormatDcfName(9999), "IMGA9999");
    EXPECT_EQ(share::FormatDcfName(10000), "");
    EXPECT_EQ(share::FormatDcfName(-1), "");
    struct Canvas {
        int w, h, cw, ch;
    } canvases[] = {{1600, 1200, 1600, 1200}, {1200, 1600, 2136, 1602}, {1000, 500, 1000, 750}, {30, 40, 56, 42}};
    for (const Canvas& c : canvases) {
        const SIZE s = share::DcfCanvasSize(c.w, c.h);
        EXPECT_EQ(s.cx, c.cw) << c.w << "x" << c.h;
        EXPECT_EQ(s.cy, c.ch) << c.w << "x" << c.h;
    }
}

// A photo file on the host for the share list.
std::string photoFile(const fs::path& folder, const char* name, int w, int h, COLORREF fill) {
    // The document serves only to produce the file and is deleted once saved. The returned path is
    // the Windows form of the host path, as the module expects it.
    HGLOBAL doc = testdoc::NewDocument(w, h);
    testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, fill);
    const std::string path = WindowsPath((folder / name).string());
    EXPECT_NE(OrloSaveFileAsImage(doc, path.c_str(), 0, nullptr), 0) << path;
    OrloImageDelete(doc);
    return path;
}

// A file that cannot be opened gives 0x0, so the caller's size checks fail with the file's name in
// the message. The caller of OrloOpenFile owns the handle and frees it with GlobalFree.
SIZE fileSize(const std::string& path) {
    SIZE s{};
    HGLOBAL dib = OrloOpenFile(path.c_str(), 0, 0);
    if (!dib)
        return s;
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    GlobalFree(dib);
    return {w, h};
}

// The colour at (x, y) from the top of a photo file, as read back.
COLORREF pixelAt(const std::string& path, int x, int y) {
    HGLOBAL dib = OrloOpenFile(path.c_str(), 0, 0);
    if (!dib)
        return CLR_INVALID;
    // This is a second name for the same handle, not a copy, so only dib is freed below. Pictures
    // that are not 24-bit are not decoded and leave CLR_INVALID.
    HGLOBAL rgb = OrloDibGetType(dib) == ORLO_DIB_TRUECOLOR24 ? dib : nullptr;
    COLORREF colour = CLR_INVALID;
    if (rgb) {
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(rgb));
        // Rows of a DIB are padded to whole 32-bit words: 30 pixels are 720 bits or 90 bytes, and
        // the row takes 92.
        const int stride = ((header->biWidth * 24 + 31) / 32) * 4;
        const auto* bits = reinterpret_cast<unsigned char*>(header) + header->biSize;
        // The rows are stored from the bottom up, so y counted from the top is turned round with
        // biHeight - 1 - y. A pixel lies as blue, green, red, which is why RGB reads p[2] first.
        // The point must lie inside the picture, as nothing here checks it.
        const unsigned char* p = bits + static_cast<size_t>(header->biHeight - 1 - y) * stride + x * 3;
        colour = RGB(p[2], p[1], p[0]);
        GlobalUnlock(rgb);
    }
    GlobalFree(dib);
    return colour;
}

// JPEG does not keep colours exactly, so each channel may be off by up to 23: 200 matches 223 but
// not 224.
bool near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) < 24 && std::abs(GetGValue(a) - GetGValue(b)) < 24 &&
           std::abs(GetBValue(a) - GetBValue(b)) < 24;
}

// Four photos go through the writer in one job: one that is already 4:3, one whose file is
// missing, a tall one, and one that exists only as an open document. With 7 as the last number on
// the card they are given 8 to 11, and the missing one uses up 9 without leaving a file.
TEST_F(TestCard, TheWorkerWritesExifPhotosOnTheCanvasInListOrderAndCountsWhatFailed) {
    File("101_PANA", "P1010007.JPG");
    // The sources lie beside the card folder, not on it, so they cannot affect the folder choice.
    // TearDown clears only root_, so the test removes them itself.
    const fs::path source = root_.parent_path() / "card_sources";
    fs::create_directories(source);
    EditDocument wide, tall, gone, fromImage;
    lstrcpynA(wide.path, photoFile(source, "wide.bmp", 40, 30, RGB(200, 30, 30)).c_str(), MAX_PATH);
    lstrcpynA(tall.path, photoFile(source, "tall.bmp", 30, 40, RGB(30, 30, 200)).c_str(), MAX_PATH);
    lstrcpynA(gone.path, WindowsPath((source / "gone.bmp").string()).c_str(), MAX_PATH);
    // No file is written at this path; the photo can come only from the image set below.
    lstrcpynA(fromImage.path, WindowsPath((source / "unsaved.bmp").string()).c_str(), MAX_PATH);
    fromImage.image = testdoc::NewDocument(24, 18);
    testdoc::AddLayer(fromImage.image, 24, 18, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(0, 160, 0));

    const share::DcfTarget target = share::ChooseDcfFolder('E', 4);
    ASSERT_EQ(target.folder, cardFolder("101_PANA"));
    share::CardJob job;
    job.folder = target.folder;
    job.lastNumber = target.lastNumber;
    // The job holds the addresses of these documents, so they must live until the writer has
    // returned. It is called directly here and not on a worker thread, so the counters are final
    // afterwards.
    job.photos = {&wide, &gone, &tall, &fromImage};
    share::WriteCardPhotos(&job);
    EXPECT_EQ(job.written.load(), 3);
    EXPECT_EQ(job.failed.load(), 1) << "the photo without file or image";

    struct Written {
        const char* name;
        int w, h;
    } files[] = {{"IMGA0008.jpg", 40, 30}, {"IMGA0010.jpg", 56, 42}, {"IMGA0011.jpg", 24, 18}};
    for (const Written& f : files) {
        const std::string path = target.folder + "\\" + f.name;
        const SIZE s = fileSize(path);
        EXPECT_EQ(s.cx, f.w) << f.name;
        EXPECT_EQ(s.cy, f.h) << f.name;
        // Here 0 means that the file has Exif data, whereas the other Exif calls in these tests
        // answer nonzero for success.
        EXPECT_EQ(g_ExifFile.CheckIsExifJPEG(path.c_str()), 0) << f.name << " carries Exif data";
        // Its Exif thumbnail, as another Exif reader extracts it.
        const fs::path host = root_ / "DCIM" / "101_PANA" / f.name;
        // exiv2 answers nonzero for an extraction it did: the file it leaves is what counts.
        const std::string command = "exiv2 -q -et -l '" + source.string() + "' '" + host.string() + "'";
        [[maybe_unused]] const int answer = std::system(command.c_str());
        const std::string stem = host.stem().string();
        // exiv2 names the extracted picture after the photo's stem with "-thumb.jpg" added. If it
        // could not run, fileSize gives 0x0 and the checks fail. The thumbnail is 160x120 for each
        // of the three photos, even the one of only 24x18.
        const SIZE thumb = fileSize(WindowsPath((source / (stem + "-thumb.jpg")).string()));
        EXPECT_EQ(thumb.cx, 160) << f.name;
        EXPECT_EQ(thumb.cy, 120) << f.name;
    }
    // The tall photo sits in the middle of its white canvas.
    const std::string tallCopy = target.folder + "\\IMGA0010.jpg";
    // The 30 pixel wide photo on the 56 pixel canvas leaves 26 columns, 13 on each side, so it
    // covers columns 13 to 42. Columns 1 and 54 must be white and column 28 must show the photo.
    EXPECT_TRUE(near(pixelAt(tallCopy, 1, 20), RGB(255, 255, 255))) << std::hex << pixelAt(tallCopy, 1, 20);
    EXPECT_TRUE(near(pixelAt(tallCopy, 28, 20), RGB(30, 30, 200))) << std::hex << pixelAt(tallCopy, 28, 20);
    EXPECT_TRUE(near(pixelAt(tallCopy, 54, 20), RGB(255, 255, 255))) << std::hex << pixelAt(tallCopy, 54, 20);
    EXPECT_FALSE(Exists("101_PANA/IMGA0009.jpg")) << "the skipped photo's number stays unused";
    // The test made this document and still owns it after the job, so it deletes it here.
    OrloImageDelete(fromImage.image);
    fromImage.image = nullptr;
    fs::remove_all(source);
}

// An Exif JPEG of ours whose version field reads `version` (a small fixture:
// the library writes "0220", which is changed in the file).
std::string exifPhoto(const fs::path& folder, const char* name, const char* version) {
    const std::string path = WindowsPath((folder / name).string());
    HGLOBAL dib = OrloDibNew(40, 30, 24, 0, RGB(120, 40, 40));
    EXPECT_NE(g_ExifFile.CreateNewExifJPEG(path.c_str(), dib, 90), 0);
    GlobalFree(dib);
    std::fstream file(folder / name, std::ios::in | std::ios::out | std::ios::binary);
    // Stream buffer iterators read to the end without setting the stream's end or fail state, so
    // the seek below still works. That seek is also what lets the file change from reading to
    // writing.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("0220");
    EXPECT_NE(at, std::string::npos);
    file.seekp(static_cast<std::streamoff>(at));
    // Four bytes replace four bytes, so no offset inside the Exif data moves. The version passed
    // in must therefore have at least four characters.
    file.write(version, 4);
    return path;
}

// The version that is read back tells which data a copy carries. "0230" can only have come from
// the source photo, while a copy of the "0200" photo that reads "0220" has the data the library
// writes anew.
TEST_F(TestCard, ARecentExifPhotoKeepsItsExifDataAndAnOlderOneGetsNewData) {
    const fs::path source = root_.parent_path() / "card_exif";
    fs::create_directories(source);
    EditDocument recent, old;
    lstrcpynA(recent.path, exifPhoto(source, "recent.jpg", "0230").c_str(), MAX_PATH);
    lstrcpynA(old.path, exifPhoto(source, "old.jpg", "0200").c_str(), MAX_PATH);
    char version[8] = "";
    // Checks the fixture before the writer runs: without the altered version in the source, the
    // results below would prove nothing.
    ASSERT_NE(g_ExifFile.GetExifVer(recent.path, version), 0);
    ASSERT_STREQ(version, "0230");

    share::CardJob job;
    // Only the folder is taken over. The card is empty, and lastNumber as the job starts out leads
    // to IMGA0001 for the first photo.
    job.folder = share::ChooseDcfFolder('E', 2).folder;
    job.photos = {&recent, &old};
    share::WriteCardPhotos(&job);
    EXPECT_EQ(job.written.load(), 2);
    const std::string kept = job.folder + "\\IMGA0001.jpg", renewed = job.folder + "\\IMGA0002.jpg";
    ASSERT_NE(g_ExifFile.GetExifVer(kept.c_str(), version), 0);
    EXPECT_STREQ(version, "0230") << "the photo's own Exif data";
    ASSERT_NE(g_ExifFile.GetExifVer(renewed.c_str(), version), 0);
    EXPECT_STREQ(version, "0220") << "new Exif data";
    fs::remove_all(source);
}

TEST_F(TestCard, AStoppedJobWritesNothingMoreAndABadStartWritesNothing) {
    const fs::path source = root_.parent_path() / "card_stop";
    fs::create_directories(source);
    EditDocument photo;
    lstrcpynA(photo.path, photoFile(source, "p.bmp", 40, 30, RGB(9, 9, 9)).c_str(), MAX_PATH);
    const share::DcfTarget target = share::ChooseDcfFolder('E', 1);
    share::CardJob job;
    job.folder = target.folder;
    job.photos = {&photo};
    // An auto-reset event that is created signalled: the first wait on it succeeds at once, so the
    // stop request is there before the first photo.
    job.stopEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    share::WriteCardPhotos(&job);
    EXPECT_EQ(job.written.load(), 0);
    EXPECT_FALSE(Exists("100__BRX/IMGA0001.jpg"));
    CloseHandle(job.stopEvent);

    share::CardJob outOfRange;
    outOfRange.folder = target.folder;
    // 10000 lies past the last four-digit number. The job is turned down as a whole, so its photo
    // counts neither as written nor as failed.
    outOfRange.lastNumber = 10000;
    outOfRange.photos = {&photo};
    share::WriteCardPhotos(&outOfRange);
    EXPECT_EQ(outOfRange.written.load() + outOfRange.failed.load(), 0);
    fs::remove_all(source);
}

// The card panel in the share module, with the test card "E:" and one fixed
// drive "F:" that also holds a "DCIM" folder.
class ShareCard : public ShareTestHost {
protected:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) / "share_card";
        fs::remove_all(root_);
        fs::create_directories(root_ / "E" / "DCIM");
        fs::create_directories(root_ / "F" / "DCIM");
        // "E:" is marked removable and "F:" is not, although both have a DCIM folder. The table is
        // set before the host starts, so the module finds these drives from its beginning.
        setenv("LH_DRIVES", ("E=" + (root_ / "E").string() + ":removable;F=" + (root_ / "F").string()).c_str(), 1);
        ShareTestHost::SetUp();
        ASSERT_EQ(Activate(), 1);
        // Every prompt is answered with IDOK so that no test waits for a user. Only the texts of
        // message boxes are kept, for the tests to count and compare.
        lh::win32::headless::setAnswerHook([this](const lh::win32::headless::PromptCall& call) {
            if (call.kind == lh::win32::headless::PromptKind::MessageBox)
                boxes_.push_back(call.text);
            return IDOK;
        });
        ASSERT_EQ(Main()->SharePanel()->SelectPanel(2), 1);
        ASSERT_NE(Panel(), nullptr);
    }
    void TearDown() override {
        // The host goes down first, while the drives and folders that its panel uses still exist.
        ShareTestHost::TearDown();
        unsetenv("LH_DRIVES");
        fs::remove_all(root_);
    }
    share::ShareCardPanel* Panel() {
        // The cast gives null when panel 2 is missing or of another type, and the check at the end
        // of SetUp catches both.
        return dynamic_cast<share::ShareCardPanel*>(Main()->SharePanel()->Panel(2));
    }
    bool Enabled(const char* control) {
        HWND window = TrlFindControl(Panel()->GetHwnd(), control);
        // A control that is not found counts as off.
        return window && IsWindowEnabled(window);
    }

    fs::path root_;
    std::vector<std::string> boxes_;
};

TEST_F(ShareCard, TheListShowsTheRemovableCardAndSaveCopiesTheListOntoIt) {
    EXPECT_EQ(Panel()->Drives(), std::vector<char>{'e'}) << "the fixed drive is no card";
    char item[MAX_PATH] = "";
    TrlComboGetItemText(Panel()->GetHwnd(), "removaldrive_cmb", 0, item, sizeof item);
    EXPECT_EQ(std::string(item), create::LoadResText(share::kStrCardDrive) + "[E]");
    EXPECT_FALSE(Enabled("mediacard_save")) << "nothing to save yet";
    for (int i = 0; i < 3; ++i)
        View()->AddPhoto(WriteSharePhoto("card" + std::to_string(i) + ".bmp", 40, 30, RGB(60 * i, 90, 160)).c_str(), 1);
    // The save button follows the photo list when the panel is updated, so this comes before the
    // check.
    Panel()->Update();
    EXPECT_TRUE(Enabled("mediacard_save"));

    // The answer is the number of photos copied. The files are looked for straight away, so the
    // call must not return before the copying is done.
    EXPECT_EQ(Panel()->SaveToCard(), 3);
    for (const char* name : {"IMGA0001.jpg", "IMGA0002.jpg", "IMGA0003.jpg"})
        EXPECT_TRUE(fs::exists(root_ / "E" / "DCIM" / "100__BRX" / name)) << name;
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], create::LoadResText(share::kStrCardDone));
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
}

TEST_F(ShareCard, WithoutACardThePanelSaysSoOnceAndKeepsItsControlsOff) {
    // The drive stays in the table as removable, but without a DCIM folder the scan does not take
    // it for a card.
    fs::remove_all(root_ / "E" / "DCIM");
    View()->AddPhoto(WriteSharePhoto("nocard.bmp", 40, 30, RGB(1, 2, 3)).c_str(), 1);
    Panel()->ScanDrives();
    EXPECT_TRUE(Panel()->Drives().empty());
    EXPECT_FALSE(Enabled("mediacard_save"));
    // The warning arrives while messages are handled and not from the scan call itself. The loop
    // ends at the first box and gives up after 4000 rounds of at least 5 ms, about 20 seconds.
    for (int i = 0; i < 4000 && boxes_.empty(); ++i) {
        Pump();
        Sleep(5);
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], create::LoadResText(share::kStrCardNoCard));
    Panel()->ScanDrives();
    for (int i = 0; i < 3; ++i)
        Panel()->OnTick();
    EXPECT_EQ(boxes_.size(), 1u) << "the warning comes once per panel";
}

TEST_F(ShareCard, ACardWithoutAFolderNumberLeftGetsAMessageAndNoCopy) {
    // A folder numbered 999 leaves no higher number, so ChooseDcfFolder finds no target, as in the
    // table of cases above. SaveToCard then answers -1 instead of a count and leaves the existing
    // folder empty.
    fs::create_directories(root_ / "E" / "DCIM" / "999ABCDE");
    View()->AddPhoto(WriteSharePhoto("full.bmp", 40, 30, RGB(1, 2, 3)).c_str(), 1);
    EXPECT_EQ(Panel()->SaveToCard(), -1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], create::LoadResText(share::kStrCardNoFolder));
    EXPECT_TRUE(fs::is_empty(root_ / "E" / "DCIM" / "999ABCDE"));
}

}  // namespace

}  // namespace shell_test
