// The plug-in as the scheduler sees it: QimExif.fll found beside the engine,
// loaded by its four entry points, and chosen by the file's extension.
#include "formats_test_util.h"
#include "qim/qimschdr.h"

using namespace fmttest;

TEST(QimExifPlugin, SchedulerWritesAndReadsJpegAndTiffThroughIt) {
    ASSERT_TRUE(std::filesystem::exists(std::string(LH_DIST_DIR) + "/QimExif.fll"));
    // ".jpe" matches the plug-in's "jpeg" by prefix and takes its TIFF path.
    struct Case {
        const char* name;
        uint8_t first, second;
    } cases[] = {{"through.jpg", 0xFF, 0xD8}, {"through.JPEG", 0xFF, 0xD8}, {"through.jpe", 'I', 'I'}};
    for (const auto& [name, first, second] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove(hostPath(name));
        {
            Session s;
            useLayer(s, makeLayer(48, 32, 24, gradient), 24);
            ASSERT_EQ(raised([&] { qimExport(s.view, winPath(name).c_str()); }), 0u);
        }
        const Bytes f = readFile(name);
        ASSERT_GT(f.size(), 4u);
        EXPECT_EQ(f[0], first);
        EXPECT_EQ(f[1], second);
        Session r;
        r.setPath(name);
        ASSERT_EQ(raised([&] { qimImport(r.view); }), 0u);
        EXPECT_EQ(r.pictureInt(QPP_WIDTH), 48);
        ASSERT_NE(r.layer(), nullptr);
        EXPECT_EQ(layerInt(r.layer(), QLP_DEPTH), 24);
    }
}
