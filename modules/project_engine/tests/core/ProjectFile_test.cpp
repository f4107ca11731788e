/*
 * Small pages are built in memory, saved through ProjectFileWriter and then checked, either at
 * fixed byte offsets or through the reading functions. A page and its LayerInfoList run in
 * parallel: the first node gives the source of the first layer, and so on. Projects are read back
 * only after Close has returned 1. Source pictures and projects live in a fresh folder for each
 * test, so file names and entry numbers are predictable.
 */
#include "ProjectFixture.h"
#include "project_engine/ModuleFolders.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectModuleState.h"
#include "support/ModuleShell.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace page_fixture;
using namespace project_fixture;
namespace headless = lh::win32::headless;

namespace {

// Keeps the layers and their nodes in step: each addLayer has its Append in the same order. The
// photo comes from a whole picture (-1), the other two from layers 1 and 2 of one layout file. The
// struct owns the page and deletes it, so callers must not.
struct ThreeLayerPage {
    HGLOBAL page = nullptr;
    LayerInfoList list;
    ThreeLayerPage(const std::string& photo, const std::string& layout) {
        page = makePage(200, 100);
        addLayer(page, "My Photo-1//////Type_NoDel//10,10,50,40", 50, 40, 10, 10, RGB(200, 0, 0));
        addLayer(page, "Mask-1//////Type_Cont//", 50, 40, 10, 10, RGB(255, 255, 255), 1);
        addLayer(page, "background//////Type_Cont//", 200, 100, 0, 0, RGB(0, 0, 200));
        list.Append(photo.c_str(), -1, false);
        list.Append(layout.c_str(), 1, false);
        list.Append(layout.c_str(), 2, false);
    }
    ~ThreeLayerPage() { OrloImageDelete(page); }
};

// Reads a name from the file table, which is a 4-byte count followed by entries of 272 bytes with
// the name at 8. For a table at 1032, the name of entry 1 starts at 1032 + 4 + 272 + 8 = 1316.
std::string entryName(const std::vector<uint8_t>& b, std::size_t table, int i) {
    return reinterpret_cast<const char*>(b.data() + table + 4 + i * 272 + 8);
}

}  // namespace

