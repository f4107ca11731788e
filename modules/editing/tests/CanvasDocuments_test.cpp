// The canvas's open photos: opening, switching, closing, saving with its
// questions, the order commands and deleting layers.
#include "CanvasFixture.h"
#include "editing/CanvasIds.h"
#include "editing/LayerOps.h"
#include "pixcraft/Pixcraft.h"
#include "win32/commdlg.h"

#include <filesystem>

namespace {

using namespace canvastest;
namespace hl = lh::win32::headless;
using namespace canvas_ids;

using CanvasDocuments = CanvasTest;

// Drops the two-character drive prefix and turns the slashes: "Z:\tmp\a.png" becomes "/tmp/a.png",
// which std::filesystem can look up.
std::string hostPath(const std::string& windows) {
    std::string p = windows.substr(2);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

// Searches from the newest call back to the first one for the status bar. Message 1 carries a
// text, any other counts as cleared, and an empty result means the bar was not called.
std::string lastStatus() {
    for (auto it = SharedCalls().rbegin(); it != SharedCalls().rend(); ++it)
        if (it->object == kObjStatusBar)
            return it->message == 1 ? it->text : "(cleared)";
    return "";
}

// Records each file dialog and answers it from `answer`, read at the time of the call, so a test
// can change it between saves. The hook holds a pointer to this object, so it must not be copied
// or moved while in use.
struct SaveDialog {
    std::vector<hl::CommonDialogCall> calls;
    std::string answer;  // empty: cancel
    SaveDialog() {
        hl::setCommonDialogHook([this](const hl::CommonDialogCall& c) {
            calls.push_back(c);
            hl::CommonDialogAnswer a;
            a.action = answer.empty() ? hl::CommonDialogAnswer::Action::Cancel : hl::CommonDialogAnswer::Action::Ok;
            if (!answer.empty())
                a.paths = {answer};
            return a;
        });
    }
    // An empty hook takes out the one that points here; left in place, it would be called on a
    // dead object.
    ~SaveDialog() { hl::setCommonDialogHook({}); }
};

TEST_F(CanvasDocuments, OpeningTheSamePathInAnotherCaseSelectsTheOpenPhoto) {
    Open(TempPath("One.png"), 30, 20);
    Open(TempPath("two.png"), 30, 20);
    ASSERT_EQ(canvas->DocumentCount(), 2);
    ASSERT_EQ(canvas->CurrentIndex(), 1);
    std::string other = TempPath("One.png");
    for (char& c : other)
        c = char(toupper(c));
    canvas->OpenDocument(other.c_str(), 1);
    EXPECT_EQ(canvas->DocumentCount(), 2);
    EXPECT_EQ(canvas->CurrentIndex(), 0);
    // The status keeps the spelling the photo was first opened with, not the capitals passed the
    // second time.
    EXPECT_EQ(lastStatus(), "2 photos  One.png");
}

TEST_F(CanvasDocuments, AnUnreadableFileIsReportedAndNothingIsAdded) {
    Open(TempPath("good.png"), 30, 20);
    const std::string bad = TempPath("missing.jpg");
    canvas->OpenDocument(bad.c_str(), 1);
    EXPECT_EQ(canvas->DocumentCount(), 1);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), bad + " cannot be opened.");
    // The photo that was open before the failure is still the current one.
    EXPECT_EQ(canvas->CurrentIndex(), 0);
}

