#include "TransferFile.h"

#include "win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
    struct Case {
        std::vector<std::string> paths;
        std::vector<bool> folders;
        HandOverKind kind;
        std::vector<std::string> files;
        std::string directory;
        std::string specFile;
    };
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
    HandOver first = classifyPaths({"Z:\\a.jpg", "Z:\\b.jpg", "Z:\\c.jpg", "Z:\\p"}, {false, false, false, true});
    ASSERT_TRUE(writeTransferFile(first, ini.c_str()));
    EXPECT_EQ(read(ini.c_str(), "TotalNum"), "3");
    EXPECT_EQ(read(ini.c_str(), "2"), "Z:\\c.jpg");
    EXPECT_EQ(read(ini.c_str(), "Directory"), "Z:\\p");
    EXPECT_EQ(read(ini.c_str(), "RemoveDriver"), "0");

    HandOver second = classifyPaths({"Z:\\book.prj"}, {false});
    ASSERT_TRUE(writeTransferFile(second, ini.c_str()));
    EXPECT_EQ(read(ini.c_str(), "TotalNum"), "0");
    EXPECT_EQ(read(ini.c_str(), "HasPRJ"), "1");
    EXPECT_EQ(read(ini.c_str(), "SpecFile"), "Z:\\book.prj");
    EXPECT_EQ(read(ini.c_str(), "HasPPD"), "<none>");
    EXPECT_EQ(read(ini.c_str(), "0"), "<none>");
    EXPECT_EQ(read(ini.c_str(), "Directory"), "<none>");
}

TEST(HostTransferFile, NothingToHandOverWritesNothing) {
    std::string ini = sandboxIni();
    EXPECT_FALSE(writeTransferFile(HandOver{}, ini.c_str()));
    EXPECT_FALSE(writeTransferFile(classifyPaths({"Z:\\a.jpg"}, {false}), nullptr));
    EXPECT_FALSE(std::filesystem::exists(std::string(std::getenv("LH_SANDBOX")) + "/Lumenharbor.ini"));
}

TEST(HostTransferFile, HostPathsBecomeDriveZPaths) {
    EXPECT_EQ(windowsPathOf("/home/ann/Pictures/a.jpg"), "Z:\\home\\ann\\Pictures\\a.jpg");
    EXPECT_EQ(windowsPathOf("/home/ann/Pictures/"), "Z:\\home\\ann\\Pictures");
    EXPECT_EQ(windowsPathOf("/home/./ann/../bob/x"), "Z:\\home\\bob\\x");
    EXPECT_EQ(windowsPathOf("/"), "Z:\\");
    std::string cwd = std::filesystem::current_path().string();
    std::string expected = windowsPathOf(cwd) + "\\rel.jpg";
    EXPECT_EQ(windowsPathOf("rel.jpg"), expected);
}

}  // namespace host
