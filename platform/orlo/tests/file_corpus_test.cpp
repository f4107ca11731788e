// The file fuzz targets' seed corpus, replayed through the same entries.
#include "OrloFileFuzz.h"
#include "corpus_replay.h"

TEST(OrloFileFuzzCorpus, FileEntries) {
    lh::testing::replayCorpus(LH_ORLO_FILE_CORPUS, "orlofile", orlo::fuzz::FileReader);
}

TEST(OrloFileFuzzCorpus, DocumentEntries) {
    lh::testing::replayCorpus(LH_ORLO_FILE_CORPUS, "orlofile", orlo::fuzz::DocumentReader);
}
