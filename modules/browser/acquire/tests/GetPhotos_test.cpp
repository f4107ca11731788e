// Memory cards: the photo-drive tables behind the device list, the walk of a
// card, the choosing step's state and the copy under numbered names.
#include "AcquireTestUtil.h"
#include "acquire/CardScan.h"
#include "acquire/GetPhotos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace browser;
using acquire_test::sandbox;
using acquire_test::windowsPath;
using acquire_test::writeFile;

// A card reader "X:" whose card holds `photos` JPEGs in DCIM\100ABCDE.
struct Card : ::testing::Test {
    fs::path card = sandbox() / "card";
    fs::path target = sandbox() / "copies";

    void SetUp() override {
        fs::remove_all(card);
        fs::remove_all(target);
        fs::create_directories(card / "DCIM" / "100ABCDE");
        fs::create_directories(target);
        // The entry maps drive X: to the host folder and gives its type. It must be set before the
        // first refresh, which reads the drives.
        setenv("LH_DRIVES", ("X=" + card.string() + ":removable").c_str(), 1);
        tables = PhotoDriveTables{};
    }
    // The environment outlives the fixture, so the drive is taken away again for the tests that
    // follow.
    void TearDown() override { unsetenv("LH_DRIVES"); }

    // The text holds the photo's number, so a renamed copy can be traced back to its source.
    void addPhotos(int n) {
        for (int i = 1; i <= n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            writeFile(card / "DCIM" / "100ABCDE" / name, "photo " + std::to_string(i));
        }
    }
    // Returns the root of the drive reported as new, or an empty string. The buffer starts as "?"
    // so that an empty result proves the call cleared it. The tables carry over between calls, so
    // one refresh affects what the next reports.
    std::string refresh(int reportAll, DeviceList* devices = nullptr) {
        char drive[MAX_PATH] = "?";
        RefreshDeviceList(devices, drive, reportAll, tables);
        return drive;
    }

    PhotoDriveTables tables;
};

// Steps that answer as a user would, each answer chosen by the test.
struct AnsweredSteps : GetPhotosSteps {
    int offer = 1;
    // By default the step is confirmed with the checks as they stand. It sets no target folder, so
    // a test that expects copies in a certain place supplies its own.
    std::function<int(ImportJob&, PhotoChoice&)> choose = [](ImportJob&, PhotoChoice&) { return 1; };
    // A result of -1 means Result was not called, which differs from a call reporting 0 copies.
    int offers = 0, results = -1;
    std::string shown;
    int Offer() override {
        ++offers;
        return offer;
    }
    int Choose(ImportJob& job, PhotoChoice& choice) override { return choose(job, choice); }
    int Transfer(ImportJob& job) override { return TransferCheckedPhotos(job, nullptr); }
    void Result(int copied) override { results = copied; }
    void ShowFolder(const char* folder) override { shown = folder; }
};

TEST_F(Card, ArrivalIsReportedOnceUnlessEveryDriveIsAskedFor) {
    addPhotos(7);
    DeviceList devices;
    EXPECT_EQ(refresh(0, &devices), "X:\\");
    // The list names the DCIM folder, while the report above names the drive's root.
    ASSERT_GE(devices.IndexOfDevice("X:\\DCIM"), 0);
    EXPECT_EQ(devices.FindDevice("X:\\DCIM")->kind, kDeviceDrive);
    // Present since the last look: nothing new, unless every drive is asked for.
    EXPECT_EQ(refresh(0), "");
    EXPECT_EQ(refresh(1), "X:\\");
    EXPECT_EQ(refresh(1), "X:\\");
    // Gone and back: new again.
    unsetenv("LH_DRIVES");
    // This look while the drive is gone is what lets the tables drop X:. Without it the return
    // below would look like a drive that had stayed.
    EXPECT_EQ(refresh(0), "");
    setenv("LH_DRIVES", ("X=" + card.string() + ":removable").c_str(), 1);
    EXPECT_EQ(refresh(0), "X:\\");
}

// A rebuild of the list that asks for no new drive (the device panel shown)
// does not count as a look: the card that came meanwhile is still new after it.
TEST_F(Card, AListOnlyRebuildLeavesAnArrivalToBeReported) {
    addPhotos(1);
    DeviceList devices;
    // The null drive buffer sets this call apart from refresh, which passes one and thereby uses
    // up the arrival.
    RefreshDeviceList(&devices, nullptr, 0, tables);
    ASSERT_GE(devices.IndexOfDevice("X:\\DCIM"), 0);
    EXPECT_EQ(refresh(0), "X:\\");
    EXPECT_EQ(refresh(0), "");
}

