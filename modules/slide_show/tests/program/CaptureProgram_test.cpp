// Capture in the browser as a person does it, under a private X server:
// a voice note recorded, stopped, played and saved on a photo, then played
// from the photo's menu (the sound goes to a file behind the null device);
// the video entry of the tree's get-from list, Preview and Capture, with
// the still landing in the shown folder; the start wizard's video button.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
// A state of the program may take long to come under the sanitizers on a
// loaded machine; a click or key that did not take is given again after kStep.
constexpr auto kPatience = kStatePatience;
constexpr auto kStep = std::chrono::seconds(10);
constexpr int kPhotoW = 320, kPhotoH = 240;

// From the main window's top-left corner: the photo area and the arrow of
// the tree panel's get-from combo.
constexpr RECT kPhotoArea = {218, 76, 782, 645};
constexpr POINT kSourceArrow = {200, 91};
// The dropped list: where its entries start, two places across it, its row height.
constexpr int kListTop = 106, kListAcross[2] = {150, 200}, kListRow = 18;

// The voice-note dialog's buttons, from its top-left corner (its skin's places).
constexpr POINT kRecord = {59, 103}, kStop = {159, 103}, kPlay = {259, 103}, kSave = {30, 138};
constexpr RECT kStatus = {96, 34, 408, 54};
// The start wizard's video button, from its top-left corner.
constexpr POINT kWizardVideo = {260, 100};

fs::path photoFolder(const std::string& name, int greyValue) {
    fs::path folder = sandbox() / name, ppm = sandbox() / (name + ".ppm");
    fs::create_directories(folder);
    std::ofstream(ppm, std::ios::binary) << "P6\n" << kPhotoW << " " << kPhotoH << "\n255\n"
                                         << std::string(kPhotoW * kPhotoH * 3, char(greyValue));
    const std::string file = (folder / "p10.jpg").string();
    EXPECT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file + "' '" + ppm.string() + "'").c_str()), 0);
    return folder;
}

void writeSettings(const std::string& extra) {
    fs::path ini = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[BrwoseWizard]\nCHECKWIZARD1=0\n" << extra;
}

// The program's shown X windows as "xdotool search ARGS" finds them: their
// places on the screen.
std::vector<RECT> windowsFound(const std::string& args) {
    std::vector<RECT> found;
    const std::string command = "xdotool search --onlyvisible " + args + " getwindowgeometry --shell %@ 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return found;
    int x = 0, y = 0, w = 0, h = 0;
    auto keep = [&] {
        if (w > 0 && h > 0)
            found.push_back(RECT{x, y, x + w, y + h});
        x = y = w = h = 0;
    };
    char line[128];
    while (std::fgets(line, sizeof line, out)) {
        if (std::strncmp(line, "WINDOW=", 7) == 0)
            keep();
        std::sscanf(line, "X=%d", &x);
        std::sscanf(line, "Y=%d", &y);
        std::sscanf(line, "WIDTH=%d", &w);
        std::sscanf(line, "HEIGHT=%d", &h);
    }
    keep();
    pclose(out);
    return found;
}

// A shown top-level window by its title: its place on the screen, or an
// empty rectangle.
RECT windowNamed(const std::string& title) {
    const std::vector<RECT> found = windowsFound("--name '^" + title + "$'");
    return found.empty() ? RECT{0, 0, 0, 0} : found.back();
}

bool shown(const RECT& r) { return r.right > r.left; }

std::string at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
int click(POINT p, int button = 1) { return xdo("mousemove " + at(p) + " click " + std::to_string(button)); }

uintmax_t sizeOf(const fs::path& file) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// Waits until `done` holds, doing `step` before each look and again after
// `every` (a click that only takes once the program is ready for it).
bool retryUntil(const std::function<void()>& step, const std::function<bool()>& done,
                std::chrono::milliseconds every = std::chrono::seconds(1)) {
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        step();
        for (auto next = Clock::now() + every; Clock::now() < next;) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return done();
}

