// Print project files: the bytes the writer lays down, a layout saved and
// opened again, the files the reader refuses, a failed save that keeps the
// old file, and the file dialogs headless.
#include <gtest/gtest.h>

#include "CupsFixture.h"
#include "LayoutCanvas.h"
#include "PrintProjectCommands.h"
#include "PrintProjectFile.h"
#include "PrinterModel.h"

#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "win32/commdlg.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace print {
namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using Bytes = std::vector<char>;

// Differs from the "Generic" that the files store, so the tests can see the name being exchanged
// on saving and on opening.
constexpr char kGenericName[] = "Printer Paper";

std::string WindowsPath(const fs::path& host) {
    // Drive Z: stands for the root of the host's file system, so an absolute host path needs only
    // the drive in front and its slashes turned.
    std::string path = "Z:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

Bytes ReadBytes(const fs::path& file) {
    // Binary mode keeps each byte as it is. A file that cannot be opened gives an empty result, so
    // callers check the size before they read at an offset.
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

int32_t IntAt(const Bytes& b, size_t offset) {
    int32_t v = 0;
    // Copied because an offset into a byte buffer need not be aligned for an int. There is no
    // bounds check: offset + 4 must lie within the buffer.
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// Overwrites four bytes in place and does not make the buffer longer.
void PutInt(Bytes& b, size_t offset, int32_t v) { std::memcpy(b.data() + offset, &v, 4); }

std::string TextAt(const Bytes& b, size_t offset, size_t width) {
    // strnlen stops at the field's width, so a field without a terminator does not run on into the
    // next one.
    return std::string(b.data() + offset, strnlen(b.data() + offset, width));
}

// Save builds a memory block from the model and canvas and writes it to a file. Open reads a file
// back into a block and applies it to a new model and canvas, so what a test finds after Open came
// from the file and not from what was there before.
class PrintProject : public testing::Test {
protected:
    void SetUp() override {
        spoolertest::useNoCups();
        std::string pattern = (fs::temp_directory_path() / "print_project_XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in the string, so from here on the pattern
        // is the path of the new folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        res_ = LoadLibraryA("Z:" PRINTRES_PATH);
        ASSERT_NE(res_, nullptr);
        // The resource library has to be in place before ProjectEnvironment::Running, which takes
        // the generic brand's name from its strings.
        ResLibrary::SetInstance(res_);
        env_ = ProjectEnvironment::Running();
        // A fixed version, as the files ask for a reader of at least 0x05000000 and would
        // otherwise depend on what this test program reports about itself.
        env_.version = 0x05000000;
        ASSERT_EQ(env_.genericBrand, "Generic") << "string 107";
        env_.genericBrand = kGenericName;
        Fresh();
    }
    void TearDown() override {
        // The hooks go first because they may hold references to a test's local variables. The
        // canvas goes before the model it points to, and the library is freed only after
        // ResLibrary has let go of it.
        headless::setAnswerHook({});
        headless::setCommonDialogHook({});
        // The folder remembered by the file dialogs outlives a test, so without this the next test
        // would start in a folder that has been deleted.
        ResetPrintProjectFolder();
        canvas_.reset();
        model_.reset();
        ResLibrary::SetInstance(nullptr);
        FreeLibrary(res_);
        fs::remove_all(dir_);
    }
    // A new model and canvas, as after starting the print window again.
    void Fresh() {
        // The canvas holds a plain pointer to the model, so it must go before the assignment below
        // destroys the old model.
        canvas_.reset();
        model_ = std::make_unique<PrinterModel>(nullptr, kGenericName);
        model_->EnumeratePrinters();
        model_->SetBrand(kGenericName);
        canvas_ = std::make_unique<LayoutCanvas>(model_.get(), PrintOptions{});
        canvas_->ApplyLayout();
    }
    std::string Photo(const std::string& name) {
        HGLOBAL dib = OrloDibNew(60, 40, 24, 0, RGB(200, 40, 20));
        std::string path = WindowsPath(dir_ / (name + ".bmp"));
        EXPECT_TRUE(OrloDumpBmpFile(path.c_str(), dib, 0));
        // The bitmap's memory stays with the caller after it has been written to the file.
        GlobalFree(dib);
        return path;
    }
    // Saves the canvas's layout to `name` in the test folder.
    int Save(const std::string& name) {
        HGLOBAL block = BuildLayoutBlock(*model_, *canvas_);
        EXPECT_NE(block, nullptr);
        const std::string path = WindowsPath(dir_ / name);
        // The save only reads the block, so it is freed here whether the save worked or not.
        const int ok = SavePrintProject(&doc_, block, path.c_str(), env_);
        GlobalFree(block);
        return ok;
    }
    // Opens `name` into a fresh model and canvas; 0 when the file is refused.
    int Open(const std::string& name) {
        // Done before the file is read, so after a refused file the canvas is empty and does not
        // show the earlier layout.
        Fresh();
        const std::string path = WindowsPath(dir_ / name);
        HGLOBAL block = LoadPrintProject(&doc_, path.c_str(), env_);
        // Null means refused, and there is nothing to apply or free.
        if (!block)
            return 0;
        const int ok = ApplyLayoutBlock(block, *model_, *canvas_, kGenericName);
        GlobalFree(block);
        return ok;
    }
    // Every item of the canvas as "path rotation panX panY".
    std::vector<std::string> Items() const {
        std::vector<std::string> out;
        for (int i = 0; i < canvas_->CountPhotos(); ++i) {
            CanvasItem item{};
            canvas_->GetItem(i, &item);
            out.push_back(std::string(item.path) + " " + std::to_string(item.rotation) + " " +
                          std::to_string(item.panX) + " " + std::to_string(item.panY));
        }
        return out;
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (int i = 0; i < canvas_->CountPhotos(); ++i) {
            CanvasItem item{};
            canvas_->GetItem(i, &item);
            std::string p = item.path;
            // Keeps what follows the last backslash. Without one, rfind gives npos, and npos + 1
            // is 0, so the whole text stays.
            out.push_back(p.substr(p.rfind('\\') + 1));
        }
        return out;
    }

    fs::path dir_;
    HMODULE res_ = nullptr;
    ProjectEnvironment env_;
    PrintDocument doc_;
    std::unique_ptr<PrinterModel> model_;
    // Declared after the model, so it is destroyed before it even when the teardown has not run.
    std::unique_ptr<LayoutCanvas> canvas_;
};

TEST_F(PrintProject, TheWriterLaysDownTheHeaderBlockAndItemsAtTheirOffsets) {
    const POINT pan = {250000, -125000};
    ASSERT_EQ(canvas_->AddPhoto(Photo("a").c_str(), 0, 0, nullptr, 0), 1);
    // The second photo has both a pan and a turn while the first has neither, so two items written
    // in the wrong order would show.
    ASSERT_EQ(canvas_->AddPhoto(Photo("b").c_str(), 0, 0, &pan, 90), 1);
    model_->SetPhotoPercentage(40);
    model_->SetSizeByPercentage(1);
    model_->SetCropToFill(0);
    model_->SetOrientation(0);
    // Set apart from 0x05000000 so that the two version fields can be told apart: offset 104 holds
    // the oldest reader that will do, offset 108 the version that wrote the file.
    env_.version = 0x05010203;
    doc_.modified = 1;
    ASSERT_EQ(Save("layout.ppd"), 1);
    EXPECT_EQ(doc_.modified, 0);
    EXPECT_EQ(std::string(doc_.path), WindowsPath(dir_ / "layout.ppd"));
    // The save writes to a neighbour with ".tmp" added and renames it, so nothing of that name may
    // remain.
    EXPECT_FALSE(fs::exists(dir_ / "layout.ppd.tmp"));

    const Bytes b = ReadBytes(dir_ / "layout.ppd");
    // The block is an 828-byte layout header and 272 bytes for each photo: 828 + 544 = 1372. With
    // the file header of 124 bytes the file has 1496.
    const size_t block = 828 + 272 * 2;
    ASSERT_EQ(b.size(), 124 + block);
    char maker[MAX_PATH] = "";
    GetCompanyName(maker);
    EXPECT_EQ(IntAt(b, 0), 124);
    EXPECT_EQ(TextAt(b, 4, 50), "Brelvix");
    EXPECT_EQ(TextAt(b, 4, 50), maker);
    EXPECT_EQ(TextAt(b, 54, 50), "Lumenharbor Print Project Document.");
    EXPECT_EQ(uint32_t(IntAt(b, 104)), 0x05000000u);
    EXPECT_EQ(uint32_t(IntAt(b, 108)), 0x05010203u);
    EXPECT_EQ(size_t(IntAt(b, 112)), block);
    // Joined with OR, the two fields give 0 only when both are 0.
    EXPECT_EQ(IntAt(b, 116) | IntAt(b, 120), 0);

    // The block starts right after the file header, and the offsets below count from there.
    const size_t l = 124;
    EXPECT_EQ(IntAt(b, l), 828);
    EXPECT_EQ(TextAt(b, l + 4, 260), model_->GetCurrentPrinterName());
    EXPECT_EQ(IntAt(b, l + 264), 0) << "landscape";
    EXPECT_EQ(IntAt(b, l + 268), 1) << "auto-rotate";
    EXPECT_EQ(IntAt(b, l + 272), 0) << "crop";
    EXPECT_EQ(IntAt(b, l + 280), 1) << "size-choice mode";
    EXPECT_EQ(IntAt(b, l + 284), 1) << "distinct";
    EXPECT_EQ(IntAt(b, l + 288), 40);
    // The model holds "Printer Paper" here. Storing a fixed name instead lets a program in another
    // language recognise the brand and put its own name in its place.
    EXPECT_EQ(TextAt(b, l + 292, 260), "Generic") << "the generic brand under its stored name";
    EXPECT_EQ(IntAt(b, l + 816), 2);
    for (int i = 0; i < 2; ++i) {
        CanvasItem item{};
        ASSERT_EQ(canvas_->GetItem(i, &item), 1);
        // An item is a path of 260 bytes followed by three ints, 272 in all. The second one starts
        // at 124 + 828 + 272 = 1224.
        const size_t at = l + 828 + 272 * size_t(i);
        EXPECT_EQ(TextAt(b, at, 260), WindowsPath(dir_ / (i ? "b.bmp" : "a.bmp")));
        // Compared with what the canvas holds rather than with the arguments of AddPhoto, because
        // the file has to record the layout's own state.
        EXPECT_EQ(IntAt(b, at + 260), item.rotation);
        EXPECT_EQ(IntAt(b, at + 264), item.panX);
        EXPECT_EQ(IntAt(b, at + 268), item.panY);
    }
    // The turn is also checked as a plain number, which would catch the canvas and the file
    // agreeing on a wrong value.
    EXPECT_EQ(IntAt(b, l + 828 + 272 + 260), 90);
}

TEST_F(PrintProject, ALayoutOpensAgainWithItsSettingsPhotosAndTheLocalisedGenericBrand) {
    // Of the three photos one is panned, one is turned and one is plain, so a value that moves to
    // a neighbour changes the list of items.
    const POINT pan = {300000, 0};
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(canvas_->AddPhoto(Photo(name).c_str(), 0, 0, name[0] == 'b' ? &pan : nullptr, name[0] == 'c' ? 270 : 0), 1);
    model_->SetPhotoPercentage(55);
    model_->SetDistinctPhotos(1);
    const std::vector<std::string> saved = Items();
    ASSERT_EQ(Save("round.ppd"), 1);

    // Forgets the path and state left by the save, so what is checked below was set by opening the
    // file.
    doc_.Reset();
    ASSERT_EQ(Open("round.ppd"), 1);
    EXPECT_EQ(std::string(doc_.path), WindowsPath(dir_ / "round.ppd"));
    EXPECT_EQ(doc_.modified, 0);
    EXPECT_STREQ(model_->GetBrand(), kGenericName);
    EXPECT_EQ(model_->PhotoPercentage(), 55);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
    EXPECT_EQ(Items(), saved);
    // Saved again, the file is the same bytes.
    const Bytes first = ReadBytes(dir_ / "round.ppd");
    // Equal bytes show that opening loses nothing the writer stores, including fields that are not
    // checked one by one here.
    ASSERT_EQ(Save("again.ppd"), 1);
    EXPECT_EQ(ReadBytes(dir_ / "again.ppd"), first);
}

TEST_F(PrintProject, AFileWithNoItemsOpensAsAnEmptyLayoutWithItsSettings) {
    // The settings are given before the save and the model is replaced on opening, so they can
    // return only through the file.
    model_->SetPaperName("Letter");
    model_->SetOrientation(0);
    model_->SetPhotoPercentage(20);
    model_->SetCropToFill(0);
    model_->SetActualSize(1);
    ASSERT_EQ(Save("empty.ppd"), 1);
    // Just the two headers, 952 bytes, with no item after them.
    ASSERT_EQ(ReadBytes(dir_ / "empty.ppd").size(), 124u + 828u);
    ASSERT_EQ(Open("empty.ppd"), 1);
    EXPECT_EQ(canvas_->CountPhotos(), 0);
    EXPECT_EQ(canvas_->AllPagesEmpty(), 1);
    EXPECT_STREQ(model_->GetTemplatePaperName(), "Letter");
    EXPECT_EQ(model_->IsPortrait(), 0);
    EXPECT_EQ(model_->PhotoPercentage(), 20);
    EXPECT_EQ(model_->CropToFill(), 0);
    // Crop and actual size are held by the model and by the canvas, so opening has to set both; a
    // check of one would miss the other being left behind.
    EXPECT_EQ(canvas_->CropToFill(), 0);
    EXPECT_EQ(model_->ActualSize(), 1);
    EXPECT_EQ(canvas_->ActualSize(), 1);
}

TEST_F(PrintProject, APhotoThatIsGoneIsReportedAndTheNextPhotosTakeTheNextCells) {
    const std::string gone = Photo("b");
    // The missing photo is the middle one, so that a later photo has to move up.
    for (const std::string& p : {Photo("a"), gone, Photo("c")})
        ASSERT_EQ(canvas_->AddPhoto(p.c_str(), 0, 0, nullptr, 0), 1);
    ASSERT_EQ(Save("gone.ppd"), 1);
    // Removed after the save: the file still names the photo, and the loss is noticed only on
    // opening.
    fs::remove(dir_ / "b.bmp");
    std::vector<std::string> told;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        told.push_back(call.text);
        return IDOK;
    });
    ASSERT_EQ(Open("gone.ppd"), 1);
    // One missing photo gives one message and does not refuse the project, which still opens with
    // the other two.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "The file " + gone + " cannot be opened.");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"a.bmp", "c.bmp"}));
    // Slots count from 0, so this is the second cell, where the missing photo would have been.
    EXPECT_EQ(canvas_->SlotPath(1), WindowsPath(dir_ / "c.bmp"));
}

TEST_F(PrintProject, TheReaderRefusesDamagedOrForeignFiles) {
    ASSERT_EQ(canvas_->AddPhoto(Photo("a").c_str(), 0, 0, nullptr, 0), 1);
    ASSERT_EQ(Save("good.ppd"), 1);
    const Bytes good = ReadBytes(dir_ / "good.ppd");
    // Each case makes one change to a copy of a good file, or lowers the running version, so a
    // refusal can be put down to that one cause.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        uint32_t version;
    };
    const Case cases[] = {
        {"header size", [](Bytes& b) { PutInt(b, 0, 123); }, 0x05000000},
        {"maker", [](Bytes& b) { b[4] = 'X'; }, 0x05000000},
        {"maker not terminated in its field", [](Bytes& b) { std::memset(b.data() + 4, 'B', 50); }, 0x05000000},
        {"signature", [](Bytes& b) { b[60] = 'x'; }, 0x05000000},
        {"needs a newer reader", [](Bytes& b) { PutInt(b, 104, 0x05000001); }, 0x05000000},
        {"running version below 5", [](Bytes&) {}, 0x04090000},
        {"block size past the file", [](Bytes& b) { PutInt(b, 112, IntAt(b, 112) + 1); }, 0x05000000},
        {"block shorter than its header", [](Bytes& b) {
             // The file is shortened along with the size field. Otherwise the block would still be
             // too short for its header, but the file and its size field would disagree as well,
             // and the case would test two things.
             PutInt(b, 112, 827);
             b.resize(124 + 827);
         }, 0x05000000},
        {"item count past the block", [](Bytes& b) { PutInt(b, 124 + 816, 2); }, 0x05000000},
        {"negative item count", [](Bytes& b) { PutInt(b, 124 + 816, -1); }, 0x05000000},
        {"truncated header", [](Bytes& b) { b.resize(100); }, 0x05000000},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so damage does not add up.
        Bytes b = good;
        c.damage(b);
        WriteBytes(dir_ / "bad.ppd", b);
        env_.version = c.version;
        PrintDocument doc;
        // A changed document with no path is given in, and both must come out as they were: a
        // refused file may not touch the document that is open.
        doc.modified = 1;
        HGLOBAL block = LoadPrintProject(&doc, WindowsPath(dir_ / "bad.ppd").c_str(), env_);
        EXPECT_EQ(block, nullptr) << c.what;
        if (block)
            GlobalFree(block);
        EXPECT_EQ(doc.modified, 1) << c.what;
        EXPECT_STREQ(doc.path, "") << c.what;
    }

    // A newer writer, padding after the items and a block filling the file are read.
    Bytes padded = good;
    // Only the version at offset 104 decides whether this reader will do; the writer's own version
    // at 108 may be far ahead.
    PutInt(padded, 108, 0x7F000000);
    padded.resize(padded.size() + 8, 0);
    // The size field grows with the file: with one photo the block goes from 828 + 272 = 1100
    // bytes to 1108. Bytes left over after the counted items are accepted, while a count that
    // needs more than the block holds is refused above.
    PutInt(padded, 112, IntAt(padded, 112) + 8);
    WriteBytes(dir_ / "padded.ppd", padded);
    env_.version = 0x05000000;
    EXPECT_EQ(Open("padded.ppd"), 1);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"a.bmp"}));
}

