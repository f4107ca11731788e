// The skin readers' fuzz corpus, replayed through the fuzz targets' entries.
#include "TrelluiFuzz.h"
#include "corpus_replay.h"

namespace {
const char* const kCorpus = LH_TRELLUI_FUZZ_CORPUS;
}

TEST(TrelluiFuzzCorpus, Layouts) { lh::testing::replayCorpus(kCorpus, "layout", trl::fuzz::LayoutReader); }
TEST(TrelluiFuzzCorpus, SkinImages) { lh::testing::replayCorpus(kCorpus, "image", trl::fuzz::SkinImageReader); }
TEST(TrelluiFuzzCorpus, WholeSkins) { lh::testing::replayCorpus(kCorpus, "skin", trl::fuzz::SkinReader); }
