// The format plug-in registry, extension matching, qimImport and qimExport,
// with the test plug-ins of folder A: a_jpeg "jpeg jpg" (1), b_jpg "jpg"
// refusing files that begin with REFUSE (2), c_bmpdib "bmp,dib" (3) and
// d_many "bmp gif tif tiff" (4), listed in that order, so d is the newest.
#include "schdr_test_util.h"

#include <cstring>

using namespace schdrtest;

TEST(QimSchdrPlugins, ExtensionsChooseTheNewestPlugin) {
    struct Case {
        const char* file;
        uint32_t code;
        int32_t id;
    } cases[] = {
        {"a.jpg", 0, 2},         {"a.JPG", 0, 2},          {"b.jpeg", 0, 1},  {"c.JPEG", 0, 1},
        {"d.jp", 0, 2},          {"e.bmp", 0, 4},          {"f.tiff", 0, 4},  {"g.tif", 0, 4},
        {"h.dib", QERR_NOPLUGIN, 0}, {"i.jpegx", QERR_NOPLUGIN, 0}, {"noext", QERR_NOPLUGIN, 0},
        {"k.", 0, 4},            {"l.gif", 0, 4},
    };
    for (const Case& c : cases) {
        writeFile(c.file, "data");
        Doc d;
        EXPECT_EQ(d.import(c.file), c.code) << c.file;
        EXPECT_EQ(d.importedBy(), c.id) << c.file;
    }
}

TEST(QimSchdrPlugins, AnOlderPluginGetsTheFileWhenTheNewerRefusesIt) {
    writeFile("refused.jpg", "REFUSE and more");
    Doc d;
    EXPECT_EQ(d.import("refused.jpg"), 0u);
    EXPECT_EQ(d.importedBy(), 1);
}

TEST(QimSchdrPlugins, ImportFailures) {
    Doc d;
    EXPECT_EQ(d.import("missing.jpg"), QERR_OPEN);
    QimView* bare = qimCreateView(nullptr, nullptr);
    EXPECT_EQ(raised([&] { qimImport(bare); }), QERR_NOOBJECT);
    qimDestroyView(bare);
}

TEST(QimSchdrPlugins, ExportReplacesTheTargetOnlyWhenWritten) {
    writeFile("out.bmp", "the user's picture");
    Doc d;
    qimExport(d.view, winPath("out.bmp").c_str());
    EXPECT_EQ(readFile("out.bmp"), "id 4");
    char seen[260] = {};
    qimGetPictureProperty(d.pic, 5002, seen, 260);
    const std::string during(seen);
    EXPECT_NE(during, winPath("out.bmp"));  // written beside it under another name...
    EXPECT_EQ(during.substr(during.size() - 4), ".bmp");  // ...that keeps the extension
    char now[260] = {};
    qimGetPictureProperty(d.pic, QPP_PATH, now, 260);
    EXPECT_EQ(std::string(now), winPath("out.bmp"));

    int32_t fail = 1;
    qimSetPictureProperty(d.pic, 5001, &fail, 4);
    EXPECT_EQ(raised([&] { qimExport(d.view, winPath("out.bmp").c_str()); }), QERR_EXPORT);
    EXPECT_EQ(readFile("out.bmp"), "id 4");  // the earlier file is intact
    size_t left = 0;
    for (auto& e : std::filesystem::directory_iterator(hostFolder()))
        left += e.path().filename().string().rfind("~qim", 0) == 0;
    EXPECT_EQ(left, 0u);  // and the partial one is gone

    EXPECT_EQ(raised([&] { qimExport(d.view, winPath("out.xyz").c_str()); }), QERR_NOPLUGIN);
    QimView* bare = qimCreateView(nullptr, nullptr);
    qimExport(bare, winPath("nothing.bmp").c_str());  // no picture: nothing written
    EXPECT_FALSE(std::filesystem::exists(hostFolder() + "/nothing.bmp"));
    qimDestroyView(bare);
}
