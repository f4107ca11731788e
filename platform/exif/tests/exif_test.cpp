// The Exif library: voice notes put into JPEG photos without touching the
// picture, what the checks answer, new Exif JPEGs, playback on ALSA's null
// device, camera sound files, the information window, and the replay of the
// voice-segment fuzz corpus.
#include "ExifTestFiles.h"
#include "VoiceNote.h"
#include "exif/ExifFile.h"
#include "win32/headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> load(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void save(const std::string& host, const std::vector<uint8_t>& bytes) {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The shell answers by exit status; its output is thrown away to keep the test log readable.
bool have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

// A PCM wave of `seconds` of a rising tone, 8 kHz mono 16-bit.
std::vector<uint8_t> wave(double seconds, int seed = 0) {
    uint32_t samples = static_cast<uint32_t>(8000 * seconds), bytes = samples * 2;
    std::vector<uint8_t> w;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { w.push_back(v & 0xFF), w.push_back(v >> 8); };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: the 44-byte header counts as 36. For 0.25 seconds
    // there are 2000 samples, so 4000 data bytes, and 4036 is written here.
    put32(36 + bytes);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Format chunk of 16 bytes: PCM, one channel, 8000 samples a second, 16000 bytes a second, 2
    // bytes a frame, 16 bits.
    put32(16), put16(1), put16(1), put32(8000), put32(16000), put16(2), put16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    put32(bytes);
    // The mask makes a sawtooth between 0 and 16383: with seed 0 it climbs by 37 and first wraps
    // at sample 443 (16391 becomes 7). Another seed changes the slope, so two notes can be told
    // apart.
    for (uint32_t i = 0; i < samples; ++i)
        put16(static_cast<uint16_t>((i * (37 + seed)) & 0x3FFF));
    return w;
}

