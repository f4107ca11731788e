// Saves that fail or are cut short, crafted file entries and damaged files.
#include "ProjectFixture.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace page_fixture;
using namespace project_fixture;

namespace {

// Saves a one-page project whose single layer comes from `photo`.
int saveProject(const std::string& prj, const std::string& photo, bool copyFiles, int pages = 1) {
    // Writes the same page under each page number and answers what Close gives, 1 for a saved
    // project and 0 for a failed one; WritePage results are not looked at, so a failure has to
    // surface at the close.
    HGLOBAL page = makePage(40, 30);
    addLayer(page, "clip", 10, 10);
    LayerInfoList list;
    list.Append(photo.c_str(), -1, false);
    ProjectFileWriter w(prj.c_str(), 13, true, copyFiles);
    for (int i = 1; i <= pages; ++i)
        w.WritePage(page, &list, i, i == 1, 0);
    OrloImageDelete(page);
    return w.Close();
}

// A project file made of records written here: one page of the given layers.
std::vector<uint8_t> craft(const std::vector<ProjectLayerRecord>& layers, const std::vector<ProjectFileEntry>& entries) {
    // Header, page record and layer records come first, then the file table: a four-byte count and
    // the entries. The page record starts at byte 80 and the first layer at 120, and the damage
    // rows further down address bytes by these positions.
    std::vector<uint8_t> b(kHeaderBytes + kPageRecordBytes + layers.size() * kLayerRecordBytes);
    ProjectPageRecord rec;
    rec.pageNumber = 1;
    rec.layerCount = uint16_t(layers.size());
    // The block covers the page record with its layers but not the header or the file table.
    rec.blockSize = uint32_t(kPageRecordBytes + layers.size() * kLayerRecordBytes);
    rec.width = 20;
    rec.height = 20;
    EncodePageRecord(rec, b.data() + 80);
    for (std::size_t i = 0; i < layers.size(); ++i)
        EncodeLayerRecord(layers[i], b.data() + 120 + i * kLayerRecordBytes);
    ProjectFileHeader h;
    std::memcpy(h.description, kProjectDescription, 32);
    h.moduleId = 13;
    h.pageCount = 1;
    h.fileTableOffset = uint32_t(b.size());
    EncodeHeader(h, b.data());
    const std::size_t table = b.size();
    // The table offset was taken from the size before this growth. The new bytes are zero, so
    // writing the low byte is enough for a count up to 255.
    b.resize(table + 4 + entries.size() * kFileEntryBytes);
    b[table] = uint8_t(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        EncodeFileEntry(entries[i], b.data() + table + 4 + i * kFileEntryBytes);
    return b;
}

ProjectFileEntry entry(uint8_t owned, uint32_t tag, const std::string& name) {
    ProjectFileEntry e;
    e.owned = owned;
    e.tag = tag;
    std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
    return e;
}

ProjectLayerRecord layer(uint16_t file, const char* name = "clip") {
    ProjectLayerRecord r;
    // File index 0 is not used by the layers here: every table starts with a blank entry and real
    // files begin at 1.
    r.fileIndex = file;
    r.sourceLayer = -1;
    std::strcpy(r.name, name);
    r.visible = 1;
    return r;
}

}  // namespace

TEST(AtomicSave, AFailedSaveLeavesTheOldProjectAsItWas) {
    const fs::path dir = freshFolder("atomic");
    writePicture(dir / "photo.bmp", 10, 10, RGB(1, 1, 1));
    const std::string prj = winPath(dir / "Old.prj");
    ASSERT_EQ(saveProject(prj, winPath(dir / "photo.bmp"), false, 2), 1);
    // A file the project does not own, put into its folder, must survive the failed save as well.
    writeBytes(dir / "Old" / "notes.txt", {'h', 'i'});
    const auto before = snapshot(dir);
    // Copying a photo that is not there fails the save at the close.
    EXPECT_EQ(saveProject(prj, winPath(dir / "nowhere.bmp"), true), 0);
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_EQ(countNamesContaining(dir, "~"), 0);
    // A writer that cannot create its file reports it and writes nothing.
    ProjectFileWriter bad(winPath(dir / "no" / "such" / "folder" / "X.prj").c_str(), 13, true, false);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.Close(), 0);
    EXPECT_EQ(snapshot(dir), before);
}