TEST_F(PrintProject, TextFieldsThatFillTheirWidthAreCutThere) {
    ASSERT_EQ(Save("full.ppd"), 1);
    Bytes b = ReadBytes(dir_ / "full.ppd");
    // All 260 bytes are filled, so neither text has a terminator in the file. Used as they are,
    // they would be read on into the fields behind them.
    std::memset(b.data() + 124 + 4, 'P', 260);
    std::memset(b.data() + 124 + 552, 'N', 260);
    WriteBytes(dir_ / "full.ppd", b);
    HGLOBAL block = LoadPrintProject(&doc_, WindowsPath(dir_ / "full.ppd").c_str(), env_);
    ASSERT_NE(block, nullptr);
    const auto* layout = static_cast<const PrintLayoutHeader*>(GlobalLock(block));
    // The reader gives up the last byte for a terminator, which leaves 259 characters.
    EXPECT_EQ(std::string(layout->printer), std::string(259, 'P'));
    EXPECT_EQ(std::string(layout->paper), std::string(259, 'N'));
    EXPECT_EQ(layout->layoutIndex, 0) << "the next field is untouched";
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(PrintProject, AFailedSaveLeavesTheOldFileAsItWas) {
    ASSERT_EQ(canvas_->AddPhoto(Photo("a").c_str(), 0, 0, nullptr, 0), 1);
    ASSERT_EQ(Save("keep.ppd"), 1);
    const Bytes old = ReadBytes(dir_ / "keep.ppd");
    ASSERT_EQ(canvas_->AddPhoto(Photo("b").c_str(), 0, 0, nullptr, 0), 1);
    // The save above cleared the flag, so it is set again to show that a failed save does not
    // clear it.
    doc_.modified = 1;

    // The temporary file cannot be made: a folder stands in its place.
    fs::create_directory(dir_ / "keep.ppd.tmp");
    EXPECT_EQ(Save("keep.ppd"), 0);
    // The canvas now has a second photo, so a file that had been even partly rewritten would
    // differ.
    EXPECT_EQ(ReadBytes(dir_ / "keep.ppd"), old);
    EXPECT_EQ(doc_.modified, 1);
    fs::remove(dir_ / "keep.ppd.tmp");

    // The target is a folder: the rename fails and the temporary file goes.
    fs::create_directory(dir_ / "folder.ppd");
    // The inner folder shows that the failed rename leaves the contents of the target alone.
    fs::create_directory(dir_ / "folder.ppd" / "inside");
    EXPECT_EQ(Save("folder.ppd"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "folder.ppd.tmp"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.ppd" / "inside"));

    // The folder "missing" does not exist, so there is no place even for the temporary file.
    EXPECT_EQ(Save("missing\\x.ppd"), 0);
    EXPECT_EQ(doc_.modified, 1);
    // The document keeps the name of its last successful save and does not take that of a target
    // that failed.
    EXPECT_EQ(std::string(doc_.path), WindowsPath(dir_ / "keep.ppd"));

    // An unnamed document has nowhere to go.
    PrintDocument unnamed;
    HGLOBAL block = BuildLayoutBlock(*model_, *canvas_);
    // With no path given and none in the document the save returns 0, and the block is still the
    // caller's to free.
    EXPECT_EQ(SavePrintProject(&unnamed, block, nullptr, env_), 0);
    GlobalFree(block);
}

TEST_F(PrintProject, TheSaveDialogTakesOnlyPpdAndRemembersTheFolder) {
    std::vector<headless::CommonDialogCall> calls;
    std::string answer;
    headless::setCommonDialogHook([&](const headless::CommonDialogCall& call) {
        // Every call is recorded before it is answered, so the checks can look at the flags and
        // the folder each dialog was given. An empty answer stands for Cancel.
        calls.push_back(call);
        headless::CommonDialogAnswer a;
        a.action = answer.empty() ? headless::CommonDialogAnswer::Action::Cancel
                                  : headless::CommonDialogAnswer::Action::Ok;
        a.paths = {answer};
        return a;
    });
    std::vector<std::string> told;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        told.push_back(call.text);
        return IDOK;
    });
    char path[MAX_PATH] = "";
    fs::create_directory(dir_ / "sub");
    answer = WindowsPath(dir_ / "sub" / "holiday.jpg");
    EXPECT_EQ(ShowSavePrintProjectDialog(nullptr, path), 0);
    // The wrong extension is reported once, and the call returns without showing the dialog again:
    // there is one message and one dialog call.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "A print project must be saved with the extension \".ppd\".");
    EXPECT_STREQ(path, "");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, headless::CommonDialogKind::Save);
    EXPECT_EQ(calls[0].title, "Save Print Project");
    EXPECT_TRUE(calls[0].flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(calls[0].flags & OFN_HIDEREADONLY);
    ASSERT_FALSE(calls[0].filters.empty());
    EXPECT_EQ(calls[0].filters[0].second, "*.ppd");

    // The extension is compared without regard to case, and the path comes back just as it was
    // chosen.
    answer = WindowsPath(dir_ / "sub" / "Holiday.PPD");
    EXPECT_EQ(ShowSavePrintProjectDialog(nullptr, path), 1);
    EXPECT_EQ(std::string(path), answer);
    EXPECT_EQ(told.size(), 1u);

    // The open dialog starts where the last choice was made; Cancel chooses nothing.
    answer.clear();
    char opened[MAX_PATH] = "";
    EXPECT_EQ(ShowOpenPrintProjectDialog(nullptr, opened), 0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].kind, headless::CommonDialogKind::Open);
    EXPECT_EQ(calls[2].title, "Open Print Project");
    EXPECT_TRUE(calls[2].flags & OFN_FILEMUSTEXIST);
    std::string folder = calls[2].initialFolder;
    // The folder may be handed on with or without a closing backslash, and both count as the same.
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    EXPECT_EQ(folder, WindowsPath(dir_ / "sub"));
}