// Waits up to kStep for `done`.
bool within(const std::function<bool()>& done) {
    for (auto end = Clock::now() + kStep; Clock::now() < end;) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The photo's menu opened at `at` (a right click there), its "Voice Note"
// submenu ("v") and the submenu's item `key`, each key sent once the menu it
// is meant for shows: a key that reaches the menu under it chooses another
// command ("r" there is Properties). Done when `done` holds.
bool chooseVoiceNoteItem(POINT at, const std::string& key, const std::function<bool()>& done) {
    const std::string program = "--class Lumenharbor";
    // The menu stands where it was opened; the submenu begins at its right edge.
    auto menu = [&] {
        for (const RECT& r : windowsFound(program))
            if (std::abs(r.left - at.x) <= 4 && std::abs(r.top - at.y) <= 4)
                return r;
        return RECT{0, 0, 0, 0};
    };
    auto submenuBeside = [&](const RECT& m) {
        for (const RECT& r : windowsFound(program))
            if (std::abs(r.left - m.right) <= 8 && r.top >= m.top - 4 && r.top < m.bottom)
                return true;
        return false;
    };
    auto menusClosed = [&] {
        for (auto end = Clock::now() + kStep; shown(menu()) && Clock::now() < end;)
            xdo("key Escape sleep 0.5");
    };
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        menusClosed();
        click(at);
        click(at, 3);
        RECT opened = {};
        if (!within([&] { return shown(opened = menu()); }))
            continue;
        xdo("key v");
        if (!within([&] { return submenuBeside(opened); }))
            continue;
        xdo("key " + key);
        if (within(done))
            return true;
    }
    return done();
}

// Clicks the capture dialog's Close button (from the window's bottom-right
// corner) until the dialog is gone.
bool closeCaptureDialog() {
    return retryUntil(
        [] {
            const RECT r = windowNamed("Video Capture");
            if (shown(r))
                click(POINT{r.right - 48, r.bottom - 25});
        },
        [] { return !shown(windowNamed("Video Capture")); });
}

}  // namespace