TEST(AtomicSave, ANewSaveReplacesOwnedFilesAndKeepsTheUsersOwn) {
    const fs::path dir = freshFolder("replace");
    writePicture(dir / "photo.bmp", 10, 10, RGB(1, 1, 1));
    const std::string prj = winPath(dir / "P.prj");
    ASSERT_EQ(saveProject(prj, winPath(dir / "photo.bmp"), false, 3), 1);
    EXPECT_TRUE(fs::exists(dir / "P" / "Thumb3.dat"));
    writeBytes(dir / "P" / "notes.txt", {'h', 'i'});
    // Going from three pages to one makes Thumb3.dat stale; it must go, while notes.txt, which no
    // save wrote, has to stay.
    ASSERT_EQ(saveProject(prj, winPath(dir / "photo.bmp"), false, 1), 1);
    EXPECT_EQ(GetProjectPageCount(prj.c_str()), 1);
    EXPECT_TRUE(fs::exists(dir / "P" / "Thumb1.dat"));
    EXPECT_FALSE(fs::exists(dir / "P" / "Thumb3.dat"));
    EXPECT_TRUE(fs::exists(dir / "P" / "notes.txt"));
    EXPECT_EQ(countNamesContaining(dir, "~"), 0);
}

TEST(AtomicSave, ASaveCutShortIsFinishedOrUndoneOnTheNextOpen) {
    const fs::path dir = freshFolder("recover");
    writePicture(dir / "photo.bmp", 10, 10, RGB(1, 1, 1));
    const std::string oldPrj = winPath(dir / "old" / "P.prj");
    const std::string newPrj = winPath(dir / "new" / "P.prj");
    fs::create_directories(dir / "old");
    fs::create_directories(dir / "new");
    ASSERT_EQ(saveProject(oldPrj, winPath(dir / "photo.bmp"), false, 2), 1);
    ASSERT_EQ(saveProject(newPrj, winPath(dir / "photo.bmp"), false, 3), 1);
    // Each state a crash can leave: the scratch names beside the old project.
    enum Phase { Writing, FolderMovedAside, FolderSwapped, FileSwapped };
    // Until the old folder is moved aside the old project counts and its 2 pages return; from that
    // rename on the save is completed and gives 3.
    struct Case {
        Phase phase;
        int pages;
    } cases[] = {{Writing, 2}, {FolderMovedAside, 3}, {FolderSwapped, 3}, {FileSwapped, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.phase));
        const fs::path work = dir / ("case" + std::to_string(int(c.phase)));
        fs::remove_all(work);
        fs::create_directories(work);
        fs::copy(dir / "old", work, fs::copy_options::recursive);
        fs::copy(dir / "new" / "P.prj", work / "P.prj.saving~");
        fs::copy(dir / "new" / "P", work / "P.saving~", fs::copy_options::recursive);
        // The renames add up: each phase also takes the steps of those before it, in the order
        // folder aside, folder in, file in.
        if (c.phase >= FolderMovedAside)
            fs::rename(work / "P", work / "P.old~");
        if (c.phase >= FolderSwapped)
            fs::rename(work / "P.saving~", work / "P");
        if (c.phase >= FileSwapped)
            fs::rename(work / "P.prj.saving~", work / "P.prj");
        const std::string prj = winPath(work / "P.prj");
        EXPECT_EQ(GetProjectPageCount(prj.c_str()), c.pages);
        for (int p = 1; p <= c.pages; ++p) {
            // A thumbnail for each page shows that folder and file come from the same version: a
            // three-page file beside the old folder would lack the third.
            HGLOBAL thumb = LoadPageThumbnail(prj.c_str(), p);
            EXPECT_TRUE(thumb) << p;
            GlobalFree(thumb);
        }
        EXPECT_EQ(countNamesContaining(work, "~"), 0);
    }
}

