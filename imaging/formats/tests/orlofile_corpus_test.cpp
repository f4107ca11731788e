// The utility-library plug-in's fuzz corpus, replayed through the fuzz target's entry.
#include "PluginFuzz.h"
#include "corpus_replay.h"

TEST(OrloFilePluginFuzzCorpus, EverySeedReplaysCleanly) {
    lh::testing::replayCorpus(LH_PLUGIN_FUZZ_CORPUS, "orlofile", lh::fuzz::OrloFilePlugin);
}