// The frame's commands over the canvas, with the message boxes and file
// dialogs answered by the test.
class ProjectCommands : public PrintProject {
protected:
    void SetUp() override {
        // Goes first because the commands are built on the model, canvas and environment that it
        // makes.
        PrintProject::SetUp();
        commands_ = std::make_unique<PrintProjectCommands>(nullptr, model_.get(), canvas_.get(), env_);
        commands_->SetLayoutReplaced([this] { ++replaced_; });
        // The hook reads reply_ at each message box, so a test can change the answer between two
        // commands. The file dialog hook does the same with choose_.
        headless::setAnswerHook([this](const headless::PromptCall& call) {
            told_.push_back(call.text);
            return reply_;
        });
        headless::setCommonDialogHook([this](const headless::CommonDialogCall&) {
            ++dialogs_;
            headless::CommonDialogAnswer a;
            a.action = choose_.empty() ? headless::CommonDialogAnswer::Action::Cancel
                                       : headless::CommonDialogAnswer::Action::Ok;
            a.paths = {choose_};
            return a;
        });
    }
    void TearDown() override {
        // The commands hold plain pointers to the model and the canvas, so they go before the base
        // class destroys both.
        commands_.reset();
        PrintProject::TearDown();
    }
    // A layout of the named photos, changed since it was last saved.
    void Layout(std::initializer_list<const char*> names) {
        // A failed ASSERT here returns from this helper only, and the test that called it goes on.
        for (const char* n : names)
            ASSERT_EQ(canvas_->AddPhoto(Photo(n).c_str(), 0, 0, nullptr, 0), 1);
        // The photos go straight to the canvas and not through the commands, so the document is
        // marked as changed here.
        commands_->MarkModified();
    }
    std::string In(const std::string& name) const { return WindowsPath(dir_ / name); }