TEST_F(CanvasDocuments, ClosingChoosesTheNeighbourAndTheLastLeavesTheEmptyCanvas) {
    Open(TempPath("c1.png"), 30, 20);
    Open(TempPath("c2.png"), 30, 20);
    Open(TempPath("c3.png"), 30, 20);
    ASSERT_EQ(canvas->CurrentIndex(), 2);
    EXPECT_EQ(canvas->CloseDocument(), 1);  // the last in the vector
    EXPECT_EQ(canvas->CurrentIndex(), 1);
    EXPECT_NE(std::string(canvas->CurrentDocument()->path).find("c2.png"), std::string::npos);
    // Two photos remain, c1 and c2. Closing the first moves c2 down to index 0, so the current
    // index stays 0 while the photo behind it changes.
    canvas->SwitchDocument(0);
    canvas->CloseDocument();  // the first
    EXPECT_EQ(canvas->CurrentIndex(), 0);
    EXPECT_NE(std::string(canvas->CurrentDocument()->path).find("c2.png"), std::string::npos);
    // Emptied so that the closing notice found below can only come from the last close.
    Notices().clear();
    canvas->CloseDocument();  // the only one
    EXPECT_EQ(canvas->CurrentIndex(), -1);
    EXPECT_EQ(canvas->CurrentImage(), nullptr);
    EXPECT_EQ(lastStatus(), "(cleared)");
    bool closed = false;
    for (const Notice& n : Notices())
        closed |= n.message == kMsgPhotoClosed;
    EXPECT_TRUE(closed);
}

TEST_F(CanvasDocuments, ClosingAModifiedPhotoAsksAndCancelKeepsIt) {
    Open(TempPath("m.png"), 30, 20);
    canvas->SetModified(1);
    // One queued reply for one question; a cancel makes CloseDocument return 0 and leaves the
    // photo open.
    BoxAnswers() = {IDCANCEL};
    EXPECT_EQ(canvas->CloseDocument(), 0);
    EXPECT_EQ(canvas->DocumentCount(), 1);
    EXPECT_EQ(BoxTexts().back(), "Save the changes to m.png?");
    // No closes the photo without saving, so CloseAllDocuments can report success.
    BoxAnswers() = {IDNO};
    EXPECT_EQ(canvas->CloseAllDocuments(), 1);
    EXPECT_EQ(canvas->DocumentCount(), 0);
}

TEST_F(CanvasDocuments, AFlatFormatWithLayersAsksAndNoOpensTheSaveDialog) {
    const std::string jpg = TempPath("two.jpg");
    Open(jpg, 40, 30);
    // The second layer is what brings up the merge question for a JPEG.
    testdoc::AddLayer(canvas->CurrentImage(), 10, 10, 0, 0, "second");
    SaveDialog dialog;
    // No to the merge leads on to the file dialog, which is cancelled because `answer` is still
    // empty.
    BoxAnswers() = {IDNO};
    EXPECT_EQ(canvas->Save(0), 0) << "the dialog was cancelled";
    EXPECT_EQ(BoxTexts().back(), "Saving in this format merges the layers. Go on?");
    ASSERT_EQ(dialog.calls.size(), 1u);
    // Entry 6 of the type list is the layered format, offered because the photo has two layers.
    EXPECT_EQ(dialog.calls[0].filterIndex, 6u);

    // Saved as the layered format: no question, and the path follows.
    BoxTexts().clear();
    dialog.answer = TempPath("two.vlf");
    BoxAnswers() = {IDNO};
    EXPECT_EQ(canvas->Save(0), 1);
    EXPECT_EQ(std::string(canvas->CurrentDocument()->path), dialog.answer);
    EXPECT_TRUE(std::filesystem::exists(hostPath(dialog.answer)));
    BoxTexts().clear();
    canvas->SetModified(1);
    EXPECT_EQ(canvas->Save(0), 1);
    EXPECT_TRUE(BoxTexts().empty()) << "the layered format asks nothing";
    EXPECT_EQ(canvas->CurrentDocument()->modified, 0);
    // Still two dialogs: the third save wrote straight to the path chosen in the second.
    EXPECT_EQ(dialog.calls.size(), 2u);
}

