// The share list in the photo view: adding, zoom, removing with the save
// question, the outgoing copies and their estimate.
#include "ShareTestHost.h"

#include "ShareIds.h"
#include "ShareSkinTables.h"
#include "support/SkinTables.h"
#include "TestDocument.h"
#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace shell_test {

namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using share::SharePhotoWnd;

// Exercises the photo view's share list in the running module: adding and removing photos, the
// questions asked before a changed photo is dropped, and the copies written to disk for sending.
// The fixture activates the module, and tests then act through View() and read back its count,
// index and documents. Where a step raises message boxes, Answer() has to be called first with the
// buttons to press, and the texts shown are compared afterwards. The size and estimate functions
// are tested without the shell, and the closing tests check that the resources and skin images can
// be found.
std::string text(int id) {
    char buffer[1024] = "";
    ResLibrary::LoadString(id, buffer, sizeof buffer);
    return buffer;
}

// Drops the drive letter and colon and turns the backslashes, so "Z:\tmp\a.jpg" becomes
// "/tmp/a.jpg" for std::filesystem. The path must have at least two characters, since substr(2)
// throws on a shorter one.
fs::path hostPath(const std::string& windows) {
    std::string p = windows.substr(2);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

class ShareView : public ShareTestHost {
protected:
    void SetUp() override {
        ShareTestHost::SetUp();
        ASSERT_EQ(Activate(), 1);
        ASSERT_NE(View(), nullptr);
    }
    // The message boxes shown, answered in turn from `answers` (then IDOK).
    std::vector<std::string> boxes_;
    std::vector<int> answers_;
    // Starts a new record and sets the replies for the boxes to come; call it right before the
    // step that asks. The hook refers to this fixture, and the base TearDown takes it away.
    void Answer(std::vector<int> answers) {
        boxes_.clear();
        answers_ = std::move(answers);
        headless::setAnswerHook([this](const headless::PromptCall& call) {
            // Other prompts are cancelled and not recorded, so they do not use up an answer.
            if (call.kind != headless::PromptKind::MessageBox)
                return IDCANCEL;
            boxes_.push_back(call.text);
            // The present box is already counted, so the first one takes answers_[0]. With {IDYES,
            // IDCANCEL} a third box would get IDOK.
            return boxes_.size() <= answers_.size() ? answers_[boxes_.size() - 1] : IDOK;
        });
    }
};

}  // namespace

TEST_F(ShareView, TheSamePathInOtherLetterCaseSelectsTheListedPhotoAndAddsNothing) {
    const std::string a = WriteSharePhoto("Case_A.bmp", 40, 30, RGB(200, 0, 0));
    const std::string b = WriteSharePhoto("case_b.bmp", 40, 30, RGB(0, 200, 0));
    View()->AddPhoto(a.c_str(), 1);
    View()->AddPhoto(b.c_str(), 1);
    std::string upper = a;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    View()->AddPhoto(upper.c_str(), 1);
    EXPECT_EQ(View()->DocumentCount(), 2);
    // Adding the second photo had made index 1 current, so 0 shows that the repeated path moved
    // the selection back.
    EXPECT_EQ(View()->CurrentIndex(), 0);
}

TEST_F(ShareView, ALargePhotoFitsTheViewAtTheLevelOfItsSmallerRatio) {
    // A module window that gives the photo view 560 x 400 pixels.
    RECT view = Main()->ViewRect();
    RECT module = {};
    GetClientRect(ModuleWindow(), &module);
    // The window changes by the difference between the wanted and the present view size, on the
    // assumption that the space around the view stays the same; the asserts below check it.
    MoveWindow(ModuleWindow(), 116, 0, module.right + 560 - (view.right - view.left),
               module.bottom + 400 - (view.bottom - view.top), TRUE);
    Pump();
    view = Main()->ViewRect();
    ASSERT_EQ(view.right - view.left, 560);
    ASSERT_EQ(view.bottom - view.top, 400);
    EXPECT_EQ(View()->FitLevel(4000, 3000), -7);  // min(537/4000, 377/3000): 1/c is 7.96
    // The ratios are 537/400 = 1.34 and 377/300 = 1.26. The smaller one does not reach 2, so the
    // photo stays at level 0, its own size.
    EXPECT_EQ(View()->FitLevel(400, 300), 0);
    // The ratios are 5.37 and 7.54. The smaller allows five whole times, which is level 4, as
    // level 0 stands for one time.
    EXPECT_EQ(View()->FitLevel(100, 50), 4);
}

