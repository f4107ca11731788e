/*
 * Checks how paths given to the program become a hand-over in an ini file, and when that is
 * refused. Paths go through classifyPaths, the resulting HandOver through writeTransferFile, and
 * the tests read the keys back with the profile API that Windows programs use. The remaining cases
 * cover moving an oversized settings file aside and turning Linux paths into drive Z: paths. All
 * files lie under LH_SANDBOX, which must be set; two of the tests share one ini file there, so
 * neither may assume it is absent.
 */
#include "TransferFile.h"

#include "win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace host {

namespace {

std::string read(const char* ini, const char* key) {
    char value[300] = {};
    GetPrivateProfileStringA("TransferFile", key, "<none>", value, sizeof value, ini);
    return value;
}

std::string sandboxIni() {
    return windowsPathOf(std::string(std::getenv("LH_SANDBOX")) + "/Lumenharbor.ini");
}

}  // namespace

TEST(HostTransferFile, PathsAreSortedIntoPhotosFoldersAndProjects) {
    // `folders` runs parallel to `paths`: entry i says whether path i is a folder. The last three
    // fields are what the hand-over must hold.
    struct Case {
        std::vector<std::string> paths;
        std::vector<bool> folders;
        HandOverKind kind;
        std::vector<std::string> files;
        std::string directory;
        std::string specFile;
    };
    // The rows fix the precedence. A project file among the paths wins and the photos are dropped,
    // as with a.jpg beside job.PPD, and of two projects the first is taken. Of two folders only
    // the first becomes the directory, while a folder and photos can go together. The .PPD in
    // capitals shows that the case of the extension does not matter there.
    const Case cases[] = {
        {{}, {}, HandOverKind::Nothing, {}, "", ""},
        {{"Z:\\p\\a.jpg", "Z:\\p\\b.PNG"}, {false, false}, HandOverKind::Photos, {"Z:\\p\\a.jpg", "Z:\\p\\b.PNG"}, "", ""},
        {{"Z:\\p", "Z:\\q"}, {true, true}, HandOverKind::Photos, {}, "Z:\\p", ""},
        {{"Z:\\p\\a.jpg", "Z:\\p"}, {false, true}, HandOverKind::Photos, {"Z:\\p\\a.jpg"}, "Z:\\p", ""},
        {{"Z:\\a.jpg", "Z:\\job.PPD"}, {false, false}, HandOverKind::PrintProject, {}, "", "Z:\\job.PPD"},
        {{"Z:\\book.prj", "Z:\\other.prj"}, {false, false}, HandOverKind::Project, {}, "", "Z:\\book.prj"},
        // Only the extension counts: a folder named like a project is a folder.
        {{"Z:\\x.prj"}, {true}, HandOverKind::Photos, {}, "Z:\\x.prj", ""},
        {{"Z:\\d.prj\\photo"}, {false}, HandOverKind::Photos, {"Z:\\d.prj\\photo"}, "", ""},
    };
    for (const Case& c : cases) {
        HandOver h = classifyPaths(c.paths, c.folders);
        EXPECT_EQ(h.kind, c.kind);
        EXPECT_EQ(h.files, c.files);
        EXPECT_EQ(h.directory, c.directory);
        EXPECT_EQ(h.specFile, c.specFile);
    }
}

TEST(HostTransferFile, TheSectionIsReplacedWhole) {
    std::string ini = sandboxIni();
    // Three photos and a folder fill the numbered keys and Directory, so that the second write has
    // something to clear.
    HandOver first = classifyPaths({"Z:\\a.jpg", "Z:\\b.jpg", "Z:\\c.jpg", "Z:\\p"}, {false, false, false, true});
    ASSERT_TRUE(writeTransferFile(first, ini.c_str()));
    EXPECT_EQ(read(ini.c_str(), "TotalNum"), "3");
    // The keys count from 0, so "2" is the third and last photo.
    EXPECT_EQ(read(ini.c_str(), "2"), "Z:\\c.jpg");
    EXPECT_EQ(read(ini.c_str(), "Directory"), "Z:\\p");
    EXPECT_EQ(read(ini.c_str(), "RemoveDriver"), "0");

    HandOver second = classifyPaths({"Z:\\book.prj"}, {false});
    ASSERT_TRUE(writeTransferFile(second, ini.c_str()));
    EXPECT_EQ(read(ini.c_str(), "TotalNum"), "0");
    EXPECT_EQ(read(ini.c_str(), "HasPRJ"), "1");
    EXPECT_EQ(read(ini.c_str(), "SpecFile"), "Z:\\book.prj");
    // A .prj sets HasPRJ and leaves HasPPD out altogether, rather than writing it as 0.
    EXPECT_EQ(read(ini.c_str(), "HasPPD"), "<none>");
    // The photo and folder keys of the first hand-over must be gone, or a reader would mix the old
    // list with the new project.
    EXPECT_EQ(read(ini.c_str(), "0"), "<none>");
    EXPECT_EQ(read(ini.c_str(), "Directory"), "<none>");
}

TEST(HostTransferFile, NothingToHandOverWritesNothing) {
    // No file from an earlier case of the same process.
    std::filesystem::remove(std::string(std::getenv("LH_SANDBOX")) + "/Lumenharbor.ini");
    std::string ini = sandboxIni();
    EXPECT_FALSE(writeTransferFile(HandOver{}, ini.c_str()));
    // Here the hand-over is a good one and the missing ini path alone causes the refusal.
    EXPECT_FALSE(writeTransferFile(classifyPaths({"Z:\\a.jpg"}, {false}), nullptr));
    EXPECT_FALSE(std::filesystem::exists(std::string(std::getenv("LH_SANDBOX")) + "/Lumenharbor.ini"));
}