TEST(ProjectFileBytes, OnePagePhotoBookOfThreeLayers) {
    const fs::path dir = freshFolder("golden");
    writePicture(dir / "photo.bmp", 50, 40, RGB(200, 0, 0));
    writePicture(dir / "layout.bmp", 200, 100, RGB(0, 0, 200));
    ThreeLayerPage p(winPath(dir / "photo.bmp"), winPath(dir / "layout.bmp"));
    const std::string prj = winPath(dir / "Book.prj");
    {
        ProjectFileWriter w(prj.c_str(), 13, true, false);
        ASSERT_TRUE(w.ok());
        ASSERT_EQ(w.WritePage(p.page, &p.list, 1, 1, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    const std::vector<uint8_t> b = readBytes(dir / "Book.prj");
    // The table starts at 80 (header) + 40 (page record) + 3 x 304 (layers) = 1032. It has four
    // entries: the thumbnail's copy, the photo, the layout and the page's own thumbnail.
    ASSERT_EQ(b.size(), 1032u + 4 + 4 * 272);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "FDPA");
    EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 36), "Brelvix Project Description File");
    // 1000 starts right after the 32-byte text, no zero byte between.
    EXPECT_EQ(b[36], 0xE8);
    EXPECT_EQ(u32At(b, 36), 1000u);
    EXPECT_EQ(u32At(b, 40), 13u);
    EXPECT_EQ(u32At(b, 44), 1u);
    // Offset 48 says where the file table starts and offset 52 where the first page record does.
    // Other tests read 48 to find the table instead of computing it.
    EXPECT_EQ(u32At(b, 48), 1032u);
    EXPECT_EQ(u32At(b, 52), 80u);
    // The page record.
    EXPECT_EQ(u16At(b, 80), 3u);  // thumbnail entry
    EXPECT_EQ(u16At(b, 82), 1u);
    // The length covers the page record and its layers, 40 + 3 x 304 = 952. Added to the record's
    // start at 80 it leads to the end of the page, here the file table.
    EXPECT_EQ(u32At(b, 84), 952u);
    EXPECT_EQ(u16At(b, 88), 3u);
    EXPECT_EQ(u32At(b, 92), 2835u);
    EXPECT_EQ(u32At(b, 108), 200u);
    EXPECT_EQ(u32At(b, 112), 100u);
    // First layer record: photo entry, merged source, position, zoom 1.0, name, visible.
    EXPECT_EQ(u16At(b, 120), 1u);
    // The source layer is a 16-bit field, so -1 reads back as 0xFFFF.
    EXPECT_EQ(u16At(b, 122), 0xFFFFu);
    EXPECT_EQ(u32At(b, 124), 10u);
    double zoom;
    std::memcpy(&zoom, b.data() + 120 + 24, 8);
    EXPECT_EQ(zoom, 1.0);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 120 + 36), "My Photo-1//////Type_NoDel//10,10,50,40");
    EXPECT_EQ(b[120 + 296], 1);
    // Second and third layers share the layout's entry.
    EXPECT_EQ(u16At(b, 120 + 304), 2u);
    EXPECT_EQ(u16At(b, 120 + 608), 2u);
    // The file table: entry 0 is the page thumbnail's copy.
    EXPECT_EQ(u32At(b, 1032), 4u);
    // Byte 1 is set for this thumbnail as well as for the copied Image3.jpg further down, both of
    // them files in the companion folder.
    EXPECT_EQ(b[1036 + 1], 1);
    EXPECT_EQ(u32At(b, 1036 + 4), kTagCurrent);
    EXPECT_EQ(entryName(b, 1032, 0), "Thumb1.dat");
    // The page's thumbnail gets its entry after the files of the layers, hence number 3, the value
    // found at offset 80.
    EXPECT_EQ(entryName(b, 1032, 3), "Thumb1.dat");
    EXPECT_EQ(u32At(b, 1036 + 272 + 4), kTagAbsolute);
    EXPECT_EQ(entryName(b, 1032, 1), winPath(dir / "photo.bmp"));
    EXPECT_TRUE(fs::exists(dir / "Book" / "Thumb1.dat"));
    // Once the project is closed, no file with "~" in its name may remain in the folder.
    EXPECT_EQ(countNamesContaining(dir, "~"), 0);
}

