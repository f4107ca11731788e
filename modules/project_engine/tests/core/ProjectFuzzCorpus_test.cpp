// The project file fuzz targets' seed corpus, replayed through the same entries.
#include "ProjectFuzz.h"
#include "corpus_replay.h"
#include "project_engine/ProjectRecords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

TEST(ProjectFuzzCorpus, EverySeedReplaysCleanly) {
    lh::testing::replayCorpus(PRJ_CORPUS_DIR, "readers", prj_fuzz::fuzzProjectReaders);
    lh::testing::replayCorpus(PRJ_CORPUS_DIR, "layout", prj_fuzz::fuzzLayoutNames);
    lh::testing::replayCorpus(PRJ_CORPUS_DIR, "load_page", prj_fuzz::fuzzLoadPage);
}

// The seeds are written by a script of their own: it and the decoders agree.
TEST(ProjectFuzzCorpus, TheScriptsSeedDecodesFieldByField) {
    std::ifstream in(std::string(PRJ_CORPUS_DIR) + "/readers/photo_book.prj", std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ParsedProject p;
    ASSERT_TRUE(ParseProjectBytes(b.data(), b.size(), p));
    EXPECT_EQ(p.error, nullptr);
    ASSERT_EQ(p.pages.size(), 1u);
    EXPECT_EQ(p.pages[0].record.thumbnail, 3);
    ASSERT_EQ(p.pages[0].layers.size(), 3u);
    const ProjectLayerRecord& l = p.pages[0].layers[0];
    EXPECT_EQ(l.sourceLayer, -1);
    EXPECT_EQ(l.rotation, 90);
    EXPECT_EQ(l.mirrored, 1);
    EXPECT_EQ(l.zoom, 1.5);
    EXPECT_STREQ(l.name, "My Photo-1//0//r//Type_NoDel//10,10,50,40");
    ASSERT_TRUE(p.tableOk);
    ASSERT_EQ(p.entries.size(), 4u);
    EXPECT_EQ(p.entries[2].tag, kTagProgram);
    EXPECT_STREQ(p.entries[2].name, "Contents\\Fv\\layout.vlf");
    // Encoding the decoded records gives the same bytes back.
    std::vector<uint8_t> again(kLayerRecordBytes);
    EncodeLayerRecord(l, again.data());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), b.begin() + 120));
}