TEST_F(Card, DrivesThatAreNotPhotoCardsAreNotListed) {
    // A drive needs both the removable type and a DCIM folder. The first case lacks the folder,
    // the next two have the wrong type, and the last meets both.
    struct Case {
        const char* type;
        bool dcim;
        bool listed;
    } cases[] = {{"removable", false, false}, {"fixed", true, false}, {"cdrom", true, false}, {"removable", true, true}};
    for (const Case& c : cases) {
        fs::remove_all(card);
        fs::create_directories(c.dcim ? card / "DCIM" : card / "PHOTOS");
        setenv("LH_DRIVES", ("X=" + card.string() + ":" + c.type).c_str(), 1);
        // Fresh tables keep an earlier case from deciding whether X: counts as new in this one.
        tables = PhotoDriveTables{};
        DeviceList devices;
        EXPECT_EQ(refresh(0, &devices), c.listed ? "X:\\" : "") << c.type << c.dcim;
        EXPECT_EQ(devices.IndexOfDevice("X:\\DCIM") >= 0, c.listed) << c.type << c.dcim;
    }
}

TEST_F(Card, WalkSkipsLinkedFoldersAndOtherFiles) {
    addPhotos(3);
    writeFile(card / "DCIM" / "100ABCDE" / "IMG_0001.THM", "thumb");
    writeFile(card / "DCIM" / "101ABCDE" / "MVI_0004.jpeg", "photo");
    // A link back to the card's root would make the walk endless.
    fs::create_directory_symlink(card, card / "DCIM" / "100ABCDE" / "loop");
    std::vector<std::string> photos = FindPhotosBelow("X:\\");
    // Three .JPG files and one .jpeg make four; the .THM file does not count, and following the
    // link would find photos again.
    ASSERT_EQ(photos.size(), 4u);
    EXPECT_EQ(photos[0], "X:\\DCIM\\100ABCDE\\IMG_0001.JPG");
    EXPECT_EQ(photos[3], "X:\\DCIM\\101ABCDE\\MVI_0004.jpeg");
}

TEST_F(Card, ChoosingStepRowsChecksAndSelectAll) {
    // Three photos make a row and two rows are in view. Seven photos need three rows, so one
    // scroll step; ten need four rows, so two.
    struct Case {
        int photos, scrollMax;
    } cases[] = {{0, 0}, {6, 0}, {7, 1}, {9, 1}, {10, 2}};
    for (const Case& c : cases) {
        ImportJob job;
        for (int i = 0; i < c.photos; ++i)
            job.Add(("p" + std::to_string(i)).c_str(), 1);
        EXPECT_EQ(PhotoChoice(job).ScrollMax(), c.scrollMax) << c.photos;
    }

    ImportJob job;
    for (int i = 0; i < 7; ++i)
        job.Add(("p" + std::to_string(i)).c_str(), 1);
    PhotoChoice choice(job);
    EXPECT_EQ(choice.AllChecked(), 1);
    // At row 0 places and photo indexes agree, so place 4 is photo 4. Clearing that one check is
    // enough to end "all checked".
    choice.SetPlaceChecked(4, 0);
    EXPECT_EQ(choice.AllChecked(), 0);
    EXPECT_EQ(job.GetAt(4)->checked, 0);
    choice.SetPlaceChecked(4, 1);
    EXPECT_EQ(choice.AllChecked(), 1);

    // Row 1 shows photo 3 onwards; the last row's free places hold nothing.
    EXPECT_EQ(choice.ScrollToRow(1), 1);
    // The return value tells whether the view moved. Row 1 is already shown, and row 2 lies past
    // the maximum of 1 for seven photos, so the view stays.
    EXPECT_EQ(choice.ScrollToRow(1), 0);
    EXPECT_EQ(choice.ScrollToRow(2), 0);
    // Places 0 to 3 now hold photos 3 to 6; place 4 would be photo 7, which does not exist, hence
    // the null.
    EXPECT_STREQ(choice.ItemAt(0)->path, "p3");
    EXPECT_EQ(choice.ItemAt(4), nullptr);
    // Places count from the first visible photo: row 1 * 3 + place 3 = photo 6.
    choice.SetPlaceChecked(3, 0);
    EXPECT_EQ(job.GetAt(6)->checked, 0);

    choice.SetAll(0);
    EXPECT_EQ(job.CountChecked(), 0);
    EXPECT_EQ(choice.CanFinish(), 0);
}

TEST_F(Card, ArrivedCardIsCopiedAsNumberedPicturesAndShown) {
    addPhotos(7);
    // Pic001 is free, yet numbering must start at 3, after the highest number present.
    writeFile(target / "Pic002.jpg", "older");
    ASSERT_EQ(refresh(0), "X:\\");
    AnsweredSteps steps;
    int scrollMax = -1;
    steps.choose = [&](ImportJob& job, PhotoChoice& choice) {
        scrollMax = choice.ScrollMax();
        choice.SetPlaceChecked(1, 0);  // IMG_0002 stays on the card
        lstrcpynA(job.targetFolder, windowsPath(target).c_str(), MAX_PATH);
        return 1;
    };
    // The last argument makes the flow take the gate, which must be open again when it returns.
    GetPhotosResult result = RunGetPhotosFlow("X:\\", steps, true);
    EXPECT_EQ(result.completed, 1);
    EXPECT_EQ(scrollMax, 1);
    EXPECT_EQ(result.copied, 6);
    EXPECT_EQ(steps.results, 6);
    // The folder was set without a trailing backslash, but is shown with one.
    EXPECT_EQ(steps.shown, windowsPath(target) + "\\");
    // Numbers continue after the highest one there; the older file stays.
    std::ifstream older(target / "Pic002.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older");
    // Six copies take numbers 3 to 8 without a gap for the unchecked photo, and keep the
    // upper-case extension of their sources.
    const char* expected[] = {"Pic003.JPG", "Pic004.JPG", "Pic005.JPG", "Pic006.JPG", "Pic007.JPG", "Pic008.JPG"};
    for (const char* name : expected)
        EXPECT_TRUE(fs::exists(target / name)) << name;
    EXPECT_FALSE(fs::exists(target / "Pic009.JPG"));
    // IMG_0001 became Pic003 and IMG_0002 was left out, so Pic004 holds the third photo.
    std::ifstream third(target / "Pic004.JPG");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(third), {}), "photo 3");
    EXPECT_TRUE(GetPhotosGate().Open());
}