TEST(ProjectFileRoundTrip, PagesComeBackWithTheirNodes) {
    const fs::path dir = freshFolder("roundtrip");
    writePicture(dir / "photo.bmp", 50, 40, RGB(200, 0, 0));
    writePicture(dir / "layout.bmp", 200, 100, RGB(0, 0, 200));
    ThreeLayerPage p(winPath(dir / "photo.bmp"), winPath(dir / "layout.bmp"));
    const std::string prj = winPath(dir / "Trip.prj");
    {
        ProjectFileWriter w(prj.c_str(), 13, true, false);
        ProjectSettings s;
        s.showCaptions = 1;
        s.templateMode = 7;  // written as 0
        w.SetSettings(&s);
        ASSERT_EQ(w.WritePage(p.page, &p.list, 1, 1, 0), 1);
        // The second page uses the same photo and layout, so their entries are reused and only its
        // thumbnail is added. That takes the table from four entries to the five expected below.
        ASSERT_EQ(w.WritePage(p.page, &p.list, 2, 0, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    EXPECT_EQ(GetProjectPageCount(prj.c_str()), 2);
    EXPECT_EQ(ReadProjectFileCount(prj.c_str()), 5);
    ProjectSettings s;
    ASSERT_TRUE(ReadProjectSettings(prj.c_str(), &s));
    EXPECT_EQ(s.showCaptions, 1);
    EXPECT_EQ(s.templateMode, 0);

    // Moved with its companion folder, the project still finds its own files.
    fs::create_directories(dir / "moved");
    fs::rename(dir / "Trip.prj", dir / "moved" / "Trip.prj");
    // The folder must keep the project's base name and move along with it, because the thumbnails
    // are looked up beside the .prj. The photo and layout are stored with absolute paths and stay
    // where they were.
    fs::rename(dir / "Trip", dir / "moved" / "Trip");
    const std::string moved = winPath(dir / "moved" / "Trip.prj");
    HGLOBAL thumb = LoadPageThumbnail(moved.c_str(), 2);
    ASSERT_TRUE(thumb);
    int tw = 0, th = 0;
    OrloDibGetSize(thumb, &tw, &th);
    // The 200 x 100 page is scaled by 0.6, which keeps its proportions: 120 x 60.
    EXPECT_EQ(tw, 120);
    EXPECT_EQ(th, 60);
    // Thumbnails and previews are plain global memory and go back through GlobalFree, whereas
    // loaded pages need OrloImageDelete.
    GlobalFree(thumb);
    HGLOBAL preview = LoadProjectPreview(moved.c_str());
    EXPECT_TRUE(preview);
    GlobalFree(preview);
    EXPECT_EQ(LoadPageThumbnail(moved.c_str(), 3), nullptr);

    LayerInfoList list;
    HGLOBAL page = LoadProjectPage(moved.c_str(), &list, 2);
    ASSERT_TRUE(page);
    {
        Locked l(page);
        EXPECT_EQ(l->width, 200);
        EXPECT_EQ(l->layerCount, 3);
        EXPECT_STREQ(l->layers[0].name, "My Photo-1//////Type_NoDel//10,10,50,40");
        EXPECT_EQ(l->layers[0].x, 10);
        EXPECT_EQ(l->layers[0].opacity, 100);
        EXPECT_EQ(pixelAt(OrloHandleFromField(l->layers[0].image), 0, 0), RGB(200, 0, 0));
    }
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Current(), list.Head());
    // GetAt counts from 1: node 1 is the photo, node 2 the layout's layer 1.
    EXPECT_EQ(std::string(list.GetAt(1)->sourcePath), winPath(dir / "photo.bmp"));
    EXPECT_EQ(list.GetAt(2)->sourceLayer, 1);
    OrloImageDelete(page);
    EXPECT_EQ(LoadProjectPage(moved.c_str(), nullptr, 3), nullptr);
    // Page numbers start at 1, so 0 is refused just like a number past the last page.
    EXPECT_EQ(LoadProjectPage(moved.c_str(), nullptr, 0), nullptr);

    EXPECT_EQ(DeleteProjectAndFolder(moved.c_str()), 1);
    EXPECT_FALSE(fs::exists(dir / "moved" / "Trip"));
    EXPECT_FALSE(fs::exists(dir / "moved" / "Trip.prj"));
}

TEST(ProjectFileRoundTrip, TransformedPhotoKeepsItsUntransformedPicture) {
    const fs::path dir = freshFolder("transform");
    writePicture(dir / "photo.bmp", 40, 20, RGB(0, 150, 0));
    HGLOBAL page = makePage(300, 300);
    addLayer(page, "clip", 40, 20);
    LayerInfoList list;
    list.Append(winPath(dir / "photo.bmp").c_str(), -1, false);
    // The layer on the page stays at 40 x 20; only the node is changed. The turned and enlarged
    // picture seen after loading must therefore be made by the load, from the photo and these
    // values.
    list.Head()->mirrored = 1;
    list.Head()->rotation = 90;
    list.Head()->zoom = 1.5;
    const std::string prj = winPath(dir / "T.prj");
    {
        ProjectFileWriter w(prj.c_str(), 13, false, false);
        ASSERT_EQ(w.WritePage(page, &list, 1, 0, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    OrloImageDelete(page);
    LayerInfoList back;
    page = LoadProjectPage(prj.c_str(), &back, 1);
    ASSERT_TRUE(page);
    const LayerInfoNode* node = back.Head();
    EXPECT_EQ(node->mirrored, 1);
    EXPECT_EQ(node->rotation, 90);
    EXPECT_EQ(node->zoom, 1.5);
    int w = 0, h = 0;
    // The node keeps the photo as it is in the file, 40 x 20, apart from the transformed picture
    // in the layer.
    OrloDibGetSize(node->sourcePicture, &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    {
        Locked l(page);
        OrloDibGetSize(OrloHandleFromField(l->layers[0].image), &w, &h);
        EXPECT_EQ(w, 30);  // 20 x 1.5, turned
        EXPECT_EQ(h, 60);
    }
    OrloImageDelete(page);
}

TEST(ProjectFileRoundTrip, CopyFilesOwnsOutsidePhotos) {
    const fs::path dir = freshFolder("copyfiles");
    fs::create_directories(dir / "a");
    writePicture(dir / "a" / "first.bmp", 10, 10, RGB(1, 2, 3));
    writePicture(dir / "a" / "b.jpg", 10, 10, RGB(9, 9, 9));
    HGLOBAL page = makePage(100, 100);
    addLayer(page, "one", 10, 10);
    addLayer(page, "two", 10, 10);
    LayerInfoList list;
    list.Append(winPath(dir / "a" / "first.bmp").c_str(), -1, false);
    list.Append(winPath(dir / "a" / "b.jpg").c_str(), -1, false);
    const std::string prj = winPath(dir / "C.prj");
    {
        // Thumbnail first: entry 1; the photos 2 and 3.
        ProjectFileWriter w(prj.c_str(), 13, false, true);
        HGLOBAL thumb = OrloDibNew(4, 4, 24, 0, 0);
        EXPECT_EQ(w.AddThumbnail(thumb, 1, 0), 1);
        // The thumbnail remains the caller's and can be freed as soon as AddThumbnail has
        // returned.
        GlobalFree(thumb);
        ASSERT_EQ(w.WritePage(page, &list, 1, 0, 0), 1);
        // The lookup ignores case and goes by the photo's original path, although the entry itself
        // is named Image3.jpg.
        EXPECT_EQ(w.FindEntry(winPath(dir / "A" / "B.JPG").c_str()), 3);
        ASSERT_EQ(w.Close(), 1);
    }
    OrloImageDelete(page);
    const std::vector<uint8_t> b = readBytes(dir / "C.prj");
    const std::size_t table = u32At(b, 48);
    // A copied file is named after its entry number and keeps its extension: entry 3 from b.jpg
    // becomes Image3.jpg.
    EXPECT_EQ(entryName(b, table, 3), "Image3.jpg");
    EXPECT_EQ(u32At(b, table + 4 + 3 * 272 + 4), kTagCurrent);
    EXPECT_EQ(b[table + 4 + 3 * 272 + 1], 1);
    // The photo is copied byte for byte, not decoded and saved again.
    EXPECT_EQ(readBytes(dir / "C" / "Image3.jpg"), readBytes(dir / "a" / "b.jpg"));
    // The project owns the copies: deleting it leaves the originals.
    DeleteProjectAndFolder(prj.c_str());
    EXPECT_TRUE(fs::exists(dir / "a" / "b.jpg"));
    EXPECT_FALSE(fs::exists(dir / "C"));
}

TEST(ProjectFileRoundTrip, ContentIsStoredRelativeToTheProgramFolder) {
    char program[MAX_PATH];
    ASSERT_TRUE(GetProgramDir(program));
    const std::string content = std::string(program) + "Contents\\Fv\\Edge.bmp";
    const fs::path dir = freshFolder("content");
    // A current folder with its own "Contents" outside the program folder stays absolute.
    fs::create_directories(dir / "cwd" / "Contents");
    char oldCwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, oldCwd);
    ASSERT_TRUE(SetCurrentDirectoryA(winPath(dir / "cwd").c_str()));
    // x.bmp is never created, yet the page is written: saving records the path without needing the
    // file. The path also contains "Contents", so only the folder in front of it can tell the two
    // cases apart.
    const std::string local = winPath(dir / "cwd" / "Contents" / "x.bmp");
    HGLOBAL page = makePage(10, 10);
    addLayer(page, "a", 1, 1);
    addLayer(page, "b", 1, 1);
    LayerInfoList list;
    list.Append(content.c_str(), -1, false);
    list.Append(local.c_str(), -1, false);
    const std::string prj = winPath(dir / "P.prj");
    {
        ProjectFileWriter w(prj.c_str(), 13, false, false);
        ASSERT_EQ(w.WritePage(page, &list, 1, 0, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    // The current folder belongs to the whole process, so it is put back before the results are
    // examined.
    SetCurrentDirectoryA(oldCwd);
    OrloImageDelete(page);
    const std::vector<uint8_t> b = readBytes(dir / "P.prj");
    const std::size_t table = u32At(b, 48);
    // Entry 0 is set aside even without a thumbnail, so the first layer's file is entry 1: 4 bytes
    // of count, 272 for entry 0, then the tag at 4.
    EXPECT_EQ(u32At(b, table + 4 + 272 + 4), kTagProgram);
    EXPECT_EQ(entryName(b, table, 1), "Contents\\Fv\\Edge.bmp");
    EXPECT_EQ(u32At(b, table + 4 + 2 * 272 + 4), kTagAbsolute);
    EXPECT_EQ(entryName(b, table, 2), local);
    // 'app ' resolves against whatever program folder reads it.
    ProjectFileEntry e;
    e.tag = kTagProgram;
    std::strcpy(e.name, "Contents\\Fv\\Edge.bmp");
    // Joining the reader's own program folder with the stored rest must give back the path that
    // was saved.
    EXPECT_EQ(ResolveProjectFileEntry(e, prj.c_str()), content);
}

TEST(ProjectFileRoundTrip, CalendarPagesWalkThroughThePhotoBookReaders) {
    const fs::path dir = freshFolder("calendar");
    writePicture(dir / "bg.bmp", 30, 20, RGB(5, 5, 5));
    HGLOBAL page = makePage(30, 20);
    addLayer(page, "background", 30, 20);
    LayerInfoList list;
    list.Append(winPath(dir / "bg.bmp").c_str(), -1, false);
    const std::string prj = winPath(dir / "Cal.prj");
    // Jan.vlf is not created either; the calendar page only remembers its path.
    const std::string layout = winPath(dir / "Jan.vlf");
    {
        ProjectFileWriter w(prj.c_str(), 12, true, false);
        ASSERT_EQ(w.WritePage(page, &list, 1, 1, 0, layout.c_str()), 1);
        // An empty layout path is allowed. It reads back as success with an empty string, which
        // differs from page 3, where the read itself fails.
        ASSERT_EQ(w.WritePage(page, &list, 2, 0, 0, ""), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    OrloImageDelete(page);
    const std::vector<uint8_t> b = readBytes(dir / "Cal.prj");
    // A calendar page record takes 304 bytes instead of 40, and one layer adds another 304.
    // Readers that step from page to page by this length can therefore walk both kinds of project.
    EXPECT_EQ(u32At(b, 84), 304u + 304u);
    EXPECT_EQ(u32At(b, 80 + 36), kTagAbsolute);
    EXPECT_EQ(GetProjectPageCount(prj.c_str()), 2);
    HGLOBAL thumb = LoadPageThumbnail(prj.c_str(), 2);
    EXPECT_TRUE(thumb);
    GlobalFree(thumb);
    char file[MAX_PATH];
    ASSERT_TRUE(ReadCalendarPageFile(prj.c_str(), file, 1));
    EXPECT_EQ(std::string(file), layout);
    ASSERT_TRUE(ReadCalendarPageFile(prj.c_str(), file, 2));
    EXPECT_STREQ(file, "");
    EXPECT_FALSE(ReadCalendarPageFile(prj.c_str(), file, 3));
    HGLOBAL loaded = LoadProjectPage(prj.c_str(), nullptr, 2);
    EXPECT_TRUE(loaded);
    OrloImageDelete(loaded);
}