TEST_F(ShareView, RemovingTheLastOfThreeMakesTheSecondCurrentAndTheOnlyOneClearsTheStatusBar) {
    Spy status;
    SharedObj* bar = director_->GetSharedObj(SOBJID_STATUSBAR);
    ASSERT_NE(bar, nullptr);
    bar->SetDelegate(&status);
    for (const char* name : {"rm_a.bmp", "rm_b.bmp", "rm_c.bmp"})
        View()->AddPhoto(WriteSharePhoto(name, 40, 30, RGB(90, 90, 90)).c_str(), 1);
    // The photo added last is the current one, so the removal below takes the last of the three.
    ASSERT_EQ(View()->CurrentIndex(), 2);
    EXPECT_EQ(View()->RemoveCurrentPhoto(), 1);
    EXPECT_EQ(View()->DocumentCount(), 2);
    EXPECT_EQ(View()->CurrentIndex(), 1);
    while (View()->DocumentCount() > 1)
        View()->RemoveCurrentPhoto();
    // Forgets the calls made by the earlier adds and removals, so that the check below sees just
    // those of removing the only photo.
    status.calls.clear();
    EXPECT_EQ(View()->RemoveCurrentPhoto(), 1);
    EXPECT_EQ(View()->CurrentIndex(), -1);
    EXPECT_FALSE(status.CallsOf(2, 0).empty()) << "the status text is cleared";
    EXPECT_EQ(View()->RemoveCurrentPhoto(), 1) << "nothing to remove";
    // The spy is a local object, so the status bar has to let go of it before the test returns.
    bar->SetDelegate(nullptr);

    // The strip's "delthumb" (command 402) and message 2053 remove the current photo too.
    View()->AddPhoto(WriteSharePhoto("rm_d.bmp", 40, 30, RGB(90, 90, 90)).c_str(), 1);
    View()->AddPhoto(WriteSharePhoto("rm_e.bmp", 40, 30, RGB(90, 90, 90)).c_str(), 1);
    EXPECT_EQ(ModuleFrame::SendCommand(0, 402, 0, 0), 1);
    EXPECT_EQ(View()->DocumentCount(), 1);
    ModuleFrame::RouteScreenMessage(ModuleWindow(), 2053, 0, 0);
    EXPECT_EQ(View()->DocumentCount(), 0);
}

TEST_F(ShareView, ALayeredPhotoUnderAJpegNameAsksTheMergeQuestionBeforeSaving) {
    // A photo that gained a second layer, listed under a ".jpg" name.
    View()->AddPhoto(WriteSharePhoto("layers.bmp", 40, 30, RGB(10, 200, 10)).c_str(), 1);
    EditDocument* doc = View()->CurrentDocument();
    ASSERT_NE(doc, nullptr);
    // A JPEG holds a single flat image, so the second layer is what makes the save ask about
    // merging.
    testdoc::AddLayer(View()->CurrentImage(), 20, 10, 5, 5, "layer", ORLO_LAYER_BITMAP, RGB(200, 10, 10));
    const std::string jpeg = WindowsPath(testing::TempDir() + "share_layers_saved.jpg");
    // The path is changed in the document itself, so the save goes to the .jpg name although the
    // photo was loaded from a .bmp. The modified flag is what brings up the save question.
    lstrcpynA(doc->path, jpeg.c_str(), MAX_PATH);
    doc->modified = 1;
    // Save? yes; merge the layers? cancel: nothing is saved and the photo stays.
    Answer({IDYES, IDCANCEL});
    // A return of 0 means that the photo was kept, here because the second question was cancelled.
    EXPECT_EQ(View()->RemoveCurrentPhoto(), 0) << (boxes_.empty() ? "no box" : boxes_.back());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[0].find("share_layers_saved.jpg"), std::string::npos);
    EXPECT_EQ(boxes_[1], text(share::kStrMergeLayers));
    EXPECT_EQ(View()->DocumentCount(), 1);
    EXPECT_FALSE(fs::exists(hostPath(jpeg)));
}

TEST_F(ShareView, APhotoWhoseSaveFailsStaysInTheListWithItsFlag) {
    View()->AddPhoto(WriteSharePhoto("unsaved.bmp", 40, 30, RGB(90, 20, 20)).c_str(), 1);
    EditDocument* doc = View()->CurrentDocument();
    // The folder does not exist, so the save fails after the question was answered with yes.
    lstrcpynA(doc->path, "Z:\\no\\such\\folder\\unsaved.bmp", MAX_PATH);
    doc->modified = 1;
    // Only the question has a set answer; the failure box that follows falls back to IDOK.
    Answer({IDYES});
    EXPECT_EQ(View()->RemoveAllPhotos(), 0);
    EXPECT_EQ(View()->DocumentCount(), 1);
    // The flag has to survive the failed save, or the next removal would drop the changes without
    // asking.
    EXPECT_EQ(View()->CurrentDocument()->modified, 1);
    ASSERT_EQ(boxes_.size(), 2u) << "the question, then the failure";
    EXPECT_EQ(boxes_[1], text(share::kStrBadFileName));
}

