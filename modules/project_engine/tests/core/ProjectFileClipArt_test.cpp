// Clip art from metafiles is drawn again at its zoom when a page loads.
#include "ProjectFixture.h"
#include "editing/MetafileShape.h"
#include "emf_writer.h"
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

using namespace page_fixture;
using namespace project_fixture;
using namespace lh::emftest;

// Writes a metafile with one ellipse, saves it as a project layer with zoom 2, loads the page back
// and checks the redrawn picture. The saved layer is only 10 x 10, so a loaded picture of twice
// the metafile's native size has to come from drawing the metafile again. GDI+ is started before
// the first metafile is loaded.
TEST(ProjectFileClipArt, MetafileLayerIsRedrawnAtItsZoom) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput in;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &in, nullptr), Gdiplus::Ok);
    const fs::path dir = freshFolder("clipart");
    EmfWriter emf(40, 20);
    emf.rec(CREATEBRUSHINDIRECT, {1, BS_SOLID, 0x00FF00, 0}).rec(SELECTOBJECT, {1});
    emf.rec(ELLIPSE, {0, 0, 40, 20});
    writeBytes(dir / "star.EMF", emf.finish());
    const std::string clip = winPath(dir / "star.EMF");
    MetafileShape shape;
    shape.Load(clip.c_str());
    // The native size is read from the file and not assumed to be 40 x 20, because the expected
    // size is worked out from it.
    SIZE native{};
    ASSERT_TRUE(shape.GetNativeSize(&native));

    HGLOBAL page = makePage(400, 300);
    addLayer(page, "star", 10, 10, 5, 6);
    LayerInfoList list;
    list.Append(clip.c_str(), -1, false);
    list.Head()->zoom = 2.0;
    const std::string prj = winPath(dir / "Clip.prj");
    {
        ProjectFileWriter w(prj.c_str(), 13, false, false);
        ASSERT_EQ(w.WritePage(page, &list, 1, 0, 0), 1);
        ASSERT_EQ(w.Close(), 1);
    }
    OrloImageDelete(page);
    LayerInfoList back;
    page = LoadProjectPage(prj.c_str(), &back, 1);
    ASSERT_TRUE(page);
    int w = 0, h = 0;
    OrloDibGetSize(back.Head()->sourcePicture, &w, &h);
    EXPECT_EQ(w, int(native.cx * 2.0));
    EXPECT_EQ(h, int(native.cy * 2.0));
    {
        // The lock lives in this block so that the page is released before OrloImageDelete.
        Locked l(page);
        int lw = 0, lh = 0;
        OrloDibGetSize(OrloHandleFromField(l->layers[0].image), &lw, &lh);
        EXPECT_EQ(lw, w);  // the zoom is not applied twice to a metafile
        EXPECT_EQ(l->layers[0].x, 5);
        // The ellipse's centre is drawn; a corner is white and uncovered.
        HGLOBAL mask = OrloHandleFromField(l->layers[0].mask);
        EXPECT_EQ(pixelAt(mask, lw / 2, lh / 2), RGB(255, 255, 255));
        EXPECT_EQ(pixelAt(mask, 0, 0), RGB(0, 0, 0));
        EXPECT_EQ(pixelAt(OrloHandleFromField(l->layers[0].image), 0, 0), RGB(255, 255, 255));
    }
    OrloImageDelete(page);
    Gdiplus::GdiplusShutdown(token);
}
