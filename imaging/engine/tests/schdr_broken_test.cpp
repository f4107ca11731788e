// A folder whose second plug-in lacks qimInfoProc: the first import raises
// QERR_FAIL, the plug-in listed before it stays registered, and the folder is
// not read again, so the one after it never is.
#include "schdr_test_util.h"

using namespace schdrtest;

TEST(QimSchdrBroken, OneBrokenPluginEndsTheListing) {
    writeFile("a.jpg", "data");
    writeFile("b.bmp", "data");
    Doc d;
    EXPECT_EQ(d.import("a.jpg"), QERR_FAIL);
    EXPECT_EQ(d.import("a.jpg"), 0u);
    EXPECT_EQ(d.importedBy(), 1);
    EXPECT_EQ(d.import("b.bmp"), QERR_NOPLUGIN);
}