// Save As opens in the photo's folder with its name, a photo of one layer
// offered as a JPEG and a layered one in the layered format.
TEST_F(CanvasDocuments, SaveAsOffersThePhotosNameFolderAndType) {
    struct Case {
        const char* name;
        int layers;
        const char* offered;
        DWORD filter;
    } cases[] = {{"one.png", 1, "one.jpg", 1}, {"two.jpg", 2, "two.vlf", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath(c.name);
        Open(path, 40, 30);
        if (c.layers > 1)
            testdoc::AddLayer(canvas->CurrentImage(), 10, 10, 0, 0, "second");
        // Made anew for each case, so the count of dialogs starts at zero.
        SaveDialog dialog;
        BoxTexts().clear();
        EXPECT_EQ(canvas->Save(1), 0);
        EXPECT_TRUE(BoxTexts().empty()) << "a cancel is no error";
        ASSERT_EQ(dialog.calls.size(), 1u);
        EXPECT_EQ(dialog.calls[0].fileName, c.offered);
        EXPECT_EQ(dialog.calls[0].filterIndex, c.filter);
        std::string folder = dialog.calls[0].initialFolder;
        // The dialog may get the folder with a closing backslash, while the expected value is cut
        // just before it.
        while (!folder.empty() && folder.back() == '\\')
            folder.pop_back();
        EXPECT_EQ(folder, path.substr(0, path.rfind('\\')));
    }
}

TEST_F(CanvasDocuments, SaveAsWritesTheTypePickedInTheList) {
    const std::string path = TempPath("typed.jpg");
    Open(path, 40, 30);
    std::vector<hl::CommonDialogCall> calls;
    const std::string bare = TempPath("picked");
    // The hook refers to locals of this test, so it is removed right after the save, before they
    // go out of scope.
    hl::setCommonDialogHook([&](const hl::CommonDialogCall& c) {
        calls.push_back(c);
        // PNG picked from the type list, the name typed without an extension.
        return hl::CommonDialogAnswer{hl::CommonDialogAnswer::Action::Ok, {bare}, 3};
    });
    EXPECT_EQ(canvas->Save(1), 1);
    hl::setCommonDialogHook({});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(calls[0].filters.size(), 6u) << "every type is offered";
    // The extension comes from the picked type, although the photo itself was opened as a JPEG.
    EXPECT_EQ(std::string(canvas->CurrentDocument()->path), bare + ".png");
    EXPECT_TRUE(std::filesystem::exists(hostPath(bare + ".png")));
    int w = 0, h = 0;
    // Reading the size back shows that a picture was really written and not just a file created.
    EXPECT_EQ(OrloGetFileImageSize((bare + ".png").c_str(), &w, &h), 1) << "written as a PNG";
    EXPECT_EQ(w, 40);
}

TEST_F(CanvasDocuments, FormatsThatAreNeverWrittenInPlaceAlwaysOpenTheDialog) {
    Open(TempPath("plain.png"), 20, 20);
    SaveDialog dialog;
    for (const char* path : {"Z:\\x\\a.psd", "Z:\\x\\a.PCD", "Z:\\x\\a.emf", "Z:\\x\\a.wmf"}) {
        // The path is written straight into the record, so no file of these formats is needed. The
        // dialog is cancelled, and nothing is written to these places.
        std::snprintf(canvas->CurrentDocument()->path, MAX_PATH, "%s", path);
        dialog.calls.clear();
        EXPECT_EQ(canvas->Save(0), 0);
        EXPECT_EQ(dialog.calls.size(), 1u) << path;
    }
    struct Case {
        const char* path;
        // Expected answers: -1 for an empty path, 0 for a flat format written in place, 1 for the
        // layered format and 2 for formats that need the dialog. Case does not matter, and a bare
        // "vlf" counts as an extension.
        int kind;
    } kinds[] = {{"", -1}, {"a.VLF", 1}, {"a.psd", 2}, {"a.wmf", 2}, {"a.jpg", 0}, {"vlf", 1}, {"a.tif", 0}};
    for (const Case& c : kinds)
        EXPECT_EQ(GetSaveKind(c.path), c.kind) << c.path;
}

TEST_F(CanvasDocuments, AFailedSaveAsKeepsTheOldPath) {
    const std::string path = TempPath("keep.png");
    Open(path, 20, 20);
    canvas->SetModified(1);
    SaveDialog dialog;
    // The folder does not exist, so the dialog is accepted but the writing fails. The path and the
    // modified mark may change only after a successful write.
    dialog.answer = TempPath("no_such_folder\\out.png");
    EXPECT_EQ(canvas->Save(1), 0);
    EXPECT_EQ(std::string(canvas->CurrentDocument()->path), path);
    EXPECT_EQ(canvas->CurrentDocument()->modified, 1);
}

TEST_F(CanvasDocuments, ANameWithoutAUsableExtensionIsRefused) {
    Open(TempPath("ext.png"), 20, 20);
    SaveDialog dialog;
    // The extension here has 11 letters. Further names can be added to this list.
    for (const char* name : {"long.abcdefghijk"}) {
        dialog.answer = TempPath(name);
        BoxTexts().clear();
        EXPECT_EQ(canvas->Save(1), 0) << name;
        ASSERT_FALSE(BoxTexts().empty()) << name;
        EXPECT_EQ(BoxTexts().back(), "The file name is not valid.");
    }
}

TEST_F(CanvasDocuments, SaveAllAsksTheLayerQuestionForFlatFormats) {
    Open(TempPath("all1.jpg"), 20, 20);
    testdoc::AddLayer(canvas->CurrentImage(), 5, 5, 0, 0, "second");
    canvas->SetModified(1);
    Open(TempPath("all2.png"), 20, 20);
    canvas->SetModified(1);
    // Save all1? Yes; merge? Yes; save all2? No.
    BoxAnswers() = {IDYES, IDYES, IDNO};
    EXPECT_EQ(canvas->QuerySaveAll(), 1);
    ASSERT_EQ(BoxTexts().size(), 3u);
    EXPECT_EQ(BoxTexts()[0], "Save the changes to all1.jpg?");
    EXPECT_EQ(BoxTexts()[1], "Saving in this format merges the layers. Go on?");
    EXPECT_EQ(canvas->Document(0)->modified, 0);
    // Answering No leaves the photo marked as modified without stopping the round, so the result
    // is still 1.
    EXPECT_EQ(canvas->Document(1)->modified, 1);
    // Only all2 is still modified, so this cancel answers its question and the round returns 0.
    BoxAnswers() = {IDCANCEL};
    EXPECT_EQ(canvas->QuerySaveAll(), 0);
}

TEST_F(CanvasDocuments, OrderCommandsStayAboveTheBackground) {
    Open(TempPath("order.png"), 50, 50);
    HGLOBAL doc = canvas->CurrentImage();
    testdoc::AddLayer(doc, 10, 10, 0, 0, "b");
    testdoc::AddLayer(doc, 10, 10, 0, 0, "c");
    {
        testdoc::Doc d(doc);
        std::swap(d->layers[0], d->layers[2]);  // c, b, background
    }
    // The layers were added and swapped behind the canvas's back, so its transforms are rebuilt
    // from the document before the commands run.
    canvas->Transforms()->Rebuild(doc, 1);
    struct Case {
        int active, forward, back;
    } cases[] = {{0, 0, 1}, {1, 1, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        SetActive(c.active);
        // Preset to -1, a value no case expects, so an output left unwritten fails the test.
        int f = -1, b = -1;
        canvas->GetOrderState(&f, &b);
        EXPECT_EQ(f, c.forward) << c.active;
        EXPECT_EQ(b, c.back) << c.active;
    }
    SetActive(1);
    canvas->OnCommand(kCmdBringForward);
    // The active index follows the moved layer from 1 to 0, and undo has to bring back both the
    // index and the order.
    EXPECT_EQ(Active(), 0);
    EXPECT_STREQ(testdoc::Doc(doc).layer(0).name, "b");
    canvas->OnCommand(kCmdUndo);
    EXPECT_EQ(Active(), 1);
    EXPECT_STREQ(testdoc::Doc(doc).layer(0).name, "c");
}

TEST_F(CanvasDocuments, DeletingRefusesTheBackgroundAndTheOnlyLayerClosesThePhoto) {
    Open(TempPath("del.png"), 50, 50);
    testdoc::AddLayer(canvas->CurrentImage(), 10, 10, 0, 0, "b");
    canvas->Transforms()->Rebuild(canvas->CurrentImage(), 1);
    // Layer 1 is the background here, since the added layer lies above it at index 0.
    SetActive(1);
    canvas->OnCommand(kCmdDelete);
    EXPECT_EQ(BoxTexts().back(), "The background layer cannot be deleted.");
    EXPECT_EQ(GetLayerCount(canvas->CurrentImage()), 2);
    SetActive(0);
    canvas->OnCommand(kCmdDelete);
    EXPECT_EQ(GetLayerCount(canvas->CurrentImage()), 1);
    canvas->OnCommand(kCmdUndo);
    EXPECT_EQ(GetLayerCount(canvas->CurrentImage()), 2);
    // Repeats the deletion that was just undone, so that one layer is left for the last question.
    canvas->OnCommand(kCmdRedo);
    BoxAnswers() = {IDYES};
    canvas->OnCommand(kCmdDelete);
    EXPECT_EQ(BoxTexts().back(), "This is the only layer. Delete it and close the photo?");
    EXPECT_EQ(canvas->DocumentCount(), 0);
}

TEST_F(CanvasDocuments, TurnsAreUndoneAndTheViewFollowsTheNewShape) {
    Open(TempPath("turn.png"), 60, 20);
    canvas->OnCommand(kCmdRotateRight);
    int w = 0, h = 0;
    // The height pointer goes first in this call. Swapping the two would make the 20 x 60 result
    // look like 60 x 20.
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 60);
    canvas->OnCommand(kCmdUndo);
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 60);
    // The document's record and the canvas must agree on the image handle after the turn and its
    // undo.
    EXPECT_EQ(canvas->CurrentDocument()->image, canvas->CurrentImage());
}

