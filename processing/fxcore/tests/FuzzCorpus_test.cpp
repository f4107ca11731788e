/*
 * Replays the stored "effects" seed inputs through the fuzz entry point.
 */
#include "FxcoreFuzz.h"

#include "corpus_replay.h"

TEST(FxFuzzCorpus, SeedsReplayCleanly) { lh::testing::replayCorpus(FXCORE_FUZZ_CORPUS, "effects", fxcore::fuzz::RunEffect); }
