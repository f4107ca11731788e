/*
 * Runs the voice note commands of the photo list on JPEG and wave files written to the sandbox,
 * and checks the greying of the menu, the notes taken from a chosen or a recorded wave, and the
 * photo's bytes after a failed write. Each test lays out its files first and then scans the
 * folder, because the list knows only what a scan has found. Hooks stand in for the file dialog
 * and the recorder and hand over a prepared wave. Results are read both from the list and from the
 * photo on disk. The hooks and the published list outlive a test unless they are taken back, so
 * the fixture clears them each time.
 */
#include "ListTestSupport.h"

#include "exif/ExifFile.h"
#include "model/PhotoList.h"
#include "model/VoiceNotes.h"
#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"
#include "win32/commdlg.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace browser;
using namespace list_test;
namespace hl = lh::win32::headless;

// A short PCM wave, 8 kHz mono 16-bit.
void writeWave(const fs::path& path) {
    // 1600 samples at 8000 per second last 0.2 seconds and take 3200 bytes.
    const uint32_t samples = 1600, bytes = samples * 2;
    std::string w;
    // Wave files store numbers with the low byte first, so the bytes are written one by one and do
    // not depend on the machine's own order.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        w.push_back(static_cast<char>(v & 0xFF));
        w.push_back(static_cast<char>(v >> 8));
    };
    w += "RIFF";
    // This size leaves out the first 8 bytes of the file: the 44-byte header less 8 is 36, plus
    // 3200 of sound makes 3236.
    put32(36 + bytes);
    w += "WAVEfmt ";
    // The format block: 16 bytes long, PCM, one channel, 8000 samples and 16000 bytes per second,
    // 2 bytes per sample, 16 bits. The byte rate has to be the sample rate times 2.
    put32(16), put16(1), put16(1), put32(8000), put32(16000), put16(2), put16(16);
    w += "data";
    put32(bytes);
    // A rising ramp that starts over below 16384: sample 442 is 16354, sample 443 is 16391 and
    // wraps to 7.
    for (uint32_t i = 0; i < samples; ++i)
        put16(static_cast<uint16_t>((i * 37) & 0x3FFF));
    std::ofstream(path, std::ios::binary) << w;
}

// The bytes from the start-of-scan marker on: the compressed picture.
std::string scanData(const fs::path& photo) {
    // A note changes the data ahead of this marker, so whole files cannot be compared. Without a
    // marker the result is empty, and callers have to check for that, or two empty texts would
    // pass as equal.
    const std::string bytes = readBytes(photo);
    size_t at = bytes.find("\xFF\xDA");
    return at == std::string::npos ? "" : bytes.substr(at);
}

class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path lhres = fs::path(LHRES_DIST_DIR) / "LhRes.dll";
        ASSERT_EQ(ResLibrary::Load(windowsPath(lhres).c_str()), 1);
        list = std::make_unique<PhotoList>();
        list->SetHost(&host);
        list->viewMode = 3;
        PublishPhotoList(list.get());
        menu = ResLibrary::LoadMenu(205);
        ASSERT_NE(menu, nullptr);
        // The popup belongs to the menu and goes with it, so TearDown destroys only the menu.
        popup = GetSubMenu(menu, 0);
    }
    // Runs after a failed SetUp too, hence the check of the menu. The list is withdrawn from
    // publication before it is destroyed, and the resource library goes last.
    void TearDown() override {
        hl::setCommonDialogHook({});
        SetVoiceDialogRunner(nullptr);
        if (menu)
            DestroyMenu(menu);
        PublishPhotoList(nullptr);
        list.reset();
        ResLibrary::Unload();
    }

    void scan(const fs::path& folder) {
        list->SetFolder(windowsPath(folder).c_str());
        list->currentIndex = 0;
        list->StartScan(1);
        waitForScan(*list);
    }

    // A photo with Exif data, written by the Exif library from the sample.
    static void makeExifPhoto(const fs::path& path) {
        // The sample is opened as a bitmap in global memory, which the caller owns and frees after
        // the new JPEG is written.
        HGLOBAL dib = OrloOpenFile(windowsPath(sampleJpeg()).c_str(), 0, 0);
        ASSERT_NE(dib, nullptr);
        ASSERT_EQ(g_ExifFile.CreateNewExifJPEG(windowsPath(path).c_str(), dib, 90), 1);
        GlobalFree(dib);
    }

    // The greyed commands of 6040..6044 and whether the voice submenu (position 6) is greyed.
    std::string greyed() {
        // A fresh menu for each call, so the greying of an earlier case cannot carry over into
        // this one.
        HMENU fresh = ResLibrary::LoadMenu(205);
        HMENU p = GetSubMenu(fresh, 0);
        list->UpdateVoiceMenu(p);
        std::string out;
        // Each greyed id is followed by a space, the submenu by none: "6044 submenu". GetMenuState
        // gives -1 for an entry that does not exist, which has the grey bit set as well, so a lost
        // entry would show up here.
        for (int id = 6040; id <= 6044; ++id)
            if (GetMenuState(p, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED)
                out += std::to_string(id) + " ";
        if (GetMenuState(p, 6, MF_BYPOSITION) & MF_GRAYED)
            out += "submenu";
        DestroyMenu(fresh);
        return out;
    }

    RecordingHost host;
    std::unique_ptr<PhotoList> list;
    HMENU menu = nullptr;
    HMENU popup = nullptr;
};