TEST_F(CanvasDocuments, ThePrintMatchingNoticeShowsOnceWhenSwitchingToSuchAPhoto) {
    Open(TempPath("pim.png"), 20, 20);
    Open(TempPath("other.png"), 20, 20);
    // Set directly in the record, so no photo with real print matching data is needed.
    canvas->Document(0)->hasPim = canvas->Document(0)->pimIntact = 1;
    canvas->SwitchDocument(0);
    EXPECT_EQ(DialogsShown("#62"), 1);
    canvas->SetClosingAll(1);
    // Switches away and back, which would show the notice again if the closing state were not
    // respected.
    canvas->SwitchDocument(1);
    canvas->SwitchDocument(0);
    EXPECT_EQ(DialogsShown("#62"), 1) << "not while the frame closes every photo";
}

TEST_F(CanvasDocuments, AHandOverKeepsTheImagesAndDropsTheHistories) {
    Open(TempPath("h1.png"), 20, 20);
    Open(TempPath("h2.png"), 20, 20);
    // Gives the second photo something to undo, so that the empty histories checked below mean
    // something.
    canvas->OnCommand(kCmdMirror);
    HGLOBAL second = canvas->CurrentImage();
    ASSERT_EQ(canvas->ReleaseDocuments(), 1);
    std::vector<EditDocument> records = canvas->TakeReleasedDocuments();
    ASSERT_EQ(records.size(), 2u);
    // The same handle shows that the image was handed over and not copied.
    EXPECT_EQ(records[1].image, second);
    EXPECT_EQ(records[1].undo, nullptr);
    EXPECT_EQ(canvas->DocumentCount(), 0);
    // The records go back into the same canvas. Each photo then has an undo object again, but with
    // nothing in it.
    canvas->AdoptDocuments(records.data(), int(records.size()));
    canvas->SwitchDocument(1);
    EXPECT_EQ(canvas->CurrentImage(), second);
    ASSERT_NE(canvas->Undo(), nullptr);
    EXPECT_EQ(canvas->Undo()->CanUndo(), 0);
}

}  // namespace
