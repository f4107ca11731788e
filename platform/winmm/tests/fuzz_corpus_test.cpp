// The music fuzz target's seeds and the files that once broke the decoders' handling.
#include "WinmmFuzzEntry.h"
#include "corpus_replay.h"

TEST(WinmmFuzzCorpus, MusicFilesPlayOrFailCleanly) {
    lh::testing::replayCorpus(LH_WINMM_FUZZ_CORPUS, "music", winmmFuzzMusic);
}