// The submenu is addressed by its position, so an entry put in front of it would shift the greying
// to the wrong place.
TEST_F(VoiceTest, TheVoiceSubmenuIsTheSeventhEntryOfTheSelectionMenu) {
    HMENU voice = GetSubMenu(popup, 6);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(GetMenuItemID(voice, 0), 6040u);
    EXPECT_EQ(GetMenuItemID(voice, 3), 6043u);
    EXPECT_EQ(GetMenuItemID(popup, 7), 6044u);
}

TEST_F(VoiceTest, GreyingFollowsSelectionPhotoKindAndNote) {
    fs::path folder = sandbox() / "Voices";
    fs::remove_all(folder);  // the photos of this case run before in the process
    fs::create_directories(folder);
    // The names begin with a to d so that the indices 0 to 3 in the table below stand for the
    // plain, the Exif, the noted and the broken photo.
    fs::copy_file(sampleJpeg(), folder / "a_plain.jpg");
    makeExifPhoto(folder / "b_exif.jpg");
    makeExifPhoto(folder / "c_noted.jpg");
    writeWave(folder / "note.wav");
    ASSERT_EQ(g_ExifFile.ChangeExifAudio(windowsPath(folder / "c_noted.jpg").c_str(),
                                         windowsPath(folder / "note.wav").c_str()),
              1);
    std::ofstream(folder / "d_broken.JPG") << "not a picture";
    scan(folder);
    ASSERT_EQ(list->GetCount(), 4);

    // With one photo selected, the single commands are greyed by what it holds; with two, or with
    // a picture that has no size, the whole submenu is.
    struct Case {
        const char* what;
        std::vector<int> selected;
        int current;
        std::string greyed;
    } cases[] = {
        {"nothing selected", {}, 0, ""},
        {"two selected", {1, 2}, 1, "6044 submenu"},
        {"photo without Exif data", {0}, 0, "6040 6041 6044 "},
        {"Exif photo without a note", {1}, 1, "6040 6041 "},
        {"Exif photo with a note", {2}, 2, "6041 "},
        {"a .JPG of 0 x 0", {3}, 3, "6044 submenu"},
    };
    for (const Case& c : cases) {
        list->DeselectAll();
        for (int n : c.selected)
            list->SetSelected(n, 1);
        list->currentIndex = c.current;
        EXPECT_EQ(greyed(), c.greyed) << c.what;
    }

    // The note's presence is asked once per item: a note added behind the list's back is not seen.
    EXPECT_EQ(list->GetVoiceState(1), 0);
    ASSERT_EQ(g_ExifFile.ChangeExifAudio(windowsPath(folder / "b_exif.jpg").c_str(),
                                         windowsPath(folder / "note.wav").c_str()),
              1);
    list->DeselectAll();
    list->SetSelected(1, 1);
    list->currentIndex = 1;
    EXPECT_EQ(greyed(), "6040 6041 ");
}

TEST_F(VoiceTest, ANoteFromAChosenWaveKeepsThePictureAndUnsortsADateList) {
    fs::path folder = makeFolder("Attach", {"a.jpg"});
    writeWave(sandbox() / "note.wav");
    // Taken before the command runs, since the photo is rewritten in place of the old one.
    const std::string before = scanData(folder / "a.jpg");
    ASSERT_FALSE(before.empty());
    scan(folder);
    // The list has to be sorted by date first, or there would be no sort order for the note to
    // undo.
    list->OnSortCommand(PhotoList::kCmdSortName + PhotoList::kSortDate, 0, 0);
    hl::setCommonDialogHook([](const hl::CommonDialogCall& call) {
        hl::CommonDialogAnswer answer;
        answer.action = hl::CommonDialogAnswer::Action::Ok;
        EXPECT_EQ(call.kind, hl::CommonDialogKind::Open);
        EXPECT_EQ(call.flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER),
                  static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER));
        answer.paths = {windowsPath(sandbox() / "note.wav")};
        return answer;
    });
    // Drops what the scan and the sorting have reported, so that the one sort message counted
    // below can only come from the voice command.
    host.forget();
    list->OnVoiceCommand(6042, 0);

    EXPECT_EQ(list->GetVoiceState(0), 1);
    auto sorted = host.messages(PhotoList::kMsgSorted);
    ASSERT_EQ(sorted.size(), 1u);
    EXPECT_EQ(static_cast<int>(sorted[0].w), -1);
    ASSERT_GE(host.busy.size(), 2u);  // busy while the note is written
    EXPECT_EQ(std::vector<int>(host.busy.end() - 2, host.busy.end()), (std::vector<int>{1, 0}));
    EXPECT_EQ(g_ExifFile.CheckExifJPEGWithAudio(windowsPath(folder / "a.jpg").c_str()), 0);
    EXPECT_EQ(scanData(folder / "a.jpg"), before);
}

