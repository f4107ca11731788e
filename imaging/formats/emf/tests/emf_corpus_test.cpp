// The metafile plug-in's fuzz corpus, replayed through the fuzz target's entry.
#include "PluginFuzz.h"
#include "corpus_replay.h"

TEST(MetafilePluginFuzzCorpus, EverySeedReplaysCleanly) {
    lh::testing::replayCorpus(LH_PLUGIN_FUZZ_CORPUS, "metafile", lh::fuzz::MetafilePlugin);
}
