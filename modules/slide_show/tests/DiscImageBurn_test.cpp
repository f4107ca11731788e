// A slide show written to the disc library's image-file writer for real: the
// image holds the player, its libraries, AutoRun.inf and the show's files
// under "Dat", equal to the staging files, and the label is its volume id.
#include "SlideShowTesting.h"

#include "slide_show/DiscBurn.h"
#include "slide_show/DiscRecorder.h"
#include "slide_show/SlideShowExport.h"

#include "padus/padus.h"
#include "win32/headless_input.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

using namespace slideshow_test;
using namespace slide_show;
namespace hl = lh::win32::headless;

namespace {

// Returns what the command prints. The exit status is not looked at, so a tool that is missing or
// fails shows up as empty or short output, which the checks on the result then catch.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Sets the folder the image writer puts its files in. The assertion returns only from this helper,
// not from the calling test.
void setImageFolder(const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, PADUS_SETTINGS_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating zero, hence the + 1 on the next line.
    RegSetValueExA(key, "ImageFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// Opened as binary so that bytes and lengths can be compared exactly with the copy taken from the
// disc.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DiscImageBurn, TheImageHoldsThePlayerAndTheShowUnderItsLabel) {
    bindResources();
    const fs::path root = sandbox() / "disc_image_burn";
    // Clears an earlier run's output; an old image or staged cfg would otherwise satisfy the
    // checks below.
    fs::remove_all(root);
    for (const char* folder : {"images", "user", "host", "photos"})
        fs::create_directories(root / folder);
    // A line of text is enough for each player file, because the test looks only at their names on
    // the disc.
    for (int i = 0; i < kPlayerFileCount; ++i)
        std::ofstream(root / "host" / kPlayerFiles[i]) << "player file " << i;
    std::ofstream(root / "photos" / "a.jpg") << "first photo";
    std::ofstream(root / "photos" / "b.jpg") << "second photo";
    setImageFolder(windowsPath(root / "images"));
    // Null means no scripted library, so the run goes through the disc library itself.
    SetDiscLibraryForTesting(nullptr);
    SetExportEnvironmentForTesting(
        {{}, [&] { return windowsPath(root / "host") + "\\"; }, [&] { return windowsPath(root / "user"); }});
    SlideShowSession* session = SlideShowSession::Instance();
    session->ClearPhotoList();
    for (const char* name : {"a.jpg", "b.jpg"})
        session->AddPhoto(windowsPath(root / "photos" / name).c_str());
    std::vector<std::string> messages;
    hl::setAnswerHook([&](const hl::PromptCall& call) {
        messages.push_back(call.text);
        return (call.flags & MB_YESNO) ? IDNO : IDOK;  // no second copy
    });

    // Paired with Release after the run; the writers are listed and the disc written between the
    // two.
    ASSERT_EQ(Disc().Initialize(), 1);
    // The image writer comes after any drive of the machine.
    DiscRecorder* recorder = DiscRecorder::GetInstance();
    ASSERT_GE(recorder->GetWriterCount(), 1);
    // Writers are numbered from 0, so the last one is the count less one.
    recorder->SelectWriter(recorder->GetWriterCount() - 1);
    // A host without callbacks is allowed: the run then reports neither progress nor state.
    DiscBurn burn(BurnHost{});
    const int end = burn.Run("HOLIDAY 2026", DiscNeededKb());
    Disc().Release();
    hl::setAnswerHook({});
    // On failure the first prompt is printed, as it usually names the cause better than the end
    // code does.
    EXPECT_EQ(end, kBurnCloseDone) << (messages.empty() ? "" : messages.front());

    const fs::path iso = root / "images" / "HOLIDAY 2026.iso";
    ASSERT_TRUE(fs::exists(iso));
    std::set<std::string> paths;
    // The tool prints one path per line, which may be in single quotes. Its diagnostics are
    // dropped to keep them out of the list.
    std::istringstream lines(run("xorriso -indev '" + iso.string() + "' -find / 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        // The length is checked first because a lone quote is both the first and the last
        // character, and size() - 2 would then wrap round.
        if (line.size() >= 2 && line.front() == '\'' && line.back() == '\'')
            line = line.substr(1, line.size() - 2);
        paths.insert(line);
    }
    for (const char* expected : {"/AutoRun.inf", "/Dat/a.jpg", "/Dat/b.jpg", "/Dat/SlideShow.cfg", "/Dat/SlideShow.log"})
        EXPECT_TRUE(paths.count(expected)) << expected;
    EXPECT_TRUE(paths.count("/Slideshow.exe"));
    // Counts what is neither the root, nor AutoRun.inf, nor anything whose path starts with
    // "/Dat"; rfind with position 0 matches only at the start.
    int players = 0;
    for (const std::string& p : paths)
        players += p.rfind("/Dat", 0) != 0 && p != "/" && p != "/AutoRun.inf";
    // The layout hands over both FpxCodec.dll and FPXCODEC.DLL, names that differ only in case, so
    // one entry fewer is accepted.
    EXPECT_GE(players, kPlayerFileCount - 1) << "the player and its libraries";
    // The cfg on the disc is the staging one.
    fs::path staged;
    for (const auto& entry : fs::recursive_directory_iterator(root / "user"))
        if (entry.path().filename() == "slideshow.cfg")
            staged = entry.path();
    // Stops here if the search found nothing, since there would be no staged file to compare with.
    ASSERT_FALSE(staged.empty());
    const std::string extracted = (root / "cfg_from_disc").string();
    // xorriso copies files out of an image only with osirrox switched on.
    run("xorriso -osirrox on -indev '" + iso.string() + "' -extract /Dat/SlideShow.cfg '" + extracted + "' 2>/dev/null");
    EXPECT_EQ(readAll(extracted), readAll(staged));
    // A fixed part of 294 bytes and 788 for each of the two photos make 1870.
    EXPECT_EQ(readAll(extracted).size(), 294u + 788u * 2);
    EXPECT_NE(run("isoinfo -d -i '" + iso.string() + "' 2>/dev/null").find("Volume id: HOLIDAY 2026"), std::string::npos);
    SetExportEnvironmentForTesting({});
    SlideShowSession::Destroy();
}

}  // namespace
