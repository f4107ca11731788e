// The fuzz targets' seed corpora, replayed on every build.
#include "corpus_replay.h"
#include "pixwork_fuzz.h"

TEST(PixworkFuzzCorpus, Calls) { lh::testing::replayCorpus(LH_PIXWORK_CORPUS, "calls", pixwork::fuzz::Calls); }
TEST(PixworkFuzzCorpus, TipFiles) { lh::testing::replayCorpus(LH_PIXWORK_CORPUS, "tips", pixwork::fuzz::TipFile); }