// Gives each test a fresh folder named after it and two spellings of a path in it: win() for the
// library, host() for the test's own file access and shell commands.
struct ExifTest : ::testing::Test {
    std::string root;
    void SetUp() override {
        root = std::string(std::getenv("LH_SANDBOX")) + "/exif-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root);
        // Set again before each test, so the file device chosen by one of them does not carry over
        // to the next.
        setenv("LH_ALSA_DEVICE", "null", 1);
    }
    // g_ExifFile is one object shared by the tests. Google Test runs this after a failed ASSERT
    // too, so playback begun by a test that stopped early is still followed by Clean.
    void TearDown() override { g_ExifFile.Clean(); }
    // Turns a host path into a Windows one on drive Z: with a root of /tmp/a, "photo.jpg" becomes
    // Z:\tmp\a\photo.jpg.
    std::string win(const std::string& name) const {
        std::string p = "Z:" + root + "/" + name;
        for (auto& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }
    std::string host(const std::string& name) const { return root + "/" + name; }
    // A JFIF photo made by cjpeg from a small gradient.
    bool makeJfif(const std::string& name) const {
        std::ofstream ppm(host("in.ppm"), std::ios::binary);
        // A binary PPM of 64 x 48 pixels, three bytes each. The largest values, 63 * 4 = 252 and
        // 47 * 5 = 235, still fit a byte.
        ppm << "P6\n64 48\n255\n";
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ppm << static_cast<char>(x * 4) << static_cast<char>(y * 5) << static_cast<char>(128);
        // Closed before cjpeg starts, since bytes still in the stream's buffer would be missing
        // from its input.
        ppm.close();
        return std::system(("cjpeg -quality 85 " + host("in.ppm") + " > " + host(name)).c_str()) == 0;
    }
    // A JPEG that cannot be split also gives an empty vector, so two failures would compare equal.
    // A test that compares scans should check as well that one is not empty.
    static std::vector<uint8_t> scanOf(const std::vector<uint8_t>& jpeg) {
        auto parts = exif_voice::splitJpeg(jpeg.data(), jpeg.size());
        return parts ? parts->scan : std::vector<uint8_t>{};
    }
};

TEST_F(ExifTest, AVoiceNoteLeavesThePictureByteIdentical) {
    if (!have("cjpeg"))
        GTEST_SKIP() << "cjpeg is missing";
    ASSERT_TRUE(makeJfif("photo.jpg"));
    auto before = load(host("photo.jpg"));
    // The two Check calls answer 0 for yes and something else for no, unlike the calls that change
    // a photo, which answer 1 on success.
    EXPECT_NE(g_ExifFile.CheckIsExifJPEG(win("photo.jpg").c_str()), 0) << "JFIF without Exif";
    EXPECT_NE(g_ExifFile.CheckExifJPEGWithAudio(win("photo.jpg").c_str()), 0) << "no note yet";

    // Long enough to take several chained segments.
    auto note = wave(10.0);
    // The wave has 160044 bytes. A JPEG segment carries at most 65533 payload bytes, 16 of them
    // the note's own header, so at least three segments are needed.
    save(host("note.wav"), note);
    ASSERT_EQ(g_ExifFile.ChangeExifAudio(win("photo.jpg").c_str(), win("note.wav").c_str()), 1);
    auto after = load(host("photo.jpg"));
    EXPECT_EQ(scanOf(after), scanOf(before));
    EXPECT_FALSE(scanOf(before).empty());
    EXPECT_EQ(g_ExifFile.CheckExifJPEGWithAudio(win("photo.jpg").c_str()), 0);
    auto parts = exif_voice::splitJpeg(after.data(), after.size());
    ASSERT_TRUE(parts);
    // readNote gives an optional, which differs from the vector when empty: a refused chain fails
    // here too.
    EXPECT_EQ(exif_voice::readNote(*parts), note);
    EXPECT_GT(std::count_if(parts->segments.begin(), parts->segments.end(),
                            [](auto& s) { return s.marker == exif_voice::kVoiceMarker; }),
              1);
    // Programs that know nothing of the notes must still accept the file. They are optional, so a
    // machine without them skips only these checks.
    if (have("djpeg")) {
        EXPECT_EQ(std::system(("djpeg " + host("photo.jpg") + " > /dev/null").c_str()), 0);
    }
    if (have("exiv2")) {
        EXPECT_EQ(std::system(("exiv2 -pS " + host("photo.jpg") + " > /dev/null").c_str()), 0);
    }

    // A second note replaces the first.
    auto second = wave(0.5, 3);
    // This note is much shorter, 8044 bytes, and has another slope. Segments left over from the
    // first chain would spoil the count or the content.
    save(host("second.wav"), second);
    ASSERT_EQ(g_ExifFile.ChangeExifAudio(win("photo.jpg").c_str(), win("second.wav").c_str()), 1);
    auto again = load(host("photo.jpg"));
    EXPECT_EQ(exif_voice::readNote(*exif_voice::splitJpeg(again.data(), again.size())), second);
    EXPECT_EQ(scanOf(again), scanOf(before));
}

TEST_F(ExifTest, AFailedNoteLeavesThePhotoAsItWas) {
    if (!have("cjpeg"))
        GTEST_SKIP() << "cjpeg is missing";
    ASSERT_TRUE(makeJfif("photo.jpg"));
    auto before = load(host("photo.jpg"));
    save(host("bad.wav"), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    save(host("big.wav"), std::vector<uint8_t>(10, 0));
    struct Case {
        const char* what;
        std::string photo, wave;
    } cases[] = {{"not a wave", win("photo.jpg"), win("bad.wav")},
                 {"no format chunk", win("photo.jpg"), win("big.wav")},
                 {"missing wave", win("photo.jpg"), win("none.wav")}};
    for (auto& c : cases) {
        // The whole file is compared, not just the scan, so a change to the header segments would
        // show up as well.
        EXPECT_EQ(g_ExifFile.ChangeExifAudio(c.photo.c_str(), c.wave.c_str()), 0) << c.what;
        EXPECT_EQ(load(host("photo.jpg")), before) << c.what;
    }
    // A damaged photo is not rewritten at all.
    save(host("note.wav"), wave(0.2));
    // One quantization table alone takes 64 bytes, so 40 bytes end before the start of scan and
    // the photo cannot be split.
    std::vector<uint8_t> cut(before.begin(), before.begin() + 40);
    save(host("cut.jpg"), cut);
    EXPECT_EQ(g_ExifFile.ChangeExifAudio(win("cut.jpg").c_str(), win("note.wav").c_str()), 0);
    EXPECT_EQ(load(host("cut.jpg")), cut);
    // Nothing is left behind beside the photos.
    for (auto& e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().extension() == ".TMP", false) << e.path();
}

TEST_F(ExifTest, NewExifPhotosCarryVersionAndNote) {
    // A 4 x 2 24-bit picture.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 12 * 2);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    BITMAPINFOHEADER h{};
    // A row is 4 pixels of 3 bytes, 12 in all and already a multiple of four, so the rows need no
    // padding and the pixels take 24 bytes after the 40 of the header.
    h.biSize = 40, h.biWidth = 4, h.biHeight = 2, h.biPlanes = 1, h.biBitCount = 24;
    std::memcpy(p, &h, sizeof h);
    for (int i = 0; i < 24; ++i)
        p[40 + i] = static_cast<uint8_t>(i * 10);
    GlobalUnlock(dib);
    save(host("note.wav"), wave(0.3));
    ASSERT_EQ(g_ExifFile.CreateNewExifJPEGWithAudio(win("new.jpg").c_str(), dib, 100, win("note.wav").c_str()), 1);
    EXPECT_EQ(g_ExifFile.CheckIsExifJPEG(win("new.jpg").c_str()), 0);
    EXPECT_EQ(g_ExifFile.CheckExifJPEGWithAudio(win("new.jpg").c_str()), 0);
    // The Exif version is four characters without a closing zero in the file; the zeroed buffer
    // has room for one.
    char version[8] = {};
    ASSERT_EQ(g_ExifFile.GetExifVer(win("new.jpg").c_str(), version), 1);
    EXPECT_STREQ(version, "0220");
    if (have("djpeg")) {
        EXPECT_EQ(std::system(("djpeg " + host("new.jpg") + " > /dev/null").c_str()), 0);
    }

    // Saving back keeps the Exif segment and the note.
    ASSERT_EQ(g_ExifFile.SaveBackExifJPEG(win("new.jpg").c_str(), dib, 90), 1);
    EXPECT_EQ(g_ExifFile.CheckExifJPEGWithAudio(win("new.jpg").c_str()), 0);
    EXPECT_EQ(g_ExifFile.GetExifVer(win("new.jpg").c_str(), version), 1);
    ASSERT_EQ(g_ExifFile.CreateNewExifJPEG(win("plain.jpg").c_str(), dib, 90), 1);
    EXPECT_NE(g_ExifFile.CheckExifJPEGWithAudio(win("plain.jpg").c_str()), 0);
    EXPECT_EQ(g_ExifFile.CreateNewExifJPEG(win("none.jpg").c_str(), nullptr, 90), 0);
    // One block served three pictures and is freed here: the library calls must leave it with the
    // caller.
    GlobalFree(dib);
}

TEST_F(ExifTest, PlaybackOnTheNullDeviceStartsAndStops) {
    // One 24-bit pixel takes 3 bytes, padded to a row of 4. The block is zeroed, so the pixel is
    // black.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4);
    BITMAPINFOHEADER h{};
    h.biSize = 40, h.biWidth = 1, h.biHeight = 1, h.biPlanes = 1, h.biBitCount = 24;
    std::memcpy(GlobalLock(dib), &h, sizeof h);
    GlobalUnlock(dib);
    save(host("long.wav"), wave(30.0));
    ASSERT_EQ(g_ExifFile.CreateNewExifJPEGWithAudio(win("talk.jpg").c_str(), dib, 90, win("long.wav").c_str()), 1);
    GlobalFree(dib);
    std::string photo = win("talk.jpg");
    EXPECT_EQ(g_ExifFile.CheckIsPlayingExifJPEGAudio(photo.c_str()), 0);
    // Nothing checks between start and stop that the note is playing: the null device takes
    // samples without waiting for real time, so even thirty seconds may be over at once.
    ASSERT_EQ(g_ExifFile.PlaybackExifJPEGAudio(photo.c_str(), 1), 1);
    EXPECT_EQ(g_ExifFile.StopPlaybackExifJPEGAudio(photo.c_str()), 1);
    EXPECT_EQ(g_ExifFile.CheckIsPlayingExifJPEGAudio(photo.c_str()), 0);
    EXPECT_EQ(g_ExifFile.PlaybackExifJPEGAudio(win("missing.jpg").c_str(), 1), 0);
}

TEST_F(ExifTest, ANotePlayedIntoTheFileDeviceHoldsItsSamples) {
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 4);
    BITMAPINFOHEADER h{};
    h.biSize = 40, h.biWidth = 1, h.biHeight = 1, h.biPlanes = 1, h.biBitCount = 24;
    std::memcpy(GlobalLock(dib), &h, sizeof h);
    GlobalUnlock(dib);
    auto note = wave(0.25, 3);
    save(host("short.wav"), note);
    ASSERT_EQ(g_ExifFile.CreateNewExifJPEGWithAudio(win("short.jpg").c_str(), dib, 90, win("short.wav").c_str()), 1);
    GlobalFree(dib);
    std::string out = host("heard.wav");
    // ALSA's file plugin writes what is played into a wave file. This replaces the null device
    // from SetUp and has to come before playback starts.
    setenv("LH_ALSA_DEVICE", ("file:FILE=" + out + ",FORMAT=wav").c_str(), 1);
    std::string photo = win("short.jpg");
    ASSERT_EQ(g_ExifFile.PlaybackExifJPEGAudio(photo.c_str(), 1), 1);
    EXPECT_EQ(g_ExifFile.CheckIsPlayingExifJPEGAudio(photo.c_str()), 1);
    // The note ends by itself; the limit only stops a broken run.
    for (int i = 0; i < 30000 && g_ExifFile.CheckIsPlayingExifJPEGAudio(photo.c_str()); ++i)
        Sleep(2);
    // Tells the two ways out of the loop apart: it fails when the limit ran out with the note
    // still playing.
    EXPECT_EQ(g_ExifFile.CheckIsPlayingExifJPEGAudio(photo.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> heard((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the iterators below, which start 44 bytes in.
    ASSERT_GE(heard.size(), 44u);
    // Only the samples are compared. Both files begin with a 44-byte header, but the plugin writes
    // its own, which need not match.
    EXPECT_EQ(std::vector<uint8_t>(heard.begin() + 44, heard.end()), std::vector<uint8_t>(note.begin() + 44, note.end()));
}

TEST_F(ExifTest, ACameraSoundFileBesideThePhotoCounts) {
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 44);
    BITMAPINFOHEADER h{};
    h.biSize = 40, h.biWidth = 1, h.biHeight = 1, h.biPlanes = 1, h.biBitCount = 24;
    std::memcpy(GlobalLock(dib), &h, sizeof h);
    GlobalUnlock(dib);
    ASSERT_EQ(g_ExifFile.CreateNewExifJPEG(win("base.jpg").c_str(), dib, 90), 1);
    GlobalFree(dib);
    auto base = load(host("base.jpg"));
    auto parts = *exif_voice::splitJpeg(base.data(), base.size());
    parts.segments.erase(parts.segments.begin());  // drop our Exif segment
    auto bare = exif_voice::joinJpeg(parts);
    // The answer is 0 when the named sound file counts and 1 when it does not. In the last case a
    // file does exist: on the host a backslash is an ordinary character, so "..\x.wav" is a file
    // in the test's folder, and the name must be refused all the same.
    struct Case {
        const char* what;
        std::string name;
        bool fileThere;
        int answer;
    } cases[] = {{"sound file there", "SND00001.WAV", true, 0},
                 {"sound file missing", "SND00002.WAV", false, 1},
                 {"a path, not a name", "..\\x.wav", true, 1}};
    for (auto& c : cases) {
        // 0x9000 is the Exif version and 0xA004 the related sound file. The count of a text
        // includes its closing zero: 13 for "SND00001.WAV".
        auto seg = exiftest::exifSegment({}, {{0x9000, 7, 4, {'0', '2', '2', '0'}},
                                              {0xA004, 2, static_cast<uint32_t>(c.name.size() + 1),
                                               exiftest::text(c.name)}});
        // Each round rewrites cam.jpg from the same bare photo. The first round's sound file stays
        // in the folder, so the second also shows that only the named file counts.
        save(host("cam.jpg"), exiftest::withSegment(bare, seg));
        if (c.fileThere)
            save(host(c.name), wave(0.1));
        EXPECT_EQ(g_ExifFile.CheckIsExifJPEG(win("cam.jpg").c_str()), 0) << c.what;
        EXPECT_EQ(g_ExifFile.CheckExifJPEGWithAudio(win("cam.jpg").c_str()), c.answer) << c.what;
    }
}

TEST_F(ExifTest, InformationWindowListsTheTags) {
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 44);
    BITMAPINFOHEADER h{};
    h.biSize = 40, h.biWidth = 1, h.biHeight = 1, h.biPlanes = 1, h.biBitCount = 24;
    std::memcpy(GlobalLock(dib), &h, sizeof h);
    GlobalUnlock(dib);
    ASSERT_EQ(g_ExifFile.CreateNewExifJPEG(win("base.jpg").c_str(), dib, 90), 1);
    GlobalFree(dib);
    auto base = load(host("base.jpg"));
    auto parts = *exif_voice::splitJpeg(base.data(), base.size());
    parts.segments.erase(parts.segments.begin());
    // Maker, model and orientation go into IFD0. The Exif directory gets the version and the
    // f-number as a fraction of two little-endian LONGs, 28 / 10 = 2.8.
    auto seg = exiftest::exifSegment({{0x010F, 2, 9, exiftest::text("Lumenbox")}, {0x0110, 2, 6, exiftest::text("LX-10")},
                                      {0x0112, 3, 1, {1, 0}}},
                                     {{0x9000, 7, 4, {'0', '2', '2', '0'}}, {0x829D, 5, 1, {28, 0, 0, 0, 10, 0, 0, 0}}});
    save(host("info.jpg"), exiftest::withSegment(exif_voice::joinJpeg(parts), seg));
    HWND w = g_ExifFile.ShowExifInfo(nullptr, win("info.jpg").c_str(), 1);
    ASSERT_NE(w, nullptr);
    char title[64] = {};
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, "Exif information");
    MSG m;
    // Delivers the messages already queued, so the window can handle them before its picture is
    // written.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    // Kept beside the test binary for people to look at.
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(w, (fs::current_path() / "exif-info.png").c_str()));
    DestroyWindow(w);
    EXPECT_EQ(g_ExifFile.ShowExifInfo(nullptr, win("missing.jpg").c_str(), 1), nullptr);
}

TEST(VoiceSegments, DamagedChainsAreRefused) {
    // A tiny JPEG: SOI, an APP0 whose length 4 covers itself and two payload bytes, then SOS at
    // offset 8, from where everything belongs to the scan.
    std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xDA, 0, 2, 1, 2, 0xFF, 0xD9};
    auto parts = exif_voice::splitJpeg(jpeg.data(), jpeg.size());
    ASSERT_TRUE(parts);
    // Large enough for at least three segments, which the cases below need when they reach for
    // voiceAt(2).
    std::vector<uint8_t> note(150000);
    for (std::size_t i = 0; i < note.size(); ++i)
        note[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(exif_voice::putNote(*parts, note));
    ASSERT_EQ(exif_voice::readNote(*parts), note);
    // Finds the k-th voice segment, counted from 0; seen goes up only on a matching marker. It
    // looks into *parts itself, and a k beyond the chain gives the first segment, here APP0.
    auto voiceAt = [&](std::size_t k) -> exif_voice::Segment& {
        std::size_t seen = 0;
        for (auto& s : parts->segments)
            if (s.marker == exif_voice::kVoiceMarker && seen++ == k)
                return s;
        return parts->segments.front();
    };
    // In a payload the mark fills bytes 0 to 7, the index 8 and 9, the count 10 and 11, the size
    // 12 to 15. The cases change the low byte of a field. Segment 0 is APP0, so erasing begin() +
    // 2 takes the second voice segment.
    struct Case {
        const char* what;
        std::function<void(exif_voice::JpegParts&)> damage;
    } cases[] = {
        {"a segment missing", [&](auto& p) { p.segments.erase(p.segments.begin() + 2); }},
        {"index out of order", [&](auto&) { voiceAt(1).payload[9] = 2; }},
        {"count disagrees", [&](auto&) { voiceAt(0).payload[11] = 9; }},
        {"size disagrees", [&](auto&) { voiceAt(2).payload[15] ^= 1; }},
        {"piece cut short", [&](auto&) { voiceAt(2).payload.resize(voiceAt(2).payload.size() - 1); }},
    };
    for (auto& c : cases) {
        auto copy = *parts;
        // voiceAt edits *parts, so the damage has to be done there while copy keeps an intact
        // chain. The swap after the check puts that back, and each case starts from a whole note.
        std::swap(copy, *parts);
        c.damage(*parts);
        EXPECT_FALSE(exif_voice::readNote(*parts)) << c.what;
        std::swap(copy, *parts);
    }
    EXPECT_FALSE(exif_voice::splitJpeg(jpeg.data(), 9));  // cut inside a segment
}

TEST(VoiceSegments, FuzzCorpusReadsCleanly) {
    int files = 0;
    for (auto& e : fs::directory_iterator(LH_VOICE_CORPUS)) {
        auto bytes = load(e.path().string());
        ++files;
        // A corpus file may be refused at any stage. What is accepted must hold together: a note
        // that was read can be put back and read again unchanged.
        if (auto parts = exif_voice::splitJpeg(bytes.data(), bytes.size())) {
            if (auto note = exif_voice::readNote(*parts)) {
                auto copy = *parts;
                EXPECT_TRUE(exif_voice::putNote(copy, *note));
                EXPECT_EQ(exif_voice::readNote(copy), note);
            }
            // The result is dropped; the call only has to get through whatever splitJpeg accepted.
            exif_voice::joinJpeg(*parts);
        }
        // The same bytes are tried as a wave too, and the samples found must end inside the
        // buffer.
        if (auto w = exif_voice::parseWave(bytes.data(), bytes.size())) {
            EXPECT_LE(w->samples + w->sampleBytes, bytes.data() + bytes.size());
        }
    }
    // An empty corpus folder would otherwise pass without testing a thing.
    EXPECT_GT(files, 0);
}

}  // namespace
