// Photo slots handed over by the project manager, missing and unreadable files.
#include "ProjectFixture.h"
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

// Owns the path strings that g_items points into, so it must not change while a caller may still
// be using the list it was given.
std::vector<std::string> g_handed;
std::vector<char*> g_items;

// Stands in for the project manager. It answers a single combination of object, message and
// sub-message and returns kNotHandled for the rest. The w and l arguments carry addresses: the
// path array is written through w and its length through l. The pointer array is rebuilt on each
// request, so it follows whatever g_handed holds at that moment.
long handOver(long object, unsigned long message, unsigned long sub, long w, long l) {
    if (object != 24 || message != 0x8000000d || sub != 18)
        return kNotHandled;
    g_items.clear();
    for (auto& s : g_handed)
        g_items.push_back(s.data());
    *reinterpret_cast<char***>(w) = g_items.data();
    *reinterpret_cast<int*>(l) = int(g_items.size());
    return 0;
}

// Ties the hand-over list to a scope. Both the list and the sender are global, so only one
// HandOver may be alive at a time. The destructor takes the sender away before clearing the paths,
// so no request can be answered from an emptied list.
struct HandOver {
    explicit HandOver(std::vector<std::string> paths) {
        g_handed = std::move(paths);
        SetSharedObjectSender(handOver);
    }
    ~HandOver() {
        SetSharedObjectSender(nullptr);
        g_handed.clear();
    }
};

// Finds a layer name in the raw bytes of a project: 80 bytes of header, 40 of page record, then
// 304 per layer with the name at 36. Layer 0 is read at 156, layer 1 at 460. This fits only the
// first page, and not calendar projects, whose page record is longer.
std::string layerName(const std::vector<uint8_t>& b, int layer) {
    return reinterpret_cast<const char*>(b.data() + 80 + 40 + layer * 304 + 36);
}

}  // namespace

TEST(HandedPhotos, PathsComeFromTheProjectManager) {
    char buffer[MAX_PATH] = "untouched";
    // No HandOver exists yet, so there is no list to read and the call reports 0.
    EXPECT_EQ(GetHandedPhotoPath(0, buffer), 0);
    HandOver h({"Z:\\p\\a.jpg", "Z:\\p\\b.jpg"});
    // Indexes count from zero: with two paths, 1 is the last one, while 2 and -1 fall outside and
    // give 0.
    EXPECT_EQ(GetHandedPhotoPath(1, buffer), 1);
    EXPECT_STREQ(buffer, "Z:\\p\\b.jpg");
    EXPECT_EQ(GetHandedPhotoPath(2, buffer), 0);
    EXPECT_EQ(GetHandedPhotoPath(-1, buffer), 0);
}