TEST_F(VoiceTest, ARecordedNoteComesFromTheRecordersTempFile) {
    fs::path folder = makeFolder("Record", {"a.jpg"});
    scan(folder);
    char temp[MAX_PATH] = "";
    ASSERT_EQ(GetTempPathA(MAX_PATH, temp) > 0, true);
    std::string host_temp = std::string(temp).substr(2);
    for (char& c : host_temp)
        if (c == '\\')
            c = '/';
    writeWave(fs::path(host_temp) / "LH5audio.wav");
    // Static, so that the lambda can reach it without a capture.
    static std::string asked;
    SetVoiceDialogRunner([](HWND, const char* screen) {
        asked = screen;
        return 1;
    });
    list->OnVoiceCommand(6043, 0);
    EXPECT_EQ(asked, "audio_capture");
    EXPECT_EQ(list->GetVoiceState(0), 1);
    // Once in the photo, the recorder's note is gone: the next photo never gets it.
    EXPECT_FALSE(fs::exists(fs::path(host_temp) / "LH5audio.wav"));

    // A recorder that answers 0 changes nothing.
    SetVoiceDialogRunner([](HWND, const char*) { return 0; });
    char buffer[MAX_PATH] = "unchanged";
    EXPECT_EQ(RecordVoiceNote(buffer), 0);
}

// A photo without Exif data gets it with its first note: the note can be
// played from the menu at once.
TEST_F(VoiceTest, AFirstNoteOnAPlainPhotoCanBePlayedAtOnce) {
    fs::path folder = makeFolder("Plain", {"a.jpg"});
    scan(folder);
    list->DeselectAll();
    list->SetSelected(0, 1);
    list->currentIndex = 0;
    // The list has looked at the photo once before the note is added, so the last check also shows
    // that it does not hold on to that answer.
    ASSERT_EQ(greyed(), "6040 6041 6044 ");
    writeWave(sandbox() / "note.wav");
    hl::setCommonDialogHook([&](const hl::CommonDialogCall&) {
        hl::CommonDialogAnswer answer;
        answer.action = hl::CommonDialogAnswer::Action::Ok;
        answer.paths = {windowsPath(sandbox() / "note.wav")};
        return answer;
    });
    list->OnVoiceCommand(6042, 0);
    // This check answers 0 for a photo that has Exif data.
    EXPECT_EQ(g_ExifFile.CheckIsExifJPEG(windowsPath(folder / "a.jpg").c_str()), 0);
    EXPECT_EQ(greyed(), "6041 ");
}

TEST_F(VoiceTest, AFailedWriteLeavesThePhotoAsItWas) {
    fs::path folder = makeFolder("Fails", {"a.jpg"});
    std::ofstream(sandbox() / "bad.wav") << "RIFF but not a wave";
    writeWave(sandbox() / "good.wav");
    const std::string before = readBytes(folder / "a.jpg");
    scan(folder);

    // Three refusals: a file without a proper wave header, an empty path, and index 5 in a list of
    // one photo. After them the whole file is compared, not only the compressed picture.
    EXPECT_EQ(list->SetVoiceNote(0, windowsPath(sandbox() / "bad.wav").c_str()), 0);
    EXPECT_EQ(list->SetVoiceNote(0, ""), 0);
    EXPECT_EQ(list->SetVoiceNote(5, windowsPath(sandbox() / "good.wav").c_str()), 0);
    EXPECT_EQ(readBytes(folder / "a.jpg"), before);

    if (geteuid() != 0) {  // a read-only folder does not stop the superuser
        // Without write permission on the folder no file can be created or renamed in it, while
        // a.jpg keeps its own permissions.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(list->SetVoiceNote(0, windowsPath(sandbox() / "good.wav").c_str()), 0);
        // Given back before the check, and so that a later run can clear the folder.
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(readBytes(folder / "a.jpg"), before);
    }
}

}  // namespace