TEST(CaptureProgram, AVoiceNoteIsRecordedPlayedSavedAndPlayedFromThePhotosMenuOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const int greyValue = 0x70;
    const fs::path folder = photoFolder("Voice", greyValue);
    const fs::path photo = folder / "p10.jpg";
    // The sound devices: input read from a file of one byte value, output
    // appended to a file at every playback, both over ALSA's null device.
    const fs::path input = sandbox() / "voice_in.raw", played = sandbox() / "voice_out.raw";
    std::ofstream(input, std::ios::binary) << std::string(400000, '\x44');
    const fs::path alsa = fs::path(std::getenv("XDG_CONFIG_HOME")) / "alsa";
    fs::create_directories(alsa);
    std::ofstream(alsa / "asoundrc") << "pcm.lh_voice {\n  type asym\n"
                                     << "  playback.pcm { type file slave.pcm null file \"|cat >> '" << played.string()
                                     << "'\" format raw }\n"
                                     << "  capture.pcm { type file slave.pcm null file \"/dev/null\" infile \""
                                     << input.string() << "\" format raw }\n}\n";
    writeSettings("");
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}, {"LH_ALSA_DEVICE", "lh_voice"}},
                      (sandbox() / "voice_x11.log").string());
    // The photo's thumbnail in the photo area.
    Box thumb;
    ASSERT_TRUE(waitFor([&] {
        thumb = boxOf(xs.grab(), grey(greyValue), o.x + kPhotoArea.left, o.y + kPhotoArea.top, o.x + kPhotoArea.right,
                      o.y + kPhotoArea.bottom);
        return !thumb.empty() && thumb.width() > 40;
    })) << readFile(p.outputFile);
    const uintmax_t photoSize = sizeOf(photo);

    // Voice Note > Record... from the photo's menu.
    RECT dialog = {};
    ASSERT_TRUE(chooseVoiceNoteItem(thumb.centre(), "r", [&] { return shown(dialog = windowNamed("Voice note")); }))
        << readFile(p.outputFile);
    auto in = [&](POINT q) { return POINT{dialog.left + q.x, dialog.top + q.y}; };

    // Record; Stop ends the recording with the buffer in progress, after
    // which Play is offered: its sound reaches the output file.
    // The status field: its text changes once the recording runs.
    auto statusShows = [&] {
        const Picture pic = xs.grab();
        std::vector<uint32_t> row;
        for (int y = dialog.top + kStatus.top; y < dialog.top + kStatus.bottom; ++y)
            for (int x = dialog.left + kStatus.left; x < dialog.left + kStatus.right; ++x)
                row.push_back(pic.at(x, y));
        return row;
    };
    // The dialog is painted once its status field shows its face (neither the
    // white under the dialog nor an unpainted window's black) and stands still.
    std::vector<uint32_t> idle = statusShows();
    ASSERT_TRUE(waitFor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<uint32_t> now = statusShows();
        const uint32_t face = xs.pixel(dialog.left + kStatus.left + 2, dialog.top + kStatus.bottom - 3);
        const bool painted = now == idle && face != 0xFFFFFF && face != 0;
        idle = now;
        return painted;
    })) << readFile(p.outputFile);
    xs.screenshot("voice_note_open_x11.png");
    ASSERT_TRUE(retryUntil([&] { click(in(kRecord)); }, [&] { return statusShows() != idle; }, kStep))
        << readFile(p.outputFile);
    xs.screenshot("voice_note_recording_x11.png");
    ASSERT_EQ(click(in(kStop)), 0);
    const uintmax_t before = sizeOf(played);
    ASSERT_TRUE(retryUntil([&] { click(in(kPlay)); }, [&] { return sizeOf(played) > before; }))
        << readFile(p.outputFile);
    xs.screenshot("voice_note_playing_x11.png");

    // Save, once the playback has ended: the dialog closes and the note goes into the photo.
    ASSERT_TRUE(retryUntil([&] { click(in(kSave)); }, [&] { return !shown(windowNamed("Voice note")); }, kStep))
        << readFile(p.outputFile);
    ASSERT_TRUE(waitFor([&] { return sizeOf(photo) > photoSize; })) << readFile(p.outputFile);
    xs.screenshot("voice_note_saved_x11.png");

    // Voice Note > Play from the photo's menu plays the note into the output file again.
    const uintmax_t afterDialog = sizeOf(played);
    ASSERT_TRUE(chooseVoiceNoteItem(thumb.centre(), "p", [&] { return sizeOf(played) > afterDialog; }))
        << readFile(p.outputFile);
    // What was played is what was recorded: the input's byte value only.
    std::ifstream out(played, std::ios::binary);
    const std::string sound((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sound.find_first_not_of('\x44'), std::string::npos);
    xs.screenshot("voice_note_menu_play_x11.png");

    ASSERT_EQ(xdo("key Escape"), 0);
    stop(p);
}

