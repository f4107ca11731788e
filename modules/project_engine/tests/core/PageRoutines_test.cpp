/*
 * Checks the helpers around page output and storage: fitting sizes into boxes, splitting and
 * joining paths, copying one DIB into another, finding shell folders and managing the numbered
 * work project files. Most cases are plain input and result pairs. The shell folder and work
 * project tests also change settings shared by the whole process and touch real files, so they put
 * those settings back before they end.
 */
#include "PageFixture.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectUtils.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace page_fixture;

TEST(RenderImageToFit, ShrinksToTheBoxAndKeepsSmallPages) {
    HGLOBAL page = makePage(400, 300);
    addLayer(page, "background", 400, 300);
    struct Case {
        int boxW, boxH, w, h;
    } cases[] = {{50, 50, 50, 37}, {500, 500, 400, 300}, {400, 150, 200, 150}};
    for (const Case& c : cases) {
        HGLOBAL dib = RenderImageToFit(page, c.boxW, c.boxH);
        ASSERT_TRUE(dib);
        int w = 0, h = 0;
        OrloDibGetSize(dib, &w, &h);
        EXPECT_EQ(w, c.w) << c.boxW << "x" << c.boxH;
        EXPECT_EQ(h, c.h) << c.boxW << "x" << c.boxH;
        // The rendered DIB belongs to the caller.
        GlobalFree(dib);
    }
    EXPECT_EQ(RenderImageToFit(nullptr, 50, 50), nullptr);
    OrloImageDelete(page);
}

TEST(ScaleToFit, FitsAndEnlarges) {
    struct Case {
        int w, h, outW, outH;
        double factor;
    } cases[] = {{400, 300, 120, 90, 0.3}, {60, 30, 120, 60, 2.0}, {300, 400, 90, 120, 0.3}};
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        // Width and height are changed in place, so each case works on copies. Unlike
        // RenderImageToFit this also enlarges: 60 x 30 doubles to 120 x 60.
        EXPECT_DOUBLE_EQ(ScaleToFit(&w, &h, 120, 120), c.factor);
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }
    int w = 0, h = 5;
    // A zero side has no usable ratio, so the factor is 0.0 and the other side stays as it was.
    EXPECT_EQ(ScaleToFit(&w, &h, 120, 120), 0.0);
    EXPECT_EQ(h, 5);
}

TEST(FitAspectInRect, CentresTheLargestRectangle) {
    RECT box{0, 0, 200, 100}, out{};
    ASSERT_TRUE(FitAspectInRect(&box, 4, 1, &out));
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 200);
    // At 4:1 the full width of 200 allows a height of 50, and the spare 50 is split evenly, giving
    // top 25 and bottom 75.
    EXPECT_EQ(out.top, 25);
    EXPECT_EQ(out.bottom, 75);
    ASSERT_TRUE(FitAspectInRect(&box, 1, 1, &out));
    EXPECT_EQ(out.left, 50);
    EXPECT_EQ(out.right, 150);
    EXPECT_EQ(out.top, 0);
    EXPECT_FALSE(FitAspectInRect(&box, 0, 1, &out));
    // Left equals right, so the box has no width even though it is 4 high.
    RECT empty{5, 5, 5, 9};
    EXPECT_FALSE(FitAspectInRect(&empty, 1, 1, &out));
}

// A drive colon ends the folder part just as a backslash does. A path ending in a backslash has no
// file name and comes back whole.
TEST(PathParts, FileNamePartFolderPartAndJoin) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {{"C:\\a\\b.txt", "b.txt"}, {"C:b.txt", "b.txt"}, {"C:\\a\\", "C:\\a\\"}, {"plain", "plain"}};
    for (const Case& c : cases)
        EXPECT_STREQ(FileNamePart(c.path), c.name) << c.path;
    EXPECT_STREQ(FolderPart("C:\\a\\b.txt"), "C:\\a");
    EXPECT_EQ(FolderPart("plain"), nullptr);
    EXPECT_EQ(FolderPart(""), nullptr);
    // The separator is added only where the folder lacks one.
    EXPECT_STREQ(JoinPath("C:\\a", "b"), "C:\\a\\b");
    EXPECT_STREQ(JoinPath("C:\\a\\", "b"), "C:\\a\\b");
}