// Refused hand-overs leave the file as it was and say why, in Linux paths.
TEST(HostTransferFile, RefusalsNameTheirCauseAndWriteNothing) {
    namespace fs = std::filesystem;
    fs::path box = fs::path(std::getenv("LH_SANDBOX")) / "refusals";
    fs::create_directories(box);
    std::string ini = windowsPathOf((box / "Lumenharbor.ini").string());
    // Puts a known entry in the file; each refusal below must leave it in place.
    ASSERT_TRUE(writeTransferFile(classifyPaths({"Z:\\kept.jpg"}, {false}), ini.c_str()));

    struct Case {
        const char* what;
        HandOver handOver;
        const char* says;
    };
    // In the first case only the second path is bad, yet the whole hand-over has to be refused.
    // The expected texts hold a backslash and a letter, not a real line break, so the message
    // stays on one line.
    const Case cases[] = {
        {"a line break in a file name", classifyPaths({"Z:\\a.jpg", "Z:\\two\nlines.jpg"}, {false, false}),
         "/two\\nlines.jpg holds a line break"},
        {"a line break in a folder name", classifyPaths({"Z:\\odd\rfolder"}, {true}), "/odd\\rfolder holds a line break"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(writeTransferFile(c.handOver, ini.c_str(), &why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(read(ini.c_str(), "0"), "Z:\\kept.jpg") << c.what;
    }

    // A settings file too large to rewrite is left alone.
    fs::path big = box / "big.ini";
    // One byte above the limit is the smallest size that must be refused.
    std::ofstream(big) << std::string(kMaxSettingsFileSize + 1, 'x');
    std::string why;
    EXPECT_FALSE(writeTransferFile(classifyPaths({"Z:\\a.jpg"}, {false}), windowsPathOf(big.string()).c_str(), &why));
    EXPECT_NE(why.find(big.string() + " is larger than 16 MiB"), std::string::npos) << why;
    // The unchanged size shows that the file was neither cut nor added to.
    EXPECT_EQ(fs::file_size(big), static_cast<std::uintmax_t>(kMaxSettingsFileSize + 1));

    // A folder in the settings file's place: the message names it as Linux sees it.
    fs::create_directories(box / "taken" / "Lumenharbor.ini");
    // Emptied so that the checks below cannot pass on the previous refusal's text.
    why.clear();
    EXPECT_FALSE(writeTransferFile(classifyPaths({"Z:\\a.jpg"}, {false}),
                                   windowsPathOf((box / "taken" / "Lumenharbor.ini").string()).c_str(), &why));
    EXPECT_NE(why.find("in the folder " + (box / "taken").string()), std::string::npos) << why;
    // The path was passed in its drive Z: form, so this catches a message that repeats it
    // unconverted.
    EXPECT_EQ(why.find("Z:"), std::string::npos) << why;
}

TEST(HostTransferFile, OversizedSettingsAreMovedAsideWhole) {
    namespace fs = std::filesystem;
    fs::path box = fs::path(std::getenv("LH_SANDBOX")) / "oversized";
    fs::create_directories(box);
    fs::path ini = box / "Lumenharbor.ini";
    std::string win = windowsPathOf(ini.string());
    // These two lines are 15 bytes, 7 and 8 with their line breaks, which the size check at the
    // end counts on.
    std::ofstream(ini) << "[USER]\nNoGif=1\n";
    // An empty answer means the file was acceptable and stays where it is.
    EXPECT_EQ(refuseOversizedSettings(win.c_str()), "");
    EXPECT_TRUE(fs::exists(ini));

    // Appending the full limit to the 15 bytes already there takes the file 15 bytes over it. The
    // temporary stream closes at the end of the statement, so everything is written before the
    // next call looks at the size.
    std::ofstream(ini, std::ios::app) << std::string(kMaxSettingsFileSize, '#');
    std::string said = refuseOversizedSettings(win.c_str());
    // The excess is too small to show in whole MiB, so both figures read 16.
    EXPECT_NE(said.find(ini.string() + " is 16 MiB, more than the 16 MiB"), std::string::npos) << said;
    EXPECT_NE(said.find("moved to " + ini.string() + ".refused"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(ini));
    // The moved file has every byte, including the 15 from the first write.
    EXPECT_EQ(fs::file_size(ini.string() + ".refused"), static_cast<std::uintmax_t>(kMaxSettingsFileSize + 15));
    // With the file moved away there is nothing left to refuse, so a second call says nothing.
    EXPECT_EQ(refuseOversizedSettings(win.c_str()), "");
}

TEST(HostTransferFile, HostPathsBecomeDriveZPaths) {
    EXPECT_EQ(windowsPathOf("/home/ann/Pictures/a.jpg"), "Z:\\home\\ann\\Pictures\\a.jpg");
    // A trailing slash is dropped, except for the root below, where the backslash is part of the
    // drive's name for it.
    EXPECT_EQ(windowsPathOf("/home/ann/Pictures/"), "Z:\\home\\ann\\Pictures");
    // The "." disappears and ".." takes "ann" with it, leaving /home/bob/x.
    EXPECT_EQ(windowsPathOf("/home/./ann/../bob/x"), "Z:\\home\\bob\\x");
    EXPECT_EQ(windowsPathOf("/"), "Z:\\");
    // A relative path is completed from the current folder, so the expected value is built from
    // wherever the test runs.
    std::string cwd = std::filesystem::current_path().string();
    std::string expected = windowsPathOf(cwd) + "\\rel.jpg";
    EXPECT_EQ(windowsPathOf("rel.jpg"), expected);
}

}  // namespace host