TEST(ShareCopies, TheTargetSizeKeepsSidesUpToTheLimitAndScalesTheLongerOneToIt) {
    struct Case {
        int w, h, size;
        SIZE expected;
    };
    // The longer side is brought down to the limit and the other is cut to a whole number: 501 x
    // 400 gives 400 * 500 / 501 = 399.2, so 399, and 333 x 1000 gives 166.5, so 166. Sides equal
    // to the limit stay as they are.
    const Case cases[] = {
        {500, 400, share::kSizeMiddle, {500, 400}}, {501, 400, share::kSizeMiddle, {500, 399}},
        {300, 600, share::kSizeSmall, {150, 300}},  {300, 300, share::kSizeSmall, {300, 300}},
        {4000, 3000, share::kSizeFull, {4000, 3000}}, {333, 1000, share::kSizeMiddle, {166, 500}},
    };
    for (const Case& c : cases) {
        SIZE s = share::TargetSize(c.w, c.h, c.size);
        EXPECT_EQ(s.cx, c.expected.cx) << c.w << "x" << c.h << " size " << c.size;
        EXPECT_EQ(s.cy, c.expected.cy) << c.w << "x" << c.h << " size " << c.size;
    }
    // Estimate: 500 x 399 x 3 bytes / 10240 per middle copy; minutes at 56 kbit/s.
    const double kb = share::EstimateKilobytes({{501, 400, 24}, {100, 100, 24}}, share::kSizeMiddle);
    // The second photo is below the limit and counts at its own size: (598500 + 30000) / 10240 is
    // about 61.4.
    EXPECT_DOUBLE_EQ(kb, (500.0 * 399 * 3 + 100.0 * 100 * 3) / 10240);
    // The sum is cut to a whole number after adding 1: 61.4 / 56 + 1 = 2.1 gives 2 minutes.
    EXPECT_EQ(share::TransferMinutes(kb), static_cast<int>(kb / 56 + 1));
    // Zero is a case of its own, as the formula above would give 1.
    EXPECT_EQ(share::TransferMinutes(0), 0);
}

TEST_F(ShareView, EachPreparationGoesToANewMailFolderAndKeepsTheEarlierOnes) {
    // One pixel over the middle limit, so the copy's 500 x 399 proves that it was scaled and not
    // just copied.
    View()->AddPhoto(WriteSharePhoto("mail_a.bmp", 501, 400, RGB(200, 20, 20)).c_str(), 1);
    ASSERT_EQ(View()->PrepareSendCopies(share::kSizeMiddle), 1);
    const std::string first = View()->SendFolder();
    EXPECT_EQ(fs::path(hostPath(first)).filename(), "mail1");
    // Copies are numbered from 1, not from 0 as the documents in the view are.
    const fs::path copy = hostPath(share::CopyPath(first, 1));
    ASSERT_TRUE(fs::exists(copy));
    int w = 0, h = 0;
    ASSERT_NE(OrloGetFileImageSize(share::CopyPath(first, 1).c_str(), &w, &h), 0);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 399);

    ASSERT_EQ(View()->PrepareSendCopies(share::kSizeFull), 1);
    EXPECT_EQ(fs::path(hostPath(View()->SendFolder())).filename(), "mail2");
    EXPECT_TRUE(fs::exists(copy)) << "a mail program may still read the first set";

    // Loading the module again empties "Sendfile".
    share::EmptySendFileFolder(share::SendFileFolder());
    EXPECT_FALSE(fs::exists(copy));
    // The contents go but the folder itself stays, ready for the next set.
    EXPECT_TRUE(fs::exists(hostPath(share::SendFileFolder())));
}