    std::unique_ptr<PrintProjectCommands> commands_;
    std::vector<std::string> told_;
    int reply_ = IDOK;
    std::string choose_;
    int dialogs_ = 0;
    int replaced_ = 0;
};

TEST_F(ProjectCommands, AnUnnamedLayoutIsSavedThroughTheDialogAndOnlyAsPpd) {
    Layout({"a", "b"});
    choose_ = In("holiday.txt");
    // Returns 0 after one dialog and one message. The layout stays marked as changed and nothing
    // is written, not even a temporary file.
    EXPECT_EQ(commands_->SaveLayout(), 0);
    EXPECT_EQ(dialogs_, 1);
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0], "A print project must be saved with the extension \".ppd\".");
    EXPECT_FALSE(fs::exists(dir_ / "holiday.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "holiday.txt.tmp"));
    EXPECT_EQ(commands_->Document().modified, 1);

    choose_ = In("holiday.ppd");
    EXPECT_EQ(commands_->SaveLayout(), 1);
    EXPECT_TRUE(fs::exists(dir_ / "holiday.ppd"));
    EXPECT_EQ(std::string(commands_->Document().path), In("holiday.ppd"));
    EXPECT_EQ(commands_->Document().modified, 0);
    // Named now, the next save asks nothing.
    canvas_->AddPhoto(Photo("c").c_str(), 0, 0, nullptr, 0);
    EXPECT_EQ(commands_->SaveLayout(), 1);
    EXPECT_EQ(dialogs_, 2);
}

TEST_F(ProjectCommands, TheSaveQuestionGuardsAChangedLayout) {
    Layout({"a", "b"});
    choose_ = In("other.ppd");
    ASSERT_EQ(commands_->SaveLayoutAs(), 1);
    canvas_->Clear();
    Layout({"x"});  // another layout, not saved
    const std::vector<std::string> mine = Items();

    // Cancel keeps the layout and opens nothing.
    reply_ = IDCANCEL;
    EXPECT_EQ(commands_->OpenHandedOver(In("other.ppd").c_str()), 0);
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0], "The print layout has changed. Do you want to save it?");
    EXPECT_EQ(Items(), mine);
    EXPECT_EQ(commands_->Document().modified, 1);
    // A new layout would lose the changes just as opening a file would, so Cancel stops it too.
    EXPECT_EQ(commands_->NewLayout(), 0);
    EXPECT_EQ(Items(), mine);

    // No opens the file without saving.
    reply_ = IDNO;
    EXPECT_EQ(commands_->OpenHandedOver(In("other.ppd").c_str()), 1);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(std::string(commands_->Document().path), In("other.ppd"));
    EXPECT_EQ(commands_->Document().modified, 0);
    // The callback tells the owner of the commands that another layout has taken the place of the
    // old one.
    EXPECT_GE(replaced_, 1);

    // Unchanged, nothing is asked; New empties the layout and forgets the name.
    const size_t asked = told_.size();
    EXPECT_EQ(commands_->NewLayout(), 1);
    EXPECT_EQ(told_.size(), asked);
    EXPECT_EQ(canvas_->CountPhotos(), 0);
    EXPECT_STREQ(commands_->Document().path, "");

    // Yes saves first; when that save fails the layout stays.
    Layout({"y"});
    reply_ = IDYES;
    choose_.clear();  // the save dialog is cancelled
    // The layout has no name after NewLayout, so Yes leads to the save dialog. Its Cancel makes
    // the save fail, and that stops the opening before the photos are touched.
    EXPECT_EQ(commands_->OpenHandedOver(In("other.ppd").c_str()), 0);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"y.bmp"}));
    choose_ = In("mine.ppd");
    EXPECT_EQ(commands_->OpenHandedOver(In("other.ppd").c_str()), 1);
    EXPECT_TRUE(fs::exists(dir_ / "mine.ppd"));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