TEST(CopySubDib, CopiesWhereItFitsOnly) {
    HGLOBAL dst = OrloDibNew(10, 10, 24, 0, RGB(0, 0, 0));
    HGLOBAL src = OrloDibNew(10, 10, 24, 0, RGB(10, 20, 30));
    // Ten columns starting at x = 1 would need eleven. The copy is refused as a whole, not
    // clipped, so the target stays black.
    EXPECT_EQ(CopySubDib(dst, src, 1, 0), 0);
    EXPECT_EQ(pixelAt(dst, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(CopySubDib(dst, src, 0, 0), 1);
    EXPECT_EQ(pixelAt(dst, 9, 9), RGB(10, 20, 30));
    GlobalFree(src);
    // A small one lands with its top-left at (x, y), y from the top.
    HGLOBAL dot = OrloDibNew(2, 1, 24, 0, RGB(255, 255, 255));
    EXPECT_EQ(CopySubDib(dst, dot, 3, 2), 1);
    EXPECT_EQ(pixelAt(dst, 3, 2), RGB(255, 255, 255));
    EXPECT_EQ(pixelAt(dst, 4, 2), RGB(255, 255, 255));
    EXPECT_EQ(pixelAt(dst, 3, 3), RGB(10, 20, 30));
    EXPECT_EQ(CopySubDib(dst, dot, -1, 0), 0);
    // This one would fit at 0, 0, so the refusal comes from its 8-bit depth against the 24-bit
    // target.
    HGLOBAL grey = OrloDibNew(2, 1, 8, 0, 0);
    EXPECT_EQ(CopySubDib(dst, grey, 0, 0), 0);
    GlobalFree(grey);
    GlobalFree(dot);
    GlobalFree(dst);
}

TEST(ShellFolders, FallbacksWithoutTheShellFunctions) {
    char buffer[MAX_PATH];
    project_engine_testing::SetShellFolderFunctionsAvailable(false);
    EXPECT_EQ(GetShellFolderPath(buffer, 5, 0), 3);
    EXPECT_STREQ(buffer, "C:\\My Documents");
    EXPECT_EQ(GetShellFolderPath(buffer, 39, 0), 3);
    // The pictures fallback is built on the documents fallback for folder 5.
    EXPECT_STREQ(buffer, "C:\\My Documents\\My Pictures");
    EXPECT_EQ(GetShellFolderPath(buffer, 26, 0), 2);
    EXPECT_EQ(buffer[std::strlen(buffer) - 1] == '\\', false);
    EXPECT_EQ(GetShellFolderPath(buffer, 7, 0), -1);
    // The switch outlives this test, so it must be turned back on for whatever runs next.
    project_engine_testing::SetShellFolderFunctionsAvailable(true);
    EXPECT_EQ(GetShellFolderPath(buffer, 39, 1), 0);
    EXPECT_NE(buffer[0], '\0');
}

TEST(WorkProjects, PathsUseTheSlotNumberAndDeletionIsBounded) {
    // With a count of 40 the valid slots are 0 to 39, which makes 39 and 40 the two sides of the
    // limit used below.
    SetMaxProjectPageCount(40);
    char a[MAX_PATH], b[MAX_PATH];
    GetWorkProjectPath(a, 3);
    GetWorkPreviewPath(b, 3);
    const std::string page = a, preview = b;
    EXPECT_EQ(page.substr(page.size() - 16), "\\Fv\\Project3.prj");
    EXPECT_EQ(preview.substr(preview.size() - 24), "\\Fv\\Project3\\Preview.jpg");
    // A stale slot inside the range goes, one past the range stays.
    for (int slot : {39, 40}) {
        char path[MAX_PATH];
        GetWorkProjectPath(path, slot);
        // CreateFileA doesn't create missing folders, so the chain has to exist first.
        CreateFolderChain(FolderPart(path));
        HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
        CloseHandle(f);
    }
    DeleteWorkProjects(-1);
    char path[MAX_PATH];
    GetWorkProjectPath(path, 39);
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
    GetWorkProjectPath(path, 40);
    EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
    // The sweep leaves slot 40 behind, so the test removes that file itself.
    DeleteFileA(path);
    EXPECT_EQ(ReadMaxProjectPageCount("Z:\\nonexistent.set"), 200);
    SetMaxProjectPageCount(1);
    // A count of 1 is not accepted as given and turns into 2000.
    EXPECT_EQ(GetMaxProjectPageCount(), 2000);
    // The page count is shared, so it goes back to 200, the value also read when the settings file
    // is missing.
    SetMaxProjectPageCount(200);
}
