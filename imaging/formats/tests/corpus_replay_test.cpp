// Replays the fuzz targets' seed corpus and the files that once broke a
// reader, so every build checks them without a fuzzing compiler.
#include "corpus_replay.h"
#include "fuzz_readers.h"

TEST(FuzzCorpus, JpegReader) { lh::testing::replayCorpus(LH_FUZZ_CORPUS, "jpeg", qimexif::fuzz::JpegReader); }
TEST(FuzzCorpus, ExifApp1Reader) { lh::testing::replayCorpus(LH_FUZZ_CORPUS, "exif", qimexif::fuzz::ExifApp1Reader); }
TEST(FuzzCorpus, TiffReader) { lh::testing::replayCorpus(LH_FUZZ_CORPUS, "tiff", qimexif::fuzz::TiffReader); }