TEST_F(ShareView, ACopyThatCannotBeWrittenIsNotCounted) {
    View()->AddPhoto(WriteSharePhoto("too_wide.bmp", 30, 2, RGB(20, 20, 20)).c_str(), 1);
    View()->AddPhoto(WriteSharePhoto("fine.bmp", 60, 40, RGB(20, 200, 20)).c_str(), 1);
    ASSERT_EQ(View()->DocumentCount(), 2);
    // The first photo becomes wider than a JPEG can be: its full-size copy cannot be written.
    HGLOBAL wide = testdoc::NewDocument(66000, 1);
    testdoc::AddLayer(wide, 66000, 1, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(20, 20, 20));
    // The old image is freed before its handle is overwritten; afterwards nothing here could reach
    // it.
    OrloImageDelete(View()->Document(0)->image);
    View()->Document(0)->image = wide;
    // The result counts the copies written, one of two, and not the photos listed.
    EXPECT_EQ(View()->PrepareSendCopies(share::kSizeFull), 1);
    const std::string folder = View()->SendFolder();
    int w = 0, h = 0;
    // Numbers are given to written copies only, so the second photo becomes copy 1 and there is no
    // gap in the set.
    ASSERT_NE(OrloGetFileImageSize(share::CopyPath(folder, 1).c_str(), &w, &h), 0);
    EXPECT_EQ(w, 60) << "copy 1 is the photo that could be written";
    EXPECT_FALSE(fs::exists(hostPath(share::CopyPath(folder, 2))));
}

TEST_F(ShareView, AnEmptyListShowsZeroPhotosAZeroEstimateAndZeroMinutesAndPreparesNothing) {
    share::ShareEmailPanel* panel = Main()->EmailPanel();
    ASSERT_NE(panel, nullptr);
    // No photo was added that could have refreshed the panel, so the test asks for the empty state
    // itself.
    panel->Update();
    const std::vector<std::string> expected = {"Photos: 0", "Estimated size: 0.0 KB", "Minutes at 56 kbit/s: 0"};
    EXPECT_EQ(panel->SummaryLines(), expected);
    EXPECT_EQ(IsWindowEnabled(TrlFindControl(panel->GetHwnd(), "email_send")), FALSE);
    EXPECT_EQ(View()->PrepareSendCopies(share::kSizeFull), 0);
    EXPECT_TRUE(View()->SendFolder().empty());

    View()->AddPhoto(WriteSharePhoto("summary.bmp", 640, 480, RGB(20, 20, 200)).c_str(), 1);
    // Update() is not called here, so this also checks that adding a photo brings the panel up to
    // date.
    EXPECT_EQ(IsWindowEnabled(TrlFindControl(panel->GetHwnd(), "email_send")), TRUE);
    EXPECT_EQ(panel->SummaryLines()[0], "Photos: 1");
    EXPECT_EQ(panel->SummaryLines()[1], "Estimated size: 90.0 KB");  // 640 x 480 x 3 / 10240
    EXPECT_EQ(panel->SummaryLines()[2], "Minutes at 56 kbit/s: 2");   // 90 / 56 + 1
}

// A resource test: every string and cursor the module uses is in "ShareRes.dll".
TEST_F(ShareView, TheResourceLibraryHoldsEveryStringAndCursorTheModuleUses) {
    EXPECT_EQ(ShellResourcesComplete(), 1);
    for (int id : share::kStringIds)
        EXPECT_FALSE(text(id).empty()) << "string " << id;
    for (int id : share::kCursorIds)
        EXPECT_NE(ResLibrary::LoadCursor(id), nullptr) << "cursor " << id;
    for (int font : {0, 4, 5}) {
        // Zeroed first, so a height other than 0 can only come from GetLogFont.
        LOGFONTA lf = {};
        EXPECT_EQ(ResLibrary::GetLogFont(&lf, font), 1) << font;
        EXPECT_NE(lf.lfHeight, 0) << font;
    }
}

// Every image and state the skin tables name came from the module's skin
// package, and the composed buttons were drawn from its parts.
TEST_F(ShareView, TheSkinPackageHoldsEveryImageOfTheSkinTables) {
    const SkinModuleTables& tables = share::ShareModuleSkinTables();
    // The ids checked below follow from these counts, so a wrong count ends the test before the
    // loops run.
    ASSERT_EQ(tables.imageCount, 66);
    ASSERT_EQ(tables.buttonCount, 7);
    ASSERT_EQ(tables.buttonPartCount, 56);
    for (int id = 0; id < tables.imageCount; ++id)
        for (int state = 0; state < tables.images[id].stateCount; ++state)
            EXPECT_NE(TheSkinImageTable().Find(id, state), nullptr) << tables.images[id].name << " " << state;
    // Composed buttons take the ids right after the images, 66 to 72 with these counts, and are
    // checked in state 0 only.
    for (int id = tables.imageCount; id < tables.imageCount + tables.buttonCount; ++id)
        EXPECT_NE(TheSkinImageTable().Find(id, 0), nullptr) << "composed image " << id;
}

}  // namespace shell_test