TEST(CraftedEntries, NeverDeletedAndReadAsMissing) {
    const fs::path dir = freshFolder("crafted");
    fs::create_directories(dir / "P");
    writeBytes(dir / "victim.txt", {'v'});
    writeBytes(dir / "P" / "own.dat", {'o'});
    // Entries 1, 2, 3 and 5 aim outside the folder P by an absolute path, a climb with either
    // slash, or a drive letter; only entry 4 names a file within it. The absolute path is refused
    // together with the owned mark, for the next test loads pictures through an absolute entry
    // that is not owned.
    const std::vector<ProjectFileEntry> entries = {
        ProjectFileEntry{},
        entry(1, kTagAbsolute, winPath(dir / "victim.txt")),
        entry(1, kTagCurrent, "..\\victim.txt"),
        entry(1, kTagCurrent, "Z:\\victim.txt"),
        entry(1, kTagCurrent, "own.dat"),
        entry(0, kTagCurrent, "../victim.txt"),
    };
    const fs::path file = dir / "P.prj";
    writeBytes(file, craft({layer(1), layer(2), layer(3), layer(5)}, entries));
    const std::string prj = winPath(file);
    for (int i : {1, 2, 3, 5})
        EXPECT_EQ(ResolveProjectFileEntry(entries[i], prj.c_str()), "") << i;
    EXPECT_EQ(ResolveProjectFileEntry(entries[4], prj.c_str()), winPath(dir / "P" / "own.dat"));
    // Every layer's file is missing: the page loads empty.
    HGLOBAL page = LoadProjectPage(prj.c_str(), nullptr, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(Locked(page)->layerCount, 0);
    OrloImageDelete(page);
    // Deleting the project takes the owned file inside its folder along, and must not follow the
    // other entries to victim.txt.
    EXPECT_EQ(DeleteProjectAndFolder(prj.c_str()), 1);
    EXPECT_TRUE(fs::exists(dir / "victim.txt"));
    EXPECT_FALSE(fs::exists(dir / "P" / "own.dat"));
    EXPECT_FALSE(fs::exists(file));
}

TEST(DamagedFiles, EveryCountAndOffsetIsChecked) {
    const fs::path dir = freshFolder("damaged");
    writePicture(dir / "a.bmp", 4, 4, 0);
    const std::vector<ProjectFileEntry> entries = {ProjectFileEntry{}, entry(0, kTagAbsolute, winPath(dir / "a.bmp"))};
    // Both layers use entry 1, which is why one bad file index costs one layer while a bad entry
    // name costs both.
    const std::vector<uint8_t> good = craft({layer(1), layer(1)}, entries);
    // Positions in the rows: 80 starts the page record, 84 its block size, 88 its layer count, 120
    // the first layer. The file count lies before two entries of 272 bytes; low byte 3 claims one
    // entry too many, and 0x10 in the next byte makes 0x1002 = 4098, above 4095.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int pages;     // what GetProjectPageCount answers
        // A page can be counted and still not load: a broken file table leaves the page count at
        // 1.
        bool loads;    // page 1
        int layers;    // when it loads
    } cases[] = {
        {"whole", [](std::vector<uint8_t>&) {}, 1, true, 2},
        {"truncated header", [](std::vector<uint8_t>& b) { b.resize(79); }, 0, false, 0},
        {"other magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, 0, false, 0},
        {"page count past the pages", [](std::vector<uint8_t>& b) { b[44] = 9; }, 1, true, 2},
        {"block size off", [](std::vector<uint8_t>& b) { b[84] += 1; }, 0, false, 0},
        {"layer count zero", [](std::vector<uint8_t>& b) { b[88] = 0; }, 0, false, 0},
        {"too many layers", [](std::vector<uint8_t>& b) { b[88] = 101; }, 0, false, 0},
        {"file table past the end", [](std::vector<uint8_t>& b) { b[49] = 0x7F; }, 1, false, 0},
        {"table count past the end", [](std::vector<uint8_t>& b) { b[b.size() - 2 * 272 - 4] = 3; }, 1, false, 0},
        {"table count above 4095", [](std::vector<uint8_t>& b) { b[b.size() - 2 * 272 - 3] = 0x10; }, 1, false, 0},
        {"file index past the table", [](std::vector<uint8_t>& b) { b[120] = 7; }, 1, true, 1},
        {"name without an end", [](std::vector<uint8_t>& b) { std::memset(b.data() + 120 + 36, 'n', 260); }, 1, true, 2},
        {"entry name without an end",
         [](std::vector<uint8_t>& b) { std::memset(b.data() + b.size() - 264, 'n', 264); }, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        const fs::path file = dir / "d.prj";
        writeBytes(file, bytes);
        const std::string prj = winPath(file);
        EXPECT_EQ(GetProjectPageCount(prj.c_str()), c.pages);
        HGLOBAL page = LoadProjectPage(prj.c_str(), nullptr, 1);
        EXPECT_EQ(page != nullptr, c.loads);
        if (page) {
            Locked l(page);
            EXPECT_EQ(l->layerCount, c.layers);
            // Names must end inside their field even when the record filled all 260 bytes of it.
            for (int i = 0; i < l->layerCount; ++i)
                EXPECT_LT(std::strlen(l->layers[i].name), sizeof l->layers[i].name);
        }
        OrloImageDelete(page);
        char photos[1][MAX_PATH];
        // The array has room for one photo, so no more than 1 may be reported whatever the damage.
        EXPECT_LE(ListProjectPhotos(prj.c_str(), photos, nullptr, 1), 1);
    }
}

TEST(DamagedFiles, LoadingPastABrokenPageFails) {
    const fs::path dir = freshFolder("broken_page");
    writePicture(dir / "photo.bmp", 10, 10, 0);
    const std::string prj = winPath(dir / "B.prj");
    ASSERT_EQ(saveProject(prj, winPath(dir / "photo.bmp"), false, 2), 1);
    std::vector<uint8_t> b = readBytes(dir / "B.prj");
    // Page 2 itself is intact, but it is reached by way of page 1, whose record no longer passes
    // the check.
    b[88] = 0;  // the first page has no layer
    writeBytes(dir / "B.prj", b);
    EXPECT_EQ(LoadProjectPage(prj.c_str(), nullptr, 2), nullptr);
    EXPECT_EQ(LoadPageThumbnail(prj.c_str(), 2), nullptr);
}

TEST(DamagedFiles, PhotoListNeverPassesItsCapacity) {
    const fs::path dir = freshFolder("capacity");
    const std::vector<ProjectFileEntry> entries = {ProjectFileEntry{}, entry(0, kTagAbsolute, "Z:\\a.jpg")};
    // One photo on three slots: more slots than the table has entries.
    writeBytes(dir / "c.prj", craft({layer(1, "My Photo-1"), layer(1, "My Photo-2"), layer(1, "My Photo-3")}, entries));
    const std::string prj = winPath(dir / "c.prj");
    // The table count includes the blank entry, so it says 2 although three slots will be listed;
    // a buffer sized by it is smaller than the list.
    EXPECT_EQ(ReadProjectFileCount(prj.c_str()), 2);
    char photos[3][MAX_PATH] = {};
    std::strcpy(photos[2], "guard");
    // Photos are listed per slot, repeats included: capacity 2 stops before the guard, and
    // capacity 3 later gives all three.
    EXPECT_EQ(ListProjectPhotos(prj.c_str(), photos, nullptr, 2), 2);
    EXPECT_STREQ(photos[1], "Z:\\a.jpg");
    EXPECT_STREQ(photos[2], "guard");
    EXPECT_EQ(ListProjectPhotos(prj.c_str(), photos, nullptr, 3), 3);
}