TEST(CaptureProgram, TheTreesVideoEntryPreviewsAndCapturesIntoTheShownFolderOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const int greyValue = 0x60;
    const fs::path folder = photoFolder("Camera", greyValue);
    // Stills are saved as JPEG into the acquire folder: here the shown one.
    writeSettings("[Share Module]\nExtend=JPEG\nFilePath=" + windowsPath(folder) + "\n");
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}, {"LH_VIDGRAB_SOURCE", "synthetic"}},
                      (sandbox() / "capture_x11.log").string());
    ASSERT_TRUE(waitFor([&] {
        Box b = boxOf(xs.grab(), grey(greyValue), o.x + kPhotoArea.left, o.y + kPhotoArea.top,
                      o.x + kPhotoArea.right, o.y + kPhotoArea.bottom);
        return !b.empty() && b.width() > 40;
    })) << readFile(p.outputFile);

    // The get-from list drops down below its combo; the video source is its last entry.
    const POINT arrow = {o.x + kSourceArrow.x, o.y + kSourceArrow.y};
    // The list's bottom edge: the first row below the combo where both places
    // across the list show the same colour other than the white under it.
    auto listBottom = [&] {
        const Picture pic = xs.grab();
        for (int y = o.y + kListTop; y < o.y + kListTop + 200; ++y) {
            const uint32_t a = pic.at(o.x + kListAcross[0], y), b = pic.at(o.x + kListAcross[1], y);
            if (a == b && a != 0xFFFFFF)
                return y;
        }
        return -1;
    };
    ASSERT_TRUE(retryUntil([&] { click(arrow); }, [&] { return listBottom() > 0; })) << readFile(p.outputFile);
    xs.screenshot("capture_source_list_x11.png");
    const POINT video = {o.x + kListAcross[0], listBottom() - kListRow / 2};
    ASSERT_EQ(click(video), 0);
    RECT dialog = {};
    ASSERT_TRUE(waitFor([&] { return shown(dialog = windowNamed("Video Capture")); })) << readFile(p.outputFile);

    // Preview: the synthetic camera's colour bars show in the dialog, the yellow one among them.
    auto barsShown = [&] {
        dialog = windowNamed("Video Capture");
        return !boxOf(xs.grab(), 0xFFFF00, dialog.left, dialog.top, dialog.right, dialog.bottom).empty();
    };
    ASSERT_TRUE(retryUntil([&] { xdo("key alt+p"); }, barsShown)) << readFile(p.outputFile);
    xs.screenshot("capture_preview_x11.png");

    // Capture: the still lands in the shown folder, numbered from 1.
    const fs::path still = folder / "Sample_1.JPEG";
    ASSERT_TRUE(retryUntil([&] { xdo("key alt+c"); }, [&] { return fs::exists(still); })) << readFile(p.outputFile);
    EXPECT_FALSE(fs::exists(folder / "Sample_2.JPEG"));
    xs.screenshot("capture_still_x11.png");

    // Closing the dialog shows the folder again, the still's thumbnail with it.
    ASSERT_TRUE(closeCaptureDialog()) << readFile(p.outputFile);
    EXPECT_TRUE(waitFor([&] {
        return !nearBoxOf(xs.grab(), 0xFFFF00, o.x + kPhotoArea.left, o.y + kPhotoArea.top, o.x + kPhotoArea.right,
                          o.y + kPhotoArea.bottom, 40)
                    .empty();
    })) << readFile(p.outputFile);
    xs.screenshot("capture_shown_x11.png");
    stop(p);
}

TEST(CaptureProgram, TheStartWizardsVideoButtonOpensTheCaptureDialogOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = photoFolder("Wizard", 0x50);
    // The wizard opens at the start.
    fs::path ini = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[BrwoseWizard]\nCHECKWIZARD1=1\n";
    XScreen xs;
    ASSERT_TRUE(xs.open());
    Program p = start({}, {{"LH_DISPLAY", ""}, {"LH_VIDGRAB_SOURCE", "synthetic"}},
                      (sandbox() / "wizard_x11.log").string());
    RECT wizard = {};
    ASSERT_TRUE(waitFor([&] { return shown(wizard = windowNamed("Get photos")); })) << readFile(p.outputFile);
    xs.screenshot("capture_wizard_x11.png");
    // "Video", once the wizard has found the capture device and offers it.
    const POINT video = {wizard.left + kWizardVideo.x, wizard.top + kWizardVideo.y};
    ASSERT_TRUE(retryUntil(
        [&] {
            if (shown(windowNamed("Get photos")))
                click(video);
        },
        [&] { return shown(windowNamed("Video Capture")); }))
        << readFile(p.outputFile);
    xs.screenshot("capture_from_wizard_x11.png");
    EXPECT_TRUE(closeCaptureDialog()) << readFile(p.outputFile);
    stop(p);
}