TEST_F(ProjectCommands, ProjectPagesAndRefusedFilesLeaveTheLayoutAlone) {
    Layout({"a"});
    commands_->SetProjectPageMode(1);
    // The layout is still marked as changed, yet the answer is 1, to go on, and no save is made.
    EXPECT_EQ(commands_->AskSaveChanges(), 1) << "project pages are never saved";
    EXPECT_EQ(commands_->OpenHandedOver(In("a.bmp").c_str()), 0);
    commands_->SetProjectPageMode(0);
    // No lets the command get past the save question, so it is the file itself that is refused
    // next.
    reply_ = IDNO;
    // At 200 bytes the file is longer than the 124-byte header, so it is the contents that are
    // refused and not the length.
    WriteBytes(dir_ / "junk.ppd", Bytes(200, 'j'));
    EXPECT_EQ(commands_->OpenHandedOver(In("junk.ppd").c_str()), 0);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"a.bmp"}));
    // Answering No does not clear the mark by itself; the changes are still unsaved when the file
    // turns out to be unreadable.
    EXPECT_EQ(commands_->Document().modified, 1);
    // A switch to print that is refused keeps the layout too.
    commands_->SetMakeCurrent([] { return 0; });
    // The result -1 sets a refused switch apart from the 1 that lets the caller go on.
    EXPECT_EQ(commands_->AskSaveChanges(), -1);
    commands_->SetCanvas(nullptr);
    // Without a canvas there is no layout to empty, so New returns 0, and with nothing to save the
    // question lets the caller go on.
    EXPECT_EQ(commands_->NewLayout(), 0);
    EXPECT_EQ(commands_->AskSaveChanges(), 1);
}

TEST_F(ProjectCommands, AFailedSaveIsReported) {
    Layout({"a"});
    choose_ = In("keep.ppd");
    // Gives the document a name, so the later SaveLayout writes to that path without a dialog.
    ASSERT_EQ(commands_->SaveLayoutAs(), 1);
    const Bytes old = ReadBytes(dir_ / "keep.ppd");
    Layout({"b"});
    // A folder with the temporary file's name keeps that file from being made, so the save fails
    // before the old project is touched.
    fs::create_directory(dir_ / "keep.ppd.tmp");
    EXPECT_EQ(commands_->SaveLayout(), 0);
    // Stops the test when there was no message, as back() on an empty vector is undefined.
    ASSERT_FALSE(told_.empty());
    EXPECT_EQ(told_.back(), "The print project could not be saved.");
    EXPECT_EQ(ReadBytes(dir_ / "keep.ppd"), old);
    EXPECT_EQ(commands_->Document().modified, 1);
}

}  // namespace
}  // namespace print
