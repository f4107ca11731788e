// The disc-recording library against its image writers: layouts read back with
// xorriso and isoinfo, statuses, refusals, cancelling and the ordinal table.
#include "padus/padus.h"

#include "win32/base.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "paths_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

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

std::string quoted(const fs::path& p) {
    std::string s = "'";
    for (char c : p.string())
        s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

void setSetting(const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, PADUS_SETTINGS_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

void clearSetting(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, PADUS_SETTINGS_KEY, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
}

// Paths of an image as xorriso lists them, quotes removed.
std::set<std::string> imagePaths(const fs::path& iso) {
    std::set<std::string> paths;
    std::istringstream lines(run(std::string(LH_XORRISO) + " -indev " + quoted(iso) + " -find / 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() >= 2 && line.front() == '\'' && line.back() == '\'')
            line = line.substr(1, line.size() - 2);
        if (!line.empty())
            paths.insert(line);
    }
    return paths;
}

std::string volumeId(const fs::path& iso) {
    std::istringstream lines(run(std::string(LH_ISOINFO) + " -d -i " + quoted(iso) + " 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Volume id: ", 0) == 0)
            return line.substr(11);
    return {};
}

std::vector<std::string> folderList(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Progress {
    std::vector<float> seen;
    int cancelAt = -1;   // answer 0 on this call (0-based); -1 never
    bool nested = false; // try a second burn and read the drive status from inside the first
    int nestedBurn = -1;
    int nestedStatus = -1;
};

int onProgress(float percent, void* context) {
    auto* p = static_cast<Progress*>(context);
    p->seen.push_back(percent);
    if (p->nested && p->nestedBurn < 0) {
        p->nestedBurn = PadusBurnDisc("Inner", onProgress, nullptr);
        p->nestedStatus = PadusGetDriveStatus();
    }
    return p->cancelAt >= 0 && static_cast<int>(p->seen.size()) > p->cancelAt ? 0 : 1;
}

class PadusTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* sandbox = std::getenv("LH_SANDBOX");
        ASSERT_NE(sandbox, nullptr);
        root_ = fs::path(sandbox) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        images_ = root_ / "images";
        sources_ = root_ / "sources";
        fs::create_directories(images_);
        fs::create_directories(sources_);
        setSetting("ImageFolder", images_.string());
        clearSetting("ImageTargets");
        ASSERT_NE(PadusInitialize(), 0);
    }
    void TearDown() override {
        PadusCleanup();
        PadusRelease();
        clearSetting("ImageFolder");
        clearSetting("ImageTargets");
    }

    // Makes the writer whose address text is `text` current; its index or -1.
    int select(const char* text) {
        int count = 0;
        PadusGetWriterCount(&count);
        for (int i = 0; i < count; ++i) {
            char address[16] = {};
            PadusSetCurrentWriter(i);
            PadusGetWriterText(address);
            if (std::string(address) == text)
                return i;
        }
        return -1;
    }

    fs::path source(const std::string& name, const std::string& data) {
        fs::path p = sources_ / name;
        writeFile(p, data);
        return p;
    }

    // A one-file layout burnt to the image writer under the label.
    int burnSmall(const char* label, Progress* progress = nullptr) {
        EXPECT_EQ(PadusAddFile(source("one.txt", label).c_str(), "\\", "one.txt", 0), 1);
        int r = PadusBurnDisc(label, progress ? onProgress : nullptr, progress);
        PadusCleanup();
        return r;
    }

    fs::path root_, images_, sources_;
};

TEST_F(PadusTest, LayoutReadsBackWithNamesLabelAndContents) {
    ASSERT_GE(select("image"), 0);
    const std::string longName = std::string(56, 'L') + ".jpg";  // 60 characters
    ASSERT_EQ(longName.size(), 60u);
    struct File {
        const char* folder;
        std::string name;
        std::string data;
    };
    std::string photo(300000, '\0');
    for (size_t i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<char>(i * 131 % 251);
    const std::vector<File> files = {
        {"\\", "Slideshow.exe", "MZ player"},
        {"\\", "AutoRun.inf", "[autorun]\r\nopen=Slideshow.exe\r\n"},
        {"\\Dat", "a.jpg", photo},
        {"\\Dat", "SlideShow.cfg", "[SlideShow]\r\n"},
        {"\\Dat", longName, "long"},
    };
    for (size_t i = 0; i < files.size(); ++i) {
        fs::path src = source("src" + std::to_string(i), files[i].data);
        // The source is given as a Windows path, as the browser hands it over.
        std::string windows = lh::win32::toWindowsPath(src.string());
        ASSERT_EQ(PadusAddFile(windows.c_str(), files[i].folder, files[i].name.c_str(), 0), 1) << files[i].name;
    }

    Progress progress;
    ASSERT_EQ(PadusBurnDisc("Holiday 2026", onProgress, &progress), 1);
    ASSERT_FALSE(progress.seen.empty());
    EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
    EXPECT_GE(progress.seen.front(), 0.0f);
    EXPECT_EQ(progress.seen.back(), 100.0f);

    fs::path iso = images_ / "Holiday 2026.iso";
    ASSERT_EQ(folderList(images_), std::vector<std::string>{"Holiday 2026.iso"});
    const std::set<std::string> expected = {"/",           "/Slideshow.exe",     "/AutoRun.inf", "/Dat",
                                            "/Dat/a.jpg", "/Dat/SlideShow.cfg", "/Dat/" + longName};
    EXPECT_EQ(imagePaths(iso), expected);
    EXPECT_EQ(volumeId(iso), "Holiday 2026");

    fs::path out = root_ / "extracted";
    run(std::string(LH_XORRISO) + " -osirrox on -indev " + quoted(iso) + " -extract / " + quoted(out) +
        " >/dev/null 2>&1");
    for (const File& f : files) {
        fs::path got = out / (std::string(f.folder) == "\\" ? f.name : "Dat/" + f.name);
        EXPECT_TRUE(readAll(got) == f.data) << got;
    }

    // The same label again gives a second, numbered image; the first stays as it was.
    std::string first = readAll(iso);
    PadusCleanup();
    ASSERT_EQ(burnSmall("Holiday 2026"), 1);
    EXPECT_EQ(folderList(images_), (std::vector<std::string>{"Holiday 2026 (2).iso", "Holiday 2026.iso"}));
    EXPECT_TRUE(readAll(iso) == first);
    EXPECT_EQ(imagePaths(images_ / "Holiday 2026 (2).iso"), (std::set<std::string>{"/", "/one.txt"}));
}

TEST_F(PadusTest, AddFileRefusesWhatCannotBeBurnt) {
    fs::path good = source("good.jpg", "x");
    fs::create_directories(sources_ / "folder");
    struct Case {
        std::string source;
        const char* folder;
        std::string name;
        int expected;
    };
    const std::vector<Case> cases = {
        {good.string(), "\\", "good.jpg", 1},
        {good.string(), "\\Dat", "Good Name With Spaces.JPG", 1},
        {(sources_ / "missing.jpg").string(), "\\Dat", "missing.jpg", 0},
        {(sources_ / "folder").string(), "\\Dat", "folder", 0},
        {good.string(), "\\Dat", "", 0},
        {good.string(), "\\Dat", "a\\b.jpg", 0},
        {good.string(), "\\Dat", "..", 0},
        {good.string(), "\\..\\Dat", "good.jpg", 0},
        {good.string(), "\\Dat", std::string(256, 'n'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadusAddFile(c.source.c_str(), c.folder, c.name.c_str(), 0), c.expected) << c.source << " " << c.name;
    EXPECT_EQ(PadusAddFile(nullptr, "\\", "x", 0), 0);
}

TEST_F(PadusTest, ImageWriterStatusAndMissingFolder) {
    ASSERT_GE(select("image"), 0);
    char vendor[260], product[260], revision[260];
    PadusGetWriterInfo(vendor, product, revision);
    EXPECT_STRNE(product, "");
    EXPECT_EQ(PadusGetDriveStatus(), PADUS_DRIVE_READY);
    EXPECT_EQ(PadusGetDiscStatus(), PADUS_DISC_BLANK);
    EXPECT_NE(PadusGetSessionState(), 0);
    EXPECT_EQ(PadusGetDiscType(), 0);
    EXPECT_EQ(PadusGetSpeedCount(0), 0);
    EXPECT_GT(PadusGetCapacity(), 0u);

    // A folder that does not exist is no drive, and a burn to it writes nothing.
    setSetting("ImageFolder", (root_ / "gone").string());
    PadusRefreshWriters();
    ASSERT_GE(select("image"), 0);
    EXPECT_EQ(PadusGetDriveStatus(), PADUS_DRIVE_NONE);
    EXPECT_EQ(burnSmall("Nowhere"), 0);
    EXPECT_FALSE(fs::exists(root_ / "gone"));
}

TEST_F(PadusTest, WriterListFollowsTheImageFolderSetting) {
    // Empty: no image writer, so with no optical drive there is no writer at all.
    setSetting("ImageFolder", "");
    PadusRefreshWriters();
    EXPECT_EQ(select("image"), -1);
    int count = -1;
    PadusGetWriterCount(&count);
    for (int i = 0; i < count; ++i) {
        char address[16] = {};
        PadusSetCurrentWriter(i);
        PadusGetWriterText(address);
        EXPECT_EQ(std::string(address).rfind("/dev/", 0), 0u) << "only optical drives remain: " << address;
    }

    // Absent: the image writer writes into the pictures folder.
    clearSetting("ImageFolder");
    PadusRefreshWriters();
    ASSERT_GE(select("image"), 0);
    char pictures[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, pictures, CSIDL_MYPICTURES, TRUE));
    auto host = lh::win32::toHostPath(pictures);
    ASSERT_TRUE(host);
    ASSERT_EQ(burnSmall("In Pictures"), 1);
    EXPECT_TRUE(fs::exists(fs::path(*host) / "In Pictures.iso"));
}

TEST_F(PadusTest, WrittenImageTargetIsOverwrittenOnlyWithTheFlag) {
    ASSERT_GE(select("image"), 0);
    ASSERT_EQ(burnSmall("Older"), 1);
    fs::path target = root_ / "target.iso";
    fs::copy_file(images_ / "Older.iso", target);
    const std::string before = readAll(target);

    setSetting("ImageTargets", target.string() + ";" + (root_ / "blank.iso").string());
    PadusRefreshWriters();
    ASSERT_GE(select("file"), 0);
    int fileIndex = select("file");
    EXPECT_EQ(PadusGetDriveStatus(), PADUS_DRIVE_READY);
    EXPECT_EQ(PadusGetDiscStatus(), PADUS_DISC_FULL);
    EXPECT_EQ(PadusGetSessionState(), 0);
    EXPECT_NE(PadusCheckSession(), 0);

    const int off = 0, on = 1;
    PadusSetOverwriteFlag(&off);
    EXPECT_EQ(burnSmall("Newer"), 0);
    EXPECT_TRUE(readAll(target) == before);

    PadusSetOverwriteFlag(&on);
    ASSERT_EQ(burnSmall("Newer"), 1);
    EXPECT_EQ(volumeId(target), "Newer");
    EXPECT_EQ(folderList(root_), (std::vector<std::string>{"images", "sources", "target.iso"}));

    // The second target does not exist yet: a blank disc, taken without a question.
    ASSERT_TRUE(PadusSetCurrentWriter(fileIndex + 1));
    EXPECT_EQ(PadusGetDiscStatus(), PADUS_DISC_BLANK);
    EXPECT_NE(PadusGetSessionState(), 0);

    // A file that holds no image is unsuitable and is not replaced, even with the flag.
    fs::path notes = root_ / "notes.txt";
    writeFile(notes, "keep me");
    setSetting("ImageTargets", notes.string());
    PadusRefreshWriters();
    ASSERT_GE(select("file"), 0);
    EXPECT_EQ(PadusGetDiscStatus(), PADUS_DISC_UNSUITABLE);
    EXPECT_EQ(PadusCheckSession(), 0);
    EXPECT_EQ(burnSmall("Newer"), 0);
    EXPECT_EQ(readAll(notes), "keep me");
}

TEST_F(PadusTest, CancelledOrFailedBurnLeavesNoImage) {
    ASSERT_GE(select("image"), 0);
    std::string big(24 << 20, '\0');
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>(i / 4096);
    ASSERT_EQ(PadusAddFile(source("big.bin", big).c_str(), "\\", "big.bin", 0), 1);
    Progress progress;
    progress.cancelAt = 1;  // the first call comes before writing starts, the second while it runs
    EXPECT_EQ(PadusBurnDisc("Cancelled", onProgress, &progress), 0);
    EXPECT_TRUE(folderList(images_).empty());

    // The layout survives a cancel until cleanup; burning it again works.
    ASSERT_EQ(PadusBurnDisc("Cancelled", nullptr, nullptr), 1);
    EXPECT_EQ(folderList(images_), std::vector<std::string>{"Cancelled.iso"});

    // A source removed after it was added makes the burn fail without a file.
    PadusCleanup();
    fs::path doomed = source("doomed.jpg", "x");
    ASSERT_EQ(PadusAddFile(doomed.c_str(), "\\", "doomed.jpg", 0), 1);
    fs::remove(doomed);
    EXPECT_EQ(PadusBurnDisc("Doomed", nullptr, nullptr), 0);
    EXPECT_EQ(folderList(images_), std::vector<std::string>{"Cancelled.iso"});
}

TEST_F(PadusTest, OneBurnAtATime) {
    ASSERT_GE(select("image"), 0);
    Progress progress;
    progress.nested = true;
    ASSERT_EQ(burnSmall("Outer", &progress), 1);
    EXPECT_EQ(progress.nestedBurn, 0);
    EXPECT_EQ(progress.nestedStatus, PADUS_DRIVE_BUSY);
    EXPECT_EQ(folderList(images_), std::vector<std::string>{"Outer.iso"});
}

TEST_F(PadusTest, CallsAreReachableByOrdinal) {
    HMODULE lib = LoadLibraryA("PadusDll.dll");
    ASSERT_NE(lib, nullptr);
    const std::vector<std::pair<int, const char*>> table = {
        {1, "PadusGetWriterCount"},  {2, "PadusSetCurrentWriter"},    {3, "PadusRefreshWriters"},
        {5, "PadusGetWriterInfo"},   {6, "PadusGetWriterText"},       {9, "PadusGetDriveStatus"},
        {11, "PadusGetDiscStatus"},  {12, "PadusGetDiscType"},        {13, "PadusCheckSession"},
        {15, "PadusGetSessionState"}, {16, "PadusGetCapacity"},       {19, "PadusGetSpeedCount"},
        {20, "PadusGetSpeedList"},   {21, "PadusSelectSpeed"},        {22, "PadusEndSession"},
        {23, "PadusCloseDevice"},    {24, "PadusSetOverwriteFlag"},   {26, "PadusSetText"},
        {27, "PadusInitialize"},     {28, "PadusRelease"},            {29, "PadusCleanup"},
        {30, "PadusSetProgressCallback"}, {31, "PadusAddFile"},       {34, "PadusWaitReady"},
        {202, "PadusBurnDisc"},
    };
    for (const auto& [ordinal, name] : table) {
        FARPROC byOrdinal = GetProcAddress(lib, MAKEINTRESOURCEA(ordinal));
        ASSERT_NE(byOrdinal, nullptr) << ordinal;
        EXPECT_EQ(byOrdinal, GetProcAddress(lib, name)) << name;
    }
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(202))),
              reinterpret_cast<void*>(&PadusBurnDisc));
    EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCEA(4)), nullptr);
    FreeLibrary(lib);
}

}  // namespace