TEST(HandedPhotos, SlotSavesPointingAtThePhotoOrAsAnOwnedImage) {
    const fs::path dir = freshFolder("handed");
    writePicture(dir / "handed.bmp", 20, 10, RGB(0, 0, 90));
    // zero.bmp is never created. It only fills index 0, so that the slot's number 1 has to pick
    // the second path.
    HandOver h({winPath(dir / "zero.bmp"), winPath(dir / "handed.bmp")});
    HGLOBAL page = makePage(100, 100);
    // The 1 between the first separators is the slot's index into the handed list, here
    // handed.bmp.
    addLayer(page, "My Photo-1//1//r//Type_NoDel//0,0,20,10", 20, 10);
    LayerInfoList list;
    // The node has no source path, so the photo can only be found through the number in the layer
    // name.
    list.Append(nullptr, 0, false);

    const std::string prj = winPath(dir / "H.prj");
    {
        ProjectFileWriter w(prj.c_str(), 13, false, false);
        ASSERT_EQ(w.WritePage(page, &list, 1, 0, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    std::vector<uint8_t> b = readBytes(dir / "H.prj");
    // An ordinary save resolves the number to the photo's path and leaves the field empty, because
    // the list will not be there when the project is opened later.
    EXPECT_EQ(layerName(b, 0), "My Photo-1////r//Type_NoDel//0,0,20,10");
    char photos[2][MAX_PATH] = {};
    EXPECT_EQ(ListProjectPhotos(prj.c_str(), photos, nullptr, 2), 1);
    EXPECT_EQ(std::string(photos[0]), winPath(dir / "handed.bmp"));
    // The page image itself keeps its hand-over number.
    EXPECT_STREQ(Locked(page)->layers[0].name, "My Photo-1//1//r//Type_NoDel//0,0,20,10");

    // In this mode the slot keeps its number and its picture goes into the companion folder as
    // Image1.vlf. The mode is global and is switched back after Close, or later saves would be
    // written the same way.
    SetTempProjectMode(1);
    const std::string temp = winPath(dir / "temp_project.prj");
    {
        ProjectFileWriter w(temp.c_str(), 13, false, false);
        ASSERT_EQ(w.WritePage(page, &list, 1, 0, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    SetTempProjectMode(0);
    b = readBytes(dir / "temp_project.prj");
    EXPECT_EQ(layerName(b, 0), "My Photo-1//1//r//Type_NoDel//0,0,20,10");
    EXPECT_TRUE(fs::exists(dir / "temp_project" / "Image1.vlf"));
    // The -5 values and the "x" below prove that the call writes both results: an owned slot gives
    // an empty path and its hand-over number.
    int numbers[2] = {-5, -5};
    std::strcpy(photos[0], "x");
    EXPECT_EQ(ListProjectPhotos(temp.c_str(), photos, numbers, 2), 1);
    EXPECT_STREQ(photos[0], "");
    EXPECT_EQ(numbers[0], 1);
    // Without numbers an owned slot reads the hand-over list.
    EXPECT_EQ(ListProjectPhotos(temp.c_str(), photos, nullptr, 2), 1);
    EXPECT_EQ(std::string(photos[0]), winPath(dir / "handed.bmp"));
    // The stored image reloads as the slot's picture.
    LayerInfoList back;
    HGLOBAL loaded = LoadProjectPage(temp.c_str(), &back, 1);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(back.Head()->sourcePath, "");
    EXPECT_EQ(back.Head()->sourceLayer, 0);
    OrloImageDelete(loaded);
    OrloImageDelete(page);
}

TEST(HandedPhotos, CopiedPagesKeepOwnedImagesAndTieSlotsToThePhoto) {
    const fs::path dir = freshFolder("copypage");
    HandOver h({winPath(dir / "handed.jpg")});
    HGLOBAL page = makePage(50, 50);
    addLayer(page, "My Photo-1//0//", 10, 10);
    addLayer(page, "text", 10, 10);
    LayerInfoList list;
    list.Append(nullptr, 0, false);
    list.Append(nullptr, 0, false);
    const std::string work = winPath(dir / "Project0.prj");
    SetTempProjectMode(1);
    {
        ProjectFileWriter w(work.c_str(), 13, true, false);
        ASSERT_EQ(w.WritePage(page, &list, 1, 1, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    SetTempProjectMode(0);
    // CopyPage works from the saved project alone, so the page image can go before the copy
    // starts.
    OrloImageDelete(page);
    const std::string book = winPath(dir / "Book.prj");
    {
        ProjectFileWriter w(book.c_str(), 13, true, false);
        // Page 1 of the work project becomes page 4 of the book, which also names its thumbnail
        // Thumb4.dat. The next call asks for a page 2 that does not exist; it returns 0 and the
        // writer can still be closed normally.
        ASSERT_EQ(w.CopyPage(work.c_str(), 1, 4, 1), 1);
        EXPECT_EQ(w.CopyPage(work.c_str(), 2, 5, 0), 0);
        ASSERT_EQ(w.Close(), 1);
    }
    const std::vector<uint8_t> b = readBytes(dir / "Book.prj");
    EXPECT_EQ(u16At(b, 82), 4u);
    // The number 0 is gone, and the short name with two separators has been filled up to four.
    EXPECT_EQ(layerName(b, 0), "My Photo-1////////");
    EXPECT_TRUE(fs::exists(dir / "Book" / "Thumb4.dat"));
    EXPECT_TRUE(fs::exists(dir / "Book" / "Image1.vlf"));
    char photos[1][MAX_PATH];
    EXPECT_EQ(ListProjectPhotos(book.c_str(), photos, nullptr, 1), 1);
    EXPECT_EQ(std::string(photos[0]), winPath(dir / "handed.jpg"));
}

TEST(MissingFiles, EachLayerIsReportedAndLeftOut) {
    const fs::path dir = freshFolder("missing");
    writePicture(dir / "there.bmp", 10, 10, 0);
    writePicture(dir / "gone.bmp", 10, 10, 0);
    HGLOBAL page = makePage(50, 50);
    addLayer(page, "a", 10, 10);
    addLayer(page, "b", 10, 10);
    addLayer(page, "c", 10, 10);
    LayerInfoList list;
    // Two layers share the missing file on purpose: two message boxes are expected, so reports are
    // counted per layer and not per file.
    list.Append(winPath(dir / "gone.bmp").c_str(), -1, false);
    list.Append(winPath(dir / "gone.bmp").c_str(), -1, false);
    list.Append(winPath(dir / "there.bmp").c_str(), -1, false);
    const std::string prj = winPath(dir / "M.prj");
    {
        ProjectFileWriter w(prj.c_str(), 13, false, false);
        ASSERT_EQ(w.WritePage(page, &list, 1, 0, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    OrloImageDelete(page);
    fs::remove(dir / "gone.bmp");
    headless::clearPromptCalls();
    SetProjectWorkspaceOpen(true);
    LayerInfoList back;
    HGLOBAL loaded = LoadProjectPage(prj.c_str(), &back, 1);
    // Reset before the first fatal check, so that a failed load cannot leave the workspace marked
    // open for later tests.
    SetProjectWorkspaceOpen(false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Locked(loaded)->layerCount, 1);
    EXPECT_STREQ(Locked(loaded)->layers[0].name, "c");
    EXPECT_EQ(back.Count(), 1);
    int boxes = 0;
    for (const auto& call : headless::promptCalls())
        if (call.kind == headless::PromptKind::MessageBox) {
            ++boxes;
            // The mask 0xF0 keeps only the icon bits of the message box flags, so the button
            // choice does not matter here.
            EXPECT_EQ(call.flags & 0xF0, unsigned(MB_ICONWARNING));
        }
    EXPECT_EQ(boxes, 2);
    OrloImageDelete(loaded);
    // Without a workspace nothing is shown.
    headless::clearPromptCalls();
    loaded = LoadProjectPage(prj.c_str(), nullptr, 1);
    EXPECT_TRUE(headless::promptCalls().empty());
    OrloImageDelete(loaded);
}

TEST(MissingFiles, UnreadableSlotsBecomePlaceholdersOrAreDropped) {
    const fs::path dir = freshFolder("unreadable");
    // The file exists and begins like a JPEG but holds no picture, which takes a different path
    // from a missing file.
    writeBytes(dir / "broken.jpg", {0xFF, 0xD8, 0x00, 0x01});
    HGLOBAL page = makePage(100, 100);
    // The layer is 10 x 10 while its name says 30 x 20 at 4,5, so the placeholder's size can only
    // have come from the name.
    addLayer(page, "My Photo-1//////Type_NoDel//4,5,30,20", 10, 10);
    addLayer(page, "Mask-1//////Type_Cont//", 10, 10);
    LayerInfoList list;
    list.Append(winPath(dir / "broken.jpg").c_str(), -1, false);
    list.Append(winPath(dir / "broken.jpg").c_str(), -1, false);
    const std::string prj = winPath(dir / "U.prj");
    {
        ProjectFileWriter w(prj.c_str(), 13, false, false);
        ASSERT_EQ(w.WritePage(page, &list, 1, 0, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    LayerInfoList back;
    HGLOBAL loaded = LoadProjectPage(prj.c_str(), &back, 1);
    ASSERT_TRUE(loaded);
    {
        Locked l(loaded);
        ASSERT_EQ(l->layerCount, 1);
        const tagLAYER& slot = l->layers[0];
        EXPECT_EQ(slot.x, 4);
        EXPECT_EQ(slot.y, 5);
        EXPECT_EQ(slot.flag288, 3);
        int w = 0, h = 0;
        OrloDibGetSize(OrloHandleFromField(slot.image), &w, &h);
        EXPECT_EQ(w, 30);
        EXPECT_EQ(h, 20);
        EXPECT_EQ(pixelAt(OrloHandleFromField(slot.image), 3, 3), RGB(255, 255, 255));
        EXPECT_EQ(pixelAt(OrloHandleFromField(slot.mask), 3, 3), RGB(255, 255, 255));
    }
    EXPECT_STREQ(back.Head()->sourcePath, "");
    OrloImageDelete(loaded);

    // Any other unreadable layer, or a slot without a readable rectangle, fails the page.
    for (const char* name : {"clip art", "My Photo-1//////Type_NoDel//4,5,x,20"}) {
        // Only the name changes; the list still leads to broken.jpg. In the second name the width
        // is "x", so no placeholder can be sized.
        std::strcpy(Locked(page)->layers[0].name, name);
        {
            ProjectFileWriter w(prj.c_str(), 13, false, false);
            ASSERT_EQ(w.WritePage(page, &list, 1, 0, 0), 1);
            ASSERT_EQ(w.Close(), 1);
        }
        LayerInfoList failed;
        // A node put in beforehand shows that a failed load empties the caller's list too.
        failed.Append("left over", 0, false);
        EXPECT_EQ(LoadProjectPage(prj.c_str(), &failed, 1), nullptr) << name;
        EXPECT_EQ(failed.Count(), 0);
    }
    OrloImageDelete(page);
}