TEST_F(Card, FlowEndsWithoutCopyingWhenDeclinedOrEmpty) {
    // A card without photos: no offer at all.
    AnsweredSteps empty;
    // SetUp made the DCIM folders but no files, so the flow ends before it counts as run.
    EXPECT_EQ(RunGetPhotosFlow("X:\\", empty, true).ran, 0);
    EXPECT_EQ(empty.offers, 0);

    addPhotos(2);
    // The cases end the flow at different points: the offer declined, the choice cancelled, and
    // the choice confirmed with nothing checked.
    struct Case {
        int offer;
        bool chooseOk, anyChecked;
    } cases[] = {{0, true, true}, {1, false, true}, {1, true, false}};
    for (const Case& c : cases) {
        AnsweredSteps steps;
        steps.offer = c.offer;
        steps.choose = [&](ImportJob& job, PhotoChoice& choice) {
            // The target is set in all cases that reach this step, so an empty folder afterwards
            // cannot be put down to a missing destination.
            lstrcpynA(job.targetFolder, windowsPath(target).c_str(), MAX_PATH);
            if (!c.anyChecked)
                choice.SetAll(0);
            return c.chooseOk ? 1 : 0;
        };
        GetPhotosResult result = RunGetPhotosFlow("X:\\", steps, true);
        EXPECT_EQ(result.completed, 0);
        EXPECT_EQ(steps.results, -1);
        EXPECT_TRUE(steps.shown.empty());
        EXPECT_TRUE(fs::is_empty(target));
        EXPECT_TRUE(GetPhotosGate().Open());
    }
}

TEST_F(Card, OnlyOneFlowRunsAtATime) {
    // Without a photo Offer would not be called, the nested flow would not start, and its ran
    // would be 0 for the wrong reason.
    addPhotos(1);
    AnsweredSteps inner;
    AnsweredSteps outer;
    outer.offer = 0;
    GetPhotosResult nested;
    // Offer starts a second flow while the first is still inside its own step and holds the gate.
    // Pointers are needed because a local class cannot use the function's local variables
    // directly.
    struct Nesting : AnsweredSteps {
        AnsweredSteps* inner;
        GetPhotosResult* nested;
        int Offer() override {
            *nested = RunGetPhotosFlow("X:\\", *inner, true);
            return 0;
        }
    } steps;
    steps.inner = &inner;
    steps.nested = &nested;
    RunGetPhotosFlow("X:\\", steps, true);
    EXPECT_EQ(nested.ran, 0);
    // The nested flow is turned away before its first step, so the user would see no second offer.
    EXPECT_EQ(inner.offers, 0);
    // The device button's path takes no gate.
    EXPECT_EQ(RunGetPhotosFlow("X:\\DCIM", outer, false).ran, 1);
}

TEST(PictureNumbers, ContinueAfterTheHighestNumber) {
    // The next number is the highest plus one, not the first gap: 1 and 7 give 8. "Picture.jpg"
    // shares the prefix but has no digits after it, so it is ignored. After 999 the number simply
    // grows to 1000.
    struct Case {
        std::vector<std::string> present;
        int next;
    } cases[] = {{{}, 1}, {{"Pic001.jpg", "Pic007.png"}, 8}, {{"Picture.jpg"}, 1}, {{"Pic999.jpg"}, 1000},
                 {{"Pic012.jpg", "other.jpg"}, 13}};
    int n = 0;
    for (const Case& c : cases) {
        // A folder per case keeps one case's files out of the next one's count.
        fs::path folder = sandbox() / ("numbers" + std::to_string(n++));
        fs::create_directories(folder);
        for (const std::string& name : c.present)
            writeFile(folder / name);
        EXPECT_EQ(NextPictureNumber(windowsPath(folder).c_str(), "Pic"), c.next) << folder;
    }
    // Numbers are padded to three digits and widen beyond that.
    EXPECT_EQ(PictureName("C:\\a", "Pic", 13, "X:\\DCIM\\b.tif"), "C:\\a\\Pic013.tif");
    // The dot in the folder "x.y" must not be taken for an extension, and a target already ending
    // in a backslash gets no second one.
    EXPECT_EQ(PictureName("C:\\a\\", "Pic", 1000, "X:\\x.y\\noext"), "C:\\a\\Pic1000");
}

}  // namespace
